// Closing the desktop program with a test attempt open, after a web page, a PDF and a player were
// used: the pages go as the program's close takes them (its navigator, then the root view, then the
// process), nothing they left behind runs on freed memory, and the attempt's draft stays.

#include "test_registry.h"

#include "sample_academy.h"
#include "shell_fixture.h"
#include "test_helpers.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/services/attempt_draft.h"
#include "app/desktop/online_tests/desktop_test_attempt_screen.h"
#include "app/restapi/api_services.h"
#include "platform/media/media_module.h"
#include "platform/media/media_playback.h"
#include "platform/media/pdf_pages.h"
#include "platform/state/controller_registry.h"
#include "platform/web/web_module.h"

#include <QDir>
#include <QFile>
#include <QTest>

class DesktopCloseWalkTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { WebModule::setModulePath(QStringLiteral(KESTOVAR_TEST_WEB_MODULE)); }

    void closingWithAnAttemptOpen()
    {
        SampleAcademy academy;
        QString error;
        QVERIFY2(academy.start(0, &error), qPrintable(error));
        auto f = std::make_unique<ShellFixture>();
        qputenv("KESTOVAR_API_BASE", academy.apiBase().toUtf8()); // the fixture's fake puts it back
        const auto signedIn = runTask(
            ApiServices::login(QStringLiteral("asha.verma@kestovar.test"), QStringLiteral("Kestovar@2026")), 30000);
        QVERIFY(signedIn);
        f->storeToken(toQString(signedIn->envelope().at("data").value("token", "")));
        Profile profile;
        profile.id = 1042;
        profile.name = QStringLiteral("Asha Verma");
        ControllerRegistry::instance().find<UserController>()->userProfile.update(
            [profile](std::optional<Profile> &value) { value = profile; });

        // A web page, a PDF and a player, each through its module, shown and closed again.
        f->show(new QWidget, QStringLiteral("/DesktopShell"));
        {
            auto *page = new QWidget;
            WebView *view = WebModule::createView(page);
            QVERIFY2(view, "the web module did not load");
            view->loadHtml(QStringLiteral("<html><body><p>Notes</p></body></html>"), QUrl(QStringLiteral("https://kestovar.test/")));
            f->show(page, QStringLiteral("/web"));
            QTest::qWait(500);
            QVERIFY(f->nav->back());
        }
        {
            auto *page = new QWidget;
            PdfPages *pdf = MediaModule::createPdfPages(page, &error);
            QVERIFY2(pdf, qPrintable(error));
            const QString notes = f->dir.filePath(QStringLiteral("notes.pdf"));
            QFile file(notes);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4 cut short");
            file.close();
            pdf->load(notes);
            MediaPlayback *player = MediaModule::createPlayback(page);
            QVERIFY(player);
            f->show(page, QStringLiteral("/pdf"));
            QTest::qWait(200);
            QVERIFY(f->nav->back());
        }

        TestSeries test;
        test.id = 4011;
        test.title = QStringLiteral("Full Mock Test 1");
        test.time = 10;
        test.marks = 10;
        test.negative_mark = QStringLiteral("0.25");
        test.is_start = true;
        auto *attempt = new DesktopTestAttemptScreen(test, QStringLiteral("SBI PO Mock Test Series 2026"));
        f->show(attempt, QStringLiteral("/DesktopTestAttemptScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(!attempt->run()->_loading, 8000);
        attempt->_goTo(0);
        attempt->_selectAnswer(QStringLiteral("b"));
        attempt->_goTo(1);
        attempt->_selectAnswer(QStringLiteral("a"));
        const QString draft = AttemptDraft::path(AttemptDraft::userKeyFor(profile), 4011, false);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(draft), 8000);

        // The close: the app's navigator goes, then the root view with every page, then the events
        // the pages left behind.
        const QString folder = f->dir.path();
        f->dir.setAutoRemove(false);
        f.reset();
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTest::qWait(20);
        }
        QVERIFY2(QFile::exists(draft), qPrintable(draft));
        QDir(folder).removeRecursively();
    }
};

KESTOVAR_TEST(DesktopCloseWalkTest)
#include "desktop_close_walk_test.moc"
