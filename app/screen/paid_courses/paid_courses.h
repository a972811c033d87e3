/*
 * Declares a category grid screen whose overrides hand CategoryGridScreen, its base, the fetch,
 * the controller, the categories, the loading flag, any failure text and the opening of a
 * category.
 */
#pragma once

#include "app/screen/paid_courses/catalogue_screens.h"

class CategoryController;

// The exam categories of the paid video courses.
class PaidCourses : public CategoryGridScreen
{
    Q_OBJECT
public:
    explicit PaidCourses(QWidget *parent = nullptr);

    static constexpr auto kind = "paid_video_course";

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
