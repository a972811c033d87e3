#pragma once

#include "app/services/app_analytics_service.h"
#include "fake_backend.h"
#include "platform/async/fake_clock.h"
#include "platform/storage/preferences.h"
#include "platform/storage/secure_store.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// What a catalogue test stands on: a fresh preferences file (the response cache), the in-memory secure
// store, a fake clock, its own analytics instance and the recording fake backend as API base.
struct ServicesFixture {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> preferences;
    MemorySecureStore secureStore;
    FakeClock clock;
    AppAnalyticsService analytics;
    FakeBackend backend;

    ServicesFixture()
    {
        preferences = std::make_unique<Preferences>(dir.filePath(QStringLiteral("preferences.sqlite")));
        Preferences::setInstance(preferences.get());
        SecureStore::setInstance(&secureStore);
        clock.install();
        AppAnalyticsService::setInstance(&analytics);
        backend.useAsApiBase();
    }
    ~ServicesFixture()
    {
        AppAnalyticsService::setInstance(nullptr);
        Clock::setInstance(nullptr);
        SecureStore::setInstance(nullptr);
        Preferences::setInstance(nullptr);
    }
    void signIn(const QString &token = QStringLiteral("tok-1"))
    {
        secureStore.entries.insert(QStringLiteral("currentToken"), token);
    }
    // Requests to the catalogue (analytics reports left out).
    QList<RecordedRequest> apiRequests() const
    {
        QList<RecordedRequest> list;
        for (const RecordedRequest &request : backend.requests()) {
            if (!request.path.contains(QLatin1String("/app-analytics/")))
                list.append(request);
        }
        return list;
    }
};

// The headers the app set, as "name: value" lines joined by " | " (names lower case, sorted).
inline QString headerText(const RecordedRequest &request)
{
    QStringList lines;
    for (const auto &[name, value] : request.appHeaders())
        lines << QString::fromUtf8(name + ": " + value);
    return lines.join(QStringLiteral(" | "));
}

// A task started now and awaited later, so a test can move the clock while it runs.
template <typename T> class Running
{
public:
    explicit Running(QCoro::Task<T> task)
        : m_state(std::make_shared<State>())
    {
        auto wrapper = [](std::shared_ptr<State> state, QCoro::Task<T> task) -> QCoro::Task<> {
            try {
                state->value = co_await std::move(task);
            } catch (...) {
                state->error = std::current_exception();
            }
            state->done = true;
        };
        m_task.emplace(wrapper(m_state, std::move(task)));
    }
    bool done() const { return m_state->done; }
    bool waitDone(int timeoutMs = 5000) const
    {
        return QTest::qWaitFor([this] { return m_state->done; }, timeoutMs);
    }
    const std::optional<T> &value() const { return m_state->value; }
    std::exception_ptr error() const { return m_state->error; }

private:
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
    };
    std::shared_ptr<State> m_state;
    std::optional<QCoro::Task<>> m_task;
};

// One part of a multipart/form-data body.
struct FormPart {
    QByteArray disposition;
    QByteArray contentType;
    QByteArray body;
};

// The parts of a recorded multipart request, in order; empty when it is not multipart.
QList<FormPart> formParts(const RecordedRequest &request);
