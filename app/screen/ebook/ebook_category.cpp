/*
 * Draws two pages of the e-book shop: a grid of categories, and the book list that a tile opens.
 * Each page redraws itself when a shared controller reports a change, so the result of a fetch
 * arrives through _render() and not as a return value. The book list also keeps its own favourite
 * ids, filled from the wish controller and flipped locally once a heart toggle is confirmed. The
 * coroutines hold a QPointer to their page and stop after an await if the page has gone. Tiles and
 * rows are built lazily, from a copy of the list that was current when the page was drawn.
 */
#include "app/screen/ebook/ebook_category.h"

#include "app/controller/allcoursesvideocontroller/categorycontroller.h"
#include "app/controller/ebook_controller.h"
#include "app/controller/favourite_controller.h"
#include "app/restapi/api_services.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/common/phone_routes.h"
#include "app/screen/ebook/book_details.h"
#include "app/screen/ebook/ebook_rules.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/screen/paid_test_series_list/test_widgets_cards.h"
#include "app/screen/profile/account_list_widgets.h"
#include "app/screen/profile/account_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/home_scale.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/lazy_column.h"
#include "app/widget/notices.h"
#include "app/widget/load_failed_state.h"
#include "platform/async/off_thread.h"
#include "platform/state/controller_registry.h"
#include "platform/display/screen_scale.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

using PhoneParts::scaled;

// Sent with the category fetch and the favourite call, and compared with the kind that the shared
// category list was loaded for.
const QString kEbookKind = QStringLiteral("ebook");

// Takes the size from ScreenScale, not from the page. A wide screen gets four tile columns instead
// of two, and two books per row instead of one.
bool wideScreen()
{
    return HomeScale::wide(ScreenScale::instance().screenSize());
}

// The failure of the heart as a titled red snack bar.
void favouriteFailed()
{
    phoneSnack(QStringLiteral("Failed to update favorite status"),
        { .title = QStringLiteral("Error"), .background = QColor::fromRgba(Notices::errorColor), .textColor = Qt::white,
            .replaceCurrent = false });
}

} // namespace

// ---- Categories ----

EbookCategory::EbookCategory(QWidget *parent)
    : CatalogueFrame(parent)
    , m_controller(ControllerRegistry::instance().find<CategoryController>())
{
    setAccessibleName(QStringLiteral("E-books"));
    // Connected before the fetch, so a change reported while fetchCategoryData() is still running
    // is not missed.
    connect(m_controller, &Controller::changed, this, &EbookCategory::_render);
    m_controller->fetchCategoryData(kEbookKind);
    // Drawn once by hand, so the page has a body even if the fetch has reported nothing yet. If it
    // has, the state is the same and this call changes no body.
    _render();
}

EbookCategory::~EbookCategory()
{
    // The grid may hold the last reference to a list the controller has replaced since.
    freeOffThread(std::move(m_drawn));
}

// The id is required because the book list is fetched by it. An absent or empty title falls back,
// so id 7 without a title gives categoryId 7 and title "E-book".
std::optional<QVariantMap> EbookCategory::listArguments(const CategoryData &category)
{
    if (!category.id)
        return std::nullopt;
    const QString title = category.title.value_or(QString());
    return QVariantMap { { QStringLiteral("categoryId"), *category.id },
        { QStringLiteral("title"), title.isEmpty() ? QStringLiteral("E-book") : title } };
}

