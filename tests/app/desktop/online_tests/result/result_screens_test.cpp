/*
 * Tests the result and solution screens at two levels. Static helpers are fed JSON or plain values
 * and compared directly, while whole screens are shown in a shell fixture that talks to a fake
 * backend. A screen test stores a token, registers replies by path, shows the screen, waits until
 * it has loaded, and then reads the visible texts or calls the screen's methods. Registering a
 * path again changes what the next request gets, and several tests depend on that order. The
 * solution controller keeps the last fetched record, and the launcher for outside apps is set
 * globally, so tests prepare or reset both on purpose.
 */
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/test_details_controller.h"
#include "app/desktop/media/desktop_pdf_viewer.h"
#include "app/desktop/online_tests/desktop_html_view.h"
#include "app/desktop/online_tests/result/desktop_test_result_screen.h"
#include "app/desktop/online_tests/result/desktop_test_solution_screen.h"
#include "app/desktop/online_tests/result/result_widgets.h"
#include "app/theme/lms_theme.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"

#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFormat>

#include <algorithm>

namespace {

// Builds one entry of the solution reply. The chosen answer is compared with key, which travels as
// hindi_ans, and attend false makes a question skipped whatever was chosen. The explanation is
// escaped twice: &amp;gt; has to be decoded to &gt; and then to >, and a later test looks for
// "Because 2 > 1." on the screen.
Json solutionQuestion(int i, const char *subject, const char *chosen, const char *key, bool attend, const char *time)
{
    return Json { { "id", i }, { "subject_name", subject },
        { "question_english", "Question text " + std::to_string(i) }, { "option_english_a", "Alpha" },
        { "option_english_b", "Beta" }, { "option_english_c", "Gamma" }, { "option_english_d", "Delta" },
        { "hindi_ans", key }, { "user_selected_ans", chosen }, { "attend", attend }, { "time_taken", time },
        { "explanation", "<p>Because 2 &amp;gt; 1.</p>" } };
}

// The default detail gives a net score of 40 - 2.50 = 37.5, with marks sent as text and counts as
// numbers.
Json solutionEnvelope(const Json &questions,
    const Json &detail
    = Json { { "marks", "40" }, { "negative_mark", "2.50" }, { "correct", 12 }, { "in_correct", 3 } })
{
    return envelope(200, Json { { "attend_detail", detail }, { "all_question_list", questions } });
}

// Ten Reasoning questions at even indexes and ten Maths questions at odd ones, all answered
// correctly. The spaces around Maths check that subjects are trimmed. At 95 seconds each the total
// is 1900 seconds, which the solution screen shows as 31m 40s.
Json twentyQuestions()
{
    Json list = Json::array();
    for (int i = 0; i < 20; ++i)
        list.push_back(solutionQuestion(i, i % 2 ? " Maths " : "Reasoning", "a", "a", true, "95"));
    return list;
}

// The id matters where a leaderboard is shown, since a row with the same user_id is the student's
// own. The name supplies the greeting in the headline.
void setProfile(const char *name, qint64 id)
{
    Profile profile;
    profile.name = QString::fromUtf8(name);
    profile.id = id;
    find<UserController>()->userProfile.update([&](std::optional<Profile> &value) { value = profile; });
}

// Whether the document holds a picture with that address.
bool namesPicture(const QTextDocument &document, const QString &address)
{
    // Only the formats are read, so looking for an address does not make the document load the
    // picture. The address must match in full.
    const QList<QTextFormat> formats = document.allFormats();
    return std::any_of(formats.begin(), formats.end(), [&](const QTextFormat &format) {
        return format.isImageFormat() && format.toImageFormat().name() == address;
    });
}

// Polls the condition while the event loop runs, so that replies and timers are handled in
// between. The condition is called at least twice, even when it holds at once, so it must be cheap
// and free of side effects.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    // Asked once more after the loop, so a condition that comes true during the last wait still
    // counts as met.
    return condition();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test that shows a screen builds its own ShellFixture.
class ResultScreensTest : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives my_detail and test_detail as JSON text and the outcome as one line joined
    // with bars. In the first row, marks sent as text still count as a number: 42 - 3.5 = 38.5,
    // and 38.5 / 100 = 0.385. The tiles begin with the correct and wrong counts and end with the
    // negative marks, the time taken and the time per question.
    void values_data()
    {
        QTest::addColumn<QString>("my");
        QTest::addColumn<QString>("test");
        QTest::addColumn<QString>("expected");
        // score|out of|fraction|percentile|headline|rank|rank caption|accuracy|accuracy caption|tiles
        QTest::newRow("text marks") << R"({"marks":"42","negative_mark":3.5})"
                                    << R"({"marks":100})"
                                    << "38.5|out of 100|0.385|-|Keep practising, Asha!|-||-||0,0,0,-3.5,0 min,-";
        // Without a total there is no "out of" caption, and the fraction stays 0.
        QTest::newRow("no total") << R"({"marks":5})"
                                  << "{}"
                                  << "5||0|-|Keep practising, Asha!|-||-||0,0,0,0,0 min,-";
        // A total of 0 is still shown as a caption, but the fraction is 0 and nothing is divided
        // by it.
        QTest::newRow("total zero") << R"({"marks":5})"
                                    << R"({"marks":0})"
                                    << "5|out of 0|0|-|Keep practising, Asha!|-||-||0,0,0,0,0 min,-";
        // 120 of 100 is shown as scored, while the fraction stops at 1. Accuracy counts answered
        // questions only: 7 / (7 + 2) = 77.8, rounded to 78%. The percentile 97 fits (40 - 1) / 40
        // = 97.5 with the decimals cut off.
        QTest::newRow("above total, rank 1 of 40")
            << R"({"marks":120,"my_rank":1,"total_students":40,"correct":7,"in_correct":2})"
            << R"({"marks":100})"
            << "120|out of 100|1|97|Excellent work, Asha!|#1|of 40|78%|7 of 9 right|7,2,0,0,0 min,-";
        // The score text may go below zero, 1 - 3.25 = -2.25, but the fraction stops at 0. The
        // last rank gives percentile 0, which is a value and not the "-" used for none.
        QTest::newRow("last of 40, negative score")
            << R"({"marks":1,"negative_mark":3.25,"my_rank":40,"total_students":40})"
            << R"({"marks":10})"
            << "-2.25|out of 10|0|0|Keep practising, Asha!|#40|of 40|-||0,0,0,-3.25,0 min,-";
        // With a single student there is nobody to compare with, so the percentile is "-" although
        // the rank is shown. Time per question comes from attend_time in seconds, 905 / 30 = 30 s,
        // while time is already in minutes and is shown as it is.
        QTest::newRow("one student, per question")
            << R"({"marks":"6.5","negative_mark":"0.00","my_rank":1,"total_students":1,"attend_time":905,"time":"12.5"})"
            << R"({"marks":10,"no_of_question":30,"title":"Mock"})"
            << "6.5|out of 10|0.65|-|Great work, Asha!|#1|of 1|-||0,0,0,0,12.5 min,30 s";
        QTest::newRow("negative given below zero") << R"({"marks":8,"negative_mark":-2})"
                                                   << R"({"marks":10,"no_of_question":0})"
                                                   << "10|out of 10|1|-|Excellent work, Asha!|-||-||0,0,0,-2,0 min,-";
    }
    void values()
    {
        QFETCH(QString, my);
        QFETCH(QString, test);
        QFETCH(QString, expected);
        const Json reply { { "data",
            Json { { "my_detail", Json::parse(my.toStdString()) },
                { "test_detail", Json::parse(test.toStdString()) } } } };
        // The padded name checks that extra spaces are dropped and that only the first word is
        // used in the headline.
        const auto v = DesktopTestResultScreen::values(reply, QStringLiteral("  Asha   Raman "));
        // All fields are joined into one string, so a single comparison covers them and a failure
        // prints the whole outcome. A percentile without a value is written as "-" here; the other
        // dashes come from the screen's own values.
        const QString actual = QStringList { v.scoreText, v.outOfText, QString::number(v.fraction),
            v.percentile ? QString::number(*v.percentile) : QStringLiteral("-"), v.headline, v.rankValue, v.rankCaption,
            v.accuracyValue, v.accuracyCaption, v.tiles.join(QLatin1Char(',')) }
                                   .join(QLatin1Char('|'));
        QCOMPARE(actual, expected);
        // With an empty name the headline must do without the greeting.
        QCOMPARE(DesktopTestResultScreen::values(reply, QString()).headline.endsWith(QLatin1String(", Asha!")), false);
    }

