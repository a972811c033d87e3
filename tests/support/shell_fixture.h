#pragma once

#include "fake_backend.h"

#include "app/services/app_analytics_service.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/scaffold_messenger.h"
#include "platform/storage/preferences.h"
#include "platform/storage/secure_store.h"

#include <QTemporaryDir>
#include <QWidget>

#include <memory>

class DesktopShell;

// A signed-out app against the recording fake: temporary preferences, an in-memory secure store, the
// shared controllers registered, a 1280 × 720 root view with its navigator and notice host, and a
// backend answering the six start-up loads with empty data.
struct ShellFixture {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> prefs;
    MemorySecureStore store;
    FakeBackend backend;
    AppAnalyticsService analytics;
    std::unique_ptr<QWidget> root;
    std::unique_ptr<Navigator> nav;
    std::unique_ptr<ScaffoldMessenger> messenger;

    ShellFixture();
    ~ShellFixture();

    // The text of the floating notice on screen (empty when none).
    QString notice() const;
    // The bold title of the floating notice on screen (empty when none or untitled).
    QString noticeTitle() const;
    // Waits until a notice reading text is on screen or was shown since the last notice this found
    // (a later notice may have replaced it already).
    bool waitForNotice(const QString &text, int timeoutMs = 5000) const;
    // Every notice shown, in order.
    QStringList shownNotices;
    // The stored bearer token, if any.
    std::optional<QString> token();
    void storeToken(const QString &token);
    // Answers the start-up loads; profile with the given name, mobile and e-mail.
    void routePriming(const QString &name = QStringLiteral("Asha Raman"), const QString &mobile = QStringLiteral("9876543210"),
        const QString &email = QString());
    // Pushes a new desktop shell and waits until its start-up loads have ended.
    DesktopShell *openShell();
    // Pushes a widget as the page on top and waits until it is shown.
    void show(QWidget *page, const QString &name);

private:
    mutable qsizetype m_noticesFound = 0;
};

// Clicks a widget's centre with the left button.
void clickWidget(QWidget *widget);
Json envelope(int statusCode, const Json &data = nullptr, const std::optional<QString> &message = std::nullopt);
