/*
 * Draws the test kit's basic parts with QPainter and sizes them from font metrics, so what a
 * layout reserves and what gets painted come from the same sums. Setters store a value, then call
 * updateGeometry() when the size hint depends on it and update() when a repaint is needed. In the
 * button, clicks pass through one guarded slot, and a look is either set at once or blended step
 * by step by an animation that rewrites the painted look. Boxes and foot bars paint their own
 * surface and leave the cast shadow to a KitShadowUnderlay.
 */
#include "app/screen/paid_test_series_list/test_widgets_base.h"

#include "app/screen/common/phone_parts.h"
#include "app/theme/app_color.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/shadow_underlay.h"
#include "app/widget/kit/spinner.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QVariantAnimation>

#include <cmath>

QColor testAlpha(QColor color, qreal alpha)
{
    return PhoneParts::withAlpha(color, alpha);
}

double testScale()
{
    return PhoneParts::scale();
}

// Call it after the scroll area has been given its widget: the inner part is skipped while there
// is none, and QScrollArea::setWidget() turns the widget's autoFillBackground on again.
void testClearScrollArea(QScrollArea *scroll)
{
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
    if (QWidget *inner = scroll->widget()) {
        inner->setAutoFillBackground(false);
        inner->setAttribute(Qt::WA_TranslucentBackground);
    }
}

// ---- Glyph ----

