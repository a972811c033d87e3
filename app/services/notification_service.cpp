/*
 * Shows local notifications and opens the right page when one is tapped. Taps arrive as stored
 * payload text or as a remote message, are turned into a JSON object and meet in
 * openFromNotificationTap. Until onDashboardReady is called the payload waits in g_pending; after
 * that it goes through openFromPayload, which reads it into a Destination, reports it as opened
 * and routes it. The ready flag and the waiting payload are plain file-level variables without a
 * lock, so these calls belong on one thread.
 */
#include "app/services/notification_service.h"

#include "app/context/app_routes.h"
#include "app/context/package_routes.h"
#include "app/restapi/api_services.h"
#include "app/restapi/application_network.h"
#include "platform/async/timeout.h"
#include "platform/json/json_values.h"
#include "platform/launcher/external_opener.h"
#include "platform/notifications/local_notifications.h"
#include "platform/navigation/navigator.h"

#include <QCoroNetworkReply>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <string_view>

namespace {

constexpr std::chrono::milliseconds kPictureLimit { 5000 };
// 10,485,760 bytes; a picture of exactly this size is still accepted.
constexpr qint64 kMaxPictureBytes = 10 * 1024 * 1024;

// Turned on by onDashboardReady and left on until _resetForTests. It decides whether a tap opens
// at once or waits in g_pending.
bool g_dashboardReady = false;
std::optional<NotificationTapPayload> g_pending;

// The first member present and not null, as text; none when none is.
std::optional<QString> textOf(const Json &payload, std::initializer_list<std::string_view> keys)
{
    const Json &value = JsonRecord::firstPresent(payload, keys);
    if (value.is_null())
        return std::nullopt;
    return jsonTextForm(value);
}

// The first key that is present and not null decides alone: with "id" set to "abc" and "target_id"
// to 7, the 7 is not tried.
std::optional<qint64> wholeNumberOf(const Json &payload, std::initializer_list<std::string_view> keys)
{
    const auto text = textOf(payload, keys);
    if (!text)
        return std::nullopt;
    return parseIntegerText(*text);
}

// The comparison is exact, and _readPayload lower-cases the kind, so the names passed here must be
// lower case to match.
bool isOneOf(const QString &kind, std::initializer_list<const char *> kinds)
{
    for (const char *candidate : kinds) {
        if (kind == QLatin1String(candidate))
            return true;
    }
    return false;
}

// Opens the named page above the current one; the app builds it (the screens live above this folder).
void push(const QString &name, const QVariantMap &arguments = {})
{
    Navigator *navigator = Navigator::instance();
    if (!navigator) {
        qDebug().noquote() << QStringLiteral("[NotificationService] no navigator for %1").arg(name);
        return;
    }
    // A null page leaves the current page in place.
    if (QWidget *page = AppRoutes::build(name, arguments))
        navigator->push(page, name);
}

// All downloads share one manager. The QPointer turns null when that manager is destroyed, so a
// stale address is not kept across calls.
QNetworkAccessManager &pictureClient()
{
    static QPointer<QNetworkAccessManager> manager;
    return applicationNetwork(manager);
}

} // namespace

// A payload that is no object gives an empty kind and url, which _route sends to its last branch,
// the dashboard.
NotificationService::Destination NotificationService::_readPayload(const NotificationTapPayload &payload)
{
    Destination d;
    if (!payload.is_object())
        return d;
    d.notificationId = wholeNumberOf(payload, { "notification_id" });
    // The keys are tried in this order, so "type" wins over "screen". Lower-casing and trimming
    // make " Community " match "community".
    d.kind
        = textOf(payload, { "type", "screen", "action_type", "click_action" }).value_or(QString()).toLower().trimmed();
    d.id = wholeNumberOf(payload, { "id", "action_id", "target_id" });
    // "target_id" is the last resort for both id and refId, so a payload carrying only that key
    // fills both, and _route uses whichever its kind needs.
    d.refId = wholeNumberOf(payload, { "ref_id", "reference_id", "target_id" });
    d.testId = wholeNumberOf(payload, { "test_id" });
    d.event = textOf(payload, { "event" }).value_or(QString()).toLower();
    d.url = textOf(payload, { "url", "action_url", "link", "external_url" }).value_or(QString()).trimmed();
    d.purchaseType = textOf(payload, { "purchase_type" }).value_or(QString()).toLower().trimmed();
    d.doubtType = textOf(payload, { "doubt_type", "chat_type" }).value_or(QStringLiteral("Course Doubt"));
    d.title = textOf(payload, { "title" }).value_or(QStringLiteral("Doubt reply"));
    return d;
}

QString NotificationService::_pictureAddress(const NotificationTapPayload &data)
{
    if (!data.is_object())
        return {};
    // An address that does not start with "http" gives an empty string, which showNotification
    // takes as no picture.
    const QString address = textOf(data, { "image", "image_url", "picture" }).value_or(QString()).trimmed();
    return address.startsWith(QStringLiteral("http")) ? address : QString();
}

