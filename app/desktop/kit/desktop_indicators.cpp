/*
 * Measures and draws small status widgets: labels with icons, counts, ratings, progress and image
 * tags. For those with text, the size is summed from paddings, icon and text width, and the
 * painting steps through the same numbers from the left, so a change to one must be made in the
 * other. The badge, meta line, bar and image tag draw through a paint function that works from its
 * arguments alone, and their paintEvent passes in the widget's fields. The ring instead keeps a
 * rendered picture and redraws it when a drawn value or its size changes.
 */
#include "desktop_indicators.h"

#include "app/desktop/kit/desktop_paint.h"

#include "app/widget/kit/shadow_underlay.h"
#include "app/widget/kit/shaped_text.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Kept per text: the same counts and tags recur on every card of a page.
qreal advance(const KitTextStyle &style, const QString &text)
{
    return KitShapedText::advance(style.font(), text);
}

// One line of text centred vertically in rect, starting at its left edge.
void drawLine(QPainter &painter, const QRectF &rect, const KitTextStyle &style, const QString &text,
    const QColor &color, Qt::Alignment alignment = Qt::AlignLeft)
{
    // Only the font comes from the style: a colour set on it is ignored in favour of the argument,
    // and its line height has no effect because the text is centred in rect.
    painter.setFont(style.font());
    painter.setPen(color);
    painter.drawText(rect, int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine, text);
}

KitTextStyle badgeText()
{
    return DesktopText::label().withSize(12).withHeight(1.1);
}

KitTextStyle pillText()
{
    return DesktopText::bodyStrong().withSize(13.5).withWeight(600);
}

KitTextStyle pillCountText()
{
    return DesktopText::label().withSize(12);
}

KitTextStyle metaText()
{
    return DesktopText::small().withSize(12.5);
}

KitTextStyle tagText()
{
    return DesktopText::label().withSize(11.5).withColor(Qt::white);
}

} // namespace

DesktopBadge::DesktopBadge(
    const QString &label, DesktopTone tone, const KitIcon &icon, bool onDark, bool raised, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_tone(tone)
    , m_icon(icon)
    , m_onDark(onDark)
    , m_raised(raised)
{
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DesktopBadge::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Made when first shown: until then nothing of the shadow is needed.
    if (m_raised && !m_onPicture && !m_underlay)
        m_underlay = new KitShadowUnderlay(this, DesktopShadows::soft(), 12);
}

QColor DesktopBadge::foreground() const
{
    // On dark ground the tone plays no part: the text is white here and background() is a thin
    // white film.
    return m_onDark ? QColor(Qt::white) : desktopToneForeground(m_tone);
}

QColor DesktopBadge::background() const
{
    return m_onDark ? DesktopColors::withOpacity(DesktopColors::white, 0.14) : desktopToneBackground(m_tone);
}

QSize DesktopBadge::sizeHint() const
{
    return sizeFor(m_label, !m_icon.isNull());
}

QSize DesktopBadge::sizeFor(const QString &label, bool withIcon)
{
    // Padding of 9 on both sides, plus a 14 px icon and a gap of 4 when there is one. A label 40.3
    // wide with an icon gives 18 + 40.3 + 18 = 76.3, rounded up to 77.
    qreal width = 2 * 9 + advance(badgeText(), label);
    if (withIcon)
        width += 14 + 4;
    return QSize(int(std::ceil(width)), 24);
}

void DesktopBadge::paint(QPainter &painter, const QRectF &box, const QString &label, const KitIcon &icon,
    const QColor &foreground, const QColor &background)
{
    // The caller's painter gets its pen, brush, font and hints back at restore(), so several items
    // can be drawn with one painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    qreal x = box.left() + 9;
    if (!icon.isNull()) {
        icon.paint(painter, QRectF(x, box.top(), 14, box.height()), 14, foreground);
        x += 14 + 4;
    }
    // The text gets what is left before the right padding, plus one pixel against clipping. In a
    // box 77 wide with an icon, x is 27 and the width is 77 - 27 - 9 + 1 = 42, enough for a label
    // of 40.3.
    drawLine(painter, QRectF(x, box.top(), box.right() - x - 9 + 1, box.height()), badgeText(), label, foreground);
    painter.restore();
}

void DesktopBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_label, m_icon, foreground(), background());
}

