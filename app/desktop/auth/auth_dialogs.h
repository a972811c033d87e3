#pragma once

#include "app/desktop/kit/desktop_theme.h"
#include "app/restapi/api_envelope.h"
#include "platform/navigation/navigator.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>

class DesktopInput;
class KitLabel;
class Spinner;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class UserController;

// How the sign-in dialogs open: a click outside and the back action do not close them.
DialogOptions authDialogOptions();

// The frame of the sign-in dialogs: a white card with the title and a close button, the subtitle,
// the fields and a full-width main button that shows a spinner while a request runs.
class DesktopAuthDialogShell : public DesktopThemeScope
{
    Q_OBJECT
public:
    static constexpr int maxWidth = 460;

    explicit DesktopAuthDialogShell(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    // Replaces the fields shown under the subtitle.
    void setBody(QWidget *body);
    // An empty action disables the main button.
    void setPrimary(const QString &label, std::function<void()> action);
    void setBusy(bool busy);
    // Enter in the field runs the primary action.
    void submitOnEnter(DesktopInput *input);
    bool isBusy() const { return m_busy; }

    QPushButton *primaryButton() const { return m_primary; }
    QToolButton *closeButton() const { return m_close; }
    // True while the dialog is open on the navigator.
    bool isOpen() const;
    // Closes the dialog (not while busy).
    void close();

protected:
    void paintEvent(QPaintEvent *event) override;
    // Runs when the dialog closes, whichever way.
    virtual void closing() { }
    // Sends an OTP request with the busy state and its notices; onSent runs on success while the
    // dialog still exists.
    QCoro::Task<> _requestOtp(QCoro::Task<EnvelopeReply> request, std::function<void()> onSent);

private:
    KitLabel *m_title;
    KitLabel *m_subtitle;
    QVBoxLayout *m_bodySlot;
    QWidget *m_body = nullptr;
    QPushButton *m_primary;
    Spinner *m_spinner;
    QToolButton *m_close;
    QString m_label;
    std::function<void()> m_action;
    bool m_busy = false;
};

// Sign-in with a one-time code sent to the registered mobile number.
class DesktopOtpLoginDialog : public DesktopAuthDialogShell
{
    Q_OBJECT
public:
    explicit DesktopOtpLoginDialog(UserController *user, QWidget *parent = nullptr);

    bool codeSent() const { return m_codeSent; }
    DesktopInput *mobileInput() const { return m_mobile; }
    DesktopInput *codeInput() const { return m_code; }
    // False: the token of this sign-in is held for this run only.
    void setKeepSignedIn(bool keep) { m_keepSignedIn = keep; }

    QCoro::Task<> _sendOtp();
    QCoro::Task<> _verifyOtp();

private:
    void _rebuild();

    QPointer<UserController> m_user;
    DesktopInput *m_mobile;
    DesktopInput *m_code;
    bool m_codeSent = false;
    bool m_keepSignedIn = true;
};

// A new password after proving the mobile number with a one-time code. The code's token is needed to
// set the password and is removed again when the dialog closes: the student then signs in anew.
class DesktopForgotPasswordDialog : public DesktopAuthDialogShell
{
    Q_OBJECT
public:
    explicit DesktopForgotPasswordDialog(QWidget *parent = nullptr);
    ~DesktopForgotPasswordDialog() override;

    int step() const { return m_step; }
    DesktopInput *mobileInput() const { return m_mobile; }
    DesktopInput *codeInput() const { return m_code; }
    DesktopInput *passwordInput() const { return m_password; }
    DesktopInput *confirmInput() const { return m_confirm; }

    QCoro::Task<> _sendOtp();
    QCoro::Task<> _verifyOtp();
    QCoro::Task<> _setPassword();

protected:
    void closing() override;

private:
    void _rebuild();
    void _forgetToken();

    DesktopInput *m_mobile;
    DesktopInput *m_code;
    DesktopInput *m_password;
    DesktopInput *m_confirm;
    QString m_acceptedMobile;
    int m_step = 0;
    bool m_tokenStored = false;
};
