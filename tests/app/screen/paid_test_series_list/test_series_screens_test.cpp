// The series screens against the recording fake: the chain that opens a test, the notified test, a
// used-up test's result, the minute tick, held data of another package, the catalogues and grabs.

#include "phone_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/test_details_controller.h"
#include "app/screen/buy/buy_page.h"
#include "app/screen/freetest/free_test_category.h"
#include "app/screen/freetest/free_test_series_details.h"
#include "app/screen/paid_test_series_list/test_category.h"
#include "app/screen/paid_test_series_list/test_details_data_page.h"
#include "app/screen/paid_test_series_list/test_password_gate.h"
#include "app/screen/paid_test_series_list/test_series_details.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "app/theme/app_fonts.h"
#include "app/theme/lms_theme.h"
#include "app/widget/course_update_marquee.h"
#include "app/widget/notices.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/state/controller_registry.h"
#include "platform/display/screen_scale.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

const QSize kPhone(375, 812);
const QString kDetail = QStringLiteral("/api/test-package-detail-get");
const QString kAccess = QStringLiteral("/api/access-form/check");
const QString kVerify = QStringLiteral("/api/test-series-password-verify");
const QString kQuestions = QStringLiteral("/api/question-list-get");
const QString kMarquees = QStringLiteral("/api/app-marquees");
// Four days before the fake clock's 5 Jan 2026, so a test with this start is open from the
// beginning.
const char *kPast = "9:00 am, 1 Jan 2026";

// A signed-in student on a phone-sized shell with a fake clock and canned answers. A test first
// describes its packages with addPackage(), then shows a screen, which loads them through the
// recorded backend. The clock stands still until a test advances it.
struct SeriesFixture : ShellFixture {
    FakeClock clock; // 5 Jan 2026, 9:00
    // Shared with the backend's handler, which may still answer a late request while the shell is torn
    // down after this fixture's own members are gone.
    struct Served {
        // The answers by package id, in the shape of the endpoint's data: "package_detail" beside
        // "test_series".
        QHash<qint64, Json> packages;
        QHash<qint64, int> failing; // package id -> status
    };
    // Has to be declared before the two references below, which are bound to its contents: members
    // are initialised in the order of their declaration.
    std::shared_ptr<Served> served = std::make_shared<Served>();
    QHash<qint64, Json> &packages = served->packages;
    QHash<qint64, int> &failing = served->failing;

    SeriesFixture()
    {
        // The clock goes in first, so that whatever the set-up and the screens read as "now" is
        // already the fake time.
        clock.install();
        storeToken(QStringLiteral("tok-1"));
        Profile profile;
        profile.id = 42;
        profile.name = QStringLiteral("Asha Raman");
        ControllerRegistry::instance().find<UserController>()->userProfile.update(
            [profile](std::optional<Profile> &value) { value = profile; });
        ScreenScale::instance().setScreenSize(kPhone);
        root->resize(kPhone);
        // The maps are looked up when a request arrives, not when the handler is registered. A
        // test can therefore change f.packages or f.failing between two loads and the next load
        // answers accordingly.
        backend.onHandler("POST", kDetail, [served = served](const RecordedRequest &r) {
            // A request without an id reads as 0, which no test adds, and so ends in the 404
            // below.
            const qint64 id = r.json().value("id", qint64(0));
            FakeResponse response;
            // An entry in failing wins even over a package that exists. An id known to neither map
            // answers 404, the default of the lookup.
            if (served->failing.contains(id) || !served->packages.contains(id)) {
                response.status = served->failing.value(id, 404);
                response.body = QByteArray::fromStdString(envelope(response.status, nullptr, QStringLiteral("No")).dump());
                return response;
            }
            response.body = QByteArray::fromStdString(envelope(200, served->packages.value(id)).dump());
            return response;
        });
        backend.onJson("POST", kAccess, envelope(200, Json { { "can_continue", true } }));
        // The answer is fixed, so whatever password is typed passes. The tests here look at the
        // order of the steps, not at a refusal.
        backend.onJson("POST", kVerify, Json { { "status_code", 200 }, { "data", { { "verified", true } } } });
        // The three reviews differ on purpose: one is complete, one has no user and a date without
        // a time, and one has a rating of 6, above the five stars.
        backend.onJson("POST", QStringLiteral("/api/review-get"),
            envelope(200,
                Json::array({ Json { { "rating", 5 }, { "review", "Close to the real paper." }, { "created_at", "2025-03-05T10:00:00Z" },
                                  { "user", { { "name", "Kavya" } } } },
                    Json { { "rating", 4 }, { "review", "Good solutions." }, { "created_at", "2025-02-11" } },
                    Json { { "rating", 6 }, { "review", "Outside the scale." } } })));
        backend.onJson("POST", QStringLiteral("/api/live-classes"), envelope(200, Json::array()));
    }
    // The pages go first, while the clock, scale and theme they use are still in place. These are
    // shared by the whole process, so they are then reset for the next test.
    ~SeriesFixture()
    {
        nav.reset();
        // Lets the event loop run once more, so that work the pages left queued is done before the
        // clock is taken away.
        QTest::qWait(5);
        // The fake clock is a member and ends with this fixture; the global pointer must not
        // outlive it.
        Clock::setInstance(nullptr);
        ScreenScale::instance().setScreenSize(kPhone);
        LmsTheme::setActive(LmsTheme::light());
    }

