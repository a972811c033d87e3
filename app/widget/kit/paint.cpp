#include "paint.h"

#include <QCache>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>
#include <vector>

namespace {

void paintDecorationShape(QPainter &painter, const QRectF &box, const KitDecoration &decoration)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(box, decoration.radius, decoration.radius);
    painter.fillPath(path, decoration.fill);
    if (decoration.borderWidth > 0 && decoration.borderColor.isValid()) {
        const qreal half = decoration.borderWidth / 2;
        painter.setPen(QPen(decoration.borderColor, decoration.borderWidth));
        painter.setBrush(Qt::NoBrush);
        const qreal radius = qMax<qreal>(0, decoration.radius - half);
        painter.drawRoundedRect(box.adjusted(half, half, -half, -half), radius, radius);
    }
    painter.restore();
}

struct DecorationKey {
    QRgb fill;
    QRgb border;
    qreal radius;
    qreal borderWidth;
    int dpr;
    bool operator==(const DecorationKey &other) const
    {
        return fill == other.fill && border == other.border && radius == other.radius
            && borderWidth == other.borderWidth && dpr == other.dpr;
    }
};

size_t qHash(const DecorationKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.fill, key.border, key.radius, key.borderWidth, key.dpr);
}

bool isWhole(qreal value)
{
    return value == std::floor(value);
}

// A decoration on whole pixels drawn from a small template: the corners copied, the straight edges
// (the same pixels all along) stretched, the middle filled. Rasterizing a large antialiased rounded
// box and stroking its border cost in proportion to its area and perimeter, and cards are painted
// many at a time. Answers false where the pixels would not be the same as drawing it (fractional
// positions, scaled painters), which then draw it directly.
bool paintDecorationSlices(QPainter &painter, const QRectF &box, const KitDecoration &decoration)
{
    const QPaintDevice *device = painter.device();
    const qreal ratio = device ? device->devicePixelRatioF() : 1.0;
    const QTransform transform = painter.worldTransform();
    if (!isWhole(ratio) || transform.type() > QTransform::TxTranslate || !isWhole(transform.dx())
        || !isWhole(transform.dy()) || !isWhole(box.x()) || !isWhole(box.y()) || !isWhole(box.width())
        || !isWhole(box.height()))
        return false;
    // The corner slice holds the whole curve of the fill and of the border.
    const int corner = int(std::ceil(qMax<qreal>(0, decoration.radius) + qMax<qreal>(0, decoration.borderWidth))) + 1;
    const int side = 2 * corner + 1;
    const int width = int(box.width());
    const int height = int(box.height());
    if (width < side || height < side)
        return false;
    const bool bordered = decoration.borderWidth > 0 && decoration.borderColor.isValid();
    const DecorationKey key { decoration.fill.rgba(), bordered ? decoration.borderColor.rgba() : 0,
        decoration.radius, bordered ? decoration.borderWidth : 0, int(ratio) };
    // Kept for the process, as the shadow templates are.
    static auto *cache = new QHash<DecorationKey, QPixmap>();
    QHash<DecorationKey, QPixmap> &templates = *cache;
    auto found = templates.find(key);
    if (found == templates.end()) {
        // Few looks are in use; should that ever change, they are made again.
        if (templates.size() > 64)
            templates.clear();
        QPixmap made(QSize(side, side) * int(ratio));
        made.setDevicePixelRatio(ratio);
        made.fill(Qt::transparent);
        QPainter templatePainter(&made);
        paintDecorationShape(templatePainter, QRectF(0, 0, side, side), decoration);
        templatePainter.end();
        found = templates.insert(key, made);
    }
    const QPixmap &templ = *found;
    const int r = int(ratio);
    const int x = int(box.x());
    const int y = int(box.y());
    const int middleWidth = width - 2 * corner;
    const int middleHeight = height - 2 * corner;
    const int xs[] = { x, x + corner, x + width - corner };
    const int ys[] = { y, y + corner, y + height - corner };
    const int widths[] = { corner, middleWidth, corner };
    const int heights[] = { corner, middleHeight, corner };
    const int sourceXs[] = { 0, corner, corner + 1 };
    const int sourceWidths[] = { corner, 1, corner };
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRect to(xs[column], ys[row], widths[column], heights[row]);
            if (row == 1 && column == 1) {
                painter.fillRect(to, decoration.fill);
                continue;
            }
            const QRect from(sourceXs[column] * r, sourceXs[row] * r, sourceWidths[column] * r, sourceWidths[row] * r);
            painter.drawPixmap(to, templ, from);
        }
    }
    painter.restore();
    return true;
}

} // namespace

