/*
 * Shows the user's purchases under three tabs with a search field and status chips, fetches them
 * page by page and opens the one tapped. The purchase controller holds the list and its paging
 * fields; this widget sets those, asks for pages and redraws whenever the controller reports a
 * change. _start shows the held list or placeholders, fetches page 1, tops up the rows and merges
 * in the device's lesson counts. _rebuild replaces the bar, tabs and body where needed, then
 * _fillList updates the strip, cards and spinner. A generation number keeps a late page from
 * mixing with a newer page 1.
 */
#include "app/screen/purchases_course_list/purchases_course.h"

#include "app/controller/ebook_controller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/restapi/replies/load_replies.h"
#include "app/screen/all_pdf_screen/ebook_file_list.h"
#include "app/screen/common/phone_parts.h"
#include "app/screen/common/download_helper.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/common/phone_routes.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/screen/paid_test_series_list/test_widgets_cards.h"
#include "app/screen/profile/account_list_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/home_scale.h"
#include "app/theme/phone_palette.h"
#include "app/widget/empty_state.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/lazy_column.h"
#include "app/widget/shimmer_box.h"
#include "app/widget/load_failed_state.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "platform/state/controller_registry.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QColor kRed = PhonePalette::error;


// Rounds to the nearest pixel where a plain conversion would cut off: 6.6 becomes 7, not 6.
int px(double value)
{
    return int(std::lround(value));
}

// The local date matters because validity is counted in calendar days: 20:00 UTC is already
// tomorrow at UTC+5:30.
QDate today()
{
    return Clock::instance().now().toLocalTime().date();
}

template<typename T>
T *registered()
{
    // Gives null for a controller that is not registered, so the screen has to test m_purchases
    // and m_ebooks before using them.
    ControllerRegistry &registry = ControllerRegistry::instance();
    return registry.isRegistered<T>() ? registry.find<T>() : nullptr;
}

QString text(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

} // namespace

PurchasesCourse::PurchasesCourse(bool showBackButton, QWidget *parent)
    : QWidget(parent)
    , showBack(showBackButton)
{
    setObjectName(QStringLiteral("PurchasesCourse"));
    setAccessibleName(QStringLiteral("My Purchase"));
    m_purchases = registered<PurchaseVideoController>();
    m_ebooks = registered<EbookController>();
    const double s = HomeScale::of(this);

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("purchasesHeader"));
    m_header = new QVBoxLayout(header);
    m_header->setContentsMargins(0, 0, 0, px(6 * s));
    m_header->setSpacing(px(10 * s));
    // The callbacks hold a QPointer, which turns null with the screen, so one that runs later does
    // nothing.
    QPointer<PurchasesCourse> self(this);
    m_searchField = new TestSearchField(
        QString(), QStringLiteral("Search your purchases"),
        [self](const QString &value) {
            if (self)
                self->setSearch(value);
        },
        [self] {
            if (!self)
                return;
            // With the field emptied first, setSearch finds its text already equal and has only
            // the query and the list left to update.
            self->m_searchField->lineEdit()->clear();
            self->setSearch(QString());
        },
        QString());
    m_searchField->setObjectName(QStringLiteral("purchasesSearch"));
    // The chip order must follow the StatusFilter values, because the chosen index is passed on as
    // the filter itself: index 2 is notStarted.
    m_chips = new TestFilterChips({ QStringLiteral("All"), QStringLiteral("In progress"), QStringLiteral("Not started"),
                                      QStringLiteral("Completed") },
        0, [self](int index) {
            if (self)
                self->setStatusFilter(index);
        });
    m_chips->setObjectName(QStringLiteral("purchasesStatus"));
    auto *inset = new QVBoxLayout;
    inset->setContentsMargins(px(14 * s), 0, px(14 * s), 0);
    inset->setSpacing(px(10 * s));
    inset->addWidget(m_searchField);
    inset->addWidget(m_chips);
    m_header->addLayout(inset);
    m_column->addWidget(header);

    if (m_purchases)
        connect(m_purchases, &Controller::changed, this, [this] { _rebuild(); });
    // This comes last because the coroutine runs at once up to its first wait, and its _rebuild
    // needs the columns, search field and chips made above.
    _start();
}

void PurchasesCourse::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppColor::screenBackground(this));
}

// ---- loading ----

