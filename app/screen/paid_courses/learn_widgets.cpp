/*
 * Draws and lays out the small shared widgets of the course screens: cards, icon buttons, the app
 * bar, pills, dialogs, progress and rating displays, and two kinds of selector. Sizes are
 * multiplied by learnScale() and mostly fixed when a widget is built, while several colours are
 * looked up again on each paint. Clicks leave through callbacks given at construction; going back
 * and opening or closing dialogs go through the Navigator. The tab strip only reports a click, and
 * its highlight moves when its owner calls setSelectedIndex(), which also starts the fade and
 * scrolls the tab into view.
 */
#include "app/screen/paid_courses/learn_widgets.h"

#include "app/screen/common/phone_parts.h"
#include "app/screen/common/home_style.h"
#include "app/theme/app_color.h"
#include "app/theme/home_scale.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/shadow_underlay.h"
#include "app/widget/pressable_accessibility.h"
#include "platform/launcher/external_opener.h"
#include "platform/navigation/modal_block.h"
#include "platform/navigation/navigator.h"
#include "platform/display/plain_tool_tip.h"

#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QMetaMethod>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

using PhoneParts::withAlpha;

// a blended towards b by t (0..1), alpha included.
QColor mixedColor(const QColor &a, const QColor &b, qreal t)
{
    // Linear per channel: with t 0.25, a channel going from 0.2 to 0.6 comes out at 0.3. At 0 the
    // result is a, at 1 it is b.
    const auto mix = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
        mix(a.alphaF(), b.alphaF()));
}

// The six badge pairs (tint, ink) and the done pair.
const LearnNumberBadge::Colors kBadgePalette[6] = {
    { PhonePalette::blueTint, PhonePalette::blue },
    { PhonePalette::violetTint, PhonePalette::violet },
    { PhonePalette::successTint, PhonePalette::success },
    { PhonePalette::amberTint, PhonePalette::amberDark },
    { PhonePalette::roseTint, PhonePalette::rose },
    { PhonePalette::skyTint, PhonePalette::sky },
};
// These are the same colours as the third badge pair, so on a done badge it is the check mark, not
// the colour, that tells it from an ordinary third one.
const LearnNumberBadge::Colors kDonePair { PhonePalette::successTint, PhonePalette::success };

} // namespace

double learnScale()
{
    return PhoneParts::scale();
}

// Builds the decoration afresh from the theme that applies to context. LearnCardBox uses it twice:
// the constructor takes the shadow from it, and each paint takes the fill and border.
KitDecoration learnCard(const QWidget *context, qreal radius)
{
    KitDecoration decoration;
    decoration.fill = AppColor::surfaceColor(context);
    decoration.radius = radius;
    decoration.borderColor = AppColor::borderColor(context);
    decoration.borderWidth = 1;
    decoration.shadow = { KitShadowLayer { AppColor::shadowColor(context, 0.05), QPointF(0, 1), 3 } };
    return decoration;
}

// ---- Card box ----

