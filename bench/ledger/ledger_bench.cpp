// The downloads ledger with 5,000 entries (about 2 MB of JSON) while a download reports progress:
// 1,000 progress merges, one every 2 ms as a transfer's callbacks would send them, nobody awaiting
// them (as the downloads controller sends them). Prints the longest gap of the window thread's 1 ms
// timer (StallMonitor) while they are sent and land, the time until the last one is on disk, and
// the same for 20 reads of the whole ledger (a list refresh reads it).
//
// "--in-window-thread" does the same read-modify-write inside the ledger's lock but on the window's
// thread, as the ledger did before its file work moved to the pool: the figure to compare with. A
// number after the options sets how many updates are sent (1,000 by default). The same timer on an
// idle window comes first: on a busy machine the scheduler alone makes gaps.
#include "stall_monitor.h"

#include "app/desktop/media/downloads/downloads_ledger.h"
#include "platform/json/json.h"
#include "platform/storage/standard_folders.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kEntries = 5000;
constexpr int kReads = 20;

Json largeLedger()
{
    Json ledger = Json::object();
    for (int i = 0; i < kEntries; ++i) {
        const std::string id = "local_" + std::to_string(1765000000000000LL + i);
        const std::string path = "/home/student/Documents/video_courses/Group 4/Polity/lesson-" + std::to_string(i) + ".mp4";
        ledger[id] = Json { { "contentType", "video" }, { "fileName", "lesson-" + std::to_string(i) + ".mp4" },
            { "filePath", path }, { "videoTitle", "Lesson " + std::to_string(i) + ": the Constitution" },
            { "packageTitle", "Group 4 complete course" }, { "topic", "Polity" }, { "subTopic", "Constitution" },
            { "sizeMB", "312.45 MB" }, { "status", "complete" }, { "progress", 100 },
            { "sourceUrl", "https://cdn.example.com/videos/" + std::to_string(i) + "/720.mp4" },
            { "quality", "720p" }, { "savedDir", "/home/student/Documents/video_courses/Group 4/Polity" },
            { "downloadedAt", "2026-03-09T14:05:07.250" }, { "backend", "desktop" }, { "taskId", id },
            { "updatedAt", "2026-03-09T14:05:07.250" } };
    }
    return ledger;
}

// The old form: the whole read-modify-write in the lock's turn on the calling (window) thread.
QCoro::Task<> mergeInWindowThread(DownloadsLedger &ledger, std::string id, int percent)
{
    auto change = [&ledger, id, percent]() -> QCoro::Task<> {
        Json stored = ledger.readDownloadMetadataUnlocked();
        Json &entry = stored[id];
        entry["status"] = "downloading";
        entry["progress"] = percent;
        entry["updatedAt"] = DownloadsLedger::timestamp().toStdString();
        ledger.writeDownloadMetadataUnlocked(stored);
        co_return;
    };
    auto withMetadataLockTask = ledger.withMetadataLock(change);
    co_await std::move(withMetadataLockTask);
}

QCoro::Task<Json> readInWindowThread(DownloadsLedger &ledger)
{
    auto read = [&ledger]() -> QCoro::Task<Json> { co_return ledger.readDownloadMetadataUnlocked(); };
    auto withMetadataLockTask = ledger.withMetadataLock(read);
    co_return co_await std::move(withMetadataLockTask);
}

// Runs the event loop until done() holds.
template <typename Done> void waitFor(Done done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    bool inWindowThread = false;
    int updates = 1000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--in-window-thread") == 0)
            inWindowThread = true;
        else if (std::atoi(argv[i]) > 0)
            updates = std::atoi(argv[i]);
    }
    QTemporaryDir root;
    StandardFolders::setRoot(root.path());
    QDir().mkpath(StandardFolders::documents());
    DownloadsLedger &ledger = DownloadsLedger::instance();
    ledger.writeDownloadMetadataUnlocked(largeLedger());
    std::printf("ledger: %d entries, %.1f MB; file work on the %s\n", kEntries,
        double(QFileInfo(DownloadsLedger::metadataFile()).size()) / 1048576.0,
        inWindowThread ? "window thread (old form)" : "pool (now)");

    StallMonitor monitor;
    monitor.start();
    QTimer::singleShot(3000, &app, &QCoreApplication::quit);
    app.exec();
    monitor.stop();
    const qint64 idleGap = monitor.longestGapMs();

    // The progress merges on one entry, one every 2 ms, nobody awaiting them.
    const std::string id = "local_" + std::to_string(1765000000000000LL + kEntries / 2);
    auto landed = std::make_shared<int>(0);
    auto merge = [&ledger, landed, inWindowThread](std::string taskId, int percent) -> QCoro::Task<> {
        if (inWindowThread) {
            auto mergeInWindowThreadTask = mergeInWindowThread(ledger, taskId, percent);
            co_await std::move(mergeInWindowThreadTask);
        } else {
            Json fields = Json { { "status", "downloading" }, { "progress", percent } };
            auto upsertDownloadMetadataTask
                = ledger.upsertDownloadMetadata(QString::fromStdString(taskId), std::move(fields));
            co_await std::move(upsertDownloadMetadataTask);
        }
        ++*landed;
    };
    QElapsedTimer clock;
    int sent = 0;
    QTimer sender;
    sender.setInterval(2);
    QObject::connect(&sender, &QTimer::timeout, [&] {
        if (sent == updates) {
            sender.stop();
            return;
        }
        merge(id, sent * 100 / updates);
        ++sent;
    });
    monitor.start();
    clock.start();
    sender.start();
    waitFor([&] { return *landed == updates; });
    const qint64 updatesMs = clock.elapsed();
    monitor.stop();
    const qint64 updatesGap = monitor.longestGapMs();

    // Reads of the whole ledger, one after another.
    monitor.start();
    clock.start();
    auto reads = [&ledger, inWindowThread]() -> QCoro::Task<> {
        for (int i = 0; i < kReads; ++i) {
            if (inWindowThread) {
                auto readInWindowThreadTask = readInWindowThread(ledger);
                const Json stored = co_await std::move(readInWindowThreadTask);
                (void)stored;
            } else {
                auto readDownloadMetadataTask = ledger.readDownloadMetadata();
                const Json stored = co_await std::move(readDownloadMetadataTask);
                (void)stored;
            }
        }
    };
    bool readsDone = false;
    auto readAll = [&]() -> QCoro::Task<> {
        auto readsTask = reads();
        co_await std::move(readsTask);
        readsDone = true;
    };
    auto reading = readAll();
    waitFor([&] { return readsDone; });
    const qint64 readsMs = clock.elapsed();
    monitor.stop();

    const Json stored = ledger.readDownloadMetadataUnlocked();
    const bool intact = stored.size() == kEntries && stored[id]["progress"] == (updates - 1) * 100 / updates;
    std::printf("%d progress updates: longest GUI-thread gap %lld ms (target <= 16), all on disk after %lld ms\n",
        updates, static_cast<long long>(updatesGap), static_cast<long long>(updatesMs));
    std::printf("idle window for 3 s: longest gap %lld ms\n", static_cast<long long>(idleGap));
    std::printf("%d reads of the whole ledger: longest GUI-thread gap %lld ms, %lld ms in all\n", kReads,
        static_cast<long long>(monitor.longestGapMs()), static_cast<long long>(readsMs));
    std::printf("ledger after the run: %s\n", intact ? "all entries, last progress kept" : "WRONG");
    return intact ? 0 : 1;
}