TestGlyph::TestGlyph(const KitIcon &icon, qreal size, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_size(size)
    , m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Mouse events go to the widget beneath, so a glyph laid over a tappable parent does not
    // swallow its taps.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize TestGlyph::sizeHint() const
{
    // Rounded up so a fractional size is not clipped: 18.5 gives a 19 by 19 widget.
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void TestGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_icon.paint(painter, QRectF(rect()), m_size, m_color);
}

// ---- Tabular digits ----

namespace {

// Measures 0 to 9 in the given font, as digits may differ in width in a proportional font.
qreal digitCell(const QFontMetricsF &metrics)
{
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = qMax(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

} // namespace

// With a digit cell of 8 and a colon of 3, both "12:05" and "11:11" measure 4 * 8 + 3 = 35.
// Characters are summed one by one, without kerning, because testPaintTabular() also places them
// one by one.
qreal testTabularWidth(const QFont &font, const QString &text)
{
    const QFontMetricsF metrics(font);
    const qreal cell = digitCell(metrics);
    qreal width = 0;
    for (const QChar c : text)
        width += c.isDigit() ? cell : metrics.horizontalAdvance(c);
    return width;
}

// Only the horizontal part of the alignment is read, and anything but centre or right starts at
// the left edge; vertically the text is centred in the box. Nothing is elided or clipped to the
// box here, so the caller must provide testTabularWidth() of room.
void testPaintTabular(QPainter &painter, const QRectF &box, const QString &text, const QFont &font, const QColor &color,
    Qt::Alignment alignment)
{
    const QFontMetricsF metrics(font);
    const qreal cell = digitCell(metrics);
    const qreal total = testTabularWidth(font, text);
    qreal x = box.left();
    if (alignment & Qt::AlignHCenter)
        x = box.left() + (box.width() - total) / 2;
    else if (alignment & Qt::AlignRight)
        x = box.right() - total;
    painter.setFont(font);
    painter.setPen(color);
    for (const QChar c : text) {
        const qreal advance = c.isDigit() ? cell : metrics.horizontalAdvance(c);
        // Centring a narrow digit in its cell splits the spare room on both sides, so its
        // neighbours stay put when the digit changes.
        painter.drawText(QRectF(x, box.top(), advance, box.height()), Qt::AlignCenter, QString(c));
        x += advance;
    }
}

// ---- Icon and text pill ----

TestIconText::TestIconText(const KitIcon &icon, qreal iconSize, const QString &text, const KitTextStyle &style,
    const QColor &fill, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_iconSize(icon.isNull() ? 0 : iconSize)
    , m_text(text)
    , m_style(style)
    , m_fill(fill)
    , m_iconColor(style.color)
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Overrides the icon's colour alone; until then it follows the text colour taken from the style.
void TestIconText::setIconColor(const QColor &color)
{
    m_iconColor = color;
    update();
}

void TestIconText::setPadding(qreal horizontal, qreal vertical)
{
    m_padH = horizontal;
    m_padV = vertical;
    updateGeometry();
}

void TestIconText::setTabular(bool on)
{
    m_tabular = on;
    updateGeometry();
}

void TestIconText::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

// Must use the same measure as paintEvent() draws with, or the size hint would not fit the painted
// text.
qreal TestIconText::_textWidth() const
{
    const QFont font = m_style.font();
    return m_tabular ? testTabularWidth(font, m_text) : QFontMetricsF(font).horizontalAdvance(m_text);
}

// The gap after the icon is 0.3 of its size and drops out when there is no text. With padding 10,
// icon 20 and text 50 wide, the width is 20 + 50 + 20 + 6 = 96.
QSize TestIconText::sizeHint() const
{
    qreal width = 2 * m_padH + _textWidth();
    if (m_iconSize > 0)
        width += m_iconSize + (m_text.isEmpty() ? 0 : m_iconSize * 0.3);
    const qreal height = qMax(m_iconSize, m_style.lineHeight()) + 2 * m_padV;
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QSize TestIconText::minimumSizeHint() const
{
    // A long text may be cut: the icon and padding stay.
    const QSize hint = sizeHint();
    // The factor 1.3 is the icon plus its gap, and 24 is left for text: padding 10 and icon 20
    // give 20 + 26 + 24 = 70. The smaller value wins, so a short pill with a hint of 56 keeps 56.
    // Layouts shrink the pill this far only if its owner replaces the Fixed size policy set in the
    // constructor.
    return QSize(qMin(hint.width(), int(std::ceil(2 * m_padH + m_iconSize * 1.3 + 24))), hint.height());
}

void TestIconText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
    qreal x = m_padH;
    if (m_iconSize > 0) {
        m_icon.paint(
            painter, QRectF(x, (box.height() - m_iconSize) / 2, m_iconSize, m_iconSize), m_iconSize, m_iconColor);
        x += m_iconSize + m_iconSize * 0.3;
    }
    // The extra 1 is slack, so a rounding difference does not elide text that just fits.
    const QRectF textBox(x, 0, box.width() - x - m_padH + 1, box.height());
    const QFont font = m_style.font();
    if (m_tabular) {
        testPaintTabular(painter, textBox, m_text, font, m_style.color, Qt::AlignLeft);
        return;
    }
    painter.setFont(font);
    painter.setPen(m_style.color);
    const QString shown = QFontMetricsF(font).elidedText(m_text, Qt::ElideRight, textBox.width());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, shown);
}

// ---- Button ----

namespace {

// Blends from one look to the other, t running from 0 to 1; a border going from 0 to 2 is 0.5 wide
// at t = 0.25. An invalid ink stands for "use the main ink" and cannot be blended, so unless both
// ends are valid the target's value applies from the first step.
TestKitButton::Look mixLooks(const TestKitButton::Look &from, const TestKitButton::Look &to, qreal t)
{
    TestKitButton::Look look = to;
    look.fill = kitMix(from.fill, to.fill, t);
    look.border = kitMix(from.border, to.border, t);
    look.borderWidth = from.borderWidth + (to.borderWidth - from.borderWidth) * t;
    look.ink = kitMix(from.ink, to.ink, t);
    if (from.iconInk.isValid() && to.iconInk.isValid())
        look.iconInk = kitMix(from.iconInk, to.iconInk, t);
    look.badgeFill = kitMix(from.badgeFill, to.badgeFill, t);
    if (from.badgeInk.isValid() && to.badgeInk.isValid())
        look.badgeInk = kitMix(from.badgeInk, to.badgeInk, t);
    return look;
}

} // namespace

TestKitButton::TestKitButton(
    const QString &label, const KitTextStyle &style, qreal height, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
    , m_style(style)
    , m_height(height)
    , m_onTap(std::move(onTap))
{
    setText(label);
    setAccessibleName(label);
    setFixedHeight(int(std::round(height)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_look.ink = style.color;
    // Keeps look() correct before the first setLook() or animateTo().
    m_target = m_look;
    // From here on m_onTap must be tested, since onTap has been moved from. The action cannot be
    // changed later, so a button built without one stays out of the tab order.
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_onTap ? Qt::TabFocus : Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, &TestKitButton::_run);
}

// Clicks from mouse and keyboard both arrive here. A busy button is not disabled, so this check is
// what holds its action back.
void TestKitButton::_run()
{
    if (!m_busy && m_onTap)
        m_onTap();
}

void TestKitButton::setLook(const Look &look)
{
    // A running animation would overwrite m_look on its next step.
    if (m_animation)
        m_animation->stop();
    m_look = look;
    m_target = look;
    update();
}

void TestKitButton::animateTo(const Look &look, int ms)
{
    // A hidden button has nothing to show in motion, so it takes the new look at once.
    if (!isVisible()) {
        setLook(look);
        return;
    }
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_look = mixLooks(m_from, m_to, value.toReal());
            update();
        });
    }
    m_animation->stop();
    // Starting from the look now on screen, perhaps halfway through an earlier blend, avoids a
    // jump when the target changes mid-way. m_from and m_to must be set before start(), because
    // the valueChanged handler reads both.
    m_from = m_look;
    m_to = look;
    m_target = look;
    m_animation->setDuration(ms);
    m_animation->start();
}

void TestKitButton::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void TestKitButton::setPadding(qreal horizontal)
{
    m_padH = horizontal;
    updateGeometry();
}

void TestKitButton::setLeadingIcon(const KitIcon &icon, qreal size)
{
    m_leading = icon;
    m_leadingSize = icon.isNull() ? 0 : size;
    updateGeometry();
    update();
}

void TestKitButton::setTrailingIcon(const KitIcon &icon, qreal size)
{
    m_trailing = icon;
    m_trailingSize = icon.isNull() ? 0 : size;
    updateGeometry();
    update();
}

void TestKitButton::setIconGap(qreal gap)
{
    m_gap = gap;
    updateGeometry();
}

void TestKitButton::setBadge(const QString &text, const KitTextStyle &style)
{
    m_badge = text;
    m_badgeStyle = style;
    updateGeometry();
    update();
}

// The spinner is built on the first busy call and then only shown or hidden, so its size, stroke
// and ink are fixed by that call. The size hint still counts the hidden content, so the button
// keeps its width while busy.
void TestKitButton::setBusy(bool busy, qreal spinnerSize, qreal stroke)
{
    m_busy = busy;
    if (busy && !m_spinner) {
        m_spinner
            = new Spinner(m_look.ink, stroke, int(std::round(spinnerSize)), Spinner::Motion::steady, stroke / 2, this);
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    }
    if (m_spinner)
        m_spinner->setVisible(busy);
    setAccessibleDescription(busy ? QStringLiteral("busy") : QString());
    setCursor(busy || !m_onTap ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void TestKitButton::setShadow(const KitShadow &shadow)
{
    if (!m_shadow)
        m_shadow = new KitShadowUnderlay(this, shadow, m_radius);
    else
        m_shadow->setShadow(shadow);
}

// Width of the centred row without outer padding or border, for a label of the given width. Icon
// gaps depend on whether there is text, not on labelWidth, so passing 0 yields what everything but
// the label needs. A leading icon of 18, gap 6, label 60 and a badge with text 12 wide at style
// size 10 give 18 + 6 + 60 + 6 + 12 + 10 = 112.
qreal TestKitButton::_contentWidth(qreal labelWidth) const
{
    qreal width = labelWidth;
    if (m_leadingSize > 0)
        width += m_leadingSize + (text().isEmpty() ? 0 : m_gap);
    if (m_trailingSize > 0)
        width += m_trailingSize + (text().isEmpty() ? 0 : m_gap);
    if (!m_badge.isEmpty()) {
        const QFontMetricsF badgeMetrics(m_badgeStyle.font());
        width += m_gap + badgeMetrics.horizontalAdvance(m_badge) + m_badgeStyle.size;
    }
    return width;
}

QSize TestKitButton::sizeHint() const
{
    const qreal label = QFontMetricsF(m_style.font()).horizontalAdvance(text());
    return QSize(int(std::ceil(_contentWidth(label) + 2 * m_padH + 2 * m_look.borderWidth)), int(std::round(m_height)));
}

QSize TestKitButton::minimumSizeHint() const
{
    if (sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
        return sizeHint();
    // A growing button may cut its label; icons and padding stay.
    return QSize(int(std::ceil(_contentWidth(24) + 2 * m_padH)), int(std::round(m_height)));
}

void TestKitButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // setBusy() centres the spinner for the size at that moment, so it has to be centred again
    // here.
    if (m_spinner)
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void TestKitButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const qreal radius = qMin(m_radius, box.height() / 2);
    // A pen is drawn half on each side of its path. Pulling the path in by half the border keeps
    // the stroke inside the widget: a border of 2 with radius 12 runs along a path of radius 11,
    // and its outer edge has radius 12.
    const qreal inset = m_look.borderWidth / 2;
    const QRectF shape = box.adjusted(inset, inset, -inset, -inset);
    painter.setBrush(m_look.fill);
    if (m_look.borderWidth > 0 && m_look.border.alpha() > 0)
        painter.setPen(QPen(m_look.border, m_look.borderWidth));
    else
        painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(shape, radius - inset, radius - inset);
    if (isDown() && m_onTap && !m_busy) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(testAlpha(m_look.ink, 0.10));
        painter.drawRoundedRect(shape, radius, radius);
    }
    if (m_busy)
        return;

    const QFont font = m_style.font();
    const QFontMetricsF metrics(font);
    const qreal room = box.width() - 2 * m_padH - 2 * m_look.borderWidth;
    const qreal natural = metrics.horizontalAdvance(text());
    // The label gets what icons, gaps and badge leave over. At width 150, padding 12 and no border
    // the room is 126; a leading icon of 18 with gap 6 leaves 102, so a label of 130 is elided to
    // 102 and the row starts at x = 12. A label of 60 fits, and the row of 84 starts at 33.
    const qreal labelWidth = qMax<qreal>(0, qMin(natural, room - _contentWidth(0)));
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, labelWidth + 0.5);
    qreal x = (box.width() - _contentWidth(labelWidth)) / 2;
    const QColor iconInk = m_look.iconInk.isValid() ? m_look.iconInk : m_look.ink;
    if (m_leadingSize > 0) {
        m_leading.paint(painter, QRectF(x, (box.height() - m_leadingSize) / 2, m_leadingSize, m_leadingSize),
            m_leadingSize, iconInk);
        x += m_leadingSize + (text().isEmpty() ? 0 : m_gap);
    }
    if (!text().isEmpty()) {
        painter.setFont(font);
        painter.setPen(m_look.ink);
        painter.drawText(QRectF(x, 0, labelWidth + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
        x += labelWidth;
    }
    if (m_trailingSize > 0) {
        x += text().isEmpty() ? 0 : m_gap;
        m_trailing.paint(painter, QRectF(x, (box.height() - m_trailingSize) / 2, m_trailingSize, m_trailingSize),
            m_trailingSize, iconInk);
        x += m_trailingSize;
    }
    if (!m_badge.isEmpty()) {
        x += m_gap;
        const QFont badgeFont = m_badgeStyle.font();
        // Must match the badge part of _contentWidth(), or the row would be off centre. The added
        // style size leaves half of it on each side of the text; at size 10 the pill is 16 high
        // with end radii of 8.
        const qreal w = QFontMetricsF(badgeFont).horizontalAdvance(m_badge) + m_badgeStyle.size;
        const qreal h = m_badgeStyle.size * 1.6;
        const QRectF pill(x, (box.height() - h) / 2, w, h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_look.badgeFill);
        painter.drawRoundedRect(pill, h / 2, h / 2);
        painter.setFont(badgeFont);
        painter.setPen(m_look.badgeInk.isValid() ? m_look.badgeInk : m_look.ink);
        painter.drawText(pill, Qt::AlignCenter, m_badge);
    }
}

// ---- Box ----

TestBox::TestBox(const KitDecoration &decoration, QWidget *parent)
    : QWidget(parent)
    , m_decoration(decoration)
{
    // The underlay is created only here, so a box that is to cast a shadow later must be built
    // with one.
    if (!decoration.shadow.isEmpty())
        m_underlay = new KitShadowUnderlay(this, decoration.shadow, decoration.radius);
    KitShadowUnderlay::markSurface(this);
}

void TestBox::setDecoration(const KitDecoration &decoration)
{
    m_decoration = decoration;
    if (m_underlay)
        m_underlay->setShadow(decoration.shadow);
    update();
}

void TestBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    kitPaintDecoration(painter, QRectF(rect()), m_decoration, false);
}

// ---- Foot bar ----

TestFootBar::TestFootBar(bool withShadow, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (withShadow)
        new KitShadowUnderlay(
            this, { KitShadowLayer { AppColor::shadowColor(this, 0.06), QPointF(0, -4), 12 } }, 0);
    KitShadowUnderlay::markSurface(this);
}

void TestFootBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppColor::surfaceColor(this));
    // Drawn after the surface fill, which would otherwise cover the line.
    painter.fillRect(QRectF(0, 0, width(), 1), AppColor::borderColor(this));
}
