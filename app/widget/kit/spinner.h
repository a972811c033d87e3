#pragma once

#include "app/theme/phone_palette.h"

#include <QColor>
#include <QIcon>
#include <QWidget>

class QVariantAnimation;

// The kit's one indeterminate progress indicator: a round-capped arc turning in a square.
class Spinner : public QWidget
{
    Q_OBJECT
public:
    // growing: the arc grows and shrinks while it turns; steady: a 270° arc turning once a second.
    enum class Motion { growing, steady };

    explicit Spinner(const QColor &color = PhonePalette::brand, qreal strokeWidth = 4, int size = 36,
        QWidget *parent = nullptr);
    // inset: the gap between the widget's edge and the arc's centre line (half the stroke by default).
    Spinner(const QColor &color, qreal strokeWidth, int size, Motion motion, qreal inset, QWidget *parent = nullptr);

    // One frame at phase 0..1 of a turn.
    static void paintFrame(
        QPainter &painter, const QRectF &box, qreal phase, const QColor &color, qreal strokeWidth, Motion motion);
    // A frame as an icon of side `size`, for buttons that spin while their work runs.
    static QIcon frameIcon(qreal phase, const QColor &color, int size = 16, qreal strokeWidth = 2);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    qreal m_stroke;
    Motion m_motion;
    qreal m_inset;
    qreal m_phase = 0;
    QVariantAnimation *m_spin;
};
