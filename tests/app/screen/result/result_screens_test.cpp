// The phone result page, its leaderboard, the solutions and the practice rounds against the
// recording fake: what each shows, that another test's record never shows, and that a practice
// leaves the first attempt's record as it was.

#include "result_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/review_prompt_service.h"
#include "app/controller/test_details_controller.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "app/screen/result/result_page.h"
#include "app/screen/result/solution_html.h"
#include "app/screen/result/view_solution.h"
#include "app/theme/app_color.h"
#include "platform/state/controller_registry.h"
#include "platform/storage/preferences.h"

#include <QAbstractButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

Json accepted()
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", "Practice saved" } };
}

// The screens put the shown figure into the accessible name. A missing widget gives an empty
// string, so the comparison fails with a message and does not crash.
QString labelOf(QWidget *root, const char *name)
{
    auto *widget = root->findChild<QWidget *>(QString::fromLatin1(name));
    return widget ? widget->accessibleName() : QString();
}

// Reads the record shared through the SolutionController, not the copy a screen works on. It needs
// a loaded solution, and the pointer is good until that record is replaced.
const AllQuestionList *recordQuestion(qint64 id)
{
    const auto &model = find<SolutionController>()->solutionModel;
    for (const AllQuestionList &q : *model->data->all_question_list) {
        if (q.id == id)
            return &q;
    }
    return nullptr;
}

} // namespace

