#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class DesktopInput;
class QCheckBox;
class DesktopThemeScope;
class QHBoxLayout;
class QToolButton;
class UserController;

// The first screen of the desktop layout without a stored sign-in: e-mail or mobile number and
// password, with ways to sign in by a one-time code or to reset the password.
class DesktopLoginScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int twoPanelsFrom = 960;
    static constexpr int tallFrom = 600;

    explicit DesktopLoginScreen(QWidget *parent = nullptr);
    ~DesktopLoginScreen() override;

    DesktopInput *identifierInput() const { return m_identifier; }
    DesktopInput *passwordInput() const { return m_password; }
    bool showsTwoPanels() const { return m_wide; }
    bool showsTallBrand() const { return m_tall; }

    QCoro::Task<> _login();
    void _showOtpLoginDialog();
    void _showForgotPasswordDialog();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_buildBrandPanel(bool tall);
    QWidget *_buildFormPanel(bool showBrand = false);
    QWidget *_buildFormColumn();
    void _layout(bool force);
    void _togglePassword();

    QPointer<UserController> m_user;
    DesktopThemeScope *m_scope = nullptr;
    QWidget *m_root = nullptr;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_formColumn = nullptr;
    QList<QWidget *> m_panels;
    DesktopInput *m_identifier = nullptr;
    DesktopInput *m_password = nullptr;
    QCheckBox *m_keepSignedIn = nullptr;
    QToolButton *m_eye = nullptr;
    bool m_showPassword = false;
    bool m_busy = false;
    bool m_wide = false;
    bool m_tall = false;
    bool m_laidOut = false;
};
