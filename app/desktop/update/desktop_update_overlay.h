#pragma once

#include <QWidget>

// Wraps a page so update prompts can show over it. Stand-in until the updater lands: it only
// holds the page (an empty box when there is none).
class DesktopUpdateOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopUpdateOverlay(QWidget *page, QWidget *parent = nullptr);
    QWidget *page() const { return m_page; }

private:
    QWidget *m_page;
};
