/*
 * Declares a list screen tied to one category id, which keeps no package list of its own and
 * answers its base class from a controller.
 */
#pragma once

#include "app/screen/paid_courses/catalogue_screens.h"

class AllCourseController;
class WishController;

// The paid video courses of one category.
class CategoryProductList : public PackageListScreen
{
    Q_OBJECT
public:
    CategoryProductList(qint64 categoryId, const QString &categoryTitle, QWidget *parent = nullptr);

    QCoro::Task<> forcedRefresh() override;

protected:
    Controller *controller() const override;
    QList<categorymodel::VideoPackage> packages() const override;
    bool controllerLoading() const override;
    std::optional<QString> loadFailure() const override;
    void open(const categorymodel::VideoPackage &package) override;

private:
    // Both pointers are looked up in the registry by the constructor.
    AllCourseController *m_controller;
    WishController *m_wish;
};
