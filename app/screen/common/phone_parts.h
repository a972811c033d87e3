#pragma once

#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/tap_area.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>

class KitRipple;
class QBoxLayout;
class QScrollArea;
class QVariantAnimation;

// Mechanics the phone kits share; each kit keeps its own look on top of them.
namespace PhoneParts {

// The design's scale for the current screen.
double scale();
// A length of the design scaled to the screen, rounded to whole pixels.
int scaled(double value);
QColor withAlpha(QColor color, qreal alpha);
// A horizontally scrolling strip holding `strip` (a row of chips or tabs): no frame, no scroll bars,
// the background of what holds it.
QScrollArea *chipStrip(QWidget *strip);
// Puts `fresh` where `current` stands in `layout` (keeping its stretch), or, without a current one,
// inserts it at `index` with `stretch`; the old widget is hidden and deleted later, since a swap may
// run from inside it.
void swapWidget(QBoxLayout *layout, QWidget *current, QWidget *fresh, int index = -1, int stretch = 0);
// Keeps a page's sizes those of the window it is in: when the window is resized so that `current` (the
// scale the page would build with now) differs from the one it was built with, `rebuild` runs on the
// next turn, once for a burst of resizes. A page built at one width and then narrowed otherwise keeps
// the old width's sizes and is cut at the side.
void rebuildOnScaleChange(QWidget *page, std::function<double()> current, std::function<void()> rebuild);
// Sets on `widget` the style sheet `sheet` makes from the theme in force, and makes it again when the
// theme is switched: a sheet with the theme's colours written into it otherwise keeps the old theme's
// until the part is built again.
void themedStyleSheet(QWidget *widget, std::function<QString()> sheet);

} // namespace PhoneParts

// A card that runs its action on a left click released inside it, with a ripple from the press.
// Without an action it neither ripples nor reacts. Subclasses paint the ripple inside their shape.
class PhoneTapCard : public TapArea
{
public:
    explicit PhoneTapCard(std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    KitRipple *ripple() const { return m_ripple; }
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    KitRipple *m_ripple;
};

// Labels side by side, one selected; a new selection fades in while the previous one fades out.
// Subclasses give each label its rectangle and paint it using `emphasis`.
class PhoneSegmentSelector : public QWidget
{
    Q_OBJECT
public:
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }

protected:
    PhoneSegmentSelector(const QStringList &labels, int selected, std::function<void(int)> onSelect, int fadeMs,
        QWidget *parent);
    virtual QRectF segmentRect(int index) const = 0;
    const QStringList &labels() const { return m_labels; }
    // How selected a label is shown: 1 for the selection once faded in, 0 for the others.
    qreal emphasis(int index) const;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QStringList m_labels;
    // One tab per label over its painted segment, for screen readers and the keyboard (mouse input
    // passes through to the selector).
    QList<QWidget *> m_tabs;
    int m_selected;
    int m_previous = -1;
    qreal m_progress = 1;
    std::function<void(int)> m_onSelect;
    QVariantAnimation *m_animation;
};

// A painted icon of a fixed square size that takes no input (clicks fall through to what holds it).
class PhoneGlyph : public QWidget
{
public:
    PhoneGlyph(const KitIcon &icon, int side, int iconSize, const QColor &color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitIcon m_icon;
    int m_iconSize;
    QColor m_color;
};
