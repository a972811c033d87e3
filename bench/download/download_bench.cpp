// Downloads a 1 GiB file from a loopback server through DownloadedCoursesController and with
// curl, and prints both throughputs, their ratios, the longest stall of the window's thread (a 1 ms
// timer) and the peak growth of resident memory during the transfer.
//
// Ours makes the saved file durable before it renames it into place; curl does not. The fair floor
// is curl followed by the same step (fdatasync of the file, then of its folder), timed as one; the
// bare curl figure is printed beside it. The two take turns over the runs (BENCH_DOWNLOAD_RUNS, 3 by
// default), so neither always meets the page cache as the other left it; figures are medians.
#include "app/app/app_hooks.h"
#include "app/desktop/media/downloads/downloaded_courses_controller.h"
#include "platform/media/media_module.h"
#include "platform/storage/standard_folders.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace {

constexpr qint64 kFileBytes = qint64(1) << 30;

// Serves one file to every request, with sendfile, until stopped.
class LoopbackServer
{
public:
    explicit LoopbackServer(const QString &path)
        : m_path(path.toStdString())
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_socket, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackServer()
    {
        m_stop = true;
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/lesson.mp4").arg(m_port); }

private:
    void serve()
    {
        while (!m_stop) {
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                return;
            char request[4096];
            (void)::recv(client, request, sizeof request, 0);
            const int file = ::open(m_path.c_str(), O_RDONLY);
            struct stat info {
            };
            ::fstat(file, &info);
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: "
                + std::to_string(info.st_size) + "\r\nConnection: close\r\n\r\n";
            (void)::send(client, head.data(), head.size(), 0);
            off_t offset = 0;
            while (offset < info.st_size) {
                if (::sendfile(client, file, &offset, static_cast<size_t>(info.st_size - offset)) <= 0)
                    break;
            }
            ::close(file);
            ::close(client);
        }
    }

    std::string m_path;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

double mbPerSecond(qint64 bytes, qint64 ms)
{
    return ms > 0 ? static_cast<double>(bytes) / 1048576.0 / (static_cast<double>(ms) / 1000.0) : 0;
}

// The folder's entry of a file is durable only once the folder itself is synced.
bool syncFileAndFolder(const QString &path)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (file < 0)
        return false;
    const bool fileSynced = ::fdatasync(file) == 0;
    ::close(file);
    const int folder = ::open(QFile::encodeName(QFileInfo(path).path()).constData(), O_RDONLY | O_DIRECTORY);
    if (folder < 0)
        return false;
    const bool folderSynced = ::fsync(folder) == 0;
    ::close(folder);
    return fileSynced && folderSynced;
}

struct CurlRun {
    qint64 curlMs = 0; // curl alone
    qint64 durableMs = 0; // curl, then the file and its folder synced
};

CurlRun runCurl(const QString &url, const QString &path)
{
    CurlRun run;
    QElapsedTimer timer;
    timer.start();
    const int exit = QProcess::execute(QStringLiteral("curl"), { QStringLiteral("-s"), QStringLiteral("-o"), path, url });
    run.curlMs = timer.elapsed();
    if (exit != 0 || !syncFileAndFolder(path))
        std::printf("curl failed (%d)\n", exit);
    run.durableMs = timer.elapsed();
    QFile::remove(path);
    return run;
}

struct OurRun {
    qint64 transferMs = 0; // to the saved file in place
    qint64 listedMs = 0; // to the end of the download (listed, thumbnail made)
    qint64 longestGapMs = 0;
    qint64 rssGrowth = 0;
    qint64 afterGapMs = 0;
    qint64 afterRssGrowth = 0;
    qint64 saved = 0;
};

OurRun runOurs(DownloadedCoursesController &controller, const QString &url, int run)
{
    OurRun result;
    const qint64 baseRss = residentBytes();
    qint64 peakRss = baseRss;
    qint64 afterPeakRss = baseRss;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    // The transfer ends when the saved file is in place; what follows (listing, thumbnail) is
    // reported on its own.
    bool transferDone = false;
    QElapsedTimer ours;
    const QString name = QStringLiteral("lesson%1.mp4").arg(run);
    const QString target = StandardFolders::documents() + QStringLiteral("/video_courses/Bench/Sub/") + name;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.restart();
        const qint64 rss = residentBytes();
        if (!transferDone && QFileInfo(target).size() == kFileBytes) {
            transferDone = true;
            result.transferMs = ours.elapsed();
        }
        if (transferDone) {
            result.afterGapMs = std::max(result.afterGapMs, gap);
            afterPeakRss = std::max(afterPeakRss, rss);
            return;
        }
        if (gap > 16)
            std::printf(
                "  gap of %lld ms at %lld ms\n", static_cast<long long>(gap), static_cast<long long>(ours.elapsed()));
        result.longestGapMs = std::max(result.longestGapMs, gap);
        peakRss = std::max(peakRss, rss);
    });

    QEventLoop loop;
    QObject::connect(&controller, &DownloadedCoursesController::transferEnded, &loop, &QEventLoop::quit);
    ours.start();
    sinceTick.start();
    ticker.start();
    auto started = controller.startVideoDownload(name, target, QStringLiteral("Bench"), QStringLiteral("720p"),
        QFileInfo(target).path(), QStringLiteral("Sub"), QStringLiteral("Topic"), url, QStringLiteral("Lesson %1").arg(run));
    loop.exec();
    result.listedMs = ours.elapsed();
    ticker.stop();
    result.saved = QFileInfo(target).size();
    if (result.transferMs <= 0)
        result.transferMs = result.listedMs;
    result.rssGrowth = peakRss - baseRss;
    result.afterRssGrowth = afterPeakRss - baseRss;
    QFile::remove(target);
    return result;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    if (values.isEmpty())
        return 0;
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The thumbnail after a download loads the media module, as the program does, from the built data folder.
    prepareAppEnvironment();
    MediaModule::setModulePath(QStringLiteral(KESTOVAR_BENCH_MEDIA_MODULE));
    QTemporaryDir dir;
    StandardFolders::setRoot(dir.path());
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    {
        QFile file(source);
        file.open(QIODevice::WriteOnly);
        file.resize(kFileBytes); // sparse: the server reads zeros without touching the disk
    }
    LoopbackServer server(source);

    // The same timer on an idle window first: on a busy machine the scheduler alone makes gaps.
    qint64 idleGapMs = 0;
    {
        QElapsedTimer idleTick;
        QTimer idle;
        idle.setInterval(1);
        QObject::connect(&idle, &QTimer::timeout, [&] { idleGapMs = std::max(idleGapMs, idleTick.restart()); });
        QEventLoop wait;
        QTimer::singleShot(3000, &wait, &QEventLoop::quit);
        idleTick.start();
        idle.start();
        wait.exec();
    }

    const int runs = std::max(1, qEnvironmentVariableIntValue("BENCH_DOWNLOAD_RUNS") > 0
            ? qEnvironmentVariableIntValue("BENCH_DOWNLOAD_RUNS")
            : 3);
    DownloadedCoursesController controller;
    QList<qint64> curlMs;
    QList<qint64> durableMs;
    QList<qint64> oursMs;
    QList<qint64> listedMs;
    OurRun worst;
    bool allSaved = true;
    const QString curlTarget = StandardFolders::documents() + QStringLiteral("/video_courses/Bench/Sub/curl.mp4");
    QDir().mkpath(QFileInfo(curlTarget).path());
    for (int run = 0; run < runs; ++run) {
        // Even runs start with curl, odd runs with ours.
        OurRun mine;
        CurlRun theirs;
        if (run % 2 == 0) {
            theirs = runCurl(server.url(), curlTarget);
            mine = runOurs(controller, server.url(), run);
        } else {
            mine = runOurs(controller, server.url(), run);
            theirs = runCurl(server.url(), curlTarget);
        }
        std::printf("run %d (%s first): curl %lld ms, curl + sync %lld ms, ours %lld ms\n", run + 1,
            run % 2 == 0 ? "curl" : "ours", static_cast<long long>(theirs.curlMs),
            static_cast<long long>(theirs.durableMs), static_cast<long long>(mine.transferMs));
        curlMs << theirs.curlMs;
        durableMs << theirs.durableMs;
        oursMs << mine.transferMs;
        listedMs << mine.listedMs;
        allSaved = allSaved && mine.saved == kFileBytes;
        worst.longestGapMs = std::max(worst.longestGapMs, mine.longestGapMs);
        worst.rssGrowth = std::max(worst.rssGrowth, mine.rssGrowth);
        worst.afterGapMs = std::max(worst.afterGapMs, mine.afterGapMs);
        worst.afterRssGrowth = std::max(worst.afterRssGrowth, mine.afterRssGrowth);
    }

    const double curlRate = mbPerSecond(kFileBytes, median(curlMs));
    const double durableRate = mbPerSecond(kFileBytes, median(durableMs));
    const double oursRate = mbPerSecond(kFileBytes, median(oursMs));
    std::printf("file: %lld bytes, %d runs, every saved file whole: %s\n", static_cast<long long>(kFileBytes), runs,
        allSaved ? "yes" : "NO");
    std::printf("curl -o:          %8.1f MB/s (median %lld ms)\n", curlRate, static_cast<long long>(median(curlMs)));
    std::printf("curl -o + sync:   %8.1f MB/s (median %lld ms)\n", durableRate,
        static_cast<long long>(median(durableMs)));
    std::printf("controller:       %8.1f MB/s (median %lld ms to the saved file, %lld ms to the file listed)\n",
        oursRate, static_cast<long long>(median(oursMs)), static_cast<long long>(median(listedMs)));
    std::printf("ratio to curl + sync: %.3f (target >= 0.95); to curl alone: %.3f\n",
        durableRate > 0 ? oursRate / durableRate : 0.0, curlRate > 0 ? oursRate / curlRate : 0.0);
    std::printf("longest gap of the window's 1 ms timer: %lld ms (target <= 16; idle window for 3 s: %lld ms)\n",
        static_cast<long long>(worst.longestGapMs), static_cast<long long>(idleGapMs));
    std::printf("peak RSS growth during a transfer: %.1f MB (target <= 20)\n",
        static_cast<double>(worst.rssGrowth) / 1048576.0);
    std::printf("after a transfer (listing, thumbnail): longest gap %lld ms, peak RSS growth %.1f MB\n",
        static_cast<long long>(worst.afterGapMs), static_cast<double>(worst.afterRssGrowth) / 1048576.0);
    return allSaved ? 0 : 1;
}
