/*
 * Looks up headers and decodes the body of an HTTP-shaped reply, and builds such a reply from a
 * JSON value, in the form that json() reads back.
 */
#include "app/restapi/http_reply.h"

#include "platform/json/json.h"
#include "platform/json/json_values.h"

QByteArray HttpReply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

std::optional<Json> HttpReply::json() const
{
    // A body of whitespace alone counts as empty and never reaches the parser.
    const QByteArray text = body.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return parseJson(text);
}

HttpReply HttpReply::jsonReply(int statusCode, const Json &body)
{
    HttpReply reply;
    reply.statusCode = statusCode;
    reply.headers.append({ QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json; charset=utf-8") });
    const std::string text = dumpJson(body);
    reply.body = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    return reply;
}
