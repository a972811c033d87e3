#pragma once

#include "app/screen/paid_test_series_list/test_password_rules.h"
#include "platform/json/json_fwd.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class TestKitButton;
class TestSheetButtons;

// The password step before a protected test opens on the phone layout. Fails closed: a protected
// test without a usable id opens nothing.
class TestPasswordGate
{
public:
    TestPasswordGate() = delete;

    // Runs onOpen at once for a test without a password; for a protected one only after the sheet
    // closed with a verified password.
    static QCoro::Task<> openIfAllowed(std::function<void()> onOpen, bool passwordRequired, qint64 testId, QString title);

    // How the backend's answer to a password reads: accepted, or the notice to show.
    using Reading = TestPasswordRules::Reading;
    static Reading readReply(const Json &body, int httpStatus)
    {
        return TestPasswordRules::readReply(body, httpStatus);
    }
};

// The sheet asking for the password.
class _TestPasswordSheet : public QWidget
{
    Q_OBJECT
public:
    _TestPasswordSheet(qint64 testId, const QString &title, QWidget *parent = nullptr);
    const qint64 testId;
    const QString title;

    QLineEdit *field() const { return m_field; }
    bool isBusy() const { return _busy; }
    bool isObscured() const { return _obscure; }
    TestSheetButtons *buttons() const { return m_buttons; }
    TestKitButton *showButton() const { return m_show; }

    QCoro::Task<> _verifyPassword();
    void _toggleObscure();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _setBusy(bool busy);
    void _close(bool verified);

    bool _busy = false;
    bool _obscure = true;
    QLineEdit *m_field;
    TestKitButton *m_show;
    TestSheetButtons *m_buttons;
};
