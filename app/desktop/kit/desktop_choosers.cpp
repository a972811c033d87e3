/*
 * Draws two choosers, a row of tabs and a segmented track, and reports clicks on them by index. A
 * click does not move the selection: the widget emits changed, and the selection moves when
 * setSelectedIndex is called, which emits nothing itself. Sizes are measured with the same text
 * styles that paint the labels, so the size hints, the painting and the hit testing have to change
 * together. The tab row switches its line at once, while the segmented chooser blends a weight for
 * each segment from its old value to its new one.
 */
#include "desktop_choosers.h"

#include "app/widget/kit/body_slot.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace {

KitTextStyle tabLabel()
{
    return DesktopText::bodyStrong().withWeight(600);
}

KitTextStyle bubbleText()
{
    return DesktopText::label().withSize(11.5);
}

// The width stays fractional; callers round up after adding their padding, so that the text is not
// cut.
qreal advance(const KitTextStyle &style, const QString &text)
{
    return QFontMetricsF(style.font()).horizontalAdvance(text);
}

// The padding goes into both the segment rectangles and the size hint, so the track drawn from the
// hint fits around the segments.
constexpr int segmentPadX = 16;
constexpr int segmentPadY = 7;
constexpr int trackPad = 4;

} // namespace

DesktopTab::DesktopTab(const QString &label, std::optional<int> count, QWidget *parent)
    : QAbstractButton(parent)
    , m_count(count)
{
    setText(label);
    setAccessibleName(count ? QStringLiteral("%1 %2").arg(label).arg(*count) : label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_ripple = new KitRipple(this);
}

// Comparing the optionals also catches a count that appears or goes away. A count of 0 still shows
// a bubble; only an empty optional removes it. The bubble changes the tab's width, hence
// updateGeometry as well as update.
void DesktopTab::setCount(std::optional<int> count)
{
    if (m_count == count)
        return;
    m_count = count;
    setAccessibleName(count ? QStringLiteral("%1 %2").arg(text()).arg(*count) : text());
    updateGeometry();
    update();
}

void DesktopTab::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

// Must match the offsets in paintEvent. A label 40.3 wide with a number 7.2 wide needs 28 + 40.3 +
// 6 + 14 + 7.2 = 95.5, rounded up to 96.
QSize DesktopTab::sizeHint() const
{
    qreal width = 2 * 14 + advance(tabLabel(), text());
    qreal height = tabLabel().lineHeight();
    if (m_count) {
        width += 6 + 2 * 7 + advance(bubbleText(), QString::number(*m_count));
        height = qMax(height, bubbleText().lineHeight() + 2);
    }
    // 10 above and below the content, plus the 3 px line under it.
    return QSize(int(std::ceil(width)), int(std::ceil(height)) + 2 * 10 + 3);
}

void DesktopTab::mousePressEvent(QMouseEvent *event)
{
    m_ripple->press(event->position());
    QAbstractButton::mousePressEvent(event);
}

void DesktopTab::mouseReleaseEvent(QMouseEvent *event)
{
    // The ripple is released before the base call, because that call may emit clicked and run the
    // page's handlers.
    m_ripple->release();
    QAbstractButton::mouseReleaseEvent(event);
}

void DesktopTab::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor brand = QColor::fromRgba(DesktopColors::brand);
    const QColor muted = QColor::fromRgba(DesktopColors::mutedText);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    // WA_Hover, set in the constructor, repaints the tab when the pointer enters or leaves, which
    // keeps this test up to date.
    if (underMouse())
        painter.fillPath(shape, DesktopColors::withOpacity(DesktopColors::ink, 0.04));
    m_ripple->paint(painter, shape, DesktopColors::withOpacity(DesktopColors::brand, 0.10));
    if (m_selected)
        painter.fillRect(QRectF(0, height() - 3, width(), 3), brand);

    // The bottom 3 px are left out, so the label is centred above the selection line and does not
    // shift when that line appears.
    const QRectF content(14, 0, width() - 28, height() - 3);
    const qreal labelWidth = advance(tabLabel(), text());
    painter.setFont(tabLabel().font());
    painter.setPen(m_selected ? brand : muted);
    // The extra pixel keeps rounding from cutting the last letter.
    painter.drawText(QRectF(content.left(), content.top(), labelWidth + 1, content.height()),
        Qt::AlignLeft | Qt::AlignVCenter, text());
    if (m_count) {
        const QString number = QString::number(*m_count);
        const qreal bubbleHeight = bubbleText().lineHeight() + 2;
        // The 14 is the 7 px on either side that sizeHint allows for. Half the height as the
        // corner radius gives the bubble round ends.
        const QRectF bubble(content.left() + labelWidth + 6, content.center().y() - bubbleHeight / 2,
            advance(bubbleText(), number) + 14, bubbleHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_selected ? brand : QColor::fromRgba(DesktopColors::mutedFill));
        painter.drawRoundedRect(bubble, bubbleHeight / 2, bubbleHeight / 2);
        painter.setFont(bubbleText().font());
        painter.setPen(m_selected ? QColor(Qt::white) : muted);
        painter.drawText(bubble, Qt::AlignCenter, number);
    }
}

