/*
 * Checks a 4-character code sent to a mobile number and, for a sign-in, stores the result.
 * OtpScreenBase holds the shared part: the code in m_otp, a countdown driven by _tick, and
 * resending. A code completed in the boxes or reported by the SMS source ends in _verifyOtp, which
 * hands an accepted reply to _accepted, while _resend gets its request from _requestCode.
 * VerifyOtp supplies these two steps; its _accepted saves the sign-in before it opens the next
 * page.
 */
#include "app/screen/auth/verifyotp.h"

#include "app/models/other/profilemodel.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/reply_rules.h"
#include "app/screen/auth/auth_checks.h"
#include "app/screen/auth/auth_profile/auth_profile.h"
#include "app/screen/auth/auth_widgets.h"
#include "app/services/secure_storage_service.h"
#include "app/widget/notices.h"
#include "platform/async/clock.h"
#include "platform/async/timeout.h"
#include "platform/json/json.h"
#include "platform/pickers/sms_code_source.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/preferences.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <chrono>

using namespace std::chrono_literals;

namespace {

void back()
{
    if (Navigator *navigator = Navigator::instance())
        navigator->back();
}

// Turns a refused write into an exception, so that the handler in _accepted undoes the earlier
// writes and _verifyOtp shows this text to the user.
void writePreference(const QString &key, const QString &value)
{
    if (!Preferences::instance().setString(key, value))
        throw std::runtime_error("The sign-in could not be saved on this device.");
}

} // namespace

OtpScreenBase::OtpScreenBase(const QString &mobile, const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_mobile(mobile)
    , m_otp(new QLineEdit(this))
{
    setObjectName(name);
    m_otp->hide();
    // The code lives in the page's own controller, so a rebuild at a new scale keeps it; the
    // countdown is read afresh.
    authFollowWindowScale(this, [this](qreal s) -> QWidget * {
        AuthOtpBody::Inputs inputs;
        inputs.controller = m_otp;
        inputs.mobile = m_mobile;
        inputs.secondsLeft = m_secondsLeft;
        // The code passed along is the controller's; the controller is read.
        inputs.onCompleted = [this](const QString &) { _verifyOtp(); };
        inputs.onResend = [this] { _resend(); };
        inputs.onVerify = [this] { _verifyOtp(); };
        inputs.onChangeNumber = [] { back(); };
        // m_body is pointed at the newest body, so later countdown updates reach the one on the
        // page.
        m_body = new AuthOtpBody(inputs, s);
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, qRound(20 * s), 0, 0);
        column->addWidget(m_body);
        column->addStretch(1);
        AuthLayout::Inputs frame;
        frame.body = body;
        frame.onBack = [] { back(); };
        return new AuthLayout(frame);
    });

    // The body has to exist before codes are listened for: a full code runs _verifyOtp, which
    // writes the countdown into m_body.
    SmsCodeSource *source = SmsCodeSource::instance();
    // The subscription ends with this screen (the connection's context).
    connect(source, &SmsCodeSource::codeReceived, this, [this](const QString &code) { codeUpdated(code); });
    source->listen();
    _startTimer();
}

// False both when no timer has been made and when the timer has been stopped.
bool OtpScreenBase::timerRunning() const
{
    return m_timer && m_timer->isActive();
}

// Keeps the member and the display in step, and the member is what a rebuilt body starts from.
// m_body must already be set.
void OtpScreenBase::_setSecondsLeft(int seconds)
{
    m_secondsLeft = seconds;
    m_body->setSecondsLeft(seconds);
}

// Replaces the timer instead of adding one: if the old one went on ticking, the count would fall
// by 2 each second.
void OtpScreenBase::_startTimer()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
    }
    m_timer = Clock::instance().createTimer(this);
    connect(m_timer, &ClockTimer::timeout, this, [this] { _tick(); });
    m_timer->start(1000ms, true);
}

// Needs one tick beyond zero to stop: from 2 the ticks give 1, then 0, and the third stops the
// timer.
void OtpScreenBase::_tick()
{
    if (m_secondsLeft == 0) {
        if (m_timer)
            m_timer->stop();
        return;
    }
    _setSecondsLeft(m_secondsLeft - 1);
}

// The code goes into the controller first because _verifyOtp reads it from there. "1234" is sent
// at once, while "123" only fills the field.
void OtpScreenBase::codeUpdated(const QString &code)
{
    m_otp->setText(code);
    if (code.size() == 4)
        _verifyOtp();
}

