#pragma once

#include "platform/json/json_fwd.h"
#include "platform/state/observable.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class Preferences;
class QNetworkAccessManager;

enum class DesktopUpdateStage { idle, checking, upToDate, downloading, ready, installing, failed };

// What the updater shows; every publication is a new state and notifies the watchers.
struct DesktopUpdateState {
    DesktopUpdateStage stage = DesktopUpdateStage::idle;
    QString version;
    qint64 build = 0;
    QString message;
    bool required = false;
    qint64 received = 0;
    qint64 total = 0;
    bool showPrompt = false;
    QString error;

    DesktopUpdateState copyWith(
        std::optional<qint64> received = std::nullopt, std::optional<bool> showPrompt = std::nullopt) const;
    double progress() const;
    bool operator==(const DesktopUpdateState &) const = default;
};

// A downloaded and verified installer waiting to run.
struct DesktopPendingUpdate {
    QString version;
    qint64 build = 0;
    QString sha256;
    qint64 size = 0;
    QString path;
    QString message;
    bool required = false;
    int remindersPerDay = 1;

    Json toJson() const;
    // None unless the record is whole: a 64-digit lower-case hash, a path, build and size above 0.
    static std::optional<DesktopPendingUpdate> fromJson(const Json &json);
    bool operator==(const DesktopPendingUpdate &) const = default;
};

// A failure whose sentence the user reads as it is.
class _UpdateError : public std::runtime_error
{
public:
    explicit _UpdateError(const QString &message)
        : std::runtime_error(message.toStdString())
        , message(message)
    { }
    const QString message;
};

// The accepted offer of a policy reply.
struct _Offer {
    QString version;
    qint64 build = 0;
    QUrl url;
    QString sha256;
    qint64 size = 0;
    QString message;
    bool required = false;
    int remindersPerDay = 1;

    QString safeVersion() const;
    DesktopPendingUpdate toPending(const QString &path) const;
};

// The process-wide self-updater: asks the backend's update policy once per process, downloads and
// verifies the installer, keeps it as the pending update and runs it at once or at the next start.
class DesktopUpdater
{
public:
    static DesktopUpdater &instance();

    static constexpr qint64 maxInstallerBytes = 314572800;
    static constexpr std::chrono::seconds launchCheckDelay { 5 };
    static constexpr std::chrono::seconds policyLimit { 10 };
    static constexpr std::chrono::seconds connectLimit { 20 };
    static constexpr std::chrono::seconds stallLimit { 60 };
    static constexpr std::chrono::milliseconds progressInterval { 200 };
    static constexpr std::chrono::milliseconds launchWait { 1200 };

    Observable<DesktopUpdateState> state;
    QString appVersion;
    qint64 build = 0;

    QCoro::Task<> loadVersion();
    void checkAfterLaunch();
    QCoro::Task<> check(bool manual = false);
    void later();
    QCoro::Task<> installNow();
    QCoro::Task<bool> launchInstaller(DesktopPendingUpdate update);
    QCoro::Task<std::optional<DesktopPendingUpdate>> pendingInstallAtLaunch();
    // Opens the ready card again (the sidebar and the profile card).
    void openPrompt();
    // Active lesson video downloads of the downloads controller; 0 when it is not registered.
    int activeVideoDownloads() const;

    // The update folder under the temporary folder.
    static QString _folder();
    // The installer's silent switches, in order, for the given update folder.
    static QStringList installerArguments(const QString &folder);
    static QString sha256OfFileSync(const QString &path);
    static QCoro::Task<QString> sha256OfFile(QString path);

    QCoro::Task<Json> _fetchPolicy();
    std::optional<_Offer> _offerFrom(const Json &data) const;
    bool _isTrustedDownload(const QUrl &url) const;
    QCoro::Task<DesktopPendingUpdate> _download(_Offer offer, Preferences &prefs);
    QCoro::Task<> _cleanFolder(QSet<QString> keep = {});
    QCoro::Task<bool> _isIntact(DesktopPendingUpdate update);
    std::optional<DesktopPendingUpdate> _readPending(Preferences &prefs) const;
    void _savePending(Preferences &prefs, const DesktopPendingUpdate &update);
    void _forgetPending(Preferences &prefs, bool clearAttempts = false);
    int _attemptsFor(Preferences &prefs, const QString &sha256) const;
    bool _mayPrompt(int limit);
    const std::optional<DesktopPendingUpdate> &pending() const { return _pending; }

    // The policy address: the backend's base followed by "app-update-policy".
    static QUrl policyUrl();

    // Test hooks: the installed version and build instead of the program's; the end of the process
    // after a started installer (QCoreApplication::exit(0) by default); shorter transfer limits.
    std::function<std::pair<QString, QString>()> versionSource;
    std::function<void()> exitProcess;
    std::optional<std::chrono::milliseconds> stallLimitForTests;
    // Start-up tests replace the gate's answer and the launch.
    std::function<std::optional<DesktopPendingUpdate>()> pendingProvider;
    std::function<bool(const DesktopPendingUpdate &)> launcher;
    int scheduledChecks() const { return _launchCheckScheduled ? 1 : 0; }
    int checksRun() const { return m_checksRun; }
    void resetForTest();

private:
    DesktopUpdater();
    QCoro::Task<> _runCheck(bool manual);
    QCoro::Task<> _offer(bool manual);
    DesktopUpdateState _stateFor(
        const DesktopPendingUpdate &update, DesktopUpdateStage stage, bool showPrompt = false) const;
    void _fail(const QString &sentence);
    void _failUnexpected(const QString &what);
    void _publish(const DesktopUpdateState &next);
    QNetworkAccessManager &_network();
    void _endProcess();

    bool _launchCheckScheduled = false;
    std::optional<DesktopPendingUpdate> _pending;
    int m_checksRun = 0;
    QPointer<QNetworkAccessManager> m_network;
};

// Applies the backend's offline-content epoch: a rise wipes the offline library once.
class AppUpdateService
{
public:
    static AppUpdateService &instance();
    QCoro::Task<> applyOfflineContentEpoch(Json data);
};

// Megabytes of a byte count: one decimal below 10, none from 10 on.
QString _mb(qint64 bytes);
// The percent of a state's progress, rounded half away from zero.
int desktopUpdatePercent(const DesktopUpdateState &state);