    // Registers a package, replacing one with the same id. The number of tests is taken from the
    // list itself, so the two cannot disagree, and the topics answer is set for the same id.
    void addPackage(qint64 id, bool bought, const Json &tests, const Json &extra = Json::object())
    {
        Json detail { { "id", id }, { "title", "SSC GD Constable Mocks" }, { "purchase_or_not", bought },
            { "price", "499" }, { "offer_price", "249" }, { "total_assign_test", tests.size() },
            { "desc", "<p style=\"color:#123\">Full mocks with <b>solutions</b>.</p>" } };
        // Written after the defaults, so a key in extra replaces the default:
        // "purchase_restricted" is added, while "price" would be overwritten.
        for (const auto &[key, value] : extra.items())
            detail[key] = value;
        packages.insert(id, Json { { "package_detail", detail }, { "test_series", tests } });
        backend.onJson("GET", QStringLiteral("/api/package/%1/topics").arg(id),
            Json { { "status_code", 200 }, { "data", Json::array({ Json { { "id", 7 }, { "title", "Quant" }, { "status", "active" }, { "total_video", 4 }, { "total_pdf", 2 } } }) },
                { "faculty", Json::array({ Json { { "name", "Meera Iyer" }, { "subject", "Quant" } } }) } });
    }
    // Runs the progress dialog's time on the app clock until the condition holds.
    template <typename F> bool until(F done)
    {
        // At most 200 turns of 100 ms app time and 10 ms real time: 20 s on the app clock in about
        // 2 s. Both must move, as the dialog waits on the app clock while replies and events need
        // the real event loop.
        for (int i = 0; i < 200 && !done(); ++i) {
            clock.advance(100);
            QTest::qWait(10);
        }
        return done();
    }
    // Runs what is queued so far (an opening after a load waits for the next turn): a marker queued
    // now runs after it.
    bool runQueued()
    {
        bool ran = false;
        // The root is the timer's context, so the marker is dropped if the shell goes first. A
        // marker that has not run within 5 s gives false, and the caller's QVERIFY fails.
        QTimer::singleShot(0, root.get(), [&ran] { ran = true; });
        return QTest::qWaitFor([&ran] { return ran; }, 5000);
    }
    // findChildren() also finds cards on hidden tabs and on pages lying under the current one.
    // isVisible() is true only if the ancestors are visible too, so what remains is what the
    // student sees.
    QList<TestCard *> cards() const
    {
        QList<TestCard *> shown;
        for (TestCard *card : root->findChildren<TestCard *>())
            if (card->isVisible())
                shown.append(card);
        return shown;
    }
};

// By default a test that can be started at once: begun on the clock's day, with no password and no
// attempt limit. Keys in extra are written last and replace these values.
Json test(qint64 id, const char *title, const Json &extra = Json::object())
{
    Json t { { "id", id }, { "title", title }, { "no_of_question", 20 }, { "marks", 40 }, { "time", 30 },
        { "start_date_time", kPast } };
    for (const auto &[key, value] : extra.items())
        t[key] = value;
    return t;
}

// Keeps the order and the repeats of the requests, so one comparison proves which calls were made,
// in which order, and that the others were not.
QStringList pathsOf(const QList<RecordedRequest> &requests, const QStringList &wanted)
{
    QStringList out;
    for (const RecordedRequest &r : requests)
        if (wanted.contains(r.path))
            out.append(r.path);
    return out;
}

} // namespace

