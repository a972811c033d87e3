/*
 * Plays the e-book download and the review question through real widgets: a host window, a
 * Navigator with one page, and a ScaffoldMessenger for notices. The navigator's depth tells
 * whether a dialog is open, and the visible texts tell which one. Download presenter, launcher and
 * messenger key are reached without a test-owned object, so init and cleanup set them around each
 * test.
 */
#include "app/controller/ebook_controller.h"
#include "app/controller/review_prompt_service.h"
#include "controller_fixture.h"
#include "platform/launcher/external_opener.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/scaffold_messenger.h"
#include "test_registry.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>

// The e-book download and review prompt as a student sees them in the root view.
class DownloadDialogsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_host;
    // Built on the host widget, so cleanup releases it before the host.
    std::unique_ptr<Navigator> m_navigator;
    ScaffoldMessenger *m_messenger = nullptr;

private slots:
    void init()
    {
        m_host = std::make_unique<QWidget>();
        m_host->resize(800, 600);
        m_host->show();
        m_navigator = std::make_unique<Navigator>(m_host.get());
        // The base page makes the resting depth 1, so a depth of 2 in the tests means exactly one
        // dialog is open.
        m_navigator->push(new QWidget, QStringLiteral("/page"));
        m_messenger = new ScaffoldMessenger(m_host.get());
        scaffoldMessengerKey.attach(m_messenger);
        EbookController::setDownloadPresenter(nullptr);
    }
    void cleanup()
    {
        // The launcher set in a test captures that test's local list by reference, so it must not
        // outlive the test. Qt Test runs cleanup even when a check has ended the test early.
        ExternalOpener::setLauncher({});
        m_navigator.reset();
        m_host.reset();
    }

    void successDialogOpensTheSavedFile()
    {
        ControllerFixture fixture;
        fixture.backend.on("GET", "/files/book.pdf", FakeResponse::text("%PDF-1.4 ok", 200, "application/pdf"));
        QList<QUrl> opened;
        // Records the address and reports success instead of starting another program.
        ExternalOpener::setLauncher([&](const QUrl &url) {
            opened << url;
            return true;
        });
        EbookController controller;
        QVERIFY(runToEnd(controller.startDownload(fixture.backend.url("files/book.pdf"), "Notes", "Book")));
        QCOMPARE(m_navigator->depth(), 2); // the progress dialog is gone, the success dialog is open
        const QStringList texts = visibleTexts(m_host.get());
        QVERIFY(texts.contains("Download Success!"));
        QVERIFY(texts.contains("PDF downloaded inside App successfully."));
        QVERIFY(!texts.contains("Downloading PDF..."));
        // The phone kit draws it: an icon, not a glyph, and no platform-styled push buttons.
        QVERIFY(!texts.contains(QString(QChar(0x2714))));

        auto *open = qobject_cast<QAbstractButton *>(findByText(m_host.get(), "Open"));
        QVERIFY(open);
        QVERIFY(!qobject_cast<QPushButton *>(open));
        QVERIFY(!qobject_cast<QPushButton *>(findByText(m_host.get(), "Done")));
        open->click();
        // One click both closes the dialog and opens the file. "Book" becomes the folder and
        // "Notes" the file name.
        QCOMPARE(m_navigator->depth(), 1);
        QCOMPARE(opened,
            QList<QUrl> { QUrl::fromLocalFile(StandardFolders::documents() + "/pdf_courses/Book/E-book/Notes.pdf") });
    }

    void failureShowsARedNotice()
    {
        ControllerFixture fixture;
        fixture.backend.on("GET", "/files/book.pdf", FakeResponse::text("gone", 404, "text/plain"));
        EbookController controller;
        QVERIFY(runToEnd(controller.startDownload(fixture.backend.url("files/book.pdf"), "Notes", "Book")));
        QCOMPARE(m_navigator->depth(), 1);
        // The student reads fixed words for the 404, not the body "gone" that the server sent.
        // Depth 1 shows that no dialog was left open.
        QCOMPARE(m_messenger->currentText(), QString("Download Failed\nThis PDF is no longer available."));
        QCOMPARE(m_messenger->currentBackground(), QColor(0xFFD32F2F));
    }

    void reviewQuestionAnswers()
    {
        ControllerFixture fixture;
        fixture.backend.onJson("POST", "/api/my-review-status", ControllerFixture::envelope(200, Json::object()));
        QPointer<QWidget> screen(m_navigator->currentPage());
        // The task stays pending while the question is open. The test therefore waits for the
        // dialog and clicks first; running the task to its end before that would wait for an
        // answer that never comes.
        auto prompt = ReviewPromptService::maybePrompt(screen, 11, QString(), "Test Series");
        QTRY_COMPARE(m_navigator->depth(), 2);
        QVERIFY(visibleTexts(m_host.get()).contains("How was this test series?"));
        auto *write = qobject_cast<QAbstractButton *>(findByText(m_host.get(), "Write Review"));
        QVERIFY(write);
        write->click();
        QVERIFY(runToEnd(std::move(prompt)));
        QCOMPARE(m_navigator->currentRouteName(), QString("WriteReviewScreen"));
        // The key joins the lower-cased type and the id: "Test Series" and 11 give test_series_11.
        QCOMPARE(Preferences::instance().getBool("review_prompt_test_series_11_done"), std::optional<bool>(true));
    }
};

KESTOVAR_TEST(DownloadDialogsTest)
#include "download_dialogs_test.moc"
