/*
 * Runs a downloads controller against a scripted local HTTP server and a temporary documents
 * folder, so real transfers happen without touching the user's own files. A typical test sets a
 * route, begins a transfer with start(), waits in waitIdle() and then compares three records of
 * the outcome: the files on disk, the JSON ledger read back from its file, and the rows the
 * controller publishes. Other tests plant a ledger or a file first, to stand for what an earlier
 * run left. The folder root, the snack presenter and the inactivity limit are shared by the whole
 * process, so init and cleanup set and undo them around each test.
 */
#include "app/desktop/media/downloads/downloaded_courses_controller.h"
#include "file_server_support.h"
#include "platform/json/json_values.h"
#include "platform/storage/standard_folders.h"
#include "test_helpers.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// A file that cannot be opened reads as the text "<missing>", so a comparison cannot mistake it
// for an empty file and the failure message shows the cause.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Creates the parent folders first, because QFile::open does not. The QFile closes when the helper
// returns, so the bytes are on disk before the caller's next step. QVERIFY leaves only this
// helper: the test is marked failed, but its own code runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Gives the same bytes for the same length, so a test can compare a saved file with a second look
// at its source. The pattern repeats every 251 bytes, a prime, so it never lines up with
// power-of-two buffers and a dropped or shifted chunk shows. Byte 8 is 248 and byte 9 is 279 % 251
// = 28.
QByteArray body(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        data[i] = static_cast<char>((i * 31) % 251);
    // Opens as an MP4 does: the transfer judges a video by its first bytes.
    if (bytes >= 8)
        data.replace(4, 4, "ftyp");
    return data;
}

ScriptedFileServer::Route routeOf(const QByteArray &data)
{
    ScriptedFileServer::Route route;
    route.body = data;
    return route;
}

// Reads the file afresh on each call, so it shows only what has reached the disk, not what is
// still queued. Text that does not parse, such as the "<missing>" of a ledger not yet written,
// counts as an empty ledger.
Json ledger()
{
    const std::optional<Json> parsed = parseJson(readFile(DownloadsLedger::metadataFile()));
    return parsed ? *parsed : Json::object();
}

// Compares every value by its text, so a number 100 is checked as "100". An absent key gives
// "<absent>", which keeps it apart from a key that holds an empty string.
QString text(const Json &entry, const char *key)
{
    return entry.contains(key) ? jsonTextForm(entry.at(key)) : QString("<absent>");
}

} // namespace

