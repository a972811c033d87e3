/*
 * Checks the reviews screen and its dialog for writing a review against a fake backend. The screen
 * loads the reviews first and the student's own status second; the dialog checks its input, sends
 * it and, when accepted, closes and makes the screen load again. Average, stars and status text
 * are tested apart from any screen through static methods. Tests call _load and _submit directly
 * where they need to see the state right after the call.
 */
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/reviews/desktop_reviews.h"
#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "platform/json/json_values.h"

#include <QAbstractButton>
#include <QTest>
#include <QToolButton>

namespace {

// A null rating leaves the key out. All reviews share the id 1, so the loading test also shows
// that entries with equal ids are both kept.
Json review(const Json &rating, const Json &name, const char *text)
{
    Json item { { "id", 1 }, { "review", text }, { "user", Json { { "id", 3 }, { "name", name } } } };
    if (!rating.is_null())
        item["rating"] = rating;
    return item;
}

DesktopReviewsScreen *openScreen(ShellFixture &f)
{
    auto *screen = new DesktopReviewsScreen(118, QStringLiteral("Video Package"), QStringLiteral("CTET Paper 1"));
    f.show(screen, QStringLiteral("reviews"));
    return screen;
}

// The dialog is searched for from the root of the fixture, not below the screen. The result is
// null if none was opened, so callers check it.
_WriteReviewDialog *openDialog(ShellFixture &f, DesktopReviewsScreen *screen)
{
    screen->_openWriteReview();
    return f.root->findChild<_WriteReviewDialog *>();
}

} // namespace

class ReviewsTest : public QObject
{
    Q_OBJECT
private slots:
    // Three entries give two reviews, as the bare 7 is skipped: (5 + 4) / 2 is the 4.5 looked for
    // below. The blank name is shown as "Student".
    void loadsReviewsThenStatus()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        f.backend.onJson("POST", "/api/review-get",
            envelope(200,
                Json::array({ review(5, "  Karthik ", "Clear lessons."), review(4, "   ", "Good notes."), Json(7) })));
        f.backend.onJson("POST", "/api/my-review-status", envelope(200, Json { { "status", "Pending" } }));
        auto *screen = openScreen(f);
        QTRY_VERIFY(!screen->isLoading());

        const QList<RecordedRequest> requests = f.backend.requests();
        // Exactly two requests, in this order, and both carry the same item and the token.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].path, QStringLiteral("/api/review-get"));
        QCOMPARE(requests[1].path, QStringLiteral("/api/my-review-status"));
        for (const RecordedRequest &request : requests) {
            QVERIFY(request.json() == (Json { { "ref_id", 118 }, { "type", "Video Package" } }));
            QCOMPARE(request.header("authorization"), QByteArray("Bearer t"));
        }
        QTRY_VERIFY2(
            findByText(screen, QStringLiteral("4.5")), qPrintable(visibleTexts(screen).join(QLatin1Char('|'))));
        const QStringList texts = visibleTexts(screen);
        for (const char *text : { "CTET Paper 1", "2 student reviews", "Your review: Pending", "Karthik", "Student",
                 "Clear lessons.", "Recent Reviews" })
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        QVERIFY(findByText(screen, QStringLiteral("5 of 5 stars")));

