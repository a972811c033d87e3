#pragma once

#include "app/restapi/api_envelope.h"
#include "platform/json/json_fwd.h"

#include <QCoroTask>
#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The entry rules of the phone sign-in screens and the way they leave, kept apart from the widgets so
// each rule can be checked on its own.
namespace AuthChecks {

// The sign-in identifier and password checks; both fields are judged at once.
struct LoginErrors {
    std::optional<QString> identifier;
    std::optional<QString> password;
    bool ok() const { return !identifier && !password; }
};
// Both texts already trimmed.
LoginErrors loginErrors(const QString &identifier, const QString &password);
// The e-mail pattern of the sign-in, written for Qt's engine.
const QRegularExpression &emailPattern();
bool validEmail(const QString &text);
// Exactly ten digits.
bool validMobile(const QString &text);

// The first failing registration entry, in the screen's order; none when all pass.
std::optional<QString> registerError(const QString &name, const QString &email, const QString &mobile,
    const QString &password, const QString &confirm);
// The first failing new-password entry; none when it passes.
std::optional<QString> newPasswordError(const QString &password, const QString &confirm);
// Sign-in trims passwords, so a new one with a blank at either end could never be typed back.
inline const char *const blankEdgeMessage = "Password cannot start or end with a space";

// The help card's chat link: the academy's contact number (a build setting) with the greeting.
QUrl helpChatLink();

// The non-empty text token inside data, else none.
std::optional<QString> tokenOf(const Json &reply);

// Sends a request under the progress dialog and answers its envelope once the dialog is closed. A
// failure closes the dialog, is shown as the prefix and its text, and answers none.
QCoro::Task<std::optional<Json>> sendWithProgress(
    std::function<QCoro::Task<EnvelopeReply>()> request, QString failurePrefix = {});

// Closes the progress dialog, then shows the error notice.
QCoro::Task<> closeProgressAndTell(QString error);

// Replaces the whole stack with the signed-in root of the build's layout.
void openSignedInRoot();
// Replaces the whole stack with the sign-in screen of the build's layout.
void openSignIn();

} // namespace AuthChecks