// Derives one state from the controller and builds the body for it. Loading, failed and empty all
// need an empty list, so a list with items is drawn as the grid even while a refresh runs or after
// one has failed.
void EbookCategory::_render()
{
    // Another kind's categories (the list is shared) count as none.
    const QList<CategoryData> categories
        = m_controller->categoriesKind == kEbookKind ? m_controller->categories : QList<CategoryData>();
    // The same items again (the controller says "changed" at the start of every fetch, and a background
    // refresh brings an equal copy): what is shown stays, scrolled where it was.
    if (m_shown == Shown::grid && m_grid && !categories.isEmpty() && sameItems(categories, m_drawn))
        return;
    // Until an answer for e-books came (the shared list may be serving another kind meanwhile) the
    // grid is loading, never empty.
    const bool answered
        = m_controller->categoriesKind == kEbookKind || m_controller->loadFailureKind == kEbookKind;
    // When the page opens while the list serves another kind, categories is empty and answered is
    // false, so this is true even with isLoading off. Once categoriesKind is "ebook", with no
    // items and isLoading off, it turns false and the empty card is shown.
    const bool loading = categories.isEmpty() && (m_controller->isLoading || !answered);
    setAppBar(new LearnAppBar(QStringLiteral("E-books"),
        loading ? std::nullopt : std::optional<QString>(QStringLiteral("Pick a category"))));
    // A failed fetch is said as such, never as "No categories found".
    const std::optional<QString> failure = categories.isEmpty() && !loading && m_controller->loadFailureKind == kEbookKind
        ? m_controller->loadFailure
        : std::nullopt;
    const Shown shown = loading ? Shown::loading
        : failure             ? Shown::failed
                              : (categories.isEmpty() ? Shown::empty : Shown::grid);
    // A spinner, failure or empty card already on show stays as it is. A grid gets past this test
    // because its items differ; equal ones have returned above.
    if (shown == m_shown && shown != Shown::grid)
        return;
    m_shown = shown;
    // Puts the new list into m_drawn and hands the old one over in a single step. This comes
    // before the grid is made, because the tiles are read from m_drawn by index.
    freeOffThread(std::exchange(m_drawn, categories));
    // Cleared before the branches, so grid() gives null in the loading, failed and empty states;
    // only the last branch sets it again.
    m_grid = nullptr;
    if (shown == Shown::loading) {
        setBody(CatalogueParts::centredSpinner());
        return;
    }
    if (shown == Shown::failed) {
        // The failure has a value here, since Shown::failed is chosen only when it does.
        setBody(LoadFailedState::asBody(QStringLiteral("Could not load the categories"), *failure,
            afterClick(this, [this] { m_controller->fetchCategoryData(kEbookKind, true); })));
        return;
    }
    if (shown == Shown::empty) {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(scaled(20), scaled(20), scaled(20), scaled(20));
        column->setSpacing(scaled(14));
        column->addStretch();
        column->addWidget(new LearnEmptyCard(KitIcon(IconName::menuBook), QStringLiteral("No categories found"),
            QStringLiteral("E-book categories will appear here once available.")));
        column->addWidget(new NavyCta(QStringLiteral("Retry"),
            afterClick(this, [this] { m_controller->fetchCategoryData(kEbookKind, true); }), KitIcon(IconName::refresh),
            false, true));
        column->addStretch();
        setBody(body);
        return;
    }
    // Tiles are made as they come near the view: a reply of thousands of categories costs its screenful.
    QPointer<EbookCategory> self(this);
    // Runs later, when a tile is wanted, and reads m_drawn as it is then. The bounds check yields
    // no tile if a grid asks past the end of a list that has become shorter.
    const auto make = [self](int index) -> QWidget * {
        if (!self || index >= self->m_drawn.size())
            return nullptr;
        const CategoryData &category = self->m_drawn.at(index);
        // The handler captures a copy of the category. The reference points into m_drawn, which a
        // later render may replace while the tile can still be tapped.
        return new ExamTile(category.title.value_or(QString()), category.icon.value_or(QString()), [category] {
            // A category without an id still gets a tile, but a tap on it opens nothing.
            if (const std::optional<QVariantMap> arguments = listArguments(category))
                PhonePages::push(new EBookList(arguments->value(QStringLiteral("categoryId")).toLongLong(),
                                         arguments->value(QStringLiteral("title")).toString()),
                    QStringLiteral("EBookList"));
        });
    };
    m_grid = new CatalogueGrid(int(categories.size()), make, wideScreen() ? 4 : 2, 1.18, scaled(10), scaled(14));
    auto *scroll = new RefreshList({});
    scroll->addItem(m_grid);
    scroll->addStretch();
    setBody(scroll);
}

// ---- Books ----