LearnCardBox::LearnCardBox(qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{
    // A widget cannot paint outside its own rectangle, so the shadow goes to a separate underlay.
    // The layers are handed over once, with the colour the theme gives at this moment.
    new KitShadowUnderlay(this, learnCard(this, radius).shadow, radius);
    KitShadowUnderlay::markSurface(this);
}

void LearnCardBox::paintEvent(QPaintEvent *)
{
    // The decoration is computed on each paint rather than stored, so fill and border follow the
    // current theme at the next repaint.
    QPainter painter(this);
    kitPaintDecoration(painter, QRectF(rect()), learnCard(this, m_radius), false);
}

// ---- Icon button ----

namespace {

// The same class serves as a button and as a painted icon: which one a reader meets follows what is
// connected to it now (an interface may be made before the press is connected).
class LearnIconButtonAccessible : public QAccessibleWidget
{
public:
    // The Button role given to the base is only a starting value; role() below answers afresh on
    // every query.
    explicit LearnIconButtonAccessible(LearnIconButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    { }

    QAccessible::Role role() const override
    {
        return button()->isDecorative() ? QAccessible::Graphic : QAccessible::Button;
    }
    QString text(QAccessible::Text kind) const override
    {
        // A button without an accessible name is read by its tooltip; a name that has been set
        // wins.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return widget()->toolTip();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (button()->isDecorative()) {
            // The texts beside it say what it shows: it is left out.
            state.focusable = false;
            // The early return also means that a decorative icon does not report a checkable or
            // checked state.
            state.invisible = true;
            return state;
        }
        if (button()->isCheckable()) {
            state.checkable = true;
            state.checked = button()->isChecked();
        }
        return state;
    }
    QStringList actionNames() const override
    {
        // A decorative icon offers no actions at all, not even those the base class would add. For
        // a real button the press comes first in the list.
        if (button()->isDecorative())
            return {};
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // The conditions are tested again at the moment of the press, since a reader may act on a
        // list of actions it fetched earlier. click() does not pass through mouse event delivery,
        // so a modal block has to be asked about here.
        if (!button()->isDecorative() && button()->isEnabled() && !ModalBlock::isBlocked(button()))
            button()->click();
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        // Space is the key QAbstractButton itself answers to, so the binding announced here
        // matches what the keyboard does.
        if (name == pressAction())
            return { QStringLiteral("Space") };
        return QAccessibleWidget::keyBindingsForAction(name);
    }

private:
    // The cast holds because the factory below creates this interface only after qobject_cast has
    // confirmed the type.
    LearnIconButton *button() const { return static_cast<LearnIconButton *>(widget()); }
};

QAccessibleInterface *learnIconButtonFactory(const QString &className, QObject *object)
{
    // Qt offers an object's class name and then those of its base classes, so a subclass of
    // LearnIconButton also ends up here. Returning null leaves the object to the other factories.
    if (className != QLatin1String("LearnIconButton") || !object)
        return nullptr;
    auto *button = qobject_cast<LearnIconButton *>(object);
    return button ? new LearnIconButtonAccessible(button) : nullptr;
}

} // namespace

LearnIconButton::LearnIconButton(const KitIcon &icon, const QString &tooltip, int side, int iconSize, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_side(side)
    , m_iconSize(iconSize)
{
    // A function-local static runs its initialiser once per process, so the factory is installed
    // with the first button and therefore before a reader can ask about one.
    static const bool installed = [] {
        QAccessible::installFactory(learnIconButtonFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFixedSize(side, side);
    setPlainToolTip(this, tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    // The button is reached with the Tab key, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
}

bool LearnIconButton::isDecorative() const
{
    // Looks at live connections, so the answer changes as soon as a listener is connected or
    // disconnected. A new way of listening to the button has to be added to this list, or the
    // button would be hidden from screen readers.
    for (const QMetaMethod &signal : { QMetaMethod::fromSignal(&QAbstractButton::clicked),
             QMetaMethod::fromSignal(&QAbstractButton::pressed), QMetaMethod::fromSignal(&QAbstractButton::released),
             QMetaMethod::fromSignal(&QAbstractButton::toggled) }) {
        if (isSignalConnected(signal))
            return false;
    }
    // A member of a QButtonGroup may be answered through the group's own signals, which leaves no
    // connection on the button, so belonging to a group is enough to count as a button.
    return !group();
}

void LearnIconButton::setIconColor(const QColor &color)
{
    m_color = color;
    update();
}

void LearnIconButton::setFill(const QColor &fill, qreal radius)
{
    // A valid colour gives the button a permanent rounded background; an invalid one selects the
    // look where a faint circle shows only while hovered or pressed.
    m_fill = fill;
    m_radius = radius;
    update();
}

void LearnIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_fill.isValid()) {
        painter.setPen(Qt::NoPen);
        // With a fill, only the pressed state changes the look, by brightening the colour to 130
        // percent; hovering shows nothing extra.
        painter.setBrush(isDown() ? m_fill.lighter(130) : m_fill);
        painter.drawRoundedRect(box, m_radius, m_radius);
    } else if (isDown() || underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Qt::white, 0.12));
        painter.drawEllipse(box);
    }
    m_icon.paint(painter, box, m_iconSize, m_color);
    if (m_badge) {
        QFont font = homeFont(800, LearnColors::accentInk, 9).font();
        const QFontMetricsF metrics(font);
        // The pill is as wide as its text plus 8, but at least 14: a text 4 wide still gets 14, a
        // text 10 wide gets 18.
        const qreal w = qMax<qreal>(14, metrics.horizontalAdvance(*m_badge) + 8);
        // The pill sits on the top right corner and reaches one pixel past both edges. On a 38
        // wide button with a 14 wide pill it runs from 25 to 39 across and from -1 to 13 down.
        const QRectF pill(box.right() - 3 - w + 4, 3 - 4, w, 14);
        painter.setBrush(LearnColors::accent);
        painter.drawRoundedRect(pill, 7, 7);
        painter.setFont(font);
        painter.setPen(LearnColors::accentInk);
        painter.drawText(pill, Qt::AlignCenter, *m_badge);
    }
}

// ---- App bar ----

void learnGoBack(const std::function<void()> &onBack)
{
    // A handler given by the screen replaces the normal way back entirely; the Navigator is asked
    // only when there is none, and without a Navigator the call does nothing.
    if (onBack) {
        onBack();
        return;
    }
    if (Navigator *navigator = Navigator::instance())
        navigator->back();
}

void LearnAppBar::paintGradient(QPainter &painter, const QRectF &box)
{
    // The gradient runs corner to corner, so the middle colour crosses the centre of the box
    // whatever its size.
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, PhonePalette::brandNight);
    gradient.setColorAt(0.5, PhonePalette::brandDeep);
    gradient.setColorAt(1, QColor::fromRgba(0xFF26327A));
    painter.fillRect(box, gradient);
}

