#pragma once

#include <QCoroTask>
#include <QWidget>

class AuthTextField;

// The new password after a reset code: saved with the token the code brought, then the signed-in
// root opens. A refused token signs the student out.
class CreatePassword : public QWidget
{
    Q_OBJECT
public:
    explicit CreatePassword(QWidget *parent = nullptr);

    AuthTextField *passwordField() const { return m_password; }
    AuthTextField *confirmField() const { return m_confirm; }

    QCoro::Task<> _changePassword();

private:
    QWidget *_build(qreal scale);
    AuthTextField *m_password = nullptr;
    AuthTextField *m_confirm = nullptr;
};
