#pragma once

#include <QCoroTask>
#include <QWidget>

class AuthLayout;
class AuthTextField;

// Account creation, step 1 of 2: the entries are checked in a fixed order, sent, and the code
// screen follows for the new number. Nothing is stored here.
class Register : public QWidget
{
    Q_OBJECT
public:
    explicit Register(QWidget *parent = nullptr);

    AuthTextField *nameField() const { return m_name; }
    AuthTextField *emailField() const { return m_email; }
    AuthTextField *mobileField() const { return m_mobile; }
    AuthTextField *passwordField() const { return m_password; }
    AuthTextField *confirmField() const { return m_confirm; }
    AuthLayout *frame() const { return m_layout; }

    QCoro::Task<> _register();

private:
    QWidget *_build(qreal scale);
    void _showSnack(const QString &text);

    AuthLayout *m_layout = nullptr;
    AuthTextField *m_name = nullptr;
    AuthTextField *m_email = nullptr;
    AuthTextField *m_mobile = nullptr;
    AuthTextField *m_password = nullptr;
    AuthTextField *m_confirm = nullptr;
};
