// The pure steps of the transport: reply bytes to envelope, messages, headers and log cleaning.
#include "app/restapi/api_client.h"

#include "app/restapi/rest_log.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// The error codes of a reply that ends the session.
const QStringList kSessionEndingCodes = { QStringLiteral("DEVICE_SESSION_REPLACED"), QStringLiteral("ACCOUNT_DELETED"),
    QStringLiteral("ACCOUNT_SUSPENDED"), QStringLiteral("SESSION_EXPIRED") };

const QString kUnreadableReply = QStringLiteral("Something went wrong while reading the server response.");

// The status_code is 500 whatever status arrived, so a 200 with a broken body also reads as a
// failure.
ApiEnvelope unreadableEnvelope()
{
    return ApiEnvelopes::make(false, 500, Json::object(), kUnreadableReply);
}

// Dart-like trim: white space and a byte-order mark at both ends.
QString trimmedText(const QString &text)
{
    // QChar::isSpace does not cover U+FEFF, hence the separate test. Text made only of blanks and
    // marks ends with begin equal to end and gives an empty string.
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c.isSpace() || c.unicode() == 0xfeff; };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The parameter name and value are read in any case and quotes are removed: text/html;
// Charset="UTF-8" gives utf-8. An empty result means that no charset was named.
QByteArray charsetOf(QByteArrayView contentType)
{
    for (QByteArrayView part : QByteArray(contentType.data(), contentType.size()).split(';')) {
        part = part.trimmed();
        if (part.size() > 8 && QByteArray(part.first(8).data(), 8).toLower() == "charset=") {
            QByteArray value = QByteArray(part.sliced(8).data(), part.size() - 8).trimmed().toLower();
            // A lone quote mark both starts and ends with itself, so the length test keeps it from
            // passing as a pair.
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

std::optional<QString> strictUtf8(QByteArrayView body)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // decode returns a lazy object, and storing it in a QString is what runs the decoder. With
    // auto, hasError below would be asked before a single byte was read. Stateless makes a
    // sequence cut off at the end count as an error.
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Decodes a body by its charset. An unknown or missing charset reads as UTF-8 when the bytes are valid
// UTF-8 (Tamil text must survive), else as Latin-1. A charset the bytes break gives nothing.
std::optional<QString> decodeBodyText(QByteArrayView contentType, QByteArrayView body)
{
    const QByteArray charset = charsetOf(contentType);
    // A declared UTF-8 is taken at its word: broken bytes give none, and envelopeFromReply then
    // answers with the unreadable envelope instead of showing replacement characters.
    if (charset == "utf-8" || charset == "utf8")
        return strictUtf8(body);
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "latin-1" || charset == "l1"
        || charset == "iso_8859-1")
        return QString::fromLatin1(body);
    if (charset == "us-ascii" || charset == "ascii") {
        for (char c : body) {
            // The cast matters where char is signed: there the byte 0xE9 would compare as -23 and
            // pass as ASCII.
            if (static_cast<unsigned char>(c) > 0x7f)
                return std::nullopt;
        }
        return QString::fromLatin1(body);
    }
    if (auto text = strictUtf8(body))
        return text;
    // Latin-1 has a character for every byte value, so this last step cannot fail. A single byte
    // 0xE9 is not valid UTF-8 and becomes U+00E9.
    return QString::fromLatin1(body);
}

// A server message as text; a list or object (validation errors) gives its texts joined by spaces.
void collectTexts(const Json &value, QStringList &out)
{
    if (value.is_null())
        return;
    if (value.is_array() || value.is_object()) {
        // Iterating an object visits its values, not its keys: {"email": ["Required", "Too
        // short"]} gives "Required Too short" once joined.
        for (const Json &element : value)
            collectTexts(element, out);
        return;
    }
    const QString text = jsonTextForm(value).trimmed();
    if (!text.isEmpty())
        out << text;
}

QString messageText(const Json &value)
{
    // Single values skip the list walk. A null falls through it and gives an empty string, which
    // tells _cleanMessage to look for another text.
    if (value.is_string() || value.is_number() || value.is_boolean())
        return jsonTextForm(value);
    QStringList texts;
    collectTexts(value, texts);
    return texts.join(QLatin1Char(' '));
}

// An empty result means there is no fixed wording for the status, and _cleanMessage goes on to its
// next source.
QString fixedStatusText(int status)
{
    switch (status) {
    case 401:
        return QStringLiteral("Your session has expired. Please login again.");
    case 403:
        return QStringLiteral("Access is not allowed for this action.");
    case 404:
        return QStringLiteral("Requested data was not found.");
    case 405:
        return QStringLiteral("This action is not available right now.");
    case 408:
        return QStringLiteral("Server request timed out. Please try again.");
    case 413:
        return QStringLiteral("The uploaded file is too large.");
    case 419:
        return QStringLiteral("Session expired. Please try again.");
    case 422:
        return QStringLiteral("Please check the entered details and try again.");
    case 429:
        return QStringLiteral("Too many requests. Please wait a minute and try again.");
    case 500:
    case 502:
    case 503:
    case 504:
        return QStringLiteral("Server is busy right now. Please try again shortly.");
    default:
        return {};
    }
}

// Every "<...>" run becomes one space, in one linear pass (a regex here is quadratic on "<<<<...").
QString withoutTags(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) == QLatin1Char('<')) {
            const qsizetype close = text.indexOf(QLatin1Char('>'), i + 1);
            // A "<" that is never closed is kept with everything after it, so "a < b" is
            // unchanged. Stopping here also keeps the pass linear, as no later "<" searches to the
            // end again. A closed run such as "<b>Hi</b>" gives " Hi ".
            if (close < 0) {
                out += QStringView(text).sliced(i);
                break;
            }
            out += QLatin1Char(' ');
            i = close + 1;
            continue;
        }
        out += text.at(i);
        ++i;
    }
    return out;
}

