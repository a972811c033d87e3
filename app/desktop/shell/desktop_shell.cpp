/*
 * Puts together the student's main desktop view: a sidebar, a top bar and one page at a time under
 * it. The shell starts on a loading view; its first showEvent starts the controllers' fetches, and
 * once they have ended, well or badly, _buildReady makes the bars and then the page. From then on
 * m_index, m_query and m_compact are the state that the parts are drawn from, so a handler changes
 * the state first and rebuilds the parts after. Replaced widgets go through deleteLater, since the
 * click being handled may come from inside them. The _open methods route an item to its screen,
 * and _logout ends the session.
 */
#include "desktop_shell.h"

#include "app/context/app_routes.h"
#include "app/controller/cmscontroller.h"
#include "app/controller/ebook_controller.h"
#include "app/controller/homecontroller/homecontroller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/desktop/community/desktop_community.h"
#include "app/desktop/course_detail/desktop_course_detail.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/kit/desktop_dialog.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_net_image.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/kit/desktop_warm_up.h"
#include "app/desktop/media/downloads/desktop_downloads_page.h"
#include "app/desktop/notifications/desktop_notifications_screen.h"
#include "app/desktop/online_tests/desktop_test_detail_screen.h"
#include "app/desktop/profile/desktop_profile_page.h"
#include "app/desktop/shell/catalog/desktop_catalog_pages.h"
#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/desktop/shell/components/shell_widgets.h"
#include "app/desktop/shell/courses/desktop_courses_page.h"
#include "app/desktop/shell/dashboard/desktop_dashboard_page.h"
#include "app/desktop/shell/library/desktop_ebooks_page.h"
#include "app/desktop/shell/library/desktop_favorites_page.h"
#include "app/desktop/shell/search/desktop_search_results.h"
#include "app/desktop/update/desktop_update_panels.h"
#include "app/screen/chat/live_chat_screen.h"
#include "app/services/app_analytics_service.h"
#include "app/services/secure_storage_service.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "platform/media/media_module.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/focus_place.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/preferences.h"

#include <QApplication>
#include <QDebug>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <utility>
#include <vector>

namespace {

// Lessons and PDFs open from the shell on: their module (with its libraries, 1.9 MiB) loads on a
// worker at the student's first press or key, rather than on the window's thread when the first one
// opens. Not before: the dashboard at rest does not use it.
class MediaPreloadOnInput : public QObject
{
public:
    using QObject::QObject;

protected:
    // Installed on the application object, so it sees an event before the widget that the event is
    // meant for. It acts on the first press, key or touch and then takes itself out.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::TouchBegin:
            // Taken off before anything else: deleteLater leaves this object alive until the event
            // loop runs again, and a second press in between would otherwise start the preload
            // twice.
            QCoreApplication::instance()->removeEventFilter(this);
            MediaModule::preload();
            deleteLater();
            break;
        default:
            break;
        }
        // False lets the event go on to its receiver, so the press that starts the preload still
        // does its own work.
        return false;
    }
};

// Arms the filter once per process. The exchange returns the old value: the first call gets false
// and installs the filter, a later call (from another shell built after a new sign-in, say) gets
// true and returns.
void preloadMediaOnFirstInput()
{
    static bool armed = false;
    if (std::exchange(armed, true))
        return;
    QCoreApplication::instance()->installEventFilter(new MediaPreloadOnInput(QCoreApplication::instance()));
}

// Used both by SidebarSurface's painting and by the palette of the scrolled list in _buildSidebar;
// the two must match, or the list shows as a block of another shade.
constexpr QRgb kSidebarTop = 0xFF1B1C55;
constexpr QRgb kLavender = 0xFFB9BCE8;

// The dark sidebar's background.
class SidebarSurface : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(kSidebarTop));
    }
};

// The white top bar with its hairline at the foot.
class TopBarSurface : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // The bottom pixel row of the bar. _buildTopBar leaves a bottom margin of 1 so that no
        // child is laid over it.
        painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(DesktopColors::hairline));
    }
};

// Falls back to "Student" when there is no profile, no name, or a name of blanks alone, so the
// avatar and the accessible name built from it have a text to work with.
QString profileName(const std::optional<Profile> &profile)
{
    const QString name = profile && profile->name ? profile->name->trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("Student") : name;
}

// Takes the first of mobile number and email that is not blank, and a fixed text when neither is
// there. Before the profile has arrived the sidebar therefore reads "Student" over "My profile".
QString profileLine(const std::optional<Profile> &profile)
{
    if (profile && profile->mobile && !profile->mobile->trimmed().isEmpty())
        return profile->mobile->trimmed();
    if (profile && profile->email && !profile->email->trimmed().isEmpty())
        return profile->email->trimmed();
    return QStringLiteral("My profile");
}

QString profileImage(const std::optional<Profile> &profile)
{
    return profile && profile->profile ? *profile->profile : QString();
}

} // namespace

