/*
 * Shows the saved video courses, test series and e-books as three tabs of tiles, and opens an item
 * from the button on its tile. _load drives the page: it has _build put up a spinner, runs three
 * fetches on the WishController, then has _build show the outcome. _build replaces the whole view
 * each time, so m_tabs and m_stack belong to the current content view and are null during a load.
 * _buildContent takes the lists and failure texts from the controller, and _favoriteGrid turns
 * each list into a scrolling grid or a message.
 */
#include "desktop_favorites_page.h"

#include "app/controller/favourite_controller.h"
#include "app/desktop/course_detail/desktop_course_detail.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_choosers.h"
#include "app/desktop/kit/desktop_lazy_grid.h"
#include "app/desktop/kit/desktop_net_image.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/shell/components/purchase_routing.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/desktop/online_tests/desktop_test_detail_screen.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/load_failed_state.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"
#include "platform/display/plain_tool_tip.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The same inset as the Ebooks page next to it in the sidebar.
constexpr int kPageInset = ShellPage::pageInset;

const QString &emptyMessage()
{
    // Built on the first call and kept for the life of the program, which is what makes returning
    // a reference valid.
    static const QString text
        = QStringLiteral("Courses and test series you save with the heart in the Kestovar app appear here.");
    return text;
}

QString purchaseState(const std::optional<bool> &purchased)
{
    // An optional compared with true is equal only when it holds true, so a missing flag reads
    // like an unbought item.
    return purchased == true ? QStringLiteral("Purchased") : QStringLiteral("Purchase from mobile app");
}

// A present, non-blank text, else the fallback.
QString textOr(const std::optional<QString> &text, const QString &fallback)
{
    // The presence test comes first because the text is dereferenced after it. "  Maths " gives
    // "Maths", while "   " gives the fallback, which is returned as it was passed.
    return text && !text->trimmed().isEmpty() ? text->trimmed() : fallback;
}

} // namespace

// ---- Grid and tile ----

int DesktopFavoritesPage::FavoriteGrid::columnsFor(int width)
{
    // The fewest columns n with (width - gap * (n - 1)) / n <= maxTileWidth.
    const int columns = int(std::ceil(double(width + gap) / double(maxTileWidth + gap)));
    // A width of -16 or less would give zero or fewer columns, and the tile width in make() is
    // divided by this number.
    return std::max(1, columns);
}

DesktopLazyGrid *DesktopFavoritesPage::FavoriteGrid::make(int count, std::function<QWidget *(int index)> makeTile)
{
    const auto measure = [](int width) {
        DesktopLazyGrid::Tiles tiles;
        tiles.columns = columnsFor(width);
        // The division is done in qreal so the tiles and gaps fill the row exactly: at width 1000
        // the three tiles share 1000 - 32 = 968 px. An integer division would leave a remainder at
        // the right edge.
        tiles.size = QSizeF((width - gap * (tiles.columns - 1)) / qreal(tiles.columns), tileHeight);
        tiles.gap = gap;
        return tiles;
    };
    auto *grid = new DesktopLazyGrid(measure, std::move(makeTile), maxTileWidth);
    grid->setObjectName(QStringLiteral("favoriteGrid"));
    // The count is set last, once the grid has its measure and its tile maker; indexes given to
    // makeTile refer to that count.
    grid->reset(count);
    return grid;
}

