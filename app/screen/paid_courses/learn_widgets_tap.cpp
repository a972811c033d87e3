/*
 * Builds the tappable cards, rounded pictures, small buttons and row parts that course screens are
 * put together from. A card and a button send their tap through the clicked signal to the action
 * given at construction, and turn inert when that action is empty. A picture stacks three layers:
 * its own ground, the image child, and a cover child that paints the overlay and the corners.
 * Every change of size or shape goes through one refit that rebuilds the paths these layers share,
 * so painting only reads them.
 */
#include "app/screen/paid_courses/learn_widgets_tap.h"

#include "app/screen/paid_courses/learn_widgets.h"

#include "app/theme/app_color.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/shadow_underlay.h"
#include "app/widget/plain_accessibility.h"
#include "app/widget/pressable_accessibility.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace LearnParts {

// Disabling the button is what makes it passive: Qt does not deliver mouse presses to a disabled
// widget, so they go on to its parent. Sizes are used as given; a caller wanting the phone scale
// applies it first, as chevron does.
LearnIconButton *glyph(const KitIcon &icon, int side, int size, const QColor &color)
{
    auto *result = new LearnIconButton(icon, QString(), side, size);
    result->setIconColor(color);
    result->setEnabled(false);
    result->setAccessibleName(QString());
    result->setCursor(Qt::ArrowCursor);
    return result;
}

LearnIconButton *chevron(int size)
{
    return glyph(IconName::chevronRight, scaled(size), scaled(size), AppColor::textMutedColor());
}

namespace {

// Reads the border colour at each paint instead of storing it, so a repaint after a theme change
// is enough to recolour the line.
class Divider : public QWidget
{
public:
    Divider()
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppColor::borderColor(this));
    }
};

} // namespace

QWidget *divider()
{
    return new Divider;
}

// The holder comes back without a parent, so the caller must place it in a layout or own it.
// Adding the items to its layout makes them the holder's children, and they are deleted with it.
// With stretch, spare width gathers after the last item; without it, the items share that width.
QWidget *row(const QList<QWidget *> &items, int spacing, bool stretch)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *item : items)
        layout->addWidget(item, 0, Qt::AlignVCenter);
    if (stretch)
        layout->addStretch(1);
    return holder;
}

} // namespace LearnParts

// ---- Tap card ----

LearnTapCard::LearnTapCard(qreal radius, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
    , m_radius(radius)
    , m_onTap(std::move(onTap))
    , m_ripple(new KitRipple(this))
{
    m_underlay = new KitShadowUnderlay(this, learnCard(this, radius).shadow, radius);
    KitShadowUnderlay::markSurface(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The action was moved into m_onTap by the initialiser list, so from here on only the member
    // may be tested or called.
    setFocusPolicy(m_onTap ? Qt::TabFocus : Qt::NoFocus);
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        // Mouse, keyboard and accessibility presses all end in this signal, so the action is
        // called from one place.
        connect(this, &QAbstractButton::clicked, this, [this] { m_onTap(); });
        // Pressed as before; a card without a name of its own is read by its texts.
        makePressable(this, [this] { click(); });
    } else {
        // A card that takes no tap only holds what it shows.
        presentAs(this, QAccessible::Grouping);
    }
}

// The shadow underlay belongs to the card look and is deleted with it. Clearing the pointer lets a
// later call change the background again without deleting twice.
void LearnTapCard::setBackground(Background background)
{
    m_background = std::move(background);
    if (m_underlay) {
        delete m_underlay;
        m_underlay = nullptr;
    }
    update();
}

void LearnTapCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_background)
        m_background(painter, box);
    else
        kitPaintDecoration(painter, box, learnCard(this, m_radius), false);
    // The ripple is held to the card's rounded outline and painted after the background, yet still
    // below the child widgets, which Qt draws after their parent.
    QPainterPath shape;
    shape.addRoundedRect(box, m_radius, m_radius);
    m_ripple->paint(painter, shape, LearnParts::withAlpha(AppColor::textPrimaryColor(), 0.08));
}

void LearnTapCard::mousePressEvent(QMouseEvent *event)
{
    // An inert card lets the press go to what holds it.
    if (!m_onTap) {
        event->ignore();
        return;
    }
    m_ripple->press(event->position());
    QAbstractButton::mousePressEvent(event);
}

