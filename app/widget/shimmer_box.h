#pragma once

#include <QWidget>

#include <optional>

class QSequentialAnimationGroup;

// A grey placeholder that pulses between 20 % and 55 % opacity, 1 s each way, while it is shown.
class ShimmerBox : public QWidget
{
    Q_OBJECT
public:
    ShimmerBox(qreal width, qreal height, std::optional<qreal> radius = std::nullopt, QWidget *parent = nullptr);

    qreal opacity() const { return m_opacity; }
    qreal radius() const { return m_radius; }
    bool animating() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    qreal m_width;
    qreal m_height;
    qreal m_radius;
    qreal m_opacity = 0.2;
    QSequentialAnimationGroup *m_pulse = nullptr;
};
