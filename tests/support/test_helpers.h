#pragma once

#include <QColor>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>
#include <stdexcept>

// Runs a task to completion on the event loop. Answers nothing when it takes longer than the limit;
// the task then goes on in the background and may finish later without harm.
template <typename T> std::optional<T> runTask(QCoro::Task<T> task, int timeoutMs = 5000)
{
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    auto wrapper = [](std::shared_ptr<State> state, QCoro::Task<T> task) -> QCoro::Task<> {
        try {
            state->value = co_await std::move(task);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    };
    auto running = wrapper(state, std::move(task));
    QElapsedTimer timer;
    timer.start();
    while (!state->done && timer.elapsed() < timeoutMs)
        QTest::qWait(5);
    if (state->error)
        std::rethrow_exception(state->error);
    return state->value;
}

// Runs a task to its end and answers its value; throws when it takes longer than the limit.
template <typename T> T runOrThrow(QCoro::Task<T> task, int timeoutMs = 20000)
{
    std::optional<T> result = runTask(std::move(task), timeoutMs);
    if (!result)
        throw std::runtime_error("the task did not finish");
    return std::move(*result);
}

// The same for a task without a value.
inline void finishOrThrow(QCoro::Task<> task, int timeoutMs = 20000)
{
    auto wrapped = [](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await std::move(inner);
        co_return true;
    };
    runOrThrow(wrapped(std::move(task)), timeoutMs);
}

// The picture as PNG bytes.
QByteArray pngBytes(const QImage &image);
// A PNG picture of a diagonal gradient between two colours: a cover image for the fake to serve.
QByteArray gradientPng(const QSize &size, const QColor &from, const QColor &to);

// The folder for pictures taken for a look by eye (KESTOVAR_GRAB_DIR), created; empty when unset.
QString grabFolder();

// Every visible text (labels, buttons, accessible names) below a widget, in tree order.
QStringList visibleTexts(const QWidget *root);

// The first visible widget below root whose text or accessible name equals text.
QWidget *findByText(const QWidget *root, const QString &text);

// A symbolic link planted at a temporary file's name, leading out of the folder under test: to a file
// holding known bytes (live) or to a name that does not exist (dangling).
class PlantedLink
{
public:
    PlantedLink(const QString &at, bool dangling);
    bool isPlanted() const { return m_planted; }
    // Nothing outside changed: the live target keeps its bytes, the dangling target stays absent.
    bool outsideUnchanged() const;

private:
    QTemporaryDir m_outside;
    QString m_target;
    bool m_dangling = false;
    bool m_planted = false;
};

class QTextEdit;
// How many laid-out lines of a text view show no dark pixel where the view draws them, in a grab of
// the view as the screen shows it (style sheet included): 0 when every line can be read.
int linesWithoutInk(QTextEdit *view);
