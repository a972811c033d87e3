#pragma once

#include "platform/json/json_fwd.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>

// Number kinds as the app sees them. nlohmann keeps non-negative integers as unsigned; one above the
// signed 64-bit range is treated as a real, as the backend's other clients read it.
bool jsonIsInteger(const Json &value);
bool jsonIsReal(const Json &value);
// The integer of an integer value (jsonIsInteger), else nothing.
std::optional<qint64> jsonInteger(const Json &value);
// The value of any number as a real, else nothing.
std::optional<double> jsonNumber(const Json &value);

// The text form of a value: text unchanged, integers in decimal, reals in their shortest round-trip
// form always with "." or an exponent (3.0 → "3.0"), booleans "true"/"false", null "null", lists and
// objects as compact JSON (which never reads as a number or a word).
QString jsonTextForm(const Json &value);
// The shortest round-trip text of a real with "." or an exponent; "NaN", "Infinity", "-Infinity".
QString realTextForm(double value);

// Integer text: surrounding white space dropped, optional sign, decimal digits or 0x and hex digits.
// Out of the 64-bit range does not parse.
std::optional<qint64> parseIntegerText(QStringView text);
// Real text: surrounding white space dropped, optional sign, digits with optional fraction and
// exponent (one side of the point may be empty), or NaN / Infinity with an optional sign.
std::optional<double> parseRealText(QStringView text);

// Parses JSON bytes without throwing. Nesting deeper than maxDepth or an object with more than
// maxMembers keys (a bound on what one reply can make the app build) is refused as unreadable.
struct JsonParseLimits {
    int maxDepth = 512;
    int maxMembers = 20000;
};
std::optional<Json> parseJson(QByteArrayView bytes, JsonParseLimits limits = {});
// Compact JSON text; invalid UTF-8 inside strings is replaced instead of throwing.
std::string dumpJson(const Json &value);

// A record could not be read: a key held a JSON type its field does not accept.
class RecordReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Strict reading of record fields: each accepts its own JSON type, or null / an absent key (nothing);
// any other type throws RecordReadError naming the key. The object itself must be a JSON object.
namespace JsonRecord {

// The value under key, or a null value when the key is absent.
const Json &field(const Json &object, std::string_view key);
// The first of keys whose value is present and not null, else a null value.
const Json &firstPresent(const Json &object, std::initializer_list<std::string_view> keys);
// Throws RecordReadError unless value is an object (what = the record's name for the message).
void requireObject(const Json &value, std::string_view what);

std::optional<QString> getString(const Json &object, std::string_view key);
std::optional<qint64> getInt(const Json &object, std::string_view key);
std::optional<bool> getBool(const Json &object, std::string_view key);
// A real only (an integer value is refused, as a strict double field would).
std::optional<double> getDouble(const Json &object, std::string_view key);
// An integer or a real, as a real.
std::optional<double> getNumber(const Json &object, std::string_view key);
// A list with elements of any type.
std::optional<Json> getList(const Json &object, std::string_view key);
// A list whose every element is an object (any other element throws).
std::optional<Json> getObjectList(const Json &object, std::string_view key);
std::optional<Json> getObject(const Json &object, std::string_view key);

} // namespace JsonRecord
