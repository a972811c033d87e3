#pragma once

// Results of the sample academy's tests: the rank reply (own result, test summary, leaderboard) and
// the solved questions of data/results.json, answered for whichever test is asked for.

#include "route_server.h"

#include <functional>

class SampleResults
{
public:
    using Register = std::function<void(const QByteArray &method, const QString &path, RouteServer::Handler)>;

    SampleResults(const Json &results, qint64 studentId, QString studentName);

    // Adds the rank and solution routes through `api` (token checked).
    void addRoutes(const Register &api) const;

    Json solution(qint64 testId) const;
    Json rank(qint64 testId) const;

private:
    Json questions(qint64 testId) const;

    Json m_results;
    qint64 m_studentId;
    QString m_studentName;
};