int NotificationService::_nextNotificationId()
{
    // A counter, not the clock: two notifications never share an id and replace each other.
    static std::atomic<int> next { 0 };
    // Incrementing an atomic int past its maximum wraps to the most negative value, so the counter
    // restarts at 1 and the returned id stays positive.
    int id = ++next;
    if (id <= 0) {
        next = 1;
        id = 1;
    }
    return id;
}

QCoro::Task<> NotificationService::initialize()
{
    // Channels and the permission request of the phone layout have no counterpart here.
    LocalNotifications &notifications = LocalNotifications::instance();
    // The handler serves taps made while the program runs. The launch payload below is the tap
    // that started it; it takes the same path and waits if the dashboard is not ready.
    notifications.initialize([](const QString &payloadText) { _handleTapText(payloadText); });
    if (const auto launched = notifications.launchPayload(); launched && !launched->isEmpty())
        _handleTapText(*launched);
    co_return;
}

void NotificationService::_handleTapText(const QString &payloadText)
{
    if (payloadText.isEmpty())
        return;
    // This text is normally what showNotification wrote with dumpJson, so a payload makes the
    // round trip from object to text and back.
    const auto decoded = parseJson(payloadText.toUtf8());
    if (!decoded || !decoded->is_object()) {
        qDebug().noquote() << "[NotificationService] tap payload ignored: not a JSON object";
        return;
    }
    openFromNotificationTap(*decoded);
}

QCoro::Task<> NotificationService::showNotification(QString title, QString body, NotificationTapPayload data)
{
    // Keeps the stored text a JSON object, which _handleTapText insists on. An empty object
    // becomes "{}", and tapping it leads to the dashboard.
    if (!data.is_object())
        data = Json::object();
    const QString address = _pictureAddress(data);
    QByteArray picture;
    // The picture is fetched before the notification is shown, so showing can be delayed by up to
    // the picture limit. A failed download leaves the bytes empty and the notification still
    // appears.
    if (!address.isEmpty()) {
        auto downloadPictureTask = _downloadPicture(address);
        picture = co_await std::move(downloadPictureTask);
    }
    LocalNotification notification;
    notification.id = _nextNotificationId();
    notification.title = title;
    notification.body = body;
    notification.payload = QString::fromStdString(dumpJson(data));
    notification.picture = picture;
    LocalNotifications::instance().show(notification);
}

QCoro::Task<QByteArray> NotificationService::_downloadPicture(QString address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        co_return QByteArray();
    try {
        // The lambda captures nothing and takes the address by value: a coroutine's captures live
        // in the lambda object, while its parameters are copied into the coroutine's own frame.
        auto fetch = [](QUrl target) -> QCoro::Task<QByteArray> {
            QNetworkReply *reply = pictureClient().get(QNetworkRequest(target));
            auto waitForFinishedTask = qCoro(reply).waitForFinished();
            co_await std::move(waitForFinishedTask);
            // Deletion waits for the event loop, and nothing below suspends, so the status, error
            // and bytes can still be read.
            reply->deleteLater();
            // A reply without an HTTP status reads as 0 and is refused by the range check.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
                co_return QByteArray();
            // Asks for one byte more than the limit so that an oversized picture shows itself.
            // Reading only the limit would cut it off and pass the fragment on as a whole picture.
            QByteArray bytes = reply->read(kMaxPictureBytes + 1);
            if (bytes.size() > kMaxPictureBytes)
                co_return QByteArray();
            co_return bytes;
        };
        auto withTimeoutTask = withTimeout(fetch(url), kPictureLimit);
        const auto bytes = co_await std::move(withTimeoutTask);
        // No value means the limit of 5000 ms ran out, which counts as no picture.
        co_return bytes.value_or(QByteArray());
    } catch (const std::exception &error) {
        qDebug().noquote() << "[NotificationService] picture not downloaded:" << error.what();
    }
    co_return QByteArray();
}

void NotificationService::openFromRemoteMessage(const RemoteMessage &message)
{
    // Works on a copy, so the message stays unchanged. Starting from an object matters because the
    // image is added below by key.
    Json data = message.data.is_object() ? message.data : Json::object();
    if (message.imageUrl && !message.imageUrl->isEmpty())
        data["image"] = message.imageUrl->toStdString();
    openFromNotificationTap(data);
}

void NotificationService::openFromNotificationTap(const NotificationTapPayload &payload)
{
    if (g_dashboardReady) {
        openFromPayload(payload);
        return;
    }
    // One place only: a second tap before the dashboard is ready replaces the first, and just the
    // newest is opened.
    g_pending = payload;
}

void NotificationService::onDashboardReady()
{
    // Set before the waiting payload is handled, so a tap arriving during that work opens directly
    // and is not stored again.
    g_dashboardReady = true;
    if (!g_pending)
        return;
    const NotificationTapPayload payload = std::move(*g_pending);
    // Cleared before opening, so a repeated onDashboardReady does not open the same payload twice.
    g_pending.reset();
    openFromPayload(payload);
}