EBookList::EBookList(qint64 categoryId, const QString &title, QWidget *parent)
    : CatalogueFrame(parent)
    , categoryId(categoryId)
    , title(title)
    , m_ebooks(ControllerRegistry::instance().find<EbookController>())
    , m_wish(ControllerRegistry::instance().find<WishController>())
{
    setAccessibleName(title);
    // Made first and kept for the life of the page: _render() clears and refills this list instead
    // of swapping the body, and uses it without a null check.
    m_list = new RefreshList({});
    m_list->setObjectName(QStringLiteral("ebookList"));
    connect(m_list, &RefreshList::scrolled, this, &EBookList::_loadMore);
    setBody(m_list);
    connect(m_ebooks, &Controller::changed, this, &EBookList::_render);
    // The catalogue is shared: another category's books must not sit under this title meanwhile.
    m_ebooks->ebookList.clear();
    // Neither task is awaited, as a constructor cannot suspend. A QCoro task starts running at
    // once, so both loads proceed side by side and each redraws the page when it ends.
    _start();
    _loadFavorites();
}

QString EBookList::countText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" book") + (count == 1 ? QString() : QStringLiteral("s"));
}

QString EBookList::tagText(const EbookModel &book)
{
    // A book whose purchase flag is absent counts as not owned, here as on the card.
    if (book.purchase_or_not.value_or(false))
        return QStringLiteral("Enrolled");
    const QString subject = book.subject.value_or(QString()).trimmed();
    // Trimmed beforehand, so a subject made only of blanks falls back to "E-book" too.
    return subject.isEmpty() ? QStringLiteral("E-book") : subject;
}

// Absent fields become 0, an empty text or false, so every key is present in the map. The title
// comes from short_desc, as it does on the card; desc travels separately.
QVariantMap EBookList::detailsArguments(const EbookModel &book)
{
    return { { QStringLiteral("id"), book.id.value_or(0) }, { QStringLiteral("title"), book.short_desc.value_or(QString()) },
        { QStringLiteral("desc"), book.desc.value_or(QString()) }, { QStringLiteral("image"), book.image.value_or(QString()) },
        { QStringLiteral("price"), book.price.value_or(QString()) },
        { QStringLiteral("offerPrice"), book.offer_price.value_or(QString()) },
        { QStringLiteral("purchased"), book.purchase_or_not.value_or(false) } };
}

// The values are positional: id, short_desc as the title, image, price, offer price and kind. The
// kind here is "Ebook" with a capital, not the lower-case kEbookKind.
QVariantMap EBookList::buyArguments(const EbookModel &book)
{
    return BuyArguments { book.id.value_or(0), book.short_desc.value_or(QString()), book.image.value_or(QString()),
        book.price.value_or(QString()), book.offer_price.value_or(QString()), QStringLiteral("Ebook") }
        .toArguments();
}

// Loads the first page, both on opening and from the retry button of the failed state. While
// m_starting is true, _loadMore() asks for nothing and an empty list is drawn as loading.
QCoro::Task<> EBookList::_start()
{
    QPointer<EBookList> self(this);
    m_starting = true;
    m_ebooks->page = 1;
    auto loadEbooksWithPurchasedStatusTask = m_ebooks->loadEbooksWithPurchasedStatus(categoryId);
    co_await std::move(loadEbooksWithPurchasedStatusTask);
    // The page may have been closed during the fetch, and everything below touches its members.
    if (!self)
        co_return;
    // Lowered before the draw; otherwise an empty answer would still be taken for loading and the
    // spinner would stay.
    m_starting = false;
    _render();
}

// Replaces _favouriteIds with the list the wish controller holds after its fetch. The books may be
// on show before that, so the page is drawn again to fill in the hearts.
QCoro::Task<> EBookList::_loadFavorites()
{
    QPointer<EBookList> self(this);
    auto favListEbookTask = m_wish->favListEbook();
    co_await std::move(favListEbookTask);
    if (!self)
        co_return;
    _favouriteIds.clear();
    for (const EbookFavModel &favourite : std::as_const(m_wish->favEbookList)) {
        // One test drops entries without an id as well as those with id 0, so the dereference
        // below has a value.
        if (favourite.id.value_or(0) != 0)
            _favouriteIds.append(*favourite.id);
    }
    _render();
}

void EBookList::_loadMore(int remaining)
{
    // A remaining distance of 299 asks for the next page, 300 does not. The other tests turn away
    // calls after the last page, while a page is under way, and before the first page has come.
    if (!m_ebooks->hasMore || _loadingMore || m_starting || remaining >= loadMoreDistance)
        return;
    _nextPage();
}