// The ripple is let go before the base class runs, because the base emits clicked and so runs the
// action inside that call. The action may close the page holding this card, so no member should be
// touched afterwards.
void LearnTapCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_onTap) {
        event->ignore();
        return;
    }
    m_ripple->release();
    QAbstractButton::mouseReleaseEvent(event);
}

// ---- Picture box ----

// Paints above the picture: the caller's overlay, then the corners cut in the colour behind. With an
// overlay the cover is drawn once into a picture of its size and copied at every repaint (a scrolling
// list repaints its pictures at every step); without one only the corners are filled.
class LearnPicture::Cover : public QWidget
{
public:
    explicit Cover(LearnPicture *owner)
        : QWidget(owner)
        , m_owner(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // The owner's shape, overlay or colours changed.
    void forget()
    {
        m_drawn = QPixmap();
        update();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        // A theme change: the overlay reads its colours when drawn.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            m_drawn = QPixmap();
        QWidget::changeEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        if (!m_owner->m_overlay) {
            QPainter painter(this);
            _draw(painter);
            return;
        }
        const qreal ratio = devicePixelRatioF();
        // The cache is sized in device pixels: a 100 by 60 cover at ratio 1.5 needs a 150 by 90
        // pixmap. Setting the ratio on the pixmap lets _draw keep working in widget coordinates. A
        // resize or a move to a screen with another ratio fails the test below and redraws it.
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        if (m_drawn.isNull() || m_drawn.size() != pixels || m_drawn.devicePixelRatio() != ratio) {
            m_drawn = QPixmap(pixels);
            m_drawn.setDevicePixelRatio(ratio);
            m_drawn.fill(Qt::transparent);
            QPainter painter(&m_drawn);
            _draw(painter);
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_drawn);
    }

private:
    void _draw(QPainter &painter) const
    {
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        if (m_owner->m_overlay) {
            // The clip must be undone before the corners are filled, since they lie wholly outside
            // the shape and would otherwise be clipped away. Filling them last also covers the
            // overlay's edge.
            painter.save();
            painter.setClipPath(m_owner->m_shape);
            m_owner->m_overlay(painter, box);
            painter.restore();
        }
        if (m_owner->m_behind.isValid())
            painter.fillPath(m_owner->m_outside, m_owner->m_behind);
    }

    LearnPicture *m_owner;
    QPixmap m_drawn;
};

LearnPicture::LearnPicture(const QString &address, QWidget *placeholder, HomeImageFit fit, QSize size, qreal radius,
    const QColor &ground, const QColor &behind, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_ground(ground)
    , m_behind(behind)
{
    if (size.isValid())
        setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_image = homeImage(address, placeholder, fit);
    m_image->setParent(this);
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_cover = new Cover(this);
    m_cover->raise();
    _fit();
}

// Needs both m_image and m_cover, so the constructor calls it last. Call it after any change to
// the size, inset, circle or top-only state; otherwise the paths, the cached cover and the mask
// keep the old shape.
void LearnPicture::_fit()
{
    m_image->setGeometry(rect().adjusted(m_inset, m_inset, -m_inset, -m_inset));
    m_cover->setGeometry(rect());
    // The shape and the corners outside it are paths made here, not at every paint.
    m_shape = _shape();
    m_outside = QPainterPath();
    if (m_behind.isValid()) {
        // Reaches one pixel past the box on each side, so the outer edge of the fill falls outside
        // the widget and no soft line shows along the border.
        m_outside.addRect(QRectF(rect()).adjusted(-1, -1, 1, 1));
        m_outside = m_outside.subtracted(m_shape);
    }
    m_cover->forget();
    // With a valid colour behind, the cover hides the corners with smooth edges. Only without one
    // is the widget masked, which cuts whole pixels.
    if (m_behind.isValid() || size().isEmpty())
        return;
    if (m_circle)
        setMask(QRegion(rect(), QRegion::Ellipse));
    else
        setMask(QRegion(m_shape.toFillPolygon().toPolygon()));
}

// A circle takes precedence over top-only corners. For the latter the rounded box is made taller
// by the radius plus one, and the intersection crops it again: at height 100 and radius 12 the
// lower curves start at 101, so the bottom edge stays square.
QPainterPath LearnPicture::_shape() const
{
    QPainterPath shape;
    const QRectF box(rect());
    if (m_circle)
        shape.addEllipse(box);
    else if (m_topOnly)
        shape.addRoundedRect(box.adjusted(0, 0, 0, m_radius + 1), m_radius, m_radius);
    else
        shape.addRoundedRect(box, m_radius, m_radius);
    return shape.intersected([&box] {
        QPainterPath clip;
        clip.addRect(box);
        return clip;
    }());
}

void LearnPicture::setTopCornersOnly(bool topOnly)
{
    m_topOnly = topOnly;
    _fit();
    update();
}

void LearnPicture::setCircle(bool circle)
{
    m_circle = circle;
    _fit();
    update();
}

// Only the image shrinks: in a 48-pixel box an inset of 6 leaves it 36 wide, with the ground
// colour showing around it. Shape and cover keep the full box.
void LearnPicture::setInset(int inset)
{
    m_inset = inset;
    _fit();
}

void LearnPicture::setProportion(qreal ratio)
{
    m_proportion = ratio;
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    updateGeometry();
}

// A ratio of 2 turns a width of 320 into a height of 160. Without a proportion it returns -1, Qt's
// value for a height that does not depend on width.
int LearnPicture::heightForWidth(int width) const
{
    return m_proportion > 0 ? int(std::round(width / m_proportion)) : -1;
}

QSize LearnPicture::sizeHint() const
{
    if (m_proportion > 0)
        return QSize(320, heightForWidth(320));
    return size();
}

// The shape is unaffected, so dropping the cached cover is enough and no refit is needed.
void LearnPicture::setOverlay(Overlay overlay)
{
    m_overlay = std::move(overlay);
    m_cover->forget();
}

void LearnPicture::resizeEvent(QResizeEvent *)
{
    _fit();
}

void LearnPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_ground);
    painter.drawPath(m_shape);
}