QCoro::Task<> PurchasesCourse::_start()
{
    QPointer<PurchasesCourse> self(this);
    // Without a controller _rebuild shows the placeholders, and there is nothing to fetch.
    if (!m_purchases) {
        _rebuild();
        co_return;
    }
    // A list held from before stays on screen while page 1 is fetched again; only an empty one
    // gives way to placeholders. isLoading must be set before _rebuild, which reads it to choose
    // the body.
    const bool held = !m_purchases->purchaseList.isEmpty();
    m_purchases->isLoading = !held;
    m_purchases->hasMore = true;
    m_purchases->page = 1;
    _rebuild();
    // Not awaited, so the held cards can get their lesson counts while page 1 is still on its way.
    if (held)
        _runLocalPass();
    auto fetchPageOneTask = _fetchPageOne();
    const bool arrived = co_await std::move(fetchPageOneTask);
    if (!self)
        co_return;
    // A failed first page starts no top-up: it would only ask for the pages after a missing one.
    if (arrived)
        _checkAndLoadMore();
    _runLocalPass();
}

// Serves both the pull and the retry button. Unlike _start it does not set isLoading, so it does
// not itself bring the placeholders back over what is shown.
QCoro::Task<> PurchasesCourse::refresh()
{
    QPointer<PurchasesCourse> self(this);
    if (!m_purchases)
        co_return;
    auto fetchPageOneTask = _fetchPageOne();
    co_await std::move(fetchPageOneTask);
    if (self)
        _runLocalPass();
}

// Needs m_purchases to be set, which both callers check. The result is false when the fetch
// failed, when the screen or controller is gone, and when a newer call has replaced this one.
QCoro::Task<bool> PurchasesCourse::_fetchPageOne()
{
    QPointer<PurchasesCourse> self(this);
    QPointer<PurchaseVideoController> purchases = m_purchases;
    // Numbers this fetch so that only the latest one is applied: if calls 3 and 4 overlap, the
    // reply to 3 finds m_generation at 4 and is dropped.
    const int generation = ++m_generation;
    // Kept for a failed fetch. With pages 1 to 4 held, page goes back to 4 and the next scroll
    // asks for 5. They are put back only if page is still 1, so a number changed meanwhile is left
    // alone.
    const int pageBefore = purchases->page;
    const bool hasMoreBefore = purchases->hasMore;
    purchases->hasMore = true;
    purchases->page = 1;
    auto fetchPurchaseEbookListTask = purchases->fetchPurchaseEbookList(1, true);
    const bool arrived = co_await std::move(fetchPurchaseEbookListTask);
    if (!self || !purchases || generation != m_generation)
        co_return false;
    if (arrived) {
        // Notes how the list stood right after page 1, so that _fetchNextPage can undo what a
        // reply from an earlier generation appended.
        m_appliedGeneration = generation;
        m_sizeAfterPageOne = purchases->purchaseList.size();
        m_hasMoreAfterPageOne = purchases->hasMore;
    } else if (purchases->page == 1) {
        // The list kept its pages, so paging goes on after them rather than from page 2 again.
        purchases->page = pageBefore;
        purchases->hasMore = hasMoreBefore;
    }
    co_return arrived;
}

QCoro::Task<bool> PurchasesCourse::_fetchNextPage()
{
    QPointer<PurchasesCourse> self(this);
    QPointer<PurchaseVideoController> purchases = m_purchases;
    const int generation = m_generation;
    // Set before the wait, as it both shows the spinner and keeps _loadMore and _checkAndLoadMore
    // from starting a second page.
    m_loadingMore = true;
    _fillList();
    purchases->page += 1;
    // A copy is kept because a pull may change the controller's page during the wait; the checks
    // below compare against the number asked for here.
    const int page = purchases->page;
    auto fetchPurchaseEbookListTask = purchases->fetchPurchaseEbookList(page, false);
    const bool arrived = co_await std::move(fetchPurchaseEbookListTask);
    if (!self || !purchases)
        co_return false;
    // Cleared before the generation check, so that the spinner also goes when the reply is out of
    // date.
    m_loadingMore = false;
    if (generation != m_generation) {
        // A pull asked for page 1 meanwhile: whatever this older page added after it goes again.
        if (m_appliedGeneration == m_generation) {
            // If page 1 left 20 purchases and the older reply made them 30, the list is cut back
            // to 20. With page at 1 again, the next scroll asks for page 2.
            if (purchases->purchaseList.size() > m_sizeAfterPageOne)
                purchases->purchaseList.resize(m_sizeAfterPageOne);
            purchases->hasMore = m_hasMoreAfterPageOne;
            purchases->page = 1;
        } else if (!arrived && purchases->page == page) {
            // The pull failed and put this page's number back: it is still to be fetched.
            purchases->page = page - 1;
        }
        // Reaches _rebuild through the connection made in the constructor, which redraws the
        // shortened list and removes the spinner. Returning false then stops a running top-up.
        emit purchases->changed();
        co_return false;
    }
    // A failed page is asked for again by the next scroll or pull, never at once.
    if (!arrived && purchases->page == page)
        purchases->page = page - 1;
    _fillList();
    co_return arrived;
}

