/*
 * Takes a new password typed twice, checks the pair and sends it to the backend.
 * authFollowWindowScale supplies the scale to _build, which makes the form and leaves its two
 * fields in m_password and m_confirm. The save button and submitting the second field both lead to
 * _changePassword, which reads those members, so a form has to be built before it runs. The status
 * code of the answer then decides between the signed-in root, a full sign-out and an error
 * message.
 */
#include "app/screen/auth/createpassword.h"

#include "app/restapi/api_services.h"
#include "app/screen/auth/auth_checks.h"
#include "app/screen/auth/auth_replies.h"
#include "app/screen/auth/auth_widgets.h"
#include "app/services/secure_storage_service.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/label.h"
#include "app/widget/notices.h"
#include "platform/async/timeout.h"
#include "platform/json/json.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/preferences.h"

#include <QPointer>
#include <QVBoxLayout>

#include <chrono>

using namespace std::chrono_literals;

CreatePassword::CreatePassword(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CreatePassword"));
    authFollowWindowScale(this, [this](qreal s) -> QWidget * { return _build(s); });
}

// A run makes new widgets and points m_password and m_confirm at them. The callbacks capture only
// this, so they reach the fields of the latest build.
QWidget *CreatePassword::_build(qreal s)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, qRound(20 * s), 0, 0);
    column->setSpacing(0);
    auto *subtitle = new KitLabel(QStringLiteral("Use at least 8 characters."), AuthTitle::subtitleStyle(s));
    column->addWidget(new AuthTitle(QStringLiteral("Set a new password"), subtitle, s, KitIcon(IconName::lockReset),
        AuthColors::success, PhonePalette::successTint));

    AuthTextField::Inputs password;
    password.label = QStringLiteral("New password");
    password.hint = QStringLiteral("Enter new password");
    password.icon = KitIcon(IconName::lock);
    password.action = AuthTextField::Action::next;
    password.objectName = QStringLiteral("newPassword");
    m_password = AuthTextField::password(password, s);
    column->addWidget(m_password);
    AuthTextField::Inputs confirm;
    confirm.label = QStringLiteral("Confirm password");
    confirm.hint = QStringLiteral("Re-enter new password");
    confirm.icon = KitIcon(IconName::lock);
    confirm.action = AuthTextField::Action::done;
    confirm.objectName = QStringLiteral("confirmPassword");
    confirm.onSubmitted = [this](const QString &) { _changePassword(); };
    m_confirm = AuthTextField::password(confirm, s);
    column->addWidget(m_confirm);
    // The rules widget is given the controllers of both fields, so it has to be made after them.
    column->addWidget(new AuthPasswordRules(m_password->controller(), m_confirm->controller(), s));
    column->addSpacing(qRound(18 * s));
    auto *save = new AuthPrimaryButton(QStringLiteral("Save password"), [this] { _changePassword(); }, s);
    save->setObjectName(QStringLiteral("savePassword"));
    column->addWidget(save);
    column->addStretch(1);

    AuthLayout::Inputs frame;
    frame.body = body;
    // Alone on the stack: going back means starting again from sign-in.
    frame.onBack = [] { AuthChecks::openSignIn(); };
    return new AuthLayout(frame);
}

QCoro::Task<> CreatePassword::_changePassword()
{
    const QString password = m_password->text();
    // A value here means the pair was refused; returning now keeps the progress overlay and the
    // request from starting.
    if (const std::optional<QString> error = AuthChecks::newPasswordError(password, m_confirm->text())) {
        errorToast(*error);
        co_return;
    }
    showProgress();
    // co_await is not allowed inside a catch handler, so the handler only keeps the text and the
    // message is told after it.
    std::optional<QString> failure;
    try {
        auto request = ApiServices::passwordSet(password);
        const EnvelopeReply answered = co_await std::move(request);
        const AuthReplies::Account reply = AuthReplies::readAccount(answered);
        const int code = reply.statusCode;
        if (code == 200) {
            // The overlay goes first, then the notice gets one second (1000 ms) on this page
            // before the root opens.
            auto closing = closeProgress();
            co_await std::move(closing);
            successToast(reply.message);
            auto waiting = delay(1000ms);
            co_await std::move(waiting);
            AuthChecks::openSignedInRoot();
        } else if (code == 401) {
            // The reset's token was refused: sign out fully and start again, without a notice.
            Preferences::instance().clear();
            // Waiting for this keeps the sign-in page from opening while the secure storage is
            // still being emptied.
            auto clearing = SecureStorageService::clearAll();
            co_await std::move(clearing);
            AuthChecks::openSignIn();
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
}
