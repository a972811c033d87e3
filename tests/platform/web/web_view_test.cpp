/*
 * Runs real pages in a web view and checks what may pass between page and app over the JavaScript
 * bridge. A fake server answers the pages' requests and records them, which lets scripts report by
 * image request where the bridge is out of reach. Messages and finished loads are collected by the
 * recording view, and since they arrive asynchronously the tests poll with long timeouts. The
 * engine is loaded once, before the first case.
 */
#include "fake_backend.h"
#include "test_registry.h"
#include "web_test_support.h"

#include "platform/web/web_module.h"
#include "platform/web/web_view.h"

#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// Passed with each loadHtml call, it gives the inline page its origin, which the tests with other
// hosts rely on being different.
const QUrl kBase(QStringLiteral("https://app.kestovar.test/"));

// Handlers "A", "B" and "Result".
const QStringList kHandlers { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Result") };

} // namespace

class WebViewTest : public QObject
{
    Q_OBJECT

private:
    // Stays null when the set-up fails. The skip in initTestCase then skips every test function,
    // so they use the pointer without checking it.
    FakeBackend *m_server = nullptr;

private slots:
    void initTestCase()
    {
        QString why;
        m_server = WebTestEnvironment::setUp(QStringLiteral(KESTOVAR_TEST_WEB_MODULE), &why);
        if (!m_server)
            QSKIP(qPrintable(why));
        // Has to come before the load below, which makes the answer true for the rest of the
        // process.
        QVERIFY2(!WebModule::isLoaded(), "nothing loads the web engine before a view is asked for");
        QString error;
        QVERIFY2(WebModule::load(&error), qPrintable(error));
    }

    // The tests wait for request counts and look at the first request to a path, so requests left
    // from an earlier case would satisfy them too soon.
    void init() { m_server->clearRequests(); }

    // Calls made while the page starts are queued and delivered in order, as text; unknown names are
    // dropped; scripts the app runs reach the page.
    void bridgeDeliversEarlyCallsInOrder()
    {
        RecordingWebView received(kHandlers);
        WebView *view = received.view;
        QVERIFY(view);
        view->loadHtml(QStringLiteral("<html><body><script>"
                                      "window.desktopBridge.callHandler('A', 'first');"
                                      "window.desktopBridge.callHandler('Unknown', 'x');"
                                      "window.desktopBridge.callHandler('B', 42);"
                                      "</script></body></html>"),
            kBase);
        // Three calls are made but two arrive, as Unknown is not among the handlers. The number 42
        // arrives as the text 42.
        QTRY_COMPARE_WITH_TIMEOUT(received.messages.size(), 2, 15000);
        QCOMPARE(received.messages.at(0), qMakePair(QStringLiteral("A"), QStringLiteral("first")));
        QCOMPARE(received.messages.at(1), qMakePair(QStringLiteral("B"), QStringLiteral("42")));
        // Polled separately, because the calls are made while the page is still being parsed and
        // the load may finish after them.
        QTRY_COMPARE_WITH_TIMEOUT(received.loads.size(), 1, 15000);
        QCOMPARE(received.loads.first(), kBase);

        // The sum is worked out in the page, so the text 2 proves that the script ran there and
        // that its result came back.
        view->runJavaScript(QStringLiteral("window.desktopBridge.callHandler('Result', String(1 + 1));"));
        QTRY_COMPARE_WITH_TIMEOUT(received.messages.size(), 3, 15000);
        QCOMPARE(received.messages.at(2), qMakePair(QStringLiteral("Result"), QStringLiteral("2")));
    }

