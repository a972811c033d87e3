#pragma once

#include "app/desktop/kit/desktop_theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QMetaType>

#include <functional>
#include <optional>

class QPushButton;

enum class DesktopButtonKind { elevated, filled, outlined, text };

// A button style: what it sets replaces the theme's button settings one by one; what it leaves unset
// (invalid colours, negative sizes, no text style) comes from the theme's settings for its kind.
struct DesktopButtonStyle {
    DesktopButtonKind kind = DesktopButtonKind::elevated;
    QColor foreground;
    QColor background;
    QColor borderColor;
    qreal borderWidth = -1;
    int minHeight = -1;
    int sideInset = -1;
    qreal radius = -1;
    QColor disabledForeground;
    QColor disabledBackground;
    std::optional<KitTextStyle> textStyle;

    // The theme's settings for a kind: elevated, filled, outlined or text button.
    static DesktopButtonStyle themed(DesktopButtonKind kind);
    // This style with every unset setting taken from the theme.
    DesktopButtonStyle resolved() const;

    // Gives a button this style (the desktop style reads it when it measures and paints the button).
    void applyTo(QAbstractButton *button) const;
    // The style a button carries; plain buttons are elevated, flat ones text buttons, and a
    // "desktopButtonKind" property ("outlined", "filled", "text") picks another theme kind.
    static DesktopButtonStyle of(const QAbstractButton *button);

    bool operator==(const DesktopButtonStyle &other) const = default;
};
Q_DECLARE_METATYPE(DesktopButtonStyle)

// The kit's three button styles.
class DesktopButtons
{
public:
    DesktopButtons() = delete;

    // White text on translucent white, for dark heroes.
    static DesktopButtonStyle glass();
    // Ink on accent yellow: the main action on dark surfaces.
    static DesktopButtonStyle accent(bool large = false);
    // Compact buttons inside cards: filled brand, or white outlined when not primary.
    static DesktopButtonStyle small(bool primary = true);

    // A push button with a style, for pages that build many.
    static QPushButton *make(const QString &text, const DesktopButtonStyle &style, QWidget *parent = nullptr);
};

// A button that takes focus, Tab, Space and clicks as a push button does and is drawn by the desktop
// style from its DesktopButtonStyle, without what a QPushButton adds (default-button handling, its
// own style-sheet rules): for buttons repeated in every card of a list, where each one's styling cost
// adds up.
class DesktopLightButton : public QAbstractButton
{
    Q_OBJECT
public:
    DesktopLightButton(const QString &text, const DesktopButtonStyle &style, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

class QAction;
class QMenu;

// Makes `button` open `menu` `gap` pixels under it, as a plain button with a Press action rather than a
// menu button (whose only action a reader cannot press). A click pops the menu up. Space or Enter opens
// it with an entry active, `active` (the first when it answers null or is unset): a reader learns of a
// menu only through the entry that takes the focus (pop-ups stay out of the tree), and the arrows go on
// from it. Never a nested event loop.
void attachDesktopMenu(
    QAbstractButton *button, QMenu *menu, std::function<QAction *()> active = {}, int gap = 0);