// The first count UTF-16 units, without splitting a surrogate pair.
QString leftUnits(const QString &text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    // If the last unit kept is the first half of a pair, it is dropped as well, so a limit of 120
    // can give 119 units. The count must be at least 1 for this access.
    if (text.at(count - 1).isHighSurrogate())
        --count;
    return text.left(count);
}

} // namespace

ApiClient::ReplyEnvelope ApiClient::envelopeFromReply(
    int status, QByteArrayView reasonPhrase, QByteArrayView contentType, QByteArrayView body)
{
    try {
        // Repeated here because this function is public and can be called without the flag that
        // _handle tests. The throws in this block all lead to the catch below, which gives the
        // unreadable envelope.
        if (body.size() > kMaxBodyBytes)
            throw std::length_error("body over the size limit");
        const std::optional<QString> text = decodeBodyText(contentType, body);
        if (!text)
            throw std::invalid_argument("body does not match its charset");
        // None stands for both a blank body and text that is not JSON; the success branch tells
        // them apart by looking at the text again.
        std::optional<Json> decoded = _decodeJsonBody(*text);

        if (status >= 200 && status <= 299) {
            // A success object passes through as the backend sent it, apart from the removed
            // secrets: no status, status_code or message is filled in.
            if (decoded && decoded->is_object()) {
                _removeSecrets(*decoded);
                return { std::move(*decoded), true };
            }
            // A body that is there but is no JSON (a proxy's or a captive portal's web page) is not
            // the academy's answer: it reads as unreadable, never as a success. An empty body is.
            if (!decoded && !trimmedText(*text).isEmpty()) {
                restLog("ApiClient", QStringLiteral("Handle Response Error: the body is not JSON"));
                return { unreadableEnvelope(), false };
            }
            // Reached by an empty body and by JSON that is no object. A 200 with [1,2] gets that
            // list as data; a 204 without a body gets null.
            return { ApiEnvelopes::make(
                         true, status, decoded ? std::move(*decoded) : Json(), QStringLiteral("Success")),
                false };
        }
        const QString reason = QString::fromLatin1(reasonPhrase);
        if (decoded && decoded->is_object()) {
            Json envelope = std::move(*decoded);
            // Values the backend gave are kept: an HTTP 400 whose body says status_code 422 stays
            // 422. Only missing or null ones are filled in.
            if (JsonRecord::field(envelope, "status").is_null())
                envelope["status"] = false;
            if (JsonRecord::field(envelope, "status_code").is_null())
                envelope["status_code"] = status;
            // The message always ends as one string, even if a list or object came. The fallback
            // wording follows the HTTP status, not the status_code in the body.
            envelope["message"] = toStdString(
                _cleanMessage(messageText(JsonRecord::field(envelope, "message")), status, reason, *text));
            _removeSecrets(envelope);
            return { std::move(envelope), true };
        }
        // A list, bare value or web page sent with an error status does not become data. Its text
        // can only serve as the last source for the message.
        return { ApiEnvelopes::make(false, status, Json::object(), _cleanMessage(QString(), status, reason, *text)),
            false };
    } catch (const std::exception &error) {
        restLog("ApiClient", QStringLiteral("Handle Response Error: ") + QString::fromUtf8(error.what()));
        return { unreadableEnvelope(), false };
    }
}

