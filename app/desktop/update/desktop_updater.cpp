/*
 * Drives the app's self-update through one shared DesktopUpdater whose observable state reports
 * each step. A check loads the installed version, posts it to the update policy, applies the
 * offline-content epoch, turns the reply into an _Offer, and reuses or downloads the installer
 * with the offered hash. The pending record is kept in Preferences and so outlives the process:
 * installNow runs it in this session, pendingInstallAtLaunch hands it out at the next start.
 * launchInstaller counts attempts per hash, and an installer that has used up two attempts is put
 * aside and refused by later checks.
 */
#include "desktop_updater.h"

#include "app/context/app_engine.h"
#include "app/desktop/media/downloads/downloaded_courses_controller.h"
#include "app/restapi/api_url.h"
#include "app/restapi/application_network.h"
#include "app/restapi/http_exchange.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/async/clock.h"
#include "platform/async/timeout.h"
#include "platform/json/json_values.h"
#include "platform/state/controller_registry.h"
#include "platform/storage/preferences.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>

namespace {

// The pending record, the attempt counter and the skipped hash outlive the process; through them a
// start learns how earlier runs ended.
const QString kPendingKey = QStringLiteral("desktop_update_pending");
const QString kAttemptKey = QStringLiteral("desktop_update_attempt");
const QString kSkipKey = QStringLiteral("desktop_update_skip_sha256");
// The count belongs to the stored day only; _mayPrompt reads it as 0 once the day differs.
const QString kPromptDayKey = QStringLiteral("desktop_update_prompt_day");
const QString kPromptCountKey = QStringLiteral("desktop_update_prompt_count");
const QString kEpochKey = QStringLiteral("app_update_offline_content_epoch");

const QString kPolicyRefused = QStringLiteral("Could not check for updates. Please try again later.");
const QString kNoConnection
    = QStringLiteral("Could not check for updates. Check the internet connection and try again.");
const QString kDownloadStopped
    = QStringLiteral("The update download stopped. It will try again next time you open the app.");
const QString kStartFailed = QStringLiteral("Could not start the update. Please try again later.");
const QString kDamaged
    = QStringLiteral("The downloaded update was damaged. It will download again next time you open the app.");

constexpr qsizetype kMaxPolicyBytes = 1024 * 1024;

// Only lower-case digits match, so text from outside has to be lowered first, as _offerFrom does.
// The pattern is static and is therefore built once.
bool isHash(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}$"));
    return pattern.match(text).hasMatch();
}

// A policy value as text: numbers and strings alike; absent or null is empty.
QString textOf(const Json &object, const char *key)
{
    // A value that is not an object reads as empty text, so callers need not check the shape
    // first; applyOfflineContentEpoch relies on this.
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    return jsonTextForm(*it);
}

// An empty result means there is no usable number, which leaves the default to the caller: 0 for
// builds and sizes, 1 for reminders.
std::optional<qint64> integerOf(const Json &object, const char *key)
{
    const QString text = textOf(object, key);
    if (text.isEmpty())
        return std::nullopt;
    return parseIntegerText(text);
}

} // namespace

// Only the arguments that are given replace a field; stage, error and the rest carry over.
// copyWith(std::nullopt, false) thus hides the prompt and leaves a ready update ready.
DesktopUpdateState DesktopUpdateState::copyWith(std::optional<qint64> received, std::optional<bool> showPrompt) const
{
    DesktopUpdateState next = *this;
    if (received)
        next.received = *received;
    if (showPrompt)
        next.showPrompt = *showPrompt;
    return next;
}

double DesktopUpdateState::progress() const
{
    // A total of 0 means no size is known yet; returning here also avoids dividing by zero.
    if (total < 1)
        return 0;
    return std::clamp(double(received) / double(total), 0.0, 1.0);
}

// The key names must stay in step with fromJson. Renaming sha256, path, build or size would make
// records already stored on a PC read as incomplete, and the waiting update would be lost.
Json DesktopPendingUpdate::toJson() const
{
    Json json = Json::object();
    json["version"] = toStdString(version);
    json["build"] = build;
    json["sha256"] = toStdString(sha256);
    json["size"] = size;
    json["path"] = toStdString(path);
    json["message"] = toStdString(message);
    json["required"] = required;
    json["reminders_per_day"] = remindersPerDay;
    return json;
}

