// The meeting web client in the app's web view: it loads exactly the address it was given (on a local
// stand-in of the web client) and the page reads the student's name from it. Pictures at 375 x 812,
// light and dark, when KESTOVAR_GRAB_DIR is set.

#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"
#include "web_test_support.h"

#include "app/screen/live_classes/live_class_web_view.h"
#include "app/theme/lms_theme.h"
#include "platform/display/screen_scale.h"
#include "platform/web/web_view.h"

#include <QTest>

namespace {

// Shows the name decoded from "un" as the page title and heading.
const QByteArray kWebClient = "<html><head><meta charset=\"utf-8\"><title>Meeting</title></head>"
                              "<body style=\"margin:0;background:#1f2937;color:#f9fafb;font-family:sans-serif;text-align:center\">"
                              "<p style=\"padding-top:40px;color:#9ca3af\">Meeting ID 123</p><h2 id=\"name\"></h2>"
                              "<button style=\"background:#dc2626;color:#fff;border:0;border-radius:8px;padding:12px 32px\">Leave</button>"
                              "<script>var q = new URLSearchParams(location.search);"
                              "var name = decodeURIComponent(escape(atob(q.get(\"un\"))));"
                              "document.getElementById(\"name\").textContent = name; document.title = name;</script>"
                              "</body></html>";

const QString kAddress = QStringLiteral("https://us05web.zoom.us/wc/123/join?pwd=abc&uname=Asha+K&un=QXNoYSBL&prefer=1");

} // namespace

// Loads the client once per theme from a local TLS server that records requests, then checks both
// ends: what the server was asked for and the title the page gave itself.
class LiveClassWebViewTest : public QObject
{
    Q_OBJECT

private:
    // Stays null when the server cannot be set up, and init() then skips the test.
    FakeBackend *m_pages = nullptr;

private slots:
    void initTestCase()
    {
        m_pages = WebTestEnvironment::setUp(QStringLiteral(KESTOVAR_TEST_WEB_MODULE));
    }

    void init()
    {
        if (!m_pages)
            QSKIP("The test web server cannot speak TLS here.");
        // The load test counts requests to this path, so leftovers from an earlier run must go
        // first.
        m_pages->clearRequests();
        m_pages->on("GET", QStringLiteral("/wc/123/join"), FakeResponse::text(kWebClient, 200, "text/html"));
    }

    void loadsTheWebClientAddress()
    {
        // init() runs once per test function, not once per pass, so each pass builds its own
        // fixture and cleans up at its end.
        for (const bool dark : { false, true }) {
            ShellFixture f;
            // The screen size belongs to a shared instance that outlives the fixture, so it is
            // kept here and put back at the end of the pass.
            const QSize previous = ScreenScale::instance().screenSize();
            ScreenScale::instance().setScreenSize(QSize(375, 812));
            LmsTheme::applyTo(f.root.get(), dark ? LmsTheme::dark() : LmsTheme::light());
            f.root->resize(375, 812);
            auto *client = new LiveClassWebView(QStringLiteral("Doubt clearing: Child Development"), kAddress,
                QStringLiteral("Asha K"));
            f.show(client, QStringLiteral("LiveClassWebView"));
            QVERIFY(client->view());
            QVERIFY(client->loading());
            // Waits with the event loop running, which the load needs in order to finish.
            QTRY_VERIFY_WITH_TIMEOUT(!client->loading(), 15000);
            const auto asked = m_pages->requestsTo(QStringLiteral("/wc/123/join"));
            // Exactly one request: a reload or a second navigation to the same path would make it
            // two.
            QCOMPARE(asked.size(), 1);
            // Compared in encoded form, so a "+" or "%" rewritten on the way would show up as a
            // difference.
            QCOMPARE(asked.first().query, QUrl(kAddress).query(QUrl::FullyEncoded));
            // The local server answers, yet the request still names the public host.
            QCOMPARE(asked.first().header("Host"), QByteArray("us05web.zoom.us"));
            // The title starts as "Meeting" and becomes the name once the page's script has
            // decoded "un", hence the wait.
            QTRY_COMPARE_WITH_TIMEOUT(client->view()->widget()->property("title").toString(), QStringLiteral("Asha K"), 5000);
            if (!grabFolder().isEmpty()) {
                QTest::qWait(300);
                QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/live_class_web_client_")
                    + (dark ? QStringLiteral("dark") : QStringLiteral("light")) + QStringLiteral(".png")));
            }
            // Without this the dark pass would count the light pass's request too and find two.
            m_pages->clearRequests();
            LmsTheme::setActive(LmsTheme::light());
            ScreenScale::instance().setScreenSize(previous);
        }
    }
};

KESTOVAR_TEST(LiveClassWebViewTest)
#include "live_class_web_view_test.moc"
