#pragma once

#include "app/screen/common/phone_pages.h"
#include "app/screen/purchases_course_list/purchase_rules.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class CountTabs;
class EbookController;
class LazyColumn;
class PurchaseVideoController;
class QVBoxLayout;
class RefreshList;
class TestFilterChips;
class TestSearchField;

// "My Purchase": everything the student bought, by kind, with search, status chips, validity and
// progress; further pages come by scrolling and by a top-up while the shown list is short.
class PurchasesCourse : public QWidget
{
    Q_OBJECT
public:
    // Less than this many purchases in the shown list fetches further pages by itself.
    static constexpr int topUpTarget = 8;
    // Scrolling this close to the end fetches the next page.
    static constexpr int nextPageDistance = 300;

    explicit PurchasesCourse(bool showBack = false, QWidget *parent = nullptr);
    const bool showBack;

    int tabIndex() const { return m_tabIndex; }
    int statusFilter() const { return m_statusFilter; }
    QString searchText() const { return m_search; }
    bool loadingMore() const { return m_loadingMore; }
    const PurchaseRules::LocalCounts &localCounts() const { return m_localCounts; }
    RefreshList *list() const;

    // A tab resets the status chips and keeps the search text; none of these fetches anything.
    void selectTab(int index);
    void setStatusFilter(int filter);
    void setSearch(const QString &text);

    // Pull to refresh: page 1 again, forced, then the local pass.
    QCoro::Task<> refresh();
    // Scroll paging: the next page when the end is near.
    void _loadMore(int remaining);
    // Opens the screen of what was bought.
    QCoro::Task<> _handleNavigation(PurchasesModel purchase, bool isDownload = false);

    // The route a purchase opens and its arguments (empty name: none).
    struct Route {
        QString name;
        QVariantMap arguments;
    };
    static Route detailsRoute(const PurchasesModel &purchase);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> _start();
    QCoro::Task<bool> _fetchPageOne();
    QCoro::Task<bool> _fetchNextPage();
    QCoro::Task<> _checkAndLoadMore();
    QCoro::Task<> _runLocalPass();
    QList<PurchasesModel> _filtered() const;

    void _rebuild();
    void _rebuildBar();
    void _rebuildTabs();
    // Brings the list up to date in place: a page adds its own rows, the rows already made stay.
    void _fillList();
    void _placeContinueLearning();
    void _placeMiddle();
    void _placeMoreSpinner();
    QWidget *_purchaseRow(int index);
    // Tab goes through the screen in the order it is drawn, whatever was made last.
    void _orderForTab();
    QWidget *_placeholders();
    QWidget *_buildContinueLearning();
    QWidget *_emptyCard();
    QWidget *_purchaseItem(const PurchasesModel &purchase);

    QPointer<PurchaseVideoController> m_purchases;
    QPointer<EbookController> m_ebooks;
    bool m_loadingMore = false;
    int m_tabIndex = 0;
    int m_statusFilter = 0;
    QString m_search;
    PurchaseRules::LocalCounts m_localCounts;

    // Page-1 loads (start and pulls), so a later page that a pull overtook can be dropped.
    int m_generation = 0;
    int m_appliedGeneration = -1;
    qsizetype m_sizeAfterPageOne = 0;
    bool m_hasMoreAfterPageOne = true;

    QVBoxLayout *m_column;
    QPointer<QWidget> m_bar;
    QVBoxLayout *m_header;
    QPointer<CountTabs> m_tabs;
    QList<int> m_tabCounts;
    TestSearchField *m_searchField;
    TestFilterChips *m_chips;
    QPointer<QWidget> m_body;
    QPointer<RefreshList> m_list;
    std::optional<QString> m_barSubtitle;

    // What the list shows now, so a change rebuilds only what it touches.
    enum class Middle { none, failed, empty, rows };
    Middle m_middleKind = Middle::none;
    QPointer<QWidget> m_middle;
    QPointer<LazyColumn> m_rows;
    QList<PurchasesModel> m_shown;
    PurchaseRules::LocalCounts m_shownCounts;
    bool m_shownWide = false;
    QString m_emptyKey;
    QPointer<QWidget> m_strip;
    QString m_stripKey;
    QPointer<QWidget> m_moreSpinner;
};
