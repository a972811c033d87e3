#pragma once

#include "app/restapi/api_envelope.h"

#include <QString>

#include <optional>
#include <stdexcept>

// A sign-in, code or password reply, read strictly: a body that is not a JSON object, or a message
// or token that is not text, throws AuthReplyError.
struct AuthReply {
    int statusCode = 0;
    std::optional<QString> message;
    // The non-empty token inside data, when there is one.
    std::optional<QString> token;

    bool ok() const { return statusCode == 200; }
    // The message, or the fallback when there is none or it is blank.
    QString messageOr(const QString &fallback) const;
    // What a sign-in that did not sign in says: the refusal's message, or the fallback; a success
    // without a token says "Sign-in failed. Please try again.", never its own message (a red "Success").
    QString signInFailure(const QString &fallback) const;

    static AuthReply read(const EnvelopeReply &reply);
};

class AuthReplyError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The shared input rules of the sign-in screen and its dialogs: the phone sign-in's own checks.
namespace AuthRules {
// Exactly 10 digits.
bool validMobile(const QString &text);
// An e-mail address as the sign-in accepts it (the phone sign-in's own check).
bool validEmail(const QString &text);
} // namespace AuthRules