QCoro::Task<> EBookList::_nextPage()
{
    QPointer<EBookList> self(this);
    // Raised before the await, so scroll events that arrive meanwhile are turned away by
    // _loadMore() and the page number goes up once per page.
    _loadingMore = true;
    m_ebooks->page += 1;
    _render();
    auto getEbookListTask = m_ebooks->getEbookList(m_ebooks->page, categoryId);
    co_await std::move(getEbookListTask);
    if (!self)
        co_return;
    // Lowered before the draw, which would otherwise add the spinner below the rows again.
    _loadingMore = false;
    _render();
}

// The same request adds and removes a favourite. Which of the two took place is judged by whether
// the id was in _favouriteIds, and that list changes only after the reply confirms the toggle. A
// book without an id is ignored.
QCoro::Task<> EBookList::favLikeUnlike(std::optional<qint64> id)
{
    if (!id)
        co_return;
    QPointer<EBookList> self(this);
    const qint64 bookId = *id;
    try {
        const QStringList kinds { kEbookKind };
        auto addFavTask = ApiServices::addFav(bookId, kinds);
        const HttpReply reply = co_await std::move(addFavTask);
        if (!self)
            co_return;
        // There are three outcomes: no value is a failure and shows the red bar, false ends
        // quietly with the heart unchanged, and true goes on to flip it.
        const std::optional<bool> toggled = EbookRules::favouriteToggled(reply);
        if (!toggled) {
            qDebug().noquote() << "[EBookList] favourite not changed: the reply held no JSON object";
            favouriteFailed();
            co_return;
        }
        if (!*toggled)
            co_return;
        if (_favouriteIds.contains(bookId)) {
            // Removes every copy of the id, since _loadFavorites() appends without looking for
            // duplicates.
            _favouriteIds.removeAll(bookId);
            successToast(QStringLiteral("Removed from favorites"));
        } else {
            _favouriteIds.append(bookId);
            successToast(QStringLiteral("Added to favorites"));
        }
        // The heart is redrawn from the local ids straight away. The fetch that follows renews the
        // wish controller's own list and leaves _favouriteIds alone.
        _render();
        auto favListEbookTask = m_wish->favListEbook();
        co_await std::move(favListEbookTask);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        qDebug().noquote() << "[EBookList] favourite not changed:" << error.what();
        favouriteFailed();
    }
}

