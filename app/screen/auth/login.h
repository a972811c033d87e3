#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AuthLayout;
class AuthPrimaryButton;
class AuthSegmented;
class AuthTextField;
class AuthTitle;
class QLineEdit;
class QStackedWidget;
class UserController;

// The phone sign-in screen: a password sign-in or a code by SMS, with ways to register and to reset
// the password. A password sign-in stores only the token.
class Login : public QWidget
{
    Q_OBJECT
public:
    explicit Login(QWidget *parent = nullptr);

    int mode() const { return m_mode; }
    void setMode(int mode);
    AuthTextField *identifierField() const { return m_id; }
    AuthTextField *passwordField() const { return m_password; }
    AuthTextField *mobileField() const { return m_mobile; }
    AuthPrimaryButton *signInButton() const { return m_signIn; }
    AuthPrimaryButton *otpButton() const { return m_getOtp; }
    AuthLayout *frame() const { return m_layout; }

    QCoro::Task<> _login();
    QCoro::Task<> _sendOtp();
    void _launchWhatsApp();

private:
    void _build();
    void _rebuild();
    void _refreshOtpButton();

    QPointer<UserController> m_user;
    AuthLayout *m_layout = nullptr;
    AuthTitle *m_title = nullptr;
    AuthSegmented *m_switch = nullptr;
    QStackedWidget *m_modes = nullptr;
    AuthTextField *m_id = nullptr;
    AuthTextField *m_password = nullptr;
    AuthTextField *m_mobile = nullptr;
    AuthPrimaryButton *m_signIn = nullptr;
    AuthPrimaryButton *m_getOtp = nullptr;
    bool m_loading = false;
    bool m_sendingOtp = false;
    int m_mode = 0;
};

// The forgot-password entry: the registered mobile number gets a reset code.
class ForgotPassword : public QWidget
{
    Q_OBJECT
public:
    // The number's controller is the opener's, made new for each visit.
    explicit ForgotPassword(QLineEdit *controller = nullptr, QWidget *parent = nullptr);
    AuthTextField *mobileField() const { return m_mobile; }

    QCoro::Task<> _loginOtp();

private:
    QWidget *_build(qreal scale);
    AuthTextField *m_mobile = nullptr;
};
