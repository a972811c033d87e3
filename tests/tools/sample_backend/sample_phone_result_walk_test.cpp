// The phone road after a test against the sample academy: the submitted attempt's result page and
// leaderboard, the solutions with their times, a whole practice round that leaves the first result as
// it was.

#include "phone_grab_scope.h"
#include "test_registry.h"

#include "sample_academy.h"
#include "shell_fixture.h"
#include "test_helpers.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/review_prompt_service.h"
#include "app/controller/test_details_controller.h"
#include "app/restapi/api_services.h"
#include "app/screen/freetest/attend_test_free.h"
#include "app/screen/result/result_page.h"
#include "app/screen/result/view_solution.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"
#include "platform/display/screen_scale.h"

#include <QAbstractButton>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QPointer>
#include <QTest>

namespace {

// The text of a PDF (empty when pdftotext cannot run).
QString pdfText(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class SamplePhoneResultWalkTest : public QObject
{
    Q_OBJECT
private slots:
    void attemptResultSolutionsPracticeAndReport()
    {
        SampleAcademy academy;
        QString error;
        QVERIFY2(academy.start(0, &error), qPrintable(error));
        ShellFixture f;
        qputenv("KESTOVAR_API_BASE", academy.apiBase().toUtf8()); // the fixture's fake puts it back
        PhoneGrabScope phone(f.root.get(), false);
        const auto signedIn = runTask(
            ApiServices::login(QStringLiteral("asha.verma@kestovar.test"), QStringLiteral("Kestovar@2026")), 30000);
        QVERIFY(signedIn);
        f.storeToken(toQString(signedIn->envelope().at("data").value("token", "")));
        Profile profile;
        profile.id = 1042;
        profile.name = QStringLiteral("Asha Verma");
        ControllerRegistry::instance().find<UserController>()->userProfile.update(
            [profile](std::optional<Profile> &value) { value = profile; });
        QStringList opened;
        ExternalOpener::setLauncher([&opened](const QUrl &url) {
            opened << url.toLocalFile();
            return true;
        });
        // The result page asks for a review 0.9 s after it loads, covered or not: on a busy machine that
        // is in the middle of the practice round. The walk answers it without a dialog, so every dialog
        // it meets is its own.
        int reviewPrompts = 0;
        ReviewPromptService::setDialogRunner([&reviewPrompts](QString, QString) -> QCoro::Task<std::optional<bool>> {
            ++reviewPrompts;
            co_return false;
        });
        const auto restore = qScopeGuard([] {
            ReviewPromptService::setDialogRunner({});
            ExternalOpener::setLauncher({});
        });

        // Question 1 right (b), question 2 wrong (a), the rest left.
        f.show(new QWidget, QStringLiteral("/detail"));
        auto *player = new AttendTestFree(AttemptArguments {
            4011, 10, QStringLiteral("0.25"), 1, QStringLiteral("English"), 401, QStringLiteral("Full Mock Test 1") });
        f.show(player, QStringLiteral("AttendTestFree"));
        QTRY_VERIFY_WITH_TIMEOUT(player->isReady(), 8000);
        player->_onOptionTap(QStringLiteral("B"));
        player->_goNext();
        player->_onOptionTap(QStringLiteral("A"));
        player->submitTestData(4011);

        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ResultPage *>(f.nav->currentPage()), 8000);
        auto *page = qobject_cast<ResultPage *>(f.nav->currentPage());
        QTRY_VERIFY_WITH_TIMEOUT(page->shownRank() && page->shownSolution(), 8000);
        page->finishAnimations();
        const MyDetail mine = *page->shownRank()->data->my_detail;
        QCOMPARE(mine.correct, std::optional<qint64>(1));
        QCOMPARE(mine.in_correct, std::optional<qint64>(1));
        QCOMPARE(ResultRules::formatScore(ResultRules::score(mine)), QStringLiteral("0.75"));
        QCOMPARE(page->findChild<ResultRing *>()->percentText(), QStringLiteral("50%"));
        const QString folder = grabFolder();
        if (!folder.isEmpty()) {
            QVERIFY(phoneLoadedForPicture(f.root.get()));
            QVERIFY(f.root->grab().save(folder + QStringLiteral("/walk_phone_result.png")));
        }
        page->selectView(1);
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("yourRankCard")));
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("podium")));
        page->selectView(0);

        // The solutions carry the times of the attempt; a whole practice round leaves the result.
        page->_openSolutions(true);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ViewSolution *>(f.nav->currentPage()), 5000);
        auto *practice = qobject_cast<ViewSolution *>(f.nav->currentPage());
        QTRY_VERIFY_WITH_TIMEOUT(practice->isLoaded(), 8000);
        const QList<AllQuestionList> questions = practice->_reattemptQuestions();
        QCOMPARE(questions.size(), 10);
        for (const AllQuestionList &question : questions)
            practice->tapPracticeOption(*question.id, question.hindi_ans.value_or(QStringLiteral("a")));
        practice->_submitReattempt();
        QTRY_VERIFY_WITH_TIMEOUT(visibleTexts(f.root.get()).contains(QStringLiteral("Answered 10/10")), 8000);
        QVERIFY(f.nav->isDialogOpen());
        if (!folder.isEmpty()) {
            // The test's own submission notice may still be up for its two seconds, or gone on a slow run:
            // the picture shows the dialog alone either way.
            QTRY_VERIFY_WITH_TIMEOUT(!f.messenger->isShowing(), 5000);
            QVERIFY(phoneLoadedForPicture(f.root.get()));
            QVERIFY(f.root->grab().save(folder + QStringLiteral("/walk_phone_practice.png")));
        }
        QPointer<ViewSolution> practiced(practice);
        qobject_cast<QAbstractButton *>(findByText(f.root.get(), QStringLiteral("Review answers")))->click();
        QTRY_VERIFY(!f.nav->isDialogOpen());
        // The choice reaches the page on a later turn, which then puts the review in its place: wait for
        // that before going back, or Back races the replace.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ViewSolution *>(f.nav->currentPage())
                && (!practiced || !f.nav->contains(practiced)), 8000);
        QVERIFY(f.nav->back());
        QTRY_COMPARE(f.nav->currentPage(), page);
        auto *rank = ControllerRegistry::instance().find<TestRankResultController>();
        finishOrThrow(rank->fetchTestRankResult(4011));
        QCOMPARE(rank->rankModel->data->my_detail->correct, std::optional<qint64>(1));
        QCOMPARE(rank->rankModel->data->my_detail->my_rank, mine.my_rank);

        // The analysis report from the action bar, in each language, opens in the system viewer.
        page->finishAnimations();
        const QList<std::pair<QString, QString>> languages { { QStringLiteral("English"), QStringLiteral("What is 15% of 240?") },
            { QStringLiteral("\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD (Tamil)"), QStringLiteral("Full Mock Test 1") } };
        for (const auto &[choice, expected] : languages) {
            const qsizetype before = opened.size();
            // The re-fetch above rebuilds the page on a later turn of the loop.
            QTRY_VERIFY(findByText(page, QStringLiteral("Analysis report")));
            clickWidget(findByText(page, QStringLiteral("Analysis report")));
            QTRY_VERIFY(f.nav->isDialogOpen());
            clickWidget(findByText(f.root.get(), choice));
            // The open itself, not the notice: the notice of the language before may still be up.
            QTRY_COMPARE_WITH_TIMEOUT(opened.size(), before + 1, 30000);
            QVERIFY(f.waitForNotice(QStringLiteral("Test analysis PDF ready. Opening now...")));
            QTRY_VERIFY(!page->isGeneratingReport());
            QFile file(opened.last());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(opened.last()));
            QVERIFY(file.read(5) == "%PDF-");
            file.close();
            const QString text = pdfText(opened.last());
            if (!text.isEmpty()) {
                QVERIFY2(text.contains(expected), qPrintable(text.left(400)));
                QVERIFY(text.contains(QStringLiteral("Asha Verma")));
            }
            if (!folder.isEmpty()) {
                QProcess::execute(QStringLiteral("pdftoppm"),
                    { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"),
                        QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"), opened.last(),
                        folder + QStringLiteral("/walk_phone_report_") + QString::number(before) });
            }
            QFile::remove(opened.last());
        }

        QTRY_COMPARE(reviewPrompts, 1);
        ScreenScale::instance().setScreenSize(QSize(375, 812));
    }
};

KESTOVAR_TEST(SamplePhoneResultWalkTest)
#include "sample_phone_result_walk_test.moc"