DesktopPill::DesktopPill(const QString &label, bool selected, std::optional<int> count, QWidget *parent)
    : QAbstractButton(parent)
    , m_selected(selected)
    , m_count(count)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_ripple = new KitRipple(this);
    // Neither this constructor nor the mouse handlers touch m_selected; the pill's look changes
    // through setSelected().
    connect(this, &QAbstractButton::clicked, this, &DesktopPill::tapped);
}

void DesktopPill::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    // Selection changes colours only, so a repaint is enough and the layout is left alone.
    update();
}

void DesktopPill::setCount(std::optional<int> count)
{
    if (m_count == count)
        return;
    m_count = count;
    // The count is part of the width, so the layout must ask for the size again; a repaint alone
    // would leave the old width in place.
    updateGeometry();
    update();
}

QString DesktopPill::countText() const
{
    return m_count ? QString::number(*m_count) : QString();
}

QSize DesktopPill::sizeHint() const
{
    // The count adds its own width and a gap of 6. A label 50.2 wide with a count 14.5 wide gives
    // 28 + 50.2 + 6 + 14.5 = 98.7, rounded up to 99. A count of 0 is still shown; only an unset
    // one takes no room.
    qreal width = 2 * 14 + advance(pillText(), text());
    if (m_count)
        width += 6 + advance(pillCountText(), countText());
    return QSize(int(std::ceil(width)), 36);
}

bool DesktopPill::hitButton(const QPoint &pos) const
{
    // QAbstractButton asks this whether a press counts, so the corners outside the round ends
    // don't click. At height 36 the radius is 18, and the point (1, 1) lies about 24 from the
    // end's centre, hence outside.
    QPainterPath stadium;
    stadium.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    return stadium.contains(pos);
}

void DesktopPill::mousePressEvent(QMouseEvent *event)
{
    // The base class doesn't start the ripple, so the shape is tested here as well; the event goes
    // on to the base either way.
    if (hitButton(event->position().toPoint()))
        m_ripple->press(event->position());
    QAbstractButton::mousePressEvent(event);
}

void DesktopPill::mouseReleaseEvent(QMouseEvent *event)
{
    // Released wherever the pointer is, so a press that is dragged off the pill doesn't leave its
    // ripple held.
    m_ripple->release();
    QAbstractButton::mouseReleaseEvent(event);
}

void DesktopPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen of width 1 is centred on the outline. The inset of half a pixel keeps the whole border
    // inside the widget and on full pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    const QColor ink = QColor::fromRgba(DesktopColors::ink);
    const QColor fill = m_selected ? ink : QColor(Qt::white);
    const QColor border = m_selected ? ink : QColor::fromRgba(DesktopColors::controlBorder);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);

    QPainterPath stadium;
    stadium.addRoundedRect(box, radius, radius);
    // Hover and ripple tint with the opposite of the fill, white on ink or ink on white, so they
    // show in both states. They are painted before the text, which therefore keeps its full
    // colour.
    const QColor overlay = m_selected ? QColor(Qt::white) : ink;
    if (underMouse() && isEnabled())
        painter.fillPath(stadium, DesktopColors::withOpacity(overlay.rgba(), 0.05));
    m_ripple->paint(painter, stadium, DesktopColors::withOpacity(overlay.rgba(), 0.12));

    const QColor labelColor = m_selected ? QColor(Qt::white) : QColor::fromRgba(DesktopColors::bodyText);
    const qreal labelWidth = advance(pillText(), text());
    drawLine(painter, QRectF(14, 0, labelWidth + 1, height()), pillText(), text(), labelColor);
    if (m_count) {
        const QColor countColor = m_selected ? DesktopColors::withOpacity(DesktopColors::white, 0.7)
                                             : QColor::fromRgba(DesktopColors::mutedText);
        // Same offsets as in sizeHint(): left padding, label, gap. The rect runs on to the
        // widget's edge, so the right padding is spare room for the count.
        const qreal x = 14 + labelWidth + 6;
        drawLine(painter, QRectF(x, 0, width() - x, height()), pillCountText(), countText(), countColor);
    }
}

DesktopMeta::DesktopMeta(const KitIcon &icon, const QString &text, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_text(text)
    , m_color(color)
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize DesktopMeta::sizeHint() const
{
    return sizeFor(m_text);
}

QSize DesktopMeta::sizeFor(const QString &text)
{
    // The line is never lower than its 16 px icon, even if the text style's line height is
    // smaller.
    const qreal height = qMax<qreal>(16, metaText().lineHeight());
    // Icon 16, gap 4, then the text, with one pixel to spare. A text 60.4 wide gives 81 + 1 = 82;
    // paint() then has 82 - 20 = 62 for it and draws it without an ellipsis.
    return QSize(int(std::ceil(16 + 4 + advance(metaText(), text))) + 1, int(std::ceil(height)));
}

QSize DesktopMeta::minimumSizeHint() const
{
    // Leaves 24 px for text beside the icon, so a layout can squeeze a long line and paint()
    // shortens it.
    return QSize(16 + 4 + 24, sizeHint().height());
}

void DesktopMeta::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_icon, m_text, m_color);
}

