/*
 * Checks the drawer of the phone shell: how its menu is read and ordered, how the learning figures
 * are counted, and what its entries, theme switch, keyboard handling and sign-out do. Colours,
 * menu entries, list order and figures are tested first as static functions on plain data. The
 * remaining tests open a drawer over faked answers and read its visible texts. Controllers are
 * reached through the shared ControllerRegistry, so a test builds its PhoneShellFixture before it
 * looks one up, and sets the data before the drawer opens.
 */
#include "home_support.h"

#include "app/controller/app_theme_controller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/screen/home/drawer_page.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"
#include "test_registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QUrlQuery>

namespace {

using MenuItem = DrawerMenuService::MenuItem;

// Both counts are optional, because a record without a total is one of the cases the progress has
// to cope with.
PurchasesModel purchase(const char *type, std::optional<qint64> done, std::optional<qint64> total)
{
    PurchasesModel model;
    model.purchase_type = QString::fromLatin1(type);
    model.completed_items = done;
    model.total_items = total;
    return model;
}

// Reduces a menu to its titles in order, so a failed comparison prints readable text.
QStringList titles(const QList<MenuItem> &items)
{
    QStringList out;
    for (const MenuItem &item : items)
        out << item.title;
    return out;
}

// A drawer in the shell of a phone window, opened from the rail or the top bar.
DrawerPage *openDrawer(PhoneShellFixture &f)
{
    // The drawer belongs to the shell, so callers do not delete it. The short real wait lets the
    // event loop run the work queued by the opening before the texts are read.
    Dashborad *shell = f.openShell();
    shell->openDrawer();
    QTest::qWait(10);
    return shell->drawer();
}

} // namespace

// Each private slot is one test; colours and figuresReadTheHistory run once for each row of their
// _data slots.
class DrawerTest : public QObject
{
    Q_OBJECT
private slots:
    void colours_data()
    {
        QTest::addColumn<std::optional<QString>>("hex");
        QTest::addColumn<QString>("colour");
        // Blanks around the value are dropped and the letter case does not matter. The expected
        // text begins with ff because QColor::HexArgb writes the alpha first and the colour is
        // opaque.
        QTest::newRow("lower case with blanks") << std::optional<QString>(QStringLiteral("  #1abc9c ")) << "#ff1abc9c";
        QTest::newRow("without #") << std::optional<QString>(QStringLiteral("3B82F6")) << "#ff3b82f6";
        QTest::newRow("every # removed") << std::optional<QString>(QStringLiteral("##4a90d9")) << "#ff4a90d9";
        // Anything but six hexadecimal digits gives the fallback colour #2e3b8d; a short value is
        // not filled up.
        QTest::newRow("five digits") << std::optional<QString>(QStringLiteral("1ABC9")) << "#ff2e3b8d";
        // Eight digits are refused as well, so a leading alpha of 80 is neither used nor cut off.
        QTest::newRow("eight digits") << std::optional<QString>(QStringLiteral("#801ABC9C")) << "#ff2e3b8d";
        QTest::newRow("not hexadecimal") << std::optional<QString>(QStringLiteral("#12345g")) << "#ff2e3b8d";
        // Six characters long, and number parsing would accept the sign. The length and a
        // successful conversion are therefore not enough; each character has to be a digit.
        QTest::newRow("a sign inside") << std::optional<QString>(QStringLiteral("+12345")) << "#ff2e3b8d";
        QTest::newRow("none") << std::optional<QString>() << "#ff2e3b8d";
    }
    void colours()
    {
        QFETCH(std::optional<QString>, hex);
        QFETCH(QString, colour);
        QCOMPARE(DrawerMenuService::_colorFromHex(hex).name(QColor::HexArgb), colour);
    }