// The one list that the navigation entries, the groups and the page factories are taken from.
// navItems is indexed by position while navGroups and _pageFor go by int(page.id), so a row's
// position must equal the number of its id. A row added or moved here without the same change to
// ShellPageId gives tiles the wrong title and icon.
const QList<ShellPageEntry> &DesktopShell::pageTable()
{
    using Id = ShellPageId;
    static const QString learn = QStringLiteral("LEARN");
    static const QString library = QStringLiteral("LIBRARY");
    static const QString help = QStringLiteral("HELP");
    static const QList<ShellPageEntry> pages {
        { Id::dashboard, QStringLiteral("Dashboard"), IconName::dashboard, learn,
            [](DesktopShell &shell) -> QWidget * {
                // The page is handed callbacks rather than the shell, so the purchase check and
                // the choice of screen stay in the shell's own methods, shared with the catalog
                // pages and the search results.
                DesktopDashboardPage::Callbacks callbacks;
                callbacks.showMyCourses = [&shell] { shell._setIndex(Id::myCourses); };
                callbacks.showVideoCourses = [&shell] { shell._setIndex(Id::videoCourses); };
                callbacks.showTests = [&shell] { shell._setIndex(Id::tests); };
                callbacks.openPurchase = [&shell](const PurchasesModel &purchase) { shell._openPurchase(purchase); };
                callbacks.openVideoPackage = [&shell](const VideoPackageList &package, const QString &contentType) {
                    shell._openVideoPackage(package, contentType);
                };
                callbacks.openTestPackage
                    = [&shell](const TestPackageList &package) { shell._openTestPackage(package); };
                callbacks.openTestBatch
                    = [&shell](const VideoPackageList &package) { shell._openTestBatchPackage(package); };
                return new DesktopDashboardPage(callbacks);
            } },
        { Id::myCourses, QStringLiteral("My Courses"), IconName::playlistPlay, learn,
            [](DesktopShell &shell) -> QWidget * {
                return new DesktopCoursesPage(
                    [&shell](const PurchasesModel &purchase) { shell._openPurchase(purchase); });
            } },
        { Id::videoCourses, QStringLiteral("Video Courses"), IconName::videoLibrary, learn,
            [](DesktopShell &shell) -> QWidget * {
                return new DesktopVideoPackagesPage(
                    [&shell](const VideoPackageList &package, const QString &contentType) {
                        shell._openVideoPackage(package, contentType);
                    });
            } },
        { Id::tests, QStringLiteral("Zudevu Tests"), IconName::checklist, learn,
            [](DesktopShell &shell) -> QWidget * {
                return new DesktopTestsPage(
                    [&shell](const TestPackageList &package) { shell._openTestPackage(package); });
            } },
        { Id::results, QStringLiteral("Results"), IconName::leaderboard, learn,
            [](DesktopShell &shell) -> QWidget * {
                // Goes to _openTestResult directly, without the purchase check that the Tests page
                // gets through _openTestPackage.
                return new DesktopResultsPage(
                    [&shell](const TestPackageList &package) { shell._openTestResult(package); });
            } },
        { Id::downloads, QStringLiteral("Downloads"), IconName::download, library,
            [](DesktopShell &) -> QWidget * { return new DesktopDownloadsPage; } },
        { Id::ebooks, QStringLiteral("Ebooks"), IconName::menuBook, library,
            [](DesktopShell &) -> QWidget * { return new DesktopEbooksPage; } },
        { Id::favourites, QStringLiteral("Favourites"), IconName::favorite, library,
            [](DesktopShell &shell) -> QWidget * {
                return new DesktopFavoritesPage([&shell] { shell._setIndex(Id::ebooks); });
            } },
        { Id::liveChat, QStringLiteral("Live Chat"), IconName::supportAgent, help,
            [](DesktopShell &) -> QWidget * { return new DesktopLiveChatPage; } },
        { Id::community, QStringLiteral("Community"), IconName::forum, help,
            [](DesktopShell &) -> QWidget * { return new DesktopCommunityPage; } },
        { Id::profile, QStringLiteral("Profile"), IconName::person, QString(),
            [](DesktopShell &shell) -> QWidget * {
                return new DesktopProfilePage([&shell] { shell._confirmLogout(); });
            } },
    };
    return pages;
}

// Built once from pageTable in the same order, so an index in this list is a row of that table.
const QList<DesktopNavItem> &DesktopShell::navItems()
{
    static const QList<DesktopNavItem> items = [] {
        QList<DesktopNavItem> out;
        for (const ShellPageEntry &page : pageTable())
            out.append({ page.icon, page.title });
        return out;
    }();
    return items;
}

// Turns the headings of pageTable into ranges of page numbers. Were the five LEARN pages numbered
// 0 to 4, the first would open the group { LEARN, 0, 0 } and each later one would move its last by
// one, ending at { LEARN, 0, 4 }.
const QList<DesktopNavGroup> &DesktopShell::navGroups()
{
    // Consecutive pages under one heading make a group.
    static const QList<DesktopNavGroup> groups = [] {
        QList<DesktopNavGroup> out;
        for (const ShellPageEntry &page : pageTable()) {
            // A page without a heading (Profile) gets no tile in the sidebar; it is opened from
            // the profile block and the top bar's avatar.
            if (page.group.isEmpty())
                continue;
            const int index = int(page.id);
            // Both the heading and the number must follow on. The same heading after a gap starts
            // a new group, because _buildSidebar makes a tile for each number from first to last
            // and would otherwise take in pages of another group.
            if (!out.isEmpty() && out.last().heading == page.group && out.last().last == index - 1)
                out.last().last = index;
            else
                out.append({ page.group, index, index });
        }
        return out;
    }();
    return groups;
}

// The bounds belong to the later part of the day: 11:59 is morning, 12:00 and 16:59 are afternoon,
// 17:00 is evening. The hours after midnight count as morning.
QString DesktopShell::_greeting(const QTime &now)
{
    const int hour = now.hour();
    if (hour < 12)
        return QStringLiteral("Good morning");
    if (hour < 17)
        return QStringLiteral("Good afternoon");
    return QStringLiteral("Good evening");
}

QString DesktopShell::_groupFor(int index)
{
    // Asked first, since Profile is in no group and the loop below would not find it.
    if (index == int(ShellPageId::profile))
        return QStringLiteral("Account");
    for (const DesktopNavGroup &group : navGroups()) {
        // The headings are stored in capitals for the sidebar; the caption wants "LEARN" as
        // "Learn".
        if (index >= group.first && index <= group.last)
            return group.heading.left(1) + group.heading.mid(1).toLower();
    }
    return QStringLiteral("Kestovar");
}

// Makes the loading view and the subscriptions, and leaves the bars and pages to _buildReady.
// Members such as m_topBar and m_sidebar have no widget until then, which is why the methods that
// signals and events reach check them first.
DesktopShell::DesktopShell(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("desktopShell"));
    // Focus stands on the shell itself while it loads (it has no control yet): a reader hears this.
    setAccessibleName(QStringLiteral("Loading your courses..."));
    // While the start-up replies are on their way (a student signed in before starts here).
    desktopWarmUp();
    ControllerRegistry &registry = ControllerRegistry::instance();
    m_user = registry.find<UserController>();
    m_home = registry.find<HomeController>();
    m_purchases = registry.find<PurchaseVideoController>();
    m_ebooks = registry.find<EbookController>();
    m_cms = registry.find<CmsController>();

    auto *content = new QWidget;
    // Holds the loading view now and the ready view later; _buildReady adds the second and
    // switches to it.
    m_stack = new QStackedLayout(content);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_loadingView = new QWidget;
    m_loadingView->setObjectName(QStringLiteral("desktopShellLoading"));
    auto *loadingColumn = new QVBoxLayout(m_loadingView);
    loadingColumn->addStretch();
    loadingColumn->addWidget(new Spinner(QColor::fromRgba(DesktopColors::brand), 4, 36), 0, Qt::AlignHCenter);
    loadingColumn->addSpacing(16);
    auto *loadingText = new KitLabel(QStringLiteral("Loading your courses..."), DesktopText::body());
    loadingText->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(loadingText);
    loadingColumn->addStretch();
    m_stack->addWidget(m_loadingView);

    m_scope = desktopPageScope(this, content);
    // The sidebar shows the logo: decoded while the start-up loads run.
    ShellLogoTile::prepare();

    // Rebuild the parts that show controller data when it changes.
    if (m_user) {
        // A profile can arrive while the loading view is still up. _refreshTopBar then returns for
        // want of a top bar and _rebuildSidebar for want of a row, and _buildReady later reads the
        // profile for itself.
        m_user->userProfile.watch(this, [this] {
            _sidebarDataChanged();
            _refreshTopBar();
        });
    }
    // Purchases appear in the shell only as the count on the My Courses tile, so the top bar is
    // left alone.
    if (m_purchases)
        connect(m_purchases, &Controller::changed, this, [this] { _sidebarDataChanged(); });
}

