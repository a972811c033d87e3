#pragma once

#include "app/screen/paid_courses/catalogue_screens.h"

class CategoryController;
class FreeCoursesController;

// The exam categories of the free video courses.
class FreeAllCourses : public CategoryGridScreen
{
    Q_OBJECT
public:
    explicit FreeAllCourses(QWidget *parent = nullptr);

    static constexpr auto kind = "free_video_course";

protected:
    QCoro::Task<> fetch() override;
    Controller *controller() const override;
    QList<CategoryData> categories() const override;
    bool controllerLoading() const override;
    std::optional<QString> loadFailure() const override;
    void open(const CategoryData &category) override;

private:
    CategoryController *m_controller;
};

// The free video courses of one category.
class FreeCoursesDetails : public PackageListScreen
{
    Q_OBJECT
public:
    FreeCoursesDetails(qint64 categoryId, const QString &categoryTitle, QWidget *parent = nullptr);

    // The free list has no pull and no "Retry": this is its one fetch.
    QCoro::Task<> forcedRefresh() override;

protected:
    Controller *controller() const override;
    QList<categorymodel::VideoPackage> packages() const override;
    bool controllerLoading() const override;
    std::optional<QString> loadFailure() const override;
    void open(const categorymodel::VideoPackage &package) override;

private:
    FreeCoursesController *m_controller;
};