    // Records of the reply: sections, default action, text of any type, blank titles and non-maps.
    void menuEntries()
    {
        // Six records go in and four entries come out, in the order of the reply: the blank title
        // and the plain text are dropped, and neither stops the reading of the records after it.
        Json data = Json::array();
        data.push_back({ { "section", "learning" }, { "icon_key", "school" }, { "title", "Batches" },
            { "color_hex", "#1abc9c" }, { "action_key", "offline" } });
        // "Help" is put in lower case to match the section name, and without an action_key the
        // action becomes "url".
        data.push_back({ { "section", "Help" }, { "icon_key", "chat" }, { "title", "Ask us" },
            { "target_url",
                "https:"
                "//kestovar.example/ask" } });
        // Numbers where text is expected: the title 12 is read as "12", while the icon key 7
        // matches no icon and gives the link icon.
        data.push_back({ { "section", "account" }, { "icon_key", 7 }, { "title", 12 }, { "action_key", "profile" } });
        data.push_back({ { "title", "   " } });
        data.push_back("a text");
        // A section that is not known goes to "help", so the entry still shows up in the drawer.
        data.push_back({ { "section", "other" }, { "title", "Elsewhere" }, { "icon_key", "unknown" } });
        const Json reply = { { "status_code", 200 }, { "data", data } };
        const QList<MenuItem> items = DrawerMenuService::entriesOf(reply);
        QCOMPARE(titles(items), (QStringList { "Batches", "Ask us", "12", "Elsewhere" }));
        QCOMPARE(items[0].section, QStringLiteral("learning"));
        QCOMPARE(items[0].icon, IconName::school);
        QCOMPARE(items[1].section, QStringLiteral("help"));
        QCOMPARE(items[1].actionKey, QStringLiteral("url"));
        QCOMPARE(items[1].icon, IconName::supportAgent);
        QCOMPARE(items[1].targetUrl.value_or(QString()), QStringLiteral("https://kestovar.example/ask"));
        QCOMPARE(items[2].section, QStringLiteral("account"));
        QCOMPARE(items[2].icon, IconName::link);
        QCOMPARE(items[3].section, QStringLiteral("help"));
        // A missing target stays absent and is not turned into an empty address.
        QVERIFY(!items[3].targetUrl);

        // The status code inside the reply decides: with 500 the records are ignored although they
        // are the same as above.
        QVERIFY(DrawerMenuService::entriesOf(Json { { "status_code", 500 }, { "data", reply["data"] } }).isEmpty());
        // data has to be an array, and in the next check the reply itself has to be an object. Any
        // other shape gives an empty list and no error.
        QVERIFY(DrawerMenuService::entriesOf(Json { { "status_code", 200 }, { "data", Json::object() } }).isEmpty());
        QVERIFY(DrawerMenuService::entriesOf(Json::array()).isEmpty());
    }

    void listOrder()
    {
        // Each row of the drawer is described by a short text, so the order can be checked without
        // building widgets. The notification, theme and sign-out rows are not menu entries; the
        // drawer adds them itself.
        QCOMPARE(DrawerPage::listOrder(DrawerMenuService::builtInMenu()),
            (QStringList { "heading:Learning", "item:Offline Batch", "divider", "heading:Account", "item:Profile",
                "notification", "theme", "divider", "heading:Help & Legal", "item:About Us", "item:Terms & Conditions",
                "item:Branches & Contact", "item:Share App", "divider", "signout" }));
        // Two learning entries and no others: the first built-in entry and a copy of it under a
        // new title.
        QList<MenuItem> learningOnly = DrawerMenuService::builtInMenu().mid(0, 1);
        learningOnly.append(learningOnly.first());
        learningOnly[1].title = QStringLiteral("Second");
        // The empty sections lose their headings, but the fixed rows and the dividers stay. With
        // no help entries, two dividers therefore follow each other.
        QCOMPARE(DrawerPage::listOrder(learningOnly),
            (QStringList { "heading:Learning", "item:Offline Batch", "item:Second", "divider", "notification", "theme",
                "divider", "divider", "signout" }));
    }