namespace {

// The controls of `part` that take focus, in the order the window's focus chain holds them.
QList<QWidget *> focusStopsIn(QWidget *part)
{
    // Walks the focus chain, which is a ring through the whole window, once round from `part`
    // until it comes back to it. Widgets of other parts lie on the same ring, hence the ancestor
    // test; `part` itself is not in the result.
    QList<QWidget *> stops;
    for (QWidget *at = part->nextInFocusChain(); at && at != part; at = at->nextInFocusChain()) {
        if (part->isAncestorOf(at) && at->focusPolicy() != Qt::NoFocus)
            stops << at;
    }
    return stops;
}

} // namespace

DesktopShell::~DesktopShell() = default;

// Names what the page area shows, for _rebuildPageIfNeeded to compare. The query's text is left
// out on purpose: page 0 gives "desktop-page-0-false", and with a search "desktop-page-0-true" for
// any query, so further typing keeps the same results page.
QString DesktopShell::pageKey() const
{
    return QStringLiteral("desktop-page-%1-%2").arg(m_index).arg(inSearchMode() ? "true" : "false");
}

void DesktopShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A shell that is hidden and shown again, as when a screen is pushed over it and popped, gets
    // another show event; the fetches and the heartbeat must start just once.
    if (m_started)
        return;
    m_started = true;
    AppAnalyticsService::instance().startHeartbeat(QStringLiteral("Desktop Dashboard"));
    _primeDesktopData();
}

// Starts the start-up fetches and brings up the ready view when the last has ended. A failed one
// is logged and passed over, so the student gets the shell with whatever did load rather than a
// spinner that stays.
QCoro::Task<> DesktopShell::_primeDesktopData()
{
    // The shell can be deleted during a wait. The loop below touches only locals of the coroutine,
    // and this pointer is checked before any member is used again.
    QPointer<DesktopShell> self(this);
    // All six start before any is awaited, so they run at once; each controller reports its own errors.
    std::vector<QCoro::Task<>> running;
    if (m_user)
        running.push_back(m_user->fetchProfile(true));
    if (m_home)
        running.push_back(m_home->fetchHome());
    if (m_purchases) {
        // Wraps the fetch in a plain Task for the vector, whatever the fetch itself returns. The
        // controller comes in as a parameter, not a capture: parameters are kept in the
        // coroutine's frame, while captures would go with the lambda object at the end of this
        // block.
        auto purchases = [](QPointer<PurchaseVideoController> controller) -> QCoro::Task<> {
            auto fetch = controller->fetchPurchaseEbookList(1, true);
            co_await std::move(fetch);
        };
        running.push_back(purchases(m_purchases));
    }
    if (m_ebooks) {
        running.push_back(m_ebooks->getEbookList(1));
        running.push_back(m_ebooks->fetchPurchaseEbookList());
    }
    if (m_cms)
        running.push_back(m_cms->fetchAppSetting(true));
    // The tasks are already under way, so waiting for them in turn costs the time of the slowest,
    // not the sum: replies after 1, 3 and 2 seconds end the loop after about 3.
    for (auto &task : running) {
        try {
            // Caught inside the loop, so an exception from one task does not skip the wait for
            // those after it.
            co_await std::move(task);
        } catch (const std::exception &error) {
            qDebug().noquote() << "[DesktopShell] priming step failed:" << error.what();
        } catch (...) {
            qDebug().noquote() << "[DesktopShell] priming step failed";
        }
    }
    if (!self)
        co_return;
    // After a sign-in the navigator fades the shell in from a picture of it: the ready view waits until
    // the shell is fully shown, so the fade does not show the loading view jumping to it.
    if (Navigator *navigator = Navigator::instance(); navigator && navigator->isFading(this)) {
        connect(
            navigator, &Navigator::fadeFinished, this,
            [this](QWidget *page) {
                // The navigator reports other pages' fades too, and the connection stays in place
                // after this one. m_loading turns false on the first match, so a later fade of the
                // shell does not build the ready view again.
                if (page == this && m_loading)
                    _finishLoading();
            },
            Qt::QueuedConnection);
        co_return;
    }
    _finishLoading();
}

// Clearing m_loading is what lets resizeEvent switch between the compact and the wide sidebar;
// before this there are no bars to switch.
void DesktopShell::_finishLoading()
{
    m_loading = false;
    _buildReady();
}

void DesktopShell::_buildReady()
{
    // Set before the bars are made, since _buildSidebar and _buildProfileBlock read it. Resizes
    // during loading were ignored, so the width is looked at afresh here.
    m_compact = width() < compactBelow;
    m_ready = new QWidget;
    m_ready->setObjectName(QStringLiteral("desktopShellReady"));
    m_row = new QHBoxLayout(m_ready);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_sidebar = _buildSidebar();
    m_row->addWidget(m_sidebar);

    auto *column = new QWidget;
    column->setAutoFillBackground(true);
    QPalette palette = column->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(DesktopColors::pageBackground));
    column->setPalette(palette);
    m_pageColumn = new QVBoxLayout(column);
    m_pageColumn->setContentsMargins(0, 0, 0, 0);
    m_pageColumn->setSpacing(0);
    m_topBar = _buildTopBar();
    m_pageColumn->addWidget(m_topBar);
    // The sidebar has a fixed width; the stretch gives this column the rest.
    m_row->addWidget(column, 1);

    m_stack->addWidget(m_ready);
    m_stack->setCurrentWidget(m_ready);
    // _buildTopBar leaves the title and caption empty and the avatar's slot unfilled; this call
    // fills them.
    _refreshTopBar();
    // The page follows in a later pass of the event loop (a timer, not a posted call, so the bars'
    // layout and paint come in between): no one turn builds, lays out and paints the whole window. A
    // page asked for in between (a click on a tile) is built at once, and this finds it there.
    auto *later = new QTimer(this);
    later->setSingleShot(true);
    connect(later, &QTimer::timeout, this, [this, later] {
        later->deleteLater();
        _rebuildPageIfNeeded();
        preloadMediaOnFirstInput();
        // Focus that waited on the shell while it loaded goes to its first control.
        setAccessibleName(QStringLiteral("Kestovar Training Academy"));
        // Only when focus still stands on the shell: a student who has already clicked or tabbed
        // to a control keeps that place.
        if (QApplication::focusWidget() == this) {
            if (QWidget *first = firstTabStop(this))
                first->setFocus(Qt::OtherFocusReason);
        }
    });
    later->start(0);
}

void DesktopShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_loading || !m_ready)
        return;
    const bool compact = width() < compactBelow;
    // Most resizes end here. Only a width that crosses compactBelow changes the bars; the page in
    // the middle is left to adapt by itself.
    if (compact == m_compact)
        return;
    m_compact = compact;
    _rebuildSidebar();
    _refreshTopBar();
}

// Replaces the whole sidebar with one built from the current state and carries over what the
// student would notice losing: the scroll position, the focus and the Tab order. Callers change
// m_index, m_query or m_compact first.
void DesktopShell::_rebuildSidebar()
{
    if (!m_row || !m_sidebar)
        return;
    // Read before the swap, while the old list is still laid out. The scroll bar is never visible
    // but still holds the position.
    auto *oldScroll = m_sidebar->findChild<QScrollArea *>();
    const int scrolled = oldScroll ? oldScroll->verticalScrollBar()->value() : 0;
    QWidget *fresh = _buildSidebar();
    // replaceWidget hands back the layout item of the old widget, which the caller has to delete.
    // The old sidebar itself lives on until the end of this method, where focus is first taken
    // from it.
    delete m_row->replaceWidget(m_sidebar, fresh);
    // Shown now, not in a later turn as a widget added to a shown parent would be: otherwise one layout
    // pass sees no sidebar at all and gives the page the whole width.
    fresh->show();
    // A short window scrolls the groups: the entry just clicked stays where it was, laid out now so
    // the new list has its height before it takes the old position.
    if (scrolled > 0) {
        m_row->activate();
        fresh->layout()->activate();
        if (auto *scroll = fresh->findChild<QScrollArea *>())
            scroll->verticalScrollBar()->setValue(scrolled);
    }
    // A press in the sidebar (a tile, the profile block) rebuilds it under the pressed control: focus
    // stays on that control in the new sidebar, or it would jump to the search field.
    QWidget *chosen = fresh->findChild<QWidget *>(QStringLiteral("navTile%1").arg(m_index));
    // Done before the old sidebar is hidden, since hiding a widget that holds focus makes Qt move
    // it on. Profile has no tile, so with that page chosen the sidebar itself is passed as the
    // place for focus.
    handFocusOver(m_sidebar, fresh, chosen ? chosen : fresh);
    // Out of the tree at once (lookups see only the new one); deleted once its click has returned.
    m_sidebar->hide();
    m_sidebar->setParent(nullptr);
    m_sidebar->deleteLater();
    m_sidebar = fresh;
    _orderKeyboard();
}

// Gathers changes: the first one in a turn of the event loop queues a single check and the rest
// return at the flag. Ten purchase signals in a row lead to one comparison of keys.
void DesktopShell::_sidebarDataChanged()
{
    if (m_sidebarQueued)
        return;
    m_sidebarQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so that a change arriving during the update queues a check of
        // its own.
        m_sidebarQueued = false;
        const QString key = _sidebarKey();
        // Controllers also signal changes that the sidebar does not show, such as a purchase page
        // loading; an equal key means there is nothing to redraw.
        if (key == m_sidebarKey)
            return;
        // The purchase count (every page of a long list moves it) and the profile (it arrives after the
        // sidebar is first shown) change in place: the My Courses tile shows the new count and the
        // profile block is made again, rather than the whole sidebar being built again.
        const QChar separator(0);
        // Searched through all levels, as the tiles sit inside the scroll area. The profile block
        // below is a direct child of the sidebar, so its search stops at the first level.
        auto *tile = m_sidebar ? m_sidebar->findChild<ShellNavTile *>(
                         QStringLiteral("navTile%1").arg(int(ShellPageId::myCourses)))
                               : nullptr;
        auto *profileBlock = m_sidebar ? m_sidebar->findChild<QWidget *>(
                                 QStringLiteral("sidebarProfile"), Qt::FindDirectChildrenOnly)
                                       : nullptr;
        if (!tile || !profileBlock) {
            // Also the way out while the shell is still loading, when both lookups give null;
            // _rebuildSidebar then does nothing. After a real rebuild m_sidebarKey is up to date,
            // because _buildSidebar sets it.
            _rebuildSidebar();
            return;
        }
        tile->setBadge(m_purchases ? int(m_purchases->purchaseList.size()) : 0);
        // Compares the keys from the second field on, that is, without the count. Writing | for
        // the separator, "3|Student|My profile|" and "4|Student|My profile|" are equal here, so
        // the badge alone changes and the profile block stays.
        if (key.section(separator, 1) != m_sidebarKey.section(separator, 1)) {
            QWidget *old = profileBlock;
            // Asked before the swap. Focus may be on the block itself or on the sign-out button
            // inside it; in both cases it goes to the new block as a whole.
            const bool hadFocus = old->isAncestorOf(QApplication::focusWidget()) || old->hasFocus();
            // The new block takes the old one's place in the keyboard order (a widget joining a shown
            // window would go last): after the last widget before it that takes focus.
            QWidget *before = old->previousInFocusChain();
            // Steps back over labels and containers that take no focus. It ends on the window or
            // on the old block when nothing before it does, and the order is then left as it is.
            while (before && before != old && before != window() && before->focusPolicy() == Qt::NoFocus)
                before = before->previousInFocusChain();
            QWidget *fresh = _buildProfileBlock();
            delete m_sidebar->layout()->replaceWidget(old, fresh);
            fresh->show();
            if (before && before != old && before != window())
                QWidget::setTabOrder(before, fresh);
            if (hadFocus)
                fresh->setFocus(Qt::OtherFocusReason);
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        m_sidebarKey = key;
    });
}

// Joins the controller data that the sidebar shows into one string, so that a change is found by a
// single comparison. A new piece of such data has to be added here as well, or its changes would
// not reach the screen. The null character keeps neighbouring fields apart, whatever spaces or
// punctuation a name contains.
QString DesktopShell::_sidebarKey() const
{
    const std::optional<Profile> profile = m_user ? m_user->userProfile.value() : std::nullopt;
    const qsizetype badge = m_purchases ? m_purchases->purchaseList.size() : 0;
    // The count comes first: a change of it alone is shown without a rebuild.
    return QStringList { QString::number(badge), profileName(profile), profileLine(profile), profileImage(profile) }
        .join(QChar(0));
}

