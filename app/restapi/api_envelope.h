#pragma once

#include "platform/json/json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The result of every backend call: a JSON object with "status", "status_code", "data", "message" and,
// when the backend names an error, "error_code"; an envelope read from a reply keeps the reply's other
// members too. Callers test status_code == 200.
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
// status_code is the integer 200.
bool isSuccess(const ApiEnvelope &envelope);
// The message of an envelope as text (empty when missing).
QString message(const ApiEnvelope &envelope);

} // namespace ApiEnvelopes

// What most catalogue operations answer: shaped like an HTTP reply, status 200 always, JSON in UTF-8,
// with the envelope as body. The backend's real outcome is the envelope's status_code.
struct EnvelopeReply {
    int statusCode = 200;
    ApiHeaders headers;
    QByteArray body;

    static EnvelopeReply fromEnvelope(const ApiEnvelope &envelope);
    // The body decoded as JSON (a discarded value when it is not JSON).
    Json decodeBody() const;
    // The body decoded as an envelope object; an empty object when it is not one.
    ApiEnvelope envelope() const;
};