LearnAppBar::LearnAppBar(const QString &title, const std::optional<QString> &subtitle, const QList<QWidget *> &actions,
    std::function<void()> onBack, bool showBack, QWidget *parent)
    : QWidget(parent)
{
    // The scale applies to the text sizes only; the bar's height, the back button and the margins
    // stay in fixed pixels.
    const double s = learnScale();
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 6, 0);
    row->setSpacing(0);
    if (showBack) {
        auto *back = new LearnIconButton(IconName::arrowBack, QStringLiteral("Back"), 48, 22);
        // The handler is copied into the connection, so it stays valid after the constructor's
        // argument is gone. learnGoBack() chooses between it and the Navigator at the time of the
        // click.
        connect(back, &QAbstractButton::clicked, this, [onBack] { learnGoBack(onBack); });
        m_back = back;
        row->addWidget(back);
    } else {
        // Without the back button this gap keeps the title off the left edge. m_back is not
        // assigned on this path.
        row->addSpacing(16);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->setContentsMargins(0, 0, 8, 0);
    texts->addStretch(1);
    texts->addWidget(kitLabel(title, homeFont(800, Qt::white, 17 * s, 1.25)));
    // A subtitle that is absent, empty or made of spaces adds no second line, and the stretches
    // above and below then centre the title alone.
    const QString shownSubtitle = subtitle.value_or(QString()).trimmed();
    if (!shownSubtitle.isEmpty())
        texts->addWidget(kitLabel(shownSubtitle, homeFont(500, PhonePalette::lavenderSoft, 12 * s, 1.25)));
    texts->addStretch(1);
    row->addLayout(texts, 1);
    // Adding the actions to the layout makes them children of the bar, which from then on deletes
    // them.
    for (QWidget *action : actions)
        row->addWidget(action);
}

void LearnAppBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintGradient(painter, QRectF(rect()));
}

LearnBarIcon::LearnBarIcon(const KitIcon &icon, const QString &tooltip, std::function<void()> onTap,
    const std::optional<QColor> &color, const std::optional<QString> &badge, QWidget *parent)
    : QWidget(parent)
{
    // The wrapper exists for the 4 pixel gap on the left, which keeps neighbouring icons apart
    // without the app bar's row needing a spacing of its own.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(0);
    m_button = new LearnIconButton(icon, tooltip, 38, 21);
    m_button->setFill(withAlpha(Qt::white, 0.12), 12);
    m_button->setIconColor(color.value_or(QColor(Qt::white)));
    m_button->setBadge(badge);
    // Without a tap handler the button is left unconnected, and LearnIconButton::isDecorative()
    // then treats it as a picture rather than a control.
    if (onTap)
        connect(m_button, &QAbstractButton::clicked, this, [onTap] { onTap(); });
    row->addWidget(m_button, 0, Qt::AlignVCenter);
}

// ---- Pills: chips and tags ----

