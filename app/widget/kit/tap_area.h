#pragma once

#include "app/widget/pressable_accessibility.h"

#include <QMouseEvent>
#include <QWidget>

#include <functional>

// An area that runs a callback when clicked (released inside it) with the left button. With a callback
// it is a button to screen readers and the keyboard too, named by its accessible name or its texts.
class TapArea : public QWidget
{
public:
    explicit TapArea(std::function<void()> onTap, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        if (m_onTap)
            makePressable(this, [this] { m_onTap(); });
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
