/*
 * Gives buttons their look and attaches menus to them. A DesktopButtonStyle may leave settings
 * unset: applyTo stores it on the button as a dynamic property, and of reads it back with the gaps
 * filled from the theme of its kind. The DesktopButtons functions build such partial styles, and
 * make puts one on a new push button. DesktopLightButton carries a style in the same way but
 * leaves measuring and drawing to the widget's QStyle. attachDesktopMenu joins mouse clicks, keys
 * and other clicks into one opening routine, which picks a starting entry unless the mouse opened
 * the menu.
 */
#include "desktop_buttons.h"

#include "app/widget/pressable_accessibility.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QPointer>
#include <QVariant>

#include <iterator>
#include <utility>

namespace {

constexpr const char *styleProperty = "desktopButtonStyle";

// Fills in the settings shared by the kinds first, then lets the switch replace them. The border
// colour stays unset for kinds whose border width is 0.
DesktopButtonStyle buildThemed(DesktopButtonKind kind)
{
    DesktopButtonStyle style;
    style.kind = kind;
    style.radius = DesktopTheme::buttonRadius;
    style.textStyle = DesktopTheme::buttonText();
    style.borderWidth = 0;
    style.disabledForeground = QColor::fromRgba(DesktopColors::mutedText);
    style.disabledBackground = QColor::fromRgba(DesktopColors::hairline);
    switch (kind) {
    case DesktopButtonKind::elevated:
    case DesktopButtonKind::filled:
        style.background = QColor::fromRgba(DesktopColors::brand);
        style.foreground = Qt::white;
        style.minHeight = DesktopTheme::buttonMinHeight;
        style.sideInset = DesktopTheme::elevatedSideInset;
        break;
    case DesktopButtonKind::outlined:
        style.background = Qt::transparent;
        style.foreground = QColor::fromRgba(DesktopColors::brand);
        style.borderColor = QColor::fromRgba(DesktopColors::controlBorder);
        style.borderWidth = 1;
        style.minHeight = DesktopTheme::buttonMinHeight;
        style.sideInset = DesktopTheme::outlinedSideInset;
        // Replaces the hairline fill set before the switch, so a disabled outlined button stays
        // unfilled.
        style.disabledBackground = Qt::transparent;
        break;
    case DesktopButtonKind::text:
        style.background = Qt::transparent;
        style.foreground = QColor::fromRgba(DesktopColors::brand);
        style.minHeight = DesktopTheme::textButtonMinHeight;
        style.sideInset = 12;
        style.disabledBackground = Qt::transparent;
        break;
    }
    return style;
}

} // namespace

DesktopButtonStyle DesktopButtonStyle::themed(DesktopButtonKind kind)
{
    // Built once: every button measure and paint asks for its kind's settings.
    static const DesktopButtonStyle styles[] = { buildThemed(DesktopButtonKind::elevated),
        buildThemed(DesktopButtonKind::filled), buildThemed(DesktopButtonKind::outlined),
        buildThemed(DesktopButtonKind::text) };
    // The kind's number is the index, so the table's order has to follow the enum's. A number out
    // of range is clamped to the nearest entry: 7 gives index 3, the text style.
    return styles[qBound(0, int(kind), int(std::size(styles)) - 1)];
}

// Returns a copy with each unset value taken from the kind's theme. Unset means an invalid colour,
// a negative measure or an empty text style. Zero and transparent therefore count as set: a border
// width of 0 takes the outline off an outlined button instead of bringing back the theme's 1.
DesktopButtonStyle DesktopButtonStyle::resolved() const
{
    const DesktopButtonStyle theme = themed(kind);
    DesktopButtonStyle result = *this;
    if (!result.foreground.isValid())
        result.foreground = theme.foreground;
    if (!result.background.isValid())
        result.background = theme.background;
    if (!result.borderColor.isValid())
        result.borderColor = theme.borderColor;
    if (result.borderWidth < 0)
        result.borderWidth = theme.borderWidth;
    if (result.minHeight < 0)
        result.minHeight = theme.minHeight;
    if (result.sideInset < 0)
        result.sideInset = theme.sideInset;
    if (result.radius < 0)
        result.radius = theme.radius;
    if (!result.disabledForeground.isValid())
        result.disabledForeground = theme.disabledForeground;
    if (!result.disabledBackground.isValid())
        result.disabledBackground = theme.disabledBackground;
    if (!result.textStyle)
        result.textStyle = theme.textStyle;
    return result;
}

