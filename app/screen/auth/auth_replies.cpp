/*
 * Reads JSON replies into plain values for the forms, testing each level's type before going
 * deeper, so a missing or misshapen part gives an empty value. An accepted reply needs status code
 * 200; the PIN and statistics readers also need an object under "data". The readers keep no state
 * and can be called in any order.
 */
#include "app/screen/auth/auth_replies.h"

#include "app/restapi/api_envelope.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

namespace AuthReplies {

std::optional<QString> tokenOf(const Json &reply)
{
    if (!reply.is_object())
        return std::nullopt;
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_object())
        return std::nullopt;
    const auto token = data->find("token");
    if (token == data->end() || !token->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(token->get<std::string>());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

Account readAccount(const Json &envelope)
{
    Account read;
    read.failure = LoadReplies::failure(envelope);
    // A reply that counts as a failure is not accepted even if it carries code 200, and one that
    // is not accepted returns below before its token or user is looked at.
    read.accepted = !read.failure && ReplyRules::statusCodeIs200(envelope);
    read.statusCode = read.accepted ? 200 : ReplyRules::statusCodeFromIntegerOrText(envelope);
    read.message = ReplyRules::messageText(envelope);
    if (!read.accepted)
        return read;
    read.token = tokenOf(envelope);
    const auto user = envelope.is_object() ? envelope.find("user") : envelope.end();
    if (read.token && user != envelope.end() && user->is_object())
        read.user = UserData::fromJson(*user);
    return read;
}

Account readAccount(const EnvelopeReply &reply)
{
    return readAccount(reply.envelope());
}

QString registrationRefusal(const Json &envelope)
{
    // Trimmed before the test, so a message of nothing but spaces also gives way to the "error"
    // text.
    QString text = ReplyRules::messageText(envelope).trimmed();
    if (text.isEmpty() && envelope.is_object()) {
        const auto error = envelope.find("error");
        if (error != envelope.end() && error->is_string())
            text = QString::fromStdString(error->get<std::string>()).trimmed();
    }
    return text.isEmpty() ? QStringLiteral("Registration failed") : text;
}

PinFill readPinReply(const Json &reply)
{
    PinFill fill;
    const auto data = reply.is_object() ? reply.find("data") : reply.end();
    // Code 200 without an object under "data" falls through to the notice, as a refusal does.
    if (ReplyRules::statusCodeIs200(reply) && data != reply.end() && data->is_object()) {
        fill.ok = true;
        auto textOf = [&](const char *key) {
            // An absent or null city or state becomes empty text while ok stays true, so one can
            // be filled without the other.
            const auto value = data->find(key);
            return value == data->end() || value->is_null() ? QString() : jsonTextForm(*value);
        };
        fill.city = textOf("city");
        fill.state = textOf("state");
        return fill;
    }
    fill.message = ReplyRules::messageTextOr(
        reply, QStringLiteral("City and state could not be auto-filled. Please enter manually."));
    // The reply's own message may be blank; replacing it here means a failed look-up has words to
    // show.
    if (fill.message.trimmed().isEmpty())
        fill.message = QStringLiteral("City and state could not be auto-filled. Please enter manually.");
    return fill;
}

std::optional<QList<StatsPair>> readStatsPairs(const Json &reply)
{
    if (!reply.is_object() || !ReplyRules::statusCodeIs200(reply))
        return std::nullopt;
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_object())
        return std::nullopt;
    QList<StatsPair> pairs;
    const std::pair<const char *, QString> fields[] = { { "students", QStringLiteral("Students") },
        { "youtube", QStringLiteral("YouTube family") }, { "campuses", QStringLiteral("Campuses in TN") } };
    for (const auto &[key, label] : fields) {
        const auto value = data->find(key);
        const QString text = value == data->end() || value->is_null() ? QString() : jsonTextForm(*value).trimmed();
        // A blank value drops its pair. If all three are blank the answer is an empty list, which
        // differs from none: the reply counted but has nothing to show.
        if (!text.isEmpty())
            pairs.append({ text, label });
    }
    return pairs;
}

} // namespace AuthReplies