void kitPaintDecoration(QPainter &painter, const QRectF &box, const KitDecoration &decoration, bool withShadow)
{
    if (withShadow && !decoration.shadow.isEmpty())
        KitShadowPainter::paint(painter, box, decoration.radius, decoration.shadow);
    if (!paintDecorationSlices(painter, box, decoration))
        paintDecorationShape(painter, box, decoration);
}

namespace {

// Box sizes whose three passes approximate a Gaussian of sigma.
std::vector<int> boxesForGauss(qreal sigma)
{
    const int passes = 3;
    const qreal ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const qreal m
        = (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) / (-4.0 * lower - 4);
    const int count = int(std::round(m));
    std::vector<int> sizes;
    for (int i = 0; i < passes; ++i)
        sizes.push_back(i < count ? lower : upper);
    return sizes;
}

// One box pass along rows (or columns when `vertical`), clamped at the edges. Pixels are read and
// written through the images' raw lines, and the running sums divide through a table of the rounded
// means: the shadows of a page's first paint are blurred here.
void boxPass(const QImage &source, QImage &target, int radius, bool vertical)
{
    const int width = source.width();
    const int height = source.height();
    const int lines = vertical ? width : height;
    const int length = vertical ? height : width;
    const int span = 2 * radius + 1;
    const qreal scale = 1.0 / span;
    std::vector<uchar> mean(255 * span + 1);
    for (int sum = 0; sum <= 255 * span; ++sum)
        mean[sum] = uchar(int(sum * scale + 0.5));
    const auto *in = reinterpret_cast<const QRgb *>(source.constBits());
    auto *out = reinterpret_cast<QRgb *>(target.bits());
    const qsizetype inStride = source.bytesPerLine() / qsizetype(sizeof(QRgb));
    const qsizetype outStride = target.bytesPerLine() / qsizetype(sizeof(QRgb));
    // Along a line the pixels lie one apart (rows) or one stride apart (columns).
    const qsizetype inStep = vertical ? inStride : 1;
    const qsizetype outStep = vertical ? outStride : 1;
    for (int line = 0; line < lines; ++line) {
        const QRgb *from = in + (vertical ? line : line * inStride);
        QRgb *to = out + (vertical ? line : line * outStride);
        auto at = [&](int index) -> QRgb { return from[qBound(0, index, length - 1) * inStep]; };
        int alpha = 0;
        int red = 0;
        int green = 0;
        int blue = 0;
        for (int i = -radius; i <= radius; ++i) {
            const QRgb value = at(i);
            alpha += qAlpha(value);
            red += qRed(value);
            green += qGreen(value);
            blue += qBlue(value);
        }
        for (int i = 0; i < length; ++i) {
            to[i * outStep] = qRgba(mean[red], mean[green], mean[blue], mean[alpha]);
            const QRgb entering = at(i + radius + 1);
            const QRgb leaving = at(i - radius);
            alpha += qAlpha(entering) - qAlpha(leaving);
            red += qRed(entering) - qRed(leaving);
            green += qGreen(entering) - qGreen(leaving);
            blue += qBlue(entering) - qBlue(leaving);
        }
    }
}

qreal sigmaForBlur(qreal blur)
{
    return blur > 0 ? blur * 0.57735 + 0.5 : 0;
}

int blurredShadows = 0;

// The values that make a shadow's picture, as bytes: a key made at every paint of every card, so no
// number is formatted as text.
QByteArray shadowKey(const KitShadow &shadow, qreal radius, qreal dpr, const QSize &exact)
{
    QByteArray key;
    key.reserve(qsizetype(sizeof(qreal) * 2 + sizeof(int) * 2 + shadow.size() * (sizeof(QRgb) + sizeof(qreal) * 3)));
    const auto add = [&key](const auto value) { key.append(reinterpret_cast<const char *>(&value), sizeof(value)); };
    add(radius);
    add(dpr);
    add(exact.width());
    add(exact.height());
    for (const KitShadowLayer &layer : shadow) {
        add(layer.color.rgba());
        add(layer.offset.x());
        add(layer.offset.y());
        add(layer.blur);
    }
    return key;
}

QCache<QByteArray, QPixmap> &shadowCache()
{
    static QCache<QByteArray, QPixmap> cache(1024);
    return cache;
}

// Renders the shadow of a box of `inner` size (in logical pixels) with `extent` of room around it.
QPixmap renderShadow(const KitShadow &shadow, qreal radius, const QSizeF &inner, int extent, qreal dpr)
{
    const QSize logical(int(std::ceil(inner.width())) + 2 * extent, int(std::ceil(inner.height())) + 2 * extent);
    QImage result(logical * dpr, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    for (const KitShadowLayer &layer : shadow) {
        QImage mask(result.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            QPainter painter(&mask);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(dpr, dpr);
            painter.setPen(Qt::NoPen);
            painter.setBrush(layer.color);
            painter.drawRoundedRect(
                QRectF(QPointF(extent + layer.offset.x(), extent + layer.offset.y()), inner), radius, radius);
        }
        const qreal sigma = sigmaForBlur(layer.blur) * dpr;
        if (sigma > 0)
            mask = kitBlur(mask, sigma);
        QPainter painter(&result);
        painter.drawImage(0, 0, mask);
    }
    ++blurredShadows;
    QPixmap pixmap = QPixmap::fromImage(result);
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

} // namespace

QColor kitMix(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
        float(from.greenF() + (to.greenF() - from.greenF()) * t), float(from.blueF() + (to.blueF() - from.blueF()) * t),
        float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

QImage kitBlur(const QImage &image, qreal sigma)
{
    if (image.isNull() || sigma <= 0.1)
        return image;
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage scratch(source.size(), QImage::Format_ARGB32_Premultiplied);
    for (int size : boxesForGauss(sigma)) {
        const int radius = (size - 1) / 2;
        if (radius <= 0)
            continue;
        boxPass(source, scratch, radius, false);
        boxPass(scratch, source, radius, true);
    }
    return source;
}

int KitShadowPainter::extent(const KitShadow &shadow)
{
    int result = 0;
    for (const KitShadowLayer &layer : shadow) {
        const qreal reach = 3 * sigmaForBlur(layer.blur) + qMax(std::abs(layer.offset.x()), std::abs(layer.offset.y()));
        result = qMax(result, int(std::ceil(reach)));
    }
    return result;
}

int KitShadowPainter::blurCount()
{
    return blurredShadows;
}

void KitShadowPainter::paint(
    QPainter &painter, const QRectF &box, qreal radius, const KitShadow &shadow, qreal opacity, bool middleCovered)
{
    if (shadow.isEmpty() || opacity <= 0 || box.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int reach = extent(shadow);
    qreal pad = 0;
    for (const KitShadowLayer &layer : shadow)
        pad = qMax(pad, 3 * sigmaForBlur(layer.blur));
    const int border = reach + int(std::ceil(radius + pad));
    const QRectF target = box.adjusted(-reach, -reach, reach, reach);

    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    if (target.width() >= 2 * border + 2 && target.height() >= 2 * border + 2) {
        // Nine slices: corners and edges from a small template, the middle stretched.
        const QByteArray key = shadowKey(shadow, radius, dpr, QSize());
        QPixmap *pixmap = shadowCache().object(key);
        if (!pixmap) {
            const qreal side = 2 * (radius + std::ceil(pad)) + 2;
            pixmap = new QPixmap(renderShadow(shadow, radius, QSizeF(side, side), reach, dpr));
            shadowCache().insert(key, pixmap);
        }
        // A copy (shared, not copied): inserting a strip below may push the template out of the cache.
        const QPixmap templ = *pixmap;
        const QRectF out(target.toAlignedRect());
        const qreal b = border;
        const qreal middleWidth = out.width() - 2 * b;
        const qreal middleHeight = out.height() - 2 * b;
        // Source rectangles are in the template's device pixels.
        const qreal sb = b * dpr;
        const qreal sourceMiddleWidth = templ.width() - 2 * sb;
        const qreal sourceMiddleHeight = templ.height() - 2 * sb;
        const qreal xs[] = { 0, b, b + middleWidth };
        const qreal ys[] = { 0, b, b + middleHeight };
        const qreal widths[] = { b, middleWidth, b };
        const qreal heights[] = { b, middleHeight, b };
        const qreal sourceXs[] = { 0, sb, sb + sourceMiddleWidth };
        const qreal sourceYs[] = { 0, sb, sb + sourceMiddleHeight };
        const qreal sourceWidths[] = { sb, sourceMiddleWidth, sb };
        const qreal sourceHeights[] = { sb, sourceMiddleHeight, sb };
        // The edges are the template's middle rows (or columns) repeated: stretching them scales
        // every pixel of a card's edge, so strips of them are made once and laid edge to edge.
        const bool tiles = sb == std::floor(sb);
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                // The middle under an opaque box is never seen, and blending it over most of the
                // box's area is most of the shadow's cost.
                if (row == 1 && column == 1 && middleCovered)
                    continue;
                const QRectF to(out.left() + xs[column], out.top() + ys[row], widths[column], heights[row]);
                const QRectF from(sourceXs[column], sourceYs[row], sourceWidths[column], sourceHeights[row]);
                const bool edge = (row == 1) != (column == 1);
                if (tiles && edge) {
                    const bool across = row != 1; // top and bottom edges run across
                    const QByteArray stripKey = key + char('0' + row) + char('0' + column);
                    QPixmap *cached = shadowCache().object(stripKey);
                    QPixmap strip = cached ? *cached : QPixmap();
                    if (!cached) {
                        constexpr int length = 64;
                        const QSizeF logical = across ? QSizeF(length, b) : QSizeF(b, length);
                        QPixmap made((logical * dpr).toSize());
                        made.setDevicePixelRatio(dpr);
                        made.fill(Qt::transparent);
                        QPainter stripPainter(&made);
                        stripPainter.setCompositionMode(QPainter::CompositionMode_Source);
                        stripPainter.drawPixmap(QRectF(QPointF(0, 0), logical), templ, from);
                        stripPainter.end();
                        strip = made;
                        shadowCache().insert(stripKey, new QPixmap(made));
                    }
                    painter.drawTiledPixmap(to, strip);
                    continue;
                }
                painter.drawPixmap(to, templ, from);
            }
        }
    } else {
        // Small boxes (badges) get a pixmap of their own size, still cached.
        const QByteArray key = shadowKey(shadow, radius, dpr, box.size().toSize());
        QPixmap *pixmap = shadowCache().object(key);
        if (!pixmap) {
            pixmap = new QPixmap(renderShadow(shadow, radius, box.size(), reach, dpr));
            shadowCache().insert(key, pixmap);
        }
        painter.drawPixmap(QPointF(box.left() - reach, box.top() - reach), *pixmap);
    }
    painter.restore();
}

KitRipple::KitRipple(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
{
    m_growAnimation = new QVariantAnimation(this);
    m_growAnimation->setStartValue(0.0);
    m_growAnimation->setEndValue(1.0);
    m_growAnimation->setDuration(280);
    m_growAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_growAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_grow = value.toReal();
        if (m_owner)
            m_owner->update();
    });
    m_fadeAnimation = new QVariantAnimation(this);
    m_fadeAnimation->setStartValue(1.0);
    m_fadeAnimation->setEndValue(0.0);
    m_fadeAnimation->setDuration(220);
    connect(m_fadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_fade = value.toReal();
        if (m_owner)
            m_owner->update();
    });
    connect(m_fadeAnimation, &QVariantAnimation::finished, this, [this] { m_active = false; });
}

void KitRipple::press(const QPointF &origin)
{
    m_origin = origin;
    m_active = true;
    m_fade = 1.0;
    m_fadeAnimation->stop();
    m_growAnimation->stop();
    m_growAnimation->start();
}

void KitRipple::release()
{
    if (!m_active)
        return;
    m_fadeAnimation->stop();
    m_fadeAnimation->start();
}

void KitRipple::paint(QPainter &painter, const QPainterPath &clip, const QColor &color) const
{
    if (!m_active || m_fade <= 0)
        return;
    const QRectF bounds = clip.boundingRect();
    const qreal reach = std::hypot(qMax(m_origin.x() - bounds.left(), bounds.right() - m_origin.x()),
        qMax(m_origin.y() - bounds.top(), bounds.bottom() - m_origin.y()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(clip);
    QColor fill = color;
    fill.setAlphaF(float(color.alphaF() * m_fade));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const qreal radius = reach * (0.2 + 0.8 * m_grow);
    painter.drawEllipse(m_origin, radius, radius);
    painter.restore();
}