QCoro::Task<> PurchasesCourse::_checkAndLoadMore()
{
    QPointer<PurchasesCourse> self(this);
    // The rows are counted afresh each round for the current tab, search and status, so a choice
    // made during a fetch decides whether another page is needed. The loop ends at topUpTarget
    // rows, at the last page or at the first page that does not arrive.
    while (self && m_purchases && m_purchases->hasMore && !m_loadingMore && _filtered().size() < topUpTarget) {
        auto fetchNextPageTask = _fetchNextPage();
        const bool arrived = co_await std::move(fetchNextPageTask);
        if (!arrived)
            co_return;
    }
}

void PurchasesCourse::_loadMore(int remaining)
{
    if (!m_purchases || !m_purchases->hasMore || m_loadingMore)
        return;
    // The scrolled signal can come many times near the end; the m_loadingMore check above lets
    // only one fetch through at a time.
    if (remaining >= nextPageDistance)
        return;
    _fetchNextPage();
}

QCoro::Task<> PurchasesCourse::_runLocalPass()
{
    QPointer<PurchasesCourse> self(this);
    if (!m_purchases)
        co_return;
    // The pass works on the list as it is now; pages that arrive during the wait are not part of
    // it.
    auto loadLocalProgressTask = PurchaseRules::_loadLocalProgress(m_purchases->purchaseList);
    const PurchaseRules::LocalCounts found = co_await std::move(loadLocalProgressTask);
    if (!self)
        co_return;
    // Merged rather than replaced: packages without a new count keep their earlier one. The
    // changed map then makes _placeMiddle remake the cards.
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        m_localCounts.insert(it.key(), it.value());
    _rebuild();
}

QList<PurchasesModel> PurchasesCourse::_filtered() const
{
    if (!m_purchases)
        return {};
    return PurchaseRules::_getFilteredList(
        m_purchases->purchaseList, m_tabIndex, m_search, m_statusFilter, m_localCounts);
}

// ---- choices ----

void PurchasesCourse::selectTab(int index)
{
    // A tab change drops the status filter, so the chips are set back to "All" with it, but the
    // search text stays.
    m_tabIndex = std::clamp(index, 0, 2);
    m_statusFilter = 0;
    m_chips->setSelectedIndex(0);
    // The tab bar is told directly because _rebuildTabs makes a new one only when the counts
    // differ.
    if (m_tabs)
        m_tabs->setSelectedIndex(m_tabIndex);
    _fillList();
}

void PurchasesCourse::setStatusFilter(int filter)
{
    m_statusFilter = filter;
    m_chips->setSelectedIndex(filter);
    _fillList();
}

void PurchasesCourse::setSearch(const QString &value)
{
    m_search = value;
    // Text that was typed is already in the field. Setting it again would move the cursor to the
    // end, so only a value from elsewhere is written.
    if (m_searchField->lineEdit()->text() != value)
        m_searchField->lineEdit()->setText(value);
    m_searchField->setQuery(value);
    _fillList();
}

// ---- opening ----

PurchasesCourse::Route PurchasesCourse::detailsRoute(const PurchasesModel &p)
{
    const QString type = text(p.purchase_type);
    const qint64 id = p.test_video_id.value_or(0);
    if (type == QLatin1String("Test Package"))
        return { QStringLiteral("TestSeriesDetails"), TestSeriesDetailsArguments { id, std::nullopt, false }.toArguments() };
    const bool course = type == QLatin1String("Video Package");
    // Any other kind gets an empty route, which _handleNavigation takes as nothing to open.
    if (!course && type != QLatin1String("Test Batch"))
        return {};
    PackageDetailsInputs details;
    details.id = id;
    details.title = text(p.title);
    details.image = text(p.image);
    // Without a total_amount the price falls back to amount, so price and offer price are then the
    // same.
    details.price = p.total_amount ? *p.total_amount : text(p.amount);
    details.offerPrice = text(p.amount);
    details.desc = text(p.description);
    details.videoCount = p.total_assign_video.value_or(0);
    details.showPrice = 0;
    details.purchased = true;
    if (course)
        details.pdfCount = p.total_assign_pdf.value_or(0);
    else
        details.shortDesc = text(p.short_desc);
    return { course ? QStringLiteral("DetailsCourses") : QStringLiteral("DetailsTestBatch"), details.toArguments() };
}

