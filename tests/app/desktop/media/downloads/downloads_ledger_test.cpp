/*
 * Drives the downloads ledger, a JSON file with one entry per download, against real files in a
 * temporary folder and compares much of what lands on disk byte for byte. Each test runs between
 * init and cleanup, which give it its own folder and a fake clock, so paths and timestamps are
 * known in advance, while the ledger object itself is shared. Ledger calls return coroutine tasks,
 * and run or runTask turns the event loop until one ends. The later tests queue several tasks
 * without waiting and check that the lock lets them take effect in the order asked.
 */
#include "app/desktop/media/downloads/downloads_ledger.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/storage/standard_folders.h"
#include "test_helpers.h"
#include "test_registry.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Gives a marker rather than empty bytes when the file cannot be opened, so a failed comparison
// tells a missing ledger from an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failing QVERIFY leaves only this helper: the calling test is marked as failed but runs on. The
// bytes are flushed when the local QFile is destroyed, so they are on disk once the call returns.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Turns a task without a value into one that yields true, so run can tell a finished task from a
// timed-out one by the truth of runTask's result. An exception in the inner task passes through
// the co_await.
QCoro::Task<bool> finished(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

// Runs a task without a value to its end on the event loop; its failure is rethrown here.
void run(QCoro::Task<> task, int timeoutMs = 5000)
{
    if (!runTask(finished(std::move(task)), timeoutMs))
        throw std::runtime_error("the task did not finish in time");
}

// The wildcard stands for the time suffix of a backup, so this finds copies without knowing when
// they were made.
QStringList backups()
{
    return QDir(StandardFolders::documents()).entryList({ "downloads_metadata.json.corrupt-*" }, QDir::Files);
}

} // namespace

class DownloadsLedgerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    // Owned here while Clock uses it as the current instance, so it must be uninstalled before it
    // is destroyed.
    std::unique_ptr<FakeClock> m_clock;
    // One instance serves all tests in the process. They stay apart because its files are looked
    // up under the folder that init sets.
    DownloadsLedger &ledger = DownloadsLedger::instance();

