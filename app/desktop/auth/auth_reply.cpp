/*
 * Turns a raw server reply into an AuthReply and picks the text to show when a sign-in does not
 * succeed. read() checks the body's shape step by step and throws AuthReplyError at the first
 * mismatch, so a returned value has passed every check here.
 */
#include "auth_reply.h"

#include "app/restapi/replies/reply_rules.h"
#include "app/screen/auth/auth_checks.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

QString AuthReply::messageOr(const QString &fallback) const
{
    return message && !message->trimmed().isEmpty() ? *message : fallback;
}

QString AuthReply::signInFailure(const QString &fallback) const
{
    return ok() ? QStringLiteral("Sign-in failed. Please try again.") : messageOr(fallback);
}

AuthReply AuthReply::read(const EnvelopeReply &reply)
{
    const Json &body = reply.decodeBody();
    if (!body.is_object())
        throw AuthReplyError("The server's reply could not be read.");
    AuthReply out;
    out.statusCode = ReplyRules::statusCodeFromIntegerOrText(body);
    out.message = ReplyRules::messageIfText(body);
    // A message that is absent or null is accepted and stays unset; a present one that did not
    // read as text, such as an object, is refused.
    if (!out.message && !JsonRecord::field(body, "message").is_null())
        throw AuthReplyError("The server's message is not text.");
    const auto data = body.find("data");
    // Data that is missing or not an object is no error: the reply just carries no token.
    if (data != body.end() && data->is_object()) {
        const auto token = data->find("token");
        if (token != data->end() && !token->is_null()) {
            if (!token->is_string())
                throw AuthReplyError("The server's token is not text.");
            const QString text = QString::fromStdString(token->get<std::string>());
            // An empty token stays unset, so callers only need to test whether the optional holds
            // a value.
            if (!text.isEmpty())
                out.token = text;
        }
    }
    return out;
}

namespace AuthRules {

bool validMobile(const QString &text)
{
    return AuthChecks::validMobile(text);
}

bool validEmail(const QString &text)
{
    return AuthChecks::validEmail(text);
}

} // namespace AuthRules
