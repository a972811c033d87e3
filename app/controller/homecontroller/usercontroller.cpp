/*
 * Keeps the signed-in student's profile and the splash slides, and sends a student without a
 * father's name to the profile page. fetchProfile reads the whole reply before it replaces
 * userProfile, then writes a copy and the account state to the preferences. fetchSplash replaces
 * its list only when the new slides could be read. checkProfileCompletion works on the profile
 * held in memory, so it does nothing until one is there.
 */
#include "app/controller/homecontroller/usercontroller.h"

#include "app/context/app_routes.h"
#include "app/controller/controller_support.h"
#include "app/models/json_value_readers.h"
#include "app/restapi/api_client.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/async/off_thread.h"
#include "platform/json/json_values.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/preferences.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <stdexcept>
#include <utility>

using namespace ControllerSupport;

namespace {

const char *const kUnableToRefresh = "Unable to refresh profile. Please try again.";

// Turns a failed write into an exception, so that fetchProfile handles it in the same catch block
// as a failed request or an unreadable reply.
void writePreference(const QString &key, const QString &value)
{
    if (!Preferences::instance().setString(key, value))
        throw std::runtime_error("The preference \"" + key.toStdString() + "\" could not be written.");
}

} // namespace

UserController::UserController(QObject *parent)
    : Controller(parent)
{ }

QCoro::Task<> UserController::fetchProfile(bool forceRefresh)
{
    QPointer<UserController> self(this);
    try {
        auto getProfileTask = ApiServices::getProfile(forceRefresh);
        const EnvelopeReply reply = co_await std::move(getProfileTask);
        if (!self)
            co_return;
        const Json decoded = decodeEnvelope(reply);
        if (ReplyRules::statusCodeIs200(decoded)) {
            const Json &data = member(decoded, "data");
            // Parsed into a local first: if the data cannot be read, the exception leaves
            // userProfile and the preferences as they were.
            Profile profile = Profile::fromJson(data);
            // The state and the JSON text are taken before the update below moves the profile
            // away. A profile without a state is stored as "inactive".
            const QString state = profile.state.value_or(QStringLiteral("inactive"));
            const QString stored = QString::fromStdString(dumpJson(profile.toJson()));
            userProfile.update([&](std::optional<Profile> &value) { value = std::move(profile); });
            // Memory is updated before the preferences, so a write that throws here leaves the new
            // profile in userProfile, skips the writes after it and shows the refresh notice.
            writePreference(QStringLiteral("currentUser"), stored);
            writePreference(QStringLiteral("active"), state);
        } else if (!ApiClient::isHandlingTerminalSession() && !ApiClient::isTerminalSessionPayload(decoded)) {
            // A session end shows its own dialog; anything else says what went wrong.
            errorNotice(_profileErrorMessage(decoded));
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        qDebug().noquote()
            << QStringLiteral("[UserController] profile refresh failed: %1").arg(QString::fromUtf8(error.what()));
        closeProgressDialog();
        errorNotice(QString::fromLatin1(kUnableToRefresh));
    }
    // Reached after success, a refused reply and a caught exception, so the loading state ends in
    // each case; the early returns are for a controller that no longer exists.
    isLoading = false;
    emit changed();
}

QString UserController::_profileErrorMessage(const Json &reply)
{
    // The backend's own message wins, and the status code counts only when that message is blank.
    // A reply with message "  " and status 403 gives the "Access is not allowed" sentence, while a
    // blank one with status 500 gets the general refresh text.
    const QString text = ReplyRules::messageText(reply).trimmed();
    if (!text.isEmpty())
        return text;
    switch (ReplyRules::statusCodeOrCamelCaseFromText(reply)) {
    case 401:
        return QStringLiteral("Your session has expired. Please login again.");
    case 403:
        return QStringLiteral("Access is not allowed right now. Please try again later.");
    case 503:
        return QStringLiteral("Server is not reachable. Please check your internet and try again.");
    default:
        return QString::fromLatin1(kUnableToRefresh);
    }
}

QCoro::Task<> UserController::fetchSplash()
{
    QPointer<UserController> self(this);
    try {
        auto splashScreenTask = ApiServices::splashScreen();
        EnvelopeReply reply = co_await std::move(splashScreenTask);
        if (!self)
            co_return;
        const auto slides = [](const Json &envelope) { return readList<SplashModel>(member(envelope, "data"), "data"); };
        auto reading = readListOffThread(std::move(reply), slides, "UserController");
        auto read = co_await std::move(reading);
        if (!self)
            co_return;
        // The exchange puts the new slides in place and hands the old list over to be freed off
        // this thread. On failure the old slides stay.
        if (read.records)
            freeOffThread(std::exchange(splashList, std::move(*read.records)));
        else
            errorNotice(read.message);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        qDebug().noquote()
            << QStringLiteral("[UserController] splash slides unreadable: %1").arg(QString::fromUtf8(error.what()));
        closeProgressDialog();
    }
    emit changed();
}

void UserController::checkProfileCompletion()
{
    const std::optional<Profile> &profile = userProfile.value();
    if (!profile)
        return;
    // A missing name, a blank one and the literal text "null" all count as not filled in; " null "
    // does too, since the name is trimmed first.
    if (profile->fatherName) {
        const QString name = profile->fatherName->trimmed();
        if (!name.isEmpty() && name != QStringLiteral("null"))
            return;
    }
    // After the current frame, so a screen that runs the check while it builds is finished first.
    QTimer::singleShot(0, this, [] {
        // Both the navigator and the page are looked up when the timer fires, not when the check
        // ran, and without either of them the student stays on the current page. Having this
        // controller as the timer's context cancels the call if the controller is destroyed first.
        Navigator *navigator = Navigator::instance();
        if (!navigator)
            return;
        if (QWidget *page = AppRoutes::build(QStringLiteral("Profile")))
            navigator->replaceAll(page, QStringLiteral("Profile"), Navigator::Transition::None);
    });
    // Raised at once, before the queued page change above has run.
    errorNotice(QStringLiteral("Please enter Father's Name to continue"));
}

QCoro::Task<> UserController::updateTokenFcm()
{
    co_return;
}
