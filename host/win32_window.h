#pragma once

#include "native/native.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

// The program's top-level window base: creates the window hidden at a logical origin and size,
// keeps one content widget filling it, follows the system theme and ends the event loop when it
// closes if asked to. Subclasses extend it through the virtual hooks.
class Win32Window : public QWidget
{
    Q_OBJECT
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    Win32Window();
    ~Win32Window() override;

    // Creates the (hidden) window; replaces an earlier one. False when the window or the
    // on-create hook fails.
    bool CreateTopLevel(const QString &title, const Point &origin, const Size &size);
    // Runs the on-destroy hook and releases the window.
    void DestroyTopLevel();

    QRect ClientArea() const;
    native::NativeHandle NativeHandle() const { return m_nativeHandle; }
    void AttachContent(QWidget *content);
    QWidget *Content() const { return m_content; }
    void SetQuitWhenClosed(bool quitWhenClosed) { m_quitOnClose = quitWhenClosed; }
    bool ShowTopLevel();

    static int ActiveWindowCount();

protected:
    // Every event of the window passes here first; return true when handled.
    virtual bool HandleMessage(QEvent *event);
    virtual bool HandleCreate();
    virtual void HandleDestroy();

    bool event(QEvent *event) final;

private:
    void onDestroyed();

    bool m_quitOnClose = false;
    bool m_hooksActive = true;
    native::NativeHandle m_nativeHandle = 0;
    QPointer<QWidget> m_content;
};