// Builds a complete sidebar from the current state without putting it on screen: _buildReady and
// _rebuildSidebar place it. From top to bottom it has the header, the scrolling groups and the
// profile block.
QWidget *DesktopShell::_buildSidebar()
{
    // Records what this sidebar is built from, for the next check in _sidebarDataChanged. It has
    // to be set on each build, or an old key would hide or invent a change.
    m_sidebarKey = _sidebarKey();
    auto *sidebar = new SidebarSurface;
    sidebar->setObjectName(QStringLiteral("desktopSidebar"));
    // The side margins go off this: 76 less 2 x 12 leaves 52 for the icon-only tiles, and 256 less
    // 2 x 16 leaves 224 for tiles with a title.
    sidebar->setFixedWidth(m_compact ? 76 : 256);
    auto *column = new QVBoxLayout(sidebar);
    column->setContentsMargins(m_compact ? 12 : 16, 20, m_compact ? 12 : 16, 16);
    column->setSpacing(0);

    // Header: the logo, and the academy's name when there is room.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *logo = new ShellLogoTile(40);
    if (m_compact) {
        header->addStretch();
        header->addWidget(logo);
        header->addStretch();
    } else {
        header->addWidget(logo);
        auto *names = new QVBoxLayout;
        names->setSpacing(0);
        auto *name = new KitLabel(
            QStringLiteral("Kestovar"), DesktopText::cardTitle().withSize(17).withWeight(700).withColor(Qt::white));
        auto *line = new KitLabel(QStringLiteral("Training Academy"),
            DesktopText::small().withSize(12).withColor(QColor::fromRgba(kLavender)));
        names->addWidget(name);
        names->addWidget(line);
        header->addLayout(names, 1);
    }
    column->addLayout(header);
    column->addSpacing(22);

    // The groups, scrolling without a scroll bar.
    auto *list = new QWidget;
    QPalette sidebarPalette = list->palette();
    sidebarPalette.setColor(QPalette::Window, QColor::fromRgba(kSidebarTop));
    list->setPalette(sidebarPalette);
    // QScrollArea has its widget fill its own background, so the list needs the sidebar's colour
    // in its palette; with the default one it would cover the dark surface with the window colour.
    // The viewport gets the same below.
    list->setAutoFillBackground(true);
    auto *tiles = new QVBoxLayout(list);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(4);
    const int badge = m_purchases ? int(m_purchases->purchaseList.size()) : 0;
    bool first = true;
    for (const DesktopNavGroup &group : navGroups()) {
        if (!first)
            tiles->addSpacing(14);
        first = false;
        if (m_compact) {
            tiles->addWidget(new ShellSidebarDivider);
        } else {
            auto *heading = new KitLabel(group.heading,
                DesktopText::label().withSize(11).withWeight(600).withColor(QColor::fromRgba(kLavender).darker(125)));
            auto *headingRow = new QHBoxLayout;
            headingRow->setContentsMargins(14, 0, 0, 4);
            headingRow->addWidget(heading);
            tiles->addLayout(headingRow);
        }
        for (int index = group.first; index <= group.last; ++index) {
            const DesktopNavItem &item = navItems()[index];
            // During a search no tile is lit, because the page area shows results and not the page
            // that m_index names.
            const bool active = !inSearchMode() && index == m_index;
            auto *tile = new ShellNavTile(
                item.icon, item.title, active, m_compact, index == int(ShellPageId::myCourses) ? badge : 0);
            // _rebuildSidebar and _sidebarDataChanged find tiles by this name, so it must keep the
            // form "navTile" plus the page number.
            tile->setObjectName(QStringLiteral("navTile%1").arg(index));
            connect(tile, &QAbstractButton::clicked, this, [this, index] { _onNavTile(index); });
            tiles->addWidget(tile);
        }
    }
    // The update panel scrolls with the groups: pinned below a short list it would hide the last
    // entries behind it. A tall sidebar still shows it at the foot, above the profile tile.
    tiles->addStretch();
    tiles->addWidget(new DesktopUpdateSidebarPanel(m_compact));
    auto *scroll = new QScrollArea;
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setPalette(sidebarPalette);
    scroll->viewport()->setAutoFillBackground(true);
    // The stretch gives the groups the height left over, which keeps the header at the top and the
    // profile block at the foot however short the window is.
    column->addWidget(scroll, 1);

    column->addSpacing(12);
    column->addWidget(_buildProfileBlock());
    return sidebar;
}

// Makes the block at the foot of the sidebar, either the avatar alone or the avatar with two lines
// and a sign-out button. Both forms carry the name "sidebarProfile", by which _sidebarDataChanged
// finds the block it has to replace. In the compact form signing out is reached through the
// Profile page.
QWidget *DesktopShell::_buildProfileBlock()
{
    const std::optional<Profile> profile = m_user ? m_user->userProfile.value() : std::nullopt;
    const QString name = profileName(profile);
    const bool onProfile = !inSearchMode() && m_index == int(ShellPageId::profile);
    auto *avatar = new DesktopAvatar(name, profileImage(profile), 36, true);
    // The avatar and the labels let mouse events through, so a click on them counts as a click on
    // the area around them.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_compact) {
        auto *button = new ShellClickArea(avatar, QColor(255, 255, 255, onProfile ? 36 : 0), 12);
        button->setObjectName(QStringLiteral("sidebarProfile"));
        button->setToolTip(QStringLiteral("My profile"));
        button->setAccessibleName(QStringLiteral("My profile"));
        connect(button, &QAbstractButton::clicked, this, [this] { _openProfile(); });
        return button;
    }
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(10, 10, 6, 10);
    row->setSpacing(10);
    row->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *nameLabel = new KitLabel(name, DesktopText::bodyStrong().withWeight(600).withColor(Qt::white));
    // With an ignored width a long name cannot ask for more room than the fixed sidebar has and
    // push the sign-out button out.
    nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nameLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *line = new KitLabel(
        profileLine(profile), DesktopText::small().withSize(12).withColor(QColor::fromRgba(kLavender)));
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(nameLabel);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    auto *signOut = new QToolButton;
    signOut->setObjectName(QStringLiteral("sidebarSignOut"));
    signOut->setIcon(KitIcon(IconName::logout).toQIcon(QColor::fromRgba(kLavender), 18));
    signOut->setIconSize(QSize(18, 18));
    signOut->setAutoRaise(true);
    signOut->setCursor(Qt::PointingHandCursor);
    signOut->setToolTip(QStringLiteral("Sign out"));
    signOut->setAccessibleName(QStringLiteral("Sign out"));
    signOut->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 8px; padding: 6px; background: transparent; }"
                       "QToolButton:hover { background: rgba(255,255,255,30); }"));
    connect(signOut, &QToolButton::clicked, this, [this] { _confirmLogout(); });
    row->addWidget(signOut);
    // The area is lit more strongly (36 against 18) while the Profile page is shown, which takes
    // the place of a lit tile. The compact form goes from 36 to fully clear.
    auto *panel = new ShellClickArea(body, QColor(255, 255, 255, onProfile ? 36 : 18), 14);
    panel->setObjectName(QStringLiteral("sidebarProfile"));
    panel->setAccessibleName(name);
    connect(panel, &QAbstractButton::clicked, this, [this] { _openProfile(); });
    return panel;
}