void DesktopMeta::paint(
    QPainter &painter, const QRectF &rect, const KitIcon &icon, const QString &text, const QColor &color)
{
    icon.paint(painter, QRectF(rect.left(), rect.top(), 16, rect.height()), 16, color);
    // The icon's 16 plus the gap of 4, as counted in sizeFor().
    const qreal x = 20;
    // A text that fits is drawn whole, without shaping it again to find where an ellipsis would go.
    const QString shown = advance(metaText(), text) <= rect.width() - x
        ? text
        : QFontMetricsF(metaText().font()).elidedText(text, Qt::ElideRight, rect.width() - x);
    drawLine(painter, QRectF(rect.left() + x, rect.top(), rect.width() - x, rect.height()), metaText(), shown, color);
}

DesktopRating::DesktopRating(const QString &rating, std::optional<int> count, QWidget *parent)
    : QWidget(parent)
    , m_rating(rating)
    , m_count(count)
{
    const QString bracket = countText(count);
    setAccessibleName(bracket.isEmpty() ? rating : rating + QLatin1Char(' ') + bracket);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString DesktopRating::countText(std::optional<int> count)
{
    // An unset, zero or negative count gives an empty string, which callers take as no bracket at
    // all: no gap, no text. 1 gives "(1 review)" and 12 gives "(12 reviews)".
    if (!count || *count <= 0)
        return QString();
    return QStringLiteral("(%1 %2)").arg(*count).arg(
        *count == 1 ? QStringLiteral("review") : QStringLiteral("reviews"));
}

QSize DesktopRating::sizeHint() const
{
    const KitTextStyle ratingStyle = DesktopText::label().withSize(12.5);
    // The star takes 17 and its gap 3, which is the x of 20 where paintEvent() starts the rating.
    // The style here must match the one used there, or the bracket is cut off or stands too far
    // right.
    qreal width = 17 + 3 + advance(ratingStyle, m_rating);
    const QString bracket = countText(m_count);
    if (!bracket.isEmpty())
        width += 4 + advance(metaText(), bracket);
    return QSize(int(std::ceil(width)) + 1, int(std::ceil(qMax<qreal>(17, metaText().lineHeight()))));
}

void DesktopRating::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    KitIcon(IconName::star).paint(painter, QRectF(0, 0, 17, height()), 17, QColor::fromRgba(DesktopColors::ratingStar));
    const KitTextStyle ratingStyle = DesktopText::label().withSize(12.5);
    qreal x = 20;
    const qreal ratingWidth = advance(ratingStyle, m_rating);
    drawLine(
        painter, QRectF(x, 0, ratingWidth + 1, height()), ratingStyle, m_rating, QColor::fromRgba(DesktopColors::ink));
    const QString bracket = countText(m_count);
    if (!bracket.isEmpty()) {
        // Moves past the rating and the gap of 4 that sizeHint() added for the bracket.
        x += ratingWidth + 4;
        drawLine(painter, QRectF(x, 0, width() - x, height()), metaText(), bracket,
            QColor::fromRgba(DesktopColors::mutedText));
    }
}

DesktopProgressBar::DesktopProgressBar(
    qreal value, qreal height, const QColor &color, const QColor &trackColor, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_height(height)
    , m_color(color)
    , m_trackColor(trackColor)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("%1%").arg(std::lround(fraction() * 100)));
}

qreal DesktopProgressBar::shownFraction(qreal value)
{
    // NaN has no order, so it is dealt with before the clamp and shown as empty; a share computed
    // as 0.0 / 0.0 ends up here. Otherwise 1.3 becomes 1 and -0.2 becomes 0.
    if (std::isnan(value))
        return 0;
    return qBound<qreal>(0, value, 1);
}

void DesktopProgressBar::setValue(qreal value)
{
    m_value = value;
    // The accessible name carries the percentage, so it has to follow each new value. The size
    // doesn't depend on the value, so no layout update is needed.
    setAccessibleName(QStringLiteral("%1%").arg(std::lround(fraction() * 100)));
    update();
}

