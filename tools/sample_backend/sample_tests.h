#pragma once

// Online tests of the sample academy: every test series of packages.json gets the tests of
// data/tests.json (one open, one behind a password, one taken, one not open yet, one untimed) with
// bilingual questions and diagrams, a leaderboard, the access-form check (one package asks for a
// form) and submissions, remembered in memory.

#include "route_server.h"
#include "sample_practice.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class SampleTests
{
public:
    using Register = std::function<void(const QByteArray &method, const QString &path, RouteServer::Handler)>;

    // fixtures: every data file by name; packages and tests are read from it. mediaBase: the
    // server's "/storage/" address.
    SampleTests(const QHash<QString, Json> &fixtures, const QString &mediaBase, qint64 studentId);

    // Whether the signed-in student bought a package at the store: its detail then says bought.
    void setBoughtCheck(std::function<bool(qint64 packageId)> bought) { m_bought = std::move(bought); }

    // Adds the API routes through `api` (token checked) and the diagrams under /storage/tests/.
    void addRoutes(const Register &api, RouteServer &server);

    // What the student sent for a test last (official or practice): the chosen letter and the seconds
    // of each answered question, by question id.
    struct Attempt {
        QHash<qint64, QString> answers;
        QHash<qint64, qint64> seconds;
        qint64 elapsedSeconds = 0;
        bool practice = false;
    };
    std::optional<Attempt> attempt(qint64 testId) const;
    // The test's questions as they are served; an empty list for a test that does not exist.
    Json questionList(qint64 testId) const;
    // The test's record, when it exists.
    std::optional<Json> test(qint64 testId) const { return testById(testId); }

private:
    RouteResponse packageDetail(const RouteRequest &request) const;
    RouteResponse questions(const RouteRequest &request) const;
    RouteResponse verifyPassword(const RouteRequest &request) const;
    RouteResponse leaderboard(const RouteRequest &request) const;
    RouteResponse accessFormCheck(const RouteRequest &request) const;
    RouteResponse accessFormSubmit(const RouteRequest &request);
    RouteResponse submit(const RouteRequest &request);
    std::optional<Json> packageById(qint64 id) const;
    std::optional<Json> testById(qint64 testId) const;
    // The tests of a package: the shared ones, then the phone practice tests where the package has them.
    Json testsOf(qint64 packageId) const;
    bool isPhoneTest(qint64 testId) const;

    Json m_packages;
    Json m_tests;
    Json m_phoneTests; // phone_tests.json: real HTML questions with pictures for some packages
    QString m_mediaBase;
    qint64 m_studentId = 0;
    QSet<qint64> m_submitted; // tests with an official submission
    QHash<qint64, qint64> m_submissions; // official submissions per test, counted as attempts
    QHash<qint64, Attempt> m_attempts;
    QSet<qint64> m_formsDone; // gated packages whose form was accepted
    SamplePractice m_practice;
    std::function<bool(qint64)> m_bought;
};