// The purchase is taken by value because the card or strip that was tapped may be deleted during
// the wait.
QCoro::Task<> PurchasesCourse::_handleNavigation(PurchasesModel purchase, bool isDownload)
{
    QPointer<PurchasesCourse> self(this);
    if (!PurchaseRules::isEbook(purchase)) {
        const Route route = detailsRoute(purchase);
        if (!route.name.isEmpty())
            PhonePages::pushRoute(route.name, route.arguments);
        co_return;
    }
    QPointer<EbookController> ebooks = m_ebooks;
    // Taps on an e-book card and its Files button come here with isDownload true. The purchased
    // e-books are fetched only if none are held, then searched for this id. Without a match, or
    // after a fetch that brings nothing, the general e-book page opens instead.
    if (isDownload && ebooks) {
        if (ebooks->purchasedEbookList.isEmpty()) {
            auto fetchPurchaseEbookListTask = ebooks->fetchPurchaseEbookList();
            co_await std::move(fetchPurchaseEbookListTask);
            if (!self || !ebooks)
                co_return;
        }
        const qint64 id = purchase.test_video_id.value_or(0);
        for (const EbookPurchasesModel &book : std::as_const(ebooks->purchasedEbookList)) {
            if (book.id != id)
                continue;
            // The book's short description is the preferred heading; the purchase title stands in
            // when that is empty.
            QString title = text(book.short_desc);
            if (title.isEmpty())
                title = text(purchase.title);
            PhonePages::pushRoute(QStringLiteral("EbookFileList"), EbookFileList::arguments(book.file_list.value_or(QList<FileList>()), title));
            co_return;
        }
    }
    PhonePages::pushRoute(QStringLiteral("MyPurchasesEbook"));
}

// ---- drawing ----

void PurchasesCourse::_rebuild()
{
    _rebuildBar();
    _rebuildTabs();
    const bool loading = !m_purchases || m_purchases->isLoading;
    // Tells whether the list is already the body. If so it is kept and only its contents are
    // updated, so a change does not replace the list under a user who is scrolling.
    const bool showingList = m_list && m_body.data() == static_cast<QWidget *>(m_list.data());
    if (loading || !showingList) {
        QWidget *body = nullptr;
        if (loading) {
            body = _placeholders();
            m_list = nullptr;
        } else {
            QPointer<PurchasesCourse> self(this);
            auto *list = new RefreshList([self]() -> QCoro::Task<> {
                if (self) {
                    auto refreshTask = self->refresh();
                    co_await std::move(refreshTask);
                }
            });
            list->setObjectName(QStringLiteral("purchasesList"));
            OpaqueScrollGround::apply(list->content(), [](const QWidget *content) {
                return AppColor::screenBackground(content);
            });
            connect(list, &RefreshList::scrolled, this, [this](int remaining) { _loadMore(remaining); });
            const double s = HomeScale::of(this);
            list->setMargins(px(14 * s), px(6 * s), px(14 * s), px(16 * s));
            list->setSpacing(px(12 * s));
            // This closing stretch has to stay the last item: _placeMoreSpinner inserts just
            // before it.
            list->addStretch();
            m_list = list;
            body = list;
        }
        // Whatever the old list showed goes with it.
        m_middleKind = Middle::none;
        // With these cleared, _fillList builds each part anew and does not touch widgets that
        // belonged to the old body.
        m_middle = nullptr;
        m_rows = nullptr;
        m_shown.clear();
        m_strip = nullptr;
        m_stripKey.clear();
        m_moreSpinner = nullptr;
        PhoneParts::swapWidget(m_column, m_body, body, -1, 1);
        m_body = body;
    }
    // During loading m_list is null and this returns at once.
    _fillList();
}

