/*
 * Draws the student's identity as a pill that glides between eight fixed places over the player
 * body. The text is rendered into a pixmap whenever the profile or the time is set anew, and
 * painting only copies that pixmap to the current point. The host passes in the slot and the time;
 * the slot is turned into a point from the body's size and the label's size, and an animation
 * carries the label there. An event filter on the body keeps the overlay as large as the body and
 * on top of its siblings. Because places depend on the label's size, the label has to be rebuilt
 * before it is placed.
 */
#include "app/desktop/media/desktop_video_watermark.h"

#include "app/desktop/kit/desktop_theme.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTextLayout>
#include <QVariantAnimation>

#include <array>

namespace {

// The position in this table is the slot number. Each row reads: from the right, horizontal
// offset, from the bottom, vertical offset. The last row therefore means 260 pixels from the right
// edge and 160 from the top. Keep one row per slot, since a missing one would silently become the
// top-left corner.
constexpr std::array<WatermarkPosition, WatermarkPosition::slotCount> watermarkPlaces { {
    { false, 24, false, 24 },
    { true, 24, false, 80 },
    { false, 80, false, 210 },
    { true, 80, false, 260 },
    { false, 24, true, 36 },
    { true, 24, true, 50 },
    { false, 260, true, 130 },
    { true, 260, false, 160 },
} };

constexpr int sideInset = 14;
constexpr int verticalInset = 9;
constexpr int maxLines = 2;
constexpr qreal lineHeightFactor = 1.25;
constexpr qreal labelOpacity = 0.58;

QFont labelFont()
{
    return DesktopText::body().withSize(12).withWeight(700).font();
}

// The text broken into at most two lines of the given width, the last one cut with an ellipsis.
QStringList shownLines(const QString &text, const QFont &font, qreal width)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetricsF metrics(font);
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line must have its width before its start and length are read, because the width
        // decides where the text breaks.
        line.setLineWidth(width);
        // On the last permitted line the whole remainder is taken, not just what fits, so that the
        // ellipsis shows that text was cut. A remainder that fits comes back unchanged.
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace

WatermarkPosition WatermarkPosition::ofSlot(int slot)
{
    // In C++ the remainder keeps the sign of the dividend, so it is shifted and reduced again: -1
    // gives -1, then 7, and stays 7, while 8 gives 0, then 8, and ends at 0.
    const int index = ((slot % slotCount) + slotCount) % slotCount;
    return watermarkPlaces[static_cast<size_t>(index)];
}

namespace {

std::function<int()> &slotSource()
{
    // One source for the whole process, created on first use. A source set by one test stays in
    // force until it is replaced or emptied.
    static std::function<int()> source;
    return source;
}

} // namespace

int WatermarkPosition::nextSlot()
{
    // A number from the source is returned as it is; ofSlot brings it into range. The random
    // choice gives 0 to 7 and may repeat the current slot, in which case the label stays where it
    // is.
    if (slotSource())
        return slotSource()();
    return QRandomGenerator::global()->bounded(slotCount);
}

void WatermarkPosition::setSlotSource(std::function<int()> source)
{
    slotSource() = std::move(source);
}

QPoint WatermarkPosition::topLeft(const QSize &body, const QSize &label) const
{
    // With a body 1000 wide, a label 300 wide and an offset of 24 from the right, x is 1000 - 24 -
    // 300 = 676. A body too small for label and offset gives a negative coordinate.
    const int x = fromRight ? body.width() - horizontal - label.width() : horizontal;
    const int y = fromBottom ? body.height() - vertical - label.height() : vertical;
    return QPoint(x, y);
}

MovingWatermark::MovingWatermark(QWidget *body)
    : QWidget(body)
    , m_time(Clock::instance().now())
    , m_move(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("movingWatermark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    // The segment has to end at (1, 1), so that the animation finishes exactly on its end value.
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    m_move->setEasingCurve(easeInOut);
    m_move->setDuration(moveDurationMs);
    connect(m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The old box is read before the point changes. Repainting old and new together wipes the
        // label from where it was, and the 2-pixel margin covers soft edges.
        const QRect before = labelRect();
        m_at = value.toPoint();
        update(before.united(labelRect()).adjusted(-2, -2, 2, 2));
    });
    body->installEventFilter(this);
    setGeometry(body->rect());
    // The label comes first, since right and bottom places subtract its size. Placing it directly
    // makes it appear in its slot without a glide.
    _rebuildLabel();
    _placeNow();
    raise();
    show();
}

QString MovingWatermark::_two(int value)
{
    // Pads with a leading zero to two digits: 7 becomes "07" and 12 stays "12".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString MovingWatermark::_watermarkText(const std::optional<Profile> &profile, const QDateTime &time)
{
    const QString name = profile && profile->name ? profile->name->trimmed() : QString();
    QString contact;
    const QString mobile = profile && profile->mobile ? profile->mobile->trimmed() : QString();
    // The mobile number wins when it is not blank. Otherwise the email is used as stored, even if
    // empty; "No contact" appears only when there is no email at all.
    if (!mobile.isEmpty())
        contact = mobile;
    else if (profile && profile->email)
        contact = *profile->email;
    else
        contact = QStringLiteral("No contact");
    const QString id = profile && profile->id ? QString::number(*profile->id) : QStringLiteral("-");
    const QDate date = time.date();
    const QTime clock = time.time();
    const QString stamp = QString::number(date.year()) + QLatin1Char('-') + _two(date.month()) + QLatin1Char('-')
        + _two(date.day()) + QLatin1Char(' ') + _two(clock.hour()) + QLatin1Char(':') + _two(clock.minute())
        + QLatin1Char(':') + _two(clock.second());
    return QStringList { name.isEmpty() ? QStringLiteral("Kestovar Student") : name, contact,
        QStringLiteral("ID: ") + id, stamp }
        .join(QStringLiteral(" / "));
}

void MovingWatermark::setProfile(const std::optional<Profile> &profile)
{
    // When only one side has a profile the first test already decides, so the JSON comparison runs
    // only with both present. Players pass the profile on each refresh, and an unchanged one costs
    // no redraw here.
    const bool changed
        = profile.has_value() != m_profile.has_value() || (profile && (profile->toJson() != m_profile->toJson()));
    m_profile = profile;
    if (changed) {
        _rebuildLabel();
        _placeNow();
    }
}

void MovingWatermark::setSlotAndTime(int slot, const QDateTime &time)
{
    m_time = time;
    _rebuildLabel();
    // The same slot only updates the clock text. Returning here lets a glide that is under way
    // continue instead of restarting.
    if (slot == m_slot) {
        update();
        return;
    }
    // The slot must be stored before the target is computed from it. Starting at the current point
    // means a move that interrupts another continues from where the label stands.
    m_slot = slot;
    m_move->stop();
    m_move->setStartValue(m_at);
    m_move->setEndValue(_target());
    m_move->start();
}

void MovingWatermark::_rebuildLabel()
{
    m_text = _watermarkText(m_profile, m_time);
    setAccessibleName(m_text);
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const qreal innerMax = maxLabelWidth - 2 * sideInset;
    const QStringList lines = shownLines(m_text, font, innerMax);
    qreal inner = 0;
    for (const QString &line : lines)
        inner = std::max(inner, metrics.horizontalAdvance(line));
    // Rounding up keeps the widest line from being clipped, and the cap of 420 - 2 * 14 = 392
    // keeps the pill within its maximum width.
    inner = std::min(std::ceil(inner), innerMax);
    const qreal lineHeight = 12 * lineHeightFactor;
    // A line is 12 * 1.25 = 15 pixels high, so two lines give a pill of 30 + 2 * 9 = 48.
    const QSizeF size(inner + 2 * sideInset, lineHeight * lines.size() + 2 * verticalInset);

    const qreal ratio = devicePixelRatioF();
    // The pixmap holds physical pixels but is painted in logical ones: at ratio 2 a 420 by 48 pill
    // is stored as 840 by 96 and stays sharp.
    QPixmap label((size * ratio).toSize());
    label.setDevicePixelRatio(ratio);
    label.fill(Qt::transparent);
    QPainter painter(&label);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, the 1-pixel border falls on whole pixels and is not cut at the
    // pixmap's edge.
    const QRectF box = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    painter.setPen(QPen(QColor(255, 255, 255, qRound(255 * 0.24)), 1));
    painter.setBrush(QColor(0, 0, 0, qRound(255 * 0.34)));
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(Qt::white);
    painter.setFont(font);
    const qreal leading = (lineHeight - metrics.height()) / 2;
    for (int i = 0; i < lines.size(); ++i) {
        const qreal baseline = verticalInset + i * lineHeight + leading + metrics.ascent();
        painter.drawText(QPointF(sideInset, baseline), lines[i]);
    }
    painter.end();
    // The label's box takes its size from the pixmap, so the old box must be read before the swap
    // or remains of a wider label could stay on screen.
    const QRect before = labelRect();
    m_label = label;
    update(before.united(labelRect()).adjusted(-2, -2, 2, 2));
}

QPoint MovingWatermark::_target() const
{
    return WatermarkPosition::ofSlot(m_slot).topLeft(size(), m_label.deviceIndependentSize().toSize());
}

void MovingWatermark::_placeNow()
{
    // During a glide only the destination changes, so a resize does not make the label jump; at
    // rest it goes straight to its place.
    if (m_move->state() == QAbstractAnimation::Running)
        m_move->setEndValue(_target());
    else
        m_at = _target();
    update();
}

bool MovingWatermark::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            _placeNow();
        } else if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
            // Whatever the body shows later still lies under the label.
            raise();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MovingWatermark::paintEvent(QPaintEvent *)
{
    if (m_label.isNull())
        return;
    QPainter painter(this);
    // This opacity applies on top of the alpha already in the pixmap, so border, background and
    // text all fade together.
    painter.setOpacity(labelOpacity);
    painter.drawPixmap(m_at, m_label);
}
