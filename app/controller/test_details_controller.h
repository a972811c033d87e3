#pragma once

#include "app/models/allfreetestmodel/alltestmodel.h"
#include "app/models/allfreetestmodel/freetestdetailsmodel.h"
#include "app/models/paidtestmodel/paidalltestmodel.h"
#include "app/models/testmodel/solutionmodel.h"
#include "app/models/testmodel/testrankmodel.h"
#include "platform/json/json_fwd.h"
#include "platform/state/controller.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

// One test package (or test batch) with its tests, and whether a test's start time has passed.
class TestDetailsController : public Controller
{
    Q_OBJECT
public:
    explicit TestDetailsController(QObject *parent = nullptr);

    bool isLoading = false;
    std::optional<FreeTestDetailsModel> testDetails;
    // The package testDetails was loaded for: a screen of another package treats the record as none.
    std::optional<qint64> testDetailsPackageId;
    std::optional<QString> errorMessage;
    // Why the last test-series detail load failed, for that package; none after one that arrived.
    std::optional<QString> detailLoadFailure;
    qint64 detailFailurePackageId = 0;

    QCoro::Task<> fetchFreeTestDetailList(qint64 packageId);
    QCoro::Task<> fetchTestBatchDetailList(qint64 packageId);

    // Whether the moment of a start text such as "10:30 am, 5 Jan 2025" has passed (local time, on
    // the app clock). Any text that does not read, an unknown month name included, is not started.
    static bool isTestStarted(const QString &startText);
    // The moment of a start text, or none when it does not read.
    static std::optional<QDateTime> parseStartTime(const QString &startText);
    // 1 to 12 for the three-letter month names in any case; none for any other name.
    static std::optional<int> _getMonthNumber(const QString &monthName);
};

// The free test packages of a category, with each package's review count and mean rating.
class AllTestFreePackageController : public Controller
{
    Q_OBJECT
public:
    explicit AllTestFreePackageController(QObject *parent = nullptr);

    bool isLoading = false;
    QList<AllTestData> allTestList;
    // The category allTestList was loaded for.
    std::optional<qint64> allTestListCategoryId;
    // Why the list of listFailureOf failed to load; none when the backend answered.
    std::optional<QString> listFailure;
    std::optional<qint64> listFailureOf;
    QMap<qint64, double> averageRatings;
    QMap<qint64, qint64> reviewCounts;

    // How many review requests run at once, and how many asked may wait their turn: a fling asks for
    // every row it passes, and only the rows asked last are still in view.
    static constexpr int kReviewRequests = 4;
    static constexpr int kReviewsWaiting = 16;

    QCoro::Task<> fetchAllTestSeriesList(qint64 categoryId);
    // Asks the reviews of one series, once per list loaded: the screen asks for the rows it makes, so
    // a list of thousands costs the requests of what is seen. Started from the next turn, the series
    // asked last first; one pushed out of the waiting ones is forgotten (its row asks again when made).
    void fetchReviewsOf(qint64 packageId);
    QCoro::Task<> _fetchReviewForTest(qint64 packageId);

private:
    void _startReviews();
    QCoro::Task<> _runReviews(qint64 packageId);

    QSet<qint64> m_reviewsAsked;
    QList<qint64> m_reviewsWaiting;
    int m_reviewsRunning = 0;
    bool m_reviewsStartPending = false;
};

// The paid test packages of a category, answered from the response cache and refreshed behind.
class AllPaidTestPackageController : public Controller
{
    Q_OBJECT
public:
    explicit AllPaidTestPackageController(QObject *parent = nullptr);

    bool isLoading = true;
    QList<AllPaidTestData> paidTestList;
    // The category paidTestList was loaded for.
    std::optional<qint64> paidTestListCategoryId;
    // Why the last list fetch failed, and for which category; none after one that arrived.
    std::optional<QString> paidTestListFailure;
    qint64 paidTestListFailureCategoryId = 0;

    QCoro::Task<> fetchAllPaidTestSeriesList(qint64 categoryId, bool forceRefresh = false);
    void _applyPayload(const Json &envelope);

private:
    // What _applyPayload reads, touching nothing else (it runs on a pool thread).
    static QList<AllPaidTestData> _readPayload(const Json &envelope);
    void _take(QList<AllPaidTestData> list);
    QCoro::Task<> _onBackgroundRefresh(qint64 categoryId, std::shared_ptr<const Json> fresh);
};

// The solved attempt of one test and the language its solutions are shown in.
class SolutionController : public Controller
{
    Q_OBJECT
public:
    explicit SolutionController(QObject *parent = nullptr);

    std::optional<SolutionModel> solutionModel;
    bool isLoading = false;
    QString selectedLanguage = QStringLiteral("English");

    QCoro::Task<> fetchTestSolutionResult(qint64 testId);
    void changeLanguage(const QString &language);
    // The test solutionModel was fetched for (screens of another test treat the record as none).
    std::optional<qint64> solutionTestId() const { return m_testId; }

private:
    // The test whose solution solutionModel holds.
    std::optional<qint64> m_testId;
};

// The rank, leaderboard and own result of one test.
class TestRankResultController : public Controller
{
    Q_OBJECT
public:
    explicit TestRankResultController(QObject *parent = nullptr);

    bool isLoading = false;
    // The last fetch ended without a readable reply (the screen offers Retry).
    bool loadFailed = false;
    // Why, in words; none after a load that arrived.
    std::optional<QString> loadFailure;
    std::optional<TestRankModel> rankModel;

    QCoro::Task<> fetchTestRankResult(qint64 testId);
    // The test rankModel was fetched for (screens of another test treat the record as none).
    std::optional<qint64> rankTestId() const { return m_testId; }

private:
    // The test whose rank rankModel holds.
    std::optional<qint64> m_testId;
};
