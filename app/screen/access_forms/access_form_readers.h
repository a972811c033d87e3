#pragma once

#include "platform/json/json_fwd.h"

#include <QByteArray>

#include <optional>

// The decoding the gate and its form screen share.
namespace AccessFormReaders {
// A JSON object as decoded from text; anything else (other values, unreadable text) an empty object.
Json decodedMap(const QByteArray &text);
// The reply's envelope: a JSON object decoded from text; none for anything else.
std::optional<Json> envelopeIn(const QByteArray &text);
// An integer read leniently (numbers truncated, numeric text parsed); fallback for null or text that
// does not parse.
qint64 intValue(const Json &value, qint64 fallback);
} // namespace AccessFormReaders
