/*
 * Turns bytes into JSON values, values into text, and record fields into typed optionals. Bytes
 * pass a shape check before the parser sees them. The number helpers rest on jsonIsInteger, which
 * decides for the text form, the error messages and the record getters alike what counts as an
 * integer. The getters go through strictField, so a container that is not an object throws, while
 * an absent key and a null both come back as nothing.
 */
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Held as unsigned so that comparing it with a quint64 involves no sign conversion.
constexpr quint64 kMaxSigned = static_cast<quint64>(std::numeric_limits<qint64>::max());

const Json &nullJson()
{
    // One shared null that lives until exit, so field and firstPresent can return a reference even
    // when nothing was found.
    static const Json value;
    return value;
}

const char *typeName(const Json &value)
{
    if (value.is_null())
        return "null";
    if (value.is_boolean())
        return "boolean";
    // Must come before is_number, which is true for integers too. An unsigned value above the
    // signed range falls through and is reported as "real".
    if (jsonIsInteger(value))
        return "integer";
    if (value.is_number())
        return "real";
    if (value.is_string())
        return "text";
    if (value.is_array())
        return "list";
    if (value.is_object())
        return "object";
    return "binary";
}

[[noreturn]] void throwWrongType(std::string_view key, const char *expected, const Json &value)
{
    throw RecordReadError(
        "The field \"" + std::string(key) + "\" holds " + typeName(value) + " where " + expected + " was expected.");
}

// ASCII-only copy of already trimmed text, or nothing when another character is in it.
std::optional<std::string> asciiOf(QStringView text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
        out.push_back(static_cast<char>(c.unicode()));
    }
    return out;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Scans the raw bytes once, tracking only strings, brackets and colons, so oversized input is
// refused before any value is built. It does not validate: unbalanced or mismatched brackets pass
// here and are left to the parser.
bool shapeWithinLimits(QByteArrayView bytes, const JsonParseLimits &limits)
{
    struct Level {
        bool object;
        int members;
    };
    std::vector<Level> stack;
    bool inString = false;
    bool escaped = false;
    for (char c : bytes) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            // Brackets and colons inside a string are text and must not reach the counting below.
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            // Checked before the push: with maxDepth 2, "[[" is accepted and the third "[" is
            // refused.
            if (static_cast<int>(stack.size()) >= limits.maxDepth)
                return false;
            stack.push_back({ c == '{', 0 });
            break;
        case '}':
        case ']':
            if (!stack.empty())
                stack.pop_back();
            break;
        case ':':
            // Outside strings each member has one colon, so colons count members without reading
            // keys. A repeated key counts each time, and array elements are not limited.
            if (!stack.empty() && stack.back().object && ++stack.back().members > limits.maxMembers)
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

} // namespace

bool jsonIsInteger(const Json &value)
{
    // 9223372036854775807 is still an integer; 9223372036854775808 is not and so counts as a real.
    if (value.is_number_unsigned())
        return value.get<quint64>() <= kMaxSigned;
    return value.is_number_integer();
}

bool jsonIsReal(const Json &value)
{
    return value.is_number() && !jsonIsInteger(value);
}

std::optional<qint64> jsonInteger(const Json &value)
{
    if (!jsonIsInteger(value))
        return std::nullopt;
    if (value.is_number_unsigned())
        return static_cast<qint64>(value.get<quint64>());
    return value.get<qint64>();
}

std::optional<double> jsonNumber(const Json &value)
{
    // Asked first because is_number_integer is also true for unsigned values, and reading one
    // above the signed range as qint64 would turn it negative.
    if (value.is_number_unsigned())
        return static_cast<double>(value.get<quint64>());
    if (value.is_number_integer())
        return static_cast<double>(value.get<qint64>());
    if (value.is_number_float())
        return value.get<double>();
    return std::nullopt;
}

QString realTextForm(double value)
{
    // Non-finite values are handled here because the library dumps them as null.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // nlohmann writes the shortest round-trip form and appends ".0" to an integral value.
    return QString::fromStdString(Json(value).dump());
}

QString jsonTextForm(const Json &value)
{
    if (value.is_string())
        return toQString(value.get_ref<const std::string &>());
    if (value.is_null())
        return QStringLiteral("null");
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    // Integers go before reals since jsonNumber accepts both: 3 would otherwise come out as "3.0".
    // An unsigned value too large for jsonInteger takes the real branch.
    if (auto integer = jsonInteger(value))
        return QString::number(*integer);
    if (auto real = jsonNumber(value))
        return realTextForm(*real);
    return toQString(dumpJson(value));
}

