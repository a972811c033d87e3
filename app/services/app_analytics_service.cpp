/*
 * Builds small JSON events about app use and posts them to the backend with the stored bearer
 * token. Screen views, timer ticks and failed requests all end in sendHeartbeat, which reads the
 * token, adds session, version and device data and sends. Repeats are filtered before that by
 * monotonic times, while m_sending keeps heartbeats and screen views from overlapping. The callers
 * don't wait for the send, so it must cope with the service being destroyed meanwhile.
 */
#include "app/services/app_analytics_service.h"

#include "app/context/app_engine.h"
#include "app/restapi/api_url.h"
#include "app/restapi/application_network.h"
#include "app/restapi/http_exchange.h"
#include "app/restapi/token_source.h"
#include "platform/async/clock.h"
#include "platform/json/json_values.h"
#include "platform/storage/preferences.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

AppAnalyticsService *g_installed = nullptr;

const QString kSessionIdKey = QStringLiteral("app_analytics_session_id");

// Names the events that share the m_sending flag. "api_request" is not among them, so a failure
// report goes out even while a heartbeat is under way.
bool isKeyedEvent(const QString &eventName)
{
    return eventName == QLatin1String("heartbeat") || eventName == QLatin1String("screen_view");
}

// A value that is not a string, such as null, reads as empty, which lets the caller choose a
// fallback.
QString textMember(const Json &payload, const char *key)
{
    const Json &value = JsonRecord::field(payload, key);
    return value.is_string() ? toQString(value.get_ref<const std::string &>()) : QString();
}

} // namespace

AppAnalyticsService::AppAnalyticsService(QObject *parent)
    : QObject(parent)
{ }

AppAnalyticsService::~AppAnalyticsService() = default;

AppAnalyticsService &AppAnalyticsService::instance()
{
    if (g_installed)
        return *g_installed;
    // Held by pointer and never deleted, so no QObject destructor runs while the process tears
    // down its statics.
    static AppAnalyticsService *shared = new AppAnalyticsService;
    return *shared;
}

void AppAnalyticsService::setInstance(AppAnalyticsService *service)
{
    g_installed = service;
}

// "/video_course-list" becomes "video course list"; "/" or blank text becomes "App". Only one
// leading slash is removed. Cleaning a cleaned name changes nothing, so sendHeartbeat can apply it
// again.
QString AppAnalyticsService::_cleanScreenName(const QString &name)
{
    QString text = name.trimmed();
    if (text.startsWith(QLatin1Char('/')))
        text.remove(0, 1);
    text.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    text = text.simplified();
    return text.isEmpty() ? QStringLiteral("App") : text;
}

QString AppAnalyticsService::_safeEndpoint(const QString &url)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9_-]+$"));
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return url.left(120);
    QStringList segments;
    for (const QString &segment : parsed.path().split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Digits are tested first, so a long number is still ":id"; only segments of 49 characters
        // or more can become ":value".
        if (digits.match(segment).hasMatch())
            segments << QStringLiteral(":id");
        else if (segment.size() > 48 && token.match(segment).hasMatch())
            segments << QStringLiteral(":value");
        else
            segments << segment;
    }
    return QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

void AppAnalyticsService::startHeartbeat(const QString &screenName)
{
    m_currentScreen = _cleanScreenName(screenName);
    trackScreen(screenName);
    // The timer is made once; a later call only changes the screen. Ticks pass no screen name, so
    // each event takes the one current when it is built.
    if (!m_heartbeatTimer) {
        m_heartbeatTimer = Clock::instance().createTimer(this);
        connect(m_heartbeatTimer, &ClockTimer::timeout, this, [this] { sendHeartbeat(QStringLiteral("heartbeat")); });
        m_heartbeatTimer->start(kHeartbeatInterval, /*repeating=*/true);
    }
}