DesktopTabs::DesktopTabs(const QList<TabSpec> &tabs, int selectedIndex, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
    , m_selected(selectedIndex)
{
    auto *row = new QHBoxLayout(this);
    // The bottom pixel is kept free of children, so the hairline from paintEvent stays visible
    // under the tabs.
    row->setContentsMargins(0, 0, 0, 1);
    row->setSpacing(0);

    auto *strip = new QWidget;
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);
    for (int i = 0; i < tabs.size(); ++i) {
        auto *tab = new DesktopTab(tabs[i].first, tabs[i].second, strip);
        tab->setSelected(i == selectedIndex);
        // The index is captured by value, so each tab keeps reporting its own position after the
        // loop has moved on.
        connect(tab, &QAbstractButton::clicked, this, [this, i] { emit changed(i); });
        stripLayout->addWidget(tab);
        m_tabs << tab;
    }
    // Takes up the spare width when the strip is wider than its tabs, which keeps them at the
    // left.
    stripLayout->addStretch(1);

    m_scroll = new QScrollArea(this);
    setScrollBody(m_scroll, strip);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Read after the tabs are added, since the strip's height comes from them. With both scroll
    // bars off, no room is needed for a bar.
    m_scroll->setFixedHeight(strip->sizeHint().height());
    // Wheel events over the tabs reach the viewport, so the filter sits there and not on the
    // scroll area.
    m_scroll->viewport()->installEventFilter(this);
    row->addWidget(m_scroll, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Has no early return for an unchanged index, so calling it again still scrolls the tab into view.
// An index out of range deselects every tab and scrolls nowhere, because value() then gives null.
void DesktopTabs::setSelectedIndex(int index)
{
    m_selected = index;
    for (int i = 0; i < m_tabs.size(); ++i)
        m_tabs[i]->setSelected(i == index);
    if (DesktopTab *tab = m_tabs.value(index))
        m_scroll->ensureWidgetVisible(tab, 0, 0);
}

bool DesktopTabs::eventFilter(QObject *watched, QEvent *event)
{
    // The row only scrolls sideways, so a plain mouse wheel moves it sideways too.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        // A sideways delta wins over a vertical one. One notch towards the user, -120, adds 60 to
        // the bar's value and moves the row on to later tabs; setValue keeps the result within the
        // bar's range.
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        QScrollBar *bar = m_scroll->horizontalScrollBar();
        bar->setValue(bar->value() - step / 2);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopTabs::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(DesktopColors::hairline));
}

DesktopSegmented::DesktopSegmented(const QStringList &labels, int selectedIndex, QWidget *parent)
    : QWidget(parent)
    , m_labels(labels)
    , m_selected(selectedIndex)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Move events are needed without a button held, or the cursor would not change on hover.
    setMouseTracking(true);
    setAccessibleName(labels.value(selectedIndex));
    for (int i = 0; i < labels.size(); ++i)
        m_selection << (i == selectedIndex ? 1.0 : 0.0);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(durationMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal t = value.toReal();
        for (int i = 0; i < m_selection.size(); ++i) {
            const qreal target = i == m_selected ? 1.0 : 0.0;
            // Blends from the weight held when the change began. With segment 0 giving way to
            // segment 1, a t of 0.25 leaves them at 0.75 and 0.25.
            m_selection[i] = m_from.value(i) + (target - m_from.value(i)) * t;
        }
        update();
    });
}

