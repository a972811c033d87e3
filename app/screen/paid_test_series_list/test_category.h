#pragma once

#include "app/models/paidtestmodel/paidalltestmodel.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/catalogue_screens.h"

class AllPaidTestPackageController;

// The exam categories that have paid test series.
class TestCategory : public KindCategoryGridScreen
{
    Q_OBJECT
public:
    explicit TestCategory(QWidget *parent = nullptr);

protected:
    void open(const CategoryData &category) override;
};

// The paid test-series packages of one category, filtered by all, enrolled or free.
class TestSeriesList : public CatalogueFrame
{
    Q_OBJECT
public:
    TestSeriesList(qint64 categoryId, const QString &categoryName, QWidget *parent = nullptr);

    const qint64 categoryId;
    const QString categoryName;

    // 1 enrolled, 2 free, anything else all; the order stays.
    static QList<AllPaidTestData> _filtered(const QList<AllPaidTestData> &packages, int index);
    int filterIndex() const { return m_filter; }
    void setFilter(int index);
    // The packages the controller holds for this category (none while it holds another's).
    QList<AllPaidTestData> packages() const;
    // Pull-to-refresh and "Retry".
    QCoro::Task<> forcedRefresh();

private:
    QCoro::Task<> _fetch(bool force);
    void _render();

    AllPaidTestPackageController *m_controller;
    int m_filter = 0;
    bool m_fetching = false;
    RefreshList *m_list = nullptr;
};