void PurchasesCourse::_rebuildBar()
{
    std::optional<QString> subtitle;
    if (m_purchases && !m_purchases->isLoading)
        subtitle = PurchaseRules::libraryText(m_purchases->purchaseList.size());
    // The bar is remade only when its subtitle changes, for example from none to "3 items in your
    // library".
    if (m_bar && subtitle == m_barSubtitle)
        return;
    m_barSubtitle = subtitle;
    auto *bar = new LearnAppBar(QStringLiteral("My Purchase"), subtitle, {}, {}, showBack);
    bar->setObjectName(QStringLiteral("purchasesBar"));
    PhoneParts::swapWidget(m_column, m_bar, bar, 0);
    m_bar = bar;
}

void PurchasesCourse::_rebuildTabs()
{
    // The counts cover the whole loaded list, whatever the search and status, so neither of those
    // makes the tab bar change.
    const QList<PurchasesModel> all = m_purchases ? m_purchases->purchaseList : QList<PurchasesModel>();
    const QList<int> counts { PurchaseRules::_countForTab(all, 0), PurchaseRules::_countForTab(all, 1),
        PurchaseRules::_countForTab(all, 2) };
    if (m_tabs && counts == m_tabCounts)
        return;
    m_tabCounts = counts;
    QPointer<PurchasesCourse> self(this);
    auto *tabs = new CountTabs({ QStringLiteral("Courses"), QStringLiteral("Tests"), QStringLiteral("E-books") }, counts,
        m_tabIndex, [self](int index) {
            if (self)
                self->selectTab(index);
        });
    tabs->setObjectName(QStringLiteral("purchasesTabs"));
    PhoneParts::swapWidget(m_header, m_tabs, tabs, 0);
    m_tabs = tabs;
}

void PurchasesCourse::_fillList()
{
    if (!m_list || !m_purchases)
        return;
    // The order matters: _placeMiddle takes its position from whether there is a strip, and
    // _orderForTab must see the finished column.
    _placeContinueLearning();
    _placeMiddle();
    _placeMoreSpinner();
    _orderForTab();
}

void PurchasesCourse::_placeContinueLearning()
{
    // The strip depends on the whole list only through its one candidate.
    QString key;
    // The key holds the progress and the whole record, so a change in either remakes the strip,
    // while one in other purchases leaves it alone. On the e-books tab it stays empty.
    if (m_tabIndex != 2) {
        if (const auto index = PurchaseRules::continueCandidate(m_purchases->purchaseList, m_localCounts)) {
            const PurchasesModel &purchase = m_purchases->purchaseList.at(*index);
            key = QString::number(PurchaseRules::_getProgress(purchase, m_localCounts)) + QLatin1Char('|')
                + QString::fromStdString(purchase.toJson().dump());
        }
    }
    // With no strip shown the code goes on, so that one appears as soon as there is a candidate.
    if (m_strip && key == m_stripKey)
        return;
    m_stripKey = key;
    QWidget *strip = _buildContinueLearning();
    QVBoxLayout *column = m_list->column();
    if (m_strip) {
        column->removeWidget(m_strip);
        // deleteLater waits for the event loop, so the strip is hidden now to keep it from being
        // drawn until then.
        m_strip->hide();
        m_strip->deleteLater();
    }
    m_strip = strip;
    if (strip)
        column->insertWidget(0, strip);
}