// Each test builds its own fixture, shows a screen and works it as a student would, by clicks,
// keys and going back. Results are read from the visible texts, the current route and the recorded
// requests. Counts of requests taken before a step show whether that step loaded something.
class TestSeriesScreensTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the tests, so the screens are measured and drawn with the app's fonts from
    // the first one on.
    void initTestCase() { AppFonts::load(); }

    void chainOpensThroughTheGatesInOrder()
    {
        SeriesFixture f;
        Json untimed = test(4107, "Protected Diagram Mock", { { "password_required", true } });
        // Removed rather than set to 0: without the field the default of 120 minutes applies,
        // while 0 would mean no limit.
        untimed.erase("time");
        f.addPackage(410, true, Json::array({ untimed }));
        // The second argument is the notified test. It brings up the Tests tab, so the card shows
        // without selectTab(), but without the third argument the test is not opened by itself and
        // waits for the click.
        auto *details = new TestSeriesDetails(410, 4107);
        f.show(details, QStringLiteral("TestSeriesDetails"));
        QTRY_COMPARE(f.cards().size(), 1);
        QVERIFY(visibleTexts(details).join(QLatin1Char('|')).contains(QStringLiteral("120 min")));
        f.cards().first()->primaryButton()->click();
        // The progress dialog runs on the app clock, so a plain QTRY wait would stand still here;
        // until() moves that clock.
        QVERIFY(f.until([&] { return f.root->findChild<_TestPasswordSheet *>() != nullptr; }));
        auto *sheet = f.root->findChild<_TestPasswordSheet *>();
        QTest::keyClicks(sheet->field(), QStringLiteral("KESTO2026"));
        // Return submits the sheet, so the field is used as from a keyboard and no button has to
        // be found.
        QTest::keyClick(sheet->field(), Qt::Key_Return);
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("TestDetailsDataPage"));
        auto *page = qobject_cast<TestDetailsDataPage *>(f.nav->currentPage());
        // The default duration must reach the page too, not just the card's text.
        QCOMPARE(page->duration, 120);
        QCOMPARE(page->attemptsLabel, QStringLiteral("Unlimited attempts"));
        QCOMPARE(page->packageTitle, QStringLiteral("SSC GD Constable Mocks"));
        // The form check for a test, then the password; no question is asked for before the page.
        QCOMPARE(pathsOf(f.backend.requests(), { kAccess, kVerify, kQuestions }), QStringList({ kAccess, kVerify }));
        const Json check = f.backend.requestsTo(kAccess).first().json();
        QCOMPARE(check.value("trigger_scope", ""), std::string("test"));
        QCOMPARE(check.value("package_type", ""), std::string("test_series"));
        // Closing the page loads the package again.
        const auto loads = f.backend.requestsTo(kDetail).size();
        // The count was taken right before going back, so the one extra load can only come from
        // the return.
        QVERIFY(f.nav->back());
        QTRY_COMPARE(f.backend.requestsTo(kDetail).size(), loads + 1);
    }

    void notifiedTestOpensOnceAndOnlyForItsPackage()
    {
        SeriesFixture f;
        f.addPackage(410, true, Json::array({ test(4101, "First"), test(4102, "Notified") }));
        // With true as the third argument the page opens the notified test by itself once the
        // package is loaded.
        auto *details = new TestSeriesDetails(410, 4102, true);
        f.show(details, QStringLiteral("TestSeriesDetails"));
        QVERIFY(f.until([&] { return f.nav->currentRouteName() == QLatin1String("TestDetailsDataPage"); }));
        QCOMPARE(qobject_cast<TestDetailsDataPage *>(f.nav->currentPage())->testId, 4102);
        // Taken after the first opening. Since an opening begins with the access check, an
        // unchanged count later proves that no second one was started.
        const auto checks = f.backend.requestsTo(kAccess).size();
        QVERIFY(f.nav->back());
        // Both the reload and the rebuilt cards are awaited first. Checking sooner would pass
        // merely because the reload had not come to the point of opening a test.
        QTRY_COMPARE(f.backend.requestsTo(kDetail).size(), 2);
        QTRY_COMPARE(f.cards().size(), 2);
        // The reload does not open it again: an opening would be queued by now and start with the
        // access check.
        QVERIFY(f.runQueued());
        QVERIFY(!Notices::isProgressOpen());
        QCOMPARE(f.backend.requestsTo(kAccess).size(), checks);
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("TestSeriesDetails"));
        // The notified test is the first card and on the Tests tab.
        QCOMPARE(details->selectedTab(), 2);
        // Test 4102 is second in the package, so a highlighted first card shows that it was moved
        // to the front.
        QVERIFY(f.cards().first()->highlighted());

        // Another package whose load fails: the one held is not shown, nothing opens, nothing to buy.
        // The failure is said with Retry, not as "No data available" (that would pass it off as a
        // package without data).
        f.failing.insert(411, 500);
        // The same notified id with another package. Package 410, which has a test 4102, was
        // loaded just before, so a page that trusted held data would find the test and open it.
        auto *other = new TestSeriesDetails(411, 4102, true);
        f.show(other, QStringLiteral("TestSeriesDetails"));
        QTRY_VERIFY(findByText(other, QStringLiteral("Could not load this test series")));
        QVERIFY(findByText(other, QStringLiteral("Retry")));
        // Gives an opening that was wrongly queued the chance to run, so that the checks after it
        // mean something.
        QVERIFY(f.runQueued());
        QVERIFY(!Notices::isProgressOpen());
        QCOMPARE(f.backend.requestsTo(kAccess).size(), checks);
        QCOMPARE(f.nav->currentPage(), other);
        QVERIFY(!findByText(other, QStringLiteral("Notified")));
        QVERIFY(!findByText(other, QStringLiteral("Buy now")));
    }

    // Follows the details page of one test through an attempt. The page stays in the stack under
    // the attempt and its result, and has to take over the new count without being built anew.
    void detailsPageShowsTheAttemptsTheBackendCountsAfterAnAttempt()
    {
        SeriesFixture f;
        // Twelve paragraphs make the page taller than the phone, so there is a scroll position to
        // keep.
        const std::string about = QStringLiteral("<p>Twenty questions from the last five papers.</p>").repeated(12).toStdString();
        f.addPackage(410, true,
            Json::array({ test(4102, "Three Tries", { { "max_attend_time", "3" }, { "user_attend_time", 0 }, { "short_desc", about } }) }));
        auto *details = new TestSeriesDetails(410);
        f.show(details, QStringLiteral("TestSeriesDetails"));
        details->selectTab(2);
        QTRY_COMPARE(f.cards().size(), 1);
        f.cards().first()->primaryButton()->click();
        QVERIFY(f.until([&] { return f.nav->currentRouteName() == QLatin1String("TestDetailsDataPage"); }));
        auto *page = qobject_cast<TestDetailsDataPage *>(f.nav->currentPage());
        QVERIFY(findByText(page, QStringLiteral("3 of 3 attempts left")));
        auto *scroll = page->findChild<QScrollArea *>();
        // The range is 0 until the page is laid out. Without this wait the offset below could be
        // 0, and comparing it at the end would prove nothing.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        const int offset = scroll->verticalScrollBar()->value();
        // Kept to compare the pointer at the end: the same widget means the page was updated in
        // place.
        QWidget *content = scroll->widget();

        // The attempt, with a dialog over it: a dialog that closes loads nothing.
        const auto loads = f.backend.requestsTo(kDetail).size();
        // An empty widget is enough for the attempt screen, as the page below reacts to the change
        // of routes and not to what the screen holds.
        f.nav->push(new QWidget, QStringLiteral("AttendTestFree"));
        auto *dialog = new QWidget;
        f.nav->openDialog(dialog);
        f.nav->closeDialog(dialog);
        // A load caused by the closed dialog might be asked for a turn later, so the queue is run
        // before the count is compared.
        QVERIFY(f.runQueued());
        QCOMPARE(f.backend.requestsTo(kDetail).size(), loads);

        // Submitted: the backend counts the attempt and the result takes the attempt's place.
        f.packages[410]["test_series"][0]["user_attend_time"] = 1;
        // The result replaces the attempt, so the details page does not come to the front here. It
        // must reload all the same, and shows 3 - 1 = 2 attempts left.
        f.nav->replace(new QWidget, QStringLiteral("ResultPage"));
        QTRY_COMPARE(f.backend.requestsTo(kDetail).size(), loads + 1);
        QTRY_VERIFY(findByText(page, QStringLiteral("2 of 3 attempts left")));
        QVERIFY(!findByText(page, QStringLiteral("3 of 3 attempts left")));

        // Back from the result: read again, the same page where the student left it.
        f.packages[410]["test_series"][0]["user_attend_time"] = 2;
        QVERIFY(f.nav->back());
        QCOMPARE(f.nav->currentPage(), page);
        QTRY_VERIFY(findByText(page, QStringLiteral("1 of 3 attempts left")));
        // One load for the submitted attempt and one for the return from the result; a third would
        // be a needless repeat.
        QCOMPARE(f.backend.requestsTo(kDetail).size(), loads + 2);
        QCOMPARE(scroll->widget(), content);
        // New contents would start at the top again, so the unchanged offset goes together with
        // the unchanged widget above.
        QCOMPARE(scroll->verticalScrollBar()->value(), offset);
    }

    void usedUpTestOpensItsResult()
    {
        SeriesFixture f;
        // The first test has used 1 of 1 and leads straight to its result. The second has 2 of 3
        // left and so gets two buttons.
        f.addPackage(410, true,
            Json::array({ test(4101, "Done", { { "attend", true }, { "max_attend_time", "1" }, { "user_attend_time", 1 } }),
                test(4102, "Again", { { "attend", true }, { "max_attend_time", "3" }, { "user_attend_time", 1 }, { "my_marks", 30 } }) }));
        auto *details = new TestSeriesDetails(410);
        f.show(details, QStringLiteral("TestSeriesDetails"));
        details->selectTab(2);
        QTRY_COMPARE(f.cards().size(), 2);
        QVERIFY(!f.cards().at(0)->secondaryButton());
        QVERIFY(f.cards().at(1)->secondaryButton()); // "Retake" with "View result" beside it
        f.cards().at(0)->primaryButton()->click();
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("ResultPage"));
        // Viewing a result is no attempt: the access check that starts an opening must not be
        // sent.
        QVERIFY(f.backend.requestsTo(kAccess).isEmpty());
        QVERIFY(f.nav->back());
        QTRY_COMPARE(f.backend.requestsTo(kDetail).size(), 2);
        QTRY_COMPARE(f.cards().size(), 2);
        // The reload on return builds the list again, and the chosen tab has to outlast it.
        QCOMPARE(details->selectedTab(), 2);
    }

    void minuteTickTurnsUpcomingStartable()
    {
        SeriesFixture f;
        // Starts at 9:05 on the clock's own day, five minutes after the fixture's 9:00.
        f.addPackage(410, true, Json::array({ test(4101, "Morning Mock", { { "start_date_time", "9:05 am, 5 Jan 2026" } }) }));
        auto *details = new TestSeriesDetails(410);
        f.show(details, QStringLiteral("TestSeriesDetails"));
        details->selectTab(2);
        QTRY_COMPARE(f.cards().size(), 1);
        QVERIFY(findByText(details, QStringLiteral("Upcoming")));
        // An upcoming card still has a working button; it explains in a dialog why the test does
        // not open. The back() below closes that dialog.
        f.cards().first()->primaryButton()->click();
        QTRY_VERIFY(findByText(f.root.get(), QStringLiteral("Test not started")));
        f.nav->back();
        const auto loads = f.backend.requestsTo(kDetail).size();
        // The ticker's first request must have gone out before it is counted. Arriving later, it
        // would look like a load caused by the tick.
        QTRY_VERIFY(!f.backend.requestsTo(kMarquees).isEmpty());
        const auto tickerLoads = f.backend.requestsTo(kMarquees).size();
        // A QPointer becomes null when its widget is deleted, so the check after the tick also
        // fails if the page rebuilt the ticker.
        QPointer<CourseUpdateMarquee> ticker = details->findChild<CourseUpdateMarquee *>();
        QVERIFY(ticker);
        // Six minutes take the clock to 9:06, past the start at 9:05, with at least one minute
        // tick on the way.
        f.clock.advance(6 * 60 * 1000);
        QTRY_VERIFY(findByText(details, QStringLiteral("Start")));
        QTRY_VERIFY(ticker && ticker->isVisible());
        // The tick loads nothing: not the package, nor the ticker's messages.
        QCOMPARE(f.backend.requestsTo(kDetail).size(), loads);
        QCOMPARE(f.backend.requestsTo(kMarquees).size(), tickerLoads);
        // The test can now be started, so it also becomes the next one offered on the page.
        auto *next = details->findChild<QWidget *>(QStringLiteral("nextUp"));
        QVERIFY(next && next->isVisibleTo(details));
    }

    void lockedPackageAndBuyBar()
    {
        SeriesFixture f;
        // Same package, not bought: the preview can be started, the other test is locked.
        f.addPackage(420, false, Json::array({ test(4201, "Preview", { { "is_free_preview", true } }), test(4202, "Paid") }));
        auto *details = new TestSeriesDetails(420);
        f.show(details, QStringLiteral("TestSeriesDetails"));
        details->selectTab(2);
        QTRY_COMPARE(f.cards().size(), 2);
        QVERIFY(findByText(details, QStringLiteral("Start free")));
        QVERIFY(findByText(details, QStringLiteral("LOCKED")));
        // The locked card answers with a dialog and not with the checkout; buying goes through the
        // bar at the foot of the page.
        f.cards().at(1)->primaryButton()->click();
        QTRY_VERIFY(findByText(f.root.get(), QStringLiteral("Please purchase this test series to attempt its tests.")));
        f.nav->back();
        QTRY_COMPARE(f.nav->currentPage(), details);
        auto *buy = findByText(details, QStringLiteral("Buy now"));
        QVERIFY(buy);
        clickWidget(buy);
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("BuyPage"));
        auto *checkout = qobject_cast<BuyPage *>(f.nav->currentPage());
        QVERIFY(checkout);
        // The checkout must be given the package's id, not that of the test tapped before.
        QCOMPARE(checkout->item.linkId, 420);
    }

    void freeSeriesRefusesOnlyWhatHasNotStarted()
    {
        SeriesFixture f;
        // Neither test is bought. One opens nearly a year after the clock's date, the other has a
        // limit of 0.
        f.addPackage(510, false,
            Json::array({ test(5101, "Later", { { "start_date_time", "9:00 am, 1 Jan 2027" } }),
                test(5102, "No attempts", { { "max_attend_time", "0" } }) }),
            Json { { "short_desc", "Two free tests." } });
        auto *details = new FreeTestSeriesDetails(510);
        f.show(details, QStringLiteral("FreeTestSeriesDetails"));
        QTRY_VERIFY(findByText(details, QStringLiteral("Two free tests.")));
        QVERIFY(!findByText(details, QStringLiteral("Buy now")));
        details->selectTab(2);
        QTRY_COMPARE(f.cards().size(), 2);
        f.cards().at(0)->primaryButton()->click();
        // The free screen says this in a passing notice, where the paid screen opens a dialog, so
        // there is nothing to close afterwards.
        QVERIFY(f.waitForNotice(QStringLiteral("Test hasn't started yet")));
        // Never attended: the limit refuses nothing here.
        f.cards().at(1)->primaryButton()->click();
        QVERIFY(f.until([&] { return f.nav->currentRouteName() == QLatin1String("TestDetailsDataPage"); }));
    }

    void paidCatalogueFilters()
    {
        SeriesFixture f;
        // One package for each case: bought, free through a hidden price in spite of its 1,499,
        // and priced but closed to buyers.
        const Json list = Json::array({ Json { { "id", 1 }, { "title", "Bought" }, { "purchase_or_not", true }, { "price", "999" }, { "offer_price", "499" } },
            Json { { "id", 2 }, { "title", "Hidden price" }, { "show_price", 0 }, { "offer_price", "1,499" } },
            Json { { "id", 3 }, { "title", "Priced" }, { "price", "1,499" }, { "offer_price", "" }, { "purchase_restricted", true } } });
        f.backend.onJson("POST", QStringLiteral("/api/all-paid-test-series-package"), envelope(200, list));
        // The title is blank on purpose: the heading then falls back to "Test series".
        auto *screen = new TestSeriesList(1, QStringLiteral("   "));
        f.show(screen, QStringLiteral("TestSeriesList"));
        QTRY_VERIFY(findByText(screen, QStringLiteral("3 series")));
        QVERIFY(findByText(screen, QStringLiteral("Test series")));
        QVERIFY(findByText(screen, QStringLiteral("Enrolment by admin only")));
        // Filter 1 keeps the bought packages, filter 2 the free ones. The package with the hidden
        // price has to appear under 2, the one at 1,499 not.
        screen->setFilter(1);
        QTRY_VERIFY(findByText(screen, QStringLiteral("1 series")));
        QVERIFY(findByText(screen, QStringLiteral("Open test series")));
        screen->setFilter(2);
        QTRY_VERIFY(findByText(screen, QStringLiteral("Hidden price")));
        QVERIFY(!findByText(screen, QStringLiteral("Priced")));
        // Another category: its list is not this one's.
        f.backend.onJson("POST", QStringLiteral("/api/all-paid-test-series-package"), envelope(500, nullptr, QStringLiteral("Down")));
        // The list of category 1 was loaded a moment ago. When category 2 fails, that list must
        // not be shown under its name.
        auto *other = new TestSeriesList(2, QStringLiteral("SSC Exams"));
        f.show(other, QStringLiteral("TestSeriesList"));
        // A server error there is a failed load, said with Retry, not "No tests available".
        QTRY_VERIFY(findByText(other, QStringLiteral("Could not load the test series")));
        QVERIFY(findByText(other, QStringLiteral("Retry")));
        QVERIFY(!findByText(other, QStringLiteral("No tests available")));
        QVERIFY(!findByText(other, QStringLiteral("Bought")));
    }

    void freeCatalogueRatings()
    {
        SeriesFixture f;
        // The server's figures for the first series, 2.0 from 9 reviews, contradict the reviews
        // sent below, so the test can tell which source was used.
        f.backend.onJson("POST", QStringLiteral("/api/all-free-test-series-package"),
            envelope(200, Json::array({ Json { { "id", 1 }, { "title", "Counted here" }, { "avg_rating", "2.0" }, { "total_review", 9 } },
                              Json { { "id", 2 }, { "title", "Server says" }, { "avg_rating", "4.1" }, { "total_review", 7 } } })));
        f.backend.onHandler("POST", QStringLiteral("/api/review-get"), [](const RecordedRequest &r) {
            FakeResponse response;
            const bool first = r.json().value("ref_id", qint64(0)) == 1;
            // Series 1 has the ratings 5, 4 and 4: 13 / 3 = 4.33, shown as "4.3" from 3 reviews.
            // Series 2 has none, and its own 4.1 from 7 stays.
            const Json reviews = first ? Json::array({ Json { { "rating", 5 } }, Json { { "rating", 4 } }, Json { { "rating", 4 } } })
                                       : Json::array();
            response.body = QByteArray::fromStdString(envelope(200, reviews).dump());
            return response;
        });
        auto *controller = ControllerRegistry::instance().find<AllTestFreePackageController>();
        auto *screen = new FreeTestPage(controller, 1, QStringLiteral("Banking"));
        f.show(screen, QStringLiteral("FreeTestPage"));
        // An answer without reviews is recorded too, so a size of 2 means both replies are in and
        // the figures are final.
        QTRY_COMPARE(controller->reviewCounts.size(), 2);
        const QList<AllTestData> shown = screen->packages();
        QCOMPARE(FreeTestPage::_ratingOf(shown[0], *controller), qMakePair(QStringLiteral("4.3"), 3));
        QCOMPARE(FreeTestPage::_ratingOf(shown[1], *controller), qMakePair(QStringLiteral("4.1"), 7));
        QTRY_VERIFY(findByText(screen, QStringLiteral("4.3")));
    }

    void longFreeListAsksTheReviewsOfTheRowsItMakes()
    {
        SeriesFixture f;
        constexpr int kSeries = 300;
        Json list = Json::array();
        // The server says 2.0 for each series while the reviews give 5.0, so a row still showing
        // "2.0" has not had its answer yet.
        for (int i = 1; i <= kSeries; ++i)
            list.push_back(Json { { "id", i }, { "title", "Series " + std::to_string(i) }, { "avg_rating", "2.0" },
                { "total_review", 1 } });
        f.backend.onJson("POST", QStringLiteral("/api/all-free-test-series-package"), envelope(200, list));
        f.backend.onJson("POST", QStringLiteral("/api/review-get"), envelope(200, Json::array({ Json { { "rating", 5 } } })));
        auto *controller = ControllerRegistry::instance().find<AllTestFreePackageController>();
        auto *screen = new FreeTestPage(controller, 1, QStringLiteral("Banking"));
        f.show(screen, QStringLiteral("FreeTestPage"));
        // The rows made show the figures counted here once they arrive; the rest of the list asks nothing.
        QTRY_VERIFY(findByText(screen, QStringLiteral("5.0")));
        QTRY_VERIFY(!findByText(screen, QStringLiteral("2.0")));
        // Requests for further rows would come a little later. Counting at once could miss them
        // and pass too easily.
        QTest::qWait(200);
        const int asked = int(f.backend.requestsTo(QStringLiteral("/api/review-get")).size());
        // Fewer than 60 of the 300 series may have asked. The exact number depends on how many
        // rows are made for the phone's height, so a bound is tested; a failure prints the count.
        QVERIFY2(asked > 0 && asked < kSeries / 5, qPrintable(QString::number(asked)));
        QVERIFY(!controller->reviewCounts.contains(kSeries));

        // Scrolled to the end, the last rows ask theirs.
        for (int i = 0; i < 60 && !controller->reviewCounts.contains(kSeries); ++i) {
            // The maximum is read again in each turn, as the range may change while rows are made.
            // With 30 ms a turn, the loop gives up after about 1.8 s.
            if (auto *scroll = qobject_cast<QScrollArea *>(screen->body()))
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QTest::qWait(30);
        }
        QVERIFY(controller->reviewCounts.contains(kSeries));
        // The jump to the end must not ask for all the rows in between either.
        QVERIFY(f.backend.requestsTo(QStringLiteral("/api/review-get")).size() < kSeries);
    }

    // Saves pictures of the series screens in both themes for looking at; nothing is compared with
    // stored images. The states come one after another in a single shell, so the order of the
    // steps matters.
    void grabs()
    {
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        for (const bool dark : { false, true }) {
            // A new fixture for each theme, so the dark run starts from an empty stack and fresh
            // answers; its end puts the light theme back.
            SeriesFixture f;
            // Set before the first screen is built, so that widgets which pick their colours on
            // construction get the right ones.
            LmsTheme::setActive(dark ? LmsTheme::dark() : LmsTheme::light());
            LmsTheme::applyTo(f.root.get(), dark ? LmsTheme::dark() : LmsTheme::light());
            const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
            const auto grab = [&](const QString &name) {
                // Waits until the shell has finished loading. A failed QVERIFY leaves just this
                // lambda: the failure is recorded, and the remaining pictures are still tried.
                QVERIFY(phoneLoadedForPicture(f.root.get()));
                QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/series_") + name + suffix + ".png"));
            };
            f.backend.onJson("POST", QStringLiteral("/api/category-get-ac-package"),
                envelope(200, Json::array({ Json { { "id", 1 }, { "title", "Banking Exams" } }, Json { { "id", 2 }, { "title", "SSC Exams" } },
                                  Json { { "id", 3 }, { "title", "Railway Exams" } } })));
            f.backend.onJson("POST", QStringLiteral("/api/all-paid-test-series-package"),
                envelope(200, Json::array({ Json { { "id", 410 }, { "title", "SSC GD Constable Mocks" }, { "purchase_or_not", true }, { "total_assign_test", 30 }, { "avg_rating", "4.5" }, { "total_review", 151 } },
                                  Json { { "id", 404 }, { "title", "IBPS PO Prelims Mocks" }, { "price", "799" }, { "offer_price", "399" }, { "total_assign_test", 25 }, { "total_pdf", 6 }, { "avg_rating", "4.6" }, { "total_review", 142 } },
                                  Json { { "id", 406 }, { "title", "RBI Assistant Test Series" }, { "purchase_restricted", true }, { "price", "699" } } })));
            f.backend.onJson("POST", QStringLiteral("/api/all-free-test-series-package"),
                envelope(200, Json::array({ Json { { "id", 501 }, { "title", "Banking Free Mock Test" }, { "total_assign_test", 2 }, { "avg_rating", "4.5" }, { "total_review", 530 } } })));
            f.show(new TestCategory, QStringLiteral("TestCategory"));
            grab(QStringLiteral("paid_categories"));
            auto *list = new TestSeriesList(1, QStringLiteral("Banking Exams"));
            f.show(list, QStringLiteral("TestSeriesList"));
            grab(QStringLiteral("paid_list_all"));
            list->setFilter(1);
            grab(QStringLiteral("paid_list_enrolled"));
            list->setFilter(2);
            grab(QStringLiteral("paid_list_free"));

            // Five cards in five states: attempts left, password, attended with marks, not started
            // and used up.
            f.addPackage(410, true,
                Json::array({ test(4101, "Full Mock Test 1", { { "max_attend_time", "3" }, { "syllabus", "https://x.example/s.pdf" }, { "total_attend_user", 1284 } }),
                    test(4102, "Protected Weekend Mock", { { "password_required", true } }),
                    test(4103, "Sectional Test: Reasoning", { { "attend", true }, { "max_attend_time", "3" }, { "user_attend_time", 1 }, { "my_marks", 28 }, { "my_rank", 12 }, { "total_attend_user", 240 } }),
                    test(4104, "Grand Mock Test (All India)", { { "start_date_time", "10:00 am, 5 Jan 2027" } }),
                    test(4105, "Untimed Practice", { { "time", 0 }, { "attend", true }, { "max_attend_time", "1" }, { "user_attend_time", 1 }, { "my_marks", 31.5 }, { "my_attempted_at", "2 Dec 2025" } }) }));
            auto *details = new TestSeriesDetails(410);
            f.show(details, QStringLiteral("TestSeriesDetails"));
            // The package must have arrived before tabs and filters are changed.
            QTRY_VERIFY(details->packageDetail());
            grab(QStringLiteral("details_overview"));
            details->selectTab(2);
            grab(QStringLiteral("details_tests"));
            details->setFilter(1);
            grab(QStringLiteral("details_tests_attempted"));
            // Back to the unfiltered list, because the two scrolled pictures need all five cards.
            details->setFilter(0);
            QVERIFY(phoneLoadedForPicture(f.root.get()));
            if (auto *page = details->findChild<QScrollArea *>(QStringLiteral("detailsPage"))) {
                const QList<TestCard *> shown = f.cards();
                // The cards are reached by number below, so a shorter list skips these pictures
                // instead of reading past its end.
                if (shown.size() >= 5) {
                    // The card's position is measured within the scrolled contents, which is the
                    // scroll value that brings its top to the top of the view.
                    page->verticalScrollBar()->setValue(shown[1]->mapTo(page->widget(), QPoint(0, 0)).y());
                    grab(QStringLiteral("details_tests_cards"));
                    page->verticalScrollBar()->setValue(shown[3]->mapTo(page->widget(), QPoint(0, 0)).y());
                    grab(QStringLiteral("details_tests_cards_end"));
                }
            }
            details->selectTab(3);
            grab(QStringLiteral("details_content"));
            details->selectTab(4);
            grab(QStringLiteral("details_leaderboard"));
            details->selectTab(5);
            grab(QStringLiteral("details_reviews"));
            details->selectTab(2);
            // Opens the test directly instead of through its card, which may lie outside the view.
            // The start in 2027 brings up the "not started" dialog, and back() closes it before
            // the next page.
            details->_openTest(TestSeries::fromJson(test(4104, "Grand Mock Test (All India)", { { "start_date_time", "10:00 am, 5 Jan 2027" } })));
            grab(QStringLiteral("dialog_not_started"));
            f.nav->back();

            f.addPackage(404, false, Json::array({ test(4041, "Free preview mock", { { "is_free_preview", true } }), test(4042, "Locked mock") }));
            auto *locked = new TestSeriesDetails(404);
            f.show(locked, QStringLiteral("TestSeriesDetails"));
            QTRY_VERIFY(locked->packageDetail());
            locked->selectTab(2);
            grab(QStringLiteral("details_not_bought"));
            locked->_openTest(TestSeries::fromJson(test(4042, "Locked mock")));
            grab(QStringLiteral("dialog_locked"));
            f.nav->back();
            // No tests and closed to buyers: this pictures the empty list together with the
            // restricted state.
            f.addPackage(406, false, Json::array(), Json { { "purchase_restricted", true } });
            auto *restricted = new TestSeriesDetails(406);
            f.show(restricted, QStringLiteral("TestSeriesDetails"));
            QTRY_VERIFY(restricted->packageDetail());
            restricted->selectTab(2);
            grab(QStringLiteral("details_restricted_empty"));

            // The paid categories used the same route earlier; setting it again gives the free
            // screen its own, shorter list.
            f.backend.onJson("POST", QStringLiteral("/api/category-get-ac-package"),
                envelope(200, Json::array({ Json { { "id", 1 }, { "title", "Banking Exams" } } })));
            f.show(new FreeTestCategory, QStringLiteral("FreeTestCategory"));
            grab(QStringLiteral("free_categories"));
            f.show(new FreeTestPage(ControllerRegistry::instance().find<AllTestFreePackageController>(), 1, QStringLiteral("Banking Exams")),
                QStringLiteral("FreeTestPage"));
            grab(QStringLiteral("free_list"));
            // The free details picture needs three kinds of card: ready, with a password and not
            // yet started.
            f.addPackage(501, false,
                Json::array({ test(5011, "Free Mock 1"), test(5012, "Free Mock 2", { { "password_required", true } }),
                    test(5013, "Free Mock 3", { { "start_date_time", "10:00 am, 5 Jan 2027" } }) }),
                Json { { "short_desc", "Two free tests with solutions." } });
            auto *free = new FreeTestSeriesDetails(501);
            f.show(free, QStringLiteral("FreeTestSeriesDetails"));
            QTRY_VERIFY(free->packageDetail());
            grab(QStringLiteral("free_details_overview"));
            free->selectTab(2);
            grab(QStringLiteral("free_details_tests"));
        }
    }
};

KESTOVAR_TEST(TestSeriesScreensTest)
#include "test_series_screens_test.moc"
