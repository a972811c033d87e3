#pragma once

#include "desktop_updater.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

class KitLabel;
class ClockTimer;

// The full-window screen shown while an installer starts: logo, version, an endless bar. No controls.
class DesktopUpdatingScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barWidth = 320;

    explicit DesktopUpdatingScreen(const QString &version, QWidget *parent = nullptr);
    void setVersion(const QString &version);
    QString title() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_version;
    KitLabel *m_title;
};

// The small root app shown instead of the normal one while a pending installer starts. After its
// first frame it waits 1200 ms and launches the installer; the process then ends, or, when the
// installer did not start, the continuation brings up the normal app.
class DesktopUpdatingApp : public QWidget
{
    Q_OBJECT
public:
    DesktopUpdatingApp(DesktopPendingUpdate update, std::function<void()> continuation, QWidget *parent = nullptr);

    // Called after the first frame.
    void start();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _launch();

    DesktopPendingUpdate m_update;
    std::function<void()> m_continuation;
    DesktopUpdatingScreen *m_screen;
    bool m_started = false;
};