ApiHeaders ApiClient::_prepareHeaders(const std::optional<ApiHeaders> &headers)
{
    ApiHeaders result = { { QStringLiteral("Accept"), QStringLiteral("application/json") },
        { QStringLiteral("X-Requested-With"), QStringLiteral("XMLHttpRequest") } };
    if (!headers)
        return result;
    for (const auto &[name, value] : *headers) {
        // Names are compared without regard to case, so a caller's "accept" replaces the default
        // "Accept" in its place. No name ends up in the result twice, and of two equal names the
        // later value stays.
        auto same = std::find_if(result.begin(), result.end(),
            [&name = name](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
        if (same != result.end())
            *same = { name, value };
        else
            result.append({ name, value });
    }
    return result;
}

std::optional<QString> ApiClient::_requestBearerToken(const std::optional<ApiHeaders> &headers)
{
    if (!headers)
        return std::nullopt;
    for (const auto &[name, value] : *headers) {
        if (name.compare(QLatin1String("authorization"), Qt::CaseInsensitive) != 0)
            continue;
        const QString trimmed = value.trimmed();
        // The first authorization header settles the answer: with another scheme the result is
        // none and the search stops.
        if (!trimmed.startsWith(QLatin1String("bearer "), Qt::CaseInsensitive))
            return std::nullopt;
        // 7 is the length of "bearer " with its space. Further spaces are trimmed, so "Bearer
        // abc" gives abc.
        const QString token = trimmed.mid(7).trimmed();
        if (token.isEmpty())
            return std::nullopt;
        return token;
    }
    return std::nullopt;
}

std::optional<Json> ApiClient::_decodeJsonBody(const QString &text)
{
    const QString trimmed = trimmedText(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return parseJson(trimmed.toUtf8());
}

// The first source that is not blank wins: the server's message, the fixed text for the status,
// the reason phrase, the body without tags, a general sentence. A 418 with no message or reason
// phrase and the body "<h1>Teapot</h1>" gives "Teapot".
QString ApiClient::_cleanMessage(
    const QString &message, int status, const QString &reasonPhrase, const QString &bodyText)
{
    QString text = message.trimmed();
    if (!text.isEmpty())
        return text;
    text = fixedStatusText(status);
    if (!text.isEmpty())
        return text;
    text = reasonPhrase.trimmed();
    if (!text.isEmpty())
        return text;
    // Trimming comes before the cut, so leading blanks left by removed tags do not use up the 120
    // units.
    text = leftUnits(withoutTags(bodyText).trimmed(), 120);
    if (!text.isEmpty())
        return text;
    return QStringLiteral("Something went wrong. Please try again.");
}

ApiEnvelope ApiClient::_unreadableReplyPayload()
{
    return unreadableEnvelope();
}

// No HTTP status exists when nothing arrived, so 503 is set to let callers read this like any
// other failed envelope.
ApiEnvelope ApiClient::_networkErrorPayload(NetworkErrorKind kind)
{
    QString message;
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // later.
    switch (kind) {
    case NetworkErrorKind::Timeout:
        message = QStringLiteral("Server is taking too long to respond. Please try again.");
        break;
    case NetworkErrorKind::Connection:
        message = QStringLiteral("Internet connection is not available. Please check your network.");
        break;
    case NetworkErrorKind::Tls:
        message = QStringLiteral("Secure connection failed. Please try again.");
        break;
    case NetworkErrorKind::Other:
        message = QStringLiteral("Unable to connect to server. Please check your internet and try again.");
        break;
    }
    return ApiEnvelopes::make(false, 503, Json::object(), message);
}

QString ApiClient::_sanitizeForLog(const QString &text)
{
    static const QRegularExpression bearer(
        QStringLiteral("Bearer\\s+[A-Za-z0-9._~+/-]+=*"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression authorization(
        QStringLiteral("Authorization:\\s*Bearer\\s+[^\\s,}]+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression url(QStringLiteral("https?://[^\\s]+"));
    QString result = text;
    // The order matters. In "Authorization: Bearer ab$cd" this step stops at the "$" and leaves
    // "[redacted]$cd"; the next one runs to white space, a comma or a brace and takes the rest.
    result.replace(bearer, QStringLiteral("Bearer [redacted]"));
    result.replace(authorization, QStringLiteral("Authorization: Bearer [redacted]"));
    result.replace(url, QStringLiteral("[redacted-url]"));
    return result;
}

QString ApiClient::_sanitizeMapForLog(const ApiHeaders &headers)
{
    QStringList pairs;
    for (const auto &[name, value] : headers) {
        const bool isAuthorization = name.compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0;
        // The whole authorization value is replaced whatever its scheme, so this does not depend
        // on the patterns. Other values go through _sanitizeForLog.
        pairs << name + QStringLiteral(": ")
                + (isAuthorization ? QStringLiteral("Bearer [redacted]") : _sanitizeForLog(value));
    }
    return QLatin1Char('{') + pairs.join(QStringLiteral(", ")) + QLatin1Char('}');
}

void ApiClient::_removeSecrets(Json &value)
{
    if (value.is_object()) {
        // Erasing a key that is absent does nothing. Both keys go before the loop starts, because
        // erasing while iterating would invalidate its iterators.
        value.erase("rozarpay_secret");
        value.erase("firebase_server_key");
        for (auto &member : value.items())
            _removeSecrets(member.value());
    } else if (value.is_array()) {
        for (Json &element : value)
            _removeSecrets(element);
    }
}

bool ApiClient::isTerminalSessionPayload(const Json &value)
{
    if (!value.is_object())
        return false;
    // Envelopes built by ApiEnvelopes::make have no error code under either spelling, so they
    // never count as session-ending.
    const Json &code = JsonRecord::firstPresent(value, { "error_code", "errorCode" });
    if (code.is_null())
        return false;
    // Trimming and upper case make " session_expired " match SESSION_EXPIRED. A number is compared
    // as text and matches none of the codes.
    return kSessionEndingCodes.contains(jsonTextForm(code).trimmed().toUpper());
}