QCoro::Task<> OtpScreenBase::_verifyOtp()
{
    // The boxes and the message reader both report a code: one request per code.
    if (m_verifying)
        co_return;
    m_verifying = true;
    QPointer<OtpScreenBase> self(this);
    // The countdown ends as soon as a check begins. After a refusal it stays at 0 until _resend
    // starts it again.
    if (m_timer)
        m_timer->stop();
    _setSecondsLeft(0);
    showProgress();
    std::optional<QString> failure;
    try {
        auto request = ApiServices::otpVerify(m_mobile, m_otp->text());
        const EnvelopeReply answered = co_await std::move(request);
        const AuthReplies::Account reply = AuthReplies::readAccount(answered);
        if (reply.accepted) {
            // An exception thrown in _accepted comes out of this co_await, so a failed write is
            // told in the same way as a failed request.
            auto accepting = _accepted(reply);
            co_await std::move(accepting);
        } else {
            auto telling = AuthChecks::closeProgressAndTell(reply.message);
            co_await std::move(telling);
        }
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        auto telling = AuthChecks::closeProgressAndTell(*failure);
        co_await std::move(telling);
    }
    // Cleared after a refusal too, so that another code can be tried.
    if (self)
        m_verifying = false;
}

QCoro::Task<> OtpScreenBase::_resend()
{
    QPointer<OtpScreenBase> self(this);
    // The page is tested when the request is made, not when the lambda is created, so a page
    // closed in between gives an exception instead of a call on a destroyed object.
    auto sending = AuthChecks::sendWithProgress([self]() -> QCoro::Task<EnvelopeReply> {
        if (!self)
            throw std::runtime_error("The screen is closed.");
        return self->_requestCode();
    });
    const std::optional<Json> reply = co_await std::move(sending);
    if (reply && ReplyRules::statusCodeIs200(*reply)) {
        // Only a resend answered with status 200 restarts the countdown from countdownFrom; a
        // refused one leaves it as it was.
        if (self) {
            _setSecondsLeft(countdownFrom);
            _startTimer();
        }
        successToast(ReplyRules::messageText(*reply));
    } else if (reply) {
        errorToast(ReplyRules::messageText(*reply));
    }
}

VerifyOtp::VerifyOtp(const QString &mobile, QWidget *parent)
    : OtpScreenBase(mobile, QStringLiteral("VerifyOtp"), parent)
{ }

QCoro::Task<EnvelopeReply> VerifyOtp::_requestCode()
{
    return ApiServices::mobileOtpSend(mobile());
}

// The reply is taken by value, so the coroutine keeps its own copy across its waits.
QCoro::Task<> VerifyOtp::_accepted(AuthReplies::Account reply)
{
    const std::optional<QString> &token = reply.token;
    // Without both a token and a user nobody can be signed in: nothing is stored.
    if (!token || !reply.user) {
        auto telling = AuthChecks::closeProgressAndTell(QStringLiteral("Invalid OTP"));
        co_await std::move(telling);
        co_return;
    }
    const UserData user = *reply.user;
    const QString message = reply.message;
    // Decides the whole route: a user whose profile is missing or empty gets only the token stored
    // and goes on to AuthProfile, otherwise the record is stored as well and the signed-in root
    // opens.
    const bool hasPhoto = user.profile && !user.profile->isEmpty();
    // Both or neither: the record goes first and is taken back when the token cannot be kept, so a
    // failed write never leaves a token that signs in next time without its record.
    const QStringList written = hasPhoto ? QStringList { QStringLiteral("currentUser"), QStringLiteral("setActive") } : QStringList();
    try {
        if (hasPhoto) {
            User stored;
            stored.user = user;
            writePreference(QStringLiteral("currentUser"), QString::fromStdString(stored.toJson().dump()));
            if (user.state && *user.state == QLatin1String("active"))
                writePreference(QStringLiteral("setActive"), QStringLiteral("yes"));
        }
        auto saving = SecureStorageService::saveToken(*token);
        co_await std::move(saving);
    } catch (...) {
        // The list was fixed before the first write, so both keys are removed even if only one was
        // written. Rethrowing leaves it to _verifyOtp to close the progress and tell the error.
        for (const QString &key : written)
            Preferences::instance().remove(key);
        throw;
    }
    // The progress overlay stays up for this extra second and is closed before the page changes.
    auto waiting = delay(1000ms);
    co_await std::move(waiting);
    auto closing = closeProgress();
    co_await std::move(closing);
    if (hasPhoto) {
        AuthChecks::openSignedInRoot();
    } else if (Navigator *navigator = Navigator::instance()) {
        navigator->replaceAll(new AuthProfile, QStringLiteral("AuthProfile"));
    }
    successToast(message);
}
