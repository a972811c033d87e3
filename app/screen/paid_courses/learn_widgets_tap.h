#pragma once

#include "app/screen/common/phone_parts.h"
#include "app/screen/common/home_style.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/text_style.h"

#include <QAbstractButton>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <functional>

class LearnIconButton;
class KitRipple;

// Small building parts of the phone kits' cards and rows.
namespace LearnParts {

using PhoneParts::scaled;
using PhoneParts::withAlpha;
// A painted icon that takes no input (clicks fall through to what holds it).
LearnIconButton *glyph(const KitIcon &icon, int side, int size, const QColor &color);
// A muted chevron pointing forward.
LearnIconButton *chevron(int size = 20);
// A full-width 1-pixel line in the border colour.
QWidget *divider();
// A row of widgets with no margins (stretch at the end when asked).
QWidget *row(const QList<QWidget *> &items, int spacing, bool stretch = true);

} // namespace LearnParts

// One tap target with rounded corners and a ripple: the card look of `radius` by default, or a
// background painted by the caller. Without an action it is inert.
class LearnTapCard : public QAbstractButton
{
    Q_OBJECT
public:
    using Background = std::function<void(QPainter &, const QRectF &)>;

    LearnTapCard(qreal radius, std::function<void()> onTap, QWidget *parent = nullptr);
    // Replaces the card look (and its shadow) by a painted background.
    void setBackground(Background background);
    bool reacts() const { return bool(m_onTap); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    qreal m_radius;
    std::function<void()> m_onTap;
    Background m_background;
    QWidget *m_underlay = nullptr;
    KitRipple *m_ripple;
};

// A picture in a box with rounded corners (or a circle) on a ground colour, with the placeholder
// shown for a blank or failed address. The corners are cut in `behind` (the colour the box sits on);
// without it the box is masked. An invalid size leaves the box free to follow its layout. `overlay` paints above the
// picture (veils, badges, strips).
class LearnPicture : public QWidget
{
    Q_OBJECT
public:
    using Overlay = std::function<void(QPainter &, const QRectF &)>;

    LearnPicture(const QString &address, QWidget *placeholder, HomeImageFit fit, QSize size, qreal radius,
        const QColor &ground, const QColor &behind, QWidget *parent = nullptr);
    void setCircle(bool circle);
    // Only the top corners rounded (a banner across the top of a card).
    void setTopCornersOnly(bool topOnly);
    void setOverlay(Overlay overlay);
    // The picture kept this far inside the box (a logo in a round frame).
    void setInset(int inset);
    // Width over height for a box that follows the width it is given (an invalid size was passed).
    void setProportion(qreal ratio);
    HomeImage *image() const { return m_image; }
    bool hasHeightForWidth() const override { return m_proportion > 0; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _fit();
    QPainterPath _shape() const;

    class Cover;
    bool m_topOnly = false;
    qreal m_radius;
    qreal m_proportion = 0;
    int m_inset = 0;
    QColor m_ground;
    QColor m_behind;
    bool m_circle = false;
    HomeImage *m_image;
    Cover *m_cover;
    Overlay m_overlay;
    // The box's shape, and what lies outside it (painted in the colour behind), for its size.
    QPainterPath m_shape;
    QPainterPath m_outside;
    friend class Cover;
};

// A placeholder glyph for a picture: the icon centred on a transparent ground.
QWidget *learnPlaceholder(const KitIcon &icon, int size, const QColor &color);

// A small painted button: optional icon and text on a fill, optionally outlined.
class LearnMiniButton : public QAbstractButton
{
    Q_OBJECT
public:
    LearnMiniButton(const KitIcon &icon, const QString &text, const QColor &fill, const QColor &ink,
        const QColor &outline, int height, std::function<void()> onTap, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitIcon m_icon;
    QColor m_fill;
    QColor m_ink;
    QColor m_outline;
    int m_height;
};
