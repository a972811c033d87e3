/*
 * Reads decoded JSON replies into plain values, and reshapes a postal payload into an envelope
 * with status_code, data and message. The readers check the type of a value before they use it, so
 * an unexpected shape ends in an empty result. Number parsing is the strict step: wholeNumber()
 * throws, and videoPositions() and resumePosition() catch that and give up their whole result.
 */
#include "app/restapi/replies/api_replies.h"

#include "app/restapi/replies/reply_rules.h"
#include "platform/json/json.h"

#include "platform/json/json_values.h"

#include <cmath>
#include <stdexcept>

namespace {

// A number truncated to a whole number; throws for anything else, a number beyond 64 bits included.
qint64 wholeNumber(const Json &value)
{
    // Integers are tried first because a double holds whole numbers exactly only up to 2^53.
    if (const auto integer = jsonInteger(value))
        return *integer;
    // The bound stays just under 2^63 (about 9.223e18), since casting a larger double to qint64 is
    // undefined. Truncation goes toward zero: 12.9 gives 12 and -3.7 gives -3. NaN fails the
    // comparison and ends in the throw.
    if (const auto real = jsonNumber(value); real && std::fabs(*real) < 9.2e18)
        return static_cast<qint64>(std::trunc(*real));
    throw std::invalid_argument("not a number");
}

QString textOf(const Json &value)
{
    return value.is_null() ? QString() : jsonTextForm(value);
}

} // namespace

namespace ApiReplies {

Json objectFromBytes(const QByteArray &body)
{
    return objectIn(body).value_or(Json::object());
}

std::optional<Json> objectIn(const QByteArray &body)
{
    std::optional<Json> decoded = parseJson(body);
    if (decoded && decoded->is_object())
        return decoded;
    return std::nullopt;
}

std::optional<Json> valueFromText(const QString &text)
{
    return parseJson(text.toUtf8());
}

std::optional<Json> dataMap(const Json &envelope)
{
    if (!ReplyRules::statusCodeIs200(envelope))
        return std::nullopt;
    const Json &data = JsonRecord::field(envelope, "data");
    if (data.is_object())
        return data;
    if (data.is_array())
        return Json { { "messages", data } };
    return std::nullopt;
}

std::optional<Json> dataObject(const Json &envelope)
{
    if (!ReplyRules::statusCodeIs200(envelope))
        return std::nullopt;
    const Json &data = JsonRecord::field(envelope, "data");
    if (data.is_object())
        return data;
    return std::nullopt;
}

QStringList marqueeTexts(const Json &envelope)
{
    QStringList texts;
    const Json &data = JsonRecord::field(envelope, "data");
    if (!ReplyRules::statusCodeIs200(envelope) || !data.is_array())
        return texts;
    for (const Json &element : data) {
        QString text;
        if (element.is_string())
            text = toQString(element.get<std::string>());
        else if (element.is_object())
            text = textOf(JsonRecord::field(element, "message"));
        text = text.trimmed();
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

std::optional<QMap<qint64, qint64>> videoPositions(const Json &envelope)
{
    if (!envelope.is_object())
        return std::nullopt;
    const Json &data = JsonRecord::field(envelope, "data");
    // When data is an object only that is searched; a contents list beside it in the envelope is
    // not used instead.
    const Json &source = data.is_object() ? data : envelope;
    const Json &contents = JsonRecord::field(source, "contents");
    if (!contents.is_array())
        return std::nullopt;
    QMap<qint64, qint64> positions;
    try {
        for (const Json &element : contents) {
            if (!element.is_object())
                continue;
            const Json &id = JsonRecord::field(element, "content_id");
            const Json &watched = JsonRecord::field(element, "watched_seconds");
            // Read before the id is tested, so a time that is not a number fails the whole reply
            // even in an element without an id.
            const qint64 seconds = watched.is_null() ? 0 : wholeNumber(watched);
            if (id.is_null())
                continue;
            const qint64 contentId = wholeNumber(id);
            // A time of 0.8 has become 0 by now and is skipped. A skipped element leaves an
            // earlier entry in place: 40 and then 0 for one id keeps 40.
            if (seconds > 0)
                positions.insert(contentId, seconds);
        }
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return positions;
}

qint64 resumePosition(const Json &envelope)
{
    try {
        const Json &data = JsonRecord::field(envelope, "data");
        if (!data.is_null()) {
            // Data of another type gives 0 at once; the envelope's own field counts only when data
            // is null.
            if (!data.is_object())
                return 0;
            const Json &watched = JsonRecord::field(data, "watched_seconds");
            return watched.is_null() ? 0 : wholeNumber(watched);
        }
        const Json &watched = JsonRecord::field(envelope, "watched_seconds");
        return watched.is_null() ? 0 : wholeNumber(watched);
    } catch (const std::exception &) {
        return 0;
    }
}

std::optional<Json> normalisePostOfficePincodePayload(const Json &payload, const QString &pinCode)
{
    const Json *record = nullptr;
    // The record may come bare or in a list, of which only the first element is read.
    if (payload.is_array() && !payload.empty() && payload.front().is_object())
        record = &payload.front();
    else if (payload.is_object())
        record = &payload;
    if (!record)
        return std::nullopt;
    if (textOf(JsonRecord::field(*record, "Status")).toLower() != QLatin1String("success"))
        return std::nullopt;
    const Json &offices = JsonRecord::field(*record, "PostOffice");
    if (!offices.is_array() || offices.empty())
        return std::nullopt;

    // These point into payload, so they hold only while it does; nothing is copied until the
    // result is built.
    QList<const Json *> kept;
    for (const Json &office : offices) {
        if (office.is_object() && !textOf(JsonRecord::field(office, "District")).trimmed().isEmpty()
            && !textOf(JsonRecord::field(office, "State")).trimmed().isEmpty())
            kept.append(&office);
    }
    if (kept.isEmpty())
        return std::nullopt;
    // The first kept office stands unless one delivers. With A non-delivery, B delivery and C
    // delivery, B supplies the city and state. The comparison is for the whole word, as
    // "non-delivery" contains "delivery" too.
    const Json *chosen = kept.front();
    for (const Json *office : kept) {
        if (textOf(JsonRecord::field(*office, "DeliveryStatus")).toLower() == QLatin1String("delivery")) {
            chosen = office;
            break;
        }
    }

    const auto text
        = [](const Json &office, const char *key) { return textOf(JsonRecord::field(office, key)).toStdString(); };
    Json postOffices = Json::array();
    for (const Json *office : kept) {
        // The source's District fills both city and district, here and in the chosen office's
        // fields below.
        postOffices.push_back(Json { { "name", text(*office, "Name") }, { "city", text(*office, "District") },
            { "district", text(*office, "District") }, { "state", text(*office, "State") } });
    }
    Json data = Json::object();
    data["pin_code"] = pinCode.toStdString();
    data["city"] = text(*chosen, "District");
    data["district"] = text(*chosen, "District");
    data["state"] = text(*chosen, "State");
    data["post_offices"] = std::move(postOffices);
    Json result = Json::object();
    // Stored as an integer because dataMap() and dataObject() accept only that form of 200.
    result["status_code"] = 200;
    result["data"] = std::move(data);
    result["message"] = "Pincode details fetched successfully.";
    return result;
}

} // namespace ApiReplies