QSize DesktopProgressBar::sizeHint() const
{
    return QSize(160, int(std::ceil(m_height)));
}

QSize DesktopProgressBar::minimumSizeHint() const
{
    // At its narrowest the bar is as wide as it is high, which leaves just the two round ends.
    return QSize(int(std::ceil(m_height)), int(std::ceil(m_height)));
}

void DesktopProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), fraction(), m_height, m_color, m_trackColor);
}

void DesktopProgressBar::paint(QPainter &painter, const QRectF &rect, qreal fraction, qreal height,
    const QColor &color, const QColor &trackColor)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The track is centred when rect is higher than the bar: a height of 8 in a rect of 20 starts
    // 6 below the top.
    const QRectF track(rect.left(), rect.top() + (rect.height() - height) / 2, rect.width(), height);
    QPainterPath clip;
    clip.addRoundedRect(track, height / 2, height / 2);
    painter.fillPath(clip, trackColor);
    // The fraction is used as given, so callers pass one already brought into 0 to 1, as
    // shownFraction() does.
    const qreal barWidth = fraction * track.width();
    if (barWidth > 0) {
        // A very short bar can't have the track's full end radius and would stick out at the
        // rounded left end; the clip holds it inside. With height 8 and a bar 3.2 wide, the radius
        // is 1.6 across but 4 down.
        painter.setClipPath(clip);
        QPainterPath bar;
        const QRectF barRect(track.left(), track.top(), barWidth, track.height());
        const qreal radius = qMin(height / 2, barWidth / 2);
        bar.addRoundedRect(barRect, radius, height / 2);
        painter.fillPath(bar, color);
    }
    painter.restore();
}