// Lays out the picture on the left and a column of texts with the Open button on the right. The
// tile has a fixed height in the grid, so the column has to cope with short and long titles alike.
DesktopFavoritesPage::FavoriteTile::FavoriteTile(const QString &imageUrl, const QString &label, const QString &title,
    const QString &subtitle, std::function<void()> onOpen, QWidget *parent)
    : DesktopDecoratedBox(_desktopCardDecoration(), parent)
{
    setObjectName(QStringLiteral("favoriteTile"));
    setAccessibleName(title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 10, 10);
    row->setSpacing(14);
    auto *picture = new DesktopNetImage(imageUrl, KitIcon(IconName::favorite), this);
    // With the 14 px top and 10 px bottom margins, a 170 px tile leaves 146 px for its content, so
    // the 118 px picture fits.
    picture->setFixedSize(92, 118);
    picture->setCornerRadius(10);
    row->addWidget(picture, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *tag = new KitLabel(
        label, DesktopText::label().withWeight(700).withColor(QColor::fromRgba(DesktopColors::brand)), this);
    // Ignored makes the layout disregard the text's own width, so a long label cannot force the
    // tile wider than its grid column. The subtitle below gets the same policy.
    tag->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(tag);
    auto *heading = new KitLabel(title, DesktopText::cardTitle().withWeight(700), this);
    heading->setMaxLines(2);
    heading->setSizePolicy(ShellPage::wrappingPolicy());
    column->addWidget(heading);
    // Takes up the spare height, so the subtitle and the button sit at the bottom of the tile
    // whether the title has one line or two.
    column->addStretch(1);
    auto *line = new KitLabel(subtitle, DesktopText::small(), this);
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // One-line texts may be cut in narrow tiles; the whole text shows on hover.
    for (KitLabel *cut : { tag, heading, line })
        setPlainToolTip(cut, cut->text());
    column->addWidget(line);
    auto *open
        = DesktopButtons::make(QStringLiteral("Open"), DesktopButtonStyle::themed(DesktopButtonKind::text), this);
    open->setIcon(KitIcon(IconName::openInNew).toQIcon(QColor::fromRgba(DesktopColors::brand), 18));
    open->setIconSize(QSize(18, 18));
    open->setAccessibleName(QStringLiteral("Open"));
    open->setCursor(Qt::PointingHandCursor);
    // The callback moves into the connection and lives as long as the button does. It is tested
    // before the call because calling an empty std::function throws.
    connect(open, &QPushButton::clicked, this, [onOpen = std::move(onOpen)] {
        if (onOpen)
            onOpen();
    });
    column->addWidget(open, 0, Qt::AlignRight);
    row->addLayout(column, 1);
}

// Static, so that the tile can pass the result to its base class constructor without having a page
// at hand.
KitDecoration DesktopFavoritesPage::_desktopCardDecoration()
{
    KitDecoration decoration;
    decoration.fill = Qt::white;
    decoration.radius = 12;
    decoration.borderColor = QColor::fromRgba(DesktopColors::hairline);
    decoration.borderWidth = 1;
    decoration.shadow = DesktopShadows::soft();
    return decoration;
}

// ---- The page ----

DesktopFavoritesPage::DesktopFavoritesPage(std::function<void()> openEbooks, QWidget *parent)
    : QWidget(parent)
    , m_openEbooks(std::move(openEbooks))
{
    setObjectName(QStringLiteral("desktopFavoritesPage"));
    auto &registry = ControllerRegistry::instance();
    // A controller that is already registered is used as it is, together with the lists it holds;
    // a new one is offered only when there is none.
    if (!registry.isRegistered<WishController>())
        registry.lazyPut<WishController>([] { return new WishController; }, ControllerRegistry::Lifetime::Kept);
    m_wishCtrl = registry.find<WishController>();
    // The root layout must exist before _load() is called: _load() runs at once up to its first
    // wait, and within that stretch _build() adds the spinner to m_root.
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // The returned task is not kept. The coroutine runs on by itself and the constructor returns
    // while the fetches are still under way.
    _load();
}

int DesktopFavoritesPage::currentTab() const
{
    // There are no tabs while the spinner is up, and -1 tells a caller so.
    return m_tabs ? m_tabs->selectedIndex() : -1;
}

QCoro::Task<> DesktopFavoritesPage::_load()
{
    // The page can be deleted while the coroutine waits. This guard lives in the coroutine's own
    // frame, so it can still be read when the page is gone.
    QPointer<DesktopFavoritesPage> self(this);
    // Refresh and the retry buttons sit in the content view, which the spinner replaces, so they
    // are off the screen until the load ends.
    m_loading = true;
    _build();
    QPointer<WishController> wish = m_wishCtrl;
    if (wish) {
        // All three start before any is awaited; each reports its own failures.
        std::vector<QCoro::Task<>> running;
        // A QCoro task starts running when its function is called, so the three requests overlap
        // and the wait is about as long as the slowest, not the sum.
        running.push_back(wish->favListVideo());
        running.push_back(wish->favListTest());
        running.push_back(wish->favListEbook());
        for (auto &task : running) {
            // The try block is inside the loop so that one failed list does not end the wait for
            // the others. Nothing in the loop touches the page's members, which may be gone by
            // then.
            try {
                co_await std::move(task);
            } catch (const std::exception &error) {
                qDebug().noquote() << "[DesktopFavorites] a favourites list failed:" << error.what();
            }
        }
    }
    // From here on members are used again, so the page must still exist.
    if (!self)
        co_return;
    m_loading = false;
    _build();
}

// Swaps the view for the one that fits m_loading: the spinner, or the tabs with their content.
// Both calls in _load() set the flag first.
void DesktopFavoritesPage::_build()
{
    if (m_view) {
        m_root->removeWidget(m_view);
        m_view->hide();
        // Deletion is deferred because a click on Refresh leads here while that button, a child of
        // the old view, is still delivering its signal. Hiding the view takes it off the screen in
        // the meantime.
        m_view->deleteLater();
    }
    // Both point into the view just given up for deletion; clearing them keeps currentTab() and
    // tabs() from handing out dead widgets.
    m_tabs = nullptr;
    m_stack = nullptr;
    if (m_loading) {
        m_view = new QWidget;
        m_view->setObjectName(QStringLiteral("favoritesLoading"));
        auto *column = new QVBoxLayout(m_view);
        auto *spinner = new Spinner(QColor::fromRgba(DesktopColors::brand), 4, 36);
        spinner->setAccessibleName(QStringLiteral("Loading"));
        column->addWidget(spinner, 0, Qt::AlignCenter);
    } else {
        m_view = _buildContent();
    }
    m_root->addWidget(m_view, 1);
    // Shown now rather than on the layout's next pass, so what the page holds is on screen at once.
    if (isVisible())
        m_view->show();
}

// Builds one tab's page for any kind of item. The callers pass small reader functions that pick
// the picture, label, title and subtitle out of a T, so the layout and the failure handling are
// written once. The template can be defined here because its uses are in _buildContent() below.
template <class T>
QWidget *DesktopFavoritesPage::_favoriteGrid(const QString &emptyText, const QList<T> &items,
    const std::optional<QString> &failure, std::function<QString(const T &)> image, std::function<QString(const T &)> label,
    std::function<QString(const T &)> title, std::function<QString(const T &)> subtitle,
    std::function<void(const T &)> open)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(kPageInset, 18, kPageInset, kPageInset);
    column->setSpacing(0);
    // A failed fetch never reads as "nothing saved": the tiles of an earlier load stay under a strip,
    // or the tab says it could not load them.
    const auto retry = afterClick(this, [this] { _load(); });
    // The order of the tests matters: an empty list with a failure must be caught before the plain
    // empty case, or a failed fetch would look like an empty collection.
    if (items.isEmpty() && failure) {
        column->addWidget(new ShellPage::LoadFailedPanel(QStringLiteral("Could not load your favourites"), *failure, retry));
    } else if (items.isEmpty()) {
        column->addWidget(new ShellPage::EmptyState(emptyText, emptyMessage()));
    } else {
        if (failure) {
            column->addWidget(new ShellPage::LoadFailedStrip(*failure, retry));
            column->addSpacing(16);
        }
        // Tiles are made as they come into view: a list of thousands makes a screenful or two.
        column->addWidget(FavoriteGrid::make(int(items.size()), [=](int index) -> QWidget * {
            // The grid calls this long after the function has returned, so the lambda holds its
            // own copies of the list and the readers. The list shares its data, which makes the
            // copy cheap and keeps indexes valid if the controller's list changes later.
            const T &item = items[index];
            // The click handler captures the item by value, since the reference above ends with
            // this call.
            return new FavoriteTile(image(item), label(item), title(item), subtitle(item), [open, item] { open(item); });
        }));
    }
    // Keeps a short grid or a message at the top when the viewport is taller than the content.
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    setScrollBody(scroll, holder);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    ShellPage::floatScrollBar(scroll);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    return scroll;
}

