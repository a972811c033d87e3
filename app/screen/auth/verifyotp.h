#pragma once

#include "app/restapi/api_envelope.h"
#include "app/screen/auth/auth_replies.h"
#include "platform/json/json_fwd.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class AuthLayout;
class AuthOtpBody;
class ClockTimer;
class QLineEdit;

// What both code screens share: the four boxes, the 60 s countdown on the app clock, the code read
// from text messages, and one verification request per code.
class OtpScreenBase : public QWidget
{
    Q_OBJECT
public:
    static constexpr int countdownFrom = 60;

    QString mobile() const { return m_mobile; }
    int secondsLeft() const { return m_secondsLeft; }
    QLineEdit *codeController() const { return m_otp; }
    AuthOtpBody *body() const { return m_body; }
    bool timerRunning() const;

    QCoro::Task<> _verifyOtp();
    QCoro::Task<> _resend();
    void codeUpdated(const QString &code);

protected:
    OtpScreenBase(const QString &mobile, const QString &name, QWidget *parent);
    // The request of "Resend code".
    virtual QCoro::Task<EnvelopeReply> _requestCode() = 0;
    // A 200 reply to the code: store, leave, tell. The progress dialog is still open.
    virtual QCoro::Task<> _accepted(AuthReplies::Account reply) = 0;
    void _startTimer();
    void _setSecondsLeft(int seconds);

private:
    void _tick();

    QString m_mobile;
    QLineEdit *m_otp;
    AuthOtpBody *m_body = nullptr;
    ClockTimer *m_timer = nullptr;
    int m_secondsLeft = countdownFrom;
    bool m_verifying = false;
};

// The code screen of the sign-in and of the registration: a right code signs the student in.
class VerifyOtp : public OtpScreenBase
{
    Q_OBJECT
public:
    explicit VerifyOtp(const QString &mobile, QWidget *parent = nullptr);

protected:
    QCoro::Task<EnvelopeReply> _requestCode() override;
    QCoro::Task<> _accepted(AuthReplies::Account reply) override;
};