    void figures()
    {
        // All 3 purchases count as courses, but the e-book's 40 items are left out of the lessons:
        // 3 + 2 = 5 done of 10 + 5 = 15, which is 33 %. With the e-book it would be 45 of 55, or
        // 82 %.
        const QList<PurchasesModel> bought { purchase("Video Package", 3, 10), purchase("Test Package", 2, 5),
            purchase("Ebook", 40, 40) };
        const DrawerPage::Figures some = DrawerPage::figuresOf(bought);
        QCOMPARE(some.courses, 3);
        QCOMPARE(some.lessonsDone, 5);
        QCOMPARE(some.progress, 33);
        const DrawerPage::Figures none = DrawerPage::figuresOf({});
        QCOMPARE(none.courses + none.lessonsDone + none.progress, 0);
        // Without a total there is nothing to divide by, and the progress is 0.
        QCOMPARE(DrawerPage::figuresOf({ purchase("Video Package", 2, std::nullopt) }).progress, 0);
        QCOMPARE(DrawerPage::figuresOf({ purchase("Video Package", 1, 3) }).progress, 33);
        // Rounded and not cut off: 2 of 3 is 66.7 and gives 67, while 1 of 3 is 33.3 and gives 33.
        QCOMPARE(DrawerPage::figuresOf({ purchase("Video Package", 2, 3) }).progress, 67);

        PhoneShellFixture f;
        // Filled before the drawer opens, so the figures come from the records already held.
        ControllerRegistry::instance().find<PurchaseVideoController>()->purchaseList = bought;
        DrawerPage *drawer = openDrawer(f);
        QVERIFY(drawer);
        const QStringList texts = visibleTexts(drawer);
        // On a failure the message lists all visible texts, joined by bars.
        QVERIFY2(texts.contains(QStringLiteral("33%")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(texts.contains(QStringLiteral("Lessons done")));
    }

    // With no purchase records held yet, the drawer reads the history page by page until an empty
    // page; a page that fails keeps what the pages before it counted.
    void figuresReadTheHistory_data()
    {
        QTest::addColumn<bool>("secondPageFails");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<QString>("courses");
        // Page 1 has 10 courses with 3 of 10 done and page 2 has 2 with 9 of 10: 30 + 18 = 48 of
        // 120, which is 40 %. When page 2 fails, 30 of 100 remain, so 30 % and 10 courses.
        QTest::newRow("two pages") << false << "40%" << "12";
        QTest::newRow("second page fails") << true << "30%" << "10";
    }
    void figuresReadTheHistory()
    {
        QFETCH(bool, secondPageFails);
        PhoneShellFixture f;
        QVERIFY(ControllerRegistry::instance().find<PurchaseVideoController>()->purchaseList.isEmpty());
        f.backend.onHandler("*", QStringLiteral("/api/all-purchase-history"), [&](const RecordedRequest &request) {
            // The page number comes from the query of the request, so one handler can serve the
            // whole history.
            const int page = QUrlQuery(request.query).queryItemValue(QStringLiteral("page")).toInt();
            if (page == 2 && secondPageFails)
                return FakeResponse::json(envelope(500, nullptr, QStringLiteral("Server busy")));
            Json rows = Json::array();
            // 10 rows on page 1, 2 on page 2 and none after that; the empty page is what ends the
            // reading.
            for (int i = 0; i < (page == 1 ? 10 : page == 2 ? 2 : 0); ++i)
                rows.push_back(Json { { "purchase_type", "Video Package" }, { "completed_items", page == 1 ? 3 : 9 },
                    { "total_items", 10 } });
            return FakeResponse::json(envelope(200, Json { { "data", rows }, { "total", 12 } }));
        });
        // The home page reads the first page of purchases as it starts; the drawer opens over an
        // empty list once that is done.
        Dashborad *shell = f.openShell();
        QTRY_VERIFY(!f.backend.requestsTo(QStringLiteral("/api/all-purchase-history")).isEmpty());
        // The request has been sent, but its reply still has to be stored. Cleared too early, the
        // list would be filled again by that reply and the drawer would not read the history.
        QTest::qWait(50);
        ControllerRegistry::instance().find<PurchaseVideoController>()->purchaseList.clear();
        shell->openDrawer();
        QTest::qWait(10);
        DrawerPage *drawer = shell->drawer();
        QVERIFY(drawer);
        // The pages are read one after the other, so the texts are final only when the loading has
        // ended.
        QTRY_VERIFY(!drawer->figuresLoading());
        QFETCH(QString, progress);
        QFETCH(QString, courses);
        const QStringList texts = visibleTexts(drawer);
        QVERIFY2(texts.contains(progress), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY2(texts.contains(courses), qPrintable(texts.join(QLatin1Char('|'))));
    }

    // The built-in menu shows while the request runs; two learning entries then replace it.
    void menuFromTheBackend()
    {
        {
            PhoneShellFixture f;
            Json learning = Json::array();
            learning.push_back({ { "section", "learning" }, { "title", "Weekend batch" }, { "action_key", "url" },
                { "target_url",
                    "https:"
                    "//kestovar.example/w" } });
            learning.push_back({ { "section", "learning" }, { "title", "Crash course" }, { "color_hex", "#E67E22" } });
            // The reply is held back, which gives the test time to look at the drawer while the
            // request is still running.
            f.backend.on("GET", QStringLiteral("/api/app-drawer-menus"),
                FakeResponse { 200, QByteArray::fromStdString(envelope(200, learning).dump()), "application/json", {},
                    std::chrono::milliseconds(0), true });
            DrawerPage *drawer = openDrawer(f);
            QVERIFY(!drawer->menuFromBackend());
            QVERIFY(visibleTexts(drawer).contains(QStringLiteral("Offline Batch")));
            QTRY_COMPARE(f.backend.heldCount(), 1);
            // The menu is asked for without the student's token.
            QVERIFY(!f.backend.requestsTo(QStringLiteral("/api/app-drawer-menus")).first().hasHeader("authorization"));
            f.backend.releaseHeld();
            QTRY_VERIFY(drawer->menuFromBackend());
            // The entries are rebuilt in the event loop, so the texts are read a moment after the
            // flag has changed.
            QTest::qWait(10);
            const QStringList texts = visibleTexts(drawer);
            QVERIFY(texts.contains(QStringLiteral("LEARNING")));
            QVERIFY(texts.contains(QStringLiteral("Weekend batch")));
            // The backend's menu replaces the built-in one as a whole. Account and help are empty
            // in the reply, so their headings go too and nothing is mixed in from the built-in
            // menu.
            QVERIFY(!texts.contains(QStringLiteral("ACCOUNT")));
            QVERIFY(!texts.contains(QStringLiteral("HELP & LEGAL")));
            QVERIFY(!texts.contains(QStringLiteral("Offline Batch")));
            // A fixed row of the drawer, so it stays whatever menu the backend sends.
            QVERIFY(texts.contains(QStringLiteral("Notification")));
        }
        // A failed reply keeps the built-in menu.
        PhoneShellFixture g;
        g.backend.onJson("GET", QStringLiteral("/api/app-drawer-menus"), envelope(500), 500);
        DrawerPage *fallback = openDrawer(g);
        QTRY_VERIFY(!g.backend.requestsTo(QStringLiteral("/api/app-drawer-menus")).isEmpty());
        // A failed reply changes nothing that could be waited for, so the test gives it a fixed
        // time to be handled before it checks that the menu is still the built-in one.
        QTest::qWait(50);
        QVERIFY(!fallback->menuFromBackend());
        QCOMPARE(titles(fallback->shownMenu()), titles(DrawerMenuService::builtInMenu()));
    }

    void header()
    {
        PhoneShellFixture f;
        auto *user = ControllerRegistry::instance().find<UserController>();
        Profile profile;
        // A blank mobile number counts as missing, so the header shows the e-mail address; the
        // missing name gives "Guest User".
        profile.mobile = QStringLiteral("  ");
        profile.email = QStringLiteral("asha@kestovar.test");
        // Goes through update(), as the second change below does, which is how the open drawer
        // learns of the new name.
        user->userProfile.update([&](std::optional<Profile> &value) { value = profile; });
        // Built directly on the fixture's window and without a shell, so the test sets its size
        // and shows it itself.
        auto *drawer = new DrawerPage(f.root.get());
        drawer->setGeometry(0, 0, 304, 812);
        drawer->show();
        QTest::qWait(10);
        QStringList texts = visibleTexts(drawer);
        QVERIFY(texts.contains(QStringLiteral("Guest User")));
        QVERIFY(texts.contains(QStringLiteral("asha@kestovar.test")));
        QVERIFY(texts.contains(QStringLiteral("Kestovar Training Academy")));
        QCOMPARE(DrawerPage::versionLine(QStringLiteral("1.5.20")),
            QStringLiteral("Version 1.5.20 \u00B7 Kestovar Training Academy"));
        // The name follows the profile while the drawer is open.
        profile.name = QStringLiteral("Asha Verma");
        user->userProfile.update([&](std::optional<Profile> &value) { value = profile; });
        QTRY_VERIFY(visibleTexts(drawer).contains(QStringLiteral("Asha Verma")));
        // Removed while the fixture and the controller that the drawer follows still exist.
        delete drawer;
    }

    // Entry actions close the drawer first; web links go through the vetted opener only.
    void actions()
    {
        PhoneShellFixture f;
        QList<QUrl> opened;
        QStringList shared;
        // Records the address in place of opening it, and returns true as a launcher that
        // succeeded.
        ExternalOpener::setLauncher([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        DrawerPage::setShareHandler([&shared](const QString &text) { shared << text; });
        Dashborad *shell = f.openShell();

        // Opens the drawer anew for each action, because handling an entry closes it. This is
        // checked each time, also for actions that lead nowhere.
        const auto tap = [&](const QString &action, std::optional<QString> target) {
            shell->openDrawer();
            MenuItem entry { QStringLiteral("help"), IconName::link, QStringLiteral("x"), Qt::red, action, target };
            shell->drawer()->_handleTap(entry);
            QVERIFY(!shell->isDrawerOpen());
        };
        tap(QStringLiteral("url"), std::nullopt);
        tap(QStringLiteral("url"), QString());
        // A file address never reaches the launcher; nor do the missing and the empty target
        // above. Of these five taps two open something: the https address and "offline", which
        // needs no target since it has its own address.
        tap(QStringLiteral("url"), QStringLiteral("file:///etc/passwd"));
        tap(QStringLiteral("url"), QStringLiteral("https://kestovar.example/ok"));
        tap(QStringLiteral("offline"), std::nullopt);
        QCOMPARE(
            opened, (QList<QUrl> { QUrl("https://kestovar.example/ok"), QUrl(DrawerMenuService::offlineBatchUrl) }));
        // Without a target the store page is shared; a target of the entry takes its place.
        tap(QStringLiteral("share"), std::nullopt);
        tap(QStringLiteral("share"), QStringLiteral("https://kestovar.example/x"));
        QCOMPARE(shared, (QStringList { DrawerMenuService::storePageUrl, "https://kestovar.example/x" }));
        // An unknown action opens no page and raises no error; the depth stays at 1.
        tap(QStringLiteral("nothing known"), std::nullopt);
        QCOMPARE(f.nav->depth(), 1);
        tap(QStringLiteral("about"), std::nullopt);
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("About"));
        f.nav->back();
        tap(QStringLiteral("chat"), std::nullopt);
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("ChatScreen"));
        // Launcher and share handler are static and would outlive this test, while the lambdas
        // refer to its local lists. They are taken out before those lists are gone.
        ExternalOpener::setLauncher({});
        DrawerPage::setShareHandler({});
    }

    void themeSwitch()
    {
        PhoneShellFixture f;
        DrawerPage *drawer = openDrawer(f);
        // The text names the mode in force and not the one the switch would lead to.
        QVERIFY(visibleTexts(drawer).contains(QStringLiteral("Light mode")));
        clickWidget(drawer->findChild<QAbstractButton *>(QStringLiteral("drawerThemeSwitch")));
        QTRY_VERIFY(visibleTexts(drawer).contains(QStringLiteral("Dark mode")));
        auto *theme = ControllerRegistry::instance().find<AppThemeController>();
        QVERIFY(theme->isDarkMode());
        // Unlike the menu entries, the theme switch leaves the drawer open.
        QVERIFY(drawer->isVisible());
        // Light mode is put back before the fixture ends, so the test leaves the theme as it found
        // it.
        auto switching = theme->setDarkMode(false);
        finishOrThrow(std::move(switching));
    }

    // By keyboard the drawer is read top down (the menu, made again from the backend's answer, before
    // the footer's social links), and Escape closes it from any control in it.
    void keyboard()
    {
        PhoneShellFixture f;
        // Held back so that the drawer first opens with the built-in menu. The entries are then
        // made after the footer, the case in which new widgets would land at the end of the tab
        // order.
        f.backend.on("GET", QStringLiteral("/api/app-drawer-menus"),
            FakeResponse { 200,
                QByteArray::fromStdString(envelope(200,
                    Json::array({ { { "section", "learning" }, { "title", "Weekend batch" }, { "action_key", "url" },
                        { "target_url", "https://kestovar.example/w" } } }))
                                              .dump()),
                "application/json", {}, std::chrono::milliseconds(0), true });
        Dashborad *shell = f.openShell();
        f.root->activateWindow();
        // Keyboard focus needs an active window; without one QApplication::focusWidget() would be
        // null further down.
        QVERIFY(QTest::qWaitForWindowActive(f.root.get()));
        shell->openDrawer();
        QTest::qWait(10);
        DrawerPage *drawer = shell->drawer();
        QTRY_COMPARE(f.backend.heldCount(), 1);
        f.backend.releaseHeld();
        QTRY_VERIFY(drawer->menuFromBackend());
        QTest::qWait(20); // the new entries show from the next turn
        QWidget *menu = drawer->findChild<QWidget *>(QStringLiteral("drawerMenu"));
        QWidget *footer = drawer->findChild<QWidget *>(QStringLiteral("drawerFooter"));
        // Tab's chain through the drawer: every menu stop before any footer stop.
        QStringList order;
        QWidget *entry = nullptr;
        // Qt's focus chain is a ring, so the walk ends when it is back at the drawer.
        for (QWidget *at = drawer->nextInFocusChain(); at && at != drawer; at = at->nextInFocusChain()) {
            // Leaves out widgets outside the drawer, those that Tab does not stop at, and hidden
            // ones.
            if (!drawer->isAncestorOf(at) || !(at->focusPolicy() & Qt::TabFocus) || at->isHidden())
                continue;
            if (menu->isAncestorOf(at)) {
                order << QStringLiteral("menu");
                // Keeps the first menu stop, which gets the focus for the Escape check at the end.
                entry = entry ? entry : at;
            } else if (footer->isAncestorOf(at)) {
                order << QStringLiteral("footer");
            }
        }
        // The reply has a single entry, so the other menu stops have to be the fixed rows; fewer
        // than 3 would mean that some cannot be reached by Tab.
        QVERIFY(order.count(QStringLiteral("menu")) >= 3);
        QVERIFY(order.contains(QStringLiteral("footer")));
        // Read round from the first menu stop, the footer comes only after the last.
        const qsizetype first = order.indexOf(QStringLiteral("menu"));
        // The ring has no fixed start, so the list is turned to begin at a menu stop: "footer,
        // menu, menu, menu" becomes "menu, menu, menu, footer".
        const QStringList round = order.mid(first) + order.mid(0, first);
        // In that example the last menu stop is at 2 and the first footer stop at 3. A menu stop
        // behind the footer would make the left side larger.
        QCOMPARE(round.lastIndexOf(QStringLiteral("menu")) + 1, round.indexOf(QStringLiteral("footer")));
        entry->setFocus(Qt::TabFocusReason);
        // Sent to whichever control holds the focus, so the drawer has to react to a key that it
        // does not receive first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!shell->isDrawerOpen());
    }

    // "Sign out": the preferences first, then the secure store, then the sign-in screen alone, and the
    // previous student's controllers released; "Cancel" changes nothing.
    void signOut()
    {
        PhoneShellFixture f;
        // A sample preference, so that the test can see the preferences being cleared.
        f.prefs->setString(QStringLiteral("search_history"), QStringLiteral("[\"ssc\"]"));
        Dashborad *shell = f.openShell();
        // Built before the sign-out; otherwise the check at the end that it is released would
        // prove nothing.
        QVERIFY(ControllerRegistry::instance().isBuilt<UserController>());
        shell->openDrawer();
        clickWidget(shell->drawer()->findChild<QWidget *>(QStringLiteral("drawerSignOut")));
        QTRY_VERIFY(f.nav->isDialogOpen());
        // The drawer closes before the question is asked, so the dialog stands over the shell.
        QVERIFY(!shell->isDrawerOpen());
        QVERIFY(findByText(f.root.get(), QStringLiteral("Sign out of Kestovar?")));
        clickWidget(findByText(f.root.get(), QStringLiteral("Cancel")));
        QTRY_VERIFY(!f.nav->isDialogOpen());
        QVERIFY(f.token());

        // The store now takes 300 ms on the clock. This opens a gap in which the preferences are
        // already gone while the token and the current page are still there.
        f.store.delayMs = 300;
        shell->openDrawer();
        clickWidget(shell->drawer()->findChild<QWidget *>(QStringLiteral("drawerSignOut")));
        QTRY_VERIFY(f.nav->isDialogOpen());
        clickWidget(shownChild(f.root.get(), QStringLiteral("signOutConfirm")));
        QTRY_VERIFY(!f.prefs->contains(QStringLiteral("search_history")));
        QVERIFY(f.store.entries.contains(QStringLiteral("currentToken"))); // the store is emptied after
        // The sign-in screen waits for the store, so it does not appear while the old token is
        // still held.
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("Dashborad"));
        f.advance(300);
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("Login"));
        QVERIFY(f.store.entries.isEmpty());
        // The sign-in screen is the single route left, so the back() below has nothing to return
        // to and gives false.
        QCOMPARE(f.nav->depth(), 1);
        QVERIFY(!ControllerRegistry::instance().isBuilt<UserController>());
        QVERIFY(!f.nav->back());
    }
};

// Enters the class in the list of tests; the .moc include below brings in the meta-object code
// that Q_OBJECT needs in a .cpp file.
KESTOVAR_TEST(DrawerTest)
#include "drawer_test.moc"
