/*
 * Draws a loaded picture cropped to fill a box with rounded corners, and a round avatar that shows
 * a photo or initials. The image widget asks the loader once it is visible and has a size, keeps
 * the decoded pixmap, and paints from a composed copy that _repaint discards when the content
 * changes. A generation number ties each answer to the address it was asked for, so late answers
 * for an earlier address are dropped. The avatar has a fixed size and asks a single time, on its
 * first show with an address; it shares the cropping in paintCover.
 */
#include "desktop_net_image.h"

#include "app/widget/kit/image_loader.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>

#include <cmath>

DesktopNetImage::DesktopNetImage(const QString &imageUrl, const KitIcon &icon, QWidget *parent)
    : QWidget(parent)
    , m_url(imageUrl)
    , m_icon(icon)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Assigned directly rather than through _setState, so construction emits no stateChanged.
    m_state = KitImageLoader::isBlankAddress(m_url) ? State::placeholder : State::loading;
}

void DesktopNetImage::setImageUrl(const QString &imageUrl)
{
    if (imageUrl == m_url)
        return;
    m_url = imageUrl;
    m_pixmap = QPixmap();
    // An invalid size makes needsDecode say yes, so the new address is requested even at an
    // unchanged widget size.
    m_requested = QSize();
    // Raised before _request, which captures the number: answers still on their way for the old
    // address no longer match it.
    ++m_generation;
    // Set before the request, so that an answer's state cannot be overwritten by loading.
    _setState(KitImageLoader::isBlankAddress(m_url) ? State::placeholder : State::loading);
    _request();
    _repaint();
}

void DesktopNetImage::setIcon(const KitIcon &icon)
{
    m_icon = icon;
    _repaint();
}

void DesktopNetImage::setCornerRadii(qreal topLeft, qreal topRight, qreal bottomRight, qreal bottomLeft)
{
    m_radii[0] = topLeft;
    m_radii[1] = topRight;
    m_radii[2] = bottomRight;
    m_radii[3] = bottomLeft;
    _repaint();
}

void DesktopNetImage::_repaint()
{
    // paintEvent compares just the size and pixel ratio of the composed copy, so a change of icon,
    // radii, state or picture has to discard it; update() alone would draw the old one again.
    m_composed = QPixmap();
    update();
}

void DesktopNetImage::_setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void DesktopNetImage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _request();
}

void DesktopNetImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _request();
}

void DesktopNetImage::_request()
{
    // Nothing is asked for while the widget is hidden or empty. showEvent and resizeEvent call
    // again, so the request goes out once both conditions are met.
    if (KitImageLoader::isBlankAddress(m_url) || !isVisible() || size().isEmpty())
        return;
    const QSize needed = size() * devicePixelRatioF();
    if (!needsDecode(m_requested, needed))
        return;
    // Noted when asking, not when the answer comes, so resizes during loading do not repeat the
    // request.
    m_requested = needed;
    const int generation = m_generation;
    QPointer<DesktopNetImage> self(this);
    KitImageLoader::instance().load(m_url, needed, this, [self, generation](QPixmap pixmap) {
        // Two checks are needed: the widget may have been destroyed, or it may live on with
        // another address.
        if (!self || self->m_generation != generation)
            return;
        if (pixmap.isNull()) {
            // A larger decode of the same address may fail after a smaller one succeeded; the
            // picture already held then stays on show and the state remains loaded.
            if (self->m_pixmap.isNull())
                self->_setState(State::failed);
        } else {
            self->m_pixmap = pixmap;
            self->_setState(State::loaded);
        }
        self->_repaint();
    });
}

bool DesktopNetImage::needsDecode(const QSize &requested, const QSize &needed)
{
    // Growth of up to a tenth is left to scaling, and shrinking asks for nothing. After a request
    // for 200 by 100, a need of 220 by 110 keeps the picture, while a width of 221 decodes again.
    return !requested.isValid() || needed.width() > requested.width() * 1.1
        || needed.height() > requested.height() * 1.1;
}

