#pragma once

#include "app/models/paidtestmodel/paidalltestmodel.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/catalogue_screens.h"

#include <QList>

#include <optional>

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
    ~TestSeriesList() override;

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
    // What the list shows now: a render that would show the same again keeps it, scrolled where it was
    // (the controller says "changed" at the start of every fetch, a held list is drawn again for
    // nothing, and a background refresh brings an equal copy).
    struct Drawn {
        QList<AllPaidTestData> list;
        int filter = -1;
        std::optional<QString> failure;
        bool same(const Drawn &other) const
        {
            return filter == other.filter && failure == other.failure && sameItems(list, other.list);
        }
    };
    std::optional<Drawn> m_drawn;
    // The series the rows show (the filter's), read by each row as it is made.
    QList<AllPaidTestData> m_rowList;
    // Drops what was drawn: the last reference to a replaced list goes off the window's thread.
    void _forgetDrawn();
};
