/*
 * Loads app settings, notification pages and information pages, and passes the screen recording
 * rule to a switch the host installs. Each fetch reads its reply into local values first and
 * changes the members afterwards, then emits changed. Notifications and information pages have
 * separate generation counters, so a newer request replaces only an older one of its own kind.
 * Long notification lists are joined and freed on pool threads to keep the window responsive.
 */
#include "app/controller/cmscontroller.h"

#include "app/controller/controller_support.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/async/off_thread.h"
#include "platform/json/json_values.h"

#include <QDebug>
#include <QPointer>

#include <utility>

using namespace ControllerSupport;

namespace {

QString pageFailedText()
{
    return QStringLiteral("The page could not be loaded. Check your connection and try again.");
}

} // namespace

CmsController::CmsController(QObject *parent)
    : Controller(parent)
{ }

QCoro::Task<> CmsController::fetchAppSetting(bool forceRefresh)
{
    QPointer<CmsController> self(this);
    try {
        auto getAppSettingTask = ApiServices::getAppSetting(forceRefresh);
        const EnvelopeReply reply = co_await std::move(getAppSettingTask);
        if (!self)
            co_return;
        const Json decoded = decodeEnvelope(reply);
        if (ReplyRules::statusCodeIs200(decoded)) {
            const Json &data = member(decoded, "data");
            // All three values are read before any member is assigned, so an exception while
            // reading leaves the earlier settings whole rather than mixed with new ones.
            AppDetailsModel details = AppDetailsModel::fromJson(decoded);
            AppData flat = AppData::fromJson(data);
            const bool allowed = _parseScreenRecordingSetting(JsonRecord::field(data, "screen_recording"));
            appDetails = std::move(details);
            appData = std::move(flat);
            screenRecordingAllowed = allowed;
            auto applyScreenRecordingPolicyTask = _applyScreenRecordingPolicy(allowed);
            co_await std::move(applyScreenRecordingPolicyTask);
            if (!self)
                co_return;
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        qDebug().noquote() << QStringLiteral("Error fetching app settings: ") + QString::fromUtf8(error.what());
    }
    // Sent after a success, a refusal or an error alike, so watchers learn that the attempt is
    // over; after the last two the settings are as before.
    emit changed();
}

bool CmsController::_parseScreenRecordingSetting(const Json &value)
{
    // Recording is refused unless the setting plainly allows it. Null and unknown words such as
    // "on" give false, while " Yes " gives true because outer spaces and case are ignored.
    if (value.is_null())
        return false;
    const QString text = jsonTextForm(value).trimmed().toLower();
    return text == QStringLiteral("true") || text == QStringLiteral("1") || text == QStringLiteral("yes");
}

namespace {
// Shared by all controllers in the process and empty until the host installs a switch. While it is
// empty no policy counts as applied.
CmsController::ScreenProtectionSwitch g_screenProtectionSwitch;
}

void CmsController::installScreenProtectionSwitch(ScreenProtectionSwitch toggle)
{
    g_screenProtectionSwitch = std::move(toggle);
}

QCoro::Task<> CmsController::_applyScreenRecordingPolicy(bool allowed)
{
    // The switch is not called again for a policy the host has already accepted.
    if (_appliedRecordingPolicy == allowed)
        co_return;
    QPointer<CmsController> self(this);
    bool accepted = false;
    try {
        // The coroutine works on its own copy, which lives until the wait is over, so installing
        // another switch meanwhile cannot destroy the one in use.
        if (const ScreenProtectionSwitch toggle = g_screenProtectionSwitch) {
            // The switch takes the opposite sense: it is told whether to protect the screen, so
            // allowed = false calls it with true.
            auto toggleTask = toggle(!allowed);
            accepted = co_await std::move(toggleTask);
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Screen recording policy failed: ") + QString::fromUtf8(error.what());
    }
    // Remembered only once the host took it, so a refused change is tried again with the next reply.
    if (self && accepted)
        _appliedRecordingPolicy = allowed;
}

namespace {

// One page of notifications as read from its reply.
struct NotificationsPage {
    QList<NotifyModel> items;
    bool hasMore = false;
};

// Runs on a pool thread, so it uses only the envelope and returns everything by value. The records
// sit in a list named data inside the outer data, and a null next_page_url marks the last page.
NotificationsPage readNotificationPage(const Json &envelope)
{
    const Json &data = member(envelope, "data");
    NotificationsPage page;
    page.items = readList<NotifyModel>(member(data, "data"), "data.data");
    page.hasMore = !member(data, "next_page_url").is_null();
    return page;
}

} // namespace

QCoro::Task<> CmsController::getNotification(int pageNumber)
{
    QPointer<CmsController> self(this);
    const quint64 generation = ++m_notificationGeneration;
    try {
        auto getNotificationTask = ApiServices::getNotification(pageNumber);
        EnvelopeReply reply = co_await std::move(getNotificationTask);
        if (!self || generation != m_notificationGeneration)
            co_return;
        // A page can hold thousands: a pool thread reads the records and frees the reply (it holds
        // the only reference), while the window goes on drawing. No connection, a server error or a
        // reply that cannot be read is a failure the page says, never "No notifications yet".
        auto reading = readListOffThread(std::move(reply), &readNotificationPage, "CmsController");
        auto page = co_await std::move(reading);
        if (!self || generation != m_notificationGeneration)
            co_return;
        if (page.records) {
            // isDetached() is true when nothing else shares the list's storage, and then the
            // append further down can work in place. Page 1 always takes the replacing branch.
            if (pageNumber > 1 && !notifications.isDetached()) {
                // A screen shares the list: appending here would copy every record the list holds
                // on the window's thread. A pool thread joins the page to a copy instead.
                QList<NotifyModel> base = notifications;
                // base is a cheap shared copy, and holding it also forces any later write to
                // notifications to detach, which the test after the wait relies on. The lambda is
                // mutable so that items can really be moved out; in a const closure the move would
                // turn into a copy.
                auto joining = runOffThread([base, items = std::move(page.records->items)]() mutable {
                    QList<NotifyModel> joined;
                    joined.reserve(base.size() + items.size());
                    joined.append(base);
                    joined.append(std::move(items));
                    return joined;
                });
                QList<NotifyModel> joined = co_await std::move(joining);
                if (!self || generation != m_notificationGeneration) {
                    // A newer request has taken over, so the joined list is of no use; both lists
                    // still go to a pool thread, because freeing them can be slow.
                    freeOffThread(std::move(joined), std::move(base));
                    co_return;
                }
                // Still sharing storage with base at the same size means nobody changed the list
                // during the join, so the joined list can take its place whole.
                if (notifications.isSharedWith(base) && notifications.size() == base.size()) {
                    freeOffThread(std::exchange(notifications, std::move(joined)), std::move(base));
                } else {
                    // The list changed meanwhile (marked read): the page joins what it is now.
                    notifications.append(joined.sliced(base.size()));
                    freeOffThread(std::move(joined), std::move(base));
                }
            } else if (pageNumber > 1) {
                notifications.append(std::move(page.records->items));
            } else {
                // The list it replaces can be thousands long too: a pool thread frees it.
                freeOffThread(std::exchange(notifications, std::move(page.records->items)));
            }
            // Moving the items out left this flag intact, so it is still valid here. A failed page
            // skips it and keeps both the list and the earlier value.
            hasMoreNotifications = page.records->hasMore;
        }
        // Assigned on success too, which clears the error of an earlier attempt.
        notificationError = page.failure;
    } catch (const std::exception &error) {
        if (!self || generation != m_notificationGeneration)
            co_return;
        qDebug().noquote()
            << QStringLiteral("[CmsController] notifications unreadable: %1").arg(QString::fromUtf8(error.what()));
        notificationError = LoadReplies::unreadableText();
    }
    isLoading = false;
    emit changed();
}

QCoro::Task<> CmsController::cmsPage(QString slug)
{
    QPointer<CmsController> self(this);
    const quint64 generation = ++m_pageGeneration;
    // The results gather in locals and reach the members together at the end, so a superseded
    // request changes nothing.
    QString newTitle;
    QString newDescription;
    QString failure;
    try {
        auto getCmsPageTask = ApiServices::getCmsPage(slug);
        const EnvelopeReply reply = co_await std::move(getCmsPageTask);
        if (!self || generation != m_pageGeneration)
            co_return;
        const Json decoded = decodeEnvelope(reply);
        if (ReplyRules::statusCodeIs200(decoded)) {
            const Json &data = member(decoded, "data");
            JsonRecord::requireObject(data, "information page");
            newTitle = JsonRecord::getString(data, "title").value_or(QString());
            newDescription = JsonRecord::getString(data, "description").value_or(QString());
        } else {
            // The backend's own message is preferred; one that is blank after trimming gives way
            // to the fixed text, so a failure always has words.
            failure = ReplyRules::messageText(decoded).trimmed();
            if (failure.isEmpty())
                failure = pageFailedText();
        }
    } catch (const std::exception &error) {
        if (!self || generation != m_pageGeneration)
            co_return;
        qDebug().noquote()
            << QStringLiteral("[CmsController] information page unreadable: %1").arg(QString::fromUtf8(error.what()));
        // The error may come after the title was read, so both texts are emptied to avoid showing
        // half a page.
        newTitle.clear();
        newDescription.clear();
        failure = pageFailedText();
    }
    // On failure the title and description are empty, so the previous page's text does not stay
    // under the new error. An empty m_pageError means the page loaded.
    title = newTitle;
    description = newDescription;
    m_pageError = failure;
    isLoading = false;
    emit changed();
}
