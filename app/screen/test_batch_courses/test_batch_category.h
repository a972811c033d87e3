/*
 * Declares the category grid of the test batches and the list of batches behind each category.
 * Each supplies its base screen with data through overrides that read one controller.
 */
#pragma once

#include "app/screen/paid_courses/catalogue_screens.h"

// Forward declarations are enough for the two controller members below, as they are only pointers.
class AllVideoPackageTestBatch;
class CategoryTestBatchController;
class WishController;

// The exam categories of the test batches.
class TestBatchCategory : public CategoryGridScreen
{
    Q_OBJECT
public:
    explicit TestBatchCategory(QWidget *parent = nullptr);

protected:
    QCoro::Task<> fetch() override;
    Controller *controller() const override;
    QList<CategoryData> categories() const override;
    bool controllerLoading() const override;
    std::optional<QString> loadFailure() const override;
    void open(const CategoryData &category) override;

private:
    // Taken from the ControllerRegistry in the constructor; this class never deletes it.
    CategoryTestBatchController *m_controller;
};

// The test batches of one category.
class CategoryProductTestBatch : public PackageListScreen
{
    Q_OBJECT
public:
    CategoryProductTestBatch(qint64 categoryId, const QString &categoryTitle, QWidget *parent = nullptr);

    QCoro::Task<> forcedRefresh() override;

protected:
    Controller *controller() const override;
    QList<categorymodel::VideoPackage> packages() const override;
    bool controllerLoading() const override;
    std::optional<QString> loadFailure() const override;
    void open(const categorymodel::VideoPackage &package) override;

private:
    // Also from the registry and not deleted here. It can hold another category's batches, so the
    // overrides check the category id.
    AllVideoPackageTestBatch *m_controller;
};
