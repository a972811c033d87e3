/*
 * Runs the phone shell of the app against a fixture with a faked backend, clock, live-chat feed
 * and analytics, and checks its rules, layouts, start-up timing, tabs and back handling. The rules
 * are plain static calls on DashboradRules; the other tests open a shell in a PhoneShellFixture of
 * their own. Such a test sets the faked answers first, opens the shell, moves the clock with
 * advance() and then waits with the QTRY_ macros, because replies come in through the event loop.
 * Widgets are looked up again after each change of tab or layout, by object name and visibility.
 */
#include "home_support.h"

#include "app/app/splash.h"
#include "app/screen/home/cloud_chat_unread_feed.h"
#include "app/screen/download/download_video.h"
#include "app/screen/home/drawer_page.h"
#include "app/screen/home/home_screen.h"
#include "app/screen/notification/notification_page.h"
#include "app/screen/home/home_top_bar.h"
#include "app/screen/chat/chat_hub_screen.h"
#include "app/screen/purchases_course_list/purchases_course.h"
#include "test_registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QAccessible>
#include <QTest>

#include <limits>

namespace {

// The tab as shown now (the bars are rebuilt on each change).
QAbstractButton *tab(Dashborad *shell, int index)
{
    // The object name is "tab" and the index, so index 3 looks for "tab3". More than one button
    // can carry that name, and the first visible one is taken.
    for (auto *button : shell->findChildren<QAbstractButton *>(QStringLiteral("tab%1").arg(index))) {
        if (button->isVisible())
            return button;
    }
    // Null when no visible button has the name, for instance in a layout that has no tabs.
    return nullptr;
}

// True if at least one widget of that object name is visible. QWidget::isVisible() also needs the
// ancestors to be shown, so a widget inside a hidden bar does not count.
bool shown(Dashborad *shell, const char *name)
{
    for (auto *widget : shell->findChildren<QWidget *>(QString::fromLatin1(name))) {
        if (widget->isVisible())
            return true;
    }
    return false;
}

// Takes optionals so that a test can tell an absent contact from a blank one; the id rule has to
// treat both as missing.
Profile profileWith(std::optional<QString> mobile, std::optional<QString> email)
{
    Profile profile;
    profile.name = QStringLiteral("Asha");
    profile.mobile = std::move(mobile);
    profile.email = std::move(email);
    return profile;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once for each row with a fresh QFETCH.
class DashboradTest : public QObject
{
    Q_OBJECT
private slots:
    void liveChatDocument_data()
    {
        QTest::addColumn<std::optional<QString>>("mobile");
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<QString>("document");
        // " +91 98765 " is trimmed to "+91 98765"; the plus sign and the inner blank each become
        // an underscore, giving "_91_98765", and the prefix "user_" makes "user__91_98765".
        QTest::newRow("mobile, trimmed and cleaned")
            << std::optional<QString>(QStringLiteral(" +91 98765 ")) << std::optional<QString>() << "user__91_98765";
        // A mobile number of blanks counts as missing, so the e-mail address takes its place. It
        // is trimmed too, but its dot, hyphen and @ pass the cleaning unchanged.
        QTest::newRow("blank mobile: e-mail")
            << std::optional<QString>(QStringLiteral("  ")) << std::optional<QString>(QStringLiteral(" a.b-c@x.in "))
            << "user_a.b-c@x.in";
        QTest::newRow("neither") << std::optional<QString>() << std::optional<QString>(QString()) << "";
    }
    void liveChatDocument()
    {
        QFETCH(std::optional<QString>, mobile);
        QFETCH(std::optional<QString>, email);
        QFETCH(QString, document);
        // value_or turns "no id" into an empty string, so the table can hold the expected result
        // as a plain QString.
        QCOMPARE(DashboradRules::liveChatDocumentId(profileWith(mobile, email)).value_or(QString()), document);
        // Without a profile there is no id either, so no live-chat document can be named before
        // the profile is known.
        QVERIFY(!DashboradRules::liveChatDocumentId(std::nullopt));
    }

    void figuresAndBadge()
    {
        // The live-chat field: whole numbers, or text holding one.
        QCOMPARE(DashboradRules::liveChatFigure(Json(3)), 3);
        QCOMPARE(DashboradRules::liveChatFigure(Json("3")), 3);
        // The JSON type decides and not the value: 2.0 is stored as a floating-point number and
        // counts 0, although it is whole.
        QCOMPARE(DashboradRules::liveChatFigure(Json(2.0)), 0);
        QCOMPARE(DashboradRules::liveChatFigure(Json("x")), 0);
        QCOMPARE(DashboradRules::liveChatFigure(std::nullopt), 0);
        // Counts beyond int stay as large as int goes (2^32 + 1 is not 1, -(2^32 - 1) is not 1).
        QCOMPARE(DashboradRules::liveChatFigure(Json(qint64(4294967297))), std::numeric_limits<int>::max());
        QCOMPARE(DashboradRules::liveChatFigure(Json(qint64(-4294967295))), std::numeric_limits<int>::min());
        QCOMPARE(DashboradRules::liveChatFigure(Json("4294967297")), std::numeric_limits<int>::max());
        // The summary figure has the same upper limit as the live-chat figure, so 2^32 + 1 gives
        // the largest int here too.
        QCOMPARE(DashboradRules::summaryFigure(Json { { "chat_unread", 4294967297 } }, "chat_unread"),
            std::numeric_limits<int>::max());
        // As the database client reads the field.
        QCOMPARE(DashboradRules::liveChatFigure(CloudChatUnreadFeed::jsonOf(QVariant(qint64(3)))), 3);
        QCOMPARE(DashboradRules::liveChatFigure(CloudChatUnreadFeed::jsonOf(QVariant(QStringLiteral("3")))), 3);
        // jsonOf has to keep the difference between whole and floating-point numbers. If it turned
        // 2.0 into 2, this figure would be 2 and the two ways of reading the field would disagree.
        QCOMPARE(DashboradRules::liveChatFigure(CloudChatUnreadFeed::jsonOf(QVariant(2.0))), 0);
        // A stored null and, below, an invalid QVariant both end as 0, so a field without a value
        // adds nothing to the badge.
        QCOMPARE(DashboradRules::liveChatFigure(CloudChatUnreadFeed::jsonOf(QVariant::fromValue(nullptr))), 0);
        QCOMPARE(DashboradRules::liveChatFigure(CloudChatUnreadFeed::jsonOf(QVariant())), 0);
        // The summary: the value as text read as a whole number.
        const Json summary = { { "chat_unread", "3" }, { "notification_unread", 3.5 }, { "other", 4 } };
        QCOMPARE(DashboradRules::summaryFigure(summary, "chat_unread"), 3);
        // Unlike a cast, which would give 3, reading the text "3.5" as a whole number fails and
        // gives 0.
        QCOMPARE(DashboradRules::summaryFigure(summary, "notification_unread"), 0);
        QCOMPARE(DashboradRules::summaryFigure(summary, "missing"), 0);
        QCOMPARE(DashboradRules::summaryFigure(std::nullopt, "chat_unread"), 0);
        QCOMPARE(DashboradRules::summaryFigure(Json { { "chat_unread", 7 } }, "chat_unread"), 7);
        // Totals of 0 and less have no text, 9 is the last total written out, and from 10 on the
        // text is "9+".
        const QList<QPair<int, QString>> badges { { -1, "" }, { 0, "" }, { 1, "1" }, { 9, "9" }, { 10, "9+" } };
        for (const auto &[total, text] : badges)
            QCOMPARE(DashboradRules::chatBadgeText(total), text);
    }

    // The badge adds the live-chat figure to the backend count, and a student without mobile
    // number and e-mail address gets none at all.
    void chatBadgeOnTheTab()
    {
        {
            // The block ends this fixture and its shell before the second fixture is built, so the
            // two never run side by side.
            PhoneShellFixture f;
            // Set before the shell opens, because the shell asks for the summary by itself during
            // start-up.
            f.answerSummary(Json { { "chat_unread", 5 }, { "notification_unread", 1 } });
            f.feed.set(QStringLiteral("user_9876543210"), Json("5"));
            Dashborad *shell = f.openShell();
            // The summary is due after 450 + 650 = 1100 ms on the clock, so 1200 takes the shell
            // just past it.
            f.advance(1200);
            QTRY_COMPARE(shell->chatUnread(), 5);
            QTRY_COMPARE(shell->liveChatUnread(), 5);
            // 5 from the backend and 5 from the live chat make 10, which is shown as "9+". With 4
            // in the feed below, the sum is 9 and is written out.
            QCOMPARE(shell->chatBadge(), QStringLiteral("9+"));
            f.feed.set(QStringLiteral("user_9876543210"), Json(4));
            QTRY_COMPARE(shell->chatBadge(), QStringLiteral("9"));
            // The feed watches one field of one document, named as collection, document id and
            // field; the id comes from the profile's mobile number.
            QVERIFY(f.feed.watched.contains(QStringLiteral("chats/user_9876543210.unread_for_user")));
            f.feed.set(QStringLiteral("user_9876543210"), Json(0));
            // Back at 0, the live chat leaves the 5 of the backend, so each change of the feed
            // replaces the earlier figure and is not added to it.
            QTRY_COMPARE(shell->chatBadge(), QStringLiteral("5"));
            auto *badge = tab(shell, 1)->findChild<QWidget *>(QStringLiteral("chatBadge"));
            QVERIFY(badge && badge->isVisible());
            // The accessible name carries the badge text, so a screen reader gets the same figure
            // as the eye.
            QCOMPARE(badge->accessibleName(), QStringLiteral("5"));
        }
        PhoneShellFixture g;
        // Profile with a name but neither mobile number nor e-mail address, hence without a
        // live-chat document.
        g.answerProfile(QStringLiteral("Asha"), QString(), QString());
        g.answerSummary(Json { { "chat_unread", 5 } });
        Dashborad *bare = g.openShell();
        g.advance(1200);
        QTRY_COMPARE(bare->chatUnread(), 5);
        // The backend count did arrive, as the line above checks, so the empty badge comes from
        // the missing contacts and not from a late reply.
        QCOMPARE(bare->chatBadge(), QString());
        // The badge widget exists on the tab even without a figure and is just hidden, so the test
        // looks at its visibility and not at its existence.
        QVERIFY(!tab(bare, 1)->findChild<QWidget *>(QStringLiteral("chatBadge"))->isVisible());
    }

    // Wide means at least 840 wide and wider than high: the rail with its "Menu", no bottom bar and
    // no menu on the top bar.
    void wideOrNarrow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("wide");
        QTest::newRow("phone") << QSize(375, 812) << false;
        QTest::newRow("900 x 700") << QSize(900, 700) << true;
        // Wide enough at 900, but higher than wide, so this is narrow. The row above has the same
        // width and is wide; the height alone decides between them.
        QTest::newRow("900 x 1000") << QSize(900, 1000) << false;
        QTest::newRow("840 x 900") << QSize(840, 900) << false;
        // One pixel wider than high and one over the 840 limit, so both conditions hold. The next
        // row misses the limit by one pixel and is narrow although it is much wider than high.
        QTest::newRow("841 x 840") << QSize(841, 840) << true;
        QTest::newRow("839 x 500") << QSize(839, 500) << false;
    }
    void wideOrNarrow()
    {
        QFETCH(QSize, window);
        QFETCH(bool, wide);
        PhoneShellFixture f(window);
        Dashborad *shell = f.openShell();
        QCOMPARE(shell->isWide(), wide);
        QCOMPARE(shown(shell, "navigationRail"), wide);
        QCOMPARE(shown(shell, "bottomNav"), !wide);
        auto *bar = shell->findChild<HomeTopBar *>();
        QVERIFY(bar && bar->isVisible());
        // The top bar carries "Menu" in the narrow layout alone. The check below then looks
        // through the whole shell, since one way to the drawer has to be there in both layouts.
        QCOMPARE(findByText(bar, QStringLiteral("Menu")) != nullptr, !wide);
        QCOMPARE(findByText(shell, QStringLiteral("Menu")) != nullptr, true);
    }

    // The width stays at 900 and the height falls from 1000 to 700, so the window crosses from
    // higher than wide to wider than high while the shell is open.
    void resizingSwitchesTheLayout()
    {
        PhoneShellFixture f(QSize(900, 1000));
        Dashborad *shell = f.openShell();
        QWidget *page = shell->page();
        QVERIFY(shown(shell, "bottomNav"));
        f.root->resize(900, 700);
        QTRY_VERIFY(shown(shell, "navigationRail"));
        QVERIFY(!shown(shell, "bottomNav"));
        QCOMPARE(shell->page(), page); // the page survives a change of layout
        // In the wide layout the "Menu" entry is the one on the rail, so this click also checks
        // that the new rail is connected to the drawer.
        clickWidget(findByText(shell, QStringLiteral("Menu")));
        QTRY_VERIFY(shell->isDrawerOpen());
    }

    // The start-up steps on the clock: profile at once, settings after 450 ms, the unread summary
    // after 650 ms more, the warm-up 2 s later; the 45 s poll starts after that.
    void startupOrderAndPoll()
    {
        PhoneShellFixture f;
        f.clock.advance(3600 * 1000); // past the once-per-120-s rule of the warm-up
        Dashborad *shell = f.openShell();
        QTRY_VERIFY(f.paths().contains(QStringLiteral("/api/profile-get")));
        // 440 ms is just short of the 450 ms step, and the next 20 take the clock to 460, just
        // past it.
        f.advance(440);
        QVERIFY(!f.paths().contains(QStringLiteral("/api/comman-setting-get")));
        f.advance(20);
        QTRY_VERIFY(f.paths().contains(QStringLiteral("/api/comman-setting-get")));
        // 460 + 600 = 1060 ms is still short of the 1100 at which the summary is due; the 60 ms
        // further down reach 1120.
        f.advance(600);
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/notification-unread-summary")).size(), 0);
        f.advance(60);
        QTRY_COMPARE(f.backend.requestsTo(QStringLiteral("/api/notification-unread-summary")).size(), 1);
        f.advance(2000 + 2000 + 100); // the warm-up, then its own first pause
        QTRY_VERIFY(f.paths().contains(QStringLiteral("/api/home-page")));
        // The sum of the advances so far, 5220 ms. The poll below is counted from the shell's
        // start, so any advance changed above has to be changed here as well.
        const qint64 elapsed = 460 + 600 + 60 + 4100;
        const QStringList order = f.paths();
        QVERIFY(order.indexOf(QStringLiteral("/api/profile-get"))
            < order.indexOf(QStringLiteral("/api/comman-setting-get")));
        QVERIFY(order.indexOf(QStringLiteral("/api/comman-setting-get"))
            < order.indexOf(QStringLiteral("/api/notification-unread-summary")));
        // The home page asks for its feed as it starts; the shell's warm-up comes on top of that.
        QVERIFY(order.indexOf(QStringLiteral("/api/home-page")) >= 0);

        // The poll: every 45 s from the shell's start, not at once.
        const auto summaries
            = [&f] { return f.backend.requestsTo(QStringLiteral("/api/notification-unread-summary")).size(); };
        QCOMPARE(summaries(), 1);
        // 45000 - 5220 + 50 = 39830 ms takes the clock to 45050, just past the first poll. The
        // 44900 after it end at 89950, before the second poll at 90000, and 100 more pass it.
        f.advance(45000 - elapsed + 50);
        QTRY_COMPARE(summaries(), 2);
        f.advance(44900);
        QCOMPARE(summaries(), 2);
        f.advance(100);
        QTRY_COMPARE(summaries(), 3);

        // A summary that gives no answer within 8 s counts 0.
        f.answerSummary(Json { { "notification_unread", 5 } });
        f.advance(45000);
        QTRY_COMPARE(shell->notificationUnread(), 5);
        // The last argument holds the reply back until releaseHeld(), so the request stays open
        // while the clock moves on.
        f.backend.on("*", QStringLiteral("/api/notification-unread-summary"),
            FakeResponse { 200, "{}", "application/json", {}, std::chrono::milliseconds(0), true });
        f.advance(45000);
        QTRY_COMPARE(f.backend.heldCount(), 1);
        // Just under 8 s after the poll, so the old figure of 5 still stands. The next 200 ms pass
        // the limit and the count falls to 0.
        f.advance(7900);
        QCOMPARE(shell->notificationUnread(), 5);
        f.advance(200);
        QTRY_COMPARE(shell->notificationUnread(), 0);
        f.backend.releaseHeld();
    }

    // Tabs: labels, analytics names, pages built anew, and the counts refreshed on Chat.
    void tabs()
    {
        PhoneShellFixture f;
        f.answerSummary(Json { { "chat_unread", 2 } });
        Dashborad *shell = f.openShell();
        f.advance(1200);
        QTRY_COMPARE(shell->chatUnread(), 2);
        QVERIFY(qobject_cast<HomeScreen *>(shell->page()));
        QCOMPARE(tab(shell, 3)->text(), QStringLiteral("My Courses"));

        const auto summaries
            = [&f] { return f.backend.requestsTo(QStringLiteral("/api/notification-unread-summary")).size(); };
        // The shell has already asked for the summary at start-up, so the test counts further
        // requests from here.
        const qsizetype before = summaries();
        clickWidget(tab(shell, 1));
        auto *hub = qobject_cast<ChatHubScreen *>(shell->page());
        QVERIFY(hub);
        QCOMPARE(hub->initialSegment, 1); // unread support messages open "Doubts & replies"
        QCOMPARE(f.analytics.currentScreen(), QStringLiteral("Chat"));
        // Both a missing and a hidden top bar are accepted, since Chat merely has to show none.
        QVERIFY(!shell->findChild<HomeTopBar *>() || !shell->findChild<HomeTopBar *>()->isVisible());
        QTRY_COMPARE(summaries(), before + 1);
        // A press on the tab that is already selected asks for the counts again, as a change of
        // tab does.
        clickWidget(tab(shell, 1));
        QTRY_COMPARE(summaries(), before + 2);
        QCOMPARE(f.analytics.currentScreen(), QStringLiteral("Chat"));

        clickWidget(tab(shell, 3));
        auto *purchases = qobject_cast<PurchasesCourse *>(shell->page());
        // As a tab the page shows no back button, because it is not a route of its own that could
        // be left. The downloads page below follows the same rule.
        QVERIFY(purchases && !purchases->showBack);
        // The analytics name differs from the label "My Courses" on the tab, so the one cannot be
        // derived from the other.
        QCOMPARE(f.analytics.currentScreen(), QStringLiteral("My Purchase"));
        // A screen reader presses a tab as a tap does: a checkable button's own Toggle only flipped its check.
        QAccessibleInterface *downloadsTab = QAccessible::queryAccessibleInterface(tab(shell, 4));
        QCOMPARE(downloadsTab->role(), QAccessible::PageTab);
        // The press goes through the accessibility interface and not through a mouse event, and
        // has to change the page as well.
        downloadsTab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        auto *downloads = qobject_cast<DownloadVideo *>(shell->page());
        QVERIFY(downloads && !downloads->showBack);
        // The tabs are looked up again, because the bar may have been rebuilt by the press and the
        // earlier interface belongs to the old button.
        QVERIFY(QAccessible::queryAccessibleInterface(tab(shell, 4))->state().selected);
        QVERIFY(!QAccessible::queryAccessibleInterface(tab(shell, 3))->state().selected);
        clickWidget(tab(shell, 0));
        // A QPointer turns null when its widget is deleted, so the test can see that the page is
        // gone without touching freed memory.
        QPointer<QWidget> home = shell->page();
        clickWidget(tab(shell, 2));
        clickWidget(tab(shell, 0));
        QTRY_VERIFY(!home); // a page that is left is dropped
        QVERIFY(qobject_cast<HomeScreen *>(shell->page()));

        f.answerSummary(Json { { "chat_unread", 0 } });
        // The hub is built before the new summary arrives, so this one still starts from the old
        // count of 2. After leaving and returning, a new hub is built from 0 and opens at segment
        // 0.
        clickWidget(tab(shell, 1));
        QTRY_COMPARE(shell->chatUnread(), 0);
        clickWidget(tab(shell, 0));
        clickWidget(tab(shell, 1));
        QCOMPARE(qobject_cast<ChatHubScreen *>(shell->page())->initialSegment, 0);
    }

    // A drag from the left edge to the right opens the drawer on every tab; a short, a steep or an
    // inner drag does not, and a press at the edge still reaches the page.
    void edgeSwipeOpensTheDrawer_data()
    {
        QTest::addColumn<int>("tabIndex");
        QTest::addColumn<int>("startX");
        QTest::addColumn<QPoint>("travel");
        QTest::addColumn<bool>("opens");
        QTest::newRow("from the edge") << 0 << 4 << QPoint(90, 6) << true;
        // 60 to the right with 10 upwards is long and level enough, while the 25 of the next row
        // is too short.
        QTest::newRow("on another tab") << 3 << 10 << QPoint(60, -10) << true;
        QTest::newRow("too short") << 0 << 4 << QPoint(25, 0) << false;
        // 50 to the right would be a fair distance, but 140 down makes the drag steep, and it is
        // left to the page as a scroll.
        QTest::newRow("mostly down") << 0 << 4 << QPoint(50, 140) << false;
        QTest::newRow("not from the edge") << 0 << 80 << QPoint(120, 0) << false;
    }
    void edgeSwipeOpensTheDrawer()
    {
        QFETCH(int, tabIndex);
        QFETCH(int, startX);
        QFETCH(QPoint, travel);
        QFETCH(bool, opens);
        PhoneShellFixture f;
        Dashborad *shell = f.openShell();
        clickWidget(tab(shell, tabIndex));
        const QPoint start(startX, shell->height() / 2);
        // The deepest widget under the start point gets the events, as it would from a real mouse.
        // The shell therefore has to notice a drag that begins on a child of the page.
        QWidget *target = shell->childAt(start);
        QVERIFY(target);
        const auto send = [target, shell](QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons) {
            // A mouse event carries its position relative to the receiver, so each point is mapped
            // from the shell to the target.
            const QPointF local = target->mapFrom(shell, at);
            QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(target, &event);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        // Moves in quarters of the way, since a drag arrives as a series of moves; the fourth
        // lands on the full travel, where the button is released.
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, start + travel * step / 4, Qt::LeftButton);
        // On release the left button is the cause of the event but no longer held, so the set of
        // pressed buttons is empty.
        send(QEvent::MouseButtonRelease, start + travel, Qt::NoButton);
        QCOMPARE(shell->isDrawerOpen(), opens);
    }

    // Back: the drawer closes first, another tab goes Home, Home asks before leaving.
    void backChain()
    {
        PhoneShellFixture f;
        Dashborad *shell = f.openShell();
        // The shell is the single route, so Back has no page to return to and the shell itself has
        // to answer it.
        QCOMPARE(f.nav->depth(), 1);
        clickWidget(tab(shell, 4));
        shell->openDrawer();
        QVERIFY(shell->isDrawerOpen());
        f.nav->back();
        QTRY_VERIFY(!shell->isDrawerOpen());
        // The first Back was used up by the drawer; the selected tab has not moved.
        QCOMPARE(shell->selectedIndex(), 4);
        f.nav->back();
        QCOMPARE(shell->selectedIndex(), 0);
        QCOMPARE(f.analytics.currentScreen(), QStringLiteral("Home"));
        f.nav->back();
        QTRY_VERIFY(f.nav->isDialogOpen());
        QVERIFY(findByText(f.root.get(), QStringLiteral("Do you want to exit the app?")));
        clickWidget(findByText(f.root.get(), QStringLiteral("No")));
        QTRY_VERIFY(!f.nav->isDialogOpen());
        // "No" closes the dialog alone: no close was requested and the shell is still the current
        // page. The count goes to 1 after "Yes".
        QCOMPARE(f.closeCount, 0);
        QCOMPARE(f.nav->currentPage(), shell);
        f.nav->back();
        QTRY_VERIFY(f.nav->isDialogOpen());
        clickWidget(findByText(f.root.get(), QStringLiteral("Yes")));
        QTRY_COMPARE(f.closeCount, 1);
    }

    // The notifications of the top bar: the list opens, and closing it refreshes the counts.
    void notificationsRefreshOnReturn()
    {
        PhoneShellFixture f;
        Dashborad *shell = f.openShell();
        // The start-up summary is waited for first. The clock then stands still, far from the 45 s
        // poll, so the second request can come from the return alone.
        f.advance(1200);
        QTRY_COMPARE(f.backend.requestsTo(QStringLiteral("/api/notification-unread-summary")).size(), 1);
        clickWidget(findByText(shell->findChild<HomeTopBar *>(), QStringLiteral("Notifications")));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("NotificationPage"));
        f.nav->back();
        QTRY_COMPARE(f.backend.requestsTo(QStringLiteral("/api/notification-unread-summary")).size(), 2);
    }