class ResultScreensTest : public QObject
{
    Q_OBJECT
private slots:
    // Follows one page from its opening through a switch to the leaderboard and back. The figures
    // must be at their end values both before and after that switch.
    void resultShowsTheEndOfItsAnimationsAndTheSections()
    {
        ResultFixture f;
        f.routeRank(ResultFixture::rank());
        f.routeSolution(ResultFixture::questions());
        ResultPage *page = f.openResult(5);
        auto *ring = page->findChild<ResultRing *>();
        QVERIFY(ring);
        // The text and the arc of the ring are checked apart, since the text could be at its end
        // while the arc is still moving.
        QCOMPARE(ring->percentText(), QStringLiteral("80%"));
        QCOMPARE(ring->fraction(), 0.8);
        QCOMPARE(labelOf(page, "heroScore"), QStringLiteral("43"));
        QCOMPARE(labelOf(page, "heroRank"), QStringLiteral("Rank 4"));
        const QString texts = f.texts();
        QVERIFY2(texts.contains(QStringLiteral("Excellent! \U0001F3C6")), qPrintable(texts));
        QVERIFY(texts.contains(QStringLiteral(" / 50 marks")));
        QVERIFY(texts.contains(QStringLiteral("Full Mock Test 1")));
        QVERIFY(texts.contains(QStringLiteral("Section-wise Performance")));
        QVERIFY(texts.contains(QStringLiteral("Reasoning")));
        // The section's figures open with a tap and stay open across views.
        page->toggleSection(0);
        QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("sectionStats0")));
        // This time belongs to the opened section, so finding it shows that the section's figures
        // were drawn and not just their frame.
        QVERIFY(f.texts().contains(QStringLiteral("2:20")));
        page->selectView(1);
        // The leaderboard view has no action buttons. They are built again on the way back, while
        // the open section is remembered.
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("resultActions")));
        QVERIFY(f.texts().contains(QStringLiteral("Leaderboard")));
        page->selectView(0);
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("sectionStats0")));
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("resultActions")));
        // A rebuild shows the hero at its end, not counting again.
        QCOMPARE(page->findChild<ResultRing *>()->fraction(), 0.8);
        QCOMPARE(labelOf(page, "heroScore"), QStringLiteral("43"));
    }

    // The review prompt follows the loads even when the student opened the solutions first: the
    // page is covered, not gone. A page that was left asks nothing.
    void theReviewPromptFollowsACoveredPage()
    {
        ResultFixture f;
        f.routeRank(ResultFixture::rank());
        f.routeSolution(ResultFixture::questions());
        // With this status reply the student is still asked for a review, which the test needs to
        // have something to count.
        f.backend.onJson("POST", QStringLiteral("/api/my-review-status"), Json { { "status", true }, { "status_code", 200 }, { "data", nullptr } });
        int asked = 0;
        // Stands in for the dialog: it counts the question and answers false at once. It holds a
        // reference to the local counter, so it must be removed before this test ends.
        ReviewPromptService::setDialogRunner([&asked](QString, QString) -> QCoro::Task<std::optional<bool>> {
            ++asked;
            co_return false;
        });
        // A page underneath gives back() somewhere to go when a result page is left.
        f.show(new QWidget, QStringLiteral("/below"));
        auto *page = new ResultPage(5, 77, QStringLiteral("Test Series"), QStringLiteral("Mock 5"), true);
        f.show(page, QStringLiteral("ResultPage"));
        QVERIFY(f.clickText(QStringLiteral("Check solutions")));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("ViewSolution"));
        // The solutions now cover the result page, and the prompt must come all the same. It
        // follows after a delay, hence the longer limit.
        QTRY_COMPARE_WITH_TIMEOUT(asked, 1, 5000);

        // Left before the wait ended: no prompt.
        f.nav->back();
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("ResultPage"));
        auto *second = new ResultPage(6, 78, QStringLiteral("Test Series"), QStringLiteral("Mock 6"), true);
        f.show(second, QStringLiteral("ResultPage"));
        f.nav->back();
        // There is no event to wait for when something must not happen, so the test lets a fixed
        // time run with the event loop active. The count then has to be the 1 from the first page.
        QTest::qWait(1500);
        QCOMPARE(asked, 1);
        // The runner refers to the local counter and is set through a static function, so it would
        // outlive this test.
        ReviewPromptService::setDialogRunner(nullptr);
    }

    // Solutions keep the author's colours, show web pictures in their place (a tap opens the preview),
    // never read a local one, and draw the explanation in the quieter style.
    void solutionsKeepTheAuthorsColoursAndPictures()
    {
        ResultFixture f;
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        f.backend.on("GET", QStringLiteral("/pic.png"), FakeResponse::text(pngBytes(picture), 200, "image/png"));
        Json q = ResultFixture::question(1, QStringLiteral("Maths"), QStringLiteral("b"), QStringLiteral("b"));
        // One coloured word and one picture from the fake server. The width of 900 is far more
        // than the phone has.
        q["question_english"] = "<p>Find <span style=\"color:#ff0000\">x</span></p><p><img src=\""
            + f.backend.url(QStringLiteral("pic.png")).toStdString() + "\" width=\"900\"></p>";
        // The address names a file on the machine itself, the kind the view must refuse to read.
        q["explanation"] = "<p>Because <img src=\"file:///etc/hosts\"> of the <b>rule</b>.</p>";
        f.routeSolution(Json::array({ q }));
        ViewSolution *screen = f.openSolutions(9, false);
        SolutionHtmlView *question = nullptr;
        // The views are searched again on every try, because the one with the web picture may
        // appear later. It is told by its single address starting with http, not by its place on
        // the page.
        QTRY_VERIFY((question = [&]() -> SolutionHtmlView * {
            for (SolutionHtmlView *view : screen->findChildren<SolutionHtmlView *>())
                if (view->imageAddresses().size() == 1 && view->imageAddresses()[0].startsWith(QLatin1String("http")))
                    return view;
            return nullptr;
        }()));
        // The picture comes over the network, so its state changes some time after the view
        // exists.
        QTRY_COMPARE(question->imageState(0), SolutionHtmlView::ImageState::shown);
        // A QTextDocument splits a block into fragments wherever the format changes, so the
        // coloured x is a fragment of its own and its colour can be read from it.
        bool red = false;
        for (QTextBlock block = question->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().text() == QLatin1String("x"))
                    red = it.fragment().charFormat().foreground().color() == QColor(0xFF, 0, 0);
        QVERIFY(red);
        QVERIFY(question->toPlainText().contains(QStringLiteral("Find")));

        // Does what a tap on the picture does; the 0 is the picture's index, as in imageState
        // above.
        question->_activate(QUrl(QStringLiteral("solution-image:0")));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("ImagePreview"));
        f.nav->back();

        QVERIFY(f.clickText(QStringLiteral("See solution")));
        SolutionHtmlView *explanation = nullptr;
        // The explanation is not built until it is opened, and it is recognised by the local
        // address it lists.
        QTRY_VERIFY((explanation = [&]() -> SolutionHtmlView * {
            for (SolutionHtmlView *view : screen->findChildren<SolutionHtmlView *>())
                if (view->imageAddresses() == QStringList { QStringLiteral("file:///etc/hosts") })
                    return view;
            return nullptr;
        }()));
        // Compared without waiting: a local address is refused at once, with no load that could
        // still end well.
        QCOMPARE(explanation->imageState(0), SolutionHtmlView::ImageState::failed);
        // The quieter colour is set through the document's default style sheet, which leaves
        // colours written by the author in force.
        QVERIFY(explanation->document()->defaultStyleSheet().contains(AppColor::textSecondaryColor().name()));
        // The refused picture must not take the text around it with it.
        QVERIFY(explanation->toPlainText().contains(QStringLiteral("rule")));
    }

    // Seven rows fill three podium places and four rows below. The removed rank moves every later
    // row up by one, which puts the student on the podium.
    void leaderboardPodiumOwnCardAndRows()
    {
        ResultFixture f;
        Json rank = ResultFixture::rank(7);
        // The third row loses its rank: it goes last.
        rank["leaderboard"][2].erase("rank");
        // Marks with a fraction must appear on the podium with two decimals, as 17.50.
        rank["leaderboard"][1]["marks"] = "17.5";
        f.routeRank(rank);
        f.routeSolution(ResultFixture::questions());
        ResultPage *page = f.openResult(5);
        page->selectView(1);
        QVERIFY(f.texts().contains(QStringLiteral("128 students attended this test")));
        QCOMPARE(page->findChild<QWidget *>(QStringLiteral("podiumPlace1"))->accessibleName(),
            QStringLiteral("Place 1: Karthik"));
        QCOMPARE(page->findChild<QWidget *>(QStringLiteral("podiumPlace2"))->accessibleName(),
            QStringLiteral("Place 2: Meena"));
        // The student's row has rank 4. With the third row sent to the end, it takes the third
        // place.
        QCOMPARE(page->findChild<QWidget *>(QStringLiteral("podiumPlace3"))->accessibleName(),
            QStringLiteral("Place 3: Asha Raman"));
        QVERIFY(f.texts().contains(QStringLiteral("17.50 pts")));
        // The own card shows the rank of the record, which stays 4 although the row stands on
        // place 3.
        QCOMPARE(labelOf(page, "yourRank"), QStringLiteral("#4"));
        QCOMPARE(labelOf(page, "yourScore"), QStringLiteral("43"));
        QCOMPARE(labelOf(page, "yourDetail"), QStringLiteral("200/8 attempted \u00B7 80% accuracy"));
        QVERIFY(f.texts().contains(QStringLiteral("ALL RANKINGS")));
        const auto rows = page->findChildren<QWidget *>(QStringLiteral("leaderRow"));
        QCOMPARE(rows.size(), 4);
        // Rahul is the row that lost its rank, so he closes the list.
        QCOMPARE(rows.last()->accessibleName(), QStringLiteral("Rahul"));
        // The student already stands on the podium and therefore has no marked row in the list
        // below.
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("ownRow")));
    }

    // The controllers are shared between pages and keep the last record loaded. A page has to
    // check whose record it is before showing it, which is tested here by a load that fails.
    void anotherTestsRecordIsNeverShown()
    {
        ResultFixture f;
        f.routeRank(ResultFixture::rank());
        f.routeSolution(ResultFixture::questions());
        f.openResult(5);
        // Makes sure there is an old record that could be shown by mistake; without it the checks
        // below would prove nothing.
        QVERIFY(find<TestRankResultController>()->rankModel);
        // Test 6 cannot be loaded: the records of test 5 stay in the controllers but not on its page.
        f.routeRank(nullptr, 500);
        f.backend.onJson("POST", QStringLiteral("/api/student-attend-test-series-question-solution"),
            envelope(500, nullptr, QStringLiteral("Server busy")), 500);
        ResultPage *page = f.openResult(6, QStringLiteral("Mock 6"));
        // Both records must be withheld, as each comes from its own controller.
        QVERIFY(!page->shownRank());
        QVERIFY(!page->shownSolution());
        // A server error is a failed load, said with Retry (not "No result data available", which would
        // pass it off as a test without a result).
        const QString texts = f.texts();
        QVERIFY2(texts.contains(QStringLiteral("Could not load the result")), qPrintable(texts));
        QVERIFY(!texts.contains(QStringLiteral("Full Mock Test 1")));
        // The title comes from what the page was opened with, so it is there even without a
        // record.
        QVERIFY(texts.contains(QStringLiteral("Mock 6")));
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("resultActions")));
        // Without a record of its own the page can't fill a report, so asking for one gives a
        // notice and no language sheet.
        page->_promptReportLanguage();
        QVERIFY(f.waitForNotice(QStringLiteral("Analysis data is still loading. Please try again in a moment.")));
        QVERIFY(!f.nav->isDialogOpen());
    }

    // Replies that are not JSON are a failure with Retry, never a zero result.
    void unreadableRepliesShowRetry()
    {
        // The status is 200, so the failure can be seen from the body alone. A page that trusted
        // the status would go on with an empty record.
        ResultFixture f;
        f.backend.on("POST", QStringLiteral("/api/student-attend-test-series-rank-get"),
            FakeResponse::text("<html>Bad gateway</html>", 200, "text/html"));
        f.backend.on("POST", QStringLiteral("/api/student-attend-test-series-question-solution"),
            FakeResponse::text("<html>Bad gateway</html>", 200, "text/html"));
        ResultPage *page = f.openResult(5);
        QVERIFY(!page->shownRank());
        QString texts = f.texts();
        QVERIFY2(texts.contains(QStringLiteral("Could not load the result")), qPrintable(texts));
        // The accuracy belongs to a drawn result; finding it here would mean that a failed load
        // was shown as zeros.
        QVERIFY(!texts.contains(QStringLiteral("Accuracy")));
        // The solution route still answers with HTML. The rank alone is enough for Retry to clear
        // the error.
        f.routeRank(ResultFixture::rank());
        clickWidget(findByText(page, QStringLiteral("Retry")));
        QTRY_VERIFY(page->shownRank());
        QTRY_VERIFY(!f.texts().contains(QStringLiteral("Could not load the result")));
    }

    // Replaces the maker and the opener, so the test sees the request itself and nothing is
    // written or opened on the machine.
    void reportSheetBuildsThisTestsReport()
    {
        ResultFixture f;
        f.routeRank(ResultFixture::rank());
        f.routeSolution(ResultFixture::questions());
        ResultPage *page = f.openResult(5);
        std::optional<ResultReportRequest> asked;
        QString opened;
        // The request is taken by value, because a coroutine may go on after the caller's own
        // object is gone.
        ResultPage::installReportMaker([&asked](ResultReportRequest request) -> QCoro::Task<QString> {
            asked = request;
            co_return QStringLiteral("/tmp/report.pdf");
        });
        ResultPage::setReportOpener([&opened](const QString &path) { opened = path; });
        page->_promptReportLanguage();
        // The sheet asks for the language first; no report is started until one is chosen.
        QTRY_VERIFY(f.nav->isDialogOpen());
        QVERIFY(f.texts().contains(QStringLiteral("Download Analysis Report")));
        QVERIFY(f.clickText(QStringLiteral("\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD (Tamil)")));
        QTRY_COMPARE(opened, QStringLiteral("/tmp/report.pdf"));
        QVERIFY(asked);
        // The choice reaches the maker as the plain word "tamil", not as the label on the button.
        QCOMPARE(asked->language, QStringLiteral("tamil"));
        QCOMPARE(asked->testId, qint64(5));
        // The title, the student and the marks come from the loaded record of this test, not from
        // the sheet.
        QCOMPARE(asked->title, QStringLiteral("Full Mock Test 1"));
        QCOMPARE(asked->student, QStringLiteral("Asha Raman"));
        QCOMPARE(asked->totalMarks, std::optional<QString>(QStringLiteral("50")));
        QCOMPARE(asked->totalParticipants, std::optional<qint64>(128));
        QVERIFY(f.waitForNotice(QStringLiteral("Test analysis PDF ready. Opening now...")));
        // The flag has to fall back after the report is opened, or the page would stay busy and
        // take no second request.
        QTRY_VERIFY(!page->isGeneratingReport());
        // A failed report says why and leaves the page usable.
        ResultPage::installReportMaker([](ResultReportRequest) -> QCoro::Task<QString> {
            throw std::runtime_error("Exception: No space left");
            // Not reached, but the co_return is what makes the lambda a coroutine. The exception
            // then travels through the task to the page's co_await and is not thrown at the call.
            co_return QString();
        });
        page->_generateAnalysisPdf(QStringLiteral("english"));
        QVERIFY(f.waitForNotice(QStringLiteral("No space left")));
        // The flag must be released on the failing path as well.
        QTRY_VERIFY(!page->isGeneratingReport());
        // The maker is set for the whole class, so an empty one is put back for the tests that
        // follow.
        ResultPage::installReportMaker({});
    }

    // The subject picks the questions, the counts on the chips are taken from them, and the filter
    // narrows what is shown. The test moves through these in turn to show which choice changes
    // which.
    void filterCountsFollowTheSubjectAndThePaletteResetsTheFilter()
    {
        ResultFixture f;
        f.routeSolution(ResultFixture::questions());
        ViewSolution *screen = f.openSolutions(5, false);
        QCOMPARE(screen->subjects(), (QStringList { QStringLiteral("Quantitative Aptitude"), QStringLiteral("Reasoning") }));
        // The chips are looked up on every call, so the labels are right even if the screen has
        // built new ones.
        auto counts = [&] {
            QStringList labels;
            for (TestKitButton *chip : screen->findChild<TestFilterChips *>()->chips())
                labels << chip->text();
            return labels.join(QLatin1Char(','));
        };
        QCOMPARE(counts(), QStringLiteral("All,Correct 2,Incorrect 1,Skipped 1"));
        screen->selectFilter(2);
        // Choosing a filter must not change the counts: they describe the whole subject, 2 + 1 + 1
        // = 4 questions.
        QCOMPARE(counts(), QStringLiteral("All,Correct 2,Incorrect 1,Skipped 1"));
        QCOMPARE(screen->_filteredQuestions().size(), 1);
        QVERIFY(f.texts().contains(QStringLiteral("Your answer: A")));
        // Another subject keeps the filter; its counts are its own ("null" counts as skipped).
        screen->selectSubject(1);
        QCOMPARE(screen->filterIndex(), 2);
        // 1 + 1 + 2 = 4 again, this time the questions of Reasoning.
        QCOMPARE(counts(), QStringLiteral("All,Correct 1,Incorrect 1,Skipped 2"));
        screen->selectFilter(1);
        screen->selectSubject(0);
        screen->selectFilter(3);
        QCOMPARE(screen->_filteredQuestions().size(), 1);
        // A question of the palette opens under "All".
        screen->paletteSelect(QStringLiteral("Reasoning"), 2);
        // The palette gives a place in the full list of the subject. Under a filter, index 2 could
        // be another question or none, so the filter goes back to 0.
        QCOMPARE(screen->filterIndex(), 0);
        QCOMPARE(screen->selectedSubject(), QStringLiteral("Reasoning"));
        QCOMPARE(screen->currentIndex(), 2);
        QVERIFY(f.texts().contains(QStringLiteral("3 of 4")));
        // The stored first-attempt time stands in for a missing one; the explanation opens on a tap.
        screen->toggleExplanation();
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("explanation")));
        screen->goToPage(3, true);
        // The explanation belongs to the question that was left, so a move closes it.
        QVERIFY(!screen->showsExplanation());
        // The move is animated; it is brought to its end before the position is read.
        screen->finishMoves();
        QVERIFY(f.texts().contains(QStringLiteral("4 of 4")));
    }

    void aBadTimingsPreferenceIsIgnored()
    {
        ResultFixture f;
        Json list = ResultFixture::questions();
        // A time of "0" counts as missing, so the label of the third question depends on the
        // stored times alone.
        list[2]["time_taken"] = "0";
        f.routeSolution(list);
        // The key ends with the test's id. The value 95 is a number where text is expected, which
        // makes the whole preference unreadable.
        Preferences::instance().setString(QStringLiteral("first_attempt_timing_5"), QStringLiteral("{\"3\":95}"));
        // Must come before the screen is opened. Qt Test also fails the test if the message does
        // not arrive, so this checks that the problem is logged.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Error decoding local timings:")));
        ViewSolution *screen = f.openSolutions(5, false);
        QVERIFY(screen->firstAttemptTimings().isEmpty());
        // The same time as text is accepted. A second screen is opened, because the first one has
        // already read its times.
        Preferences::instance().setString(QStringLiteral("first_attempt_timing_5"), QStringLiteral("{\"3\":\"95\"}"));
        ViewSolution *again = f.openSolutions(5, false);
        again->goToPage(2, false);
        // 95 seconds are one minute and 35 seconds.
        QVERIFY(f.texts().contains(QStringLiteral("1 min 35 sec")));
    }

    // Follows one question from its mark to its saved practice. The screen then shows the new
    // answer, while the shared record keeps the old one.
    void singlePracticeShowsItsAnswerAndLeavesTheRecord()
    {
        ResultFixture f;
        f.routeSolution(ResultFixture::questions());
        f.routeSubmit(accepted());
        ViewSolution *screen = f.openSolutions(5, true);
        QVERIFY(screen->showsReattemptTab());
        screen->selectTab(0);
        // Question 2 was answered wrong: mark it, answer it right this time and save.
        screen->goToPage(1, false);
        screen->_toggleUserReattempt(2, true);
        // Marks are kept under the test's id as a list of question ids in text form.
        QCOMPARE(Preferences::instance().getStringList(QStringLiteral("user_marked_reattempts_5")),
            std::optional<QStringList>(QStringList { QStringLiteral("2") }));
        QVERIFY(f.texts().contains(QStringLiteral("Reattempt")));
        // Sent without an answer: a notice appears and no request goes out. The count of one
        // submission further down confirms this.
        screen->_submitSingleQuestionReattempt();
        QVERIFY(f.waitForNotice(QStringLiteral("Please select an answer first")));
        screen->tapPracticeOption(2, QStringLiteral("C"));
        // The option is tapped as "C" and held in lower case, the form that is also sent.
        QCOMPARE(screen->reattemptAnswers().value(2), QStringLiteral("c"));
        screen->_submitSingleQuestionReattempt();
        // The first wait is for the request to arrive, the second for its reply to be handled. The
        // screen changes checked below come after both.
        QTRY_COMPARE(f.submissions().size(), 1);
        QTRY_VERIFY(!screen->isSubmitting());
        const Json sent = f.submissions().first().json();
        QVERIFY(sent.at("is_practice") == Json(true));
        QVERIFY(sent.at("marks") == Json("1.0"));
        QVERIFY(sent.at("all_attend_question").at(0).at("user_selected_ans") == Json("c"));
        // The page shows the practice; the shared record keeps the first attempt.
        QCOMPARE(recordQuestion(2)->user_selected_ans, std::optional<QString>(QStringLiteral("a")));
        // A saved practice removes the question's mark, both on the screen and in the preference.
        // The stored list is then empty; its key is still there.
        QVERIFY(!screen->userMarkedIds().contains(2));
        QCOMPARE(Preferences::instance().getStringList(QStringLiteral("user_marked_reattempts_5")),
            std::optional<QStringList>(QStringList()));
        screen->finishMoves();
        // After saving, the screen moves on from index 1 to the next question.
        QCOMPARE(screen->currentIndex(), 2);
        screen->selectFilter(1);
        // The subject had two correct answers; question 2 is now right as well, which makes three.
        QCOMPARE(screen->_filteredQuestions().size(), 3);
        screen->goToPage(1, false);
        QVERIFY(f.texts().contains(QStringLiteral("Your answer: C")));
        // The result page of the same test still counts the first attempt.
        const QList<ResultRules::SectionRow> rows
            = ResultRules::sectionRows(*find<SolutionController>()->solutionModel->data->all_question_list);
        // Counted from the shared record, the first section still has its two correct answers from
        // the first attempt.
        QCOMPARE(rows.first().correct, 2);
    }

    // An empty note stands for a refused practice, and the test function branches on it. The two
    // rows with 403 differ in the message alone: with "Maximum" in it the practice still ends in
    // its dialog.
    void wholePracticeEndsInItsDialog_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("note");
        QTest::newRow("accepted") << 200 << "Practice saved" << "Your first attempt result and rank are unchanged.";
        QTest::newRow("maximum reached") << 403 << "You reached the Maximum practice attempts"
                                         << "Practice score is shown here. Your first attempt result and rank are unchanged.";
        QTest::newRow("refused") << 403 << "Not allowed" << "";
    }
    void wholePracticeEndsInItsDialog()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, note);
        ResultFixture f;
        f.routeSolution(ResultFixture::questions());
        f.routeSubmit(Json { { "status_code", status }, { "message", message.toStdString() } });
        ViewSolution *screen = f.openSolutions(5, true);
        QVERIFY(f.texts().contains(QStringLiteral("Practice test")));
        QVERIFY(f.texts().contains(QStringLiteral("Q1 of 8")));
        // A second tap on the same option takes the answer back, and a third sets it again. After
        // three taps question 1 is answered with B.
        screen->tapPracticeOption(1, QStringLiteral("B"));
        screen->tapPracticeOption(1, QStringLiteral("B"));
        QVERIFY(screen->reattemptAnswers().isEmpty());
        screen->tapPracticeOption(1, QStringLiteral("B"));
        screen->goToPracticePage(1, true);
        screen->finishMoves();
        // B is right for question 1 and D is wrong for question 2, which gives the counts checked
        // in the request: two answered, six not, one correct.
        screen->tapPracticeOption(2, QStringLiteral("D"));
        // Index 7 is the last of the eight questions, where the screen says so.
        screen->goToPracticePage(7, false);
        QVERIFY(f.texts().contains(QStringLiteral("Last question")));
        screen->_submitReattempt();
        QTRY_COMPARE(f.submissions().size(), 1);
        const Json sent = f.submissions().first().json();
        QVERIFY(sent.at("total_attend_question") == Json("2"));
        QVERIFY(sent.at("total_not_answer_question") == Json("6"));
        QVERIFY(sent.at("correct") == Json("1"));
        // A refusal shows the server's message, opens no dialog and does not record the practice
        // as done.
        if (note.isEmpty()) {
            QVERIFY(f.waitForNotice(message));
            QTRY_VERIFY(!screen->isSubmitting());
            QVERIFY(!f.nav->isDialogOpen());
            QVERIFY(!Preferences::instance().contains(QStringLiteral("has_done_reattempt_5")));
            return;
        }
        QTRY_VERIFY(f.nav->isDialogOpen());
        QVERIFY(f.texts().contains(QStringLiteral("Practice submitted")));
        QVERIFY(f.texts().contains(note));
        // The dialog is filled from the practice itself, since in the row with the maximum reached
        // the server has saved nothing to show.
        QVERIFY(f.texts().contains(QStringLiteral("Answered 2/8")));
        QVERIFY(f.texts().contains(QStringLiteral("Score 1")));
        // Set in both remaining rows, so a practice at the maximum counts as done too.
        QCOMPARE(Preferences::instance().getBool(QStringLiteral("has_done_reattempt_5")), std::optional<bool>(true));
        QVERIFY(f.clickText(QStringLiteral("Practice again")));
        QTRY_VERIFY(!f.nav->isDialogOpen());
        // Practising again starts from nothing: no answers, and back at the first question.
        QVERIFY(screen->reattemptAnswers().isEmpty());
        QCOMPARE(screen->reattemptIndex(), 0);
        // Submitted without any answer this time; the dialog opens all the same, and its other
        // choice can be tried.
        screen->_submitReattempt();
        QTRY_VERIFY(f.nav->isDialogOpen());
        QVERIFY(f.clickText(QStringLiteral("Review answers")));
        // The review is a new screen on top, which is why the page is compared with the old one
        // before it is cast.
        QTRY_VERIFY(f.nav->currentPage() != screen);
        auto *review = qobject_cast<ViewSolution *>(f.nav->currentPage());
        QVERIFY(review);
        // Opened for reading the solutions and not for another practice.
        QVERIFY(!review->reattempt);
    }

    // The dialog's choice reaches the practice screen on a later turn of the loop; when the student
    // has left the screen by then, the result page below stays where it is.
    void aLeftPracticeScreensChoiceLeavesTheResultPage()
    {
        ResultFixture f;
        f.routeRank(ResultFixture::rank());
        f.routeSolution(ResultFixture::questions());
        f.routeSubmit(Json { { "status_code", 200 }, { "message", "Practice saved" } });
        // A QPointer turns null when its page is deleted, so the check after the wait can tell
        // whether the page is still alive.
        QPointer<ResultPage> page = f.openResult(5);
        page->_openSolutions(true);
        QTRY_VERIFY(qobject_cast<ViewSolution *>(f.nav->currentPage()));
        auto *screen = qobject_cast<ViewSolution *>(f.nav->currentPage());
        // The options can't be tapped before the questions are there.
        QTRY_VERIFY(screen->isLoaded());
        screen->tapPracticeOption(1, QStringLiteral("B"));
        screen->_submitReattempt();
        QTRY_VERIFY(f.nav->isDialogOpen());
        // The button itself is needed, because click() runs its handlers at once and returns
        // without a turn of the event loop.
        auto *review = qobject_cast<QAbstractButton *>(findByText(f.root.get(), QStringLiteral("Review answers")));
        QVERIFY(review);
        review->click();
        QVERIFY(!f.nav->isDialogOpen());
        // Leaves the practice screen before the loop runs again, so the choice made a moment ago
        // is still on its way.
        QVERIFY(f.nav->back());
        QCOMPARE(f.nav->currentPage(), page.data());
        // Gives the late choice time to arrive. It must neither open the review nor close the page
        // that is now on top.
        QTest::qWait(100);
        QVERIFY(page);
        QCOMPARE(f.nav->currentPage(), page.data());
        // The result page and the one below it. One more would mean that the review was opened,
        // one less that the result page was closed.
        QCOMPARE(f.nav->depth(), 2);
        // And the page still builds its report.
        QString opened;
        ResultPage::installReportMaker([](ResultReportRequest) -> QCoro::Task<QString> {
            co_return QStringLiteral("/tmp/report.pdf");
        });
        ResultPage::setReportOpener([&opened](const QString &path) { opened = path; });
        // A page that is still shown but damaged by the late choice could fail here, so it is put
        // to work once more.
        page->_generateAnalysisPdf(QStringLiteral("english"));
        QTRY_COMPARE(opened, QStringLiteral("/tmp/report.pdf"));
        ResultPage::installReportMaker({});
    }
};

KESTOVAR_TEST(ResultScreensTest)
#include "result_screens_test.moc"