void PurchasesCourse::_placeMiddle()
{
    const QList<PurchasesModel> shown = _filtered();
    Middle kind = Middle::rows;
    // The failure is shown only when no purchase is held at all; with some held, a tab or filter
    // without matches gets the empty card.
    if (shown.isEmpty())
        kind = m_purchases->loadFailed && m_purchases->purchaseList.isEmpty() ? Middle::failed : Middle::empty;
    const bool wide = HomeScale::wide(this);
    const bool narrowed = !m_search.trimmed().isEmpty() || m_statusFilter != 0;
    // Holds all that the empty card's text depends on: tab 1 with a search gives "1n", without one
    // "1a". An equal key lets the card stay.
    const QString emptyKey = QString::number(m_tabIndex) + (narrowed ? QLatin1Char('n') : QLatin1Char('a'));

    if (kind == Middle::rows && m_middleKind == Middle::rows && m_rows) {
        // The rows up to the first purchase that differs stay made; a page adds only its own. New
        // progress or another layout changes every card: all go, their heights stay as guesses.
        qsizetype same = 0;
        if (wide == m_shownWide && m_localCounts == m_shownCounts) {
            const qsizetype common = std::min(shown.size(), m_shown.size());
            while (same < common && shown.at(same) == m_shown.at(same))
                ++same;
            // Nothing differs in cards, counts or layout, so the rows made so far stay as they
            // are.
            if (same == m_shown.size() && same == shown.size())
                return;
        }
        m_shown = shown;
        m_shownCounts = m_localCounts;
        m_shownWide = wide;
        const int per = wide ? 2 : 1;
        // Purchases are turned into rows here. In the wide layout, 5 unchanged out of 8 give 5 / 2
        // = 2 as the first row to remake, since row 2 holds purchases 4 and 5, and (8 + 1) / 2 = 4
        // rows in all.
        m_rows->resetFrom(int(same / per), int((shown.size() + per - 1) / per));
        return;
    }
    if (kind == Middle::empty && m_middleKind == Middle::empty && m_middle && emptyKey == m_emptyKey)
        return;
    // The same failure stays; another one (a web page after no connection) is said afresh.
    if (kind == Middle::failed && m_middleKind == Middle::failed && m_middle
        && m_middle->accessibleName().endsWith(m_purchases->loadFailure.value_or(QString())))
        return;

    QWidget *middle = nullptr;
    m_rows = nullptr;
    m_shown.clear();
    if (kind == Middle::failed) {
        QPointer<PurchasesCourse> self(this);
        auto *failed = new LoadFailedState(QStringLiteral("Could not load your purchases"),
            m_purchases->loadFailure.value_or(
                LoadReplies::unreadableText()),
            afterClick(this, [self] {
                if (self)
                    self->refresh();
            }));
        failed->setObjectName(QStringLiteral("purchasesError"));
        middle = failed;
    } else if (kind == Middle::empty) {
        m_emptyKey = emptyKey;
        middle = _emptyCard();
    } else {
        const double s = HomeScale::of(this);
        // These are set before the rows are reset, because _purchaseRow reads m_shown and
        // m_shownWide when a row is made.
        m_shown = shown;
        m_shownCounts = m_localCounts;
        m_shownWide = wide;
        // The first guess of a card's height before one is measured.
        const int estimate = px(150 * s);
        auto *rows = new LazyColumn([this](int index) { return _purchaseRow(index); }, px(12 * s), estimate);
        rows->setObjectName(QStringLiteral("purchasesRows"));
        // Rows made as the list scrolls join the end of the focus chain at first.
        connect(rows, &LazyColumn::rowsMade, this, &PurchasesCourse::_orderForTab);
        // Rounds up, so 5 purchases in the wide layout make 3 rows.
        rows->reset(int(wide ? (shown.size() + 1) / 2 : shown.size()));
        m_rows = rows;
        middle = rows;
    }
    m_middleKind = kind;
    QVBoxLayout *column = m_list->column();
    if (m_middle) {
        column->removeWidget(m_middle);
        m_middle->hide();
        m_middle->deleteLater();
    }
    m_middle = middle;
    // The cards go below the strip when there is one, otherwise at the top.
    column->insertWidget(m_strip ? 1 : 0, middle);
}

// Makes one row on request, with two cards in the wide layout: row 2 holds purchases 4 and 5. An
// index past the end of m_shown gives null.
QWidget *PurchasesCourse::_purchaseRow(int index)
{
    if (!m_shownWide)
        return index < m_shown.size() ? _purchaseItem(m_shown.at(index)) : nullptr;
    const qsizetype first = qsizetype(index) * 2;
    if (first >= m_shown.size())
        return nullptr;
    const double s = HomeScale::of(this);
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(px(12 * s));
    line->addWidget(_purchaseItem(m_shown.at(first)), 1);
    // An odd last purchase is paired with an empty widget, so its card keeps half the width
    // instead of stretching across the row.
    line->addWidget(first + 1 < m_shown.size() ? _purchaseItem(m_shown.at(first + 1)) : new QWidget, 1);
    return row;
}

void PurchasesCourse::_placeMoreSpinner()
{
    // The spinner already matches the flag, so repeated calls neither add a second one nor remove
    // one twice.
    if (m_loadingMore == bool(m_moreSpinner))
        return;
    QVBoxLayout *column = m_list->column();
    if (!m_loadingMore) {
        column->removeWidget(m_moreSpinner);
        m_moreSpinner->hide();
        m_moreSpinner->deleteLater();
        m_moreSpinner = nullptr;
        return;
    }
    const double s = HomeScale::of(this);
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("purchasesMoreSpinner"));
    auto *line = new QHBoxLayout(holder);
    line->addWidget(new Spinner(LearnColors::navyAction, 2.5, px(24 * s)), 0, Qt::AlignHCenter);
    // Before the closing stretch.
    column->insertWidget(column->count() - 1, holder);
    m_moreSpinner = holder;
}