QWidget *DesktopFavoritesPage::_buildContent()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("favoritesContent"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, kPageInset, 0, 0);
    column->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setContentsMargins(kPageInset, 0, kPageInset, 0);
    auto *heading = new KitLabel(QStringLiteral("Saved for later"), DesktopText::sectionTitle());
    head->addWidget(heading, 1);
    auto *refresh
        = DesktopButtons::make(QStringLiteral("Refresh"), DesktopButtonStyle::themed(DesktopButtonKind::outlined));
    refresh->setObjectName(QStringLiteral("favoritesRefresh"));
    refresh->setIcon(KitIcon(IconName::refresh).toQIcon(QColor::fromRgba(DesktopColors::brand), 18));
    refresh->setIconSize(QSize(18, 18));
    refresh->setAccessibleName(QStringLiteral("Refresh"));
    refresh->setCursor(Qt::PointingHandCursor);
    connect(refresh, &QPushButton::clicked, this, [this] { _load(); });
    head->addWidget(refresh);
    column->addLayout(head);
    column->addSpacing(14);

    // The order of these tabs must match the order in which pages are added to m_stack, because
    // one index selects both. A rebuilt view starts on the first tab.
    m_tabs = new DesktopTabs(
        { { QStringLiteral("Video Courses"), std::nullopt }, { QStringLiteral("Test Series"), std::nullopt },
            { QStringLiteral("Ebooks"), std::nullopt } },
        0);
    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(kPageInset, 0, kPageInset, 0);
    tabRow->addWidget(m_tabs);
    column->addLayout(tabRow);

    m_stack = new QStackedWidget;
    // Without a controller the lists are empty and there is no failure, so the tabs show their
    // empty messages.
    const WishController *wish = m_wishCtrl;
    const QList<VideoFavModel> videos = wish ? wish->favVideoList : QList<VideoFavModel>();
    const QList<TestFavData> tests = wish ? wish->favTestList : QList<TestFavData>();
    const QList<EbookFavModel> ebooks = wish ? wish->favEbookList : QList<EbookFavModel>();

    m_stack->addWidget(_favoriteGrid<VideoFavModel>(
        QStringLiteral("No saved video courses yet."), videos, wish ? wish->favVideoFailure : std::nullopt,
        [](const VideoFavModel &v) { return v.image.value_or(QString()); },
        [](const VideoFavModel &v) { return textOr(v.category_name, QStringLiteral("Video Package")); },
        [](const VideoFavModel &v) { return textOr(v.title, QStringLiteral("Video course")); },
        [](const VideoFavModel &v) {
            // For 12 videos and a bought course this gives "12 videos • Purchased"; a missing
            // count is shown as 0.
            return QString::number(v.total_assign_video.value_or(0)) + QStringLiteral(" videos • ")
                + purchaseState(v.purchase_or_not);
        },
        [this](const VideoFavModel &v) { _openVideo(v); }));
    m_stack->addWidget(_favoriteGrid<TestFavData>(
        QStringLiteral("No saved test series yet."), tests, wish ? wish->favTestFailure : std::nullopt,
        [](const TestFavData &t) { return t.image.value_or(QString()); },
        [](const TestFavData &t) { return textOr(t.category_name, QStringLiteral("Test Package")); },
        [](const TestFavData &t) { return textOr(t.title, QStringLiteral("Test series")); },
        [](const TestFavData &t) {
            return QString::number(t.total_assign_test.value_or(0)) + QStringLiteral(" tests • ")
                + purchaseState(t.purchase_or_not);
        },
        [this](const TestFavData &t) { _openTest(t); }));
    // E-books have a fixed label, and their title falls back in two steps: the subject, then the
    // slug, then "Ebook". The inner textOr() supplies the outer one's fallback.
    m_stack->addWidget(_favoriteGrid<EbookFavModel>(
        QStringLiteral("No saved ebooks yet."), ebooks, wish ? wish->favEbookFailure : std::nullopt,
        [](const EbookFavModel &e) { return e.image.value_or(QString()); },
        [](const EbookFavModel &) { return QStringLiteral("Ebook PDF"); },
        [](const EbookFavModel &e) { return textOr(e.subject, textOr(e.slug, QStringLiteral("Ebook"))); },
        [](const EbookFavModel &e) { return purchaseState(e.purchase_or_not); },
        // The Ebooks page shows its own first e-book and marks unbought ones as locked.
        [this](const EbookFavModel &) {
            if (m_openEbooks)
                m_openEbooks();
        }));
    column->addWidget(m_stack, 1);

    DesktopTabs *tabs = m_tabs;
    QStackedWidget *stack = m_stack;
    // The handler holds the widgets of this very view rather than reading the members, which
    // change at the next _build().
    connect(m_tabs, &DesktopTabs::changed, this, [tabs, stack](int index) {
        tabs->setSelectedIndex(index);
        stack->setCurrentIndex(index);
    });
    return view;
}

