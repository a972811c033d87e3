/*
 * Builds the envelopes the client makes itself and wraps an envelope in the form of an HTTP reply.
 * fromEnvelope moves the JSON into a shared constant value, so copies of a reply share one tree.
 * The JSON text is made from it only when body is called, and the destructor of the last owner
 * passes a long tree to a pool thread.
 */
#include "app/restapi/api_envelope.h"

#include "platform/async/off_thread.h"
#include "platform/json/json.h"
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

namespace {

// True when the envelope, or a member of it or of its data, holds more than a few hundred entries:
// freeing it takes long enough to be felt. Looks two levels down only, so it costs nothing itself.
bool isLong(const Json &envelope)
{
    constexpr std::size_t kLong = 256;
    if (!envelope.is_structured())
        return false;
    if (envelope.size() > kLong)
        return true;
    for (const Json &member : envelope) {
        if (!member.is_structured())
            continue;
        if (member.size() > kLong)
            return true;
        // Finds a list one level further in: data holding "items" with 300 entries is long, with
        // 256 it is not.
        for (const Json &inner : member) {
            if (inner.is_structured() && inner.size() > kLong)
                return true;
        }
    }
    return false;
}

} // namespace

EnvelopeReply::~EnvelopeReply()
{
    // A use count of 1 means no other copy needs the tree. The null test covers replies made
    // without an envelope or moved from.
    if (m_envelope && m_envelope.use_count() == 1 && isLong(*m_envelope))
        freeOffThread(std::move(m_envelope));
}

EnvelopeReply EnvelopeReply::fromEnvelope(ApiEnvelope envelope)
{
    EnvelopeReply reply;
    reply.headers = { { QStringLiteral("content-type"), QStringLiteral("application/json; charset=utf-8") } };
    reply.m_envelope = std::make_shared<const Json>(std::move(envelope));
    return reply;
}

const QByteArray &EnvelopeReply::body() const
{
    // The text is kept per reply object: a copy taken before the first call makes its own.
    if (!m_body) {
        const Json &envelope = decodeBody();
        m_body = envelope.is_discarded() ? QByteArray() : QByteArray::fromStdString(dumpJson(envelope));
    }
    return *m_body;
}

const Json &EnvelopeReply::decodeBody() const
{
    // Static, because the function returns a reference that must outlive the call.
    static const Json none(Json::value_t::discarded);
    return m_envelope ? *m_envelope : none;
}

ApiEnvelope EnvelopeReply::envelope() const
{
    const Json &envelope = decodeBody();
    // Returns a copy, so a caller may change it without touching the shared tree.
    return envelope.is_object() ? envelope : Json::object();
}
