/*
 * Runs the notifications screen, the policy screen, the session-end dialog and desktopBack without
 * the shell. The screen tests register a canned answer on the fixture's backend, then create the
 * screen, show it and wait, since the reply arrives through the event loop. What is shown is then
 * looked up by text or by object name. The launcher of ExternalOpener and the error memory of
 * Notices are shared static state, so the tests that touch them also reset them.
 */
#include "shell_fixture.h"
#include "themed_shell_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/auth/desktop_session_dialog.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/notifications/desktop_notifications_screen.h"
#include "app/desktop/policy/desktop_back.h"
#include "app/desktop/policy/desktop_policy_screen.h"
#include "app/restapi/navigator_session_end_host.h"
#include "app/theme/lms_theme.h"
#include "app/widget/notices.h"
#include "platform/launcher/external_opener.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrlQuery>
#include <QtMath>

namespace {

// An empty title leaves the key out of the row, which makes the screen supply its own heading. The
// title and short_desc are written after extra is copied, so they win over the same keys in it.
Json notification(const QString &title, const Json &extra = Json::object())
{
    Json item = extra;
    if (!title.isEmpty())
        item["title"] = title.toStdString();
    item["short_desc"] = "Details";
    return item;
}

// Pages of notifications: page 1 announces page 2, page 2 is the last.
FakeResponse notificationPage(const RecordedRequest &request)
{
    // A missing or unreadable page number becomes 0 and gets the last page, so the first request
    // must really carry page=1 to receive the two rows below.
    const int page = QUrlQuery(request.query).queryItemValue(QStringLiteral("page")).toInt();
    Json data = Json::object();
    if (page == 1) {
        // The first row has its address under action_url. The second has no title and keeps its
        // address under url, to check both fallbacks at once.
        data["data"] = Json::array(
            { notification("Class moved",
                  Json { { "date_time", "2 hours ago" }, { "action_url", "https://kestovar.example/live" } }),
                notification("", Json { { "url", "https://kestovar.example/offer" } }) });
        data["next_page_url"] = "page-2";
    } else {
        // The script address must produce a tile that opens nothing. The bare string is not an
        // object and is dropped, so this page adds one notification and not two.
        data["data"] = Json::array(
            { notification("Last one", Json { { "action_url", "javascript:alert(1)" } }), Json("skipped") });
        // A null next page ends the paging, and the load-more button goes away with it.
        data["next_page_url"] = nullptr;
    }
    return FakeResponse::json(envelope(200, data));
}

} // namespace

class ScreensTest : public QObject
{
    Q_OBJECT
private slots:
    void notificationsPageAndRefresh()
    {
        ThemedShellFixture f;
        // The handler is registered before the screen exists, so that the very first request finds
        // it.
        f.backend.onHandler("GET", "/api/notification-get", notificationPage);
        QList<QUrl> opened;
        // The recorder stands in for the system browser and reports success. It holds a reference
        // to the local list, so it must not stay installed after this test.
        ExternalOpener::setLauncher([&](const QUrl &url) {
            opened << url;
            return true;
        });
        auto *screen = new DesktopNotificationsScreen;
        f.show(screen, QStringLiteral("/DesktopNotificationsScreen"));
        QTRY_COMPARE(screen->notifications().size(), 2);
        QTRY_VERIFY(!screen->isLoading());
        QTRY_VERIFY(findByText(screen, QStringLiteral("Notification"))); // no title
        QVERIFY(findByText(screen, QStringLiteral("2 hours ago")));
        // Both rows of page 1 have an address to open, one from each key, hence two icons.
        QCOMPARE(screen->findChildren<QWidget *>(QStringLiteral("notificationOpenIcon")).size(), 2);
        // The widget itself is kept, not its text, so that the later comparison can tell an
        // untouched tile from one rebuilt with the same words.
        QWidget *firstTitle = findByText(screen, QStringLiteral("Class moved"));
        auto *more = screen->findChild<QPushButton *>(QStringLiteral("notificationsLoadMore"));
        QVERIFY(more);
        more->click();
        // Two rows from page 1 and one usable row from page 2 make 3.
        QTRY_COMPARE(screen->notifications().size(), 3);
        QTRY_VERIFY(!screen->findChild<QPushButton *>(QStringLiteral("notificationsLoadMore")));
        // Page 2 went under the tiles of page 1, which stayed as they were.
        QTRY_VERIFY(findByText(screen, QStringLiteral("Last one")));
        QVERIFY(findByText(screen, QStringLiteral("Class moved")) == firstTitle);
        const auto pages = f.backend.requestsTo(QStringLiteral("/api/notification-get"));
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages[1].query, QStringLiteral("page=2"));

