#pragma once

#include "app/screen/auth/verifyotp.h"

// The code screen of the password reset: a right code stores the token and opens the new password.
class VerifyOtpForgotPassword : public OtpScreenBase
{
    Q_OBJECT
public:
    explicit VerifyOtpForgotPassword(const QString &mobile, QWidget *parent = nullptr);

protected:
    QCoro::Task<EnvelopeReply> _requestCode() override;
    QCoro::Task<> _accepted(AuthReplies::Account reply) override;
};