private slots:
    // The root is set before documents() is asked for, as the path depends on it, and the folder
    // is made because a new temporary directory is empty. The clock starts at 14:05:07.250 and is
    // moved with advance, which is why the expected timestamps below can be written out in full.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        StandardFolders::setRoot(m_root->path());
        QDir().mkpath(StandardFolders::documents());
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7, 250)));
        m_clock->install();
    }

    // Undoes init from the outside in: the global clock and root are cleared first, and only then
    // are the clock object and the directory they referred to destroyed.
    void cleanup()
    {
        Clock::setInstance(nullptr);
        m_clock.reset();
        StandardFolders::setRoot(QString());
        m_root.reset();
    }

    void pdfEntryHasItsIdKeysAndOrder()
    {
        const QString path = StandardFolders::documents() + "/pdf_courses/Book ü/E-book/notes.pdf";
        run(saveDownloadMetadata(
            "notes.pdf", path, 1572864, "Book ü", "https://host/notes.pdf", "E-book", "E-book", "Notes"));
        const QString id = "local_pdf_" + QString::fromLatin1(path.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
        // Base64 turns three bytes into four characters and pads an incomplete last group with
        // '=', so an id without padding is right only when the path's length in UTF-8 bytes
        // divides by three.
        QVERIFY(id.endsWith('=') || path.toUtf8().size() % 3 == 0); // padding is kept
        // The comparison is on bytes, so it also fixes the order of the keys, the compact spacing,
        // the ü written as plain UTF-8 rather than an escape, and the explicit nulls. The size
        // comes from 1572864 / 1048576 = 1.5, written with two decimals as "1.50 MB".
        const QByteArray expected = "{\"" + id.toUtf8() + "\":{\"taskId\":\"" + id.toUtf8()
            + "\",\"contentType\":\"pdf\",\"fileName\":\"notes.pdf\",\"filePath\":\"" + path.toUtf8()
            + "\",\"videoTitle\":\"Notes\",\"packageTitle\":\"Book ü\",\"topic\":\"E-book\",\"subTopic\":\"E-book\","
              "\"sizeMB\":\"1.50 "
              "MB\",\"status\":\"complete\",\"progress\":100,\"sourceUrl\":\"https://host/notes.pdf\","
              "\"quality\":null,\"savedDir\":null,\"downloadedAt\":\"2026-03-09T14:05:07.250\","
              "\"updatedAt\":\"2026-03-09T14:05:07.250\"}}";
        QCOMPARE(readAll(DownloadsLedger::metadataFile()), expected);
        QVERIFY(DownloadsLedger::metadataFile().endsWith("/downloads_metadata.json"));
    }

    // The id is derived from the path alone, so a second save with another title and size meets
    // the same entry. The "last" entry is added in between to show that the replaced entry keeps
    // its third place instead of moving to the end.
    void savingTheSamePathTwiceReplacesItsEntryInPlace()
    {
        writeAll(DownloadsLedger::metadataFile(), R"({"first":{"status":"queued"},"other":[1]})");
        run(saveDownloadMetadata("a.pdf", "/x/a.pdf", 0, "C", "u", "S", "T", "A"));
        run(ledger.upsertDownloadMetadata("last", Json { { "status", "failed" } }));
        m_clock->advance(1000);
        run(saveDownloadMetadata("a.pdf", "/x/a.pdf", 2048, "C", "u", "S", "T", "A2"));

        const Json stored = *runTask(ledger.readDownloadMetadata());
        std::vector<std::string> keys;
        for (auto it = stored.begin(); it != stored.end(); ++it)
            keys.push_back(it.key());
        const std::string id = DownloadsLedger::pdfTaskId("/x/a.pdf").toStdString();
        QCOMPARE(keys, (std::vector<std::string> { "first", "other", id, "last" }));
        QCOMPARE(stored[id]["videoTitle"].dump(), R"("A2")");
        // 2048 / 1048576 is about 0.002, which two decimals round to 0.00.
        QCOMPARE(stored[id]["sizeMB"].dump(), R"("0.00 MB")");
        // One second after the start time, because the clock was advanced by 1000 ms before the
        // second save.
        QCOMPARE(stored[id]["updatedAt"].dump(), R"("2026-03-09T14:05:08.250")");
        QCOMPARE(stored["other"].dump(), "[1]"); // entries of other kinds stay untouched
    }

    // A merge into a missing id creates the entry, with the given fields first and taskId and
    // updatedAt after them. A merge into an existing one overwrites known keys where they stand
    // and appends new ones: progress goes from 0 to 40 in place, status survives, and error ends
    // up behind updatedAt. The entry also stays ahead of local_2, although it was changed later.
    void mergeCreatesAndKeepsPlace()
    {
        run(ledger.upsertDownloadMetadata("local_1", Json { { "status", "queued" }, { "progress", 0 } }));
        QCOMPARE(readAll(DownloadsLedger::metadataFile()),
            QByteArray(
                R"({"local_1":{"status":"queued","progress":0,"taskId":"local_1","updatedAt":"2026-03-09T14:05:07.250"}})"));
        run(ledger.upsertDownloadMetadata("local_2", Json { { "status", "queued" } }));
        run(ledger.upsertDownloadMetadata("local_1", Json { { "progress", 40 }, { "error", "x" } }));
        QCOMPARE(readAll(DownloadsLedger::metadataFile()),
            QByteArray(
                R"({"local_1":{"status":"queued","progress":40,"taskId":"local_1","updatedAt":"2026-03-09T14:05:07.250","error":"x"},"local_2":{"status":"queued","taskId":"local_2","updatedAt":"2026-03-09T14:05:07.250"}})"));
    }

    // Removal by path takes out every entry whose filePath equals it, here both a and c. Entry d
    // is a bare string that happens to equal the path, and e has a null filePath; neither matches,
    // and neither may break the scan.
    void removalByPathAndByTask()
    {
        writeAll(DownloadsLedger::metadataFile(),
            R"({"a":{"filePath":"/p"},"b":{"filePath":"/q"},"c":{"filePath":"/p"},"d":"/p","e":{"filePath":null}})");
        run(ledger.removeMetadataByFilePath("/p"));
        QCOMPARE(readAll(DownloadsLedger::metadataFile()),
            QByteArray(R"({"b":{"filePath":"/q"},"d":"/p","e":{"filePath":null}})"));
        run(ledger.removeTask("b"));
        QCOMPARE(readAll(DownloadsLedger::metadataFile()), QByteArray(R"({"d":"/p","e":{"filePath":null}})"));
    }

    // The first three rows are blank or valid JSON that is not an object: they read as an empty
    // ledger and are left alone without a backup. The others make the parser fail, so their bytes
    // are copied aside. In the row that is not UTF-8, byte 0xE9 opens a three-byte sequence but a
    // quote follows it.
    void unreadableLedger_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("backedUp");
        QTest::newRow("blank") << QByteArray(" \n\t") << false;
        QTest::newRow("list") << QByteArray("[]") << false;
        QTest::newRow("number") << QByteArray("42") << false;
        QTest::newRow("cut in a string") << QByteArray("{\"local_1\":{\"status\":\"compl") << true;
        QTest::newRow("not UTF-8") << QByteArray("{\"a\":\"caf\xe9\"}") << true;
        QTest::newRow("signed address cut off")
            << QByteArray("{\"a\":{\"sourceUrl\":\"https://h/v.mp4?sig=SECRET") << true;
    }
    void unreadableLedger()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, backedUp);
        const QString path = DownloadsLedger::metadataFile();
        writeAll(path, content);

        // Qt takes a plain function pointer as message handler, so the lambda cannot capture and
        // the list it fills has to be static. It therefore outlives a data row and is cleared at
        // the start of each.
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { logged.append(message); });
        QCOMPARE(runTask(ledger.readDownloadMetadata())->dump(), "{}");
        qInstallMessageHandler(previous);
        // The log says where and why the parser stopped, never what the ledger held.
        QCOMPARE(logged.size(), backedUp ? 1 : 0);
        for (const QString &line : std::as_const(logged)) {
            // The pattern is anchored at the end, so nothing may follow the byte offset, such as
            // an excerpt of the text being parsed.
            QVERIFY2(line.contains(QRegularExpression("\\. Error: parse error \\d+ at byte \\d+$")), qPrintable(line));
            QVERIFY2(!line.contains("compl") && !line.contains("caf") && !line.contains("SECRET"), qPrintable(line));
        }
        const QStringList copies = backups();
        QCOMPARE(copies.size(), backedUp ? 1 : 0);
        if (backedUp) {
            // The suffix is the clock's time in milliseconds; with the fake clock standing still,
            // the name is known exactly.
            QCOMPARE(copies.first(), "downloads_metadata.json.corrupt-" + QString::number(m_clock->nowMs()));
            QCOMPARE(readAll(StandardFolders::documents() + "/" + copies.first()), content);
            // After a backup the ledger file itself is reset to an empty object, so a later read
            // does not fail and make another copy.
            QCOMPARE(readAll(path), QByteArray("{}"));
        } else {
            QCOMPARE(readAll(path), content);
        }
        // The next write starts from an empty ledger.
        run(saveDownloadMetadata("a.pdf", "/a.pdf", 1, "C", "u", "S", "T", "A"));
        // Exactly one entry means that nothing of the old content was carried into the new ledger.
        QCOMPARE(runTask(ledger.readDownloadMetadata())->size(), size_t(1));
    }

    // A directory, made non-empty by a child, is put where the temporary file should go, so that
    // file cannot be opened for writing. The failure must reach the caller as
    // DownloadsLedgerError, leave the old bytes as they were and release the lock.
    void failedWriteLeavesTheOldLedgerWhole()
    {
        const QString path = DownloadsLedger::metadataFile();
        const QByteArray old = R"({"keep":{"status":"complete"}})";
        writeAll(path, old);
        // The temporary file cannot be created: the write fails before the ledger is touched.
        QVERIFY(QDir().mkpath(DownloadsLedger::temporaryFile() + "/blocked"));
        QVERIFY_THROWS_EXCEPTION(
            DownloadsLedgerError, run(saveDownloadMetadata("a.pdf", "/a.pdf", 1, "C", "u", "S", "T", "A")));
        QCOMPARE(readAll(path), old);
        // The failure does not hold the lock: the next action runs.
        QVERIFY(QDir(DownloadsLedger::temporaryFile()).removeRecursively());
        run(saveDownloadMetadata("a.pdf", "/a.pdf", 1, "C", "u", "S", "T", "A"));
        // Two entries: the old "keep" and the one just saved, so the retry built on the preserved
        // ledger.
        QCOMPARE(runTask(ledger.readDownloadMetadata())->size(), size_t(2));
        QVERIFY(!ledger.lock().isLocked());
    }

    // States travel as int because the columns then need no metatype for the enum. Reading ignores
    // case and accepts both spellings of cancelled, while writing uses one: "CanCeled" becomes the
    // cancelled state and is written "cancelled". Words it does not know, and the empty one, map
    // to undefined, written "unknown".
    void statusWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("written");
        QTest::newRow("queued") << "queued" << int(DownloadTaskState::queued) << "queued";
        QTest::newRow("downloading") << "Downloading" << int(DownloadTaskState::running) << "downloading";
        QTest::newRow("complete") << "COMPLETE" << int(DownloadTaskState::complete) << "complete";
        QTest::newRow("failed") << "failed" << int(DownloadTaskState::failed) << "failed";
        QTest::newRow("cancelled") << "cancelled" << int(DownloadTaskState::cancelled) << "cancelled";
        QTest::newRow("canceled") << "CanCeled" << int(DownloadTaskState::cancelled) << "cancelled";
        QTest::newRow("paused") << "paused" << int(DownloadTaskState::paused) << "paused";
        QTest::newRow("other word") << "done" << int(DownloadTaskState::undefined) << "unknown";
        QTest::newRow("empty") << "" << int(DownloadTaskState::undefined) << "unknown";
    }
    void statusWords()
    {
        QFETCH(QString, word);
        QFETCH(int, state);
        QFETCH(QString, written);
        QCOMPARE(int(DownloadsLedger::statusFromKey(word)), state);
        QCOMPARE(DownloadsLedger::statusWord(DownloadTaskState(state)), written);
    }

    // Merges nobody waits for (progress reports) still all land, in order.
    void unawaitedMergesAllLand()
    {
        // Holds the tasks without awaiting them. The removal of an id that does not exist serves
        // as a barrier: it is queued last, so once it is done, all 200 merges have had their turn.
        std::vector<QCoro::Task<>> merges;
        for (int i = 0; i < 200; ++i) {
            Json fields = Json::object();
            fields["progress"] = i;
            merges.push_back(ledger.upsertDownloadMetadata(QStringLiteral("local_%1").arg(i % 7), std::move(fields)));
        }
        // Each merge flushes the ledger to disk; a busy machine needs a while for 200 of them.
        run(ledger.removeTask(QStringLiteral("none")), 120000);
        const Json stored = *runTask(ledger.readDownloadMetadata());
        QCOMPARE(stored.size(), size_t(7));
        // Ids repeat every seven steps, so the last value for local_0 is the largest multiple of 7
        // below 200, 28 * 7 = 196, and for local_6 it is 27 * 7 + 6 = 195. Any other number would
        // mean a lost or reordered merge.
        QCOMPARE(stored["local_0"]["progress"].dump(), "196");
        QCOMPARE(stored["local_6"]["progress"].dump(), "195");
        QVERIFY(backups().isEmpty());
    }

    // A slow read-modify-write holds the ledger; saves and merges asked for meanwhile wait for it,
    // run in the order asked, and none of their changes is lost.
    void concurrentChangesAreSerialised()
    {
        QStringList order;
        // The task starts at once and runs up to its sleep, so it holds the lock when the others
        // are asked for. It uses the Unlocked calls because it already has the turn. Its snapshot
        // is taken before the sleep and written after it, so a save let in between would be
        // overwritten.
        auto slow = ledger.withMetadataLock([&]() -> QCoro::Task<> {
            order << "slow:start";
            Json stored = ledger.readDownloadMetadataUnlocked();
            auto sleepForTask = QCoro::sleepFor(40ms);
            co_await std::move(sleepForTask);
            stored["slow"] = Json { { "status", "downloading" } };
            ledger.writeDownloadMetadataUnlocked(stored);
            order << "slow:end";
        });
        // Named so the closures outlive the coroutines that use their captures.
        auto saveThenNote = [&]() -> QCoro::Task<> {
            auto saveDownloadMetadataTask = saveDownloadMetadata("a.pdf", "/a.pdf", 1, "C", "u", "S", "T", "A");
            co_await std::move(saveDownloadMetadataTask);
            order << "save";
        };
        auto mergeThenNote = [&]() -> QCoro::Task<> {
            Json fields = Json::object();
            fields["progress"] = 5;
            auto upsertDownloadMetadataTask
                = ledger.upsertDownloadMetadata(QStringLiteral("local_9"), std::move(fields));
            co_await std::move(upsertDownloadMetadataTask);
            order << "merge";
        };
        auto save = saveThenNote();
        auto merge = mergeThenNote();
        auto failing = ledger.withMetadataLock([&]() -> QCoro::Task<int> {
            order << "failing";
            throw DownloadsLedgerError("boom");
            // Cannot be reached, but the co_return makes this lambda a coroutine. Without it the
            // exception would leave the plain call instead of being stored in the task.
            co_return 0;
        });
        // The save, the merge and the failing change wait; the slow one holds the lock and is not
        // counted.
        QCOMPARE(ledger.lock().waiting(), 3);

        // Awaited in another order than they were queued, which shows that the order of the turns
        // comes from the queue and not from who waits first.
        run(std::move(merge));
        run(std::move(save));
        run(std::move(slow));
        QVERIFY_THROWS_EXCEPTION(DownloadsLedgerError, runTask(std::move(failing)));
        QCOMPARE(order, (QStringList { "slow:start", "slow:end", "save", "merge", "failing" }));
        const Json stored = *runTask(ledger.readDownloadMetadata());
        QVERIFY(stored.contains("slow"));
        QVERIFY(stored.contains(DownloadsLedger::pdfTaskId("/a.pdf").toStdString()));
        QVERIFY(stored.contains("local_9"));
        QVERIFY(!ledger.lock().isLocked());
    }

    // Changes queued without waiting, of every kind, land in the order they were asked for: a whole
    // write replaces what came before it, later merges lay over it, and a read asked for last sees
    // all of them. The file work runs on pool threads, never on the window's.
    void queuedChangesLandInOrderAndAReadSeesThem()
    {
        std::vector<QCoro::Task<>> changes;
        changes.push_back(ledger.upsertDownloadMetadata("gone", Json { { "status", "queued" } }));
        changes.push_back(ledger.writeDownloadMetadata(Json { { "a", { { "n", 1 } } }, { "b", { { "n", 2 } } } }));
        for (int i = 0; i < 30; ++i)
            changes.push_back(ledger.upsertDownloadMetadata("b", Json { { "n", i } }));
        changes.push_back(ledger.removeTask("a"));
        changes.push_back(ledger.upsertDownloadMetadata("a", Json { { "n", "back" } }));
        const QThread *windowThread = QThread::currentThread();
        // Shared through a pointer because the closure is copied on its way to the pool thread; a
        // write by a copy is still seen here.
        auto seenOn = std::make_shared<const QThread *>(nullptr);
        auto change = [seenOn](Json &stored) {
            *seenOn = QThread::currentThread();
            // In an assignment the right side is evaluated first, so size() counts only b and a,
            // giving 2, before "c" is inserted.
            stored["c"] = Json { { "n", stored.size() } };
            return true;
        };
        auto changeInTurn = [this, change]() { return ledger.changeOffThread(change); };
        changes.push_back(ledger.withMetadataLock(changeInTurn));
        auto reading = ledger.readDownloadMetadata();
        const Json stored = *runTask(std::move(reading), 60000);

        // "gone" vanished with the whole write, b kept its place through 30 merges and ends at 29,
        // and a follows b because it was removed and then created anew.
        QCOMPARE(QString::fromStdString(stored.dump()),
            QStringLiteral(R"({"b":{"n":29,"taskId":"b","updatedAt":"2026-03-09T14:05:07.250"},)"
                           R"("a":{"n":"back","taskId":"a","updatedAt":"2026-03-09T14:05:07.250"},"c":{"n":2}})"));
        QVERIFY(*seenOn != nullptr);
        QVERIFY(*seenOn != windowThread);
        QCOMPARE(readAll(DownloadsLedger::metadataFile()), QByteArray::fromStdString(stored.dump()));
        // The read already proved that the changes landed; awaiting them still brings out an
        // exception that one of them may hold.
        for (auto &task : changes)
            run(std::move(task));
    }

    // Changes queued behind a busy turn share reads and writes, yet each caller resumes only once
    // its own change is on disk; a change that throws fails alone, and a read queued between the
    // changes sees exactly those asked for before it.
    void foldedChangesLandInOrderAndAreOnDiskWhenAwaited()
    {
        struct Refused : std::runtime_error {
            using std::runtime_error::runtime_error;
        };
        run(ledger.writeDownloadMetadata(Json::object()));
        // Keeps the lock for 40 ms so that everything below piles up behind it and can be handled
        // together.
        auto busy = ledger.withMetadataLock([]() -> QCoro::Task<> {
            auto sleepForTask = QCoro::sleepFor(40ms);
            co_await std::move(sleepForTask);
        });

        QStringList late;
        int resumed = 0;
        auto mergeThenCheck = [&](int n) -> QCoro::Task<> {
            QCoro::Task<> merging = ledger.upsertDownloadMetadata(QStringLiteral("a"), Json { { "n", n } });
            co_await std::move(merging);
            const Json onDisk = Json::parse(readAll(DownloadsLedger::metadataFile()).toStdString());
            // Compares with less-than, not equality: when changes share a write, the file may
            // already hold a later number as its caller resumes. A smaller number would mean that
            // the caller was resumed before its own change was saved.
            if (onDisk["a"]["n"].get<int>() < n)
                late << QString::number(n);
            ++resumed;
        };
        // Changes the ledger before throwing, so "lost" would show up in the file if the half-done
        // change were kept along with its neighbours in the same write.
        auto refuse = [](Json &stored) -> bool {
            stored["lost"] = 1;
            throw Refused("not now");
        };
        std::vector<QCoro::Task<>> merges;
        for (int n = 0; n < 5; ++n)
            merges.push_back(mergeThenCheck(n));
        auto failing = ledger.changeInTurn(refuse);
        for (int n = 5; n < 10; ++n)
            merges.push_back(mergeThenCheck(n));
        // Queued after merges 0 to 9 and before 10 to 19, so it must see n as 9 even if later
        // merges are already waiting.
        auto reading = ledger.readDownloadMetadata();
        for (int n = 10; n < 20; ++n)
            merges.push_back(mergeThenCheck(n));

        const Json seen = *runTask(std::move(reading), 60000);
        QCOMPARE(seen["a"]["n"].dump(), "9");
        QVERIFY(!seen.contains("lost"));
        QVERIFY_THROWS_EXCEPTION(Refused, run(std::move(failing)));
        for (auto &merge : merges)
            run(std::move(merge), 60000);
        run(std::move(busy));
        QCOMPARE(resumed, 20);
        QCOMPARE(late, QStringList());
        const Json stored = *runTask(ledger.readDownloadMetadata());
        QCOMPARE(stored["a"]["n"].dump(), "19");
        QVERIFY(!stored.contains("lost"));
        QVERIFY(!ledger.lock().isLocked());
    }

    // What a change throws reaches its caller with its own type; the ledger stays as it was and the
    // next turn runs.
    void aFailingChangeLeavesTheLedgerAndTheQueue()
    {
        struct Refused : std::runtime_error {
            using std::runtime_error::runtime_error;
        };
        run(ledger.writeDownloadMetadata(Json { { "kept", 1 } }));
        // Throws after a first edit, so the checks below also show that a partial change is
        // dropped rather than written.
        auto refuse = [](Json &stored) -> bool {
            stored["lost"] = 1;
            throw Refused("not now");
        };
        auto refusing = [this, refuse]() { return ledger.changeOffThread(refuse); };
        auto failed = ledger.withMetadataLock(refusing);
        // Queued before the failure is awaited, so it runs only if the failed turn hands the lock
        // on.
        auto next = ledger.upsertDownloadMetadata("next", Json::object());
        QVERIFY_THROWS_EXCEPTION(Refused, run(std::move(failed)));
        run(std::move(next));
        const Json stored = *runTask(ledger.readDownloadMetadata());
        QVERIFY(stored.contains("kept"));
        QVERIFY(stored.contains("next"));
        QVERIFY(!stored.contains("lost"));
        QVERIFY(!ledger.lock().isLocked());
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included after it.
KESTOVAR_TEST(DownloadsLedgerTest)
#include "downloads_ledger_test.moc"