std::optional<DesktopPendingUpdate> DesktopPendingUpdate::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    DesktopPendingUpdate update;
    update.sha256 = textOf(json, "sha256");
    update.path = textOf(json, "path");
    update.version = textOf(json, "version");
    update.message = textOf(json, "message");
    update.build = integerOf(json, "build").value_or(0);
    update.size = integerOf(json, "size").value_or(0);
    // The clamp comes before the narrowing to int, so a huge stored number cannot wrap: 5000000000
    // becomes 1000, which _mayPrompt later cuts to 3.
    update.remindersPerDay = int(std::clamp<qint64>(integerOf(json, "reminders_per_day").value_or(1), -1000, 1000));
    // Only a JSON boolean true makes the update required; the text "true" or the number 1 leaves
    // it a reminder.
    const auto required = json.find("required");
    update.required = required != json.end() && required->is_boolean() && required->get<bool>();
    if (!isHash(update.sha256) || update.path.isEmpty() || update.build <= 0 || update.size <= 0)
        return std::nullopt;
    return update;
}

// Keeps ASCII letters, digits, dots and hyphens and drops everything else, path separators and
// spaces included: "2.1 (beta)" becomes "2.1beta". A version with nothing left becomes "update",
// so the result is never empty.
QString _Offer::safeVersion() const
{
    QString safe;
    for (const QChar c : version) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '-')
            safe += c;
    }
    return safe.isEmpty() ? QStringLiteral("update") : safe;
}

// The values are matched by position, so they must follow the field order of DesktopPendingUpdate.
// Several neighbours are strings, and swapping two of them would still compile.
DesktopPendingUpdate _Offer::toPending(const QString &path) const
{
    return DesktopPendingUpdate { version, build, sha256, size, path, message, required, remindersPerDay };
}

// The unit is 1048576 bytes: 1572864 gives "1.5" and 15728640 gives "15".
QString _mb(qint64 bytes)
{
    const double mb = double(bytes) / 1048576.0;
    return QString::number(mb, 'f', mb < 10 ? 1 : 0);
}

// For example, 1 of 8 bytes is 12.5 percent and comes out as 13.
int desktopUpdatePercent(const DesktopUpdateState &state)
{
    return int(std::round(state.progress() * 100));
}

DesktopUpdater::DesktopUpdater()
    : state(DesktopUpdateState {})
{ }

DesktopUpdater &DesktopUpdater::instance()
{
    static DesktopUpdater updater;
    return updater;
}

QUrl DesktopUpdater::policyUrl()
{
    return QUrl(ApiUrl::base() + QStringLiteral("app-update-policy"));
}

QNetworkAccessManager &DesktopUpdater::_network()
{
    return applicationNetwork(m_network);
}

void DesktopUpdater::_publish(const DesktopUpdateState &next)
{
    // Every publication notifies, also one equal to the current state.
    state.update([&](DesktopUpdateState &value) { value = next; });
}

QCoro::Task<> DesktopUpdater::loadVersion()
{
    // A known version is not read again, so every check and the launch gate can call this first at
    // no cost. An empty version is read anew on the next call.
    if (!appVersion.isEmpty())
        co_return;
    QString version;
    QString buildText;
    if (versionSource) {
        std::tie(version, buildText) = versionSource();
    } else {
        const AppIdentity identity = appIdentity();
        version = identity.version;
        buildText = identity.buildNumber;
    }
    appVersion = version;
    // Unreadable build text becomes 0. The launch gate then refuses to install a pending update,
    // while _offerFrom treats 0 as older than any positive minimum build.
    build = parseIntegerText(buildText).value_or(0);
    co_return;
}

void DesktopUpdater::checkAfterLaunch()
{
    // The flag is never lowered outside resetForTest, so repeated calls still lead to a single
    // launch check per process.
    if (_launchCheckScheduled)
        return;
    _launchCheckScheduled = true;
    callLater(launchCheckDelay, QCoreApplication::instance(), [this] {
        // Counted when the delay has passed, not when the check is scheduled; checks started
        // directly through check() are not counted.
        ++m_checksRun;
        check(false);
    });
}