void DesktopButtonStyle::applyTo(QAbstractButton *button) const
{
    if (!button)
        return;
    // The button keeps its own copy, with the gaps still open. Changing the style object
    // afterwards has no effect on the button until applyTo is called again.
    button->setProperty(styleProperty, QVariant::fromValue(*this));
    button->setAttribute(Qt::WA_Hover);
    // The new style may change the height or insets, so the layout has to ask for the size again
    // as well as repaint.
    button->updateGeometry();
    button->update();
}

// Looks for a style in a fixed order: the one applyTo stored, then the kind named in a string
// property, then a push button's flat flag, and elevated when none of these decides. An unknown
// kind name falls through to the later checks.
DesktopButtonStyle DesktopButtonStyle::of(const QAbstractButton *button)
{
    if (!button)
        return themed(DesktopButtonKind::elevated);
    const QVariant stored = button->property(styleProperty);
    if (stored.canConvert<DesktopButtonStyle>())
        return stored.value<DesktopButtonStyle>().resolved();
    const QString kind = button->property("desktopButtonKind").toString();
    if (kind == QLatin1String("outlined"))
        return themed(DesktopButtonKind::outlined);
    if (kind == QLatin1String("filled"))
        return themed(DesktopButtonKind::filled);
    if (kind == QLatin1String("text"))
        return themed(DesktopButtonKind::text);
    if (auto *push = qobject_cast<const QPushButton *>(button); push && push->isFlat())
        return themed(DesktopButtonKind::text);
    return themed(DesktopButtonKind::elevated);
}

// Leaves the text style and disabled colours unset, so they come from the outlined theme; a
// disabled glass button thus loses its translucent fill.
DesktopButtonStyle DesktopButtons::glass()
{
    DesktopButtonStyle style;
    style.kind = DesktopButtonKind::outlined;
    style.foreground = Qt::white;
    style.background = DesktopColors::withOpacity(DesktopColors::white, 0.12);
    style.borderColor = DesktopColors::withOpacity(DesktopColors::white, 0.24);
    style.borderWidth = 1;
    style.minHeight = 42;
    style.sideInset = 16;
    style.radius = 10;
    return style;
}

// No border is set here, so resolving takes the elevated theme's width of 0.
DesktopButtonStyle DesktopButtons::accent(bool large)
{
    DesktopButtonStyle style;
    style.kind = DesktopButtonKind::elevated;
    style.foreground = QColor::fromRgba(DesktopColors::onAccent);
    style.background = QColor::fromRgba(DesktopColors::accentYellow);
    style.minHeight = large ? 48 : 42;
    style.sideInset = large ? 22 : 16;
    style.radius = 10;
    return style;
}

DesktopButtonStyle DesktopButtons::small(bool primary)
{
    DesktopButtonStyle style;
    style.minHeight = 36;
    style.sideInset = 14;
    style.textStyle = DesktopText::bodyStrong().withSize(13).withWeight(600);
    // The primary form sets no colours and gets white on brand from the elevated theme. The other
    // form sets its own text and fill but takes its 1 px border from the outlined theme.
    if (primary) {
        style.kind = DesktopButtonKind::elevated;
    } else {
        style.kind = DesktopButtonKind::outlined;
        style.foreground = QColor::fromRgba(DesktopColors::ink);
        style.background = Qt::white;
    }
    return style;
}

QPushButton *DesktopButtons::make(const QString &text, const DesktopButtonStyle &style, QWidget *parent)
{
    // The parent owns the button; with a null parent, ownership falls to the caller.
    auto *button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    style.applyTo(button);
    return button;
}

DesktopLightButton::DesktopLightButton(const QString &text, const DesktopButtonStyle &style, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setAccessibleName(text);
    // The width may grow past the size hint but not shrink below it, and the height stays at the
    // hint.
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    style.applyTo(this);
}