// Makes the top bar's fixed parts once; unlike the sidebar, it is not built again. _refreshTopBar
// later changes the texts, the width of the search box and the avatar within it.
QWidget *DesktopShell::_buildTopBar()
{
    auto *bar = new TopBarSurface;
    bar->setObjectName(QStringLiteral("desktopTopBar"));
    bar->setFixedHeight(64);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 0, 20, 1);
    row->setSpacing(16);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addStretch();
    m_caption = new KitLabel(QString(), DesktopText::small().withSize(12));
    m_caption->setObjectName(QStringLiteral("topBarCaption"));
    m_title = new KitLabel(QString(), DesktopText::pageTitle().withSize(20));
    m_title->setObjectName(QStringLiteral("topBarTitle"));
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(m_caption);
    titles->addWidget(m_title);
    titles->addStretch();
    row->addLayout(titles, 1);

    m_searchBox = new ShellSearchBox;
    m_search = static_cast<ShellSearchBox *>(m_searchBox)->field();
    m_search->setObjectName(QStringLiteral("shellSearch"));
    m_clear = static_cast<ShellSearchBox *>(m_searchBox)->clearButton();
    // textChanged is also sent when code changes the text, so _clearSearch reaches _onQueryEdited
    // by this connection too.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { _onQueryEdited(text); });
    connect(m_clear, &QToolButton::clicked, this, [this] { _clearSearch(); });
    row->addWidget(m_searchBox);

    auto *bell = new QToolButton;
    bell->setObjectName(QStringLiteral("topBarNotifications"));
    bell->setIcon(KitIcon(IconName::notifications).toQIcon(QColor::fromRgba(DesktopColors::ink), 22));
    bell->setIconSize(QSize(22, 22));
    bell->setFixedSize(40, 40);
    bell->setAutoRaise(true);
    bell->setCursor(Qt::PointingHandCursor);
    bell->setToolTip(QStringLiteral("Notifications"));
    bell->setAccessibleName(QStringLiteral("Notifications"));
    bell->setStyleSheet(
        QStringLiteral("QToolButton { border: 1px solid #E3E6EE; border-radius: 20px; background: #FFFFFF; }"
                       "QToolButton:hover { background: #F4F5F9; }"));
    connect(bell, &QToolButton::clicked, this, [] {
        if (Navigator *navigator = Navigator::instance())
            navigator->push(new DesktopNotificationsScreen, QStringLiteral("/DesktopNotificationsScreen"));
    });
    row->addWidget(bell);

    // An empty slot at the end of the row: _refreshTopBar exchanges the avatar in it without
    // touching the controls beside it.
    m_avatarSlot = new QHBoxLayout;
    m_avatarSlot->setContentsMargins(0, 0, 0, 0);
    row->addLayout(m_avatarSlot);
    return bar;
}