// The weights shown now become the starting point, so a change made in the middle of an animation
// goes on from there without a jump. The stop is needed because start() ignores a running
// animation.
void DesktopSegmented::setSelectedIndex(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    setAccessibleName(m_labels.value(index));
    m_from = m_selection;
    m_animation->stop();
    m_animation->start();
}

// Each width is rounded up to whole pixels, so the sums in segmentRect and sizeHint lose nothing
// when cast to int.
QList<qreal> DesktopSegmented::_widths() const
{
    QList<qreal> widths;
    for (const QString &label : m_labels)
        widths << std::ceil(advance(tabLabel(), label)) + 2 * segmentPadX;
    return widths;
}

// With widths 72 and 80, segment 1 starts at 4 + 72 = 76 and the size hint is 152 + 8 = 160 wide.
// An index out of range gives a rectangle of zero width, which contains no point.
QRect DesktopSegmented::segmentRect(int index) const
{
    const QList<qreal> widths = _widths();
    qreal x = trackPad;
    for (int i = 0; i < index && i < widths.size(); ++i)
        x += widths[i];
    const int height = int(std::ceil(tabLabel().lineHeight())) + 2 * segmentPadY;
    return QRect(int(x), trackPad, int(widths.value(index)), height);
}

QSize DesktopSegmented::sizeHint() const
{
    qreal width = 0;
    for (qreal segment : _widths())
        width += segment;
    const int height = int(std::ceil(tabLabel().lineHeight())) + 2 * segmentPadY;
    return QSize(int(width) + 2 * trackPad, height + 2 * trackPad);
}

int DesktopSegmented::_segmentAt(const QPoint &point) const
{
    for (int i = 0; i < m_labels.size(); ++i) {
        if (segmentRect(i).contains(point))
            return i;
    }
    return -1;
}

void DesktopSegmented::mouseMoveEvent(QMouseEvent *event)
{
    // The click cursor over the segments only, not over the track's padding.
    setCursor(_segmentAt(event->position().toPoint()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

// Remembers the segment under a left press, or -1 for the track's padding and other buttons. The
// release reports a click only on that same segment, so dragging off it cancels.
void DesktopSegmented::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton ? _segmentAt(event->position().toPoint()) : -1;
}

void DesktopSegmented::mouseReleaseEvent(QMouseEvent *event)
{
    const int index = _segmentAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0 && index == m_pressed)
        emit changed(index);
    m_pressed = -1;
}

void DesktopSegmented::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The track takes the hinted size and not the widget's, because segmentRect also counts from
    // the top left corner without stretching.
    const QSize hint = sizeHint();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(DesktopColors::segmentTrack));
    painter.drawRoundedRect(QRectF(0, 0, hint.width(), hint.height()), 11, 11);
    const QColor ink = QColor::fromRgba(DesktopColors::ink);
    const QColor muted = QColor::fromRgba(DesktopColors::mutedText);
    painter.setFont(tabLabel().font());
    for (int i = 0; i < m_labels.size(); ++i) {
        const QRectF segment(segmentRect(i));
        const qreal t = m_selection.value(i);
        // While a change runs, more than one segment can have a weight above 0, and each gets its
        // shadow and white box at that strength.
        if (t > 0) {
            KitShadowPainter::paint(painter, segment, 8, DesktopShadows::soft(), t);
            // The previous segment's label left a text pen set, which would outline this box.
            painter.setPen(Qt::NoPen);
            painter.setBrush(DesktopColors::withOpacity(DesktopColors::white, t));
            painter.drawRoundedRect(segment, 8, 8);
        }
        painter.setPen(kitMix(muted, ink, t));
        painter.drawText(segment, Qt::AlignCenter, m_labels[i]);
    }
}
