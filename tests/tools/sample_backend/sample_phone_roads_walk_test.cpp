// Phone roads against the sample academy that once ended the program: saving a lesson then leaving
// its list, going back twice from a test's result to its series, and the review prompt of a result
// page met again or swept away by the session end's return to the splash. Each road ends with the
// pages it left deleted, so a freed value still held by them shows (under AddressSanitizer at once).

#include "phone_grab_scope.h"
#include "test_registry.h"

#include "sample_academy.h"
#include "shell_fixture.h"
#include "test_helpers.h"

#include "app/context/app_layout.h"
#include "app/context/app_routes.h"
#include "app/controller/allcoursesvideocontroller/subjectwisecontroller.h"
#include "app/controller/downloads_controller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/review_prompt_service.h"
#include "app/controller/test_details_controller.h"
#include "app/desktop/auth/desktop_session_dialog.h"
#include "app/restapi/api_services.h"
#include "app/restapi/navigator_session_end_host.h"
#include "app/screen/download/download_video.h"
#include "app/screen/freetest/attend_test_free.h"
#include "app/screen/home/dashborad.h"
#include "app/screen/leaderboard/leaderboard_screen.h"
#include "app/screen/paid_courses/details_courses.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_lessons.h"
#include "app/screen/paid_test_series_list/test_details_data_page.h"
#include "app/screen/paid_test_series_list/test_series_details.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "app/screen/result/result_page.h"
#include "app/screen/test_batch_courses/subject_wise_video_test_batch.h"
#include "platform/state/controller_registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {

// The signed-in student of the sample academy on a phone-sized root, in the phone layout.
struct PhoneRoad {
    PhoneRoad() { setDesktopLayoutForTest(false); }
    ~PhoneRoad()
    {
        f.reset();
        setDesktopLayoutForTest(true);
    }

    SampleAcademy academy;
    std::unique_ptr<ShellFixture> f;
    std::unique_ptr<PhoneGrabScope> phone;

    // shell: the phone's real home shell as the first page, else a plain page in its place.
    bool start(bool shell = false)
    {
        QString error;
        if (!academy.start(0, &error)) {
            qWarning().noquote() << error;
            return false;
        }
        f = std::make_unique<ShellFixture>();
        qputenv("KESTOVAR_API_BASE", academy.apiBase().toUtf8()); // the fixture's fake puts it back
        phone = std::make_unique<PhoneGrabScope>(f->root.get(), false);
        const auto signedIn = runTask(
            ApiServices::login(QStringLiteral("asha.verma@kestovar.test"), QStringLiteral("Kestovar@2026")), 30000);
        if (!signedIn)
            return false;
        f->storeToken(toQString(signedIn->envelope().at("data").value("token", "")));
        Profile profile;
        profile.id = 1042;
        profile.name = QStringLiteral("Asha Verma");
        ControllerRegistry::instance().find<UserController>()->userProfile.update(
            [profile](std::optional<Profile> &value) { value = profile; });
        f->show(shell ? static_cast<QWidget *>(new Dashborad) : new QWidget, QStringLiteral("Dashborad"));
        if (shell) {
            // The sample academy's home offer comes up first; the student closes it.
            if (!QTest::qWaitFor([this] { return f->nav->currentRouteName() == QLatin1String("HomePopup"); }, 10000))
                return false;
            f->nav->back();
        }
        return true;
    }

    // Back, then the turns that delete what was popped.
    void back()
    {
        QVERIFY(f->nav->back());
        settle();
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTest::qWait(20);
        }
    }
};

QAbstractButton *shownButton(QWidget *root, const QString &text)
{
    QWidget *found = findByText(root, text);
    while (found && !qobject_cast<QAbstractButton *>(found))
        found = found->parentWidget();
    return qobject_cast<QAbstractButton *>(found);
}

} // namespace