void NotificationService::openFromPayload(const NotificationTapPayload &payload)
{
    const Destination destination = _readPayload(payload);
    // Ids of zero or below are not reported. The report is not awaited, so routing does not depend
    // on its outcome.
    if (destination.notificationId && *destination.notificationId > 0)
        ApiServices::markNotificationOpen(*destination.notificationId); // result not needed
    _route(destination);
}

void NotificationService::_route(const Destination &d)
{
    const QString &kind = d.kind;
    const bool urlKind = isOneOf(kind, { "url", "link", "external_link", "app_update" });
    // A url counts only without a kind or with a url kind: type "course" with a url still opens
    // PaidCourses.
    if (!d.url.isEmpty() && (kind.isEmpty() || urlKind)) {
        _openUrl(d.url);
        return;
    }
    // Ids start at 1 here. The branches dereference d.id only after this check; otherwise they
    // open a general page.
    const bool hasId = d.id && *d.id >= 1;
    if (isOneOf(kind, { "staff_chat", "staff_doubt" })) {
        push(QStringLiteral("ChatScreen"));
    } else if (isOneOf(kind, { "live_chat", "support_chat", "chat" })) {
        push(QStringLiteral("LiveChatScreen"));
    } else if (isOneOf(kind, { "doubt", "course_doubt", "test_series_doubt" })) {
        // Doubts are found by refId, not id: a payload with only "id" set to 5 opens ChatScreen.
        if (d.refId && *d.refId >= 1)
            push(QStringLiteral("DoubtThreadScreen"),
                DoubtThreadArguments { *d.refId, d.doubtType, d.title }.toArguments());
        else
            push(QStringLiteral("ChatScreen"));
    } else if (kind == QLatin1String("community")) {
        if (hasId)
            push(QStringLiteral("CommunityPostDetailScreen"), { { "id", *d.id } });
        else
            push(QStringLiteral("CommunityScreen"));
    } else if (urlKind) {
        // The address is empty here: nothing to open.
    } else if (isOneOf(kind,
                   { "purchase", "purchases", "course_purchase", "purchase_expiry", "my_courses", "test_result" })) {
        // A substring match, with "batch" tried first: purchase type "Test Batch" with id 5 opens
        // DetailsTestBatch for 5. Without a usable id both types fall through to the purchases
        // page.
        if (d.purchaseType.contains(QStringLiteral("batch")) && hasId)
            push(QStringLiteral("DetailsTestBatch"), PackageDetailsInputs::byId(*d.id).toArguments());
        else if (d.purchaseType.contains(QStringLiteral("test package")) && hasId)
            push(QStringLiteral("TestSeriesDetails"), TestSeriesDetailsArguments { *d.id, std::nullopt, false }.toArguments());
        else
            push(QStringLiteral("PurchasesCourse"), PurchasesCourseArguments { true }.toArguments());
    } else if (isOneOf(kind, { "video_course", "course" })) {
        push(QStringLiteral("PaidCourses"));
    } else if (isOneOf(kind, { "test_series", "test" })) {
        // The test id is passed on even when absent. With id 8, test_id 3 and event
        // "Test_Started", the arguments are 8, 3 and true, since the event was lower-cased on
        // reading.
        if (hasId)
            push(QStringLiteral("TestSeriesDetails"),
                TestSeriesDetailsArguments { *d.id, d.testId, d.event == QLatin1String("test_started") }.toArguments());
        else
            push(QStringLiteral("TestCategory"));
    } else if (kind == QLatin1String("test_batch")) {
        if (hasId)
            push(QStringLiteral("DetailsTestBatch"), PackageDetailsInputs::byId(*d.id).toArguments());
        else
            push(QStringLiteral("PurchasesCourse"), PurchasesCourseArguments { true }.toArguments());
    } else if (isOneOf(kind, { "announcement", "notification" })) {
        push(QStringLiteral("NotificationPage"));
    } else {
        // Reached by an empty or unknown kind. Unlike push(), this replaces the open pages, so the
        // dashboard does not end up stacked above them.
        Navigator *navigator = Navigator::instance();
        if (!navigator) {
            qDebug().noquote() << "[NotificationService] no navigator for Dashborad";
            return;
        }
        if (QWidget *page = AppRoutes::build(QStringLiteral("Dashborad")))
            navigator->replaceAll(page, QStringLiteral("Dashborad"));
    }
}

void NotificationService::_openUrl(const QString &address)
{
    // Only web addresses leave the app; anything else opens the notification list instead.
    if (!ExternalOpener::isAllowedUrl(QUrl(address, QUrl::StrictMode))) {
        qDebug().noquote() << "[NotificationService] address not opened; showing the notification list";
        push(QStringLiteral("NotificationPage"));
        return;
    }
    ExternalOpener::openUrl(address);
}

// Restores the starting state: later taps are held again until the next onDashboardReady. The
// notification id counter keeps running.
void NotificationService::_resetForTests()
{
    g_dashboardReady = false;
    g_pending.reset();
}
