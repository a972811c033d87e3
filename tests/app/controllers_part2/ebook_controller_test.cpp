/*
 * Drives EbookController through PDF downloads and list loads against a fake backend, then checks
 * the files, ledger entries and messages left behind. A recording presenter is installed before a
 * test and removed after it, so the order of progress, close and final message can be compared as
 * a list of strings. savedPath() is the target several download tests share, built from the
 * sanitized title and book name that names() pins down. Results are read back from disk through
 * readFile() and ledger() instead of being asked of the controller. The last test turns to the
 * catalogue: how purchases mark rows and how a malformed page is handled.
 */
#include "app/controller/ebook_controller.h"
#include "app/desktop/media/downloads/downloads_ledger.h"
#include "controllers_part2_support.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Records what the student would see of a download.
struct RecordingPresenter : EbookDownloadPresenter {
    // One string per call in call order. The final message carries its argument after a space, as
    // in "failure This PDF address cannot be downloaded.", so a single list comparison checks
    // order, count and text.
    QStringList events;
    void showProgress() override { events << QStringLiteral("progress"); }
    void closeProgress() override { events << QStringLiteral("close"); }
    void showSuccess(const QString &path) override { events << QStringLiteral("success ") + path; }
    void showFailure(const QString &description) override { events << QStringLiteral("failure ") + description; }
};

// Gives empty bytes when the file can't be opened, so a missing file and an empty one look the
// same here. Tests that need the difference use QFile::exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the ledger anew from disk on each call, so it sees what was really written. When the
// content doesn't parse, the result is an empty object, which means ledger().empty() holds both
// for a ledger without entries and for one that can't be read.
Json ledger()
{
    const std::optional<Json> parsed = parseJson(readFile(DownloadsLedger::metadataFile()));
    return parsed ? *parsed : Json::object();
}

} // namespace

// Qt Test runs the private slots as tests and pairs names() with names_data() by the suffix.
// savedPath() stands outside the slots section and so isn't run as a test.
class EbookControllerTest : public QObject
{
    Q_OBJECT

    std::shared_ptr<RecordingPresenter> m_presenter;

    // The path expected for the title "Unit 1: Notes/Part A" in the book "My Book". It is spelled
    // out by hand and not built with sanitizeName(), so a change in the naming rules shows up as a
    // failure here.
    QString savedPath() const
    {
        return StandardFolders::documents() + QStringLiteral("/pdf_courses/My_Book/E-book/Unit_1__Notes_Part_A.pdf");
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so events start
    // empty every time and no row sees the messages of the one before.
    void init()
    {
        m_presenter = std::make_shared<RecordingPresenter>();
        EbookController::setDownloadPresenter(m_presenter);
    }
    // The presenter is set through a static call and would outlive the test object's use of it.
    // Clearing it keeps later tests from writing into this recorder.
    void cleanup() { EbookController::setDownloadPresenter(nullptr); }

    // Each row gives a raw name, then the expected result as a file name and as a folder name. The
    // two differ for names made only of dots and for empty ones.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("folder");
        // The colon and the blank after it each become an underscore, hence the double one in
        // "Unit_1__Notes". Runs aren't merged.
        QTest::newRow("separators and blanks") << "Unit 1: Notes/Part A"
                                               << "Unit_1__Notes_Part_A"
                                               << "Unit_1__Notes_Part_A";
        QTest::newRow("all nine characters") << "a/b\\c:d*e?f\"g<h>i|j"
                                             << "a_b_c_d_e_f_g_h_i_j"
                                             << "a_b_c_d_e_f_g_h_i_j";
        // 0xa0 is the no-break space. It stays as it is, unlike the plain blank in the first row.
        QTest::newRow("other white space stays")
            << QString("a") + QChar(0xa0) + "b" << QString("a") + QChar(0xa0) + "b" << QString("a") + QChar(0xa0) + "b";
        // The NUL is added as a QChar because a C string literal would end at it. The tab is
        // dropped too and doesn't turn into an underscore, although it is white space.
        QTest::newRow("control characters dropped") << QString("a") + QChar(0) + "b\tc"
                                                    << "abc"
                                                    << "abc";
        // ".." would name the parent directory if used as a folder. The folder form replaces both
        // dots, while the file form comes down to a single underscore.
        QTest::newRow("dots-only folder") << ".."
                                          << "_"
                                          << "__";
        QTest::newRow("empty title") << ""
                                     << "_"
                                     << "Untitled";
        // 249 letters and ".pdf" make 253 bytes. The result is 196 + 4 = 200 bytes: the stem is
        // shortened and the extension kept whole.
        QTest::newRow("253 bytes keep .pdf")
            << QString(249, QLatin1Char('a')) + ".pdf" << QString(196, QLatin1Char('a')) + ".pdf"
            << QString(196, QLatin1Char('a')) + ".pdf";
        // This letter takes three bytes in UTF-8, so the input is 84 * 3 + 4 = 256 bytes. 65
        // letters give 195 + 4 = 199 bytes, while 66 would give 202 and pass the 200 of the row
        // above. The cut falls between letters, so no broken sequence is left at the end.
        QTest::newRow("Tamil cut at a character")
            << QString(QChar(0x0BA4)).repeated(84) + ".pdf" << QString(QChar(0x0BA4)).repeated(65) + ".pdf"
            << QString(QChar(0x0BA4)).repeated(65) + ".pdf";
        // Leading dots alone aren't a reason to change a name. Only the row without any other
        // character is rewritten.
        QTest::newRow("dots with a letter stay") << "..a"
                                                 << "..a"
                                                 << "..a";
    }
    void names()
    {
        QFETCH(QString, name);
        // QTEST compares the result with the named column of the current row, so the expected
        // values need no QFETCH.
        QTEST(EbookController::sanitizeName(name), "file");
        QTEST(EbookController::sanitizeFolderName(name), "folder");
    }