// Empties m_list and fills it again on each call. Loading, failed and empty are tested in that
// order and return early; what is left draws the rows.
void EBookList::_render()
{
    // The second half covers the time before the first answer when the controller does not say it
    // is loading. Without it the page could show "No books found" too early.
    const bool loading = m_ebooks->isLoading || (m_starting && m_ebooks->ebookList.isEmpty());
    // No count for a list that failed to load: "0 books" would be false.
    const bool failed = m_ebooks->ebookList.isEmpty() && m_ebooks->ebookLoadFailure;
    setAppBar(new LearnAppBar(
        title, loading || failed ? std::nullopt : std::optional<QString>(countText(m_ebooks->ebookList.size()))));
    // Read before clear(), which can send the bar back to the top, and put back as the very last
    // step. setValue() clamps to the current range, so the content must have its new height by
    // then.
    const int scroll = m_list->verticalScrollBar()->value();
    m_list->clear();
    if (loading) {
        m_list->setMargins(0, 0, 0, 0);
        m_list->addItem(CatalogueParts::centredSpinner(), 1);
        return;
    }
    // A failed fetch is said as such, never as "No books found".
    if (failed) {
        m_list->setMargins(scaled(20), scaled(20), scaled(20), scaled(20));
        m_list->addItem(new LoadFailedState(QStringLiteral("Could not load the books"), *m_ebooks->ebookLoadFailure,
            afterClick(this, [this] { _start(); })));
        m_list->addStretch();
        return;
    }
    if (m_ebooks->ebookList.isEmpty()) {
        m_list->setMargins(scaled(20), scaled(20), scaled(20), scaled(20));
        m_list->addItem(new LearnEmptyCard(KitIcon(IconName::menuBook), QStringLiteral("No books found"),
            QStringLiteral("E-books for this category will appear here.")));
        m_list->addStretch();
        return;
    }
    m_list->setMargins(scaled(14), scaled(14), scaled(14), scaled(20));
    m_list->setSpacing(scaled(12));
    const int perRow = wideScreen() ? 2 : 1;
    // The rows read this copy, so the index and the count keep matching after the controller
    // changes its list. QList shares its data, so the copy is cheap.
    const QList<EbookModel> books = m_ebooks->ebookList;
    // Rows are made as they come near the view: a long category costs its screenful.
    QPointer<EBookList> self(this);
    auto *rows = new LazyColumn(
        [self, books, perRow](int index) -> QWidget * {
            // The index counts rows while this counts books: with two per row, row 3 starts at
            // book 6 and holds books 6 and 7.
            const qsizetype at = qsizetype(index) * perRow;
            if (!self || at >= books.size())
                return nullptr;
            if (perRow == 1)
                return self->_buildBookListItem(books.at(at));
            auto *row = new QWidget;
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(scaled(12));
            // An empty widget takes the place after the last book. With five books in pairs, the
            // fifth keeps half the width instead of stretching across the row.
            for (qsizetype i = at; i < at + perRow; ++i)
                line->addWidget(i < books.size() ? self->_buildBookListItem(books.at(i)) : new QWidget, 1);
            return row;
        },
        scaled(12), scaled(120));
    rows->setObjectName(QStringLiteral("ebookRows"));
    // Rounds up: five books at two per row give (5 + 2 - 1) / 2 = 3 rows, and at one per row (5 +
    // 1 - 1) / 1 = 5.
    rows->reset(int((books.size() + perRow - 1) / perRow));
    m_list->addItem(rows);
    if (_loadingMore) {
        auto *holder = new QWidget;
        auto *line = new QHBoxLayout(holder);
        line->addWidget(new Spinner(LearnColors::navyAction, 2.5, scaled(24)), 0, Qt::AlignHCenter);
        m_list->addItem(holder);
    }
    m_list->addStretch();
    // Sized now and not on a later layout pass, so the scroll range can fit the new content before
    // the old offset is set.
    m_list->widget()->adjustSize();
    m_list->verticalScrollBar()->setValue(scroll);
}

// An owned book differs in its tag, in the note that stands for the price, and in having one
// button instead of two. The handlers capture finished argument maps, so they do not depend on the
// book outliving this call.
QWidget *EBookList::_buildBookListItem(const EbookModel &book)
{
    const double s = learnScale();
    const bool owned = book.purchase_or_not.value_or(false);
    const QVariantMap details = detailsArguments(book);
    const auto openDetails = [details] { PhonePages::pushRoute(QStringLiteral("BookDetails"), details); };

    BookCard::Inputs in;
    in.imageUrl = book.image.value_or(QString());
    in.title = book.short_desc.value_or(QString());
    in.tag = owned ? learnEnrolledTag() : learnKindTag(tagText(book));
    const std::optional<qint64> id = book.id;
    QPointer<EBookList> self(this);
    // Whether the heart is filled is read when the card is built; favLikeUnlike() redraws the list
    // to bring it up to date. A book without an id gets an empty heart.
    in.coverOverlay = new HeartButton(id && _favouriteIds.contains(*id), [self, id] {
        if (self)
            self->favLikeUnlike(id);
    });
    if (owned) {
        auto *note = kitLabel(QStringLiteral("Purchased · open from My Purchase"), homeFont(600, LearnColors::green, 12 * s), 2);
        in.chips.append(note);
    } else {
        in.chips.append(new LearnPriceLine(book.price.value_or(QString()), book.offer_price.value_or(QString()), true, false));
    }
    auto *footer = new QWidget;
    auto *buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(scaled(8));
    // Both labels open the details page. For an owned book this is the only button, so it takes
    // the whole width of the footer.
    buttons->addWidget(new NavyCta(owned ? QStringLiteral("Read now") : QStringLiteral("View details"), openDetails, {},
                           false, !owned),
        1);
    if (!owned) {
        const QVariantMap buy = buyArguments(book);
        buttons->addWidget(new TestCta(QStringLiteral("Buy now"),
                               [buy] { PhonePages::pushRoute(QStringLiteral("BuyPage"), buy); }, {}, false, 40),
            1);
    }
    in.footer = footer;
    in.onTap = openDetails;
    auto *card = new BookCard(in);
    card->setObjectName(QStringLiteral("ebookCard"));
    return card;
}
