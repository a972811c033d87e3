#pragma once

#include "app/widget/kit/paint.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

// Paints a widget's box shadow outside its rectangle. The underlay lives on the nearest surface that
// paints a background (a page, a card, a scroll viewport), stacked under the branch that holds the
// widget, and follows the widget's position; it is transparent for the mouse. Each card thus casts
// a real shadow that transparent containers do not cut, without a graphics effect (which would
// re-render the card off screen on every hover and scroll).
// A long list holds many cards on one surface, so the underlay costs per card seen, not per card
// made: it stays dormant until its card is first shown, it is restacked only when the stacking
// changes (restacking is linear in the surface's children, so on every move a layout pass grew
// with the square of the cards), and it is hidden and left in place while its card is out of the
// surface's sight.
class KitShadowUnderlay : public QWidget
{
    Q_OBJECT
public:
    KitShadowUnderlay(QWidget *target, const KitShadow &shadow, qreal radius);

    void setShadow(const KitShadow &shadow);
    // A second shadow shown at `progress` (0..1) on top of the first, as a hovered card has.
    void setRaisedShadow(const KitShadow &shadow, qreal progress);
    // The card inside the target (the hover lift keeps a gutter) and its upward offset.
    void setCardInsets(const QMargins &insets);
    void setLift(qreal lift);
    // The target paints an opaque box over its resting shadow: the shadow under it is not painted.
    void setMiddleCovered(bool covered);
    // Casts the resting shadow of several boxes inside the target instead of the target's own box
    // (a grid's tiles, in the target's coordinates): one underlay for a whole grid, whose tiles come
    // and go without an underlay of their own. Call update() when the boxes change.
    using Boxes = std::function<QList<QRect>()>;
    void setBoxes(Boxes boxes);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _follow();
    void _watchChain();
    void _wake();
    // Whether a widget paints its own background (shadows are drawn on it, not through it).
    static bool isSurface(const QWidget *widget);

public:
    // Marks a widget as a surface that shadows inside it fall onto.
    static void markSurface(QWidget *widget);

private:
    QList<QPointer<QWidget>> m_chain;
    QPointer<QWidget> m_branch;

    QPointer<QWidget> m_target;
    KitShadow m_shadow;
    KitShadow m_raised;
    qreal m_raisedProgress = 0;
    qreal m_radius = 0;
    QMargins m_insets;
    qreal m_lift = 0;
    int m_reach = 0;
    bool m_middleCovered = false;
    Boxes m_boxes;
    bool m_awake = false; // the card was shown at least once
    bool m_stacked = false; // stacked under the branch since the last change of stacking
};