    void validPdfIsSavedAndRecorded()
    {
        ControllerFixture fixture;
        // 9 + 200000 + 6 = 200015 bytes, with a PDF header and end mark around the filler. The
        // size is used again below for the sizeMB label.
        const QByteArray pdf = "%PDF-1.4\n" + QByteArray(200000, 'x') + "\n%%EOF";
        fixture.backend.on("GET", "/files/book.pdf", FakeResponse::text(pdf, 200, "application/pdf"));
        EbookController controller;
        const QString url = fixture.backend.url(QStringLiteral("files/book.pdf"));
        QVERIFY(
            runToEnd(controller.startDownload(url, QStringLiteral("Unit 1: Notes/Part A"), QStringLiteral("My Book"))));

        // The progress display must be closed before the success message comes, and the message
        // names the final path.
        QCOMPARE(m_presenter->events, QStringList({ "progress", "close", "success " + savedPath() }));
        QCOMPARE(readFile(savedPath()), pdf);
        // The .part file beside the target must be gone once the download has ended.
        QVERIFY(!QFile::exists(savedPath() + ".part"));
        // A plain GET: no bearer token goes to the file host.
        QVERIFY(!fixture.backend.requestsTo("/files/book.pdf").first().hasHeader("authorization"));

        // The ledger is keyed by a task id derived from the saved path. The entry holds both forms
        // of the title: fileName is the sanitized one, videoTitle and packageTitle are the text as
        // passed in.
        const Json entries = ledger();
        QCOMPARE(entries.size(), size_t(1));
        const std::string taskId = DownloadsLedger::pdfTaskId(savedPath()).toStdString();
        // This has to pass before the lookup below, since entries is const and a missing key can't
        // be added by reading it.
        QVERIFY(entries.contains(taskId));
        const Json &entry = entries[taskId];
        QVERIFY(entry["taskId"] == Json(taskId));
        QVERIFY(entry["contentType"] == Json("pdf"));
        QVERIFY(entry["fileName"] == Json("Unit_1__Notes_Part_A.pdf"));
        QVERIFY(entry["filePath"] == Json(savedPath().toStdString()));
        QVERIFY(entry["videoTitle"] == Json("Unit 1: Notes/Part A"));
        QVERIFY(entry["packageTitle"] == Json("My Book"));
        QVERIFY(entry["topic"] == Json("E-book"));
        QVERIFY(entry["subTopic"] == Json("E-book"));
        QVERIFY(entry["sizeMB"] == Json(DownloadsLedger::sizeLabel(pdf.size()).toStdString()));
        QVERIFY(entry["status"] == Json("complete"));
        QVERIFY(entry["sourceUrl"] == Json(url.toStdString()));

        // The same PDF again replaces the file and its entry.
        const QByteArray second = "%PDF-1.7 second";
        // Setting the route again changes the reply for the same address. The new body is 15 bytes
        // against 200015 before, so any rest of the old file would show in the comparison.
        fixture.backend.on("GET", "/files/book.pdf", FakeResponse::text(second, 200, "application/pdf"));
        QVERIFY(
            runToEnd(controller.startDownload(url, QStringLiteral("Unit 1: Notes/Part A"), QStringLiteral("My Book"))));
        QCOMPARE(readFile(savedPath()), second);
        // Same title and book give the same path and so the same task id. The count stays at one
        // because the entry is overwritten.
        QCOMPARE(ledger().size(), size_t(1));
    }