QCoro::Task<> DesktopUpdater::check(bool manual)
{
    const DesktopUpdateStage stage = state().stage;
    // One run at a time: the checking stage is published before the first co_await, so a second
    // call made while the first is suspended returns here.
    if (stage == DesktopUpdateStage::checking || stage == DesktopUpdateStage::downloading
        || stage == DesktopUpdateStage::installing)
        co_return;
    // A ready update needs no new request. A manual check just brings its card back, and an
    // automatic one leaves the card as the user left it.
    if (stage == DesktopUpdateStage::ready && _pending) {
        if (manual)
            _publish(state().copyWith(std::nullopt, true));
        co_return;
    }
    // Starting from a fresh state drops the version, message and error of an earlier run, so a
    // failure before an offer is known carries no old details.
    DesktopUpdateState checking;
    checking.stage = DesktopUpdateStage::checking;
    _publish(checking);
    try {
        auto running = _runCheck(manual);
        co_await std::move(running);
    } catch (const _UpdateError &error) {
        _fail(error.message);
    } catch (const std::exception &error) {
        _failUnexpected(QString::fromUtf8(error.what()));
    } catch (...) {
        _failUnexpected(QStringLiteral("unknown error"));
    }
}

// The technical text goes to the log only. The user's sentence depends on the stage still
// published at this moment, so this must run before anything else changes the state.
void DesktopUpdater::_failUnexpected(const QString &what)
{
    qDebug().noquote() << "Update check failed: " + what;
    _fail(state().stage == DesktopUpdateStage::downloading ? kDownloadStopped : kNoConnection);
}

QCoro::Task<> DesktopUpdater::_runCheck(bool manual)
{
    // The version comes first because the policy request sends it and _offerFrom compares the
    // build with the offered one.
    auto loadVersionTask = loadVersion();
    co_await std::move(loadVersionTask);
    auto fetching = _fetchPolicy();
    const Json data = co_await std::move(fetching);
    // Applied before the offer is looked at, so a raised epoch takes effect even when there is no
    // update to install.
    auto applyOfflineContentEpochTask = AppUpdateService::instance().applyOfflineContentEpoch(data);
    co_await std::move(applyOfflineContentEpochTask);
    Preferences &prefs = Preferences::instance();
    const std::optional<_Offer> offer = _offerFrom(data);
    if (!offer) {
        // With no offer, a stored record goes only once the installed build has reached it: build
        // 58 drops a record for 57 or 58 but keeps one for 59.
        const auto stored = _readPending(prefs);
        if (stored && build >= stored->build)
            _forgetPending(prefs, true);
        DesktopUpdateState upToDate;
        upToDate.stage = DesktopUpdateStage::upToDate;
        _publish(upToDate);
        co_return;
    }
    // The match is by hash, not by version, so a rebuilt installer for the same version has
    // another hash and gets its own attempts.
    if (prefs.getString(kSkipKey).value_or(QString()) == offer->sha256) {
        DesktopUpdateState given;
        given.stage = DesktopUpdateStage::failed;
        given.version = offer->version;
        given.build = offer->build;
        given.error = QStringLiteral("Version ") + offer->version
            + QStringLiteral(" could not be installed on this PC. Please install it again from the setup file.");
        _publish(given);
        co_return;
    }
    const auto stored = _readPending(prefs);
    bool reused = false;
    // A matching hash in the record is not enough, since the file itself may have been deleted or
    // altered; _isIntact decides whether the download can be spared.
    if (stored && stored->sha256 == offer->sha256) {
        auto checking = _isIntact(*stored);
        reused = co_await std::move(checking);
    }
    if (reused) {
        // The record is rebuilt from the new offer and keeps only the old path. A changed message,
        // reminder count or switch to required thus takes effect without another download, and
        // saving it carries the change to the next start.
        _pending = offer->toPending(stored->path);
        _savePending(prefs, *_pending);
    } else {
        auto downloading = _download(*offer, prefs);
        _pending = co_await std::move(downloading);
    }
    auto offerTask = _offer(manual);
    co_await std::move(offerTask);
}

