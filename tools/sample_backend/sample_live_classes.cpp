/*
 * Registers routes that list live classes, hand out join links, and serve a small web page in
 * place of a meeting. install() runs once and gives each handler its own copy of the data it
 * needs. A student gets the list, posts to the join route of one id, opens the returned /j/ link
 * and is redirected to the /wc/ page. The ids in the list and in the join routes are computed
 * separately with the same offsets, so they have to change together.
 */
#include "sample_live_classes.h"

#include "sample_academy.h"

#include <QByteArray>
#include <QDateTime>
#include <QUrl>

namespace {

// "status" is true only for 200. This sets the code inside the body; the HTTP status is given
// separately to RouteResponse::json().
Json envelope(const Json &data, const QString &message, int status = 200)
{
    return Json { { "status", status == 200 }, { "status_code", status }, { "message", toStdString(message) },
        { "data", data } };
}

// A missing key and a value that is not text both give an empty string.
QString textOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? toQString(found->get<std::string>()).trimmed() : QString();
}

// Takes whole numbers and numbers sent as text, so 12 and " 12 " both give 12. A missing key, a
// fraction such as 1.5 and unreadable text give 0.
qint64 numberOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return 0;
    if (found->is_number_integer())
        return found->get<qint64>();
    return found->is_string() ? toQString(found->get<std::string>()).trimmed().toLongLong() : 0;
}

// One query field of a form-encoded query ("+" is a space); empty when absent.
QString formField(const QString &query, const QString &name)
{
    // The first pair with the name wins, and pairs without "=" are skipped. Names are compared as
    // sent, without decoding.
    for (const QString &pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals < 0 || pair.left(equals) != name)
            continue;
        // Cuts at the first "=" only, so the "=" padding of a base64 value is kept.
        QString value = pair.mid(equals + 1);
        // Has to come before the percent decoding, or an encoded plus would become a space too:
        // "a%2Bb+c" must give "a+b c".
        value.replace(QLatin1Char('+'), QLatin1Char(' '));
        return QUrl::fromPercentEncoding(value.toUtf8());
    }
    return QString();
}

