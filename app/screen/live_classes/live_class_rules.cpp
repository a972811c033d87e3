/*
 * Turns live class replies into plain values and handles the links that lead into a meeting.
 * readClasses builds one item per row through fromJson, which cleans each field and fills in
 * defaults, while the item's methods word its status and schedule. readJoin extracts the link,
 * meeting id and passcode, the same values _zoomWebClientUrl takes to build a browser join
 * address. Apart from these, isMeetingLink tests a link against the domain chosen by domain().
 * Nothing here sends a request, and the only state kept between calls is compiled patterns and a
 * flag for a message logged once.
 */
#include "app/screen/live_classes/live_class_rules.h"

#include "app/models/json_value_readers.h"
#include "app/restapi/api_envelope.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <QDebug>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QRegularExpression>

#include <stdexcept>
#include <utility>

#ifndef KESTOVAR_MEETING_DOMAIN
// The build may define another domain beforehand. At run time the environment variable of the same
// name can replace it only with a loopback name.
#define KESTOVAR_MEETING_DOMAIN "zoom.us"
#endif

namespace {

// Only a JSON true counts. The number 1 or the text "true" reads as false, so a flag of the wrong
// type does not open a class for joining.
bool isTrue(const Json &value)
{
    return value.is_boolean() && value.get<bool>();
}

// A query as form fields: "+" is a space, values percent-decoded; one value per key (the last one),
// each key where it first stood.
QList<QPair<QString, QString>> formFields(const QString &query)
{
    QList<QPair<QString, QString>> fields;
    // The plus signs must be replaced before percent-decoding. Done the other way round, a "%2B"
    // would first become "+" and then wrongly a space.
    const auto decode = [](QString part) {
        part.replace(QLatin1Char('+'), QLatin1Char(' '));
        return QUrl::fromPercentEncoding(part.toUtf8());
    };
    // The split comes before the decoding, so an encoded "&" or "=" inside a value does not cut it
    // apart.
    for (const QString &pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Only the first "=" separates, so "tk=ab==" keeps the value "ab==". A part without one
        // becomes a key with an empty value.
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString key = decode(equals < 0 ? pair : pair.left(equals));
        const QString value = equals < 0 ? QString() : decode(pair.mid(equals + 1));
        bool replaced = false;
        for (auto &field : fields) {
            if (field.first == key) {
                field.second = value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            fields.append({ key, value });
    }
    return fields;
}

// Overwrites the value where the key already stands, or adds the pair at the end, so a key stays
// unique and the order of the link's own fields is kept.
void setField(QList<QPair<QString, QString>> &fields, const QString &key, const QString &value)
{
    for (auto &field : fields) {
        if (field.first == key) {
            field.second = value;
            return;
        }
    }
    fields.append({ key, value });
}

} // namespace

// Accepts whole numbers and text holding one: " 45 " gives 45, while "45 min", "45.5" and null
// give the fallback.
qint64 _LiveClassItem::_asInt(const Json &value, qint64 fallback)
{
    if (const std::optional<qint64> whole = jsonInteger(value))
        return *whole;
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = (value.is_null() ? QString() : jsonTextForm(value)).trimmed();
    if (!digits.match(text).hasMatch())
        return fallback;
    bool valid = false;
    const qint64 parsed = text.toLongLong(&valid);
    // Text of digits too long for 64 bits passes the pattern but fails the conversion, and takes
    // the fallback too.
    return valid ? parsed : fallback;
}

QString _LiveClassItem::_clean(const Json &value)
{
    return value.is_null() ? QString() : jsonTextForm(value).trimmed();
}

// A tag becomes a space and not nothing, so that words in neighbouring blocks stay apart:
// "<p>One</p><p>Two</p>" turns into "One Two" once the runs of spaces are joined and the ends
// trimmed.
QString _LiveClassItem::_stripTags(const QString &text)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString result = text;
    result.replace(tags, QStringLiteral(" "));
    result.replace(spaces, QStringLiteral(" "));
    return result.trimmed();
}

// Knows just these six entities; others stay as written.
QString _decodeEntities(const QString &text)
{
    QString result = text;
    result.replace(QLatin1String("&amp;"), QLatin1String("&"));
    result.replace(QLatin1String("&lt;"), QLatin1String("<"));
    result.replace(QLatin1String("&gt;"), QLatin1String(">"));
    result.replace(QLatin1String("&quot;"), QLatin1String("\""));
    result.replace(QLatin1String("&#39;"), QLatin1String("'"));
    result.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    return result;
}

_LiveClassItem _LiveClassItem::fromJson(const Json &json)
{
    _LiveClassItem item;
    item.id = _asInt(JsonRecord::field(json, "id"));
    item.title = _clean(JsonRecord::field(json, "title"));
    if (item.title.isEmpty())
        item.title = QStringLiteral("Live Class");
    // Tags go first and entities second. An escaped "&lt;b&gt;" is text the writer wanted to show,
    // and in the other order it would be removed as a tag.
    item.description = _decodeEntities(_stripTags(_clean(JsonRecord::field(json, "description"))));
    item.meetingId = _clean(JsonRecord::field(json, "meeting_id"));
    const QString start = _clean(JsonRecord::field(json, "starts_at"));
    item.startsAt = start.isEmpty() ? std::nullopt : JsonValueReaders::localDateTimeValue(Json(start.toStdString()));
    // A missing or unreadable duration counts as one hour.
    item.durationMinutes = _asInt(JsonRecord::field(json, "duration_minutes"), 60);
    item.timezone = _clean(JsonRecord::field(json, "timezone"));
    item.status = _clean(JsonRecord::field(json, "status"));
    if (item.status.isEmpty())
        item.status = QStringLiteral("scheduled");
    item.isLiveNow = isTrue(JsonRecord::field(json, "is_live_now"));
    item.canJoin = isTrue(JsonRecord::field(json, "can_join"));
    return item;
}

// Either sign is enough: the backend's flag or the status word, which must be lower case to match.
bool _LiveClassItem::isLive() const
{
    return isLiveNow || status == QLatin1String("live");
}

QString _LiveClassItem::statusLabel() const
{
    // fromJson fills in an empty status, so this serves items made in another way.
    if (status.isEmpty())
        return QStringLiteral("Scheduled");
    return status.left(1).toUpper() + status.mid(1);
}

QString _LiveClassItem::scheduleText() const
{
    // Without a start time the timezone text stands in its place, or a notice when that is empty
    // too.
    if (!startsAt)
        return timezone.isEmpty() ? QStringLiteral("Schedule will be updated") : timezone;
    const QDate day = startsAt->date();
    const QTime time = startsAt->time();
    const int hour = time.hour();
    // Converts to a 12-hour clock: hour 0 gives 12 AM, 12 gives 12 PM and 13 gives 1 PM. Day,
    // month and minute are padded to two digits; the hour is not.
    const int dial = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1-%2-%3, %4:%5 %6")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.year())
        .arg(dial)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

namespace LiveClassRules {

// The counterpart of formFields: "a b&é" becomes "a+b%26%C3%A9". It works on UTF-8 bytes, so one
// character can give several escapes, and a real plus sign is escaped to tell it from a space.
QString formEncode(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString encoded;
    for (const char byte : text.toUtf8()) {
        // Bytes above 127 may be negative as plain char. Unsigned, the shift below gives 0 to 15,
        // a valid index into the digits.
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~') {
            encoded += QLatin1Char(char(c));
        } else if (c == ' ') {
            encoded += QLatin1Char('+');
        } else {
            encoded += QLatin1Char('%');
            encoded += QLatin1Char(hex[c >> 4]);
            encoded += QLatin1Char(hex[c & 0x0F]);
        }
    }
    return encoded;
}

// Takes the path segment after "j" or, failing that, after "wc": "/j/123" and "/wc/123/join" both
// give "123". The result is empty when there is no such segment.
QString _meetingIdFromUrl(const QUrl &url)
{
    QStringList segments = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'));
    if (!segments.isEmpty() && segments.first().isEmpty())
        segments.removeFirst();
    for (const QLatin1String marker : { QLatin1String("j"), QLatin1String("wc") }) {
        const qsizetype at = segments.indexOf(marker);
        if (at >= 0 && at + 1 < segments.size())
            return segments.at(at + 1);
    }
    return QString();
}

// Rewrites a meeting link to the web client's join page, or returns it unchanged when it does not
// parse, has no meeting id or is on another host. "/j/123" with passcode "9" and name "Lee"
// becomes "/wc/123/join" with "pwd=9&uname=Lee&un=TGVl&prefer=1".
QString _zoomWebClientUrl(const QString &link, const QString &meetingId, const QString &passcode, const QString &name)
{
    QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return link;
    const QString id = meetingId.isEmpty() ? _meetingIdFromUrl(url) : meetingId;
    if (id.isEmpty())
        return link;
    if (!url.host().toLower().contains(QLatin1String("zoom")))
        return link;
    // The query is taken still encoded, because formFields has to split it before decoding.
    QList<QPair<QString, QString>> fields = formFields(url.query(QUrl::FullyEncoded));
    // With no passcode given, one already in the link is kept.
    if (!passcode.isEmpty())
        setField(fields, QStringLiteral("pwd"), passcode);
    setField(fields, QStringLiteral("uname"), name);
    setField(fields, QStringLiteral("un"), QString::fromLatin1(name.toUtf8().toBase64()));
    setField(fields, QStringLiteral("prefer"), QStringLiteral("1"));
    QStringList query;
    for (const auto &field : std::as_const(fields))
        query.append(formEncode(field.first) + QLatin1Char('=') + formEncode(field.second));
    // The id is plain text, so decoded mode escapes a percent sign in it and does not read it as
    // an escape.
    url.setPath(QStringLiteral("/wc/") + id + QStringLiteral("/join"), QUrl::DecodedMode);
    // The fields are already encoded by formEncode, and strict mode takes them without trying to
    // repair anything.
    url.setQuery(query.join(QLatin1Char('&')), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

// The passcode and the name sit in the query and are dropped with it; the meeting id stays, as it
// is part of the path.
QString redacted(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded);
}

// Throws with the reply's own failure text, or a general one, when there is no list. An empty list
// is a valid answer.
QList<_LiveClassItem> readClasses(const Json &envelope)
{
    const std::optional<Json> data = LoadReplies::listIn(envelope);
    if (!data)
        throw std::runtime_error(LoadReplies::failure(envelope).value_or(LoadReplies::unreadableText()).toStdString());
    QList<_LiveClassItem> items;
    items.reserve(qsizetype(data->size()));
    // Rows that are not objects are skipped, so the result can be shorter than the list received.
    for (const Json &row : *data)
        if (row.is_object())
            items.append(_LiveClassItem::fromJson(row));
    return items;
}

// A refusal is an ordinary result carrying a message; only a body that is not an object throws.
// Callers must therefore look at accepted before using the link.
JoinReply readJoin(const EnvelopeReply &reply)
{
    const Json &body = reply.decodeBody();
    if (!body.is_object())
        throw std::runtime_error("the reply is not an object");
    JoinReply join;
    if (!ReplyRules::statusCodeIsNumberOrHttp200(body, reply.statusCode)) {
        join.message = ReplyRules::messageTextOr(body, QStringLiteral("Unable to join now."));
        return join;
    }
    join.accepted = true;
    const Json data = JsonValueReaders::mapValue(JsonRecord::field(body, "data"));
    const auto text = [&data](const char *key) {
        const Json &value = JsonRecord::field(data, key);
        return value.is_null() ? QString() : jsonTextForm(value);
    };
    // The link is kept as received, while the id and passcode are trimmed; _zoomWebClientUrl trims
    // the link itself when parsing it.
    join.link = text("join_url");
    join.meetingId = text("meeting_id").trimmed();
    join.passcode = text("meeting_passcode").trimmed();
    return join;
}

} // namespace LiveClassRules

namespace MeetingDomain {

// True for "localhost", names ending in ".localhost" and loopback addresses such as 127.0.0.1.
// Other names do not parse as an address and give false.
bool isLoopbackName(const QString &host)
{
    const QString lower = host.toLower();
    if (lower == QLatin1String("localhost") || lower.endsWith(QLatin1String(".localhost")))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString domain()
{
    const QString configured = qEnvironmentVariable("KESTOVAR_MEETING_DOMAIN").trimmed().toLower();
    if (!configured.isEmpty()) {
        if (isLoopbackName(configured))
            return configured;
        static bool said = false;
        // exchange returns the old value and sets the flag, so the message appears once however
        // often domain() is called.
        if (!std::exchange(said, true))
            qDebug().noquote() << "[MeetingDomain] KESTOVAR_MEETING_DOMAIN ignored: a loopback name only";
    }
    return QStringLiteral(KESTOVAR_MEETING_DOMAIN).toLower();
}

// Decides whether a link leads to the meeting site, by its host and scheme and not by its path.
bool isMeetingLink(const QUrl &url)
{
    // Text before an "@" is a user name and not the host, even when it looks like the site, so
    // links with that part are refused.
    if (!url.isValid() || !url.userInfo().isEmpty())
        return false;
    const QString site = domain();
    const QString host = url.host().toLower();
    if (site.isEmpty() || host.isEmpty())
        return false;
    // The dot matters: "us.zoom.us" belongs to "zoom.us" but "notzoom.us" does not.
    const bool onDomain = host == site || host.endsWith(QLatin1Char('.') + site);
    const QString scheme = url.scheme().toLower();
    // Plain http passes only while the configured site is itself a loopback name; otherwise https
    // is required.
    return onDomain && (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackName(site)));
}

} // namespace MeetingDomain