void DesktopProgressRing::RingPainter::paint(QPainter &painter, const QRectF &square) const
{
    // A stroke is centred on its line, so the circle is moved in by half the stroke width. For a
    // square of 60 and a stroke of 6 it is 54 across, and the ring's outer edge just touches the
    // square.
    const QRectF arcRect = square.adjusted(strokeWidth / 2, strokeWidth / 2, -strokeWidth / 2, -strokeWidth / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(trackColor, strokeWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(arcRect);
    if (value > 0) {
        // Clockwise from twelve o'clock; Qt's angles run counter-clockwise in 1/16 degrees.
        painter.setPen(QPen(color, strokeWidth, Qt::SolidLine, Qt::RoundCap));
        // Negative for clockwise. A value of 0.25 gives -1440, a quarter turn from twelve o'clock
        // to three.
        const int span = -int(std::lround(value * 360 * 16));
        // A full ring is drawn as a closed circle, so no round caps meet at the top.
        if (value >= 1)
            painter.drawEllipse(arcRect);
        else
            painter.drawArc(arcRect, 90 * 16, span);
    }
    painter.restore();
}

bool DesktopProgressRing::RingPainter::shouldRepaint(const RingPainter &previous) const
{
    // Compares what the picture is made from; a field added to the painter must be added here, or
    // a change to it leaves the old picture standing.
    return value != previous.value || color != previous.color || trackColor != previous.trackColor
        || strokeWidth != previous.strokeWidth;
}

DesktopProgressRing::DesktopProgressRing(qreal value, qreal size, qreal strokeWidth, const QColor &color,
    const QColor &trackColor, QWidget *center, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_size(size)
    , m_center(center)
{
    // The painter holds the clamped value, while m_value keeps the one passed in.
    m_painter = RingPainter { DesktopProgressBar::shownFraction(value), strokeWidth, color, trackColor };
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("%1%").arg(std::lround(m_painter.value * 100)));
    if (m_center) {
        // The ring becomes the parent and so owns the centre widget. Reparenting hides a widget,
        // hence the show() after it.
        m_center->setParent(this);
        m_center->show();
    }
}

void DesktopProgressRing::_setPainter(const RingPainter &painter)
{
    // Equal settings keep the rendered picture. Going from 1.2 to 1.5 changes nothing, since both
    // are clamped to 1 before they get here.
    if (!painter.shouldRepaint(m_painter))
        return;
    m_painter = painter;
    m_dirty = true;
    setAccessibleName(QStringLiteral("%1%").arg(std::lround(m_painter.value * 100)));
    update();
}

void DesktopProgressRing::setValue(qreal value)
{
    m_value = value;
    // Change a copy and let _setPainter() compare it with the current one; writing to m_painter
    // directly would skip the dirty flag and the accessible name.
    RingPainter next = m_painter;
    next.value = DesktopProgressBar::shownFraction(value);
    _setPainter(next);
}

void DesktopProgressRing::setColors(const QColor &color, const QColor &trackColor)
{
    RingPainter next = m_painter;
    next.color = color;
    next.trackColor = trackColor;
    _setPainter(next);
}

QSize DesktopProgressRing::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void DesktopProgressRing::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_dirty = true;
    if (m_center) {
        // The centre widget gets its preferred size, but no more than the ring's, and is placed in
        // the middle. In a ring of 60 a hint of 30 by 20 lands at (15, 20).
        const QSize hint = m_center->sizeHint().boundedTo(size());
        m_center->setGeometry(QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
    }
}

void DesktopProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal dpr = devicePixelRatioF();
    // The size check also catches a move to a screen with another pixel ratio: a ring of 60 needs
    // 120 pixels a side at ratio 2. When nothing has changed, a paint event only copies the
    // picture.
    if (m_dirty || m_picture.size() != size() * dpr) {
        m_picture = QPixmap(size() * dpr);
        // Set before the painter is opened, so that the ring is drawn in logical units. The fill
        // is needed because a new pixmap's content is undefined.
        m_picture.setDevicePixelRatio(dpr);
        m_picture.fill(Qt::transparent);
        QPainter picture(&m_picture);
        m_painter.paint(picture, QRectF(0, 0, m_size, m_size));
        m_dirty = false;
        // Counts renderings of the ring, not paint events.
        ++m_paintCount;
    }
    painter.drawPixmap(0, 0, m_picture);
}

DesktopIconBox::DesktopIconBox(const KitIcon &icon, DesktopTone tone, qreal size, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_tone(tone)
    , m_size(size)
{
    setFixedSize(sizeHint());
}

QSize DesktopIconBox::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void DesktopIconBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(desktopToneBackground(m_tone));
    // Corner radius and icon scale with the box: a size of 44 gives a radius of 11.88 and an icon
    // of 22.
    const QRectF box(0, 0, m_size, m_size);
    painter.drawRoundedRect(box, 0.27 * m_size, 0.27 * m_size);
    m_icon.paint(painter, box, 0.5 * m_size, desktopToneForeground(m_tone));
}

DesktopImageTag::DesktopImageTag(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DesktopImageTag::setMaximumTagWidth(int width)
{
    m_maxWidth = width;
    // The cap takes effect through sizeHint(), so the layout has to ask again.
    updateGeometry();
    update();
}

QString DesktopImageTag::shownText() const
{
    const QFontMetricsF metrics(tagText().font());
    // Elides to the current width less 8 px on each side, the same room paint() leaves. The qMax
    // keeps a tag narrower than 16 from asking for a negative width.
    return metrics.elidedText(m_text, Qt::ElideRight, qMax(0, width() - 16));
}

QSize DesktopImageTag::sizeHint() const
{
    QSize size = sizeFor(m_text);
    // A negative cap means none; a cap of 0 is a real one and gives width 0.
    if (m_maxWidth >= 0)
        size.setWidth(qMin(size.width(), m_maxWidth));
    return size;
}

QSize DesktopImageTag::sizeFor(const QString &text)
{
    // Padding of 8 on both sides and one spare pixel, so that rounding doesn't bring on an
    // ellipsis. A text 50.3 wide gives 51 + 16 + 1 = 68, which leaves 52 for it.
    return QSize(int(std::ceil(advance(tagText(), text))) + 16 + 1, int(std::ceil(tagText().lineHeight())) + 6);
}

QSize DesktopImageTag::minimumSizeHint() const
{
    // A long tag may shrink to 40 and be elided; one that is already shorter keeps its own width
    // as the minimum.
    return QSize(qMin(sizeHint().width(), 40), sizeHint().height());
}

void DesktopImageTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_text);
}

void DesktopImageTag::paint(QPainter &painter, const QRectF &box, const QString &text)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(DesktopColors::imageTag));
    painter.drawRoundedRect(box, 7, 7);
    // Shortened to the box passed in, so a caller can draw the tag narrower than sizeFor() asks.
    const QString shown = QFontMetricsF(tagText().font()).elidedText(text, Qt::ElideRight, qMax(0.0, box.width() - 16));
    drawLine(painter, QRectF(box.left() + 8, box.top(), box.width() - 16, box.height()), tagText(), shown, Qt::white);
    painter.restore();
}