    // A hosted frame (another origin) sees neither the channel transport nor the bridge.
    void subFramesCannotReachTheChannel()
    {
        // Here typeof gives undefined for a missing name instead of throwing. Reading a property
        // of a parent from another origin does throw, so parentBridge keeps the value blocked. The
        // frame reports through an image address because it is expected to have no bridge.
        m_server->on("GET", QStringLiteral("/probe"),
            FakeResponse::text("<html><body><script>"
                               "var parentBridge = 'blocked';"
                               "try { parentBridge = typeof window.parent.desktopBridge; } catch (e) {}"
                               "new Image().src = '/report?qt=' + typeof qt + '&bridge=' + typeof window.desktopBridge"
                               " + '&parent=' + parentBridge;"
                               "</script></body></html>",
                200, "text/html"));
        RecordingWebView received(kHandlers);
        WebView *view = received.view;
        QVERIFY(view);
        // The outer page reports its own view of qt as a control: it must see an object, or the
        // frame's undefined would prove nothing.
        view->loadHtml(QStringLiteral("<html><body><script>"
                                      "window.desktopBridge.callHandler('Result', typeof qt);"
                                      "</script><iframe src=\"https://hosted.example/probe\"></iframe></body></html>"),
            kBase);
        // The two requests are the probe page and the report its script sends.
        QVERIFY(m_server->waitForRequests(2, 15000));
        QTRY_VERIFY_WITH_TIMEOUT(!m_server->requestsTo(QStringLiteral("/report")).isEmpty(), 15000);
        QCOMPARE(m_server->requestsTo(QStringLiteral("/report")).first().query,
            QStringLiteral("qt=undefined&bridge=undefined&parent=blocked"));
        QTRY_COMPARE_WITH_TIMEOUT(received.messages.size(), 1, 15000);
        QCOMPARE(received.messages.first().second, QStringLiteral("object"));
    }

    // Once the main frame leaves the page the app loaded, nothing it runs reaches the handlers.
    void pagesNavigatedToAreNotHeard()
    {
        // The timer is set after the bridge call in the same script, so the request to /ran is
        // sent only if that call did not throw. The bridge object therefore exists on this page
        // too, and it is the delivery of its calls that must stop.
        m_server->on("GET", QStringLiteral("/elsewhere"),
            FakeResponse::text("<html><body><script>"
                               "window.desktopBridge.callHandler('A', 'from elsewhere');"
                               "setTimeout(function () { new Image().src = '/ran'; }, 300);"
                               "</script></body></html>",
                200, "text/html"));
        RecordingWebView received(kHandlers);
        WebView *view = received.view;
        QVERIFY(view);
        // The page waits 200 ms before it leaves, which gives its own message time to be delivered
        // first.
        view->loadHtml(
            QStringLiteral("<html><body><script>"
                           "window.desktopBridge.callHandler('B', 'mine');"
                           "setTimeout(function () { location.href = 'https://elsewhere.example/elsewhere'; }, 200);"
                           "</script></body></html>"),
            kBase);
        QTRY_VERIFY_WITH_TIMEOUT(!m_server->requestsTo(QStringLiteral("/ran")).isEmpty(), 15000);
        // The page has run by now; the extra wait gives a wrongly delivered message time to arrive
        // before the count is taken.
        QTest::qWait(200);
        QCOMPARE(received.messages.size(), 1);
        QCOMPARE(received.messages.first(), qMakePair(QStringLiteral("B"), QStringLiteral("mine")));
    }

    // Pages are refused every feature permission (here: notifications).
    void permissionRequestsAreDenied()
    {
        RecordingWebView received(kHandlers);
        WebView *view = received.view;
        QVERIFY(view);
        view->loadHtml(QStringLiteral("<html><body><script>"
                                      "Notification.requestPermission().then(function (answer) {"
                                      "  window.desktopBridge.callHandler('Result', answer); });"
                                      "</script></body></html>"),
            kBase);
        // The promise settles without anyone answering a prompt, so a request left open would show
        // up as a timeout here.
        QTRY_COMPARE_WITH_TIMEOUT(received.messages.size(), 1, 15000);
        QCOMPARE(received.messages.first().second, QStringLiteral("denied"));
    }
};

KESTOVAR_TEST(WebViewTest)
#include "web_view_test.moc"
