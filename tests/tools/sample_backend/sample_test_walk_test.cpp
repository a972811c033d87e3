#include "desktop_grab_scope.h"
#include "layout_checks.h"
#include "still_wall_clock.h"
#include "test_registry.h"

#include "sample_academy.h"
#include "shell_fixture.h"
#include "test_helpers.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/desktop/online_tests/desktop_test_attempt_screen.h"
#include "app/desktop/online_tests/result/desktop_test_result_screen.h"
#include "app/desktop/online_tests/result/desktop_test_solution_screen.h"
#include "app/restapi/api_services.h"
#include "platform/async/clock.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

namespace {

template <typename T> T *waitForPage(Navigator *nav, int timeoutMs = 8000)
{
    QElapsedTimer timer;
    timer.start();
    while (!qobject_cast<T *>(nav->currentPage()) && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    return qobject_cast<T *>(nav->currentPage());
}

// The text of a program's output (empty when it cannot run).
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// A student's walk through the real pages against the sample academy: an attempt of a sample test,
// its result, its solutions and its report, each showing what was answered.
class SampleTestWalkTest : public QObject
{
    Q_OBJECT
private slots:
    void attemptToResultSolutionsAndReport()
    {
        SampleAcademy academy;
        QString error;
        QVERIFY2(academy.start(0, &error), qPrintable(error));
        ShellFixture f;
        DesktopGrabScope dressed(f.root.get());
        // The time taken and the report's stamp read the wall clock: held still, pictures match.
        const StillWallClock still;
        qputenv("KESTOVAR_API_BASE", academy.apiBase().toUtf8()); // the fixture's fake puts it back
        const auto signedIn = runTask(
            ApiServices::login(QStringLiteral("asha.verma@kestovar.test"), QStringLiteral("Kestovar@2026")), 30000);
        QVERIFY(signedIn);
        f.storeToken(toQString(signedIn->envelope().at("data").value("token", "")));
        Profile profile;
        profile.id = 1042;
        profile.name = QStringLiteral("Asha Verma");
        ControllerRegistry::instance().find<UserController>()->userProfile.update(
            [profile](std::optional<Profile> &value) { value = profile; });
        QString opened;
        ExternalOpener::setLauncher([&opened](const QUrl &url) {
            opened = url.toLocalFile();
            return true;
        });

        // The first test of the first paid series, answered: 1 right, 2 wrong, 3 right, the rest left.
        TestSeries test;
        test.id = 4011;
        test.title = QStringLiteral("Full Mock Test 1");
        test.time = 10;
        test.marks = 10;
        test.negative_mark = QStringLiteral("0.25");
        test.is_start = true;
        f.show(new QWidget, QStringLiteral("/detail"));
        auto *attempt = new DesktopTestAttemptScreen(test, QStringLiteral("SBI PO Mock Test Series 2026"));
        f.show(attempt, QStringLiteral("/DesktopTestAttemptScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(!attempt->run()->_loading, 8000);
        QCOMPARE(attempt->run()->_questions.size(), 10);
        QTRY_VERIFY(attempt->run()->_clock && attempt->run()->_clock->isActive());
        const QList<QPair<int, QString>> answers { { 0, "b" }, { 1, "a" }, { 2, "a" } };
        for (const auto &[position, letter] : answers) {
            attempt->_goTo(position);
            attempt->_selectAnswer(letter);
        }
        attempt->_submit();
        QTRY_VERIFY(findByText(f.root.get(), QStringLiteral("Submit")));
        qobject_cast<QAbstractButton *>(findByText(f.root.get(), QStringLiteral("Submit")))->click();

        // The result: two right (2 marks), one wrong (0.25 off), placed below every listed name.
        auto *result = waitForPage<DesktopTestResultScreen>(f.nav.get());
        QVERIFY(result);
        QTRY_VERIFY_WITH_TIMEOUT(!result->isLoading(), 8000);
        QVERIFY(result->rankReply());
        const Json my = result->rankReply()->at("data").at("my_detail");
        QCOMPARE(my.value("correct", -1), 2);
        QCOMPARE(my.value("in_correct", -1), 1);
        QCOMPARE(my.value("total_not_answer_question", -1), 7);
        QCOMPARE(my.value("my_rank", -1), 12);
        const auto values = DesktopTestResultScreen::values(*result->rankReply(), QStringLiteral("Asha Verma"));
        QCOMPARE(values.scoreText, QStringLiteral("1.75"));
        const QString folder = grabFolder();
        if (!folder.isEmpty()) {
            // Its later sections and the scroll bar they bring come in later turns.
            QVERIFY(desktopLoadedForPicture(f.root.get()));
            QVERIFY(f.root->grab().save(folder + QStringLiteral("/walk_result_1280x720.png")));
        }

        // The solutions: the verdicts follow the answers.
        clickWidget(findByText(f.root.get(), QStringLiteral("Review solutions")));
        auto *solutions = waitForPage<DesktopTestSolutionScreen>(f.nav.get());
        QVERIFY(solutions);
        QTRY_COMPARE_WITH_TIMEOUT(solutions->questions().size(), 10, 8000);
        QStringList verdicts;
        for (const AllQuestionList &question : solutions->questions())
            verdicts << DesktopTestSolutionScreen::_questionStatus(question);
        QCOMPARE(verdicts.mid(0, 4), QStringList({ "Correct", "Wrong", "Correct", "Skipped" }));
        QCOMPARE(verdicts.count(QStringLiteral("Skipped")), 7);
        if (!folder.isEmpty()) {
            // Once the shown question's diagrams have come and the page stands still.
            QVERIFY(desktopLoadedForPicture(f.root.get()));
            QVERIFY(f.root->grab().save(folder + QStringLiteral("/walk_solutions_1280x720.png")));
        }
        QVERIFY(f.nav->back());
        QTRY_COMPARE(f.nav->currentPage(), result);

        // The report opens in the system viewer and reads the same.
        auto report = result->_generateAnalysisPdf(QStringLiteral("english"));
        QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty(), 30000);
        QVERIFY(QFile::exists(opened));
        const QString text = run(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), opened, QStringLiteral("-") });
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        QVERIFY(text.contains(QStringLiteral("Full Mock Test 1")));
        QVERIFY(text.contains(QStringLiteral("Page 1 of")));
        QVERIFY(text.contains(QStringLiteral("What is 15% of 240?")));
        if (!folder.isEmpty()) {
            run(QStringLiteral("pdftoppm"), { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                QStringLiteral("2"), opened, folder + QStringLiteral("/walk_report") });
        }
        ExternalOpener::setLauncher({});
        QFile::remove(opened);
    }
};

KESTOVAR_TEST(SampleTestWalkTest)
#include "sample_test_walk_test.moc"
