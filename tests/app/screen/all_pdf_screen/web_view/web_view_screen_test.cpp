// The in-app web view: the load progress bar, and the downloads a page starts, which the screen takes
// over (a PDF to the public Downloads folder, anything else to the browser) instead of the engine.

#include "phone_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"
#include "web_test_support.h"

#include "app/screen/all_pdf_screen/pdf_store_other.h"
#include "platform/launcher/external_opener.h"
#include "platform/storage/public_downloads.h"
#include "platform/web/web_view.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

FakeResponse attachment(const QByteArray &body, const QByteArray &type, const QByteArray &name)
{
    FakeResponse response = FakeResponse::text(body, 200, type);
    response.headers.append({ "Content-Disposition", "attachment; filename=" + name });
    return response;
}

} // namespace

class WebViewScreenTest : public QObject
{
    Q_OBJECT

private:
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
        m_pages->clearRequests();
        m_pages->on("GET", QStringLiteral("/guide"),
            FakeResponse::text("<html><body><h1>Exam guide</h1><p>Read before the test.</p></body></html>", 200,
                "text/html"));
        m_pages->on("GET", QStringLiteral("/notes.pdf"), attachment("%PDF-1.7 notes", "application/pdf", "notes.pdf"));
        m_pages->on("GET", QStringLiteral("/sheet.zip"), attachment("PK", "application/zip", "sheet.zip"));
    }

    // A lesson link to a local page never opens in the web view.
    void showsOnlyWebPages_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("file address") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("bare path") << QStringLiteral("/etc/hostname");
        QTest::newRow("qrc") << QStringLiteral("qrc:/index.html");
    }
    void showsOnlyWebPages()
    {
        QFETCH(QString, address);
        ShellFixture f;
        auto *screen = new WebViewScreen(address);
        f.show(screen, QStringLiteral("WebViewScreen"));
        QVERIFY(!screen->view());
        QTRY_VERIFY(findByText(screen, QStringLiteral("This page cannot be shown.")));
    }

    // The bar goes once the page has loaded; a PDF the page offers is fetched by the app (here the
    // address is out of its reach, so it fails and says so) and never written by the engine; any
    // other download goes to the browser.
    void loadsAndTakesOverDownloads()
    {
        ShellFixture f;
        QTemporaryDir downloads;
        PublicDownloads::setFolder(downloads.filePath(QStringLiteral("KestovarZudevucoaching")));
        QList<QUrl> opened;
        ExternalOpener::setLauncher([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        PhoneGrabScope phone(f.root.get(), false);
        auto *screen = new WebViewScreen(QStringLiteral("https://docs.example/guide"));
        f.show(screen, QStringLiteral("WebViewScreen"));
        QVERIFY(screen->view());
        QTRY_COMPARE_WITH_TIMEOUT(screen->progress(), 1.0, 15000);
        QWidget *bar = screen->findChild<QWidget *>(QStringLiteral("loadProgress"));
        QVERIFY(bar && !bar->isVisible());
        if (!grabFolder().isEmpty()) {
            QTest::qWait(300);
            QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/web_view_screen.png")));
        }

        screen->view()->runJavaScript(QStringLiteral("location.href = 'https://docs.example/sheet.zip';"));
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 15000);
        QCOMPARE(opened.first(), QUrl(QStringLiteral("https://docs.example/sheet.zip")));

        screen->view()->runJavaScript(QStringLiteral("location.href = 'https://docs.example/notes.pdf';"));
        QTRY_VERIFY_WITH_TIMEOUT(f.notice().startsWith(QStringLiteral("Download failed: ")), 20000);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(QDir(PublicDownloads::folder()).entryList(QDir::Files).size(), 0);

        ExternalOpener::setLauncher({});
        PublicDownloads::setFolder(QString());
    }
};

KESTOVAR_TEST(WebViewScreenTest)
#include "web_view_screen_test.moc"