void PurchasesCourse::_orderForTab()
{
    // Parts made later join the end of the focus chain; put them back in the order they are drawn.
    QList<QWidget *> order;
    const auto addBranch = [&order](QWidget *branch) {
        if (!branch)
            return;
        // Tests the tab bit alone, so policies that combine it with click or wheel focus count
        // too.
        if (branch->focusPolicy() & Qt::TabFocus)
            order << branch;
        for (QWidget *child : branch->findChildren<QWidget *>()) {
            if (child->focusPolicy() & Qt::TabFocus)
                order << child;
        }
    };
    addBranch(m_bar);
    addBranch(m_tabs);
    addBranch(m_searchField);
    addBranch(m_chips);
    if (m_list) {
        // The list itself takes the focus (to scroll by keys) before its rows, as when it was made.
        if (m_list->focusPolicy() & Qt::TabFocus)
            order << m_list;
        QVBoxLayout *column = m_list->column();
        for (int i = 0; i < column->count(); ++i) {
            QWidget *part = column->itemAt(i)->widget();
            // The closing stretch is an item without a widget.
            if (!part)
                continue;
            if (part == m_rows.data()) {
                // Only the rows made are in the chain; the column keeps them in list order itself.
                for (QWidget *row : m_rows->rows())
                    addBranch(row);
            } else {
                addBranch(part);
            }
        }
    }
    // Links neighbours in pairs: A, B, C gives A to B, then B to C. With fewer than two widgets
    // nothing happens.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

QWidget *PurchasesCourse::_placeholders()
{
    const double s = HomeScale::of(this);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("purchasesShimmer"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(px(14 * s), px(6 * s), px(14 * s), 0);
    column->setSpacing(px(12 * s));
    for (int i = 0; i < 4; ++i) {
        auto *card = new LearnCardBox(16);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(px(12 * s), px(12 * s), px(12 * s), px(12 * s));
        row->setSpacing(px(12 * s));
        row->addWidget(new ShimmerBox(110 * s, 73 * s, 12 * s), 0, Qt::AlignTop);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(px(8 * s));
        lines->addWidget(new ShimmerBox(70 * s, 16 * s, 8 * s), 0, Qt::AlignLeft);
        auto *title = new ShimmerBox(160 * s, 14 * s);
        // Only the title bar grows with the card; the other bars keep their width at the left.
        title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        lines->addWidget(title);
        lines->addWidget(new ShimmerBox(120 * s, 11 * s), 0, Qt::AlignLeft);
        lines->addWidget(new ShimmerBox(90 * s, 11 * s), 0, Qt::AlignLeft);
        row->addLayout(lines, 1);
        column->addWidget(card);
    }
    column->addStretch(1);
    return box;
}

QWidget *PurchasesCourse::_buildContinueLearning()
{
    if (m_tabIndex == 2 || !m_purchases)
        return nullptr;
    const auto index = PurchaseRules::continueCandidate(m_purchases->purchaseList, m_localCounts);
    if (!index)
        return nullptr;
    // A copy, because the strip's tap handler needs the purchase after a refresh may have changed
    // the controller's list.
    const PurchasesModel purchase = m_purchases->purchaseList.at(*index);
    const double p = PurchaseRules::_getProgress(purchase, m_localCounts);
    QPointer<PurchasesCourse> self(this);
    // Progress without a total is the backend's own figure and may lie outside 0 to 100, so 130 is
    // drawn as a full bar.
    auto *strip = new ResumeStrip(text(purchase.image), text(purchase.title), std::clamp(p / 100.0, 0.0, 1.0),
        [self, purchase] {
            if (self)
                self->_handleNavigation(purchase, false);
        },
        p > 0 ? QStringLiteral("Continue where you left off") : QStringLiteral("Start learning"));
    strip->setObjectName(QStringLiteral("purchasesContinue"));
    return strip;
}

QWidget *PurchasesCourse::_emptyCard()
{
    static const QString nouns[] = { QStringLiteral("courses"), QStringLiteral("test series"), QStringLiteral("e-books") };
    const QString noun = nouns[std::clamp(m_tabIndex, 0, 2)];
    const bool narrowed = !m_search.trimmed().isEmpty() || m_statusFilter != 0;
    // The + binds tighter than the ?:, so each branch is a whole sentence: tab 1 gives "No test
    // series yet" or "Nothing matches".
    auto *card = new LearnEmptyCard(KitIcon(m_tabIndex == 2 ? IconName::menuBook : IconName::inventory),
        narrowed ? QStringLiteral("Nothing matches") : QStringLiteral("No ") + noun + QStringLiteral(" yet"),
        narrowed ? QStringLiteral("Try another word or clear the filter.")
                 : QStringLiteral("Purchased ") + noun + QStringLiteral(" will appear here."));
    card->setObjectName(QStringLiteral("purchasesEmpty"));
    return card;
}

QWidget *PurchasesCourse::_purchaseItem(const PurchasesModel &purchase)
{
    // The day count is worked out once, so the chip, the button and the dimming agree on whether
    // the purchase has expired.
    const std::optional<qint64> days = PurchaseRules::_actualDaysLeft(purchase, today());
    const double p = PurchaseRules::_getProgress(purchase, m_localCounts);
    const bool ebook = PurchaseRules::isEbook(purchase);
    const bool expired = PurchaseRules::isExpired(days);
    QPointer<PurchasesCourse> self(this);

    PurchaseCard::Inputs in;
    in.imageUrl = text(purchase.image);
    in.title = text(purchase.title);
    in.kindTag = learnKindTag(PurchaseRules::_typeLabel(purchase.purchase_type));
    if (const auto chip = PurchaseRules::daysChip(days, purchase.expiry_date)) {
        in.validity = new DaysChip(chip->text, chip->kind);
        in.validity->setObjectName(QStringLiteral("purchaseDays"));
    }
    in.chips = learnCountChips(int(purchase.total_assign_video.value_or(0)), int(purchase.total_assign_test.value_or(0)),
        int(purchase.total_assign_pdf.value_or(0)));
    if (ebook) {
        const QString pdf = text(purchase.pdf_file);
        // The download needs a name, so a missing or empty title becomes "PDF"; the viewer is
        // given the title as it is.
        const QString title = purchase.title && !purchase.title->isEmpty() ? *purchase.title : QStringLiteral("PDF");
        if (!pdf.isEmpty()) {
            auto *open = new TestIconButton(KitIcon(IconName::pictureAsPdf), QStringLiteral("Open PDF"), [pdf, purchase] {
                PhonePages::pushRoute(
                    QStringLiteral("PDFViewerPage"), PdfViewerArguments { pdf, text(purchase.title) }.toArguments());
            });
            open->setObjectName(QStringLiteral("purchaseOpenPdf"));
            auto *save = new TestIconButton(KitIcon(IconName::download), QStringLiteral("Download"),
                [pdf, title] { DownloadHelper::downloadToPublicStorage(title, pdf); });
            save->setObjectName(QStringLiteral("purchaseDownload"));
            in.actions = { open, save };
        } else {
            // Without a PDF of its own the e-book gets a single button that leads to its file list
            // through _handleNavigation.
            auto *files = new TestIconButton(KitIcon(IconName::folder), QStringLiteral("Files"), [self, purchase] {
                if (self)
                    self->_handleNavigation(purchase, true);
            });
            files->setObjectName(QStringLiteral("purchaseFiles"));
            in.actions = { files };
        }
        const QString note = text(purchase.short_desc).trimmed();
        in.note = note;
    } else {
        in.progress = std::clamp(p / 100.0, 0.0, 1.0);
        in.progressLabel = PurchaseRules::_progressText(purchase, m_localCounts);
        // Green from 100 percent, the card ink once started, and muted at 0 or below.
        in.progressColor = p >= 100 ? LearnColors::green : p > 0 ? PurchaseRules::cardInk(this) : AppColor::textMutedColor(this);
    }
    in.ctaLabel = PurchaseRules::callToAction(expired, ebook, p);
    in.ctaColor = expired ? kRed : PurchaseRules::cardInk(this);
    in.book = ebook;
    in.dimmed = expired;
    // Passing ebook as isDownload makes a tap on an e-book card do the same as its Files button.
    // An expired card keeps this action too.
    in.onTap = [self, purchase, ebook] {
        if (self)
            self->_handleNavigation(purchase, ebook);
    };
    auto *card = new PurchaseCard(in);
    card->setObjectName(QStringLiteral("purchaseCard"));
    card->setAccessibleName(in.title);
    return card;
}

// Null while the placeholders are shown, and so also when there is no purchase controller.
RefreshList *PurchasesCourse::list() const
{
    return m_list;
}
