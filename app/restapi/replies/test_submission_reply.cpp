/*
 * Copies the status and message out of a reply body once, so the later checks compare stored
 * values and need no JSON.
 */
#include "app/restapi/replies/test_submission_reply.h"

#include "app/restapi/replies/reply_rules.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

TestSubmissionReply TestSubmissionReply::fromJson(const Json &body)
{
    TestSubmissionReply reply;
    reply.statusCode = ReplyRules::statusCodeText(body);
    // Kept beside the text form because 200.0 equals 200 only when compared as a number.
    reply.statusCodeNumber = jsonNumber(JsonRecord::field(body, "status_code"));
    reply.message = ReplyRules::messageTextIfPresent(body);
    return reply;
}

std::optional<TestSubmissionReply> TestSubmissionReply::fromText(const QString &text)
{
    const std::optional<Json> body = parseJson(text.toUtf8());
    if (!body)
        return std::nullopt;
    return fromJson(*body);
}

QString TestSubmissionReply::trimmedMessageOr(const QString &fallback) const
{
    const QString trimmed = message.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}
