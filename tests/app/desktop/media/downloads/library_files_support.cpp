/*
 * Puts one media file into the offline library's folders together with its companions. The path is
 * built from cleaned names; the media is written first, then the sidecar, then a video's thumbnail
 * in the cache, and the modification time comes last. An empty path means the media file couldn't
 * be opened; later failures don't change the result.
 */
#include "library_files_support.h"

#include "app/desktop/media/downloads/desktop_offline_library.h"
#include "platform/storage/standard_folders.h"

#include <QCryptographicHash>
#include <QImage>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Makes a name usable as one path part: "a/b" becomes "a_b", and a blank name becomes "General".
QString segment(QString text)
{
    static const QString unsafe = QStringLiteral("/\\:*?\"<>|");
    for (QChar &c : text) {
        if (unsafe.contains(c))
            c = QLatin1Char('_');
    }
    return text.trimmed().isEmpty() ? QStringLiteral("General") : text.trimmed();
}

} // namespace

QString saveOfflineFile(bool video, const QString &course, const QString &topic, const QString &subTopic,
    const QString &title, const QDateTime &modifiedAt, const QByteArray &bytes)
{
    const QString root = video ? DesktopOfflineLibrary::videoRootPath() : DesktopOfflineLibrary::pdfRootPath();
    const QString folder = root + QLatin1Char('/') + segment(course) + QLatin1Char('/') + segment(topic)
        + QLatin1Char('/') + segment(subTopic);
    QDir().mkpath(folder);
    // Spaces are replaced after trimming, so " Sets 1 " gives Sets_1.mp4 without outer
    // underscores.
    const QString path = folder + QLatin1Char('/') + segment(title).replace(QLatin1Char(' '), QLatin1Char('_'))
        + (video ? QStringLiteral(".mp4") : QStringLiteral(".pdf"));
    QFile media(path);
    if (!media.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    media.write(bytes);
    media.close();
    // The sidecar keeps the names as given, while the folders carry the cleaned ones.
    Json sidecar = Json::object();
    sidecar["title"] = title.toStdString();
    sidecar["course"] = course.toStdString();
    sidecar["topic"] = topic.toStdString();
    sidecar["subTopic"] = subTopic.toStdString();
    QFile details(path + QStringLiteral(".meta.json"));
    if (details.open(QIODevice::WriteOnly | QIODevice::Truncate))
        details.write(DesktopOfflineLibrary::encodeSidecar(sidecar));
    details.close();
    if (video) {
        // Its picture made already, as after an earlier visit: a made-up video has no frame to take.
        const QString thumbnails = StandardFolders::cache() + QStringLiteral("/thumbnails/");
        QDir().mkpath(thumbnails);
        QImage picture(64, 36, QImage::Format_RGB32);
        picture.fill(QColor(0x31328F));
        picture.save(thumbnails
                + QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex())
                + QStringLiteral(".jpg"),
            "JPG");
    }
    // Set after the writing, which would renew the time; ReadWrite opens without truncating, so
    // the bytes stay.
    QFile stamp(path);
    if (stamp.open(QIODevice::ReadWrite)) {
        stamp.setFileTime(modifiedAt, QFileDevice::FileModificationTime);
        stamp.close();
    }
    return path;
}