KitPill::KitPill(const QString &text, const KitTextStyle &style, const QColor &fill, qreal radius,
    const KitIcon &icon, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_style(style)
    , m_fill(fill)
    , m_radius(radius)
    , m_icon(icon)
{
    setAccessibleName(text);
    // Fixed in both directions, so a layout gives the pill exactly its sizeHint(). Whatever
    // changes that size must call updateGeometry(), as setPadding() does.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KitPill::setPadding(qreal horizontal, qreal vertical)
{
    m_padH = horizontal;
    m_padV = vertical;
    updateGeometry();
}

void KitPill::setColors(const QColor &fill, const QColor &ink)
{
    // New colours leave the size alone, so a repaint is enough. The tab strip relies on this,
    // calling it for every tab on each animation step.
    m_fill = fill;
    m_style.color = ink;
    update();
}

QSize KitPill::sizeHint() const
{
    // Text, padding on both sides and, with an icon, its side plus a gap of 4. At size 11 with
    // padding 8, a text 40 wide and an icon: 40 + 16 + 12.65 + 4 = 72.65, rounded up to 73 so that
    // nothing is cut.
    const QFontMetricsF metrics(m_style.font());
    qreal width = metrics.horizontalAdvance(m_text) + 2 * m_padH;
    if (!m_icon.isNull())
        width += m_style.size * 1.15 + 4;
    const qreal height = qMax(metrics.height(), m_style.size * 1.3) + 2 * m_padV;
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void KitPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // Capping the radius at half the height lets a caller ask for fully round ends with a very
    // large value, as the tab pills do with 999.
    const qreal radius = qMin(m_radius, box.height() / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(box, radius, radius);
    qreal x = m_padH;
    if (!m_icon.isNull()) {
        // The side of 1.15 times the text size and the gap of 4 are the ones sizeHint() reserves;
        // change them in both places or the text no longer fits.
        const qreal side = m_style.size * 1.15;
        m_icon.paint(painter, QRectF(x, (box.height() - side) / 2, side, side), side, m_style.color);
        x += side + 4;
    }
    painter.setFont(m_style.font());
    painter.setPen(m_style.color);
    // The extra pixel lets the text reach slightly into the right padding, so rounding in the font
    // metrics does not clip the last letter.
    painter.drawText(
        QRectF(x, 0, box.width() - x - m_padH + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

std::pair<QColor, QColor> learnTintedColors(const QColor &tint, const QColor &ink, bool dark)
{
    // In the dark theme the pair swaps roles: the strong ink, at 18 percent opacity, becomes the
    // background and the pale tint becomes the text, which stays readable on a dark surface.
    if (dark)
        return { withAlpha(ink, 0.18), tint };
    return { tint, ink };
}

KitPill *learnChip(const KitIcon &icon, const QString &label, const QColor &tint, const QColor &ink)
{
    // The theme is read once, here; the finished chip keeps these colours until setColors() is
    // called on it.
    const auto [fill, content] = learnTintedColors(tint, ink, AppColor::isDark());
    auto *chip = new KitPill(label, homeFont(700, content, 11 * learnScale()), fill, 7, icon);
    chip->setPadding(8, 3);
    return chip;
}

KitPill *learnTag(const QString &label, const QColor &tint, const QColor &ink)
{
    // Coloured by the same rule as learnChip(), but heavier, smaller, tighter and without an icon.
    const auto [fill, content] = learnTintedColors(tint, ink, AppColor::isDark());
    auto *tag = new KitPill(label, homeFont(800, content, 10 * learnScale()), fill, 6);
    tag->setPadding(7, 2);
    return tag;
}

// ---- Empty card ----

LearnEmptyCard::LearnEmptyCard(const KitIcon &icon, const QString &title, const QString &message, QWidget *parent)
    : LearnCardBox(16, parent)
{
    const double s = learnScale();
    auto *column = new QVBoxLayout(this);
    const int pad = int(std::round(20 * s));
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(int(std::round(8 * s)));
    // Named by the card's title: a screen reader meets the icon as a button.
    auto *glyph = new LearnIconButton(icon, title, int(40 * s), int(34 * s));
    glyph->setIconColor(AppColor::textMutedColor());
    // Disabled, the icon takes neither clicks nor keyboard focus; it is there to be looked at.
    glyph->setEnabled(false);
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    auto *titleLabel = kitLabel(title, homeFont(700, AppColor::textPrimaryColor(), 15 * s), 2);
    titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(titleLabel);
    // An empty message gets no label, so the column does not keep a blank line and its spacing
    // under the title.
    if (!message.isEmpty()) {
        auto *messageLabel = kitLabel(message, homeFont(500, AppColor::textSecondaryColor(), 13 * s), 4);
        messageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(messageLabel);
    }
}

// ---- Information dialog ----

namespace {

// The navy full-width button of the dialog; with an outline colour, the outlined second answer.
class NavyFlatButton : public QAbstractButton
{
public:
    // The outline colour picks the style: left out, it is an invalid QColor and the button is
    // painted filled.
    NavyFlatButton(const QString &text, qreal height, const QColor &outline = QColor())
        : m_outline(outline)
    {
        setText(text);
        setAccessibleName(text);
        setFixedHeight(int(height));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = Qt::white;
        if (m_outline.isValid()) {
            ink = m_outline;
            painter.setPen(QPen(m_outline, 1.2));
            painter.setBrush(isDown() ? withAlpha(m_outline, 0.12) : QColor(Qt::transparent));
            // The pen is 1.2 wide and is drawn centred on the path, so the path moves in by half
            // of that, 0.6, to keep the whole stroke inside the widget.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 14, 14);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(isDown() ? LearnColors::navy.lighter(130) : LearnColors::navy);
            painter.drawRoundedRect(QRectF(rect()), 14, 14);
        }
        painter.setFont(homeFont(800, ink, 14 * learnScale()).font());
        painter.setPen(ink);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QColor m_outline;
};

} // namespace

LearnInfoDialog::LearnInfoDialog(const QString &title, const QString &message, const KitIcon &icon, const QColor &color,
    const QString &buttonText, QWidget *parent)
    : QWidget(parent)
{
    const double s = learnScale();
    setMaximumWidth(maxPanelWidth);
    // With the Maximum policy the height does not grow past what the contents ask for, so a tall
    // host does not stretch the panel.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    const int pad = int(std::round(22 * s));
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(int(std::round(10 * s)));
    auto *circle = new LearnIconButton(icon, title, int(68 * s), int(32 * s));
    // The radius is half of the button's side of 68, which turns the fill into a circle; the two
    // numbers have to change together.
    circle->setFill(withAlpha(color, AppColor::isDark() ? 0.22 : 0.12), 34 * s);
    circle->setIconColor(color);
    circle->setEnabled(false);
    column->addWidget(circle, 0, Qt::AlignHCenter);
    auto *titleLabel = kitLabel(title, homeFont(800, AppColor::textPrimaryColor(), 18 * s), 2);
    titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(titleLabel);
    auto *messageLabel = kitLabel(message, homeFont(500, AppColor::textSecondaryColor(), 13.5 * s), 6);
    messageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(messageLabel);
    column->addSpacing(int(6 * s));
    auto *button = new NavyFlatButton(buttonText, 46 * s);
    // The button only closes the dialog. A second answer, such as the one in showPdfSavedDialog(),
    // is added by whoever builds the dialog.
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::instance())
            navigator->closeDialog(this);
    });
    m_button = button;
    column->addWidget(button);
}

void LearnInfoDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    KitDecoration panel;
    panel.fill = AppColor::surfaceColor(this);
    // The same radius is passed to the shadow underlay in openInfoDialog(); if they differ, the
    // shadow no longer follows the panel's corners.
    panel.radius = 22;
    kitPaintDecoration(painter, QRectF(rect()), panel, false);
}

namespace {

LearnInfoDialog *openInfoDialog(Navigator *navigator, LearnInfoDialog *dialog)
{
    // Leaves 32 pixels on each side of the host, within limits. A host 360 wide gives 296, if
    // maxPanelWidth allows it, and one 240 wide gives 176, raised to 200. Without a host the full
    // panel width is used.
    const int room = navigator->host() ? navigator->host()->width() - 64 : LearnInfoDialog::maxPanelWidth;
    dialog->setFixedWidth(qBound(200, room, LearnInfoDialog::maxPanelWidth));
    new KitShadowUnderlay(
        dialog, { KitShadowLayer { AppColor::shadowColor(dialog, 0.18, 0.18), QPointF(0, 8), 24 } }, 22);
    navigator->openDialog(dialog, DialogOptions {}, QStringLiteral("LearnInfoDialog"));
    return dialog;
}

} // namespace

void showLearnInfoDialog(
    const QString &title, const QString &message, const KitIcon &icon, const QColor &color, const QString &buttonText)
{
    Navigator *navigator = Navigator::instance();
    // Checked before the dialog is created, because it is made without a parent and would
    // otherwise have no owner.
    if (!navigator)
        return;
    openInfoDialog(navigator, new LearnInfoDialog(title, message, icon, color, buttonText));
}

void showPdfSavedDialog(const QString &path)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return;
    auto *dialog = new LearnInfoDialog(QStringLiteral("Download Success!"),
        QStringLiteral("PDF downloaded inside App successfully."), KitIcon(IconName::checkCircle),
        PhonePalette::success, QStringLiteral("Done"));
    // Navy reads on the light panel; on the dark one the outline and words take the primary text colour.
    const QColor ink = AppColor::brandText();
    // The button has no parent yet; adding it to the dialog's column below makes the dialog its
    // owner.
    auto *open = new NavyFlatButton(QStringLiteral("Open"), 46 * learnScale(), ink);
    open->setObjectName(QStringLiteral("pdfSavedOpen"));
    // The dialog is closed before the file is opened, so it is not left standing when the user
    // returns. The path is captured by value because the click comes long after this function has
    // returned.
    QObject::connect(open, &QAbstractButton::clicked, dialog, [dialog, path] {
        if (Navigator *nav = Navigator::instance())
            nav->closeDialog(dialog);
        ExternalOpener::openLocalFile(path);
    });
    // The constructor has already filled the column, so this button lands below "Done". It is
    // added before the dialog opens, so the height is right from the start.
    if (auto *column = qobject_cast<QVBoxLayout *>(dialog->layout()))
        column->addWidget(open);
    openInfoDialog(navigator, dialog);
}

// ---- Progress bar ----

LearnBar::LearnBar(double value, qreal height, const std::optional<QColor> &color, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_height(height)
    , m_color(color)
{
    setFixedHeight(int(std::ceil(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The spoken percentage is set once, from the clamped value: 0.456 reads "46 %", and a value
    // above 1 reads "100 %".
    setAccessibleName(QStringLiteral("%1 %").arg(qRound(clampValue(value) * 100)));
}

double LearnBar::clampValue(double value)
{
    // NaN has to be caught first: every comparison with it is false, so std::clamp would hand it
    // back unchanged. Infinite values need no such care and end at 0 or 1.
    if (std::isnan(value))
        return 0;
    return std::clamp(value, 0.0, 1.0);
}

QColor LearnBar::fillColor(double value, const std::optional<QColor> &color)
{
    // A given colour wins even on a full bar. Otherwise green needs the full value: 0.996 is
    // announced as "100 %" but is still painted in the unfinished colour.
    if (color)
        return *color;
    return clampValue(value) >= 1 ? LearnColors::green : LearnColors::navyAction;
}

QSize LearnBar::sizeHint() const
{
    return QSize(120, int(std::ceil(m_height)));
}

void LearnBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(rect());
    const qreal radius = qMin<qreal>(9, track.height() / 2);
    painter.setBrush(AppColor::isDark() ? PhonePalette::slateNight : QColor::fromRgba(0xFFE7EBF6));
    painter.drawRoundedRect(track, radius, radius);
    const double value = clampValue(m_value);
    // At zero only the track is painted, since a fill without width has nothing to show.
    if (value <= 0)
        return;
    QRectF fill = track;
    // The filled part is a plain share of the track: 0.25 of a track 200 wide is 50.
    fill.setWidth(track.width() * value);
    painter.setBrush(fillColor(m_value, m_color));
    painter.drawRoundedRect(fill, radius, radius);
}

// ---- Rating line ----

std::optional<QString> LearnRating::ratingText(const QString &rating)
{
    // Spaces around the number are allowed and one decimal is kept: " 4.56 " becomes "4.6". Zero
    // and negative values count as not rated.
    bool ok = false;
    const double value = rating.trimmed().toDouble(&ok);
    // Text that does not parse, or a value that is not finite, counts as no rating.
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return QString::number(value, 'f', 1);
}

LearnRating::LearnRating(const QString &rating, int reviewCount, QWidget *parent)
    : QWidget(parent)
{
    const std::optional<QString> shown = ratingText(rating);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    if (!shown) {
        // Without a rating the widget stays in its parent's layout but shrinks to nothing, so
        // callers can add it without testing the rating first.
        setFixedSize(0, 0);
        return;
    }
    const double s = learnScale();
    auto *star = new LearnIconButton(KitIcon(IconName::star, true), QString(), int(16 * s), int(15 * s));
    star->setIconColor(PhonePalette::amber);
    star->setEnabled(false);
    row->addWidget(star);
    row->addWidget(kitLabel(*shown, homeFont(700, AppColor::textPrimaryColor(), 12.5 * s)));
    row->addWidget(kitLabel(QStringLiteral("(%1)").arg(reviewCount), homeFont(500, AppColor::textMutedColor(), 12 * s)));
    row->addStretch(1);
}

// ---- Numbered badge ----

LearnNumberBadge::LearnNumberBadge(int index, bool done, qreal size, const KitIcon &icon, QWidget *parent)
    : QWidget(parent)
    , m_index(index)
    , m_done(done)
    , m_size(size)
    , m_icon(icon)
{
    setFixedSize(int(size), int(size));
    setAccessibleName(done ? QStringLiteral("Done") : text(index));
}

QString LearnNumberBadge::text(int index)
{
    // The index counts from 0 and the label from 1, padded to two digits: 0 gives "01", 8 gives
    // "09" and 9 gives "10".
    if (index < 9)
        return QStringLiteral("0") + QString::number(index + 1);
    return QString::number(index + 1);
}

LearnNumberBadge::Colors LearnNumberBadge::palette(int index, bool done)
{
    if (done)
        return kDonePair;
    // The colours repeat every six items, so 7 takes the second pair. In C++ the remainder of a
    // negative number is negative, so 6 is added and the remainder taken again: -1 gives 5, not an
    // index outside the array.
    return kBadgePalette[((index % 6) + 6) % 6];
}

void LearnNumberBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Colors pair = palette(m_index, m_done);
    const bool dark = AppColor::isDark(this);
    // The same swap of tint and ink as in learnTintedColors(), at 20 percent opacity, but decided
    // on each paint from this widget's own theme.
    const QColor fill = dark ? withAlpha(pair.ink, 0.20) : pair.tint;
    const QColor content = dark ? pair.tint : pair.ink;
    const QRectF box(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 0.29 * m_size, 0.29 * m_size);
    // Done comes before the icon and the icon before the number, so a finished item shows the
    // check mark even if it was given an icon.
    if (m_done) {
        KitIcon(IconName::check).paint(painter, box, m_size * 0.5, content);
    } else if (!m_icon.isNull()) {
        m_icon.paint(painter, box, m_size * 0.5, content);
    } else {
        painter.setFont(homeFont(800, content, m_size * 0.36, 1).font());
        painter.setPen(content);
        painter.drawText(box, Qt::AlignCenter, text(m_index));
    }
}

// ---- Segmented control ----

LearnSegment::LearnSegment(const QStringList &labels, int selected, std::function<void(int)> onChanged, QWidget *parent)
    : PhoneSegmentSelector(labels, selected, std::move(onChanged), 180, parent)
{
    setFixedHeight(int(std::round(42 * learnScale())));
}

QSize LearnSegment::sizeHint() const
{
    // The width is only a wish; the height repeats the one fixed in the constructor.
    return QSize(300, height());
}

QRectF LearnSegment::_segmentRect(int index) const
{
    const qreal inset = 4;
    // Equal shares of the width inside a 4 pixel inset: 308 wide with three labels gives 100 each,
    // and the second starts at 104. The minimum of 1 avoids dividing by zero when there are no
    // labels.
    const qreal width = (this->width() - 2 * inset) / qMax<qsizetype>(1, labels().size());
    return QRectF(inset + index * width, inset, width, height() - 2 * inset);
}

void LearnSegment::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColor::surfaceMutedColor(this));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
    const double s = learnScale();
    for (int i = 0; i < labels().size(); ++i) {
        const QRectF box = _segmentRect(i);
        const qreal raised = emphasis(i);
        // The raised tile and its shadow fade together with the emphasis, so during a change two
        // segments can be partly raised. A segment at 0 shows just the muted track.
        if (raised > 0) {
            KitDecoration decoration;
            decoration.fill = withAlpha(AppColor::surfaceColor(this), raised);
            decoration.radius = 9;
            decoration.shadow = { KitShadowLayer {
                withAlpha(Qt::black, (AppColor::isDark(this) ? 0.24 : 0.12) * raised), QPointF(0, 1), 3 } };
            kitPaintDecoration(painter, box, decoration, true);
        }
        const bool selected = i == selectedIndex();
        // Unlike the tile, the text colour does not fade; it changes as soon as the selected index
        // does.
        const QColor ink = selected ? LearnColors::navy : AppColor::textSecondaryColor(this);
        const QColor shownInk = (selected && AppColor::isDark(this)) ? QColor(Qt::white) : ink;
        painter.setFont(homeFont(700, shownInk, 13 * s).font());
        painter.setPen(shownInk);
        painter.drawText(box, Qt::AlignCenter, labels()[i]);
    }
}

// ---- Tab strip ----

namespace {

// One tab of the strip: a pill that reports its clicks.
class TabPill : public KitPill
{
public:
    TabPill(const QString &text, std::function<void()> onClick)
        : KitPill(text, homeFont(700, Qt::black, 13 * learnScale()), Qt::transparent, 999)
        , m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        setPadding(14 * learnScale(), 7 * learnScale());
        // The press registered here and the mouse release below end in the same callback, so both
        // ways of choosing a tab behave alike.
        makePressable(this, [this] {
            if (m_onClick)
                m_onClick();
        }, QAccessible::PageTab);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The click counts only if the pointer is still over the tab on release, so a user can
        // slide off it to cancel.
        if (rect().contains(event->position().toPoint()) && m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

LearnTabs::LearnTabs(const QStringList &labels, int selected, std::function<void(int)> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_labels(labels)
    , m_selected(selected)
    , m_onChanged(std::move(onChanged))
    , m_fill(new QVariantAnimation(this))
{
    // The animation only moves m_progress from 0 to 1; _restyle() turns that number into colours
    // for both the old and the new tab.
    m_fill->setDuration(180);
    m_fill->setStartValue(0.0);
    m_fill->setEndValue(1.0);
    connect(m_fill, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        _restyle();
    });
    setAutoFillBackground(true);
    QPalette palette; // only the roles set here; the rest follow the theme
    palette.setColor(QPalette::Window, AppColor::surfaceColor(this));
    setPalette(palette);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    const double s = learnScale();
    row->setContentsMargins(int(12 * s), int(8 * s), int(12 * s), int(8 * s));
    row->setSpacing(int(6 * s));
    for (int i = 0; i < labels.size(); ++i) {
        // A click is only reported. The highlight stays where it is until the owner answers with
        // setSelectedIndex(), which lets the owner refuse the change.
        auto *tab = new TabPill(labels[i], [this, i] {
            if (m_onChanged)
                m_onChanged(i);
        });
        m_tabs.append(tab);
        row->addWidget(tab);
    }
    row->addStretch(1);
    m_scroll = PhoneParts::chipStrip(strip);
    outer->addWidget(m_scroll);
    // Taken after all the tabs are in the row, because the height comes from the tallest of them
    // plus the margins.
    setFixedHeight(strip->sizeHint().height());
    _restyle();
}

void LearnTabs::_restyle()
{
    const bool dark = AppColor::isDark(this);
    const QColor selectedFill = dark ? LearnColors::accent : LearnColors::navy;
    const QColor selectedInk = dark ? LearnColors::accentInk : QColor(Qt::white);
    const QColor idleInk = AppColor::textSecondaryColor(this);
    for (int i = 0; i < m_tabs.size(); ++i) {
        // How far the tab is filled: the new selection fills in while the previous one empties.
        const qreal filled = i == m_selected ? m_progress : (i == m_previous ? 1 - m_progress : 0);
        // One number drives both fades: at a progress of 0.25 the new tab is a quarter filled, the
        // previous one three quarters, and the others not at all. The text colour is blended by
        // the same amount.
        m_tabs[i]->setColors(withAlpha(selectedFill, filled), mixedColor(idleInk, selectedInk, filled));
        m_tabs[i]->setAccessibleDescription(i == m_selected ? QStringLiteral("selected") : QString());
        // The accessible state switches at once and does not wait for the fade.
        setPressableSelected(m_tabs[i], i == m_selected);
    }
}

void LearnTabs::setSelectedIndex(int index)
{
    // Choosing the current tab again does nothing; without this the same tab would be both old and
    // new, and its fill would restart from empty.
    if (index == m_selected)
        return;
    // The old index has to be saved before it is overwritten. If a fade is still running, the
    // half-filled tab becomes the previous one and jumps to full, and the one that was emptying
    // turns idle.
    m_previous = m_selected;
    m_selected = index;
    m_fill->stop();
    m_progress = 0;
    // Painted once at progress 0 before the animation starts, so the change begins with the
    // previous tab still full.
    _restyle();
    m_fill->start();
    _reveal();
}

void LearnTabs::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_revealedOnce) {
        m_revealedOnce = true;
        // On the first show the layout may not have placed the tabs yet, so the scroll waits for
        // the next turn of the event loop. Later shows leave the user's scroll position alone.
        QTimer::singleShot(0, this, [this] { _reveal(); });
    }
}

void LearnTabs::_reveal()
{
    // setSelectedIndex() does not check its argument, so an index outside the tabs is caught here
    // and nothing is scrolled.
    if (m_selected < 0 || m_selected >= m_tabs.size())
        return;
    KitPill *tab = m_tabs[m_selected];
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    const int centre = tab->geometry().center().x();
    // Puts the tab in the middle as far as the range allows. In a viewport 360 wide, a tab centred
    // at 300 scrolls to 120, while one at 100 would need -80 and stays at the start.
    const int target = std::clamp(centre - m_scroll->viewport()->width() / 2, bar->minimum(), bar->maximum());
    // A scroll still under way is stopped first, or two animations would set the bar in turn.
    // Stopping it also deletes it, because it was started with DeleteWhenStopped.
    if (m_scrolling)
        m_scrolling->stop();
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    // Starts from where the bar is now, so a scroll that interrupts another goes on without a
    // jump.
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    connect(animation, &QVariantAnimation::valueChanged, bar, [bar](const QVariant &v) { bar->setValue(v.toInt()); });
    m_scrolling = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
