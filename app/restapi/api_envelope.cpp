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

} // namespace ApiEnvelopes

EnvelopeReply EnvelopeReply::fromEnvelope(ApiEnvelope envelope)
{
    EnvelopeReply reply;
    reply.headers = { { QStringLiteral("content-type"), QStringLiteral("application/json; charset=utf-8") } };
    reply.m_envelope = std::move(envelope);
    return reply;
}

const QByteArray &EnvelopeReply::body() const
{
    if (!m_body)
        m_body = m_envelope.is_discarded() ? QByteArray() : QByteArray::fromStdString(dumpJson(m_envelope));
    return *m_body;
}

ApiEnvelope EnvelopeReply::envelope() const
{
    return m_envelope.is_object() ? m_envelope : Json::object();
}
