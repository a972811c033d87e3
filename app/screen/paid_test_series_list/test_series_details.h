#pragma once

#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_test_series_list/test_series_rules.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

class ClockTimer;
class CourseUpdateMarquee;
class GetVideoCoursesController;
class PinnedTabsPage;
class TestDetailsController;
class TestSearchField;
class QVBoxLayout;

// The details page of one test-series package: header, update ticker, tabs (Overview, Tests, Test
// content, Leaderboard, Reviews) and the tests' cards with the chain that opens a test. The paid and
// the free packages differ in texts, locks, the buy bar and how a test that has not started is
// refused; see the two screens built on it.
class TestSeriesPage : public CatalogueFrame
{
    Q_OBJECT
public:
    const qint64 packageId;
    const std::optional<qint64> testId;
    const bool openAtOnce;

    // Tab ids in the order the strip lists them.
    static QList<QPair<QString, int>> _tabs();
    int selectedTab() const { return m_selectedTab; }
    void selectTab(int tabId);
    int filterIndex() const { return m_filter; }
    void setFilter(int index);
    void setSearch(const QString &text);
    QString searchText() const { return m_search; }

    // The package detail when the held one is this screen's package.
    const PackageDetail *packageDetail() const;
    QList<TestSeries> tests() const;
    bool bought() const;

    QCoro::Task<> _openTest(TestSeries test);
    QCoro::Task<> _openResult(TestSeries test);
    QCoro::Task<> _loadTestPackage();

protected:
    TestSeriesPage(TestSeriesRules::Screen screen, qint64 packageId, std::optional<qint64> testId, bool openAtOnce,
        QWidget *parent = nullptr);
    ~TestSeriesPage() override;
    void showEvent(QShowEvent *event) override;

private:
    bool isFreeScreen() const { return m_screen == TestSeriesRules::Screen::free; }
    void _start();
    QCoro::Task<> _loadLiveClassAvailability();
    void _render();
    QWidget *_buildHeader();
    QWidget *_buildTabView();
    QWidget *_overview();
    QWidget *_testsTab();
    void _fillTests();
    QWidget *_buildTestsOverview();
    QWidget *_buildMockTestCard(const TestSeries &test);
    // Asks again for every part of the page that failed: the series, its topics, its reviews.
    void _retryFailedParts();
    // Why the topics of this series failed to load; none when they arrived.
    std::optional<QString> _topicsFailure() const;
    QWidget *_content();
    QWidget *_leaderboard();
    QWidget *_reviews();
    QWidget *_bottomBar();
    void _openDoubts();
    QCoro::Task<> _rate();
    QCoro::Task<> _gatesThenPrestart(TestSeries test);
    QCoro::Task<> _pushPrestart(TestSeries test);
    QString _packageTitle() const;
    QString _topicsKey() const;
    QString _reviewsKey() const;

    TestSeriesRules::Screen m_screen;
    TestDetailsController *m_details;
    GetVideoCoursesController *m_courses;
    ClockTimer *m_refresh = nullptr;
    bool m_liveClasses = false;
    bool m_autoOpened = false;
    bool m_started = false;
    int m_selectedTab = 0;
    QString m_search;
    int m_filter = 0;
    QList<TestSeries> m_allTests;
    enum class Shown { none, loading, failed, empty, page };
    Shown m_shown = Shown::none;
    PinnedTabsPage *m_page = nullptr;
    QPointer<QWidget> m_board;
    QPointer<CourseUpdateMarquee> m_marquee;
    // The Tests tab's parts that follow the search and the filter.
    QPointer<QVBoxLayout> m_statsHolder;
    QPointer<QVBoxLayout> m_cardsHolder;
    QPointer<QWidget> m_chips;
    QPointer<TestSearchField> m_searchField;
};

// The paid package: locks for tests not bought, the buy bar, the notified test first and opened by
// itself once it has started, and a rebuild every minute so start times take effect.
class TestSeriesDetails : public TestSeriesPage
{
    Q_OBJECT
public:
    TestSeriesDetails(qint64 packageId, std::optional<qint64> testId = std::nullopt, bool openAtOnce = false,
        QWidget *parent = nullptr);
};
