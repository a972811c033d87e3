#pragma once

#include "app/desktop/kit/desktop_dialog.h"

#include <QCoroTask>
#include <QString>

#include <functional>

class DesktopInput;
class QPushButton;
class QToolButton;

// Protected tests open only after the backend verified the password the academy gave out.
class DesktopTestPasswordGate
{
public:
    // Asks for the password when the test is protected and has an id, and calls onOpen only once it
    // was verified; otherwise calls onOpen at once.
    static QCoro::Task<> openIfAllowed(std::function<void()> onOpen, bool isProtected, qint64 testId, QString title);
};

// The password dialog: closes with true once the backend verified the password.
class _DesktopTestPasswordDialog : public DesktopDialogPanel
{
    Q_OBJECT
public:
    _DesktopTestPasswordDialog(qint64 testId, const QString &title, QWidget *parent = nullptr);

    const qint64 testId;
    const QString title;

    bool _verifying = false;
    bool _obscure = true;

    DesktopInput *field() const { return m_field; }
    QPushButton *unlockButton() const { return m_unlock; }
    QPushButton *cancelButton() const { return m_cancel; }

    QCoro::Task<> _verifyPassword();
    void _toggleObscure();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _setVerifying(bool verifying);
    void _close(bool verified);

    DesktopInput *m_field = nullptr;
    QToolButton *m_eye = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_unlock = nullptr;
};