QPainterPath DesktopNetImage::roundedOutline(
    const QRectF &box, qreal topLeft, qreal topRight, qreal bottomRight, qreal bottomLeft)
{
    QPainterPath path;
    const qreal tl = topLeft, tr = topRight, br = bottomRight, bl = bottomLeft;
    // Runs clockwise from the end of the top left corner. In a box 100 wide with radii of 10, the
    // top edge goes from x 10 to 90 and the next arc lies in the 20 by 20 square that starts at x
    // 80.
    path.moveTo(box.left() + tl, box.top());
    path.lineTo(box.right() - tr, box.top());
    // Qt measures arc angles counter-clockwise from three o'clock, so a sweep of -90 from 90 turns
    // clockwise from the top to the right. A radius of 0 skips the arc and the two edges meet in a
    // sharp corner.
    if (tr > 0)
        path.arcTo(QRectF(box.right() - 2 * tr, box.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(box.right(), box.bottom() - br);
    if (br > 0)
        path.arcTo(QRectF(box.right() - 2 * br, box.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(box.left() + bl, box.bottom());
    if (bl > 0)
        path.arcTo(QRectF(box.left(), box.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(box.left(), box.top() + tl);
    if (tl > 0)
        path.arcTo(QRectF(box.left(), box.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

QPixmap DesktopNetImage::compose(const QSize &size, qreal ratio, const QPainterPath &clip, State state,
    const QPixmap &picture, const KitIcon &icon)
{
    // Rounded in the same way as in paintEvent; a different rounding would make its size check
    // fail and compose anew on every paint.
    QPixmap composed((QSizeF(size) * ratio).toSize());
    // Lets the drawing below use widget coordinates: a 100 by 60 widget at ratio 1.5 has 150 by 90
    // pixels but is still painted as 100 by 60.
    composed.setDevicePixelRatio(ratio);
    // A new pixmap's pixels are undefined, and those outside the clip are not painted later, so
    // the corners must be cleared here.
    composed.fill(Qt::transparent);
    QPainter painter(&composed);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(clip);
    const QRectF box(QPointF(0, 0), QSizeF(size));
    switch (state) {
    case State::loaded:
        paintCover(painter, box, picture);
        break;
    case State::loading:
        painter.fillRect(box, QColor::fromRgba(DesktopColors::brandTint));
        break;
    case State::placeholder:
    case State::failed:
        paintPlaceholder(painter, box, icon);
        break;
    }
    return composed;
}

void DesktopNetImage::paintPlaceholder(QPainter &painter, const QRectF &box, const KitIcon &icon)
{
    painter.fillRect(box, desktopBrandGradient(box));
    icon.paint(painter, box, 34, DesktopColors::withOpacity(DesktopColors::white, 0.55));
}

void DesktopNetImage::paintCover(QPainter &painter, const QRectF &box, const QPixmap &pixmap)
{
    // Also keeps the divisions below from meeting a zero size.
    if (pixmap.isNull() || box.isEmpty())
        return;
    const QSizeF source = QSizeF(pixmap.size());
    // The larger ratio fills the box in both directions and the surplus is cut evenly from two
    // sides. A 400 by 200 picture in a 100 by 100 box gets scale 0.5, so the 200 by 200 part
    // starting at x 100 is drawn.
    const qreal scale = qMax(box.width() / source.width(), box.height() / source.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    const QRectF sourceRect(
        (source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2, shown.width(), shown.height());
    painter.drawPixmap(box, pixmap, sourceRect);
}

void DesktopNetImage::paintEvent(QPaintEvent *)
{
    // The rounded, smoothly scaled picture is composed once per size and state: a list repainting
    // many cards (a scroll, a hover) then only copies it.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (pixels.isEmpty())
        return;
    if (m_composed.size() != pixels || m_composed.devicePixelRatio() != ratio)
        m_composed = compose(
            size(), ratio, roundedOutline(QRectF(rect()), m_radii[0], m_radii[1], m_radii[2], m_radii[3]), m_state,
            m_pixmap, m_icon);
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_composed);
}

DesktopAvatar::DesktopAvatar(const QString &name, const QString &imageUrl, qreal size, bool ringed, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_url(imageUrl)
    , m_size(size)
    , m_ringed(ringed)
{
    setFixedSize(sizeHint());
    // A blank name still gives assistive tools something to read, the same letter that is painted.
    setAccessibleName(name.trimmed().isEmpty() ? _initials() : name.trimmed());
}

QString DesktopAvatar::initials(const QString &name)
{
    // Splitting on runs of blanks lets "north  wind trail" give "NW": the first two words count
    // and later ones are ignored. A name with no words gives "S".
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("S");
    QString result = parts.at(0).left(1);
    if (parts.size() >= 2)
        result += parts.at(1).left(1);
    return result.toUpper();
}

QFont DesktopAvatar::initialsFont(const QFont &ambient, qreal size)
{
    QFont font = ambient;
    font.setWeight(QFont::Bold);
    // A size of 40 gives 14.4, rounded to 14 pixels. The floor of 1 is there because Qt accepts
    // only pixel sizes above 0.
    font.setPixelSize(qMax(1, int(std::lround(0.36 * size))));
    return font;
}

QString DesktopAvatar::_initials() const
{
    return initials(m_name);
}

QSize DesktopAvatar::sizeHint() const
{
    // Rounded up so a fractional circle fits whole: 40.5 gives a side of 41.
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void DesktopAvatar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_requested || KitImageLoader::isBlankAddress(m_url))
        return;
    // Set before the answer, so hiding and showing again does not ask twice. One request is enough
    // because the size is fixed.
    m_requested = true;
    QPointer<DesktopAvatar> self(this);
    KitImageLoader::instance().load(m_url, size() * devicePixelRatioF(), this, [self](QPixmap pixmap) {
        if (!self)
            return;
        // A failed photo leaves the initials.
        self->m_photo = pixmap;
        self->update();
    });
}

void DesktopAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(0, 0, m_size, m_size);
    QPainterPath clip;
    clip.addEllipse(circle);
    // Painted under the photo as well, so the brand colour shows through any transparent parts of
    // it.
    painter.fillPath(clip, QColor::fromRgba(DesktopColors::brand));
    if (!m_photo.isNull()) {
        // The clip is undone again before the ring is drawn, which keeps the ring's outer edge
        // smooth and uncut.
        painter.save();
        painter.setClipPath(clip);
        DesktopNetImage::paintCover(painter, circle, m_photo);
        painter.restore();
    } else {
        painter.setFont(initialsFont(font(), m_size));
        painter.setPen(Qt::white);
        painter.drawText(circle, Qt::AlignCenter, _initials());
    }
    if (m_ringed) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(DesktopColors::withOpacity(DesktopColors::white, 0.35), 2));
        // Half of the 2 wide pen falls outside the line it follows, so moving the ellipse in by 1
        // keeps the ring within the circle.
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
}
