#include "app_logo.h"

#include "app/theme/app_fonts.h"

#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QImage readLogo(const QString &path)
{
    // Read as PNG by name: left to guess, the reader first asks every image format plugin installed,
    // loading each with its libraries.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    // In place: the decoded image is as large as a copy (1 MiB), and fresh memory is slow to touch.
    if (!image.isNull())
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

} // namespace

QFuture<QImage> appLogo()
{
    static const QFuture<QImage> logo = QtConcurrent::run(readLogo, assetPath(QStringLiteral("assets/images/logo.png")));
    return logo;
}
