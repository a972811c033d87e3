#pragma once

#include "platform/json/json_fwd.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

// The result of every backend call: a JSON object with "status", "status_code", "data", "message" and,
// when the backend names an error, "error_code"; an envelope read from a reply keeps the reply's other
// members too. Callers read it through the rules of replies/reply_rules.h.
using ApiEnvelope = Json;

// HTTP headers in the caller's order (a name may be given in any case).
using ApiHeaders = QList<QPair<QString, QString>>;

namespace ApiEnvelopes {

// An envelope built by the client: {status, status_code, data, message} in this order.
ApiEnvelope make(bool status, int statusCode, Json data, const QString &message);
// What an operation answers without a request when its input cannot form an address.
ApiEnvelope badRequest();
// The integer status_code of an envelope, when it holds one.
std::optional<qint64> statusCode(const ApiEnvelope &envelope);
} // namespace ApiEnvelopes

// What most catalogue operations answer: shaped like an HTTP reply, status 200 always, JSON in UTF-8,
// with the envelope as body. The backend's real outcome is the envelope's status_code. The envelope is
// kept as parsed; the JSON text is made only for a caller that asks for the bytes.
class EnvelopeReply
{
public:
    int statusCode = 200;
    ApiHeaders headers;

    EnvelopeReply() = default;
    EnvelopeReply(const EnvelopeReply &) = default;
    EnvelopeReply(EnvelopeReply &&) noexcept = default;
    EnvelopeReply &operator=(const EnvelopeReply &) = default;
    EnvelopeReply &operator=(EnvelopeReply &&) noexcept = default;
    // The last copy of a long reply (a list of thousands) leaves its envelope to a pool thread: a
    // caller that drops a reply it no longer wants would otherwise free it on the window's thread.
    ~EnvelopeReply();

    static EnvelopeReply fromEnvelope(ApiEnvelope envelope);
    // The envelope as JSON text in UTF-8, made on first use (empty for a reply made without one).
    const QByteArray &body() const;
    // The envelope (a discarded value for a reply made without one).
    const Json &decodeBody() const;
    // The envelope when it is an object; an empty object otherwise.
    ApiEnvelope envelope() const;

private:
    // Shared by copies: a reply is passed along by value and its envelope never changes. None for a
    // reply made without one.
    std::shared_ptr<const Json> m_envelope;
    mutable std::optional<QByteArray> m_body;
};
