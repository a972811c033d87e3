// Writes ledger entries and sidecars in a loop and prints "ack <id>" after each write is done,
// so a test that kills it knows what must survive. Arguments: <root> <prefix> [seconds].
#include "app/desktop/media/downloads/desktop_offline_library.h"
#include "app/desktop/media/downloads/downloads_ledger.h"
#include "platform/storage/standard_folders.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <cstdio>

namespace {

QCoro::Task<> writeLoop(QString prefix, int seconds)
{
    const QDeadlineTimer deadline(seconds > 0 ? seconds * 1000 : -1);
    const QString folder = DesktopOfflineLibrary::videoRootPath() + QStringLiteral("/Course/Topic");
    for (int i = 0; seconds <= 0 || !deadline.hasExpired(); ++i) {
        const QString id = QStringLiteral("%1_%2").arg(prefix).arg(i);
        Json fields = Json::object();
        fields["contentType"] = "video";
        fields["status"] = "downloading";
        fields["progress"] = i % 100;
        fields["filePath"] = (folder + QStringLiteral("/") + id + QStringLiteral(".mp4")).toStdString();
        auto upsertDownloadMetadataTask = DownloadsLedger::instance().upsertDownloadMetadata(id, std::move(fields));
        co_await std::move(upsertDownloadMetadataTask);
        const QString media = folder + QStringLiteral("/%1_%2.mp4").arg(prefix).arg(i % 4);
        auto recordVideoDownloadTask = DesktopOfflineLibrary::instance().recordVideoDownload(
            QStringLiteral("lesson.mp4"), media, QStringLiteral("Course ") + id, QStringLiteral("720p"),
            QStringLiteral("https://h/v.mp4"), QStringLiteral("Topic"),
            QStringLiteral("A title long enough to span a few blocks ").repeated(20), QStringLiteral("Topic"));
        co_await std::move(recordVideoDownloadTask);
        std::printf("ack %s\n", qPrintable(id));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    StandardFolders::setRoot(args.at(1));
    const QString prefix = args.at(2);
    const int seconds = args.size() > 3 ? args.at(3).toInt() : 0;
    QTimer::singleShot(0, [prefix, seconds] {
        [](QString prefix, int seconds) -> QCoro::Task<> {
            try {
                auto writeLoopTask = writeLoop(prefix, seconds);
                co_await std::move(writeLoopTask);
            } catch (const std::exception &error) {
                std::fprintf(stderr, "write failed: %s\n", error.what());
                QCoreApplication::exit(1);
                co_return;
            }
            QCoreApplication::exit(0);
        }(prefix, seconds);
    });
    return app.exec();
}
