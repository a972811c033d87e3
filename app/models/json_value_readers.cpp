/*
 * Converts one decoded JSON value of uncertain type into a bool, number, text, time or object
 * without failing. Most readers go down the same ladder: null first, then the JSON types that need
 * no parsing, and last the text form. They differ in small ways, such as trimming, which words
 * mean true and what a real number gives, so one cannot replace another without changing results.
 * The helpers in the unnamed namespace hold the shared steps, and there is no mutable state.
 */
#include "app/models/json_value_readers.h"

#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <cmath>
#include <limits>

namespace {

const QString kOne = QStringLiteral("1");
const QString kTrue = QStringLiteral("true");
const QString kYes = QStringLiteral("yes");

// Matches lower-case words exactly, so callers must lower-case the text first; whether to trim it
// as well is left to them.
bool isTruthyWord(const QString &text)
{
    return text == kOne || text == kTrue || text == kYes;
}

// False for anything that is not a number, so it can be asked before the type is known.
bool numberEquals(const Json &value, double target)
{
    auto number = jsonNumber(value);
    return number && *number == target;
}

// Real to integer with saturation at the 64-bit range; not-a-number has no integer.
std::optional<qint64> clampToInt(double value)
{
    // Must come first: not-a-number fails both range tests below and would reach the cast, which
    // is undefined for it.
    if (std::isnan(value))
        return std::nullopt;
    // The largest 64-bit integer has no exact double, and this literal rounds up to 2^63. With
    // ">=" that value is caught too; with ">" it would reach the cast and overflow.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

// The argument must be a JSON number, as the optional is dereferenced unchecked; callers test
// is_number() first. Cuts toward zero: -2.7 gives -2.
std::optional<qint64> truncated(const Json &real)
{
    return clampToInt(std::trunc(*jsonNumber(real)));
}

// 2.5 gives 3 and -2.5 gives -3.
std::optional<qint64> roundedHalfAway(double value)
{
    return clampToInt(std::round(value));
}

// Null needs its own case because its text form is the word "null", not empty text.
QString textFormOrEmpty(const Json &value)
{
    return value.is_null() ? QString() : jsonTextForm(value);
}

} // namespace

namespace JsonValueReaders {

bool boolValue(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    // The type test is needed before the negation: numberEquals is false for a text, so without it
    // any text would count as true.
    if (value.is_number())
        return !numberEquals(value, 0.0);
    if (value.is_null())
        return false;
    // " Yes " becomes "yes" and is true; "on" is false.
    return isTruthyWord(jsonTextForm(value).toLower().trimmed());
}

bool toBool(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return numberEquals(value, 1.0);
    if (value.is_null())
        return false;
    // Without trimming, " true " is false here.
    return isTruthyWord(jsonTextForm(value).toLower());
}

bool boolFromJson(const Json &value)
{
    if ((value.is_boolean() && value.get<bool>()) || numberEquals(value, 1.0))
        return true;
    // Also reached by false and by numbers other than 1; their text forms are not among the
    // accepted words, so they end as false.
    return isTruthyWord(textFormOrEmpty(value).trimmed().toLower());
}

bool asBool(const Json &value)
{
    if ((value.is_boolean() && value.get<bool>()) || numberEquals(value, 1.0))
        return true;
    if (!value.is_string())
        return false;
    const std::string &text = value.get_ref<const std::string &>();
    // Compares the stored bytes as they are, so "True", " 1" and "yes" are all false.
    return text == "1" || text == "true";
}

bool flagValue(const Json &value)
{
    if ((value.is_boolean() && value.get<bool>()) || numberEquals(value, 1.0))
        return true;
    if (value.is_null())
        return false;
    const QString text = jsonTextForm(value);
    // "TRUE" is accepted but "yes" is not, which is why isTruthyWord is not used.
    return text == kOne || text.toLower() == kTrue;
}

qint64 readInt(const Json &value)
{
    // Integers are taken before the real-number branch because a double cannot hold each integer
    // above 2^53: 9007199254740993 would come out one lower.
    if (auto integer = jsonInteger(value))
        return *integer;
    if (value.is_number())
        return truncated(value).value_or(0);
    return parseIntegerText(textFormOrEmpty(value)).value_or(0);
}

qint64 parseCount(const Json &value)
{
    if (value.is_null())
        return 0;
    if (auto integer = jsonInteger(value))
        return *integer;
    if (value.is_number())
        return truncated(value).value_or(0);
    return parseIntegerText(jsonTextForm(value)).value_or(0);
}

std::optional<qint64> readNullableInt(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (auto integer = jsonInteger(value))
        return integer;
    if (value.is_number())
        return truncated(value);
    // Trimming lets " 12 " give 12, and text of blanks only counts as absent.
    const QString text = jsonTextForm(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return parseIntegerText(text);
}

std::optional<qint64> intValue(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (auto integer = jsonInteger(value))
        return integer;
    if (value.is_number())
        return truncated(value);
    return parseIntegerText(jsonTextForm(value));
}

// Has no branch for reals, so 3.5 goes through its text form and gives no value; intValue would
// give 3.
std::optional<qint64> notifyAsInt(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (auto integer = jsonInteger(value))
        return integer;
    return parseIntegerText(jsonTextForm(value));
}

qint64 contentLibraryAsInt(const Json &value)
{
    if (auto integer = jsonInteger(value))
        return *integer;
    // Null is not singled out: its text form "null" is no integer and ends as 0.
    return parseIntegerText(jsonTextForm(value)).value_or(0);
}

// Rounds where the other integer readers truncate: 99.5 and the text "99.5" both give 100.
qint64 paymentToInt(const Json &value)
{
    if (auto integer = jsonInteger(value))
        return *integer;
    if (value.is_number())
        return roundedHalfAway(*jsonNumber(value)).value_or(0);
    auto real = parseRealText(textFormOrEmpty(value));
    // A text such as "Infinity" or "NaN" has no amount; treat it like text that does not parse.
    if (!real || !std::isfinite(*real))
        return 0;
    return roundedHalfAway(*real).value_or(0);
}

qint64 pdfCount(const Json &record)
{
    // With total_pdf null and total_assign_pdf "12", the second key is used and the count is 12.
    const Json &value = JsonRecord::firstPresent(record, { "total_pdf", "total_assign_pdf" });
    if (auto integer = jsonInteger(value))
        return *integer;
    const QString text = value.is_null() ? QStringLiteral("0") : jsonTextForm(value);
    return parseIntegerText(text).value_or(0);
}

std::optional<double> doubleValue(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (auto number = jsonNumber(value))
        return number;
    return parseRealText(jsonTextForm(value));
}

std::optional<QString> freeTestStringValue(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    QString text = jsonTextForm(value);
    // Catches the word sent as text, such as "NULL"; empty text is not caught and is returned as
    // it is.
    if (text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return text;
}

QString accessFormStringValue(const Json &value, const QString &fallback)
{
    if (value.is_null())
        return fallback;
    QString text = jsonTextForm(value);
    // Only truly empty text is replaced; blanks are returned unchanged.
    return text.isEmpty() ? fallback : text;
}

QString asString(const Json &value)
{
    return textFormOrEmpty(value);
}

// Keeps null apart from empty text, which textOrEmpty merges.
std::optional<QString> textOrAbsent(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    return jsonTextForm(value);
}

QString textOrEmpty(const Json &value)
{
    return textFormOrEmpty(value);
}

std::optional<QDateTime> localDateTimeValue(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    // Position 10 is where the separator follows a ten-character date. The size test below keeps a
    // text with the date alone from being indexed past its end.
    QString iso = jsonTextForm(value).trimmed();
    // Date and time may be joined by a space instead of "T".
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // A time with an offset is converted; one without an offset was already parsed as local time
    // and stays the same.
    return parsed.toLocalTime();
}

// Returns a copy, so callers can look up keys without a type check and changes do not reach the
// source value.
Json mapValue(const Json &value)
{
    return value.is_object() ? value : Json::object();
}

} // namespace JsonValueReaders
