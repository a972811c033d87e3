#include "app/restapi/api_envelope.h"

#include "platform/json/json_values.h"

namespace ApiEnvelopes {

ApiEnvelope make(bool status, int statusCode, Json data, const QString &message)
{
    ApiEnvelope envelope = Json::object();
    envelope["status"] = status;
    envelope["status_code"] = statusCode;
    envelope["data"] = std::move(data);
    envelope["message"] = toStdString(message);
    return envelope;
}

ApiEnvelope badRequest()
{
    return make(false, 400, Json::object(), QStringLiteral("Something went wrong. Please try again."));
}

std::optional<qint64> statusCode(const ApiEnvelope &envelope)
{
    return jsonInteger(JsonRecord::field(envelope, "status_code"));
}

bool isSuccess(const ApiEnvelope &envelope)
{
    return statusCode(envelope) == 200;
}

QString message(const ApiEnvelope &envelope)
{
    const Json &value = JsonRecord::field(envelope, "message");
    return value.is_null() ? QString() : jsonTextForm(value);
}

} // namespace ApiEnvelopes

EnvelopeReply EnvelopeReply::fromEnvelope(const ApiEnvelope &envelope)
{
    EnvelopeReply reply;
    reply.headers = { { QStringLiteral("content-type"), QStringLiteral("application/json; charset=utf-8") } };
    reply.body = QByteArray::fromStdString(dumpJson(envelope));
    return reply;
}

Json EnvelopeReply::decodeBody() const
{
    auto value = parseJson(body);
    return value ? std::move(*value) : Json(Json::value_t::discarded);
}

ApiEnvelope EnvelopeReply::envelope() const
{
    Json value = decodeBody();
    return value.is_object() ? value : Json::object();
}