std::optional<qint64> parseIntegerText(QStringView text)
{
    auto ascii = asciiOf(text.trimmed());
    if (!ascii || ascii->empty())
        return std::nullopt;
    // A view into ascii, which has to outlive it; the prefixes are cut off the view without
    // copying.
    std::string_view s = *ascii;
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // Needs at least one character after the prefix. A bare "0x" stays decimal, stops at the "x"
    // and is refused by the end check. "-0x10" gives magnitude 16 and then -16.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // Only one sign is allowed, and it stands before the prefix: "--5" and "0x-5" are refused.
    if (s.empty() || s.front() == '+' || s.front() == '-')
        return std::nullopt;
    quint64 magnitude = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    // The whole text must be consumed, so "12a" gives nothing rather than 12.
    if (error != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    if (negative) {
        // The negative range reaches one further than the positive one. Magnitude
        // 9223372036854775808 is returned as the minimum directly, because it does not fit a
        // qint64 to be negated.
        if (magnitude > kMaxSigned + 1)
            return std::nullopt;
        return magnitude == kMaxSigned + 1 ? std::numeric_limits<qint64>::min() : -static_cast<qint64>(magnitude);
    }
    if (magnitude > kMaxSigned)
        return std::nullopt;
    return static_cast<qint64>(magnitude);
}

std::optional<double> parseRealText(QStringView text)
{
    auto ascii = asciiOf(text.trimmed());
    if (!ascii || ascii->empty())
        return std::nullopt;
    std::string_view s = *ascii;
    bool negative = false;
    // The sign is taken off here because from_chars does not accept a leading "+"; it is put back
    // on the result at the end.
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (s == "Infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    // Check the shape first: from_chars alone would also take "inf", "nan" and hex forms.
    size_t i = 0;
    size_t intDigits = 0;
    size_t fracDigits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        ++intDigits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++fracDigits;
        }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++expDigits;
        }
        // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too large becomes infinity, too small zero, as the usual parsers answer.
        const auto e = s.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && s.substr(e + 1).starts_with('-');
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (error != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<Json> parseJson(QByteArrayView bytes, JsonParseLimits limits)
{
    if (!shapeWithinLimits(bytes, limits))
        return std::nullopt;
    Json value = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    // With exceptions off, the parser reports a syntax error as a discarded value, which must not
    // reach callers.
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::string dumpJson(const Json &value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace JsonRecord {

void requireObject(const Json &value, std::string_view what)
{
    if (!value.is_object())
        throw RecordReadError(
            "The record " + std::string(what) + " is " + typeName(value) + " where an object was expected.");
}

const Json &field(const Json &object, std::string_view key)
{
    // Lenient on purpose of its null result: a non-object reads like an absent key here, whereas
    // the typed getters throw through strictField.
    if (!object.is_object())
        return nullJson();
    auto it = object.find(key);
    return it == object.end() ? nullJson() : *it;
}

const Json &firstPresent(const Json &object, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys) {
        const Json &value = field(object, key);
        // Only null is passed over; false, 0 and empty text count as present and end the search.
        if (!value.is_null())
            return value;
    }
    return nullJson();
}

namespace {

// Rejects a non-object container before looking up the key, so it cannot be mistaken for a missing
// field. The reference points into object or at the shared null.
const Json &strictField(const Json &object, std::string_view key)
{
    requireObject(object, "holding \"" + std::string(key) + "\"");
    return field(object, key);
}

} // namespace

std::optional<QString> getString(const Json &object, std::string_view key)
{
    const Json &value = strictField(object, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        throwWrongType(key, "text", value);
    return toQString(value.get_ref<const std::string &>());
}

std::optional<qint64> getInt(const Json &object, std::string_view key)
{
    const Json &value = strictField(object, key);
    if (value.is_null())
        return std::nullopt;
    auto integer = jsonInteger(value);
    // A real is refused even when it is whole: 3.0 throws, and so does an integer beyond the
    // signed 64-bit range.
    if (!integer)
        throwWrongType(key, "an integer", value);
    return integer;
}

std::optional<bool> getBool(const Json &object, std::string_view key)
{
    const Json &value = strictField(object, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_boolean())
        throwWrongType(key, "a boolean", value);
    return value.get<bool>();
}

std::optional<double> getDouble(const Json &object, std::string_view key)
{
    const Json &value = strictField(object, key);
    if (value.is_null())
        return std::nullopt;
    // 3.0 is accepted and 3 throws; getNumber takes both.
    if (!jsonIsReal(value))
        throwWrongType(key, "a real", value);
    return jsonNumber(value);
}

std::optional<double> getNumber(const Json &object, std::string_view key)
{
    const Json &value = strictField(object, key);
    if (value.is_null())
        return std::nullopt;
    auto number = jsonNumber(value);
    if (!number)
        throwWrongType(key, "a number", value);
    return number;
}

std::optional<Json> getList(const Json &object, std::string_view key)
{
    const Json &value = strictField(object, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_array())
        throwWrongType(key, "a list", value);
    // Returned as a copy, so the result stays valid after the record is gone, at the cost of
    // copying the whole list.
    return value;
}

std::optional<Json> getObjectList(const Json &object, std::string_view key)
{
    auto list = getList(object, key);
    if (list) {
        for (const Json &element : *list) {
            // The "[]" suffix tells a bad element from a bad list: for key "items" the message
            // names "items[]". An empty list passes.
            if (!element.is_object())
                throwWrongType(std::string(key) + "[]", "an object", element);
        }
    }
    return list;
}

std::optional<Json> getObject(const Json &object, std::string_view key)
{
    const Json &value = strictField(object, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_object())
        throwWrongType(key, "an object", value);
    return value;
}

} // namespace JsonRecord