void AppAnalyticsService::trackScreen(const QString &screenName, const std::optional<QString> &screenTitle)
{
    const QString name = _cleanScreenName(screenName);
    const qint64 now = Clock::instance().monotonicMs();
    // The window runs from the last view that was passed on, and skipped repeats don't extend it:
    // the same screen at 0 s, 15 s and 20 s is reported at 0 s and 20 s. Another screen name is
    // never a repeat.
    const bool repeat
        = name == m_currentScreen && m_lastScreenView && now - *m_lastScreenView < kScreenRepeatWindow.count();
    m_currentScreen = name;
    if (repeat)
        return;
    // Noted before sending, so a dropped send still counts.
    m_lastScreenView = now;
    sendHeartbeat(QStringLiteral("screen_view"), name, screenTitle.value_or(name));
}

void AppAnalyticsService::trackApiRequest(qint64 durationMs, const std::optional<QString> &errorText,
    const QString &method, std::optional<int> statusCode, bool success, const QString &url)
{
    if (success)
        return;
    const QString endpoint = _safeEndpoint(url);
    const QString upperMethod = method.toUpper();
    // For example "GET|/api/course/:id|500|" for a failure without error text; a missing status
    // counts as 0.
    const QString key = upperMethod + QLatin1Char('|') + endpoint + QLatin1Char('|')
        + QString::number(statusCode.value_or(0)) + QLatin1Char('|') + errorText.value_or(QString());
    const qint64 now = Clock::instance().monotonicMs();
    auto last = m_failureReportTimes.constFind(key);
    if (last != m_failureReportTimes.constEnd() && now - *last < kFailureRepeatWindow.count())
        return;
    // Noted only for reports that go on to be sent, so a steadily failing request is reported
    // again once 45 s have passed since its last report.
    m_failureReportTimes.insert(key, now);
    _forgetOldFailureReports(now);

    Json extra = Json::object();
    extra["event_type"] = "api_request";
    extra["api_method"] = toStdString(upperMethod);
    extra["api_endpoint"] = toStdString(endpoint);
    extra["duration_ms"] = durationMs;
    extra["success"] = false;
    if (statusCode)
        extra["status_code"] = *statusCode;
    if (errorText && !errorText->trimmed().isEmpty())
        extra["error_message"] = toStdString(errorText->trimmed());
    sendHeartbeat(QStringLiteral("api_request"), m_currentScreen, m_currentScreen, std::move(extra));
}

// Does nothing up to 256 keys. At 257 it first drops the expired ones, and only if that is not
// enough removes the entry with the smallest time.
void AppAnalyticsService::_forgetOldFailureReports(qint64 now)
{
    if (m_failureReportTimes.size() <= kMaxFailureKeys)
        return;
    // Reports past the repeat window suppress nothing; beyond that the oldest go.
    m_failureReportTimes.removeIf(
        [now](const auto &entry) { return now - entry.value() >= kFailureRepeatWindow.count(); });
    while (m_failureReportTimes.size() > kMaxFailureKeys) {
        // A QHash iterator dereferences to its value, so this compares times, not keys.
        auto oldest = std::min_element(m_failureReportTimes.cbegin(), m_failureReportTimes.cend());
        m_failureReportTimes.remove(oldest.key());
    }
}