QSize DesktopLightButton::sizeHint() const
{
    // The desktop style measures a button from its style, text and icon alone.
    QStyleOptionButton option;
    option.initFrom(this);
    option.text = text();
    option.icon = icon();
    option.iconSize = iconSize();
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(), this);
}

void DesktopLightButton::paintEvent(QPaintEvent *)
{
    // The state a push button hands the style: raised at rest, sunken while held.
    QStyleOptionButton option;
    option.initFrom(this);
    option.features = QStyleOptionButton::None;
    option.text = text();
    option.icon = icon();
    option.iconSize = iconSize();
    if (isDown())
        option.state |= QStyle::State_Sunken;
    else
        option.state |= QStyle::State_Raised;
    if (isChecked())
        option.state |= QStyle::State_On;
    QStylePainter painter(this);
    painter.drawControl(QStyle::CE_PushButton, option);
}

namespace {

// Opens the menu on a pressing key before the button takes the key as a click, and tells a click of
// the mouse from one that came another way (Enter, or a reader's Press, which arrives as a click).
class MenuKeys : public QObject
{
public:
    MenuKeys(QAbstractButton *button, std::function<void(bool byKey)> open)
        : QObject(button)
        , m_open(std::move(open))
    {
        // The filter is a child of the button it watches, so it goes when the button does, and
        // eventFilter can compare the watched object with parent().
        button->installEventFilter(this);
    }

    // Whether the click now being handled followed a press of the mouse on the button.
    bool takeMousePress() { return std::exchange(m_mousePressed, false); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != parent())
            return false;
        // Qt sends the second press of a quick pair as a double click, so both types count as a
        // press. Returning false lets the button handle the event as usual.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            m_mousePressed = true;
            return false;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            // A release off the button clicks nothing: the press is forgotten once the release is handled.
            QTimer::singleShot(0, this, [this] { m_mousePressed = false; });
            // The button emits clicked while it handles this release, after the filter returns.
            // The zero timer fires only once control is back in the event loop, so that click
            // still finds the flag set.
            return false;
        }
        if (event->type() != QEvent::KeyPress || !static_cast<QWidget *>(watched)->isEnabled()
            || !isPressKey(static_cast<QKeyEvent *>(event)))
            return false;
        m_open(true);
        // Swallows the key, so the button doesn't turn it into a click that would open the menu a
        // second time.
        return true;
    }

private:
    std::function<void(bool)> m_open;
    bool m_mousePressed = false;
};

} // namespace

void attachDesktopMenu(QAbstractButton *button, QMenu *menu, std::function<QAction *()> active, int gap)
{
    // Both the key filter and the clicked handler hold a copy of this routine with bare pointers,
    // so the menu has to live as long as the button.
    const auto open = [button, menu, active = std::move(active), gap](bool byKey) {
        // The menu opens below the button's lower left corner: a height of 42 and a gap of 6 put
        // it at (0, 48) in the button's coordinates, mapped to the screen.
        menu->popup(button->mapToGlobal(QPoint(0, button->height() + gap)));
        if (!byKey || menu->actions().isEmpty())
            return;
        QAction *entry = active ? active() : nullptr;
        // The callback may be empty, return null or name an action that isn't in this menu; in
        // each case the first entry is used. The check for an empty menu above is what lets
        // first() be called.
        if (!entry || !menu->actions().contains(entry))
            entry = menu->actions().first();
        // Qt tells the reader of the entry made active in a shown menu (heard over the bus).
        menu->setActiveAction(entry);
    };
    auto *keys = new MenuKeys(button, open);
    // A click the mouse made pops the menu up; any other (Enter, a reader's Press, which arrives as a
    // click) opens it as a key does, on an entry.
    QObject::connect(button, &QAbstractButton::clicked, menu, [open, watch = QPointer<MenuKeys>(keys)] {
        // Reading the flag also clears it: a mouse click passes false, and a reader's Press after
        // it passes true. If the filter is already gone, the click counts as one made without the
        // mouse.
        open(!watch || !watch->takeMousePress());
    });
}
