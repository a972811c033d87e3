#pragma once

#include <QCoroTask>

#include <chrono>
#include <optional>

// Waits for a task (on the installed Clock) at most `limit`. On time-out the waiting stops and
// the answer is empty, but the work itself goes on to its end; its later result or error is dropped.
template<typename T>
QCoro::Task<std::optional<T>> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit);
// For tasks without a value: true when the task finished in time.
QCoro::Task<bool> withTimeout(QCoro::Task<> task, std::chrono::milliseconds limit);

// Completes after the delay on the installed Clock, or at once when that clock goes away (a test's).
QCoro::Task<> delay(std::chrono::milliseconds duration);

#include "timeout_impl.h"
