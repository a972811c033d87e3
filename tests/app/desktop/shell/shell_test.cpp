/*
 * Drives a themed desktop shell through Qt Test and checks what a user would see: titles,
 * captions, pages, search, sidebar, sign-out and card layout. The tests that need a window build
 * their own ThemedShellFixture, set the backend's answers, and only then open the shell, because
 * opening it sends the loads that those answers serve. Widgets are then found by object name,
 * clicked or typed into, and read back. Changes that finish through the event loop are awaited
 * with the QTRY macros, while immediate ones use plain checks. Controllers are reached through the
 * shared ControllerRegistry instance, so a test can change their data behind the open shell.
 */
#include "layout_checks.h"
#include "shell_fixture.h"
#include "themed_shell_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/app/splash.h"
#include "app/controller/homecontroller/homecontroller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/desktop/auth/desktop_login_screen.h"
#include "app/desktop/media/downloads/downloaded_courses_controller.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/desktop/shell/components/shell_widgets.h"
#include "app/desktop/shell/dashboard/desktop_dashboard_page.h"
#include "app/desktop/shell/desktop_shell.h"
#include "app/widget/kit/label.h"
#include "platform/state/controller_registry.h"

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

// The lookup result is used without a null check, so call this only once the top bar has been
// built.
QString titleOf(DesktopShell *shell)
{
    return shell->findChild<KitLabel *>(QStringLiteral("topBarTitle"))->text();
}

QString captionOf(DesktopShell *shell)
{
    return shell->findChild<KitLabel *>(QStringLiteral("topBarCaption"))->text();
}

// Looks the tile up afresh on each call, since a click can rebuild the sidebar and leave an
// earlier pointer dangling. Returns null when no tile carries that index.
ShellNavTile *tile(DesktopShell *shell, int index)
{
    return shell->findChild<ShellNavTile *>(QStringLiteral("navTile%1").arg(index));
}

// Negative, so neither value can collide with a page index, which starts at 0.
constexpr int searchResults = -1;
constexpr int signIn = -2;

} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data supplies the rows for
// the slot named without that ending.
class ShellTest : public QObject
{
    Q_OBJECT
private slots:
    void greetingAndGroupCaptions()
    {
        // Each pair sits on either side of a change of greeting: 11:59 is still morning and 12:00
        // is afternoon, 16:59 is still afternoon and 17:00 is evening.
        QCOMPARE(DesktopShell::_greeting(QTime(11, 59)), QStringLiteral("Good morning"));
        QCOMPARE(DesktopShell::_greeting(QTime(12, 0)), QStringLiteral("Good afternoon"));
        QCOMPARE(DesktopShell::_greeting(QTime(16, 59)), QStringLiteral("Good afternoon"));
        QCOMPARE(DesktopShell::_greeting(QTime(17, 0)), QStringLiteral("Good evening"));
        // The position in the list is the page index: 0 to 4 Learn, 5 to 7 Library, 8 and 9 Help,
        // 10 Account. Index 11 is one past the last page and takes the fallback caption.
        const QStringList groups { "Learn", "Learn", "Learn", "Learn", "Learn", "Library", "Library", "Library", "Help",
            "Help", "Account", "Kestovar" };
        for (int index = 0; index < groups.size(); ++index)
            QCOMPARE(DesktopShell::_groupFor(index), groups[index]);
    }

