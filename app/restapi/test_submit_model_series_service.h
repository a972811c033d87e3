#pragma once

#include "app/models/test_submission_model.h"
#include "app/restapi/replies/test_submission_reply.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <stdexcept>

// A submission that did not go through; the message begins "Error submitting test series: ".
class TestSubmissionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The backend did not answer a submission in the time its caller waits (the request itself goes on).
class TestSubmissionTimeout : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Sends a finished attempt straight to the backend (beside the REST client: no cache, no session
// check). Holds no state; callers may create one per submission.
class TestSubmitModelSeriesService
{
public:
    // showError: where error notices go (the app's red notice unless a test replaces it).
    explicit TestSubmitModelSeriesService(std::function<void(const QString &)> showError = {});

    // The API base address without a trailing "/".
    static QString baseUrl();

    // The reply body when the backend answers 200 with JSON; otherwise shows notices and throws
    // TestSubmissionError. Whether the attempt was accepted is the caller's reading of status_code.
    QCoro::Task<QString> submitTestSeries(TestSubmissionModel model) const;
    // The same sending, its reply read once. Waits at most limit for the answer, then throws
    // TestSubmissionTimeout ("the server did not answer within N seconds"); fails as submitTestSeries does.
    QCoro::Task<TestSubmissionReply> submitTestSeriesReply(
        TestSubmissionModel model, std::chrono::milliseconds limit) const;

private:
    std::function<void(const QString &)> m_showError;
};