    // The splash of the phone layout opens the shell with a token and the sign-in screen without.
    void splashTargets()
    {
        {
            // The fixture starts with a token in its store; the second one empties the store and
            // so has none.
            PhoneShellFixture f;
            f.nav->replaceAll(new Splash, QStringLiteral("/"), Navigator::Transition::None);
            f.advance(850);
            QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("Dashborad"));
            QVERIFY(qobject_cast<Dashborad *>(f.nav->currentPage()));
        }
        PhoneShellFixture g;
        g.store.entries.clear();
        g.nav->replaceAll(new Splash, QStringLiteral("/"), Navigator::Transition::None);
        g.advance(850);
        QTRY_COMPARE(g.nav->currentRouteName(), QStringLiteral("Login"));
        // The splash is replaced and not covered by the sign-in screen, so Back cannot return to
        // it.
        QCOMPARE(g.nav->depth(), 1);
    }

    // In the desktop layout the shell is the desktop shell and starts nothing of its own.
    void desktopLayoutIsTheDesktopShell()
    {
        PhoneShellFixture f(QSize(1280, 800));
        // Set before the shell opens, because the shell takes its layout from this when it is
        // built.
        setDesktopLayoutForTest(true);
        Dashborad *shell = f.openShell();
        QVERIFY(shell->findChild<QWidget *>(QStringLiteral("desktopShell")));
        QVERIFY(!shell->findChild<QAbstractButton *>(QStringLiteral("tab0")));
        // The same 1200 ms bring a summary request in the phone layout; here there must be none.
        f.advance(1200);
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/notification-unread-summary")).size(), 0);
    }
};

// Enters the class in the list of tests. The .moc include below is needed because a class with
// Q_OBJECT is defined in a .cpp file, so its meta-object code has to be compiled here.
KESTOVAR_TEST(DashboradTest)
#include "dashborad_test.moc"
