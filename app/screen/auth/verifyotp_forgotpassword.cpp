/*
 * Finishes the password reset's code check, with the countdown, resend and request left to
 * OtpScreenBase. An accepted reply must carry a token, which is saved before the new-password
 * screen replaces the whole stack.
 */
#include "app/screen/auth/verifyotp_forgotpassword.h"

#include "app/restapi/api_services.h"
#include "app/screen/auth/auth_checks.h"
#include "app/screen/auth/createpassword.h"
#include "app/services/secure_storage_service.h"
#include "app/widget/notices.h"
#include "platform/async/timeout.h"
#include "platform/json/json.h"
#include "platform/navigation/navigator.h"

#include <chrono>

using namespace std::chrono_literals;

VerifyOtpForgotPassword::VerifyOtpForgotPassword(const QString &mobile, QWidget *parent)
    : OtpScreenBase(mobile, QStringLiteral("VerifyOtpForgotPassword"), parent)
{ }

QCoro::Task<EnvelopeReply> VerifyOtpForgotPassword::_requestCode()
{
    return ApiServices::passwordReset(mobile());
}

QCoro::Task<> VerifyOtpForgotPassword::_accepted(AuthReplies::Account reply)
{
    // The reference stays valid across the awaits below, because reply is a by-value parameter
    // kept in the coroutine's frame.
    const std::optional<QString> &token = reply.token;
    if (!token) {
        auto telling = AuthChecks::closeProgressAndTell(QStringLiteral("Invalid OTP"));
        co_await std::move(telling);
        co_return;
    }
    auto saving = SecureStorageService::saveToken(*token);
    co_await std::move(saving);
    // The progress dialog stays up for one more second after the token is saved; the toast follows
    // once it has closed.
    auto waiting = delay(1000ms);
    co_await std::move(waiting);
    auto closing = closeProgress();
    co_await std::move(closing);
    successToast(reply.message);
    if (Navigator *navigator = Navigator::instance())
        navigator->replaceAll(new CreatePassword, QStringLiteral("CreatePassword"));
}
