#pragma once

// The rules of a test-series package's tests, shared by the paid and the free details screens: the
// attempt rule, scores, the card's state and texts, search and filter, and the statistics block.

#include "app/models/allfreetestmodel/freetestdetailsmodel.h"
#include "app/screen/paid_test_series_list/test_widgets.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct AllPaidTestData;

namespace TestSeriesRules {

// Minutes a test without a time limit on record is run for (its card says the same).
inline constexpr qint64 defaultMinutes = 120;

bool started(const TestSeries &test);
bool attempted(const TestSeries &test);
// Whether one more attempt is allowed: no limit, or fewer used than the limit.
bool canAttempt(const TestSeries &test);
// "Unlimited attempts" or "<left> of <limit> attempts left".
QString attemptsLabel(const TestSeries &test);
// The score of an attempted test with marks on record.
std::optional<TestScoreInfo> scoreOf(const TestSeries &test);
// "No time limit" below one minute, else "<n> min" (a missing time counts as the default).
QString timeText(const TestSeries &test);
// "<questions> Q · <marks> marks · <time>".
QString shortMeta(const TestSeries &test);
// At least two digits: "01", "12", "123".
QString twoDigits(int number);

enum class Screen { paid, free };

// How one test's card looks and acts.
struct CardLook {
    TestCardState state = TestCardState::ready;
    KitIcon statusIcon;
    QString statusText;
    QColor accent;
    QString actionLabel;
    KitIcon actionIcon;
    TestActionKind kind = TestActionKind::start;
    // The tag ("FREE", "Password", "LOCKED"); empty for none.
    QString tag;
    QColor tagTint;
    QColor tagInk;
    bool showScore = false;
    // "View result" beside the main action.
    bool viewResultAction = false;
};
CardLook cardLook(const TestSeries &test, bool bought, Screen screen);

// The tests passing a search text (trimmed, case ignored, titles only) and a filter (0 all,
// 1 attempted, 2 not attempted), in package order; the notified test, when it passes, first.
QList<TestSeries> filterTests(const QList<TestSeries> &tests, const QString &search, int filter,
    std::optional<qint64> notifiedTestId = std::nullopt);

// The statistics block over a package's full list.
struct Overview {
    QList<TestStatTile> tiles;
    QStringList trendLabels;
    QList<double> trendValues;
    // The position of the next test to take in the full list.
    std::optional<int> nextUp;
};
// Empty (no tiles) for a package without tests.
Overview overview(const QList<TestSeries> &tests, int filter, bool bought);

// Whether a paid catalogue package costs nothing (no price shown, or an amount of 0 or below).
bool isFree(const AllPaidTestData &package);

} // namespace TestSeriesRules