    // The 403 row has a body that begins like a PDF, so the status must decide there. The HTML row
    // has status 200, so a good status alone isn't enough either. The 500 row expects the status
    // number inside the message.
    void rejectedRepliesSaveNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::newRow("HTML page") << 200 << QByteArray("<html>Sign in</html>")
                                   << "The server did not return a valid PDF. Please try again.";
        QTest::newRow("403") << 403 << QByteArray("%PDF-1.4 denied")
                             << "PDF access expired or was denied. Return to the course and try again.";
        QTest::newRow("500") << 500 << QByteArray("oops") << "The PDF could not be loaded (HTTP 500).";
    }
    void rejectedRepliesSaveNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ControllerFixture fixture;
        fixture.backend.on("GET", "/files/book.pdf", FakeResponse::text(body, status, "text/html"));
        EbookController controller;
        QVERIFY(runToEnd(controller.startDownload(fixture.backend.url(QStringLiteral("files/book.pdf")),
            QStringLiteral("Unit 1: Notes/Part A"), QStringLiteral("My Book"))));
        QFETCH(QString, failure);
        // A failed download closes the progress display first as well, so the student never sees
        // the message under a running progress.
        QCOMPARE(m_presenter->events, QStringList({ "progress", "close", "failure " + failure }));
        QVERIFY(!QFile::exists(savedPath()));
        QVERIFY(!QFile::exists(savedPath() + ".part"));
        // Nothing may be recorded for a refused reply, or the ledger would name a file that
        // doesn't exist.
        QVERIFY(ledger().empty());
    }

    void onlyWebAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("local file") << "file:///etc/passwd";
        QTest::newRow("ftp") << "ftp://127.0.0.1/a.pdf";
        QTest::newRow("no host") << "https:///a.pdf";
        QTest::newRow("not an address") << "a.pdf";
    }
    void onlyWebAddressesAreFetched()
    {
        QFETCH(QString, url);
        ControllerFixture fixture;
        EbookController controller;
        QVERIFY(runToEnd(controller.startDownload(url, QStringLiteral("a"), QStringLiteral("b"))));
        QCOMPARE(m_presenter->events,
            QStringList({ "progress", "close", "failure This PDF address cannot be downloaded." }));
        // Not even the download folder may exist, which shows that the address is refused before
        // anything is created on disk.
        QVERIFY(!QDir(StandardFolders::documents() + "/pdf_courses").exists());
    }

    void savedNameMatchesTheRecordedName()
    {
        ControllerFixture fixture;
        fixture.backend.on("GET", "/files/book.pdf", FakeResponse::text("%PDF-1.4 ok", 200, "application/pdf"));
        EbookController controller;
        // The NUL must go from the file name and from the recorded name alike. If only one side
        // dropped it, the ledger would point to a file under another name.
        const QString title = QString("a") + QChar(0) + "b";
        QVERIFY(runToEnd(controller.startDownload(fixture.backend.url(QStringLiteral("files/book.pdf")), title, "")));
        // The empty book title passed above becomes the folder "Untitled", as in the "empty title"
        // row of names_data().
        const QString saved = StandardFolders::documents() + "/pdf_courses/Untitled/E-book/ab.pdf";
        QCOMPARE(m_presenter->events, QStringList({ "progress", "close", "success " + saved }));
        QVERIFY(QFile::exists(saved));
        // Taken as a copy, because ledger() returns a temporary and a reference into it would
        // dangle after this statement.
        const Json entry = ledger()[DownloadsLedger::pdfTaskId(saved).toStdString()];
        QVERIFY(entry["fileName"] == Json("ab.pdf"));
    }

    void linkedBookFolderCannotLeadOutside()
    {
        ControllerFixture fixture;
        fixture.backend.on("GET", "/files/book.pdf", FakeResponse::text("%PDF-1.4 ok", 200, "application/pdf"));
        // This folder lies within the documents folder but beside the download folder, so being
        // somewhere under documents isn't enough to be accepted.
        const QString outside = StandardFolders::documents() + "/elsewhere";
        QVERIFY(QDir().mkpath(outside));
        // The download folder must exist before the link is made, as QFile::link doesn't create
        // parent folders. The link is named "My_Book", the sanitized form of "My Book", so it sits
        // exactly where the book's folder would go.
        QVERIFY(QDir().mkpath(EbookController::downloadRoot()));
        QVERIFY(QFile::link(outside, EbookController::downloadRoot() + "/My_Book"));
        EbookController controller;
        QVERIFY(runToEnd(controller.startDownload(fixture.backend.url(QStringLiteral("files/book.pdf")),
            QStringLiteral("Unit 1: Notes/Part A"), QStringLiteral("My Book"))));
        QCOMPARE(m_presenter->events,
            QStringList({ "progress", "close", "failure This PDF cannot be saved under that name." }));
        // The folder behind the link must stay empty, which also rules out a leftover .part file
        // there.
        QVERIFY(QDir(outside).isEmpty());
        QVERIFY(ledger().empty());
    }

    void failedLedgerWriteRemovesTheFile()
    {
        ControllerFixture fixture;
        fixture.backend.on("GET", "/files/book.pdf", FakeResponse::text("%PDF-1.4 ok", 200, "application/pdf"));
        // A folder where the ledger file should be: it can be neither read nor replaced.
        QVERIFY(QDir().mkpath(DownloadsLedger::metadataFile()));
        EbookController controller;
        QVERIFY(runToEnd(controller.startDownload(fixture.backend.url(QStringLiteral("files/book.pdf")),
            QStringLiteral("Unit 1: Notes/Part A"), QStringLiteral("My Book"))));
        // Three events again: progress, close and one failure. The wording of the failure is left
        // open here.
        QCOMPARE(m_presenter->events.size(), 3);
        QVERIFY(m_presenter->events.last().startsWith("failure "));
        // A saved PDF without a ledger entry would be a file the downloads list doesn't know of,
        // so the file is taken back when recording fails.
        QVERIFY(!QFile::exists(savedPath()));
    }

    void catalogueRowsWithoutIdMatchNoPurchase()
    {
        ControllerFixture fixture;
        // One purchase has a null id and one has id 5. The catalogue below answers with id 5
        // marked as not purchased and with a row that has no id at all.
        Json purchased
            = Json { { "data", Json::array({ Json { { "id", nullptr } }, Json { { "id", 5 } } }) }, { "total", 2 } };
        fixture.backend.onJson("GET", "/api/purchase-ebook-list", ControllerFixture::envelope(200, purchased));
        Json rows
            = Json { { "data", Json::array({ Json { { "id", 5 }, { "purchase_or_not", false } }, Json::object() }) },
                  { "total", 2 } };
        fixture.backend.onJson("POST", "/api/ebook-list", ControllerFixture::envelope(200, rows));
        EbookController controller;
        QVERIFY(runToEnd(controller.loadEbooksWithPurchasedStatus(0)));
        QCOMPARE(controller.purchasedEbookList.size(), 2);
        QCOMPARE(controller.ebookList.size(), 2);
        // The reply said false, but id 5 is among the purchases, and that wins.
        QCOMPARE(controller.ebookList[0].purchase_or_not, std::optional<bool>(true));
        // The row without id must not be paired with the purchase whose id is null. Its flag stays
        // unset, which is different from false.
        QCOMPARE(controller.ebookList[1].purchase_or_not, std::optional<bool>());
        QVERIFY(!controller.isLoading);

        // A page without data.total fails with a notice and keeps the rows.
        fixture.backend.onJson(
            "POST", "/api/ebook-list", ControllerFixture::envelope(200, Json { { "data", Json::array() } }));
        QVERIFY(runToEnd(controller.getEbookList(1)));
        // The two rows from the earlier load are still there, and exactly one error notice was
        // raised.
        QCOMPARE(controller.ebookList.size(), 2);
        QCOMPARE(fixture.errors.size(), 1);
    }
};

KESTOVAR_TEST(EbookControllerTest)
#include "ebook_controller_test.moc"