QWidget *learnPlaceholder(const KitIcon &icon, int size, const QColor &color)
{
    auto *holder = new QWidget;
    holder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LearnParts::glyph(icon, size, size, color), 0, Qt::AlignCenter);
    return holder;
}

// ---- Mini button ----

LearnMiniButton::LearnMiniButton(const KitIcon &icon, const QString &text, const QColor &fill, const QColor &ink,
    const QColor &outline, int height, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_fill(fill)
    , m_ink(ink)
    , m_outline(outline)
    , m_height(height)
{
    setText(text);
    setAccessibleName(text);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (onTap) {
        setCursor(Qt::PointingHandCursor);
        // The action is copied into the connection and lives as long as it does; the button keeps
        // no member for it.
        connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
    } else {
        setEnabled(false);
    }
}

// Must use the same font, icon side and gap as paintEvent, or the text will not fit. At height 32,
// an icon and a text 60.2 wide give 60.2 + 16 + 5 + 24 = 105.2, rounded up to 106; the 24 is the
// padding of both sides together. Without text the button is square.
QSize LearnMiniButton::sizeHint() const
{
    const QFontMetricsF metrics(homeFont(800, m_ink, 12.5 * learnScale(), 1).font());
    const qreal iconSide = m_icon.isNull() ? 0 : m_height * 0.5;
    if (text().isEmpty())
        return QSize(m_height, m_height);
    const qreal width = metrics.horizontalAdvance(text()) + iconSide + (m_icon.isNull() ? 0 : 5) + 24;
    return QSize(int(std::ceil(width)), m_height);
}

void LearnMiniButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward puts the one-pixel outline on pixel centres, so it stays sharp and
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(m_outline.isValid() ? QPen(m_outline, 1) : QPen(Qt::NoPen));
    painter.setBrush(isDown() && m_fill.alpha() > 0 ? m_fill.darker(110) : m_fill);
    painter.drawRoundedRect(box, 9, 9);
    const QFont font = homeFont(800, m_ink, 12.5 * learnScale(), 1).font();
    const QFontMetricsF metrics(font);
    const qreal iconSide = m_icon.isNull() ? 0 : m_height * 0.5;
    const qreal gap = (m_icon.isNull() || text().isEmpty()) ? 0 : 5;
    const qreal total = iconSide + gap + metrics.horizontalAdvance(text());
    // Icon, gap and text are centred as one block; x then moves past the icon to where the text
    // starts.
    qreal x = (width() - total) / 2;
    if (!m_icon.isNull()) {
        m_icon.paint(painter, QRectF(x, (height() - iconSide) / 2, iconSide, iconSide), iconSide, m_ink);
        x += iconSide + gap;
    }
    if (!text().isEmpty()) {
        painter.setFont(font);
        painter.setPen(m_ink);
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}
