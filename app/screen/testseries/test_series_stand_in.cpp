#include "app/screen/testseries/test_series_stand_in.h"

#include "app/context/app_layout.h"
#include "app/screen/paid_test_series_list/test_series_road.h"

#include <QVBoxLayout>

namespace {

// For package 12, test 5 and openAtOnce the text is "Test series 12, test 5, opened at once".
QString seriesDetails(qint64 packageId, std::optional<qint64> testId, bool openAtOnce)
{
    QString text = QStringLiteral("Test series %1").arg(packageId);
    if (testId)
        text += QStringLiteral(", test %1").arg(*testId);
    if (openAtOnce)
        text += QStringLiteral(", opened at once");
    return text;
}

} // namespace

TestSeriesDetails::TestSeriesDetails(qint64 package, std::optional<qint64> test, bool open, QWidget *parent)
    : ScreenStandIn(QStringLiteral("TestSeriesDetails"), seriesDetails(package, test, open), parent)
    , packageId(package)
    , testId(test)
    , openAtOnce(open)
{
    // Until the full screen is built, the phone layout lists the package's tests so one can be taken.
    if (!isDesktopLayout()) {
        if (auto *column = qobject_cast<QVBoxLayout *>(layout()))
            column->insertWidget(2, new TestSeriesRoad(package));
    }
}

TestCategory::TestCategory(QWidget *parent)
    : ScreenStandIn(QStringLiteral("TestCategory"), QStringLiteral("Test series categories"), parent)
{ }
