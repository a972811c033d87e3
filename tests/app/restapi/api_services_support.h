#pragma once

#include "api_test_support.h"

#include <QCoroTask>
#include <QTest>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// The catalogue tests' fixture: the shared one, plus the requests it sent to the catalogue.
struct ServicesFixture : ApiFixture {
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