    void formatAndInfoLine()
    {
        // Whole numbers lose their decimals, and up to two decimals are kept without trailing
        // zeros.
        QCOMPARE(DesktopTestResultScreen::_fmt(12), QStringLiteral("12"));
        QCOMPARE(DesktopTestResultScreen::_fmt(12.5), QStringLiteral("12.5"));
        QCOMPARE(DesktopTestResultScreen::_fmt(12.25), QStringLiteral("12.25"));
        QCOMPARE(DesktopTestResultScreen::_fmt(-2.5), QStringLiteral("-2.5"));
        // The question count arrives as the text "25.0" and must come out as 25, while the time
        // arrives as a number. Servers' mixed types are read the same way.
        const Json reply { { "data",
            Json { { "my_detail", Json { { "time", 14 } } },
                { "test_detail", Json { { "title", "Mock 3" }, { "no_of_question", "25.0" } } } } } };
        QCOMPARE(DesktopTestResultScreen::values(reply, QString()).infoLine,
            QStringLiteral("Mock 3 · 25 questions · 14 min taken"));
    }

    void sectionsAndTip()
    {
        // Goes through fromJson as a real reply does, so the section figures are tested on parsed
        // questions.
        auto read = [](const Json &list) {
            QList<AllQuestionList> questions;
            for (const Json &q : list)
                questions.append(AllQuestionList::fromJson(q));
            return DesktopTestResultScreen::_sectionStats(questions);
        };
        // Question 1 has no subject and falls under General, and its " A " matches key a after
        // trimming and ignoring case. In Maths, 2 and 5 count as wrong, because option_a is not
        // reduced to its letter in this count. Questions 3 (nothing chosen) and 4 (attend false)
        // count as skipped.
        const auto two = read(Json::array(
            { solutionQuestion(1, "", " A ", "a", true, "1"), solutionQuestion(2, "Maths", "b", "a", true, "1"),
                solutionQuestion(3, "Maths", "", "a", true, "1"), solutionQuestion(4, "Maths", "a", "a", false, "1"),
                solutionQuestion(5, "Maths", "option_a", "a", true, "1") }));
        QCOMPARE(two.size(), 2);
        QCOMPARE(two[0].subject, QStringLiteral("General"));
        QCOMPARE(two[0].correct, 1);
        QCOMPARE(two[1].wrong, 2);
        QCOMPARE(two[1].skipped, 2);
        QCOMPARE(DesktopTestResultScreen::tipText(two),
            QStringLiteral("Maths needs the most work in this test: review its 2 wrong and 2 skipped questions in the "
                           "solutions."));
        // A section on its own gets no tip, even with four lost questions, as there is no other
        // section to compare it with.
        QCOMPARE(DesktopTestResultScreen::tipText({ two[1] }), QString());
        // Two sections without a wrong or skipped question also give no tip.
        const auto clean = read(Json::array(
            { solutionQuestion(1, "A", "a", "a", true, "1"), solutionQuestion(2, "B", "a", "a", true, "1") }));
        QCOMPARE(DesktopTestResultScreen::tipText(clean), QString());
    }