// One object serves the whole run. Qt Test calls init and cleanup around each test function and
// around each data row, so no row sees the files, ledger or requests of another.
class DownloadedCoursesControllerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<ScriptedFileServer> m_server;
    std::unique_ptr<DownloadedCoursesController> m_controller;
    // The messages shown to the user, in order, each as "ok title / message" or "error title /
    // message".
    QStringList m_snacks;

    QString videoPath(const QString &name = "lesson_720p.mp4") const
    {
        return StandardFolders::documents() + "/video_courses/Maths/Algebra/" + name;
    }

    // Returns the task id once the transfer has been set going, not once it has ended; call
    // waitIdle() before checking results. The folder in videoPath() has to agree with the course
    // and topic passed here. The query after the route lets a test see where the whole address is
    // kept and where it is shortened.
    QString start(const QString &route, const QString &name = "lesson_720p.mp4")
    {
        const QString path = videoPath(name);
        return runOrThrow(m_controller->startVideoDownload(name, path, "Maths", "720p", QFileInfo(path).path(),
            "Algebra", "Sets", m_server->url(route) + "?sig=SECRET", "Lesson"));
    }

    void waitIdle() { finishOrThrow(m_controller->whenIdle()); }

    // Hands out a copy, so a test can keep a row and use it after the controller has dropped it,
    // as the second retry in restartLeavesAFailedRowThatRetries does. An unknown id gives a
    // default row rather than a failure.
    DownloadTaskView rowOf(const QString &taskId) const
    {
        for (const DownloadTaskView &row : m_controller->downloadTasks.value()) {
            if (row.taskId == taskId)
                return row;
        }
        return {};
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        // The root moves before the controller is made, so whatever paths it works out lie in the
        // temporary folder.
        StandardFolders::setRoot(m_root->path());
        QDir().mkpath(StandardFolders::documents());
        m_server = std::make_unique<ScriptedFileServer>();
        m_controller = std::make_unique<DownloadedCoursesController>();
        m_snacks.clear();
        DownloadedCoursesController::setSnackPresenter([this](const QString &title, const QString &message, bool ok) {
            m_snacks << (ok ? "ok " : "error ") + title + " / " + message;
        });
    }
    void cleanup()
    {
        // Done here and not at the end of the stall test, because a failed check there returns
        // early and would leave its 300 ms limit on for the tests that follow.
        DownloadTransfer::setInactivityLimitForTests(0ms);
        // The presenter captured this object, so it must not outlive the run.
        DownloadedCoursesController::setSnackPresenter(nullptr);
        // The controller goes before the server its transfers talk to, and the folder root is
        // given up after both.
        m_controller.reset();
        m_server.reset();
        StandardFolders::setRoot(QString());
    }

    void downloadsEndToEnd()
    {
        const QByteArray data = body(3 * 1024 * 1024);
        m_server->setRoute("/v.mp4", routeOf(data));
        const QString id = start("/v.mp4");
        QVERIFY(id.startsWith("local_"));
        // When the start returns, the entry and the running row exist.
        const Json entry = ledger()[id.toStdString()];
        std::vector<std::string> keys;
        for (auto it = entry.begin(); it != entry.end(); ++it)
            keys.push_back(it.key());
        // Compares order as well as names. The order is not alphabetical, so the JSON type must
        // keep keys as they were inserted, through writing and parsing. A new key in the ledger
        // entry has to be added here at its place.
        QCOMPARE(keys,
            (std::vector<std::string> { "contentType", "fileName", "filePath", "videoTitle", "packageTitle", "topic",
                "subTopic", "sizeMB", "status", "progress", "sourceUrl", "quality", "savedDir", "downloadedAt",
                "backend", "taskId", "updatedAt" }));
        QCOMPARE(rowOf(id).status, DownloadTaskState::running);

        waitIdle();
        QCOMPARE(readFile(videoPath()), data);
        QVERIFY(!QFile::exists(videoPath() + ".part"));
        const Json done = ledger()[id.toStdString()];
        QCOMPARE(text(done, "status"), QString("complete"));
        QCOMPARE(text(done, "progress"), QString("100"));
        // The body is 3 * 1024 * 1024 bytes, so a megabyte here is 1048576 bytes: the ledger gives
        // two decimals, "3.00 MB", while the storage label below rounds to "3 MB".
        QCOMPARE(text(done, "sizeMB"), QString("3.00 MB"));
        // The ledger keeps the whole address for a retry; the sidecar a page shows does not.
        QVERIFY(text(done, "sourceUrl").endsWith("?sig=SECRET"));
        QVERIFY(!readFile(videoPath() + ".meta.json").contains("SECRET"));
        // A finished transfer leaves the task rows and turns up among the downloaded files
        // instead.
        QVERIFY(m_controller->downloadTasks.value().isEmpty());
        QCOMPARE(m_controller->downloadedFiles.value().size(), 1);
        QCOMPARE(m_controller->downloadedFiles.value().first().title, QString("Lesson"));
        QCOMPARE(m_controller->courses.value().size(), size_t(1));
        QCOMPARE(m_controller->totalStorageLabel(), QString("3 MB"));
    }

    // A link planted at the temporary name (dangling or not) is replaced: the lesson lands in the
    // library and nothing outside it changes.
    void aLinkAtThePartNameIsNotFollowed_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("dangling link") << true;
        QTest::newRow("live link") << false;
    }
    void aLinkAtThePartNameIsNotFollowed()
    {
        QFETCH(bool, dangling);
        const QByteArray data = body(256 * 1024);
        m_server->setRoute("/v.mp4", routeOf(data));
        const PlantedLink link(videoPath() + ".part", dangling);
        QVERIFY(link.isPlanted());
        start("/v.mp4");
        waitIdle();
        QVERIFY(link.outsideUnchanged());
        // Reading through a link would give the right bytes too, so the final name is checked to
        // be a file of its own.
        QVERIFY(!QFileInfo(videoPath()).isSymLink());
        QCOMPARE(readFile(videoPath()), data);
    }

    // A percentage is written when it is at least 5 above the last one written, or when it is 99.
    // From -1, 3 is only 4 above and is skipped, 4 is written, 8 is skipped and 9 is written. From
    // 95, 97 and 98 are skipped but 99 is written, twice if it comes twice.
    void progressWritePoints()
    {
        DownloadedCoursesController::Start start;
        // The lambda takes last by value, so each series starts from its own number, while
        // _onProgress moves it on after a write. Without that, 8 would be measured from -1 and
        // written as well.
        const auto writes = [&](int last, const QList<int> &percents) {
            QList<int> written;
            for (int percent : percents) {
                if (m_controller->_onProgress("local_1", start, percent, last))
                    written << percent;
            }
            return written;
        };
        QCOMPARE(writes(-1, { 0, 3, 4, 8, 9, 14 }), QList<int>({ 4, 9, 14 }));
        QCOMPARE(writes(95, { 97, 98, 99, 99 }), QList<int>({ 99, 99 }));
        QCOMPARE(writes(92, { 97, 98 }), QList<int>({ 97 }));
        // The ledger works through its queue in order, so waiting for this removal, which matches
        // nothing, waits for the progress merges too.
        finishOrThrow(DownloadsLedger::instance().removeTask("none")); // queued after the merges
        // The last merge wins, even over a higher number: 97 from the third series replaces the 99
        // of the second.
        QCOMPARE(text(ledger()["local_1"], "progress"), QString("97"));
    }

    // Every way a transfer can come out wrong ends as a failed row; nothing is saved.
    void incompleteTransfersFail_data()
    {
        // The rows share one body of 300000 bytes. A stopAfter of -1 leaves it uncut, and another
        // value is the number of bytes sent before the server stops. An announced length of -2
        // marks the rows whose answer carries no length.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<qint64>("stopAfter");
        QTest::addColumn<QByteArray>("extraHeaders");
        QTest::addColumn<QString>("error");
        QTest::newRow("404") << 404 << QByteArray("video/mp4") << qint64(-1) << qint64(-1) << QByteArray()
                             << "The server answered HTTP 404.";
        QTest::newRow("302 without a target") << 302 << QByteArray("video/mp4") << qint64(-1) << qint64(-1)
                                              << QByteArray() << "The server answered HTTP 302.";
        QTest::newRow("302 to another scheme is not followed")
            << 302 << QByteArray("video/mp4") << qint64(-1) << qint64(-1)
            << QByteArray("Location: ftp://127.0.0.1/x.mp4\r\n") << "The server answered HTTP 302.";
        QTest::newRow("206 without a range") << 206 << QByteArray("video/mp4") << qint64(-1) << qint64(-1)
                                             << QByteArray() << "The server answered HTTP 206.";
        QTest::newRow("web page") << 200 << QByteArray("text/html; charset=utf-8") << qint64(-1) << qint64(-1)
                                  << QByteArray() << "The server sent a web page instead of the file.";
        // Only 100000 of the 300000 bytes arrive, so the length announced is not met.
        QTest::newRow("closed early") << 200 << QByteArray("video/mp4") << qint64(-1) << qint64(100000) << QByteArray()
                                      << "The server closed the connection early.";
        // Closed by the server with no length, no range support and boxes that do not add up: the end
        // of the body is not proven.
        QTest::newRow("no length, end not proven") << 200 << QByteArray("video/mp4") << qint64(-2) << qint64(-1)
                                                   << QByteArray() << "The server closed the connection early.";
        QTest::newRow("no length, empty") << 200 << QByteArray("video/mp4") << qint64(-2) << qint64(0) << QByteArray()
                                          << "The server sent an empty file.";
    }
    void incompleteTransfersFail()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(qint64, announced);
        QFETCH(qint64, stopAfter);
        QFETCH(QByteArray, extraHeaders);
        ScriptedFileServer::Route route;
        route.status = status;
        // An MP4 box starts with its size in four big-endian bytes. Here they are 0, 31, 62 and
        // 93, which claims 2047581 bytes, far more than the 300000 sent, so the boxes cannot prove
        // where the file ends.
        route.body = body(300000);
        route.contentType = contentType;
        route.announcedLength = announced;
        route.stopAfter = stopAfter;
        route.extraHeaders = extraHeaders;
        m_server->setRoute("/v.mp4", route);
        const QString id = start("/v.mp4");
        waitIdle();
        QVERIFY(!QFile::exists(videoPath()));
        QVERIFY(!QFile::exists(videoPath() + ".part"));
        const Json entry = ledger()[id.toStdString()];
        QCOMPARE(text(entry, "status"), QString("failed"));
        QCOMPARE(text(entry, "progress"), QString("0"));
        QTEST(text(entry, "error"), "error");
        QCOMPARE(rowOf(id).status, DownloadTaskState::failed);
        QVERIFY(m_controller->downloadedFiles.value().isEmpty());
    }

    void stalledTransferFails()
    {
        // Has to be set before the start. The server sends 65536 of 500000 bytes and then stays
        // silent with the connection open, so only this limit can end the transfer.
        DownloadTransfer::setInactivityLimitForTests(300ms);
        ScriptedFileServer::Route route = routeOf(body(500000));
        route.stopAfter = 65536;
        route.stallAtStop = true;
        m_server->setRoute("/v.mp4", route);
        const QString id = start("/v.mp4");
        waitIdle();
        QCOMPARE(text(ledger()[id.toStdString()], "error"), QString("The download stalled."));
        QVERIFY(!QFile::exists(videoPath() + ".part"));
    }

    // The lesson is saved under the path given to start(), not under the name in the redirect's
    // target. The target is a full http address on the same server, unlike the ftp one that
    // incompleteTransfersFail expects to be refused.
    void redirectsAreFollowedWithinTheSameSafety()
    {
        const QByteArray data = body(200000);
        ScriptedFileServer::Route redirect;
        redirect.status = 302;
        redirect.extraHeaders = "Location: " + m_server->url("/real.mp4").toUtf8() + "\r\n";
        m_server->setRoute("/v.mp4", redirect);
        m_server->setRoute("/real.mp4", routeOf(data));
        start("/v.mp4");
        waitIdle();
        QCOMPARE(readFile(videoPath()), data);
    }

    void cancelEndsAsCancelledIssue()
    {
        ScriptedFileServer::Route route = routeOf(body(300000));
        // The held answer keeps the transfer from finishing before the cancel reaches it.
        route.hold = true;
        m_server->setRoute("/v.mp4", route);
        const QString id = start("/v.mp4");
        finishOrThrow(m_controller->cancelDownload(rowOf(id)));
        waitIdle();
        const Json entry = ledger()[id.toStdString()];
        QCOMPARE(text(entry, "status"), QString("cancelled"));
        QCOMPARE(text(entry, "progress"), QString("0"));
        QCOMPARE(text(entry, "error"), QString("Download cancelled"));
        QVERIFY(!QFile::exists(videoPath() + ".part"));
        QCOMPARE(rowOf(id).status, DownloadTaskState::cancelled);
        // The cancelled row is the only sign: neither the cancel nor the transfer's end shows a
        // message.
        QVERIFY(m_snacks.isEmpty());
    }

    void samePathTwiceJoinsTheRunningTransfer()
    {
        ScriptedFileServer::Route route = routeOf(body(300000));
        route.hold = true;
        m_server->setRoute("/v.mp4", route);
        const QString first = start("/v.mp4");
        // Waits until the first transfer has opened its part file, so the second start meets one
        // that is truly under way. That start must return the first id and leave the part file and
        // the single ledger entry alone.
        QTRY_VERIFY(QFile::exists(videoPath() + ".part"));
        QCOMPARE(start("/v.mp4"), first);
        QVERIFY(QFile::exists(videoPath() + ".part"));
        QCOMPARE(ledger().size(), size_t(1));
        // Released only once the server holds the request.
        QTRY_COMPARE(m_server->requestCount("/v.mp4"), 1);
        m_server->release();
        waitIdle();
        QCOMPARE(text(ledger()[first.toStdString()], "status"), QString("complete"));
    }

    void restartLeavesAFailedRowThatRetries()
    {
        // What a crash mid-transfer leaves behind: a "downloading" entry and a stale part file.
        const QByteArray data = body(100000);
        m_server->setRoute("/v.mp4", routeOf(data));
        writeFile(videoPath() + ".part", "stale");
        Json entry = Json::object();
        entry["contentType"] = "video";
        entry["fileName"] = "lesson_720p.mp4";
        entry["filePath"] = videoPath().toStdString();
        entry["videoTitle"] = "Lesson";
        entry["topic"] = "Sets";
        entry["status"] = "downloading";
        entry["progress"] = 40;
        entry["sourceUrl"] = m_server->url("/v.mp4").toStdString();
        entry["backend"] = DownloadedCoursesController::backendMarker;
        writeFile(DownloadsLedger::metadataFile(), QByteArray::fromStdString(dumpJson(Json { { "local_1", entry } })));

        // The entry says "downloading", but this new controller runs no transfer for it, so the
        // row comes out as failed and keeps the 40 percent it had reached.
        finishOrThrow(m_controller->refreshDownloadTasks());
        const DownloadTaskView row = rowOf("local_1");
        QCOMPARE(row.status, DownloadTaskState::failed);
        QCOMPARE(row.progress, 40);
        finishOrThrow(m_controller->retryDownload(row));
        QCOMPARE(m_snacks, QStringList({ "ok Retry started / lesson_720p.mp4" }));
        waitIdle();
        // The planted "stale" bytes must not end up in the lesson, neither in front of it nor in
        // its place.
        QCOMPARE(readFile(videoPath()), data);
        const Json after = ledger();
        // A retry makes a new entry under a new id and drops the old one, so the ledger still
        // holds one entry, with the title carried over.
        QVERIFY(!after.contains("local_1"));
        QCOMPARE(after.size(), size_t(1));
        QCOMPARE(text(after.begin().value(), "videoTitle"), QString("Lesson"));

        // The entry is gone now: a second retry of the old row fails with the Part's words.
        finishOrThrow(m_controller->retryDownload(row));
        QCOMPARE(m_snacks.last(), QString("error Retry failed / Exception: Download metadata not found."));
    }

    void ledgerPathsOutsideTheLibraryAreRefused()
    {
        // As text this path begins with the library folder, yet it resolves to victim.mp4 in the
        // documents folder above it. A check on the beginning of the text alone would let it
        // through.
        const QString outside = StandardFolders::documents() + "/video_courses/../victim.mp4";
        writeFile(StandardFolders::documents() + "/victim.mp4.part", "keep");
        Json entry = Json::object();
        entry["contentType"] = "video";
        entry["filePath"] = outside.toStdString();
        entry["status"] = "failed";
        entry["sourceUrl"] = m_server->url("/v.mp4").toStdString();
        writeFile(DownloadsLedger::metadataFile(), QByteArray::fromStdString(dumpJson(Json { { "local_1", entry } })));
        finishOrThrow(m_controller->refreshDownloadTasks());
        const DownloadTaskView row = rowOf("local_1");
        QCOMPARE(row.filePath, outside);
        finishOrThrow(m_controller->retryDownload(row));
        QCOMPARE(m_snacks.last(),
            QString("error Retry failed / Exception: This file cannot be saved outside the "
                    "offline library."));
        // Writes the entry again, so the removal starts from the same ledger whatever the refused
        // retry did to it.
        writeFile(DownloadsLedger::metadataFile(), QByteArray::fromStdString(dumpJson(Json { { "local_1", entry } })));
        finishOrThrow(m_controller->removeDownloadTask(row));
        // Removing a task clears its ledger entry but leaves the part file beside a path outside
        // the library.
        QCOMPARE(readFile(StandardFolders::documents() + "/victim.mp4.part"), QByteArray("keep"));
        QVERIFY(!ledger().contains("local_1"));
        // The retry was refused before any request went out.
        QCOMPARE(m_server->requestCount("/v.mp4"), 0);
    }

    void purgeDuringTwoDownloads()
    {
        ScriptedFileServer::Route route = routeOf(body(300000));
        route.hold = true;
        m_server->setRoute("/a.mp4", route);
        m_server->setRoute("/b.mp4", route);
        // Gives the purge something to remove besides videos. Its three bytes already count as
        // more than 0 MB, so the zero checked after the purge means something.
        writeFile(StandardFolders::documents() + "/pdf_courses/C/x.pdf", "pdf");
        finishOrThrow(m_controller->calculateStorageUsed());
        QVERIFY(m_controller->pdfStorageMB.value() > 0);
        // Both answers are held, so both transfers are still running when the purge begins.
        const QString a = start("/a.mp4", "a.mp4");
        const QString b = start("/b.mp4", "b.mp4");
        QCOMPARE(m_controller->downloadTasks.value().size(), 2);
        finishOrThrow(m_controller->purgeOfflineLibrary());
        // The cancelled transfers may already show as issues; none runs any more.
        for (const DownloadTaskView &row : m_controller->downloadTasks.value())
            QVERIFY(!DownloadTaskView::isActive(row.status));
        QVERIFY(m_controller->downloadedFiles.value().isEmpty());
        QVERIFY(m_controller->courses.value().empty());
        QCOMPARE(m_controller->videoStorageMB.value(), 0.0);
        QCOMPARE(m_controller->pdfStorageMB.value(), 0.0);
        // The purge waited for both transfers to stop; the next rebuild of the rows shows them.
        waitIdle();
        finishOrThrow(m_controller->refreshDownloadTasks());
        QCOMPARE(rowOf(a).status, DownloadTaskState::cancelled);
        QCOMPARE(rowOf(b).status, DownloadTaskState::cancelled);
        QVERIFY(!QFileInfo::exists(StandardFolders::documents() + "/pdf_courses/C/x.pdf"));
    }

    void storageLabel_data()
    {
        QTest::addColumn<double>("megabytes");
        QTest::addColumn<QString>("label");
        QTest::newRow("zero") << 0.0 << "0 MB";
        // The unit is chosen before rounding: 1023.6 is below 1024, so it stays in megabytes and
        // rounds up to "1024 MB". From 1024 on, the value is divided by 1024 and given one
        // decimal, so 1536 becomes "1.5 GB".
        QTest::newRow("just below a GB") << 1023.6 << "1024 MB";
        QTest::newRow("one GB") << 1024.0 << "1.0 GB";
        QTest::newRow("above") << 1536.0 << "1.5 GB";
    }
    void storageLabel()
    {
        QFETCH(double, megabytes);
        QTEST(DownloadedCoursesController::storageLabel(megabytes), "label");
    }

    void trackingStaysSilentAndDecodesMessages()
    {
        // Making the controller in init must not have started the tracking service.
        QVERIFY(!DownloadTrackingService::instance().isInitialized());
        // A message is an id, a status code and a percentage, in that order; code 3 means
        // complete. A missing percentage, an empty id, an unknown code such as 9 or a code sent as
        // text each give no event.
        const auto event = DownloadTrackingService::decodeMessage({ "id", 3, 100 });
        QVERIFY(event && event->status == DownloadTaskState::complete && event->progress == 100);
        QVERIFY(!DownloadTrackingService::decodeMessage({ "id", 3 }));
        QVERIFY(!DownloadTrackingService::decodeMessage({ "", 3, 100 }));
        QVERIFY(!DownloadTrackingService::decodeMessage({ "id", 9, 50 }));
        QVERIFY(!DownloadTrackingService::decodeMessage({ "id", "3", 50 }));
    }
};

KESTOVAR_TEST(DownloadedCoursesControllerTest)
#include "downloads_controller_test.moc"
