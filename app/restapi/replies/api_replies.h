#pragma once

#include "platform/json/json_fwd.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Readers that turn an envelope (or a public payload) into the single results of the catalogue.
// Each answers its empty result for any shape it does not expect; none throws.
namespace ApiReplies {

// A reply body that holds a JSON object, as that object; anything else (other values, bytes that are not
// JSON) an empty object.
Json objectFromBytes(const QByteArray &body);
// A reply body that holds a JSON object, as that object; none for anything else.
std::optional<Json> objectIn(const QByteArray &body);
// A reply's JSON text as its value (of any type); none when the text is not JSON.
std::optional<Json> valueFromText(const QString &text);

// After an envelope whose status_code is the integer 200 with data present: an object data as a copy, a list as
// {"messages": list}; otherwise nothing.
std::optional<Json> dataMap(const Json &envelope);

// After an envelope whose status_code is the integer 200: its data when that is an object; otherwise nothing.
std::optional<Json> dataObject(const Json &envelope);

// The ticker texts of a 200 envelope whose data is a list: texts as they are, objects by their
// message, anything else empty; trimmed, empty ones dropped, order kept.
QStringList marqueeTexts(const Json &envelope);

// Content id → watched seconds from the contents list (under data, or in the envelope itself).
// Elements without an id or with no watched time are skipped, a later one replaces an earlier one.
// None when there is no list (a failed request's envelope) or an id or time in it is present but not a
// number: a failure, never read as "nothing watched".
std::optional<QMap<qint64, qint64>> videoPositions(const Json &envelope);

// The watched seconds of data (when present and not null), else of the envelope itself, else 0.
qint64 resumePosition(const Json &envelope);

// The public postal service's payload as the backend's PIN-code reply, or nothing when it does not
// name a state and district.
std::optional<Json> normalisePostOfficePincodePayload(const Json &payload, const QString &pinCode);

} // namespace ApiReplies
