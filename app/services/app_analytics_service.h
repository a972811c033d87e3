#pragma once

#include "platform/json/json.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <QCoroTask>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

class ClockTimer;
class QNetworkAccessManager;

// Tells the backend that a signed-in student uses the app: a heartbeat every 45 s, screen views and
// reports of failed requests. Events go out only while a bearer token is stored; nothing is queued or
// retried, and every failure is dropped silently.
class AppAnalyticsService : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHeartbeatInterval { 45000 };
    static constexpr std::chrono::milliseconds kScreenRepeatWindow { 20000 };
    static constexpr std::chrono::milliseconds kFailureRepeatWindow { 45000 };
    static constexpr std::chrono::milliseconds kSendTimeout { 6000 };
    // Failure reports remembered for the repeat window at most; the oldest are forgotten first.
    static constexpr qsizetype kMaxFailureKeys = 256;

    explicit AppAnalyticsService(QObject *parent = nullptr);
    ~AppAnalyticsService() override;

    // The process-wide instance, created on first use; a test may install another (not owned;
    // nullptr goes back to the process-wide one).
    static AppAnalyticsService &instance();
    static void setInstance(AppAnalyticsService *service);

    void startHeartbeat(const QString &screenName);
    // Reports a screen view unless it repeats the current screen within 20 s.
    void trackScreen(const QString &screenName, const std::optional<QString> &screenTitle = std::nullopt);
    // Reports a failed request, at most once per 45 s for the same method, endpoint, status and error.
    void trackApiRequest(qint64 durationMs, const std::optional<QString> &errorText, const QString &method,
        std::optional<int> statusCode, bool success, const QString &url);
    // Builds and sends one event; "heartbeat" and "screen_view" are single-flight (dropped while one is out).
    QCoro::Task<> sendHeartbeat(QString eventName, std::optional<QString> screenName = std::nullopt,
        std::optional<QString> screenTitle = std::nullopt, Json extra = Json::object());

    QString currentScreen() const { return m_currentScreen; }
    // Whether a heartbeat or screen view is out (the next one is dropped until it ends).
    bool isSending() const { return m_sending; }

    static QString _cleanScreenName(const QString &name);
    static QString _safeEndpoint(const QString &url);
    qsizetype failureKeyCount() const { return m_failureReportTimes.size(); }

private:
    QString _getSessionId();
    Json _getDevicePayload();
    Json _getAppVersionPayload();
    void _forgetOldFailureReports(qint64 now);

    ClockTimer *m_heartbeatTimer = nullptr;
    QHash<QString, qint64> m_failureReportTimes;
    std::optional<Json> m_devicePayload;
    std::optional<Json> m_appVersionPayload;
    std::optional<QString> m_sessionId;
    QString m_currentScreen = QStringLiteral("App");
    std::optional<qint64> m_lastScreenView;
    bool m_sending = false;
    QPointer<QNetworkAccessManager> m_network;
};
