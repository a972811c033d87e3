#pragma once

#include "app/desktop/kit/desktop_paint.h"

#include <QPointer>
#include <QWidget>

class KitShadowUnderlay;
class QVariantAnimation;

// A widget painting a decoration behind its children; its shadow falls outside through an underlay.
class DesktopDecoratedBox : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopDecoratedBox(const KitDecoration &decoration = desktopCard(), QWidget *parent = nullptr);

    KitDecoration decoration() const { return m_decoration; }
    void setDecoration(const KitDecoration &decoration);
    // The shadow is drawn by an enclosing hover lift instead.
    void setCastsShadow(bool cast);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The underlay is made when a shadow is first shown: a box that casts none has none.
    void _syncShadow();

    KitDecoration m_decoration;
    QPointer<KitShadowUnderlay> m_underlay;
    bool m_castsShadow = true;
};

// The child padded 20 inside the card decoration.
class DesktopCard : public DesktopDecoratedBox
{
    Q_OBJECT
public:
    explicit DesktopCard(QWidget *child = nullptr, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    void setChild(QWidget *child);

private:
    QWidget *m_child = nullptr;
};

// Lifts its child 2 px and casts the hover shadow while the pointer is over it, animated together
// over 160 ms (ease-out). The child sits below a 2 px gutter, so the lift is never clipped.
class DesktopHoverLift : public QWidget
{
    Q_OBJECT
public:
    static constexpr int liftDistance = 2;
    static constexpr int durationMs = 160;

    explicit DesktopHoverLift(QWidget *child = nullptr, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    void setChild(QWidget *child);
    // The resting shadow of the card inside (cards keep their soft shadow under the lift); opaque:
    // the card fills its box, so the shadow under it is not painted.
    void setRestingShadow(const KitShadow &shadow, bool opaque = false);
    KitShadow restingShadow() const { return m_resting; }

    bool hovered() const { return m_hovered; }
    // 0 at rest, 1 fully lifted.
    qreal progress() const { return m_progress; }
    qreal offset() const { return -liftDistance * m_progress; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void _setHovered(bool hovered);
    void _place();
    // Made when there is a shadow to show (the resting one on first showing, the hover one on first
    // hover): a card whose resting shadow a grid casts has none until it is hovered.
    KitShadowUnderlay *_underlay();

    QPointer<QWidget> m_child;
    bool m_hovered = false;
    qreal m_progress = 0;
    QVariantAnimation *m_animation = nullptr;
    QPointer<KitShadowUnderlay> m_underlay;
    KitShadow m_resting;
    bool m_restingCovered = false;
};
