// Downloads a 1 GiB file from a loopback server through DownloadedCoursesController and with
// curl, and prints both throughputs, their ratio, the longest stall of the window's thread (a 1 ms
// timer) and the peak growth of resident memory during the transfer.
#include "app/desktop/media/downloads/downloaded_courses_controller.h"
#include "platform/storage/standard_folders.h"

#include <QApplication>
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    StandardFolders::setRoot(dir.path());
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    {
        QFile file(source);
        file.open(QIODevice::WriteOnly);
        file.resize(kFileBytes); // sparse: the server reads zeros without touching the disk
    }
    LoopbackServer server(source);

    // curl first, writing into the same file system.
    QElapsedTimer curlTimer;
    curlTimer.start();
    const int curlExit = QProcess::execute(
        QStringLiteral("curl"), { QStringLiteral("-s"), QStringLiteral("-o"), dir.filePath("curl.mp4"), server.url() });
    const qint64 curlMs = curlTimer.elapsed();
    QFile::remove(dir.filePath("curl.mp4"));
    if (curlExit != 0)
        std::printf("curl failed (%d)\n", curlExit);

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

    DownloadedCoursesController controller;
    qint64 longestGapMs = 0;
    const qint64 baseRss = residentBytes();
    qint64 peakRss = baseRss;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    // The transfer ends when the saved file is in place; what follows (listing, thumbnail) is
    // reported on its own.
    bool transferDone = false;
    qint64 transferMs = 0;
    qint64 afterGapMs = 0;
    qint64 afterPeakRss = 0;
    QElapsedTimer ours;
    const QString target = StandardFolders::documents() + QStringLiteral("/video_courses/Bench/Sub/lesson.mp4");
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.restart();
        const qint64 rss = residentBytes();
        if (!transferDone && QFileInfo(target).size() == kFileBytes) {
            transferDone = true;
            transferMs = ours.elapsed();
        }
        if (transferDone) {
            afterGapMs = std::max(afterGapMs, gap);
            afterPeakRss = std::max(afterPeakRss, rss);
            return;
        }
        if (gap > 16)
            std::printf(
                "  gap of %lld ms at %lld ms\n", static_cast<long long>(gap), static_cast<long long>(ours.elapsed()));
        longestGapMs = std::max(longestGapMs, gap);
        peakRss = std::max(peakRss, rss);
    });

    QEventLoop loop;
    QObject::connect(&controller, &DownloadedCoursesController::transferEnded, &loop, &QEventLoop::quit);
    ours.start();
    sinceTick.start();
    ticker.start();
    auto started = controller.startVideoDownload(QStringLiteral("lesson.mp4"), target, QStringLiteral("Bench"),
        QStringLiteral("720p"), QFileInfo(target).path(), QStringLiteral("Sub"), QStringLiteral("Topic"), server.url(),
        QStringLiteral("Lesson"));
    loop.exec();
    const qint64 oursMs = ours.elapsed();
    ticker.stop();

    const qint64 saved = QFileInfo(target).size();
    const double curlRate = mbPerSecond(kFileBytes, curlMs);
    const double oursRate = mbPerSecond(saved, transferMs > 0 ? transferMs : oursMs);
    std::printf(
        "file: %lld bytes, saved: %lld bytes\n", static_cast<long long>(kFileBytes), static_cast<long long>(saved));
    std::printf("curl -o:    %8.1f MB/s (%lld ms)\n", curlRate, static_cast<long long>(curlMs));
    std::printf("controller: %8.1f MB/s (%lld ms to the saved file, %lld ms to the file listed)\n", oursRate,
        static_cast<long long>(transferMs), static_cast<long long>(oursMs));
    std::printf("ratio: %.3f (target >= 0.95)\n", curlRate > 0 ? oursRate / curlRate : 0.0);
    std::printf("longest gap of the window's 1 ms timer: %lld ms (target <= 16; idle window for 3 s: %lld ms)\n",
        static_cast<long long>(longestGapMs), static_cast<long long>(idleGapMs));
    std::printf("peak RSS growth during the transfer: %.1f MB (target <= 20)\n",
        static_cast<double>(peakRss - baseRss) / 1048576.0);
    std::printf("after the transfer (listing, thumbnail): longest gap %lld ms, peak RSS growth %.1f MB\n",
        static_cast<long long>(afterGapMs), static_cast<double>(afterPeakRss - baseRss) / 1048576.0);
    return saved == kFileBytes ? 0 : 1;
}
