#pragma once

#include <QMouseEvent>
#include <QWidget>

#include <functional>

// An area of the home screens that runs a callback when clicked (released inside it).
class HomeTapArea : public QWidget
{
public:
    explicit HomeTapArea(std::function<void()> onTap, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};
