#include "win32_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>

namespace {
int g_activeWindowCount = 0;
}

Win32Window::Win32Window()
{
    ++g_activeWindowCount;
}

Win32Window::~Win32Window()
{
    --g_activeWindowCount;
    // Only the base hooks run from here on: the subclass is already gone.
    m_hooksActive = false;
    DestroyTopLevel();
}

int Win32Window::ActiveWindowCount()
{
    return g_activeWindowCount;
}

bool Win32Window::CreateTopLevel(const QString &title, const Point &origin, const Size &size)
{
    DestroyTopLevel();

    setWindowTitle(title);
    // Qt places and sizes in logical pixels and scales them by the monitor's DPI itself.
    move(origin.x, origin.y);
    resize(size.width, size.height);
    setAttribute(Qt::WA_DontShowOnScreen, false);
    create();
    m_nativeHandle = static_cast<native::NativeHandle>(winId());
    if (m_nativeHandle == 0)
        return false;

    native::applySystemTheme(m_nativeHandle);
    return HandleCreate();
}

void Win32Window::DestroyTopLevel()
{
    if (m_hooksActive)
        HandleDestroy();
    else
        Win32Window::HandleDestroy();
    if (m_nativeHandle != 0) {
        m_nativeHandle = 0;
        hide();
    }
}

QRect Win32Window::ClientArea() const
{
    return rect();
}

void Win32Window::AttachContent(QWidget *content)
{
    m_content = content;
    if (!content)
        return;
    content->setParent(this);
    content->setGeometry(ClientArea());
    content->show();
    content->setFocus();
}

bool Win32Window::ShowTopLevel()
{
    showNormal();
    return isVisible();
}

bool Win32Window::HandleCreate()
{
    return true;
}

void Win32Window::HandleDestroy() {}

bool Win32Window::HandleMessage(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Close: {
        // The user closed the window: it goes away for good, as a destroyed native window would.
        QWidget::event(event);
        if (!event->isAccepted())
            return true;
        onDestroyed();
        return true;
    }
    case QEvent::Resize:
        if (m_content)
            m_content->setGeometry(ClientArea());
        return QWidget::event(event);
    case QEvent::WindowActivate:
        if (m_content)
            m_content->setFocus();
        return QWidget::event(event);
    case QEvent::ThemeChange:
        native::applySystemTheme(m_nativeHandle);
        return QWidget::event(event);
    default:
        return QWidget::event(event);
    }
}

bool Win32Window::event(QEvent *event)
{
    return HandleMessage(event);
}

void Win32Window::onDestroyed()
{
    m_nativeHandle = 0;
    hide();
    // The engine may be what asked to close: it is released on the next turn of the loop, never
    // from inside one of its own calls. The quit that follows is queued behind it.
    QTimer::singleShot(0, this, [this] { DestroyTopLevel(); });
    if (m_quitOnClose)
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}