// Parameters are taken by value because the coroutine outlives the caller's arguments once it
// suspends.
QCoro::Task<> AppAnalyticsService::sendHeartbeat(
    QString eventName, std::optional<QString> screenName, std::optional<QString> screenTitle, Json extra)
{
    const bool keyed = isKeyedEvent(eventName);
    if (keyed) {
        if (m_sending)
            co_return;
        // Set before the token read so a second event cannot slip in while it runs.
        m_sending = true;
    }
    // The service may be destroyed during either wait; members are touched afterwards only if this
    // pointer is still set.
    QPointer<AppAnalyticsService> self(this);
    try {
        auto readTask = TokenSource::read();
        const std::optional<QString> token = co_await std::move(readTask);
        if (self && token && !token->isEmpty()) {
            const QString name = screenName ? _cleanScreenName(*screenName) : m_currentScreen;
            Json event = Json::object();
            event["session_id"] = toStdString(_getSessionId());
            event["event"] = toStdString(eventName);
            event["screen_name"] = toStdString(name);
            event["screen_title"] = toStdString(screenTitle.value_or(name));
            const Json version = _getAppVersionPayload();
            event["app_version"] = version["app_version"];
            event["build_number"] = version["build_number"];
            const Json device = _getDevicePayload();
            for (const auto &member : device.items())
                event[member.key()] = member.value();
            // Merged last, so a member of extra replaces a standard one of the same name.
            if (extra.is_object()) {
                for (const auto &member : extra.items())
                    event[member.key()] = member.value();
            }

            QNetworkRequest request { QUrl(ApiUrl::endpoint(ApiPath::appAnalyticsHeartbeat)) };
            request.setRawHeader("authorization", "Bearer " + token->toUtf8());
            request.setRawHeader("content-type", "application/json");
            const QString deviceType = textMember(device, "device_type");
            request.setRawHeader("X-Device-Type", deviceType.isEmpty() ? "mobile" : deviceType.toUtf8());
            request.setRawHeader("X-App-Version", textMember(version, "app_version").toUtf8());
            request.setRawHeader("X-Build-Number", textMember(version, "build_number").toUtf8());
            // Redirects are followed only within the same origin, so the bearer token is not
            // carried to another host.
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
            const QByteArray body = QByteArray::fromStdString(dumpJson(event));
            auto exchange = sendHttp(applicationNetwork(m_network), request, QByteArrayLiteral("POST"), body, kSendTimeout, 64 * 1024);
            co_await std::move(exchange);
        }
    } catch (const std::exception &) {
        // Analytics never disturbs the student.
    }
    // Reached after a send, a missing token or a caught exception alike; otherwise one failure
    // would block later heartbeats and screen views. An unkeyed event must not clear a flag it
    // never set.
    if (self && keyed)
        self->m_sending = false;
}

// The id is kept in the preferences, so it outlasts the process and is the same on the next start.
// A new one is built from the clock: 1000 ms since the epoch gives "app-1000000-windows".
QString AppAnalyticsService::_getSessionId()
{
    if (m_sessionId)
        return *m_sessionId;
    std::optional<QString> stored = Preferences::instance().getString(kSessionIdKey);
    if (!stored || stored->isEmpty()) {
        const qint64 micros = Clock::instance().now().toMSecsSinceEpoch() * 1000;
        stored = QStringLiteral("app-%1-windows").arg(micros);
        Preferences::instance().setString(kSessionIdKey, *stored);
    }
    m_sessionId = stored;
    return *stored;
}

Json AppAnalyticsService::_getDevicePayload()
{
    if (!m_devicePayload) {
        Json device = Json::object();
        device["platform"] = "windows";
        device["device_type"] = "windows";
        // Sent as explicit nulls, so the members are present in every event.
        device["device_model"] = nullptr;
        device["os_version"] = nullptr;
        m_devicePayload = std::move(device);
    }
    return *m_devicePayload;
}

Json AppAnalyticsService::_getAppVersionPayload()
{
    if (!m_appVersionPayload) {
        const AppIdentity identity = appIdentity();
        const QString version = identity.version.trimmed();
        const QString build = identity.buildNumber.trimmed();
        Json payload = Json::object();
        // Version and build fall back separately, each only when blank after trimming.
        payload["app_version"] = toStdString(version.isEmpty() ? QStringLiteral("1.5.10") : version);
        payload["build_number"] = toStdString(build.isEmpty() ? QStringLiteral("47") : build);
        m_appVersionPayload = std::move(payload);
    }
    return *m_appVersionPayload;
}
