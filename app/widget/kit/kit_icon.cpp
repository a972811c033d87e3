/*
 * Turns an icon into a picture in one colour. paint centres a square and asks pixmap for its
 * content; pixmap looks among the finished pictures and, on a miss, draws the Qt icon or a parsed
 * SVG and recolours it. Parsed renderers and finished pictures sit in two static stores that all
 * icons share without a lock, so these calls belong on the GUI thread.
 */
#include "kit_icon.h"

#include "app/theme/app_fonts.h"

#include <QCache>
#include <QDebug>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

namespace {

int g_renderCount = 0;

struct SvgKey {
    IconName name;
    bool filled;
    bool operator==(const SvgKey &other) const = default;
};

size_t qHash(const SvgKey &key, size_t seed = 0)
{
    // Doubling leaves the lowest bit for the form: name 3 gives 6 outlined and 7 filled.
    return ::qHash(int(key.name) * 2 + int(key.filled), seed);
}

// One parsed renderer per icon form; a missing file gives an invalid renderer (nothing is drawn).
QSvgRenderer *renderer(IconName name, bool filled)
{
    static QHash<SvgKey, std::shared_ptr<QSvgRenderer>> renderers;
    const SvgKey key { name, filled };
    auto found = renderers.constFind(key);
    if (found != renderers.constEnd())
        return found->get();
    const QString path = KitIcon::filePath(name, filled);
    auto svg = std::make_shared<QSvgRenderer>(path);
    if (!svg->isValid())
        qDebug().noquote() << "[KitIcon] missing icon file" << path << "(run scripts/setup-deps)";
    // An invalid renderer is kept too, so a missing file is looked for and logged once per form.
    renderers.insert(key, svg);
    return svg.get();
}

QCache<QString, QPixmap> &pictureCache()
{
    // Each picture is inserted at cost 1, so the limit is 4000 pictures whatever their size.
    static QCache<QString, QPixmap> cache(4000);
    return cache;
}

} // namespace

KitIcon KitIcon::withFilled(bool filled) const
{
    KitIcon copy = *this;
    copy.m_filled = filled;
    return copy;
}

QString KitIcon::fileName(IconName name, bool filled)
{
    switch (name) {
    case IconName::none:
        return {};
// The included list expands to one case per icon; none is not in it and has its own case above.
#define KIT_ICON(name, file, outlinedFile)                                                                             \
    case IconName::name:                                                                                               \
        return filled ? QStringLiteral(file) : QStringLiteral(outlinedFile);
#include "app/widget/kit/kit_icon_names.h"
#undef KIT_ICON
    }
    return {};
}

QString KitIcon::filePath(IconName name, bool filled)
{
    return assetPath(QStringLiteral("assets/icons/%1/%2.svg")
                         .arg(filled ? QStringLiteral("filled") : QStringLiteral("outlined"), fileName(name, filled)));
}

int KitIcon::renderCount()
{
    return g_renderCount;
}

void KitIcon::paint(QPainter &painter, const QRectF &rect, qreal size, const QColor &color) const
{
    if (isNull() || size <= 0)
        return;
    const QRectF box(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawPixmap(box.topLeft(), pixmap(size, color, dpr));
}

QPixmap KitIcon::pixmap(qreal size, const QColor &color, qreal devicePixelRatio) const
{
    // Rounded up to whole device pixels: 18 at a ratio of 1.25 is 22.5, so 23.
    const int side = int(std::ceil(size * devicePixelRatio));
    // The key holds the device side, not the ratio: size 20 at 2.0 and size 40 at 1.0 share one
    // picture. A Qt icon gets an empty key and is drawn afresh each time.
    const QString key = m_icon.isNull()
        ? QStringLiteral("%1/%2/%3/%4").arg(int(m_name)).arg(int(m_filled)).arg(side).arg(color.rgba(), 8, 16)
        : QString();
    if (!key.isEmpty()) {
        if (const QPixmap *cached = pictureCache().object(key)) {
            QPixmap copy = *cached;
            // The kept picture may have been made for another ratio, so the copy takes the one
            // asked for now.
            copy.setDevicePixelRatio(devicePixelRatio);
            return copy;
        }
    }
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_icon.isNull()) {
        m_icon.paint(&painter, QRect(0, 0, side, side));
    } else {
        ++g_renderCount;
        renderer(m_name, m_filled)->render(&painter, QRectF(0, 0, side, side));
    }
    // The icon becomes a silhouette in the requested colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn keeps the alpha already drawn and replaces only the colour.
    painter.fillRect(QRectF(0, 0, side, side), color);
    painter.end();
    image.setDevicePixelRatio(devicePixelRatio);
    QPixmap out = QPixmap::fromImage(image);
    if (!key.isEmpty())
        pictureCache().insert(key, new QPixmap(out), 1);
    return out;
}

QIcon KitIcon::toQIcon(const QColor &color, int size) const
{
    QIcon out;
    for (const qreal dpr : { 1.0, 2.0 })
        out.addPixmap(pixmap(size, color, dpr));
    return out;
}