        // Clicking opens web addresses only; the url key stands in for a missing action_url.
        QTRY_VERIFY(findByText(screen, QStringLiteral("Last one")));
        QTest::mouseClick(findByText(screen, QStringLiteral("Class moved")), Qt::LeftButton);
        QTest::mouseClick(findByText(screen, QStringLiteral("Notification")), Qt::LeftButton);
        QTest::mouseClick(findByText(screen, QStringLiteral("Last one")), Qt::LeftButton);
        // The list holds the addresses in click order. Three tiles were clicked and two addresses
        // arrived, so the script address never reached the launcher.
        QCOMPARE(
            opened, (QList<QUrl> { QUrl("https://kestovar.example/live"), QUrl("https://kestovar.example/offer") }));
        // Takes the recorder out while the list it refers to still exists.
        ExternalOpener::setLauncher({});

        screen->findChild<QToolButton *>(QStringLiteral("notificationsRefresh"))->click();
        // Read without waiting: the click itself must empty the list and start loading, before the
        // event loop can deliver a reply.
        QVERIFY(screen->isLoading());
        QCOMPARE(screen->notifications().size(), 0);
        // Refreshing starts over at page 1, so the count returns to 2 and does not go back to 3.
        QTRY_COMPARE(screen->notifications().size(), 2);
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/notification-get")).last().query, QStringLiteral("page=1"));
    }

    // Only an empty page reads "No notifications yet."; a failed one says it failed, with Retry (read as
    // empty, it would report the failure as success).
    void emptyOrFailedFirstPage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty page") << QByteArray(
            "{\"status_code\":200,\"data\":{\"data\":[],\"next_page_url\":null}}") << "No notifications yet.";
        QTest::newRow("server error") << QByteArray("{\"status_code\":500,\"message\":\"Server error\"}")
                                      << "Server error";
        QTest::newRow("not JSON") << QByteArray("oops")
                                  << "Something went wrong while reading the server response.";
        // The status is fine here, but the inner data is a number where a list belongs. It must
        // count as unreadable, not as an empty page.
        QTest::newRow("inner data not a list") << QByteArray("{\"status_code\":200,\"data\":{\"data\":5}}")
                                               << "Something went wrong while reading the server response.";
    }
    void emptyOrFailedFirstPage()
    {
        // Every body is sent with HTTP status 200, so a failure has to be recognised from the
        // status_code inside the body or from its shape.
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        ThemedShellFixture f;
        f.backend.on("GET", "/api/notification-get", FakeResponse::text(body, 200, "application/json"));
        auto *screen = new DesktopNotificationsScreen;
        f.show(screen, QStringLiteral("/DesktopNotificationsScreen"));
        QTRY_VERIFY(!screen->isLoading());
        QTRY_VERIFY(findByText(screen, shown));
        // Retry is expected in each case but the empty page, so the expected text also decides
        // whether the button must be there.
        QCOMPARE(bool(findByText(screen, QStringLiteral("Retry"))), shown != QLatin1String("No notifications yet."));
        QVERIFY(!screen->findChild<QPushButton *>(QStringLiteral("notificationsLoadMore")));
        // The page itself reports the failure; it must not be repeated in a passing notice.
        QVERIFY(!f.messenger->isShowing());
    }

    // The backend writes HTML in short_desc: the card shows its words, tags dropped and entities
    // decoded; the date stays as sent.
    void notificationTextIsPlain_data()
    {
        QTest::addColumn<QString>("shortDesc");
        QTest::addColumn<QString>("shown");
        QTest::newRow("tags") << "<p>Class <b>moved</b> to <span style=\"color:red\">5 pm</span></p>"
                              << "Class moved to 5 pm";
        QTest::newRow("entities") << "Maths &amp; Reasoning &gt; 40&#39;s &quot;live&quot;"
                                  << "Maths & Reasoning > 40's \"live\"";
        // A line break tag, a no-break space and a newline next to a paragraph tag each end up as
        // one ordinary space. The newline and the tag after it must not give two.
        QTest::newRow("breaks and no-break spaces") << "First line<br>second&nbsp;line\n<p>third</p>"
                                                    << "First line second line third";
        QTest::newRow("plain text") << "Mock test results are out" << "Mock test results are out";
    }
    void notificationTextIsPlain()
    {
        QFETCH(QString, shortDesc);
        QFETCH(QString, shown);
        ThemedShellFixture f;
        // The same kind of markup goes into date_time, to show that only short_desc is cleaned.
        Json item { { "title", "Update" }, { "short_desc", shortDesc.toStdString() },
            { "date_time", "<b>2 hours</b> ago" } };
        f.backend.onJson("GET", "/api/notification-get",
            envelope(200, Json { { "data", Json::array({ item }) }, { "next_page_url", nullptr } }));
        auto *screen = new DesktopNotificationsScreen;
        f.show(screen, QStringLiteral("/DesktopNotificationsScreen"));
        QTRY_VERIFY(findByText(screen, shown));
        QVERIFY(findByText(screen, QStringLiteral("<b>2 hours</b> ago")));
    }

    void policyPage_data()
    {
        // Tells whether the answer holds text worth showing. If not, the screen must show its
        // "being updated" message.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("readable");
        // The status is sent as the text "200" and must be accepted like the number.
        QTest::newRow("text status") << QByteArray(
            "{\"status_code\":\"200\",\"data\":{\"title\":\"Privacy\",\"description\":\"<h2>Privacy</h2><p>We keep "
            "your data safe.</p>\"}}")
                                     << true;
        // Once tags, line breaks and no-break spaces are taken away nothing is left, so this
        // counts as having no text although the description is not empty.
        QTest::newRow("only tags") << QByteArray(
            "{\"status_code\":200,\"data\":{\"description\":\"<p><br></p>&nbsp; <br/>\"}}")
                                   << false;
        // The data is a list where an object is expected; the screen has to treat it as having no
        // description.
        QTest::newRow("no data map") << QByteArray("{\"status_code\":200,\"data\":[]}") << false;
        QTest::newRow("refused") << QByteArray("{\"status_code\":404,\"message\":\"Missing\"}") << false;
        QTest::newRow("not JSON") << QByteArray("<html>") << false;
    }
    void policyPage()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, readable);
        ThemedShellFixture f;
        f.backend.on("GET", "/api/privacy-policy", FakeResponse::text(body, 200, "application/json"));
        auto *screen = new DesktopPolicyScreen(QStringLiteral("Privacy policy"), QStringLiteral("privacy-policy"));
        f.show(screen, QStringLiteral("/DesktopPolicyScreen"));
        QTRY_VERIFY(!screen->isLoading());
        // One request and no more: the screen does not ask again by itself after an answer it
        // cannot use.
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/privacy-policy")).size(), 1);
        // The text widget exists only when there is something to read, so its absence is checked
        // and not just that it is hidden.
        QCOMPARE(bool(screen->findChild<QTextBrowser *>(QStringLiteral("policyText"))), readable);
        QTRY_COMPARE(bool(findByText(screen, QStringLiteral("This page is being updated"))), !readable);
        if (!readable) {
            QTRY_VERIFY(
                findByText(screen, QStringLiteral("Please check back soon. For questions, contact Kestovar support.")));
            // No settings loaded: no contact lines.
            QVERIFY(screen->findChildren<QLabel *>(QStringLiteral("policyContact")).isEmpty());
        }
        QVERIFY(!f.messenger->isShowing());
    }

    // A policy shows all of its text in the page, which scrolls as one when the text is long; the
    // text never hides lines in a box of its own.
    void policyTextTakesItsHeight_data()
    {
        QTest::addColumn<QString>("html");
        // Says whether the page's own scroll area must have something to scroll.
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("short, wrapping") << QStringLiteral(
            "<h2>Privacy Policy</h2><p>We keep your name, mobile number and e-mail "
            "address to run your account, and your test results to rank them. "
            "We never sell your data.</p><p>Full text: <a href=\"https://www.kestovar.example/privacy\">"
            "www.kestovar.example/privacy</a>.</p>")
                                         << false;
        // Thirty paragraphs and a heading are meant to be taller than the window, so that the page
        // has to scroll.
        QString html = QStringLiteral("<h2>Privacy</h2>");
        for (int i = 1; i <= 30; ++i)
            html += QStringLiteral("<p>Paragraph %1: we keep your study records and contact details safe.</p>").arg(i);
        QTest::newRow("long") << html << true;
    }
    void policyTextTakesItsHeight()
    {
        QFETCH(QString, html);
        QFETCH(bool, scrolls);
        ThemedShellFixture f;
        LmsTheme::applyTo(f.root.get(), LmsTheme::light()); // as the app dresses its root view
        f.backend.onJson("GET", "/api/privacy-policy",
            Json { { "status_code", 200 }, { "data", { { "description", html.toStdString() } } } });
        auto *screen = new DesktopPolicyScreen(QStringLiteral("Privacy policy"), QStringLiteral("privacy-policy"));
        f.show(screen, QStringLiteral("/DesktopPolicyScreen"));
        QTRY_VERIFY(!screen->isLoading());
        auto *text = screen->findChild<QTextBrowser *>(QStringLiteral("policyText"));
        auto *scroll = screen->findChild<QScrollArea *>(QStringLiteral("policyScroll"));
        QVERIFY(text && scroll);
        // The text reads in the desktop body face, not the application's small default.
        QCOMPARE(text->font().families(), DesktopText::body().font().families());
        // The height of the text depends on the width it is wrapped to, so the layout needs a few
        // turns of the event loop before the sizes can be read.
        QTest::qWait(100);
        // A range of 0 means the text box has no hidden lines of its own to scroll to.
        QCOMPARE(text->verticalScrollBar()->maximum(), 0);
        // The document height is fractional, so it is rounded up: a document of 310.4 needs a box
        // of at least 311 pixels.
        QVERIFY2(text->height() >= qCeil(text->document()->size().height()),
            qPrintable(QStringLiteral("%1 < %2").arg(text->height()).arg(text->document()->size().height())));
        QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, scrolls);
        // Scrolled to the end, the whole text box is inside the window.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // Lets the new scroll position take effect before the text box is mapped to window
        // coordinates.
        QTest::qWait(50);
        // The bottom of a QRect is its top plus its height minus 1, so a box at 100 with a height
        // of 200 ends at 299. That last row must not lie below the window.
        const QRect shown(text->mapTo(f.root.get(), QPoint(0, 0)), text->size());
        QVERIFY2(shown.bottom() <= f.root->height(), qPrintable(QString::number(shown.bottom())));
        // The picture is extra output, written only when a folder is set; no check depends on it.
        if (const QString folder = grabFolder(); !folder.isEmpty())
            f.root->grab().save(folder + QStringLiteral("/policy_%1_1280x720.png").arg(scrolls ? "long" : "short"));
    }

    // The session-end dialog in the desktop look, saying its message once: a notice of the same
    // text is not shown under it.
    void sessionDialogSaysItOnce()
    {
        // The order matters: the notice is shown first, the dialog must then remove it, keep the
        // same text away while it is open, and let it through again after closing.
        ThemedShellFixture f;
        f.show(new QLabel(QStringLiteral("Courses page")), QStringLiteral("/courses"));
        // The host gets a function that builds a page, not a finished page, together with the
        // function that builds the desktop dialog.
        NavigatorSessionEndHost host([] { return new QLabel(QStringLiteral("Splash")); }, &desktopSessionDialog);
        const QString message = QStringLiteral("Your session has expired. Please sign in again.");
        errorToast(message);
        QVERIFY(f.waitForNotice(message));
        // The result is kept in a variable so that it lives until the end of the test, past the
        // click that closes the dialog.
        auto showing = host.showSessionDialog(QStringLiteral("Session expired"), message);
        auto *dialog = f.root->findChild<QWidget *>(QStringLiteral("sessionEndDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // Opening the dialog has taken down the notice that was already on screen.
        QVERIFY(!f.messenger->isShowing());
        // Cleared so that the silence checked below comes from the open dialog and not from the
        // text having been shown a moment ago.
        Notices::resetErrorMemory();
        errorToast(message);
        // Something that must not appear cannot be waited for, so the notice gets a fixed 100 ms
        // in which it could show up.
        QTest::qWait(100);
        QVERIFY(!f.messenger->isShowing());
        QVERIFY(dialog->width() >= 400);
        auto *title = dialog->findChild<QWidget *>(QStringLiteral("sessionEndTitle"));
        QVERIFY(title);
        // Compared with the theme and not with a fixed name, so a change of the dialog face in the
        // theme does not break the test.
        QCOMPARE(title->font().family(), DesktopTheme::dialogTitle().font().family());
        if (const QString folder = grabFolder(); !folder.isEmpty())
            f.root->grab().save(folder + QStringLiteral("/session_expired_1280x720.png"));
        auto *signIn = dialog->findChild<QPushButton *>(QStringLiteral("sessionEndSignIn"));
        QVERIFY(signIn);
        signIn->click();
        // The last part needs the dialog really closed, since an open one would still hold the
        // text back.
        QTRY_VERIFY(!f.nav->isDialogOpen());
        // Once the dialog is closed, the same text shows again.
        Notices::resetErrorMemory();
        errorToast(message);
        QVERIFY(f.waitForNotice(message));
    }

    // Goes back in the innermost navigator that still has a route to leave, and moves outwards
    // only when that one is at its first route.
    void desktopBackPrefersTheNearestNavigator()
    {
        // A bare window and hand-made navigators are enough here, as neither a backend nor a theme
        // is involved.
        QWidget window;
        window.resize(800, 600);
        window.show();
        auto *outer = new Navigator(&window, &window);
        // Only route of the window: nothing happens.
        auto *only = new QWidget;
        outer->push(only, QStringLiteral("/only"));
        desktopBack(only);
        // The depth stays at 1: the last route of a window is not popped.
        QCOMPARE(outer->depth(), 1);

        // A page holding a nested navigator with two routes.
        auto *holder = new QWidget;
        outer->push(holder, QStringLiteral("/holder"));
        QTest::qWait(10);
        // The inner host is a child of the holder page, so pages of the inner navigator are
        // enclosed by both navigators and the inner one is nearer.
        auto *innerHost = new QWidget(holder);
        innerHost->resize(400, 300);
        auto *inner = new Navigator(innerHost, holder);
        auto *first = new QWidget;
        auto *second = new QWidget;
        inner->push(first, QStringLiteral("/first"));
        inner->push(second, QStringLiteral("/second"));
        // The inner stack goes from 2 to 1 while the outer one keeps its 2 routes.
        desktopBack(second);
        QCOMPARE(inner->depth(), 1);
        QCOMPARE(outer->depth(), 2);
        // The nested one is down to its first route: the window's navigator goes back.
        desktopBack(first);
        // The outer stack goes from 2 to 1, which takes away the holder page together with the
        // navigator nested in it.
        QCOMPARE(outer->depth(), 1);
    }
};

KESTOVAR_TEST(ScreensTest)

#include "screens_test.moc"
