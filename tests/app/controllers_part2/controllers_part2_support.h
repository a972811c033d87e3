#pragma once

#include "app/controller/controller_support.h"
#include "app/services/app_analytics_service.h"
#include "fake_backend.h"
#include "platform/async/fake_clock.h"
#include "platform/state/controller_registry.h"
#include "platform/storage/preferences.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/standard_folders.h"
#include "test_helpers.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// What a controller test stands on: fresh preferences and folders in a temporary folder, the
// in-memory secure store with a token, a fake clock, the recording fake backend as API base, and the
// error notices collected. Installed for the fixture's lifetime.
struct ControllerFixture {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> preferences;
    MemorySecureStore secureStore;
    FakeClock clock;
    AppAnalyticsService analytics;
    FakeBackend backend;
    QStringList errors;

    ControllerFixture()
    {
        preferences = std::make_unique<Preferences>(dir.filePath(QStringLiteral("preferences.sqlite")));
        Preferences::setInstance(preferences.get());
        StandardFolders::setRoot(dir.filePath(QStringLiteral("root")));
        SecureStore::setInstance(&secureStore);
        secureStore.entries.insert(QStringLiteral("currentToken"), QStringLiteral("tok-1"));
        clock.install();
        AppAnalyticsService::setInstance(&analytics);
        backend.useAsApiBase();
        ControllerSupport::setNoticeRecorder([this](const QString &kind, const QString &text) {
            if (kind == QLatin1String("error"))
                errors << text;
        });
    }
    ~ControllerFixture()
    {
        ControllerSupport::setNoticeRecorder(nullptr);
        AppAnalyticsService::setInstance(nullptr);
        Clock::setInstance(nullptr);
        SecureStore::setInstance(nullptr);
        StandardFolders::setRoot(QString());
        Preferences::setInstance(nullptr);
        ControllerRegistry::instance().reset();
    }

    // An envelope reply body {status, status_code, data, message}.
    static Json envelope(int statusCode, Json data, const QString &message = QStringLiteral("ok"))
    {
        Json body = Json::object();
        body["status"] = statusCode == 200;
        body["status_code"] = statusCode;
        body["data"] = std::move(data);
        body["message"] = message.toStdString();
        return body;
    }
};

// Runs a task without a value to its end; false when it did not finish in time.
inline bool runToEnd(QCoro::Task<> task, int timeoutMs = 10000)
{
    auto wrapper = [](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await std::move(inner);
        co_return true;
    };
    return runTask(wrapper(std::move(task)), timeoutMs).value_or(false);
}
