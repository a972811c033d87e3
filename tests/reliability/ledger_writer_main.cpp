// Writes ledger entries and sidecars in a loop and prints "ack <id>" after each write is done,
// so a test that kills it knows what must survive. Arguments: <root> <prefix> [seconds].
// With <root> --leave-unrecorded it stops where a kill between a download's steps would: two video
// entries still "downloading" whose files were renamed into place without their details (one whole,
// one cut), and a ledger temporary half written; it prints "ready" and waits to be killed.
#include "app/desktop/media/downloads/desktop_offline_library.h"
#include "app/desktop/media/downloads/downloads_ledger.h"
#include "platform/storage/standard_folders.h"

#include "app/desktop/media/downloads/downloaded_courses_controller.h"
#include "platform/json/json.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtEndian>

#include <cstdio>

namespace {

// Each pass awaits the ledger entry and then the sidecar before it prints the acknowledgement, so
// an acknowledged id has both writes behind it. A write that throws leaves the loop and is
// reported by the handler in main.
QCoro::Task<> writeLoop(QString prefix, int seconds)
{
    // Ten seconds gives a deadline of 10000 ms, and -1 is Qt's deadline that never expires. The
    // deadline is tested only between passes, so a pass under way is finished and acknowledged.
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
        // Ledger ids are new on each pass, but the media path cycles through four names: for
        // prefix A, pass 5 records id A_5 against A_1.mp4. Sidecar details are therefore written
        // again for the same paths, not only created.
        const QString media = folder + QStringLiteral("/%1_%2.mp4").arg(prefix).arg(i % 4);
        auto recordVideoDownloadTask = DesktopOfflineLibrary::instance().recordVideoDownload(
            QStringLiteral("lesson.mp4"), media, QStringLiteral("Course ") + id, QStringLiteral("720p"),
            QStringLiteral("https://h/v.mp4"), QStringLiteral("Topic"),
            QStringLiteral("A title long enough to span a few blocks ").repeated(20), QStringLiteral("Topic"));
        co_await std::move(recordVideoDownloadTask);
        // Output to a pipe is buffered, so without the flush a kill could discard acknowledgements
        // of writes already done.
        std::printf("ack %s\n", qPrintable(id));
        std::fflush(stdout);
    }
}

// Builds one MP4 box: a big-endian 32-bit size that counts its own 8 header bytes, a
// four-character type, then the payload. A 20-byte payload gives a size field of 28. The type must
// have at least four characters, since exactly four are read.
QByteArray box(const char *type, const QByteArray &payload)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(8 + payload.size()), out.data());
    return out + QByteArray(type, 4) + payload;
}

QCoro::Task<> leaveUnrecorded()
{
    const QString folder = DesktopOfflineLibrary::videoRootPath() + QStringLiteral("/Course/Topic");
    QDir().mkpath(folder);
    // The explicit length of 20 keeps the zero bytes inside the literal, where a plain C string
    // would end at the first one.
    const QByteArray video = box("ftyp", QByteArray("isom\0\0\x02\0isomiso2mp41", 20))
        + box("moov", QByteArray(64, 'm')) + box("mdat", QByteArray(200000, 'v'));
    // The whole file is 28 + 72 + 200008 = 200108 bytes. The cut one loses its last 1000, so its
    // mdat box still declares 200008 bytes while only 199008 are there.
    const QList<std::pair<QString, QByteArray>> files { { QStringLiteral("whole_720p.mp4"), video },
        { QStringLiteral("cut_720p.mp4"), video.left(video.size() - 1000) } };
    int id = 1;
    for (const auto &[name, bytes] : files) {
        const QString path = folder + QLatin1Char('/') + name;
        Json fields = Json::object();
        fields["contentType"] = "video";
        fields["fileName"] = name.toStdString();
        fields["filePath"] = path.toStdString();
        // Uses the id before the upsert below increments it, so the whole video is Lesson 1 under
        // local_1 and the cut one is Lesson 2 under local_2.
        fields["videoTitle"] = "Lesson " + std::to_string(id);
        fields["packageTitle"] = "Algebra Course";
        fields["topic"] = "Sets";
        fields["subTopic"] = "Basics";
        fields["quality"] = "720p";
        fields["status"] = "downloading";
        fields["progress"] = 99;
        fields["sourceUrl"] = "https://h/" + name.toStdString() + "?sig=secret";
        fields["backend"] = DownloadedCoursesController::backendMarker;
        auto upsert = DownloadsLedger::instance().upsertDownloadMetadata(
            QStringLiteral("local_%1").arg(id++), std::move(fields));
        // The entry must be stored before the file appears, and nothing updates it afterwards, so
        // it stays at "downloading" and 99.
        co_await std::move(upsert);
        // Written through its part file and renamed, as a transfer publishes it.
        QFile part(path + QStringLiteral(".part"));
        if (!part.open(QIODevice::WriteOnly) || part.write(bytes) != bytes.size())
            throw std::runtime_error("could not write the video");
        part.close();
        // QFile::rename does not replace an existing file, so a second run over the same root ends
        // here with an error.
        if (!QFile::rename(part.fileName(), path))
            throw std::runtime_error("could not rename the video");
    }
    // A ledger write that the kill cut short.
    QFile temporary(DownloadsLedger::temporaryFile());
    if (!temporary.open(QIODevice::WriteOnly) || temporary.write("{\"local_1\":{\"status\":") <= 0)
        throw std::runtime_error("could not write the temporary file");
    // Closing hands the buffered bytes to the system, so the half-written text outlives the kill.
    temporary.close();
    std::printf("ready\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    StandardFolders::setRoot(args.at(1));
    if (args.at(2) == QLatin1String("--leave-unrecorded")) {
        // Starting from the event loop matters because QCoreApplication::exit has no effect before
        // exec is running. After "ready" nothing calls exit, so the process stays up.
        QTimer::singleShot(0, [] {
            []() -> QCoro::Task<> {
                try {
                    auto leaving = leaveUnrecorded();
                    co_await std::move(leaving);
                } catch (const std::exception &error) {
                    std::fprintf(stderr, "failed: %s\n", error.what());
                    QCoreApplication::exit(1);
                }
            }();
        });
        return app.exec();
    }
    const QString prefix = args.at(2);
    // A missing or non-numeric argument becomes 0, which means no time limit.
    const int seconds = args.size() > 3 ? args.at(3).toInt() : 0;
    QTimer::singleShot(0, [prefix, seconds] {
        // The values are passed as parameters because a coroutine copies those into its frame,
        // while captures would die with this temporary lambda at the first suspension.
        [](QString prefix, int seconds) -> QCoro::Task<> {
            try {
                auto writeLoopTask = writeLoop(prefix, seconds);
                co_await std::move(writeLoopTask);
            } catch (const std::exception &error) {
                std::fprintf(stderr, "write failed: %s\n", error.what());
                QCoreApplication::exit(1);
                // Returning here keeps the exit(0) below from replacing the failure code.
                co_return;
            }
            QCoreApplication::exit(0);
        }(prefix, seconds);
    });
    return app.exec();
}
