/*
 * Shows a package's tests as a column of cards read from the shared TestDetailsController. The
 * constructor starts the fetch, and every change signal from the controller makes the column be
 * thrown away and built anew, so the widget holds no copy of the tests itself. A tap goes through
 * the access-form gate, then the password gate, and last pushes the page built by prestartPage;
 * each stage is handed the next as a callback and so decides whether it runs.
 */
#include "app/screen/paid_test_series_list/test_series_road.h"

#include "app/controller/test_details_controller.h"
#include "app/screen/access_forms/access_form_gate.h"
#include "app/screen/home/home_style.h"
#include "app/screen/paid_test_series_list/test_details_data_page.h"
#include "app/screen/paid_test_series_list/test_password_gate.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "app/theme/app_color.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/label.h"
#include "platform/state/controller_registry.h"
#include "platform/state/navigator.h"

#include <QPointer>
#include <QVBoxLayout>

TestSeriesRoad::TestSeriesRoad(qint64 packageId, QWidget *parent)
    : QWidget(parent)
    , packageId(packageId)
    , _list(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("testSeriesRoad"));
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(10);
    // Connected before the fetch starts, so a change signalled during the fetch call itself is not
    // missed. Without a registered controller the widget still builds and shows the empty text.
    if (auto *details = ::find<TestDetailsController>()) {
        connect(details, &Controller::changed, this, [this] { _rebuild(); });
        details->fetchFreeTestDetailList(packageId);
    }
    _rebuild();
}

QWidget *TestSeriesRoad::prestartPage(const TestSeries &test, qint64 packageId, const QString &packageTitle)
{
    // A missing, blank or "unlimited" limit, in any letter case, reads as "Unlimited attempts";
    // otherwise the trimmed text is used as it stands, so " 3 " becomes "3 attempts allowed".
    const QString attempts = test.max_attend_time && !test.max_attend_time->trimmed().isEmpty()
            && test.max_attend_time->trimmed().toLower() != QLatin1String("unlimited")
        ? test.max_attend_time->trimmed() + QStringLiteral(" attempts allowed")
        : QStringLiteral("Unlimited attempts");
    return new TestDetailsDataPage(test.id.value_or(0), int(test.time.value_or(120)), test.per_question_mark.value_or(1),
        test.negative_mark.value_or(QStringLiteral("0")), test.title.value_or(QStringLiteral("Mock Test")),
        test.short_desc, int(test.no_of_question.value_or(0)), int(test.marks.value_or(0)), packageId, packageTitle,
        attempts, test.total_attend_user);
}

QCoro::Task<> TestSeriesRoad::_open(TestSeries test)
{
    QString packageTitle;
    if (auto *details = ::find<TestDetailsController>()) {
        if (details->testDetails && details->testDetails->data && details->testDetails->data->package_detail)
            packageTitle = details->testDetails->data->package_detail->title.value_or(QString());
    }
    // Copied to a local so that the callbacks capture values and not this widget; they can then
    // run after a gate has waited, even if the list is gone by then.
    const qint64 packageId = this->packageId;
    const std::function<void()> openPage = [test, packageId, packageTitle] {
        if (Navigator *navigator = Navigator::instance())
            navigator->push(prestartPage(test, packageId, packageTitle), QStringLiteral("TestDetailsDataPage"));
    };
    const bool protectedTest = test.password_required;
    const qint64 testId = test.id.value_or(0);
    const QString title = test.title.value_or(QStringLiteral("Mock Test"));
    // The password gate is wrapped inside the callback of the access-form gate, which fixes their
    // order: the password stage cannot begin until the form stage lets the user through.
    std::function<void()> onAllowed
        = [openPage, protectedTest, testId, title] { TestPasswordGate::openIfAllowed(openPage, protectedTest, testId, title); };
    auto gating = AccessFormGate::openIfAllowed(
        std::move(onAllowed), packageId, QStringLiteral("test_series"), QStringLiteral("test"));
    co_await std::move(gating);
}

void TestSeriesRoad::_rebuild()
{
    while (QLayoutItem *item = _list->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // deleteLater waits for the event loop, so the old card is hidden at once to keep it
            // from showing beside the new ones. The layout item is separate from its widget and,
            // once taken out, has to be deleted here.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    auto *details = ::find<TestDetailsController>();
    QList<TestSeries> tests;
    if (details && details->testDetails && details->testDetails->data && details->testDetails->data->test_series)
        tests = *details->testDetails->data->test_series;
    if (tests.isEmpty()) {
        const bool loading = details && details->isLoading;
        _list->addWidget(kitLabel(loading ? QStringLiteral("Loading tests...") : QStringLiteral("No tests in this series yet."),
            homeFont(500, AppColor::textSecondaryColor(), 13)));
        return;
    }
    QPointer<TestSeriesRoad> self(this);
    for (const TestSeries &test : std::as_const(tests)) {
        TestCard::Inputs in;
        in.title = test.title.value_or(QStringLiteral("Mock Test"));
        in.state = test.is_start.value_or(true) ? TestCardState::ready : TestCardState::upcoming;
        // A missing time counts as 120 minutes, while a stored 0 gives "No time limit".
        const qint64 minutes = test.time.value_or(120);
        in.meta = { TestMeta { KitIcon(IconName::quiz), QString::number(test.no_of_question.value_or(0)) + QStringLiteral(" questions") },
            TestMeta { KitIcon(IconName::timer), minutes < 1 ? QStringLiteral("No time limit") : QString::number(minutes) + QStringLiteral(" min") } };
        if (test.password_required)
            in.badgeText = QStringLiteral("Password");
        in.primaryLabel = QStringLiteral("Start");
        in.primaryIcon = KitIcon(IconName::playArrow);
        // The card keeps its own copy of the test, since the local list ends with this method, and
        // the guarded pointer turns a tap into nothing once the road is destroyed.
        in.onTap = [self, test] {
            if (self)
                self->_open(test);
        };
        auto *card = new TestCard(in);
        card->setAccessibleName(in.title);
        _list->addWidget(card);
    }
}