void DesktopFavoritesPage::_openVideo(const VideoFavModel &video)
{
    // False and missing both stop here, so a course opens only when it is known to be bought. The
    // e-book handler above makes no such test and leaves that to the page it opens.
    if (video.purchase_or_not != true) {
        showMobilePurchaseNotice();
        return;
    }
    // The detail screen takes a purchase, so one is put together from the favourite. Fields not
    // set here, such as the progress counts, keep their defaults.
    PurchasesModel purchase;
    purchase.test_video_id = video.id;
    purchase.purchase_type = DesktopPurchaseRouting::videoPackage;
    purchase.title = video.title;
    purchase.image = video.image;
    purchase.description = video.desc;
    purchase.short_desc = video.short_desc;
    purchase.total_assign_video = video.total_assign_video;
    if (Navigator *navigator = Navigator::instance())
        navigator->push(new DesktopCourseDetailScreen(purchase, false, QStringLiteral("paid")),
            QStringLiteral("/DesktopCourseDetailScreen"));
}

void DesktopFavoritesPage::_openTest(const TestFavData &test)
{
    // The same rule as in _openVideo(): a missing flag counts as not bought.
    if (test.purchase_or_not != true) {
        showMobilePurchaseNotice();
        return;
    }
    if (Navigator *navigator = Navigator::instance())
        navigator->push(new DesktopTestDetailScreen(test.id.value_or(0)), QStringLiteral("/DesktopTestDetailScreen"));
}