class SamplePhoneRoadsWalkTest : public QObject
{
    Q_OBJECT
private slots:
    // A test batch's sub-topic: "Save for offline" on a video, one save that starts and one whose file
    // is gone from the server, then back out of the list. After a started save, Downloads is opened
    // (from the notice, or from the home shell's tab) and left at once while it still loads.
    void savingALessonThenLeaving_data()
    {
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<QString>("downloads");
        QTest::newRow("saved") << true << QString();
        QTest::newRow("failed") << false << QString();
        QTest::newRow("saved, notice to Downloads, back") << true << QStringLiteral("notice");
        QTest::newRow("saved, back, Downloads tab, back") << true << QStringLiteral("tab");
    }
    void savingALessonThenLeaving()
    {
        QFETCH(bool, fileThere);
        QFETCH(QString, downloads);
        PhoneRoad road;
        QVERIFY(road.start(downloads == QLatin1String("tab")));
        ShellFixture &f = *road.f;
        QVERIFY(DownloadsController::find());
        LessonListInputs in;
        in.packageId = 301;
        in.topicId = 30101;
        in.subTopicId = 3010101;
        in.subTopicTitle = QStringLiteral("Percentages");
        in.packageTitle = QStringLiteral("SBI PO Prelims Test Batch");
        in.topicTitle = QStringLiteral("Quantitative Aptitude");
        in.purchased = true;
        auto *list = new SubjectWiseVideoTestBatch(in);
        f.show(list, QStringLiteral("SubjectWiseVideoTestBatch"));
        QTRY_VERIFY_WITH_TIMEOUT(!list->rows().isEmpty(), 8000);
        auto *lessons = ControllerRegistry::instance().find<SubjectWiseController>();
        if (!fileThere) {
            // The files went away on the server after the list was loaded.
            for (const auto &option : LessonSaves::qualityOptions(lessons->lessons.first())) {
                for (const char *method : { "HEAD", "GET" })
                    road.academy.server().route(method, QUrl(option.second).path(),
                        [](const RouteRequest &) { return RouteResponse::bytes("gone", "text/plain", 404); });
            }
        }
        QTRY_VERIFY(list->rows().first()->saveIcon() && list->rows().first()->saveIcon()->isEnabled());
        clickWidget(list->rows().first()->saveIcon());
        QTRY_VERIFY(findByText(f.root.get(), QStringLiteral("Choose video quality")));
        const auto quality = [&f] {
            for (LearnQualityOption *option : f.root->findChildren<LearnQualityOption *>())
                if (option->isVisible() && option->accessibleName() == QLatin1String("720p"))
                    return option;
            return static_cast<LearnQualityOption *>(nullptr);
        };
        QTRY_VERIFY(quality());
        quality()->click();
        QTRY_VERIFY(shownButton(f.root.get(), QStringLiteral("Save video")));
        shownButton(f.root.get(), QStringLiteral("Save video"))->click();
        QVERIFY(f.waitForNotice(fileThere ? QStringLiteral("Download started in background. Track it from Downloads tab.")
                                          : QStringLiteral("Failed to start download: Download link returned HTTP 404."),
            10000));
        QTRY_VERIFY(!f.nav->isDialogOpen());
        if (downloads == QLatin1String("notice")) {
            QPushButton *view = scaffoldMessengerKey.currentState()->currentAction();
            QVERIFY(view);
            QCOMPARE(view->text(), QStringLiteral("View"));
            view->click();
            QCOMPARE(f.nav->currentRouteName(), QStringLiteral("DownloadVideo"));
            QCoreApplication::processEvents(); // one turn: its loads have started
            road.back();
            QCOMPARE(f.nav->currentPage(), list);
        }
        road.back();
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("Dashborad"));
        if (downloads == QLatin1String("tab")) {
            for (int round = 0; round < 3; ++round) {
                // The home tab's offer comes up again whenever home is built; close it.
                while (f.nav->isDialogOpen())
                    QVERIFY(f.nav->back());
                auto *tab = f.nav->currentPage()->findChild<QAbstractButton *>(QStringLiteral("tab4"));
                QVERIFY(tab);
                clickWidget(tab);
                QTRY_VERIFY(f.nav->currentPage()->findChild<DownloadVideo *>());
                for (int turn = 0; turn < round; ++turn) // back after 0, 1 and 2 turns of its loads
                    QCoreApplication::processEvents();
                // The shell answers back itself: Downloads gives way to the home tab.
                QVERIFY(!f.nav->back());
                PhoneRoad::settle();
                QVERIFY(!f.nav->currentPage()->findChild<DownloadVideo *>());
            }
        }
        // The lesson records the rows shared are still whole.
        for (const videocoursesmodel::Data &lesson : lessons->lessons)
            QVERIFY(!lesson.title.value_or(QString()).isEmpty());
        ControllerRegistry::instance().find<SubjectWiseController>()->lessons.clear();
        PhoneRoad::settle();
    }

    // Series, a test, its start page, answers, submit, the result, then back twice to the series.
    void seriesTestResultBackBack()
    {
        PhoneRoad road;
        QVERIFY(road.start());
        ShellFixture &f = *road.f;
        // The result asks for a review 0.9 s after it loads; on a busy machine that comes before Back, which
        // would close the question instead of the page. Answered without a dialog here (the prompt roads
        // below meet the real one).
        ReviewPromptService::setDialogRunner([](QString, QString) -> QCoro::Task<std::optional<bool>> { co_return false; });
        const auto restore = qScopeGuard([] { ReviewPromptService::setDialogRunner({}); });
        auto *series = new TestSeriesDetails(410);
        f.show(series, QStringLiteral("TestSeriesDetails"));
        QTRY_VERIFY_WITH_TIMEOUT(series->packageDetail(), 8000);
        series->selectTab(2);
        TestCard *start = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (TestCard *card : series->findChildren<TestCard *>())
                    if (card->isVisibleTo(series) && card->primaryButton()->text() == QLatin1String("Start"))
                        start = card;
                return start != nullptr;
            }(),
            8000);
        clickWidget(start->primaryButton());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TestDetailsDataPage *>(f.nav->currentPage()), 8000);
        QTRY_VERIFY(shownButton(f.nav->currentPage(), QStringLiteral("Start test")));
        shownButton(f.nav->currentPage(), QStringLiteral("Start test"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AttendTestFree *>(f.nav->currentPage()), 8000);
        auto *player = qobject_cast<AttendTestFree *>(f.nav->currentPage());
        QTRY_VERIFY_WITH_TIMEOUT(player->isReady(), 8000);
        player->_onOptionTap(QStringLiteral("B"));
        player->_goNext();
        player->_onOptionTap(QStringLiteral("A"));
        player->submitTestData(player->attempt().testId);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ResultPage *>(f.nav->currentPage()), 8000);
        auto *result = qobject_cast<ResultPage *>(f.nav->currentPage());
        QTRY_VERIFY_WITH_TIMEOUT(result->shownRank(), 8000);
        road.back();
        QTRY_VERIFY(qobject_cast<TestDetailsDataPage *>(f.nav->currentPage()));
        auto *details = ControllerRegistry::instance().find<TestDetailsController>();
        QSignalSpy reload(details, &Controller::changed);
        road.back();
        QCOMPARE(f.nav->currentPage(), series);
        // The series reloads after the test and shows its cards again.
        QTRY_VERIFY_WITH_TIMEOUT(reload.count() >= 2 && !details->isLoading, 8000);
        PhoneRoad::settle();
        QTRY_VERIFY(!series->findChildren<TestCard *>().isEmpty());
        road.back();
    }

    // A course's leaderboard tab, another tab, then back: nothing of the leaderboard stays behind.
    void courseLeaderboardGoesWithItsScreen()
    {
        PhoneRoad road;
        QVERIFY(road.start());
        ShellFixture &f = *road.f;
        const auto boards = [] {
            int count = 0;
            for (QWidget *widget : QApplication::allWidgets())
                count += qobject_cast<LeaderboardScreen *>(widget) ? 1 : 0;
            return count;
        };
        PackageDetailsInputs in;
        in.id = 101;
        in.title = QStringLiteral("SBI PO Complete Course");
        in.purchased = true;
        auto *details = new DetailsCourses(in);
        f.show(details, QStringLiteral("DetailsCourses"));
        QTRY_VERIFY_WITH_TIMEOUT(findByText(details, QStringLiteral("Leaderboard")), 8000);
        details->selectTab(5);
        QTRY_COMPARE(boards(), 1);
        details->selectTab(6);
        PhoneRoad::settle();
        details->selectTab(5);
        PhoneRoad::settle();
        details->selectTab(1);
        PhoneRoad::settle();
        QCOMPARE(boards(), 1);
        road.back();
        QCOMPARE(boards(), 0);
    }

    // The result page's review prompt shows; back closes it and the page, and the page opens again.
    void resultReviewPromptBackAndAgain()
    {
        PhoneRoad road;
        QVERIFY(road.start());
        ShellFixture &f = *road.f;
        for (int round = 0; round < 2; ++round) {
            QWidget *page = AppRoutes::build(QStringLiteral("ResultPage"),
                { { QStringLiteral("testId"), 4011 }, { QStringLiteral("packageId"), 410 },
                    { QStringLiteral("title"), QStringLiteral("SBI PO Mock Test Series 2026") },
                    { QStringLiteral("ignoreCooldown"), true } });
            QVERIFY(page);
            f.show(page, QStringLiteral("ResultPage"));
            QTRY_VERIFY_WITH_TIMEOUT(f.nav->isDialogOpen(), 20000);
            QVERIFY(f.root->findChild<QWidget *>(QStringLiteral("reviewPromptDialog")));
            road.back(); // the prompt
            QVERIFY(!f.nav->isDialogOpen());
            road.back(); // the page
        }
    }

    // The session end's return to the splash while the review prompt is open.
    void reviewPromptSweptBySessionEnd()
    {
        PhoneRoad road;
        QVERIFY(road.start());
        ShellFixture &f = *road.f;
        QWidget *page = AppRoutes::build(QStringLiteral("ResultPage"),
            { { QStringLiteral("testId"), 4011 }, { QStringLiteral("packageId"), 410 },
                { QStringLiteral("ignoreCooldown"), true } });
        QVERIFY(page);
        f.show(page, QStringLiteral("ResultPage"));
        QTRY_VERIFY_WITH_TIMEOUT(f.nav->isDialogOpen(), 20000);
        NavigatorSessionEndHost host([] { return new QWidget; }, &desktopSessionDialog);
        host.replaceAllWithSplash();
        PhoneRoad::settle();
        QCOMPARE(f.nav->depth(), 1);
        QVERIFY(!f.nav->isDialogOpen());
        QVERIFY(!f.root->findChild<QWidget *>(QStringLiteral("reviewPromptDialog")));
    }
};

KESTOVAR_TEST(SamplePhoneRoadsWalkTest)
#include "sample_phone_roads_walk_test.moc"