    // Below the app's style sheet a widget that fills its background without a colour of its own shows
    // Qt's default grey: no page may show it where the page's own ground belongs.
    void pagesShowNoDefaultGrey_data()
    {
        QTest::addColumn<int>("page"); // a page index; searchResults or signIn
        // Relies on profile being the last page id and on navItems having an entry for each id up
        // to it, so a page added before profile is covered without touching this test.
        for (int index = 0; index <= int(ShellPageId::profile); ++index)
            QTest::newRow(qPrintable(DesktopShell::navItems()[index].title)) << index;
        QTest::newRow("search results") << searchResults;
        QTest::newRow("sign in") << signIn;
    }
    void pagesShowNoDefaultGrey()
    {
        QFETCH(int, page);
        ThemedShellFixture f;
        f.routePriming();
        // The login screen stands on its own route, so no shell is opened for this row.
        if (page == signIn) {
            f.show(new DesktopLoginScreen, QStringLiteral("/DesktopLoginScreen"));
        } else {
            DesktopShell *shell = f.openShell();
            if (page == searchResults)
                shell->searchField()->setText(QStringLiteral("algebra"));
            else
                shell->_setIndex(page);
        }
        // The grab below is a single snapshot, so the page gets a fixed time to load and finish
        // its change first.
        QTest::qWait(300);
        // In RGB32 each pixel is one 32-bit value with an alpha of 0xFF, the same form qRgb
        // yields, so scan lines can be read as QRgb and compared directly.
        const QImage image = f.root->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int grey = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                grey += line[x] == qRgb(0xEF, 0xEF, 0xEF) ? 1 : 0;
        }
        // One exactly matching pixel is enough to fail, so no page may use this shade on purpose
        // either.
        QCOMPARE(grey, 0);
    }

    void primingSendsTheSixLoadsAtOnce()
    {
        ThemedShellFixture f;
        FakeResponse held = FakeResponse::json(envelope(200, Json { { "data", Json::array() }, { "total", 0 } }));
        // A held reply stays pending until releaseHeld, which freezes the shell in its loading
        // state for the checks below.
        held.hold = true;
        for (const char *path : { "/api/profile-get", "/api/home-page", "/api/all-purchase-history", "/api/ebook-list",
                 "/api/purchase-ebook-list", "/api/comman-setting-get" })
            f.backend.on("*", QString::fromLatin1(path), held);
        auto *shell = new DesktopShell;
        f.show(shell, QStringLiteral("/DesktopShell"));
        // No reply has been given yet, so loads that waited for one another would stop at a count
        // of 1. Reaching 6 shows that none depends on another's answer.
        QTRY_COMPARE(f.backend.heldCount(), 6);
        QVERIFY(shell->isLoading());
        QTRY_VERIFY(findByText(shell, QStringLiteral("Loading your courses...")));
        QVERIFY(!shell->findChild<QWidget *>(QStringLiteral("desktopSidebar")));
        // The screen is reported while the loads are still pending, not when the dashboard
        // appears.
        QCOMPARE(f.analytics.currentScreen(), QStringLiteral("Desktop Dashboard"));
        f.backend.releaseHeld();
        QTRY_VERIFY(!shell->isLoading());
        QVERIFY(shell->findChild<QWidget *>(QStringLiteral("desktopSidebar")));
    }

    void readyViewWaitsForTheSignInFadeAndShowsTheLogo()
    {
        // A sign-in fades the shell in: loads that end under the fade build the sidebar and the page only
        // once the shell is fully shown, and the logo, decoded on a worker, is drawn in its tile.
        ThemedShellFixture f;
        f.routePriming();
        auto *shell = new DesktopShell;
        // Goes through the navigator directly to ask for the fade, which the fixture's helpers are
        // not told to use here.
        f.nav->replaceAll(shell, QStringLiteral("/DesktopShell"), Navigator::Transition::Fade);
        QVERIFY(f.nav->isFading(shell));
        // Waiting in 5 ms steps keeps the event loop running, so the fade and the replies both
        // advance, and the loading state is checked again at each step instead of only at the end.
        while (f.nav->isFading(shell)) {
            QVERIFY(shell->isLoading());
            QVERIFY(!shell->findChild<QWidget *>(QStringLiteral("desktopSidebar")));
            QTest::qWait(5);
        }
        QTRY_VERIFY(!shell->isLoading());
        QVERIFY(shell->findChild<QWidget *>(QStringLiteral("desktopSidebar")));
        QTRY_VERIFY(qobject_cast<DesktopDashboardPage *>(shell->currentPage()));

        auto *logo = shell->findChild<ShellLogoTile *>();
        QVERIFY(logo);
        // The flag is static, so it tells that the decoded logo is ready for tiles in general;
        // grabbing before that could catch an empty tile.
        QTRY_VERIFY(ShellLogoTile::isPrepared());
        // Inside the tile's white ground (away from its rounded corners) the logo's ink shows.
        const QImage drawn = logo->grab().toImage();
        // Cuts a quarter off each side: a 40 by 40 image leaves the middle 20 by 20.
        const QRect inner = drawn.rect().adjusted(drawn.width() / 4, drawn.height() / 4, -drawn.width() / 4, -drawn.height() / 4);
        int inked = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            for (int x = inner.left(); x <= inner.right(); ++x)
                inked += drawn.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
        }
        // More than a tenth of the inner area must differ from white, so for 20 by 20 pixels at
        // least 41 of the 400.
        QVERIFY2(inked > inner.width() * inner.height() / 10, qPrintable(QString::number(inked)));
    }

    void navigationTitlesAndAnalytics()
    {
        ThemedShellFixture f;
        // The name is only spaces and the mobile number is empty, which forces both fallbacks in
        // the profile block.
        f.routePriming(QStringLiteral("   "), QString(), QStringLiteral("asha@mail.com"));
        DesktopShell *shell = f.openShell();
        QCOMPARE(titleOf(shell), QStringLiteral("Dashboard"));
        // The dashboard shows the greeting where other pages show their group's name.
        QCOMPARE(captionOf(shell), DesktopShell::_greeting());
        // The key joins the selected index and whether search is on, so a change in either gives a
        // different key.
        QCOMPARE(shell->pageKey(), QStringLiteral("desktop-page-0-false"));
        QVERIFY(tile(shell, 0)->isActive());
        // A blank name reads "Student"; without a mobile number the e-mail shows.
        QTRY_VERIFY(findByText(shell, QStringLiteral("Student")));
        QVERIFY(findByText(shell, QStringLiteral("asha@mail.com")));

        // A QPointer turns null when its object is destroyed, so the later wait proves that the
        // old page is deleted and not merely hidden.
        QPointer<QWidget> dashboard = shell->currentPage();
        clickWidget(tile(shell, 2));
        QCOMPARE(titleOf(shell), QStringLiteral("Video Courses"));
        QCOMPARE(captionOf(shell), QStringLiteral("Learn"));
        QCOMPARE(f.analytics.currentScreen(), QStringLiteral("Video Courses"));
        QTRY_VERIFY(!dashboard);
        QVERIFY(tile(shell, 2)->isActive());

        clickWidget(tile(shell, 8));
        QCOMPARE(captionOf(shell), QStringLiteral("Help"));
        QVERIFY(shell->findChild<DesktopLiveChatPage *>());
        // Every button of Live Chat has a name for a screen reader.
        QTest::qWait(20);
        const QStringList unnamed = LayoutChecks::unnamedButtons(shell->findChild<DesktopLiveChatPage *>());
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));

        // The avatar is a second way to the profile page, which is index 10 and lies outside the
        // tiles 0 to 9, so none of those may stay highlighted.
        clickWidget(shell->findChild<QWidget *>(QStringLiteral("topBarAvatar")));
        QCOMPARE(shell->selectedIndex(), 10);
        QCOMPARE(titleOf(shell), QStringLiteral("Profile"));
        QCOMPARE(captionOf(shell), QStringLiteral("Account"));
        QCOMPARE(f.analytics.currentScreen(), QStringLiteral("Profile"));
        for (int index = 0; index < 10; ++index)
            QVERIFY(!tile(shell, index)->isActive());
    }

    void pageTableAndUnknownIndices()
    {
        // Page ids are cast to int and used as indices throughout, so the table's order must match
        // the enum: the entry in row n has to carry id n.
        const QList<ShellPageEntry> &pages = DesktopShell::pageTable();
        QCOMPARE(pages.size(), 11);
        for (int row = 0; row < pages.size(); ++row)
            QCOMPARE(int(pages[row].id), row);
        QCOMPARE(DesktopShell::navGroups().size(), 3);
        QCOMPARE(DesktopShell::navGroups()[1].first, int(ShellPageId::downloads));
        QCOMPARE(DesktopShell::navGroups()[1].last, int(ShellPageId::favourites));

        ThemedShellFixture f;
        f.routePriming();
        DesktopShell *shell = f.openShell();
        // Covers one past the end, below zero and far out. The index is kept as given, not
        // clamped, and a placeholder page stands in for the missing one.
        for (const int index : { 11, -1, 42 }) {
            shell->_setIndex(index);
            QCOMPARE(shell->selectedIndex(), index);
            QTRY_VERIFY(qobject_cast<DesktopPlaceholderPage *>(shell->currentPage()));
        }
        // A known page must still open normally after the unknown ones.
        shell->_setIndex(ShellPageId::ebooks);
        QCOMPARE(titleOf(shell), QStringLiteral("Ebooks"));
    }

    void searchModeAndItsEnd()
    {
        ThemedShellFixture f;
        f.routePriming();
        DesktopShell *shell = f.openShell();
        clickWidget(tile(shell, 3));
        QLineEdit *search = shell->searchField();
        auto *clear = shell->findChild<QToolButton *>(QStringLiteral("clearSearch"));
        // Spaces alone count as no query, so the search stays off and the clear button stays
        // hidden.
        search->setText(QStringLiteral("   "));
        QVERIFY(!shell->inSearchMode());
        QVERIFY(clear->isHidden());
        QPointer<QWidget> page = shell->currentPage();
        // The query is trimmed, so " algebra " is searched as "algebra" while the selected index,
        // 3, is kept in the page key for when the search ends.
        search->setText(QStringLiteral(" algebra "));
        QVERIFY(shell->inSearchMode());
        QCOMPARE(shell->query(), QStringLiteral("algebra"));
        QCOMPARE(titleOf(shell), QStringLiteral("Search"));
        QCOMPARE(captionOf(shell), QStringLiteral("Results"));
        QCOMPARE(shell->pageKey(), QStringLiteral("desktop-page-3-true"));
        QVERIFY(!clear->isHidden());
        QVERIFY(!tile(shell, 3)->isActive());
        QTRY_VERIFY(!page);
        // Typing more updates the results in place.
        QPointer<QWidget> results = shell->currentPage();
        search->setText(QStringLiteral("algebra 2"));
        // Same widget as before: a changed query must not replace the results page, or it would be
        // rebuilt with each keystroke.
        QCOMPARE(shell->currentPage(), results.data());
        // The tile that was selected ends the search and shows its page afresh.
        clickWidget(tile(shell, 3));
        QVERIFY(!shell->inSearchMode());
        QVERIFY(search->text().isEmpty());
        QCOMPARE(titleOf(shell), QStringLiteral("Zudevu Tests"));
        QTRY_VERIFY(!results);
    }

    // The search hint and the same words typed sit on one baseline.
    void searchHintSharesTheTypedBaseline()
    {
        ThemedShellFixture f;
        f.routePriming();
        DesktopShell *shell = f.openShell();
        QWidget *box = shell->searchField()->parentWidget();
        // Returns the first and last rows of the box that hold ink within the field's columns, or
        // -1 for both when there is none. The field's geometry is relative to the box, so it can
        // index the box's image directly.
        const auto inkRows = [box, shell] {
            const QImage image = box->grab().toImage();
            const QRect field = shell->searchField()->geometry();
            // The ground colour is sampled near the field's right edge at mid-height, which the
            // text must not reach.
            const int ground = qGray(image.pixel(field.right() - 2, field.center().y()));
            QList<int> rows;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = field.left(); x < field.right(); ++x) {
                    // Ink is a pixel more than 60 grey levels darker than the ground: on a ground
                    // of 250, anything below 190. One such pixel marks the row, so the rest of it
                    // is skipped.
                    if (qGray(image.pixel(x, y)) < ground - 60) {
                        rows << y;
                        break;
                    }
                }
            }
            return rows.isEmpty() ? QPair<int, int>(-1, -1) : qMakePair(rows.first(), rows.last());
        };
        const auto hint = inkRows();
        shell->searchField()->setText(shell->searchField()->placeholderText()); // no descenders: the last row is the baseline
        const auto typed = inkRows();
        // Without this, two grabs with no ink would both give -1 and pass as equal.
        QVERIFY(hint.first >= 0);
        QCOMPARE(hint.second, typed.second);
        // The bottom rows must match exactly, but the top may be one row off: 14 against 13
        // passes, 14 against 12 fails.
        QVERIFY2(qAbs(hint.first - typed.first) <= 1,
            qPrintable(QStringLiteral("%1 vs %2").arg(hint.first).arg(typed.first)));
    }

    void compactBelow1100AndBadge()
    {
        ThemedShellFixture f;
        f.routePriming();
        Json rows = Json::array();
        for (int i = 0; i < 12; ++i)
            rows.push_back(Json { { "id", i + 1 }, { "purchase_type", "Video Package" }, { "title", "Course" } });
        // Must come after routePriming, to take the place of its purchase history, and before
        // openShell, which requests it.
        f.backend.onJson("*", "/api/all-purchase-history", envelope(200, Json { { "data", rows }, { "total", 12 } }));
        DesktopShell *shell = f.openShell();
        QTRY_COMPARE(tile(shell, 1)->badge(), 12);
        // A further page of purchases moves the count on the tile already there.
        const QPointer<ShellNavTile> shown = tile(shell, 1);
        auto *purchases = ControllerRegistry::instance().find<PurchaseVideoController>();
        QVERIFY(purchases);
        // Changing the list alone notifies nobody; the signal emitted next is what makes the shell
        // count again, from 12 to 13.
        purchases->purchaseList.append(purchases->purchaseList.constFirst());
        emit purchases->changed();
        QTRY_COMPARE(tile(shell, 1)->badge(), 13);
        QCOMPARE(tile(shell, 1), shown.data());
        // 1100 is the narrowest window with the full 256-wide sidebar; one pixel less folds it to
        // 76.
        f.root->resize(1100, 720);
        QTRY_COMPARE(shell->findChild<QWidget *>(QStringLiteral("desktopSidebar"))->width(), 256);
        f.root->resize(1099, 720);
        QTRY_VERIFY(shell->isCompact());
        QTRY_COMPARE(shell->findChild<QWidget *>(QStringLiteral("desktopSidebar"))->width(), 76);
        // A compact tile gives its title as a tooltip and carries no badge, though 13 purchases
        // are still held.
        QCOMPARE(tile(shell, 1)->toolTip(), QStringLiteral("My Courses"));
        QCOMPARE(tile(shell, 1)->badge(), 0);
    }

    // The profile arriving after the sidebar shows renews the profile block alone: the entries stay, and
    // the new block keeps the old one's place in the keyboard order (after the entries, before the top
    // bar's search), not the end of the window's chain where a widget joining a shown window goes.
    void profileArrivingRenewsOnlyTheProfileBlock()
    {
        ThemedShellFixture f;
        f.routePriming(QStringLiteral("Asha Raman"), QStringLiteral("9876543210"));
        DesktopShell *shell = f.openShell();
        QTRY_VERIFY(shell->findChild<QWidget *>(QStringLiteral("sidebarProfile")));
        QTRY_COMPARE(shell->findChild<QWidget *>(QStringLiteral("sidebarProfile"))->accessibleName(),
            QStringLiteral("Asha Raman"));
        // Kept to show below that the entry is the same object after the profile changes.
        const QPointer<ShellNavTile> entry = tile(shell, 1);
        const QPointer<QWidget> before = shell->findChild<QWidget *>(QStringLiteral("sidebarProfile"));
        auto *user = ControllerRegistry::instance().find<UserController>();
        QVERIFY(user);
        // Replaces the whole profile with a default one and sets only the name, so nothing from
        // the earlier profile remains.
        user->userProfile.update([](std::optional<Profile> &profile) {
            profile = Profile {};
            profile->name = QStringLiteral("Karthik S");
        });
        QTRY_COMPARE(shell->findChild<QWidget *>(QStringLiteral("sidebarProfile"))->accessibleName(),
            QStringLiteral("Karthik S"));
        QWidget *block = shell->findChild<QWidget *>(QStringLiteral("sidebarProfile"));
        // If the old block is already deleted, the QPointer is null, so a new block placed at the
        // same address cannot be mistaken for it.
        QVERIFY(block != before.data());
        QCOMPARE(tile(shell, 1), entry.data());
        QVERIFY(block->isVisible());

        // Walking the keyboard order from the last entry reaches the new block before the search field.
        QWidget *walk = tile(shell, DesktopShell::navGroups().constLast().last);
        QVERIFY(walk);
        int steps = 0;
        // The focus chain is a ring and would never end by itself. The walk stops at the block, at
        // the search field, which means the order is wrong, or after 500 steps.
        while (walk != block && walk != shell->searchField() && steps++ < 500)
            walk = walk->nextInFocusChain();
        QCOMPARE(walk, block);
    }

    // In a window too short for every group, an entry reached by scrolling stays in sight once
    // clicked, though the click rebuilds the sidebar.
    void clickedEntryStaysInSightInAShortSidebar()
    {
        ThemedShellFixture f;
        f.routePriming();
        // Sized before the shell opens, so the sidebar is laid out too short from the start.
        f.root->resize(1280, 520);
        DesktopShell *shell = f.openShell();
        // Finds the scroll area again on each call, because the click replaces the sidebar; the
        // bar taken below is used only before that click.
        const auto scrollOf = [shell] {
            return shell->findChild<QWidget *>(QStringLiteral("desktopSidebar"))->findChild<QScrollArea *>();
        };
        QScrollBar *bar = scrollOf()->verticalScrollBar();
        // The range is zero until the layout has run and found the entries taller than the view.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        const int last = int(ShellPageId::community);
        QVERIFY(!tile(shell, last)->visibleRegion().isEmpty());
        clickWidget(tile(shell, last));
        QTRY_COMPARE(titleOf(shell), DesktopShell::navItems()[last].title);
        QCOMPARE(scrollOf()->verticalScrollBar()->value(), scrollOf()->verticalScrollBar()->maximum());
        // Rules out a rebuilt sidebar with no scroll range, where value and maximum would both be
        // 0 and the check above would pass for nothing.
        QVERIFY(scrollOf()->verticalScrollBar()->value() > 0);
        // The visible part must equal the whole tile, so an entry cut off at the edge fails.
        QCOMPARE(tile(shell, last)->visibleRegion().boundingRect(), tile(shell, last)->rect());
    }

    void signOutClearsEverythingAndReturnsToTheSplash()
    {
        ThemedShellFixture f;
        f.routePriming();
        // A token and a stored preference are put in place first, so that the checks after
        // sign-out have something to see cleared.
        f.storeToken(QStringLiteral("tok-1"));
        f.prefs->setString(QStringLiteral("currentUser"), QStringLiteral("{}"));
        DesktopShell *shell = f.openShell();
        // Confirms that opening the shell built this controller, which gives meaning to the later
        // check that it is gone.
        QVERIFY(ControllerRegistry::instance().isBuilt<HomeController>());

        // Cancel signs nothing out.
        clickWidget(shell->findChild<QToolButton *>(QStringLiteral("sidebarSignOut")));
        QTRY_VERIFY(f.root->findChild<QPushButton *>(QStringLiteral("signOutCancel")));
        clickWidget(f.root->findChild<QPushButton *>(QStringLiteral("signOutCancel")));
        // The sign-out button is clicked again next, so the first dialog has to be closed by then.
        QTRY_VERIFY(!f.nav->isDialogOpen());
        QCOMPARE(f.token(), std::optional<QString>(QStringLiteral("tok-1")));

        clickWidget(shell->findChild<QToolButton *>(QStringLiteral("sidebarSignOut")));
        QTRY_VERIFY(f.root->findChild<QPushButton *>(QStringLiteral("signOutConfirm")));
        clickWidget(f.root->findChild<QPushButton *>(QStringLiteral("signOutConfirm")));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("/"));
        // The splash may be the page itself, sit inside it, or be known only by its object name;
        // any of these will do.
        QVERIFY(qobject_cast<Splash *>(f.nav->currentPage()) || f.nav->currentPage()->findChild<Splash *>()
            || f.nav->currentPage()->objectName() == QStringLiteral("splash"));
        QCOMPARE(f.token(), std::nullopt);
        QVERIFY(f.prefs->keys().isEmpty());
        // Sign-out drops the home controller, yet the downloads controller must be present
        // afterwards.
        QVERIFY(!ControllerRegistry::instance().isBuilt<HomeController>());
        QVERIFY(ControllerRegistry::instance().isBuilt<DownloadedCoursesController>());
    }

    void cardGridColumnsAndProgress()
    {
        // The expected numbers fit a gap of 16: four columns of 250 need 4 * 250 + 3 * 16 = 1048,
        // too wide for 1000, so three fit.
        QCOMPARE(ShellPage::CardGrid::columnsFor(1000, 250), 3);
        // The heights fit 9/16 of the tile's width plus 178: (1000 - 32) / 3 is about 322.67,
        // which gives 181.5 + 178 = 359.5. Likewise a width of 288 gives 162 + 178 = 340.
        QCOMPARE(ShellPage::CardGrid::tileSize(1000, 3).height(), 359.5);
        QCOMPARE(ShellPage::CardGrid::columnsFor(1200, 260), 4);
        QCOMPARE(ShellPage::CardGrid::tileSize(1200, 4), QSizeF(288, 340));
        // By width alone nine would fit, since 9 * 250 + 8 * 16 = 2378, so this pins the upper
        // limit of six. The next check pins the lower limit: one column even when the width is
        // below the minimum.
        QCOMPARE(ShellPage::CardGrid::columnsFor(2400, 250), 6);
        QCOMPARE(ShellPage::CardGrid::columnsFor(240, 250), 1);
        QCOMPARE(ShellPage::CardGrid::tileSize(240, 1), QSizeF(240, 313));
        QList<QWidget *> cards;
        for (int i = 0; i < 10; ++i)
            cards << new QWidget;
        // Limited to one row, the grid shows as many cards as there are columns, so 3 of the 10 at
        // a width of 1000.
        ShellPage::CardGrid grid(cards, 1, 250);
        grid.resize(1000, grid.heightForWidth(1000));
        QCOMPARE(grid.shownCount(), 3);
        // Values above 1 are percentages and those up to 1 are fractions, so 1 means complete
        // while 1.5 means 1.5 percent, or 0.015. The result is kept within 0 and 1: 250 becomes
        // 2.5 and is cut to 1, -3 becomes 0, and no value counts as 0.
        QCOMPARE(ShellPage::normalizeProgress(std::nullopt), 0.0);
        QCOMPARE(ShellPage::normalizeProgress(45), 0.45);
        QCOMPARE(ShellPage::normalizeProgress(1), 1.0);
        QCOMPARE(ShellPage::normalizeProgress(1.5), 0.015);
        QCOMPARE(ShellPage::normalizeProgress(250), 1.0);
        QCOMPARE(ShellPage::normalizeProgress(-3), 0.0);
        // Ratings are rounded to one decimal; zero or text that is no number yields no rating at
        // all, so the card has nothing to show.
        QCOMPARE(
            ShellPage::PackageCard::shownRating(QStringLiteral("4.26")), std::optional<QString>(QStringLiteral("4.3")));
        QCOMPARE(ShellPage::PackageCard::shownRating(QStringLiteral("0")), std::nullopt);
        QCOMPARE(ShellPage::PackageCard::shownRating(QStringLiteral("n/a")), std::nullopt);
        // Sets locked and free together to fix which wins: badge and caption follow free, and the
        // button reads "Details" although "Open" was given.
        ShellPage::PackageCardSpec details;
        details.title = QStringLiteral("T");
        details.locked = true;
        details.free = true;
        details.actionLabel = QStringLiteral("Open");
        ShellPage::PackageCard both(details);
        QCOMPARE(both.badgeText(), QStringLiteral("Free"));
        QCOMPARE(both.captionText(), QStringLiteral("Free for everyone"));
        QCOMPARE(both.buttonText(), QStringLiteral("Details"));
    }
};

// The moc include below has to follow the class: a Q_OBJECT class defined in a source file gets
// its meta-object code there, and Qt Test finds the test slots through it.
KESTOVAR_TEST(ShellTest)

#include "shell_test.moc"
