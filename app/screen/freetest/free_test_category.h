#pragma once

#include "app/models/allfreetestmodel/alltestmodel.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/catalogue_screens.h"

#include <QPair>

class AllTestFreePackageController;

// The exam categories that have free test series.
class FreeTestCategory : public KindCategoryGridScreen
{
    Q_OBJECT
public:
    explicit FreeTestCategory(QWidget *parent = nullptr);

protected:
    void open(const CategoryData &category) override;
};

// The free test-series packages of one category with their ratings and test counts.
class FreeTestPage : public CatalogueFrame
{
    Q_OBJECT
public:
    FreeTestPage(AllTestFreePackageController *controller, qint64 categoryId, const QString &categoryName,
        QWidget *parent = nullptr);

    const qint64 categoryId;
    const QString categoryName;

    // The rating text and review count a row shows: counted on the device when reviews were found
    // there, else the server's.
    static QPair<QString, int> _ratingOf(const AllTestData &package, const AllTestFreePackageController &controller);
    // The packages the controller holds for this category (none while it holds another's).
    QList<AllTestData> packages() const;

private:
    QCoro::Task<> _fetch();
    void _render();

    AllTestFreePackageController *m_controller;
    bool m_fetching = false;
};
