#pragma once

#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/update/desktop_updater.h"

#include <QWidget>

class QPushButton;
class QVBoxLayout;

// The "Version and updates" card of the profile page: the installed version, the updater's stage
// and the button that checks for updates or opens the ready card.
class DesktopAppUpdateCard : public DesktopDecoratedBox
{
    Q_OBJECT
public:
    explicit DesktopAppUpdateCard(QWidget *parent = nullptr);
    QPushButton *actionButton() const { return m_button; }

private:
    QCoro::Task<> _loadVersion();
    void _rebuild();
    QWidget *_status(const DesktopUpdateState &state) const;

    DesktopUpdater &m_updater;
    QWidget *m_dynamic = nullptr;
    QVBoxLayout *m_dynamicSlot = nullptr;
    QPushButton *m_button = nullptr;
};

// The sidebar's view of a download or a ready optional update; takes no space otherwise.
class DesktopUpdateSidebarPanel : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopUpdateSidebarPanel(bool compact, QWidget *parent = nullptr);
    const bool compact;

private:
    void _rebuild();

    QWidget *m_content = nullptr;
};