// Brings the top bar in line with m_index, the search, m_compact and the profile. It can be called
// at any time and as often as needed; each call makes the avatar anew.
void DesktopShell::_refreshTopBar()
{
    if (!m_topBar)
        return;
    if (inSearchMode()) {
        m_title->setText(QStringLiteral("Search"));
        m_caption->setText(QStringLiteral("Results"));
    } else {
        // value() gives an empty entry for an index outside the table, so the title is then blank
        // where operator[] would be out of range.
        m_title->setText(navItems().value(m_index).title);
        m_caption->setText(m_index == int(ShellPageId::dashboard) ? _greeting() : _groupFor(m_index));
    }
    m_searchBox->setFixedWidth(m_compact ? 260 : 380);
    m_clear->setVisible(inSearchMode());

    const std::optional<Profile> profile = m_user ? m_user->userProfile.value() : std::nullopt;
    QWidget *old = std::exchange(m_avatar, nullptr);
    auto *avatar = new DesktopAvatar(profileName(profile), profileImage(profile), 34, false);
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *button = new ShellClickArea(avatar, QColor(0, 0, 0, 0), 17);
    button->setObjectName(QStringLiteral("topBarAvatar"));
    button->setToolTip(QStringLiteral("My profile"));
    button->setAccessibleName(QStringLiteral("My profile"));
    connect(button, &QAbstractButton::clicked, this, [this] { _openProfile(); });
    m_avatar = button;
    // The new avatar joins while the old one is still shown, so there is a live widget to hand
    // focus to before the old one is hidden.
    m_avatarSlot->addWidget(button);
    if (old) {
        // The profile arriving makes the avatar again: focus on it stays on the new one.
        handFocusOver(old, button, button);
        m_avatarSlot->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    // A control joining a shown window goes last in its Tab order: the new avatar takes the old one's
    // place after the notifications.
    _orderKeyboard();
}

// Blanks at either end do not count: typing a space after "algebra" changes nothing, and a field
// with only spaces is no search at all.
void DesktopShell::_onQueryEdited(const QString &text)
{
    const QString query = text.trimmed();
    if (query == m_query)
        return;
    const bool wasSearching = inSearchMode();
    m_query = query;
    // The sidebar depends on the search only through its lit tile, so it is rebuilt when a search
    // begins or ends and not at each letter.
    if (wasSearching != inSearchMode())
        _rebuildSidebar();
    _refreshTopBar();
    _rebuildPageIfNeeded();
    // The page is new only when a search begins; for each further letter its key is the same and
    // the standing results page is told the new query here. When the search has ended m_page is
    // another type and the cast gives null.
    if (auto *results = qobject_cast<DesktopSearchResults *>(m_page))
        results->setQuery(m_query);
}

void DesktopShell::_clearSearch()
{
    if (m_search)
        m_search->clear();
    // Clearing the field has normally run this already through textChanged, and the second call
    // returns at the equal query. It makes sure that m_query is emptied even where the field sends
    // no signal.
    _onQueryEdited(QString());
}

// The search has to end before the move: while it lasts _rebuildPageIfNeeded shows results
// whatever m_index says, and a chosen page would not appear.
void DesktopShell::_onNavTile(int index)
{
    if (inSearchMode())
        _clearSearch();
    _setIndex(index);
}

void DesktopShell::_openProfile()
{
    // From the top bar the profile page starts on its own first control. The avatar pressed is made
    // again: focus leaves it first, so its hiding hands focus to no one (the sidebar's first entry).
    QWidget *focus = QApplication::focusWidget();
    // Tells a press on the top bar's avatar from one on the sidebar's profile block, as both come
    // here. After the sidebar's, _rebuildSidebar keeps the focus in the sidebar.
    const bool fromTopBar = m_topBar && focus && m_topBar->isAncestorOf(focus);
    if (fromTopBar)
        focus->clearFocus();
    if (inSearchMode())
        _clearSearch();
    _setIndex(ShellPageId::profile);
    // Acts only if no widget has taken focus during the rebuild. The page is shown first, since a
    // hidden widget does not receive focus at once, and the page itself is the fallback when it
    // has no tab stop.
    if (fromTopBar && m_page && !QApplication::focusWidget()) {
        m_page->show();
        QWidget *first = firstTabStop(m_page);
        (first ? first : m_page)->setFocus(Qt::OtherFocusReason);
    }
}

// Moves to another page. The index is set first because the three calls after it read m_index.
// With the index already current the page is kept, as its key has not changed, while the bars are
// refreshed and the screen is tracked again.
void DesktopShell::_setIndex(int index)
{
    m_index = index;
    _rebuildSidebar();
    _refreshTopBar();
    _rebuildPageIfNeeded();
    const QString title = navItems().value(index).title;
    AppAnalyticsService::instance().trackScreen(title, title);
}

// Swaps the page when pageKey no longer matches the one on screen. Pages are not kept: leaving one
// deletes it, and coming back makes a new one that starts from its initial state.
void DesktopShell::_rebuildPageIfNeeded()
{
    // No column exists before _buildReady, so a request made during loading ends here.
    if (!m_pageColumn)
        return;
    const QString key = pageKey();
    if (key == m_pageKey && m_page)
        return;
    m_pageKey = key;
    QWidget *fresh = nullptr;
    if (inSearchMode()) {
        fresh = new DesktopSearchResults(
            m_query,
            [this](const VideoPackageList &package, const QString &contentType) {
                _openVideoPackage(package, contentType);
            },
            [this](const TestPackageList &package) { _openTestPackage(package); },
            [this](const PurchasesModel &purchase) { _openPurchase(purchase); });
    } else {
        fresh = _pageFor(m_index);
    }
    fresh->setProperty("pageKey", key);
    // The page paints its own ground, so the shadows of its cards stay inside it and go with it.
    fresh->setProperty("desktopSurface", true);
    if (m_page) {
        m_pageColumn->removeWidget(m_page);
        m_page->hide();
        // Taken out of the tree at once, so lookups and the focus order see the new page alone;
        // the object itself waits for deleteLater, since a click inside it may have asked for the
        // change.
        m_page->setParent(nullptr);
        m_page->deleteLater();
    }
    m_page = fresh;
    m_pageColumn->addWidget(fresh, 1);
    _orderKeyboard();
}

// Makes Tab run through the sidebar, the top bar and the page in this order, keeping each part's
// inner order. With stops a and b in the sidebar, c in the bar and d in the page it links a-b, b-c
// and c-d. It has to run after each swap of a part, because new widgets join at the end of the
// chain.
void DesktopShell::_orderKeyboard()
{
    QWidget *last = nullptr;
    for (QWidget *part : { m_sidebar, m_topBar, m_page }) {
        if (!part)
            continue;
        // The stops of a part are collected before any is linked: setTabOrder changes the very
        // chain that focusStopsIn walks.
        for (QWidget *stop : focusStopsIn(part)) {
            if (last)
                QWidget::setTabOrder(last, stop);
            last = stop;
        }
    }
}

// Makes a new page at each call, which the caller places and owns. An index that no row of the
// table carries gets the placeholder.
QWidget *DesktopShell::_pageFor(int index)
{
    for (const ShellPageEntry &page : pageTable()) {
        if (int(page.id) == index)
            return page.factory(*this);
    }
    return new DesktopPlaceholderPage;
}

// Opens something the student already has, so there is no purchase check here, unlike in the
// package methods below. DesktopPurchaseRouting chooses the target.
void DesktopShell::_openPurchase(const PurchasesModel &purchase)
{
    using DesktopPurchaseRouting::Target;
    Navigator *navigator = Navigator::instance();
    const QString type = purchase.purchase_type.value_or(QString());
    switch (DesktopPurchaseRouting::targetOfPurchase(purchase)) {
    case Target::courseDetail: {
        // Test batches and other courses share the detail screen and are told apart by this flag.
        // A purchase without a type has an empty string here and counts as no batch.
        const bool testBatch = type == DesktopPurchaseRouting::testBatch;
        if (navigator)
            navigator->push(new DesktopCourseDetailScreen(purchase, testBatch, QStringLiteral("paid")),
                QStringLiteral("/DesktopCourseDetailScreen"));
        return;
    }
    case Target::testDetail:
        if (navigator)
            navigator->push(new DesktopTestDetailScreen(purchase.test_video_id.value_or(0)),
                QStringLiteral("/DesktopTestDetailScreen"));
        return;
    case Target::ebooksPage:
        // From the search results the student expects to see the Ebooks page, not the results.
        if (inSearchMode())
            _clearSearch();
        _setIndex(ShellPageId::ebooks);
        return;
    case Target::mobileAppSnack:
        desktopSnack(
            QStringLiteral("Open in the mobile app"), QStringLiteral("This item opens in the Kestovar mobile app."), { .duration = std::chrono::seconds(4) });
        return;
    }
}

// Content marked "free" opens for everyone. Otherwise a purchaseOrNot that is anything but true
// leads to the notice about buying in the mobile app, and nothing is pushed.
void DesktopShell::_openVideoPackage(const VideoPackageList &package, const QString &contentType)
{
    if (contentType != QLatin1String("free") && package.purchaseOrNot != true) {
        showMobilePurchaseNotice(package.title.value_or(QStringLiteral("Video course package")));
        return;
    }
    if (Navigator *navigator = Navigator::instance()) {
        // The detail screen takes a purchase, so the package is turned into one of the matching
        // type first.
        const PurchasesModel purchase
            = DesktopPurchaseRouting::purchaseFromPackage(package, DesktopPurchaseRouting::videoPackage);
        navigator->push(
            new DesktopCourseDetailScreen(purchase, false, contentType), QStringLiteral("/DesktopCourseDetailScreen"));
    }
}

// The purchase check in front of _openTestResult; an owned series then opens the same detail
// screen as from the Results page.
void DesktopShell::_openTestPackage(const TestPackageList &package)
{
    if (package.purchaseOrNot != true) {
        showMobilePurchaseNotice(package.title.value_or(QStringLiteral("Test series package")));
        return;
    }
    _openTestResult(package);
}

// A test batch arrives in the same type as a video package. What sets it apart is the testBatch
// type given to the purchase and the true flag on the screen, which have to go together.
void DesktopShell::_openTestBatchPackage(const VideoPackageList &package)
{
    if (package.purchaseOrNot != true) {
        showMobilePurchaseNotice(package.title.value_or(QStringLiteral("Test batch")));
        return;
    }
    if (Navigator *navigator = Navigator::instance()) {
        const PurchasesModel purchase
            = DesktopPurchaseRouting::purchaseFromPackage(package, DesktopPurchaseRouting::testBatch);
        navigator->push(new DesktopCourseDetailScreen(purchase, true, QStringLiteral("paid")),
            QStringLiteral("/DesktopCourseDetailScreen"));
    }
}

// Opens the detail screen without asking about the purchase; callers for whom that matters check
// before.
void DesktopShell::_openTestResult(const TestPackageList &package)
{
    if (Navigator *navigator = Navigator::instance())
        navigator->push(
            new DesktopTestDetailScreen(package.id.value_or(0), package), QStringLiteral("/DesktopTestDetailScreen"));
}

// Asks before signing out; the work itself is in _logout. Without a navigator there is nowhere to
// show the question, so nothing happens.
void DesktopShell::_confirmLogout()
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return;
    auto *text = new KitLabel(QStringLiteral("You will need to sign in again to use Kestovar on this PC. "
                                                 "Your downloaded videos and PDFs stay on this PC."),
        DesktopTheme::dialogContent());
    text->setMaxLines(6);
    text->setFixedWidth(400);
    auto *cancel = DesktopButtons::make(QStringLiteral("Cancel"), DesktopButtonStyle::themed(DesktopButtonKind::text));
    cancel->setObjectName(QStringLiteral("signOutCancel"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    auto *confirm
        = DesktopButtons::make(QStringLiteral("Sign out"), DesktopButtonStyle::themed(DesktopButtonKind::filled));
    confirm->setObjectName(QStringLiteral("signOutConfirm"));
    confirm->setAccessibleName(QStringLiteral("Sign out"));
    auto *dialog = new DesktopDialogPanel(QStringLiteral("Sign out?"), text, { cancel, confirm });
    dialog->setObjectName(QStringLiteral("signOutDialog"));
    // The dialog and the shell can each be gone by the time a button is clicked or the dialog has
    // closed, so the handlers hold guarded pointers and test them at each use.
    QPointer<DesktopDialogPanel> guard(dialog);
    QPointer<DesktopShell> self(this);
    connect(cancel, &QPushButton::clicked, dialog, [guard] {
        if (Navigator *nav = Navigator::instance(); nav && guard)
            nav->closeDialog(guard);
    });
    connect(confirm, &QPushButton::clicked, dialog, [guard, self] {
        if (Navigator *nav = Navigator::instance(); nav && guard)
            nav->closeDialog(guard);
        // The dialog is closed first, as _logout replaces the whole stack of pages that it stands
        // over.
        if (self)
            self->_logout();
    });
    navigator->openDialog(dialog, DialogOptions {}, QStringLiteral("signOut"));
}

// Signs out in a fixed order: stored secrets, preferences, pages, then controllers. The
// controllers come last because the pages read them as long as they exist. After the wait only
// singletons and locals are used and no member, as the shell may be deleted by then; code added
// below has to keep to that.
QCoro::Task<> DesktopShell::_logout()
{
    // A secure store that cannot be emptied is logged, and the sign-out goes on with the
    // preferences and the pages.
    try {
        auto clearing = SecureStorageService::clearAll();
        co_await std::move(clearing);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[DesktopShell] secure store could not be emptied:" << error.what();
    }
    Preferences::instance().clear();
    if (Navigator *navigator = Navigator::instance()) {
        // The start page is built before the stack is replaced; if the route yields none, the
        // present pages stay.
        if (QWidget *splash = AppRoutes::build(QStringLiteral("/")))
            navigator->replaceAll(splash, QStringLiteral("/"));
    }
    // The old pages are gone from the stack; now the previous student's data goes too.
    ControllerRegistry::instance().releaseUnpinned();
    qDebug().noquote() << "[DesktopShell] signed out";
}

// Sets a panel of hints with a fixed width of 340 beside the chat, which takes the remaining width
// through its stretch.
DesktopLiveChatPage::DesktopLiveChatPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("desktopLiveChatPage"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(20);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new DesktopIconBox(KitIcon(IconName::supportAgent), DesktopTone::brand, 48), 0, Qt::AlignLeft);
    column->addSpacing(14);
    auto *lead = new KitLabel(
        QStringLiteral("Ask doubts, account questions, or course access issues directly here."), DesktopText::body());
    lead->setMaxLines(4);
    lead->setSizePolicy(ShellPage::wrappingPolicy());
    column->addWidget(lead);
    column->addSpacing(18);
    const QList<std::tuple<IconName, QString, QString>> hints {
        { IconName::bolt, QStringLiteral("Realtime messages"),
            QStringLiteral("New admin replies appear automatically.") },
        { IconName::image, QStringLiteral("Attach screenshots"),
            QStringLiteral("Use image upload for payment or app issues.") },
        { IconName::shield, QStringLiteral("Private support"),
            QStringLiteral("This chat is linked to your student account.") },
    };
    for (const auto &[glyph, title, text] : hints) {
        column->addWidget(new ShellSupportHintRow(KitIcon(glyph), title, text));
        column->addSpacing(12);
    }
    // Takes up the free height, so the note below it sits at the foot of the panel.
    column->addStretch(1);
    auto *note = new ShellNoteBox(QStringLiteral(
        "Only real messages create a support thread, so opening this page will not add blank chats in admin."));
    column->addWidget(note);

    auto *left = new ShellPage::SectionCard(QStringLiteral("Live Chat"),
        QStringLiteral("Message the Kestovar admin support team from Windows."), content, true);
    left->setFixedWidth(340);
    row->addWidget(left);

    auto *chatCard = new DesktopDecoratedBox(desktopCard());
    auto *chatLayout = new QVBoxLayout(chatCard);
    // Leaves one pixel of the card free around the chat, so its edge is not covered by the screen
    // inside.
    chatLayout->setContentsMargins(1, 1, 1, 1);
    auto *chat = new LiveChatScreen(true);
    chatLayout->addWidget(chat);
    row->addWidget(chatCard, 1);
}

// The page _pageFor falls back on for an index without a row in pageTable. The stretches above and
// below centre its card, which grows to a width of 640 at most.
DesktopPlaceholderPage::DesktopPlaceholderPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("desktopPlaceholderPage"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(10);
    column->addWidget(new DesktopIconBox(KitIcon(IconName::dashboard), DesktopTone::brand, 56), 0, Qt::AlignHCenter);
    auto *title = new KitLabel(QStringLiteral("Kestovar"), DesktopText::sectionTitle());
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *line
        = new KitLabel(QStringLiteral("Select a section from the sidebar to continue."), DesktopText::small());
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    auto *card = new DesktopCard(body);
    card->setMaximumWidth(640);
    auto *outer = new QVBoxLayout(this);
    outer->addStretch();
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch();
}
