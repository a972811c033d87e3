/*
 * Decodes reply text into a JSON object and reads integers out of values of mixed kinds;
 * decodedMap() is envelopeIn() with an empty object in place of none.
 */
#include "app/screen/access_forms/access_form_readers.h"

#include "platform/json/json.h"
#include "platform/json/json_values.h"

Json AccessFormReaders::decodedMap(const QByteArray &text)
{
    return envelopeIn(text).value_or(Json::object());
}

std::optional<Json> AccessFormReaders::envelopeIn(const QByteArray &text)
{
    std::optional<Json> decoded = parseJson(text);
    if (decoded && decoded->is_object())
        return decoded;
    return std::nullopt;
}

qint64 AccessFormReaders::intValue(const Json &value, qint64 fallback)
{
    if (value.is_null())
        return fallback;
    // Goes from exact to lenient: a whole number is taken as it is, 7.9 is cut to 7, and only then
    // is the value's text form parsed, so "12" gives 12.
    if (auto integer = jsonInteger(value))
        return *integer;
    if (auto number = jsonNumber(value))
        return static_cast<qint64>(*number);
    return parseIntegerText(jsonTextForm(value)).value_or(fallback);
}