    void leaderboardTopTen()
    {
        Json rows = Json::array();
        // A leading entry that is not an object must be passed over. It also shifts the indexes:
        // rows[4] is the student made with i = 3, who ends up in shown[3].
        rows.push_back("not a row");
        for (int i = 0; i < 25; ++i) {
            Json row { { "user_id", 100 + i }, { "name", "Student " + std::to_string(i) }, { "total_score", 90 - i } };
            // Four kinds of rank are mixed in: text for i = 1, none at all for i = 4, zero for i =
            // 5, and a plain number for the rest.
            if (i == 1)
                row["rank"] = "2";
            else if (i == 5)
                row["rank"] = 0;
            else if (i != 4)
                row["rank"] = i + 1;
            rows.push_back(row);
        }
        rows[4]["user_name"] = "Priya";
        // This row already has total_score 87, so the check for 88.5 below shows that marks wins
        // when both are present.
        rows[4]["marks"] = "88.5";
        const Json reply { { "data", Json { { "leaderboard", rows } } } };
        // User 102 is the row made with i = 2, so the third row shown is the student's own and
        // reads "You" instead of the name.
        const auto shown = DesktopTestResultScreen::leaderRows(reply, QStringLiteral("102"));
        QCOMPARE(shown.size(), 10);
        QCOMPARE(shown[1].rank, 2);
        QVERIFY(ResultRankBadge::medal(shown[1].rank).first == QColor(0xC4CAD6));
        QCOMPARE(shown[2].name, QStringLiteral("You"));
        QVERIFY(shown[2].own);
        QCOMPARE(shown[3].score, QStringLiteral("88.5"));
        // A missing rank is filled from the row's place in the list, here 5. A rank given as 0 is
        // kept as 0, and such a row has no medal colour.
        QCOMPARE(shown[4].rank, 5);
        QCOMPARE(shown[5].rank, 0);
        QVERIFY(!ResultRankBadge::medal(0).first.isValid());
        QCOMPARE(shown[0].score, QStringLiteral("90"));
    }

