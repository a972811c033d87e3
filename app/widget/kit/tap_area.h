#pragma once

#include <QMouseEvent>
#include <QWidget>

#include <functional>

// An area that runs a callback when clicked (released inside it) with the left button.
class TapArea : public QWidget
{
public:
    explicit TapArea(std::function<void()> onTap, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

    bool reacts() const { return bool(m_onTap); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};
