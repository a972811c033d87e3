#pragma once

#include <QGraphicsEffect>
#include <QPixmap>

// Draws a widget faded and shrunk about its centre: the pop-up's entrance and the review carousel's
// neighbours. At full opacity and scale it draws the widget as it is, so a resting widget costs nothing.
class HomeScaleFadeEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    explicit HomeScaleFadeEffect(QObject *parent = nullptr);

    double opacity() const { return m_opacity; }
    double scale() const { return m_scale; }
    void setOpacity(double opacity);
    void setScale(double scale);

protected:
    void draw(QPainter *painter) override;

private:
    double m_opacity = 1;
    double m_scale = 1;
    // The widget's picture and scale last drawn, and that picture shrunk once it was drawn the same
    // twice (empty while every frame brings a new scale or picture).
    qint64 m_drawnFrom = 0;
    double m_drawnScale = 1;
    QPixmap m_shrunk;
};
