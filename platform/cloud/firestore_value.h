#pragma once

// Values of the cloud document database as QVariant, and the two write-only placeholders the server
// fills in (server timestamp, increment).
//
// | database type  | QVariant                                                    |
// |----------------|-------------------------------------------------------------|
// | string         | QString                                                     |
// | integer        | qint64 (written from any integral type)                     |
// | double         | double (written from double or float)                       |
// | boolean        | bool                                                        |
// | null           | QVariant::fromValue(nullptr) (isNull() is true); an invalid |
// |                | QVariant is written as null too                             |
// | timestamp      | QDateTime in UTC, millisecond precision (finer digits are   |
// |                | cut off when read)                                          |
// | map            | QVariantMap                                                 |
// | array          | QVariantList (QStringList is written as an array too)       |
// | bytes          | QByteArray                                                  |
// | reference      | QString with the full resource name (read only)             |
// | geo point      | QVariantMap {latitude, longitude} (read only)               |
//
// Anything else cannot be written and throws CloudError (InvalidArgument).

#include "platform/json/json.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// A placeholder that the server replaces when it applies a write. Only valid as a field value of a
// set or merge (also inside maps), never inside an array, never read back.
struct FirestoreSentinel {
    enum class Kind { ServerTimestamp, Increment };
    Kind kind = Kind::ServerTimestamp;
    QVariant operand; // Increment: qint64 or double
};
Q_DECLARE_METATYPE(FirestoreSentinel)

class FirestoreFieldValue
{
public:
    // The commit time of the write, set by the server.
    static QVariant serverTimestamp();
    // Adds n to the field's number atomically on the server (a missing or non-number field counts as 0).
    static QVariant increment(int n) { return increment(static_cast<qint64>(n)); }
    static QVariant increment(qint64 n);
    static QVariant increment(double n);

    static bool isSentinel(const QVariant &value);
    static bool isServerTimestamp(const QVariant &value);
};

namespace FirestoreCodec {

// The wire form of one value ({"stringValue": "…"}, {"integerValue": "3"}, …). Throws CloudError
// (InvalidArgument) for a type outside the table or a sentinel.
Json encodeValue(const QVariant &value);
// The QVariant of one wire value; an unknown kind, or a known one whose value is not of its form (a
// timestamp that does not read, integer text that does not parse), reads as null.
QVariant decodeValue(const Json &value);
// {"fields": …} members of a document or map, decoded.
QVariantMap decodeFields(const Json &fields);

// RFC 3339 text in UTC with milliseconds ("2026-03-05T09:30:00.250Z"), and back. The reader accepts
// any number of fraction digits and an offset instead of "Z"; an unreadable text, or one whose offset
// carries it outside the years 1 to 9999 in UTC, gives an invalid QDateTime.
QString timestampText(const QDateTime &time);
QDateTime parseTimestamp(const QString &text);

// One field name as a segment of a field path: plain names stay, others are quoted with backticks
// ("user-name" -> "`user-name`").
QString quoteFieldName(const QString &name);

// A map split for a write: the plain fields with the sentinels taken out, the field paths of a merge
// mask (every plain leaf; non-empty maps are descended, so a merge keeps their other keys), and one
// transform per sentinel with its field path.
struct SplitFields {
    Json fields = Json::object(); // wire form of the "fields" member
    QStringList maskPaths; // leaf paths of the plain fields (for a merge)
    Json transforms = Json::array(); // wire form of "updateTransforms"
};
SplitFields splitForWrite(const QVariantMap &fields);

} // namespace FirestoreCodec
