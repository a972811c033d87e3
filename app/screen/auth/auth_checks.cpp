/*
 * Checks the sign-in, registration and new-password forms, sends a request behind a progress
 * display and opens the screen that follows. The form checks touch no widgets: they hand back the
 * text to show, or nothing when the input passes. sendWithProgress wraps a request so that the
 * progress display is closed before an error is shown, and the two open functions replace all
 * screens with the one that suits the layout.
 */
#include "app/screen/auth/auth_checks.h"

#include "app/context/app_layout.h"
#include "app/context/app_routes.h"
#include "app/screen/auth/auth_replies.h"
#include "app/widget/notices.h"
#include "platform/json/json.h"
#include "platform/navigation/navigator.h"

// The academy's help-chat number, digits with the country code; set by the build.
#ifndef KESTOVAR_HELP_CHAT_NUMBER
#define KESTOVAR_HELP_CHAT_NUMBER "919000000000"
#endif

namespace AuthChecks {

namespace {

bool blankAtEdge(const QString &text)
{
    // The test for empty text comes first because front and back need at least one character.
    // Blanks inside are allowed: "my pass" is fine, "mypass " is not.
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

} // namespace

const QRegularExpression &emailPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[\\w.-]+@([\\w-]+\\.)+[\\w-]{2,4}$"));
    return pattern;
}

bool validEmail(const QString &text)
{
    return emailPattern().match(text).hasMatch();
}

bool validMobile(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // Both conditions are needed: "98765 4321" has ten characters but fails on the space, and a
    // number with its country code is too long.
    return text.size() == 10 && digits.match(text).hasMatch();
}

LoginErrors loginErrors(const QString &identifier, const QString &password)
{
    // An "@" decides whether the identifier is judged as an email or as a mobile number. Both
    // fields are checked each time, so two errors can come back together.
    LoginErrors errors;
    if (identifier.isEmpty())
        errors.identifier = QStringLiteral("Please enter email or mobile number");
    else if (identifier.contains(QLatin1Char('@'))) {
        if (!validEmail(identifier))
            errors.identifier = QStringLiteral("Please enter a valid email address");
    } else if (!validMobile(identifier)) {
        errors.identifier = QStringLiteral("Please enter a valid 10-digit mobile number");
    }
    if (password.isEmpty())
        errors.password = QStringLiteral("Please enter password");
    return errors;
}

// The first failure wins, in the order of the checks. The email and the mobile number are tested
// only for being blank here, not for their form.
std::optional<QString> registerError(
    const QString &name, const QString &email, const QString &mobile, const QString &password, const QString &confirm)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Enter your name");
    if (email.trimmed().isEmpty())
        return QStringLiteral("Enter your email");
    if (mobile.trimmed().isEmpty())
        return QStringLiteral("Enter your mobile number");
    if (password.isEmpty())
        return QStringLiteral("Enter your password");
    if (password.size() < 8)
        return QStringLiteral("Password must be at least 8 characters");
    if (confirm.isEmpty())
        return QStringLiteral("Confirm your password");
    if (confirm != password)
        return QStringLiteral("Passwords do not match");
    if (blankAtEdge(password))
        return QString::fromLatin1(blankEdgeMessage);
    return std::nullopt;
}

std::optional<QString> newPasswordError(const QString &password, const QString &confirm)
{
    if (password.isEmpty())
        return QStringLiteral("Please enter a new password");
    if (password.size() < 8)
        return QStringLiteral("Password must be at least 8 characters");
    // An empty confirmation has no message of its own here and ends as a mismatch.
    if (password != confirm)
        return QStringLiteral("Passwords do not match");
    if (blankAtEdge(password))
        return QString::fromLatin1(blankEdgeMessage);
    return std::nullopt;
}

QUrl helpChatLink()
{
    QUrl link(QStringLiteral("https://wa.me/") + QStringLiteral(KESTOVAR_HELP_CHAT_NUMBER));
    link.setQuery(QStringLiteral("text=Hello!"));
    return link;
}

std::optional<QString> tokenOf(const Json &reply)
{
    return AuthReplies::tokenOf(reply);
}

// The request and the prefix are taken by value so that they live through the waits. An empty
// result means the request or the reading of its reply threw.
QCoro::Task<std::optional<Json>> sendWithProgress(
    std::function<QCoro::Task<EnvelopeReply>()> request, QString failurePrefix)
{
    showProgress();
    std::optional<Json> reply;
    std::optional<QString> failure;
    try {
        auto sending = request();
        reply = (co_await std::move(sending)).envelope();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // A co_await is not allowed inside a catch handler, so the message is stored there and the
    // closing happens here, on success and failure alike.
    auto closing = closeProgress();
    co_await std::move(closing);
    if (failure)
        errorToast(failurePrefix + *failure);
    co_return reply;
}

QCoro::Task<> closeProgressAndTell(QString error)
{
    auto closing = closeProgress();
    co_await std::move(closing);
    errorToast(error);
}

namespace {

// The signed-in root and the sign-in screen are opened by route name: they open these screens too.
void replaceAllWith(const QString &route)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return;
    // The page is built before anything is replaced, so a route that yields no page leaves the
    // current screens as they are.
    if (QWidget *page = AppRoutes::build(route))
        navigator->replaceAll(page, route);
}

} // namespace

void openSignedInRoot()
{
    replaceAllWith(isDesktopLayout() ? QStringLiteral("/DesktopShell") : QStringLiteral("Dashborad"));
}

void openSignIn()
{
    replaceAllWith(isDesktopLayout() ? QStringLiteral("/DesktopLoginScreen") : QStringLiteral("Login"));
}

} // namespace AuthChecks