    // A rank reply that failed (500) or is not JSON: the zero state, and the empty leaderboard.
    void failedRankReplyShowsZeroState_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // One case fails by its status and the other by its body: a 200 reply whose text cannot be
        // parsed although its type says JSON.
        QTest::newRow("500") << 500 << QByteArray(R"({"message":"Server error"})");
        QTest::newRow("not json") << 200 << QByteArray("<html>oops</html>");
    }
    void failedRankReplyShowsZeroState()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        f.backend.on("POST", QStringLiteral("/api/student-attend-test-series-rank-get"),
            FakeResponse::text(body, status, "application/json"));
        // The solution request still succeeds, so Reasoning and Maths must appear in the section
        // part even though the rank reply failed. The two replies are handled apart from each
        // other.
        f.backend.onJson(
            "POST", "/api/student-attend-test-series-question-solution", solutionEnvelope(twentyQuestions()));
        auto *screen = new DesktopTestResultScreen(11, QString());
        f.show(screen, QStringLiteral("/DesktopTestResultScreen"));
        QVERIFY(waitUntil([&] { return !screen->isLoading(); }));
        // Loading is over at this point, but widgets added in later turns of the event loop need a
        // moment before the texts are read.
        QTest::qWait(50);
        const QStringList texts = visibleTexts(f.root.get());
        for (const char *text :
            { "Test Result", "Result", "Keep practising!", "Rankings appear once students submit this test.", "0 min",
                "Section-wise performance", "Reasoning", "Maths" })
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        QVERIFY(findByText(f.root.get(), QStringLiteral("0")));
        QCOMPARE(texts.count(QStringLiteral("-")), 3); // rank, accuracy, per question
        // Fifty rows are requested although the leaderboard shows ten.
        const Json sent
            = f.backend.requestsTo(QStringLiteral("/api/student-attend-test-series-rank-get")).first().json();
        QVERIFY(sent == (Json { { "test_id", 11 }, { "leaderboard_limit", 50 } }));
    }

    // The report: none without this test's record; otherwise written with the rank reply's score and opened.
    void analysisReport()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        setProfile("Asha Raman", 7);
        QStringList opened;
        // Stands in for the system's file opener: it records the path, and returning true reports
        // the file as opened.
        ExternalOpener::setLauncher([&](const QUrl &url) {
            opened << url.toLocalFile();
            return true;
        });
        const Json rank = envelope(200,
            Json {
                { "my_detail",
                    Json { { "marks", "9" }, { "negative_mark", 0.5 }, { "my_rank", 2 }, { "total_students", 30 } } },
                { "test_detail", Json { { "marks", 20 }, { "title", "Weekly Mock" } } },
                { "leaderboard",
                    Json::array({ Json { { "rank", 1 }, { "user_id", 7 }, { "name", "Asha" }, { "marks", 9 } } }) } });
        f.backend.onJson("POST", "/api/student-attend-test-series-rank-get", rank);
        // Another test's record sits in the controller; this test's fetch fails.
        f.backend.onJson(
            "POST", "/api/student-attend-test-series-question-solution", solutionEnvelope(twentyQuestions()));
        auto *controller = find<SolutionController>();
        // Puts the record of test 99 into the shared controller before the path is changed to
        // fail. The screen for test 12 then finds a record that is not its own and can get no
        // other.
        finishOrThrow(controller->fetchTestSolutionResult(99));
        f.backend.onJson("POST", "/api/student-attend-test-series-question-solution",
            envelope(500, nullptr, QStringLiteral("Down")));
        auto *screen = new DesktopTestResultScreen(12, QStringLiteral("Weekly"));
        f.show(screen, QStringLiteral("/DesktopTestResultScreen"));
        QVERIFY(waitUntil([&] { return !screen->isLoading(); }));
        QVERIFY(visibleTexts(f.root.get()).contains(QStringLiteral("You")));
        QVERIFY(visibleTexts(f.root.get()).contains(QStringLiteral("Section details appear with the solutions.")));
        // The report must refuse here instead of using the figures of test 99: a notice is shown
        // and no file is handed to the launcher.
        finishOrThrow(screen->_generateAnalysisPdf(QStringLiteral("english")));
        QCOMPARE(f.noticeTitle(), QStringLiteral("Analysis unavailable"));
        QCOMPARE(f.notice(), QStringLiteral("Please refresh and try again."));
        QVERIFY(opened.isEmpty());

        f.backend.onJson(
            "POST", "/api/student-attend-test-series-question-solution", solutionEnvelope(twentyQuestions()));
        // Loading again with a working reply gives the screen its own record, which is what the
        // report was waiting for.
        finishOrThrow(screen->_load());
        // The task is kept and not awaited, so that the state during a running report can be
        // looked at.
        auto running = screen->_generateAnalysisPdf(QStringLiteral("english"));
        // One short turn of the event loop lets the button take on its disabled state before it is
        // checked.
        QTest::qWait(1);
        auto *menu = screen->findChild<QPushButton *>(QStringLiteral("resultPdfMenu"));
        QVERIFY(menu && !menu->isEnabled());
        finishOrThrow(screen->_generateAnalysisPdf(QStringLiteral("tamil"))); // ignored while one runs
        // The first report is awaited only now, with 30 seconds allowed for writing the PDF. One
        // entry in opened then proves that the Tamil request made no second file.
        finishOrThrow(std::move(running), 30000);
        QCOMPARE(opened.size(), 1);
        // The name uses the title from the rank reply, "Weekly Mock", not the "Weekly" passed to
        // the screen, and its space becomes a hyphen.
        QVERIFY(QFileInfo(opened.first()).fileName().startsWith(QStringLiteral("test-analysis-Weekly-Mock-")));
        QVERIFY(QFileInfo(opened.first()).size() > 1000);
        QVERIFY(!screen->isReportRunning());
        // The button is looked up again, so the check does not depend on the earlier pointer if
        // the screen has rebuilt its header.
        QVERIFY(screen->findChild<QPushButton *>(QStringLiteral("resultPdfMenu"))->isEnabled());
        // The launcher outlives this test and refers to the local list opened, so it must be
        // cleared before that list is gone.
        ExternalOpener::setLauncher({});
    }

    // With no app for PDF files the written report opens in the app's own viewer, and the student is
    // not told that it could not be made.
    void reportOpensHereWithoutAnOutsideApp()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        setProfile("Asha Raman", 7);
        int handedOver = 0;
        // Returning false means that no outside app took the file. The counter shows that an
        // outside app was tried once before the fallback.
        ExternalOpener::setLauncher([&](const QUrl &) {
            ++handedOver;
            return false;
        });
        // Only the title and total are sent, so this also covers a report made without my_detail
        // or a leaderboard.
        f.backend.onJson("POST", "/api/student-attend-test-series-rank-get",
            envelope(200, Json { { "test_detail", Json { { "marks", 20 }, { "title", "Weekly Mock" } } } }));
        f.backend.onJson(
            "POST", "/api/student-attend-test-series-question-solution", solutionEnvelope(twentyQuestions()));
        auto *screen = new DesktopTestResultScreen(12, QStringLiteral("Weekly"));
        f.show(screen, QStringLiteral("/DesktopTestResultScreen"));
        QVERIFY(waitUntil([&] { return !screen->isLoading(); }));
        finishOrThrow(screen->_generateAnalysisPdf(QStringLiteral("english")), 30000);
        ExternalOpener::setLauncher({});
        QCOMPARE(handedOver, 1);
        auto *viewer = qobject_cast<DesktopPdfViewerScreen *>(f.nav->currentPage());
        QVERIFY(viewer);
        QVERIFY(viewer->localPath.has_value());
        QVERIFY(QFileInfo(*viewer->localPath).fileName().startsWith(QStringLiteral("test-analysis-Weekly-Mock-")));
        QCOMPARE(viewer->title, QStringLiteral("Weekly Mock"));
        QVERIFY(f.noticeTitle() != QStringLiteral("Unable to create report"));
        // Waiting for either outcome ends the wait as soon as the viewer gives up, and the next
        // check then tells a failure from a loaded document.
        QTRY_VERIFY(viewer->pageCount() >= 1 || viewer->failed());
        QVERIFY(!viewer->failed());
        QVERIFY(!screen->isReportRunning());
    }

    void answerKeysAndTimes()
    {
        // Known prefixes are dropped, text is trimmed and lowered, and the word null counts as no
        // answer. Anything else is cut to its first character, so "choice D" gives c and "xyz"
        // gives x.
        const QList<QPair<QString, QString>> keys { { QStringLiteral("option_b"), QStringLiteral("b") },
            { QStringLiteral(" B "), QStringLiteral("b") }, { QStringLiteral("ans_c"), QStringLiteral("c") },
            { QStringLiteral("1"), QStringLiteral("1") }, { QStringLiteral("null"), QString() },
            { QStringLiteral("choice D"), QStringLiteral("c") }, { QStringLiteral("xyz"), QStringLiteral("x") } };
        for (const auto &[input, key] : keys)
            QCOMPARE(DesktopTestSolutionScreen::_answerKey(input), key);
        // Plain numbers are seconds, and colons separate minutes and hours: 1:05 is 65 seconds.
        // From one hour on the seconds are left out, so 1:00:10 (3610 seconds) reads 1h 0m. Text
        // that is no number, or has four parts, counts as 0.
        const QList<QPair<QString, QString>> times { { QStringLiteral("95"), QStringLiteral("1m 35s") },
            { QStringLiteral("1:05"), QStringLiteral("1m 5s") }, { QStringLiteral("1:00:10"), QStringLiteral("1h 0m") },
            { QStringLiteral("abc"), QStringLiteral("0s") }, { QStringLiteral("59"), QStringLiteral("59s") },
            { QStringLiteral("null"), QStringLiteral("0s") }, { QStringLiteral("1:2:3:4"), QStringLiteral("0s") } };
        for (const auto &[input, text] : times) {
            AllQuestionList q;
            q.time_taken = input;
            QCOMPARE(DesktopTestSolutionScreen::_formatDuration(DesktopTestSolutionScreen::_questionSeconds(q)), text);
        }
        // The status reduces both sides to a letter first, so option_b and "B " agree. Once attend
        // is false the same matching pair is Skipped. The digit 1 is not turned into a letter, so
        // against key a it is Wrong.
        AllQuestionList q;
        q.user_selected_ans = QStringLiteral("option_b");
        q.hindi_ans = QStringLiteral("B ");
        q.attend = true;
        QCOMPARE(DesktopTestSolutionScreen::_questionStatus(q), QStringLiteral("Correct"));
        q.attend = false;
        QCOMPARE(DesktopTestSolutionScreen::_questionStatus(q), QStringLiteral("Skipped"));
        q.attend = true;
        q.user_selected_ans = QStringLiteral("1");
        q.hindi_ans = QStringLiteral("a");
        QCOMPARE(DesktopTestSolutionScreen::_questionStatus(q), QStringLiteral("Wrong"));
        QCOMPARE(DesktopTestSolutionScreen::_markText(37.5), QStringLiteral("37.5"));
    }

    void solutionScreenFiltersAndPanels()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        Json list = twentyQuestions();
        // Index 4 is even and so a Reasoning question, the only skipped one in the list. The
        // filter checks below rest on that.
        list[4]["attend"] = false; // chosen but skipped
        f.backend.onJson("POST", "/api/student-attend-test-series-question-solution", solutionEnvelope(list));
        auto *screen = new DesktopTestSolutionScreen(21, QStringLiteral("Weekly Mock"));
        f.show(screen, QStringLiteral("/DesktopTestSolutionScreen"));
        QVERIFY(waitUntil([&] { return findByText(f.root.get(), QStringLiteral("Question 1")) != nullptr; }));
        QStringList texts = visibleTexts(f.root.get());
        // The score is 40 - 2.50 = 37.5, and 20/20 is matching questions against all. The list
        // first shows 12 entries, which leaves "+8 more questions"; that is why Question 13 must
        // be absent.
        for (const char *text : { "Solutions", "Attempt Summary", "37.5", "12", "20/20", "Question 12",
                 "+8 more questions", "2.5", "31m 40s", "Because 2 > 1." })
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        QVERIFY(!texts.contains(QStringLiteral("Question 13")));

        screen->setSubjectFilter(QStringLiteral("Maths"));
        // A position other than 0 is chosen first, so that the return to 0 after the status filter
        // changes can be seen.
        screen->setSelectedPosition(4);
        screen->setStatusFilter(QStringLiteral("Skipped"));
        QCOMPARE(screen->selectedPosition(), 0);
        QTest::qWait(20);
        texts = visibleTexts(f.root.get());
        // Both filters apply together: no Maths question was skipped, so nothing matches.
        // Switching to Reasoning leaves the one at index 4, hence 1/20.
        QVERIFY(texts.contains(QStringLiteral("0/20")));
        QVERIFY(texts.contains(QStringLiteral("No questions match this filter")));
        screen->setSubjectFilter(QStringLiteral("Reasoning"));
        QTest::qWait(20);
        QVERIFY(visibleTexts(f.root.get()).contains(QStringLiteral("1/20")));

        // A refresh keeps filters and language, and goes back to the first question.
        screen->setStatusFilter(QStringLiteral("All"));
        screen->setLanguage(QStringLiteral("tamil"));
        // Set after the filters, because changing a filter moves the selection back to the first
        // question.
        screen->setSelectedPosition(3);
        finishOrThrow(screen->_load());
        QCOMPARE(screen->selectedPosition(), 0);
        QCOMPARE(screen->language(), QStringLiteral("tamil"));
        QCOMPARE(screen->subjectFilter(), QStringLiteral("Reasoning"));
        // Subjects come out trimmed and in alphabetical order: Maths is first here although the
        // list starts with a Reasoning question.
        QCOMPARE(DesktopTestSolutionScreen::_subjects(screen->questions()),
            QStringList({ QStringLiteral("Maths"), QStringLiteral("Reasoning") }));
    }

    // A question's and an explanation's pictures come over http(s) through the image loader; other
    // addresses are never read.
    void solutionPicturesLoad()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        f.backend.on("GET", QStringLiteral("/diagram.png"),
            FakeResponse::text(gradientPng(QSize(240, 120), Qt::red, Qt::blue), 200, "image/png"));
        f.backend.on("GET", QStringLiteral("/working.png"),
            FakeResponse::text(gradientPng(QSize(200, 80), Qt::green, Qt::black), 200, "image/png"));
        const QString diagram = f.backend.url(QStringLiteral("diagram.png"));
        const QString working = f.backend.url(QStringLiteral("working.png"));
        Json list = twentyQuestions();
        // The question names two pictures, one served by the backend and one with a file address,
        // so both kinds go through the same view.
        list[0]["question_english"] = "<p>Find the angle.</p><img src=\"" + diagram.toStdString() + "\">"
            + "<img src=\"file:///etc/hostname\">";
        list[0]["explanation"] = "<p>See the working.</p><img src=\"" + working.toStdString() + "\">";
        f.backend.onJson("POST", "/api/student-attend-test-series-question-solution", solutionEnvelope(list));
        auto *screen = new DesktopTestSolutionScreen(21, QStringLiteral("Weekly Mock"));
        f.show(screen, QStringLiteral("/DesktopTestSolutionScreen"));
        const auto shows = [screen](const QString &address) {
            // Question and explanation have views of their own, so every view of the screen is
            // searched for the address.
            for (const DesktopHtmlView *view : screen->findChildren<DesktopHtmlView *>()) {
                // Only a view whose text names the picture is asked: asking any other view for it would
                // make that view fetch and decode it as well.
                if (!namesPicture(*view->document(), address))
                    continue;
                // A picture in the document (not the 1 x 1 stand-in), or the bytes of a file read for it.
                const QVariant resource = view->document()->resource(QTextDocument::ImageResource, QUrl(address));
                if (resource.value<QImage>().width() > 1 || !resource.toByteArray().isEmpty())
                    return true;
            }
            return false;
        };
        // First the question that names them, then its pictures: two loads, one after the other.
        QVERIFY(waitUntil([&] {
            const auto views = screen->findChildren<DesktopHtmlView *>();
            return std::any_of(views.begin(), views.end(),
                [&](const DesktopHtmlView *view) { return namesPicture(*view->document(), diagram); });
        }));
        // Both web pictures must have arrived before the file address is checked. Checked earlier,
        // an empty result could simply mean that nothing had loaded yet.
        QVERIFY(waitUntil([&] { return shows(diagram) && shows(working); }));
        QVERIFY(!shows(QStringLiteral("file:///etc/hostname")));
    }

    // Question, options and explanation are drawn inside their boxes under the app's style sheet.
    void solutionTextsAreDrawn()
    {
        ShellFixture f;
        // The theme is applied before the screen is built, so its views are laid out with the
        // fonts and padding of the real app.
        LmsTheme::applyTo(f.root.get(), LmsTheme::light());
        f.storeToken(QStringLiteral("t"));
        Json list = twentyQuestions();
        // A long question that should wrap, so that more than one line has to fit into the box.
        list[0]["question_english"] = "<p>Which number comes next in the series 2, 6, 12, 20, 30, and why does the "
                                      "pattern of differences hold for every later term of it?</p>";
        f.backend.onJson("POST", "/api/student-attend-test-series-question-solution", solutionEnvelope(list));
        auto *screen = new DesktopTestSolutionScreen(21, QStringLiteral("Weekly Mock"));
        f.show(screen, QStringLiteral("/DesktopTestSolutionScreen"));
        QVERIFY(waitUntil([&] { return findByText(f.root.get(), QStringLiteral("Question 1")) != nullptr; }));
        QTest::qWait(50);
        int checked = 0;
        for (QTextBrowser *view : screen->findChildren<QTextBrowser *>()) {
            // Only what the window shows whole; the rest lies below the fold.
            if (!view->isVisible() || view->visibleRegion().boundingRect() != view->rect())
                continue;
            ++checked;
            QVERIFY2(view->document()->lineCount() > 0, qPrintable(view->accessibleName()));
            // Counts text lines that left no painted pixels. A line that is laid out but clipped
            // by its box is found this way, which a check of the text alone would miss.
            QVERIFY2(linesWithoutInk(view) == 0, qPrintable(view->accessibleName()));
        }
        // Guards against passing with nothing tested: the loop skips hidden and partly visible
        // views, and could otherwise skip them all.
        QVERIFY(checked >= 3);
    }

    // Another test's record is never shown as this test's.
    void solutionScreenRefusesAnotherTestsRecord()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        f.backend.onJson(
            "POST", "/api/student-attend-test-series-question-solution", solutionEnvelope(twentyQuestions()));
        // Leaves the record of test 5 in the shared controller, where the screen for test 6 will
        // find it.
        finishOrThrow(find<SolutionController>()->fetchTestSolutionResult(5));
        FakeResponse held = FakeResponse::json(envelope(500, nullptr, QStringLiteral("Down")));
        // The reply is held back until releaseHeld, which keeps the screen's own request open
        // while the old record is still in place.
        held.hold = true;
        f.backend.on("POST", QStringLiteral("/api/student-attend-test-series-question-solution"), held);
        // Forgets the request made for test 5, so that the wait below counts only the one sent by
        // the screen.
        f.backend.clearRequests();
        auto *screen = new DesktopTestSolutionScreen(6, QStringLiteral("Other"));
        // Checked before the screen is shown and has asked for anything, when the only record
        // available is the foreign one.
        QVERIFY(screen->questions().isEmpty());
        f.show(screen, QStringLiteral("/DesktopTestSolutionScreen"));
        QVERIFY(f.backend.waitForRequests(1));
        // The failure arrives now. The screen must settle on its empty message and not fall back
        // to the record of test 5.
        f.backend.releaseHeld();
        QVERIFY(
            waitUntil([&] { return visibleTexts(f.root.get()).contains(QStringLiteral("Solutions not available")); }));
        QVERIFY(!visibleTexts(f.root.get()).contains(QStringLiteral("Question 1")));
    }
};

// As the class with Q_OBJECT is defined in this .cpp, its moc output is included right after the
// registration.
KESTOVAR_TEST(ResultScreensTest)
#include "result_screens_test.moc"
