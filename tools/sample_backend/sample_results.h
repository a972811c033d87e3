#pragma once

// Results of the sample academy's tests: the rank reply (own result, test summary, leaderboard) and
// the solved questions. A test of the sample tests is scored from what the student last sent for it
// (unanswered when nothing was sent) and placed among the names of data/results.json; any other test
// id gets the solved questions of data/results.json.

#include "route_server.h"

class SampleTests;

#include <functional>

class SampleResults
{
public:
    using Register = std::function<void(const QByteArray &method, const QString &path, RouteServer::Handler)>;

    SampleResults(const Json &results, qint64 studentId, QString studentName);

    // Adds the rank and solution routes through `api` (token checked).
    void addRoutes(const Register &api) const;
    // The tests whose questions and submitted answers are scored (not owned; may be null).
    void useAttemptsOf(const SampleTests *tests) { m_tests = tests; }

    Json solution(qint64 testId) const;
    Json rank(qint64 testId) const;

private:
    Json questions(qint64 testId) const;
    Json attemptedQuestions(qint64 testId) const;
    double negativeMark(qint64 testId) const;

    Json m_results;
    qint64 m_studentId;
    QString m_studentName;
    const SampleTests *m_tests = nullptr;
};