// The stand-in web client: the meeting, who joined (from "un", as the real client reads it) and Leave.
QByteArray webClientPage(const QString &meetingId, const QString &name)
{
    const QString page = QStringLiteral(R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>%3 - Meeting %1</title>
<style>
body { margin: 0; font-family: sans-serif; background: #1f2937; color: #f9fafb; }
main { padding: 32px 20px; text-align: center; }
.tile { margin: 24px auto; width: 128px; height: 128px; border-radius: 64px; background: #2d8cff;
  display: flex; align-items: center; justify-content: center; font-size: 48px; font-weight: bold; }
button { background: #dc2626; color: white; border: 0; border-radius: 8px; padding: 12px 32px; font-size: 16px; }
.muted { color: #9ca3af; }
</style></head>
<body><main id="meeting">
<p class="muted">Meeting ID %1</p>
<div class="tile">%2</div>
<h2 id="joinedAs">%3</h2>
<p class="muted">Sample meeting web client: camera and microphone stay off.</p>
<button id="leave" onclick="document.getElementById('meeting').innerHTML = '&lt;h2&gt;You left the meeting&lt;/h2&gt;&lt;p class=&quot;muted&quot;&gt;Use the back arrow to return to the class list.&lt;/p&gt;'">Leave</button>
</main></body></html>
)HTML");
    // The letter is taken from the raw name and escaped afterwards; cutting an escaped name could
    // show "&" in place of "<".
    const QString initial = name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
    // Escaping keeps names and ids from being read as markup. Passing all three to one arg() call
    // fills the places in a single pass, so a "%1" inside a name stays as typed.
    return page.arg(meetingId.toHtmlEscaped(), initial.toHtmlEscaped(), name.toHtmlEscaped()).toUtf8();
}

} // namespace

// The fixture must be a JSON object. Without "live_classes" the list is empty and no join routes
// are added.
void SampleLiveClasses::install(SampleAcademy &academy, const Json &fixture)
{
    const Json classes = fixture.value("live_classes", Json::array());
    // Read once and built into every join link, so the academy must already know its port.
    const quint16 port = academy.port();
    const auto joinUrl = [port](const Json &item) {
        QString url = QStringLiteral("http://%1:%2/j/%3").arg(QLatin1String(meetingDomain)).arg(port).arg(textOf(item, "meeting_id"));
        const QString passcode = textOf(item, "passcode");
        // Encoded so that a "&" or "#" in the passcode stays part of the value: "a&b" becomes
        // "?pwd=a%26b".
        if (!passcode.isEmpty())
            url += QStringLiteral("?pwd=") + QString::fromLatin1(QUrl::toPercentEncoding(passcode));
        return url;
    };

    // The list of a package: times relative to now; test series get ids of their own.
    academy.api("POST", QStringLiteral("live-classes"), true, [classes](const RouteRequest &r) {
        const Json body = r.jsonObject();
        const QString packageType = textOf(body, "package_type");
        // Class 7 is listed as 507 for a test series, and the join route for 507 is registered
        // below.
        const qint64 offset = packageType == QLatin1String("test_series") ? 500 : 0;
        const QDateTime now = QDateTime::currentDateTime();
        Json list = Json::array();
        for (const Json &item : classes) {
            // The defaults stand in for absent keys only; a key holding null or another type makes
            // value() throw.
            Json entry { { "id", numberOf(item, "id") + offset }, { "title", item.value("title", "") },
                { "description", item.value("description", "") }, { "meeting_id", item.value("meeting_id", "") },
                { "package_type", toStdString(packageType) }, { "package_id", numberOf(body, "package_id") },
                { "duration_minutes", item.value("duration_minutes", 60) }, { "timezone", item.value("timezone", "") },
                { "status", item.value("status", "scheduled") }, { "is_live_now", item.value("is_live_now", false) },
                { "can_join", item.value("can_join", false) } };
            if (item.contains("starts_in_minutes")) {
                const qint64 minutes = numberOf(item, "starts_in_minutes");
                // Rounds down: at 10:07:40 a class 30 minutes ahead falls on 10:37:40 and is
                // listed at 10:30:00. A class 5 minutes ahead would be listed at 10:00:00, already
                // past. Negative minutes give earlier starts.
                QDateTime at = now.addSecs(minutes * 60);
                // Classes start on the quarter hour, as a timetable would.
                at = at.addSecs(-(at.time().minute() % 15) * 60 - at.time().second());
                entry["starts_at"] = toStdString(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            } else {
                // The key is still sent, as null, for a class without a start.
                entry["starts_at"] = nullptr;
            }
            list.push_back(entry);
        }
        return RouteResponse::json(envelope(list, QStringLiteral("Live classes")));
    });

    // Joining: the meeting link with its number and passcode, or a refusal for a class not open to join.
    for (const qint64 offset : { 0, 500 }) {
        for (const Json &item : classes) {
            // Fixed at install time, like the reply data, so a class does not open or close while
            // the server runs.
            const bool joinable = item.value("can_join", false);
            const Json data { { "join_url", toStdString(joinUrl(item)) }, { "meeting_id", item.value("meeting_id", "") },
                { "meeting_passcode", item.value("passcode", "") },
                { "meeting_sdk", Json { { "sdk_jwt", "" }, { "domain", meetingDomain } } } };
            // Class 7 gets live-classes/7/join and live-classes/507/join. Two ids in the fixture
            // must not lie exactly 500 apart, or their routes would coincide.
            academy.api("POST", QStringLiteral("live-classes/%1/join").arg(numberOf(item, "id") + offset), true,
                [joinable, data](const RouteRequest &) {
                    // The refusal carries 403 both in the body and as the HTTP status, and leaves
                    // out the link and passcode.
                    if (!joinable)
                        return RouteResponse::json(envelope(Json::object(),
                                                       QStringLiteral("This class is not open for joining."), 403),
                            403);
                    return RouteResponse::json(envelope(data, QStringLiteral("Joining the class")));
                });
        }
    }

    // The meeting web client stand-in, and the plain join link a browser opens, which leads to it.
    academy.server().routePrefix("GET", QStringLiteral("/wc/"), [](const RouteRequest &r) {
        // /wc/123/join splits into "wc", "123" and "join"; any other shape answers 404.
        const QStringList parts = r.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.size() != 3 || parts.at(2) != QLatin1String("join"))
            return RouteResponse::bytes("Not found", "text/plain", 404);
        // "un" holds the UTF-8 name in base64: "QXNoYQ==" reads as "Asha". Without it the name is
        // empty and the page shows "?".
        const QString name = QString::fromUtf8(QByteArray::fromBase64(formField(r.query, QStringLiteral("un")).toLatin1()));
        return RouteResponse::bytes(webClientPage(parts.at(1), name), "text/html; charset=utf-8");
    });
    academy.server().routePrefix("GET", QStringLiteral("/j/"), [](const RouteRequest &r) {
        // The path starts with "/", so section 0 is empty, 1 is "j" and 2 is the meeting id.
        const QString id = r.path.section(QLatin1Char('/'), 2, 2);
        RouteResponse moved = RouteResponse::bytes("", "text/plain", 302);
        // The query goes along unchanged, so /j/123?pwd=x leads to /wc/123/join?pwd=x. The
        // relative address keeps the browser on the same host and port.
        moved.headers.append({ "Location",
            QStringLiteral("/wc/%1/join%2").arg(id, r.query.isEmpty() ? QString() : QLatin1Char('?') + r.query).toUtf8() });
        return moved;
    });
}
