#pragma once

#include "platform/json/json_fwd.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

// A reply shaped like HTTP: what a request that an operation sends itself received (status, headers
// and body as they came), or a reply the client builds itself.
struct HttpReply {
    int statusCode = 0;
    QByteArray reasonPhrase;
    QList<QPair<QByteArray, QByteArray>> headers; // names as received
    QByteArray body;

    // The value of the first header of that name, ignoring case.
    QByteArray header(const QByteArray &name) const;
    // The body decoded as JSON; none for an empty body or one that does not parse.
    std::optional<Json> json() const;

    // A reply with the given status, the JSON content type and the value as body.
    static HttpReply jsonReply(int statusCode, const Json &body);
};