QCoro::Task<Json> DesktopUpdater::_fetchPolicy()
{
    QNetworkRequest request(policyUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    // The answer must come from the network: a cached reply could hide a new update or repeat an
    // offer that has been withdrawn.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Redirects are not followed automatically, so the request stays with the policy address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    Json body = Json::object();
    body["app_version"] = toStdString(appVersion);
    body["build_number"] = toStdString(QString::number(build));
    body["platform"] = "windows";
    auto sending = sendHttp(_network(), request, "POST", QByteArray::fromStdString(dumpJson(body)),
        std::chrono::duration_cast<std::chrono::milliseconds>(policyLimit), kMaxPolicyBytes);
    const HttpResult result = co_await std::move(sending);
    // No reply and a reply that is not JSON both end in the connection sentence through
    // _failUnexpected; JSON of the wrong form gets kPolicyRefused instead.
    if (!result.arrived)
        throw std::runtime_error(("policy request failed: " + result.errorText).toStdString());
    const std::optional<Json> reply = parseJson(result.body);
    if (!reply)
        throw std::runtime_error("the policy reply is not JSON");
    // The order matters: the reply is const, so looking up "data" cannot create it, and contains
    // has to confirm the key before the index is used.
    const bool accepted
        = ReplyRules::statusCodeIsNumber200(*reply) && reply->contains("data") && (*reply)["data"].is_object();
    if (!accepted)
        throw _UpdateError(kPolicyRefused);
    co_return (*reply)["data"];
}

// Returns an offer only if every field needed to download and verify the installer holds; anything
// else counts as no update, not as an error. _runCheck then reports the app as up to date.
std::optional<_Offer> DesktopUpdater::_offerFrom(const Json &data) const
{
    const auto available = data.find("update_available");
    if (available == data.end() || !available->is_boolean() || !available->get<bool>())
        return std::nullopt;
    const QString mode = data.contains("mode") ? textOf(data, "mode") : QStringLiteral("off");
    if (mode != QLatin1String("reminder") && mode != QLatin1String("required"))
        return std::nullopt;
    // minimum_build is both the threshold and the build number of the offer. With a minimum of 42,
    // build 41 gets an offer for 42, and build 42 gets none, which ends the cycle after a
    // successful install.
    const qint64 minimumBuild = integerOf(data, "minimum_build").value_or(0);
    const QString address = textOf(data, "download_url").trimmed();
    const QUrl url(address, QUrl::StrictMode);
    // A host is required because _isTrustedDownload compares it with the policy's host.
    const bool parsed = !address.isEmpty() && url.isValid() && !url.isRelative() && !url.host().isEmpty();
    const QString sha256 = textOf(data, "sha256").trimmed().toLower();
    const qint64 size = integerOf(data, "size").value_or(0);
    if (!(build < minimumBuild) || !parsed)
        return std::nullopt;
    if (!_isTrustedDownload(url))
        return std::nullopt;
    if (!isHash(sha256))
        return std::nullopt;
    // The limit of 314572800 bytes is 300 MiB; a missing or unreadable size became 0 above and is
    // refused here too.
    if (size <= 0 || size > maxInstallerBytes)
        return std::nullopt;
    _Offer offer;
    offer.version = textOf(data, "latest_version").trimmed();
    if (offer.version.isEmpty())
        offer.version = QStringLiteral("build ") + QString::number(minimumBuild);
    offer.build = minimumBuild;
    offer.url = url;
    offer.sha256 = sha256;
    offer.size = size;
    offer.message = textOf(data, "message").trimmed();
    offer.required = mode == QLatin1String("required");
    // The result stays within 1 to 3 reminders a day: a missing value gives 1, 0 gives 1 and 10
    // gives 3.
    offer.remindersPerDay = int(std::clamp<qint64>(integerOf(data, "reminders_per_day").value_or(1), 1, 3));
    return offer;
}

// The installer must come from the host that answers the policy, compared without regard to case,
// and over https. Plain http passes only on the local machine and only while the policy address
// itself uses http.
bool DesktopUpdater::_isTrustedDownload(const QUrl &url) const
{
    const QUrl policy = policyUrl();
    const QString host = url.host().toLower();
    if (host != policy.host().toLower())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (host != QLatin1String("127.0.0.1") && host != QLatin1String("localhost"))
        return false;
    return url.scheme() == QLatin1String("http") && policy.scheme() == QLatin1String("http");
}

QCoro::Task<> DesktopUpdater::_offer(bool manual)
{
    if (!_pending)
        co_return;
    const DesktopPendingUpdate pending = *_pending;
    // A required update gets no card and no choice: the installing stage is published and the
    // installation starts at once.
    if (pending.required) {
        _publish(_stateFor(pending, DesktopUpdateStage::installing));
        auto installNowTask = installNow();
        co_await std::move(installNowTask);
        co_return;
    }
    // The order of the two tests matters: a manual check short-circuits _mayPrompt and so does not
    // use up one of the day's reminders. Without a card the stage is still ready, and openPrompt
    // can show it.
    const bool show = manual || _mayPrompt(pending.remindersPerDay);
    _publish(_stateFor(pending, DesktopUpdateStage::ready, show));
}

DesktopUpdateState DesktopUpdater::_stateFor(
    const DesktopPendingUpdate &update, DesktopUpdateStage stage, bool showPrompt) const
{
    DesktopUpdateState next;
    next.stage = stage;
    next.version = update.version;
    next.build = update.build;
    next.message = update.message;
    next.required = update.required;
    // The installer is fully on disk by now, so received equals total and progress() gives 1.
    next.received = update.size;
    next.total = update.size;
    next.showPrompt = showPrompt;
    return next;
}

void DesktopUpdater::_fail(const QString &sentence)
{
    // Takes the update's identity from the current state but not its byte counts or prompt flag,
    // so a failed state has progress 0 and no open card.
    const DesktopUpdateState current = state();
    DesktopUpdateState failed;
    failed.stage = DesktopUpdateStage::failed;
    failed.version = current.version;
    failed.build = current.build;
    failed.message = current.message;
    failed.required = current.required;
    failed.error = sentence;
    _publish(failed);
}

// A missing entry, broken JSON and an incomplete record all read as no pending update; callers
// need not tell them apart.
std::optional<DesktopPendingUpdate> DesktopUpdater::_readPending(Preferences &prefs) const
{
    const QString text = prefs.getString(kPendingKey).value_or(QString());
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<Json> json = parseJson(text.toUtf8());
    if (!json)
        return std::nullopt;
    return DesktopPendingUpdate::fromJson(*json);
}

void DesktopUpdater::_savePending(Preferences &prefs, const DesktopPendingUpdate &update)
{
    prefs.setString(kPendingKey, toQString(dumpJson(update.toJson())));
}

// By default the attempt counter survives, so fetching the same installer again does not give it
// fresh attempts. Callers clear it once the update is installed, overtaken or given up.
void DesktopUpdater::_forgetPending(Preferences &prefs, bool clearAttempts)
{
    prefs.remove(kPendingKey);
    if (clearAttempts)
        prefs.remove(kAttemptKey);
}

int DesktopUpdater::_attemptsFor(Preferences &prefs, const QString &sha256) const
{
    // The stored form is the hash, a colon and the count. A counter written for another hash gives
    // 0, so each new installer starts afresh without any clean-up.
    const QStringList parts = prefs.getString(kAttemptKey).value_or(QString()).split(QLatin1Char(':'));
    if (parts.size() != 2 || parts.at(0) != sha256)
        return 0;
    return int(std::clamp<qint64>(parseIntegerText(parts.at(1)).value_or(0), 0, 1000000));
}

// A true answer also spends a reminder, so ask only when the card will follow. With a limit of 2,
// stored counts 0 and 1 allow it and 2 refuses until the date changes.
bool DesktopUpdater::_mayPrompt(int limit)
{
    Preferences &prefs = Preferences::instance();
    // The first ten characters of the ISO text are the date, which makes the day change at
    // midnight of the clock's time.
    const QString today = Clock::instance().now().toString(Qt::ISODate).left(10);
    const qint64 count
        = prefs.getString(kPromptDayKey).value_or(QString()) == today ? prefs.getInt(kPromptCountKey).value_or(0) : 0;
    if (count >= std::clamp(limit, 1, 3))
        return false;
    prefs.setString(kPromptDayKey, today);
    prefs.setInt(kPromptCountKey, count + 1);
    return true;
}

// Only hides the card. The stage stays ready and the stored record stays in place, so the update
// can still run at the next start.
void DesktopUpdater::later()
{
    if (state().stage == DesktopUpdateStage::ready)
        _publish(state().copyWith(std::nullopt, false));
}

void DesktopUpdater::openPrompt()
{
    _publish(state().copyWith(std::nullopt, true));
}

int DesktopUpdater::activeVideoDownloads() const
{
    ControllerRegistry &registry = ControllerRegistry::instance();
    // Registration is tested before find, so counting downloads does not depend on the controller
    // having been set up.
    if (!registry.isRegistered<DownloadedCoursesController>())
        return 0;
    const auto *downloads = registry.find<DownloadedCoursesController>();
    if (!downloads)
        return 0;
    int active = 0;
    for (const DownloadTaskView &row : downloads->downloadTasks())
        active += DownloadTaskView::isActive(row.status) ? 1 : 0;
    return active;
}

// The installer has to be running before this is called, as nothing after it can report a failed
// start.
void DesktopUpdater::_endProcess()
{
    if (exitProcess)
        exitProcess();
    else
        QCoreApplication::exit(0);
}

QCoro::Task<> DesktopUpdater::installNow()
{
    if (!_pending)
        co_return;
    const DesktopPendingUpdate pending = *_pending;
    _publish(_stateFor(pending, DesktopUpdateStage::installing));
    // The file may have waited for hours since it was verified, so it is checked again before the
    // user is kept waiting.
    auto checking = _isIntact(pending);
    if (!co_await std::move(checking)) {
        // Both the stored and the remembered record must go: a leftover _pending would let
        // installNow try the damaged file again. The attempt counter is kept.
        _forgetPending(Preferences::instance());
        _pending.reset();
        _fail(kDamaged);
        co_return;
    }
    auto delayTask = delay(launchWait);
    co_await std::move(delayTask);
    auto launching = launchInstaller(pending);
    if (co_await std::move(launching)) {
        _endProcess();
        co_return;
    }
    // The record stays in Preferences, so the next start can try again until the attempts are used
    // up.
    _fail(kStartFailed);
}

QStringList DesktopUpdater::installerArguments(const QString &folder)
{
    // Only the log path depends on the folder; it is given the platform's own separators because
    // it travels as plain text inside a switch.
    return { QStringLiteral("/SILENT"), QStringLiteral("/SP-"), QStringLiteral("/SUPPRESSMSGBOXES"),
        QStringLiteral("/NORESTART"), QStringLiteral("/NOCANCEL"), QStringLiteral("/CLOSEAPPLICATIONS"),
        QStringLiteral("/RELAUNCH=1"),
        QStringLiteral("/LOG=") + QDir::toNativeSeparators(folder + QStringLiteral("/install.log")) };
}

QCoro::Task<bool> DesktopUpdater::launchInstaller(DesktopPendingUpdate update)
{
    // A set hook replaces the whole launch, including the attempt count and the file check.
    if (launcher)
        co_return launcher(update);
    try {
        Preferences &prefs = Preferences::instance();
        // The attempt counts before the start, so an installer that keeps failing is given up.
        prefs.setString(
            kAttemptKey, update.sha256 + QLatin1Char(':') + QString::number(_attemptsFor(prefs, update.sha256) + 1));
        // Checked again right before the start, since callers verify the file earlier and then
        // wait.
        auto checking = _isIntact(update);
        if (!co_await std::move(checking))
            throw std::runtime_error("the installer is missing or changed");
#ifndef Q_OS_WIN
        QFile file(update.path);
        if (!file.setPermissions(file.permissions() | QFileDevice::ExeOwner))
            throw std::runtime_error("the installer could not be made executable");
#endif
        // A detached process lives on when the app exits. True means only that the installer
        // started; whether it succeeded shows at the next start, when pendingInstallAtLaunch
        // compares the builds.
        if (!QProcess::startDetached(update.path, installerArguments(_folder()), QFileInfo(update.path).absolutePath()))
            throw std::runtime_error("the installer process did not start");
        co_return true;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Could not start the update: " + QString::fromUtf8(error.what());
    }
    co_return false;
}

// Returns the update to install before the normal start, or none for an ordinary start. Exceptions
// derived from std::exception are logged and also give none, so such an update error does not keep
// the app from opening.
QCoro::Task<std::optional<DesktopPendingUpdate>> DesktopUpdater::pendingInstallAtLaunch()
{
    try {
        if (pendingProvider)
            co_return pendingProvider();
        auto loadVersionTask = loadVersion();
        co_await std::move(loadVersionTask);
        // The store loads off this thread; the window paints its first frame meanwhile.
        auto prepareInstanceTask = Preferences::prepareInstance();
        co_await std::move(prepareInstanceTask);
        Preferences &prefs = Preferences::instance();
        const auto pending = _readPending(prefs);
        if (!pending)
            co_return std::nullopt;
        // An unknown build cannot show whether the update is newer, so it is dropped like one
        // already installed. With build 57 running, a record for 57 is finished and one for 58
        // goes on.
        if (build <= 0 || build >= pending->build) {
            _forgetPending(prefs, true);
            _cleanFolder();
            co_return std::nullopt;
        }
        // Counts 0 and 1 allow a launch, and launchInstaller raises the count each time. After two
        // launches that left the build unchanged, the third start reads 2 and gives up.
        if (_attemptsFor(prefs, pending->sha256) < 2) {
            auto checking = _isIntact(*pending);
            if (co_await std::move(checking))
                co_return pending;
            _forgetPending(prefs);
            co_return std::nullopt;
        }
        // Without this mark the next check would see the same offer and fetch the same installer
        // again; with it, _runCheck asks the user to install by hand.
        prefs.setString(kSkipKey, pending->sha256);
        _forgetPending(prefs, true);
        // The task is not awaited; QCoro tasks begin when called, so the clean-up runs without its
        // result being needed.
        _cleanFolder();
    } catch (const std::exception &error) {
        qDebug().noquote() << "Update at launch skipped: " + QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}

// Resets the object's memory and hooks but not Preferences, so stored records, counters and
// reminders remain for the test to clear.
void DesktopUpdater::resetForTest()
{
    state.set(DesktopUpdateState {});
    appVersion.clear();
    build = 0;
    _launchCheckScheduled = false;
    _pending.reset();
    m_checksRun = 0;
    versionSource = nullptr;
    exitProcess = nullptr;
    pendingProvider = nullptr;
    launcher = nullptr;
    stallLimitForTests.reset();
}

AppUpdateService &AppUpdateService::instance()
{
    static AppUpdateService service;
    return service;
}

// With 3 stored, an epoch of 4 purges the library and stores 4, while 3 or lower changes nothing.
// A missing value counts as 0 and a negative one is ignored.
QCoro::Task<> AppUpdateService::applyOfflineContentEpoch(Json data)
{
    const qint64 epoch = integerOf(data, "offline_content_epoch").value_or(0);
    if (epoch < 0)
        co_return;
    Preferences &prefs = Preferences::instance();
    const std::optional<qint64> stored = prefs.getInt(kEpochKey);
    // The first epoch seen is only a baseline: nothing is purged, since no rise has been observed.
    if (!stored) {
        prefs.setInt(kEpochKey, epoch);
        co_return;
    }
    if (*stored >= epoch)
        co_return;
    try {
        ControllerRegistry &registry = ControllerRegistry::instance();
        // The throw takes the same path as a failed purge, leaving the old epoch in place.
        if (!registry.isRegistered<DownloadedCoursesController>())
            throw std::runtime_error("the downloads controller is not registered");
        auto purging = registry.find<DownloadedCoursesController>()->purgeOfflineLibrary();
        co_await std::move(purging);
        // Stored only after the purge has finished. If it fails, the lower epoch remains and the
        // next check tries again; the error is logged here and does not stop the update check.
        prefs.setInt(kEpochKey, epoch);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[DesktopUpdater] offline content purge failed: " + QString::fromUtf8(error.what());
    }
}
