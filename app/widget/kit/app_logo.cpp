#include "app_logo.h"

#include "app/theme/app_fonts.h"
#include "platform/async/off_thread.h"

#include <QImageReader>

namespace {

constexpr int kLogoPixels = 256;

QImage readLogo(const QString &path)
{
    // Read as PNG by name: left to guess, the reader first asks every image format plugin installed,
    // loading each with its libraries.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    // Kept for the whole run, and no view shows it above 96 px (240 device pixels at 2.5x): read at
    // most 256 px wide and high, a quarter of the 512 px source (1 MiB held at idle).
    const QSize original = reader.size();
    if (original.isValid() && (original.width() > kLogoPixels || original.height() > kLogoPixels))
        reader.setScaledSize(original.scaled(kLogoPixels, kLogoPixels, Qt::KeepAspectRatio));
    QImage image = reader.read();
    // In place: the decoded image is as large as a copy, and fresh memory is slow to touch.
    if (!image.isNull())
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

} // namespace

QFuture<QImage> appLogo()
{
    static const QFuture<QImage> logo
        = startOffThread(OffThreadPool::work(), readLogo, assetPath(QStringLiteral("assets/images/logo.png")));
    return logo;
}
