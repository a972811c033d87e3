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

#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// What a controller or service test stands on: fresh preferences and folders in a temporary folder,
// the in-memory secure store with a token, a fake clock, the recording fake backend as API base and
// the notices the controllers show. Installed for the fixture's lifetime.
struct ControllerFixture {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> preferences;
    MemorySecureStore secureStore;
    FakeClock clock;
    AppAnalyticsService analytics;
    FakeBackend backend;
    QStringList errors;
    int closeProgressCount = 0;

    ControllerFixture()
    {
        StandardFolders::setRoot(dir.path());
        preferences = std::make_unique<Preferences>(dir.filePath(QStringLiteral("preferences.sqlite")));
        Preferences::setInstance(preferences.get());
        SecureStore::setInstance(&secureStore);
        secureStore.entries.insert(QStringLiteral("currentToken"), QStringLiteral("tok-1"));
        clock.install();
        AppAnalyticsService::setInstance(&analytics);
        backend.useAsApiBase();
        const auto record = [this](const QString &kind, const QString &text) {
            if (kind == QLatin1String("error"))
                errors.append(text);
            else if (kind == QLatin1String("closeProgress"))
                ++closeProgressCount;
        };
        ControllerSupport::setNoticeRecorder(record);
    }
    ~ControllerFixture()
    {
        ControllerSupport::setNoticeRecorder(nullptr);
        AppAnalyticsService::setInstance(nullptr);
        Clock::setInstance(nullptr);
        SecureStore::setInstance(nullptr);
        Preferences::setInstance(nullptr);
        StandardFolders::setRoot(QString());
        ControllerRegistry::instance().reset();
    }

    static Json ok(Json data)
    {
        return Json { { "status", true }, { "status_code", 200 }, { "data", std::move(data) }, { "message", "ok" } };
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
    static Json failure(int code, const char *message)
    {
        return Json { { "status", false }, { "status_code", code }, { "data", nullptr }, { "message", message } };
    }
    // Answers path with the envelope built from the request's JSON body.
    void route(const QString &path, std::function<Json(const Json &body)> reply,
        std::chrono::milliseconds delay = std::chrono::milliseconds(0))
    {
        backend.onHandler("*", path, [reply, delay](const RecordedRequest &request) {
            FakeResponse response = FakeResponse::json(reply(request.json()));
            response.delay = delay;
            return response;
        });
    }
};

// Spins the event loop until done() or the limit (real time).
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QTest::qWait(5);
    return done();
}

// Runs a task without a value to its end; false when it took longer than the limit.
inline bool finish(QCoro::Task<> task, int timeoutMs = 5000)
{
    auto wrapped = [](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await std::move(inner);
        co_return true;
    };
    return runTask(wrapped(std::move(task)), timeoutMs).value_or(false);
}

// The same with the longer limit the download and chat tests need.
inline bool runToEnd(QCoro::Task<> task, int timeoutMs = 10000)
{
    return finish(std::move(task), timeoutMs);
}
