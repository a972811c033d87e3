/*
 * Reads status_code, status, success and message out of a decoded reply envelope. Each status rule
 * takes its member as a strict integer, as a number of either kind or in its text form, and that
 * choice decides whether 200.0 or the text "200" passes. The message rules differ in what they do
 * with a missing value and with one that is not text. Nothing is kept between calls, so the order
 * of calls does not matter.
 */
#include "app/restapi/replies/reply_rules.h"

#include "app/models/json_value_readers.h"

#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <cmath>
#include <limits>

namespace {

// An integer as it is, another finite number truncated, text holding an integer parsed; else none.
std::optional<qint64> readsAsInteger(const Json &value)
{
    // Tried before the double, which would lose the low digits of integers beyond 2^53.
    if (const auto integer = jsonInteger(value))
        return integer;
    if (const auto real = jsonNumber(value)) {
        // Converting a double outside the range of qint64 is undefined, and that range ends near
        // 9.22e18. NaN passes the size comparison, so isfinite has to catch it.
        if (!std::isfinite(*real) || std::fabs(*real) >= 9.2e18)
            return std::nullopt;
        // 200.9 gives 200 and -0.5 gives 0.
        return qint64(std::trunc(*real));
    }
    const QString text = value.is_null() ? QString() : jsonTextForm(value);
    return parseIntegerText(QStringView(text));
}

} // namespace

namespace ReplyRules {

bool statusCodeIs200(const Json &envelope)
{
    // An empty optional never equals 200, so a missing code needs no test of its own.
    return jsonInteger(JsonRecord::field(envelope, "status_code")) == 200;
}

bool statusCodeIs200OrStatusTrue(const Json &envelope)
{
    return envelope.is_object() && (statusCodeIs200(envelope) || JsonRecord::field(envelope, "status") == Json(true));
}

bool statusCodeTextIs200(const Json &envelope)
{
    const Json &code = JsonRecord::field(envelope, "status_code");
    return !code.is_null() && jsonTextForm(code) == QLatin1String("200");
}

int statusCodeFromIntegerOrText(const Json &envelope)
{
    const Json &code = JsonRecord::field(envelope, "status_code");
    // A whole number outside int is no status at all, never the code its low bits spell.
    if (const auto integer = jsonInteger(code))
        return *integer >= std::numeric_limits<int>::min() && *integer <= std::numeric_limits<int>::max() ? int(*integer) : 0;
    // toInt gives 0 for text that does not parse or overflows: " 200 " gives 200, "200.0" gives 0.
    if (code.is_string())
        return QString::fromStdString(code.get<std::string>()).trimmed().toInt();
    return 0;
}

bool statusCodeOrStatusReads200OrSuccessTrue(const Json &envelope)
{
    if (!envelope.is_object())
        return false;
    // A status_code of 200.7 passes here because it is truncated first. The text "200" under
    // status passes too.
    if (readsAsInteger(JsonRecord::field(envelope, "status_code")) == 200
        || readsAsInteger(JsonRecord::field(envelope, "status")) == 200)
        return true;
    const Json &success = JsonRecord::field(envelope, "success");
    // The type is tested first because get<bool> throws on another type.
    return success.is_boolean() && success.get<bool>();
}

bool statusCodeIsNumber200(const Json &envelope)
{
    return jsonNumber(JsonRecord::field(envelope, "status_code")) == 200.0;
}

bool statusCodeIsNumber(const Json &envelope, int code)
{
    return jsonNumber(JsonRecord::field(envelope, "status_code")) == double(code);
}

std::optional<QString> statusCodeText(const Json &envelope)
{
    const Json &code = JsonRecord::field(envelope, "status_code");
    if (code.is_null())
        return std::nullopt;
    return jsonTextForm(code);
}

bool statusCodeIsNumberOrHttp200(const Json &envelope, int httpStatus)
{
    const Json &code = JsonRecord::field(envelope, "status_code");
    // The HTTP status counts only when the body has no code. A body code of 500, or the text
    // "200", is refused even under HTTP 200.
    return code.is_null() ? httpStatus == 200 : jsonNumber(code) == 200.0;
}

bool statusCodeTextOrHttpIs200(const Json &envelope, int httpStatus)
{
    // An empty text code is still present, so it does not fall back to httpStatus.
    return statusCodeText(envelope).value_or(QString::number(httpStatus)) == QLatin1String("200");
}

qint64 statusCodeAsInteger(const Json &envelope, qint64 fallback)
{
    return JsonValueReaders::intValue(JsonRecord::field(envelope, "status_code")).value_or(fallback);
}

int statusCodeOrCamelCaseFromText(const Json &envelope)
{
    const Json &code = JsonRecord::firstPresent(envelope, { "status_code", "statusCode" });
    // Text that does not parse gives 0 as well, so a caller cannot tell an unreadable code from a
    // missing one.
    return (code.is_null() ? QStringLiteral("0") : jsonTextForm(code)).toInt();
}

QString messageText(const Json &envelope)
{
    const Json &value = JsonRecord::field(envelope, "message");
    return value.is_null() ? QString() : jsonTextForm(value);
}

std::optional<QString> messageTextIfPresent(const Json &envelope)
{
    const Json &value = JsonRecord::field(envelope, "message");
    if (value.is_null())
        return std::nullopt;
    return jsonTextForm(value);
}

QString messageTextOr(const Json &envelope, const QString &fallback)
{
    return messageTextIfPresent(envelope).value_or(fallback);
}

QString messageTextOrThrow(const Json &envelope)
{
    const Json &value = JsonRecord::field(envelope, "message");
    if (value.is_null())
        return {};
    if (!value.is_string())
        throw RecordReadError(std::string("\"message\" holds ") + value.type_name() + " where text was expected");
    return QString::fromStdString(value.get<std::string>());
}

std::optional<QString> messageIfText(const Json &envelope)
{
    const Json &value = JsonRecord::field(envelope, "message");
    // A number is refused here, while messageTextIfPresent would give its text form.
    if (!value.is_string())
        return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

QString trimmedMessageOr(const Json &envelope, const QString &fallback)
{
    const Json &value = JsonRecord::field(envelope, "message");
    if (value.is_null())
        return fallback;
    // Trimmed before the test, so a message of blanks gives the fallback, which is itself returned
    // untrimmed.
    const QString message = jsonTextForm(value).trimmed();
    return message.isEmpty() ? fallback : message;
}

} // namespace ReplyRules