        // Refresh shows the spinner first, then the new list. A list that is not a list is a failed
        // load, not an item without reviews (the specified "0.0 / No reviews yet" would report a
        // failure as success): the reviews shown stay under a strip that says so, with Retry.
        f.backend.onJson("POST", "/api/review-get", envelope(200, Json { { "items", Json::array() } }));
        screen->_load();
        // Checked without waiting: the load must enter its loading state before the call returns.
        QVERIFY(screen->isLoading());
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("reviewsLoading")));
        QTRY_VERIFY(!screen->isLoading());
        // The new body is shown from the next turn: wait for what is shown, not for the end of the load.
        QTRY_VERIFY(findByText(screen, QStringLiteral("Something went wrong while reading the server response.")));
        // Taken only after the failure text is visible; earlier, the missing "No reviews yet" text
        // would prove nothing.
        const QStringList failed = visibleTexts(screen);
        for (const char *text : { "2 student reviews", "Karthik", "Retry" })
            QVERIFY2(failed.contains(QString::fromUtf8(text)), text);
        QVERIFY(!failed.contains(QStringLiteral("No reviews yet. Be the first student to share feedback.")));
        // The envelope said 200, so the failure comes from the shape of the data alone.
        QVERIFY(screen->loadFailure());
    }

    // The average has one decimal, and the stars are the average rounded to a whole number, halves
    // upwards: 4.5 gives 5 stars and 13 / 3 = 4.33 gives 4.
    void averageAndStars_data()
    {
        QTest::addColumn<QList<int>>("ratings"); // -1: no rating
        QTest::addColumn<QString>("average");
        QTest::addColumn<int>("stars");
        QTest::newRow("5 and 4") << QList<int> { 5, 4 } << "4.5" << 5;
        QTest::newRow("4, 4 and 5") << QList<int> { 4, 4, 5 } << "4.3" << 4;
        // 17 / 4 is exactly 4.25, which a formatter rounding ties to even would show as 4.2; the
        // screen has to show 4.3.
        QTest::newRow("exact tie rounds up") << QList<int> { 4, 4, 4, 5 } << "4.3" << 4;
        // A review without a rating still counts in the divisor: 5 / 2 = 2.5, hence 3 stars.
        QTest::newRow("absent counts 0") << QList<int> { -1, 5 } << "2.5" << 3;
        QTest::newRow("one review") << QList<int> { 3 } << "3.0" << 3;
        // An empty list must give 0 rather than a division by zero.
        QTest::newRow("none") << QList<int> {} << "0.0" << 0;
    }
    void averageAndStars()
    {
        QFETCH(QList<int>, ratings);
        QList<ReviewModel> reviews;
        // Ratings pass through fromJson, so the default for a missing rating is tested along with
        // the sum.
        for (int rating : ratings)
            reviews.append(ReviewModel::fromJson(review(rating < 0 ? Json() : Json(rating), "A", "x")));
        const double average = DesktopReviewsScreen::_avgRating(reviews);
        QTEST(DesktopReviewsScreen::averageText(average), "average");
        QTEST(DesktopReviewsScreen::filledStars(average), "stars");
    }

    void statusLabel_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text") << "{\"status\":\"Approved\"}"
                              << "Approved";
        QTest::newRow("number") << "{\"status\":1}"
                                << "1";
        QTest::newRow("null") << "{\"status\":null}"
                              << "";
        QTest::newRow("absent") << "{\"rating\":4}"
                                << "";
    }
    void statusLabel()
    {
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        const std::optional<QString> status = DesktopReviewsScreen::statusText(*parseJson(reply.toUtf8()));
        QCOMPARE(status.value_or(QString()), shown);
        // An absent or null status must be no value, not an empty text; the comparison above
        // cannot tell these apart.
        QCOMPARE(status.has_value(), !shown.isEmpty());
    }

    // Submits twice, with one more thing filled in the second time, to fix the order of the
    // checks: the rating first, then the text.
    void validationOrderAndClose()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        f.backend.onJson("POST", "/api/review-get", envelope(200, Json::array()));
        f.backend.onJson("POST", "/api/my-review-status", envelope(200, Json { { "status", "Pending" } }));
        auto *screen = openScreen(f);
        QTRY_VERIFY(!screen->isLoading());
        auto *dialog = openDialog(f, screen);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(findByText(dialog, QStringLiteral("Current review status: Pending")));

        // Neither rating nor text: the rating is asked for first, at the top of the window.
        dialog->textField()->setPlainText(QStringLiteral(" \n  "));
        dialog->_submit();
        QCOMPARE(f.noticeTitle(), QStringLiteral("Rating required"));
        QCOMPARE(f.notice(), QStringLiteral("Please choose a star rating."));
        // Notices about missing input sit near the top edge, unlike those about the result of a
        // submit, which submitOutcomes expects below 400.
        QVERIFY(f.messenger->geometry().top() < 100);
        // Stars are numbered from 1, so button 4 gives a rating of 4.
        clickWidget(dialog->starButton(4));
        QCOMPARE(dialog->rating(), 4);
        // The field still holds the blanks and line break from above, and these count as no
        // review.
        dialog->_submit();
        QCOMPARE(f.noticeTitle(), QStringLiteral("Review required"));
        QCOMPARE(f.notice(), QStringLiteral("Please write your review."));
        // Neither attempt may reach the backend; both end at the notice.
        QVERIFY(f.backend.requestsTo(QStringLiteral("/api/review-add")).isEmpty());

        // The cross closes without a reload.
        const int before = int(f.backend.requests().size());
        clickWidget(dialog->closeButton());
        QTRY_VERIFY(!f.nav->isDialogOpen());
        // Gives an unwanted reload time to show up before the requests are counted again.
        QTest::qWait(50);
        QCOMPARE(int(f.backend.requests().size()), before);
    }

    // The sign "-" stands for a reply without a message, for which the dialog uses its own text.
    // The last column says whether the dialog closes.
    void submitOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message"); // "-": none
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("closed");
        QTest::newRow("accepted") << 200 << "Thanks!"
                                  << "Review submitted"
                                  << "Thanks!" << true;
        QTest::newRow("accepted, no message") << 200 << "-"
                                              << "Review submitted"
                                              << "Your review has been submitted successfully." << true;
        QTest::newRow("refused") << 422 << "Already reviewed."
                                 << "Unable to submit review"
                                 << "Already reviewed." << false;
        QTest::newRow("refused, no message") << 500 << "-"
                                             << "Unable to submit review"
                                             << "Please try again." << false;
    }
    void submitOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(QString, shown);
        QFETCH(bool, closed);
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        f.backend.onJson("POST", "/api/review-get", envelope(200, Json::array()));
        // An empty object carries no status, so the dialog must not show a status line.
        f.backend.onJson("POST", "/api/my-review-status", envelope(200, Json::object()));
        f.backend.onJson("POST", "/api/review-add",
            envelope(status, Json::object(), message == QLatin1String("-") ? std::nullopt : std::optional(message)));
        auto *screen = openScreen(f);
        QTRY_VERIFY(!screen->isLoading());
        auto *dialog = openDialog(f, screen);
        QVERIFY(dialog);
        QVERIFY(!findByText(dialog, QStringLiteral("Current review status: ")));
        dialog->setRating(5);
        dialog->textField()->setPlainText(QStringLiteral("  Very clear lessons.\n"));
        // Drops the requests of the first load, so the counts below show only what the submit
        // caused.
        f.backend.clearRequests();
        dialog->_submit();
        // The reply needs the event loop, which has not run since the call, so the submitting
        // state is seen here without holding the reply.
        QVERIFY(dialog->isSubmitting());
        QCOMPARE(dialog->submitButton()->text(), QStringLiteral("Submitting"));
        QVERIFY(!dialog->closeButton()->isEnabled());
        QTRY_COMPARE(f.noticeTitle(), title);
        QCOMPARE(f.notice(), shown);
        QVERIFY(f.messenger->geometry().top() > 400);
        const QList<RecordedRequest> sent = f.backend.requestsTo(QStringLiteral("/api/review-add"));
        QCOMPARE(sent.size(), 1);
        // The review is sent trimmed, though the field itself keeps its spaces and line break, as
        // the refused case checks below.
        QVERIFY(sent[0].json()
            == (Json { { "ref_id", 118 }, { "type", "Video Package" }, { "rating", 5 },
                { "review", "Very clear lessons." } }));
        if (closed) {
            QTRY_VERIFY(!f.nav->isDialogOpen());
            // The status is the second request of a load, so seeing it means the screen has gone
            // through a whole reload after the dialog closed.
            QTRY_COMPARE(f.backend.requestsTo(QStringLiteral("/api/my-review-status")).size(), 1);
            QTRY_VERIFY(!screen->isLoading());
        } else {
            // A refusal keeps the dialog open with rating and text unchanged, so the student can
            // try again, and the list is not reloaded.
            QVERIFY(f.nav->isDialogOpen());
            QVERIFY(!dialog->isSubmitting());
            QCOMPARE(dialog->rating(), 5);
            QCOMPARE(dialog->textField()->toPlainText(), QStringLiteral("  Very clear lessons.\n"));
            QVERIFY(f.backend.requestsTo(QStringLiteral("/api/review-get")).isEmpty());
        }
    }
};

KESTOVAR_TEST(ReviewsTest)

#include "reviews_test.moc"
