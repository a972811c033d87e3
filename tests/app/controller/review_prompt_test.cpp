/*
 * Drives ReviewPromptService::maybePrompt with the dialog and the review opener replaced by
 * recorders, so the tests can see when a user would be asked and when a review would be opened.
 * init() installs both hooks before each test function and cleanup() takes them out again. The
 * tests then compare the recorded names and ids with what the service stored in Preferences. Time
 * comes from the fixture's fake clock, which lets the 14 day cooldown be crossed by a single
 * millisecond.
 */
#include "app/controller/review_prompt_service.h"
#include "app/screen/review/review_prompt_dialog.h"
#include "controller_fixture.h"
#include "test_registry.h"

#include <QTest>

using namespace std::chrono_literals;

class ReviewPromptTest : public QObject
{
    Q_OBJECT

    QStringList m_dialogs;
    QList<qint64> m_opened;
    // Read when the replaced dialog runs, not when it is installed, so a test can still change the
    // answer after init().
    std::optional<bool> m_answer;

    QCoro::Task<> prompt(QWidget *screen, qint64 id, bool ignoreCooldown = false)
    {
        // A QPointer turns null if the screen is destroyed while the coroutine is suspended, where
        // a raw pointer would dangle.
        QPointer<QWidget> context(screen);
        // A blank title makes displayName fall back to the type's own wording, which is why the
        // tests expect "this course".
        const QString title = QStringLiteral(" ");
        const QString type = QStringLiteral("Video Package");
        auto maybePromptTask = ReviewPromptService::maybePrompt(context, id, title, type, ignoreCooldown);
        co_await std::move(maybePromptTask);
    }

private slots:
    void init()
    {
        m_dialogs.clear();
        m_opened.clear();
        m_answer = false;
        ReviewPromptService::setDialogRunner([this](QString type, QString title) -> QCoro::Task<std::optional<bool>> {
            m_dialogs << ReviewPromptDialog::displayName(type, title);
            co_return m_answer;
        });
        ReviewPromptService::setReviewOpener([this](qint64 id, QString) { m_opened << id; });
    }
    void cleanup()
    {
        // Both hooks capture this test object, so they must not stay installed after it is gone.
        ReviewPromptService::setDialogRunner(nullptr);
        ReviewPromptService::setReviewOpener(nullptr);
    }

    void keysAndNames()
    {
        // The type is lower-cased and its blanks become underscores. The service stores its count,
        // time and done flag under this key, so another format would lose sight of values already
        // saved.
        QCOMPARE(ReviewPromptService::itemKey(7, "Test Batch"), QString("review_prompt_test_batch_7"));
        QCOMPARE(ReviewPromptService::itemKey(42, "Video Package"), QString("review_prompt_video_package_42"));
        QCOMPARE(ReviewPromptDialog::displayName("Test Series", "  "), QString("this test series"));
        QCOMPARE(ReviewPromptDialog::displayName("Video Package", ""), QString("this course"));
        QCOMPARE(ReviewPromptDialog::displayName("Video Package", " Maths "), QString("Maths"));
    }

    void countsAndCooldown()
    {
        ControllerFixture fixture;
        // An object without a status means that no review exists yet, so prompting may go on.
        fixture.backend.onJson("POST", "/api/my-review-status", ControllerFixture::envelope(200, Json::object()));
        QWidget screen;
        Preferences &preferences = Preferences::instance();
        const QString key = QStringLiteral("review_prompt_video_package_42");

        // An id of 0 ends the call before the server is asked.
        QVERIFY(runToEnd(prompt(&screen, 0)));
        QVERIFY(fixture.backend.requests().isEmpty());

        QVERIFY(runToEnd(prompt(&screen, 42)));
        QCOMPARE(m_dialogs, QStringList { "this course" });
        QCOMPARE(preferences.getInt(key + "_count"), std::optional<qint64>(1));
        QCOMPARE(preferences.getInt(key + "_last_prompt"), std::optional<qint64>(fixture.clock.nowMs()));

        // Within 14 days: nothing; an hour later with ignoreCooldown: asked again.
        fixture.clock.advance(1h);
        QVERIFY(runToEnd(prompt(&screen, 42)));
        QCOMPARE(m_dialogs.size(), 1);
        QVERIFY(runToEnd(prompt(&screen, 42, true)));
        QCOMPARE(m_dialogs.size(), 2);

        // 14 days after the last prompt it asks once more; then the count of three stops it for good.
        fixture.clock.advance(14 * 24h - 1ms);
        // The forced prompt restarted the cooldown. Counted from the first prompt, 14 days and one
        // hour less 1 ms would have passed and the dialog would appear here.
        QVERIFY(runToEnd(prompt(&screen, 42)));
        QCOMPARE(m_dialogs.size(), 2);
        // At exactly 14 days the prompt is allowed again, so the limit is inclusive.
        fixture.clock.advance(1ms);
        QVERIFY(runToEnd(prompt(&screen, 42)));
        QCOMPARE(m_dialogs.size(), 3);
        const qsizetype statusRequests = fixture.backend.requestsTo("/api/my-review-status").size();
        fixture.clock.advance(30 * 24h);
        // After 30 days, and with ignoreCooldown set, only the count can stop the prompt. The
        // unchanged request total shows that it is checked before the server is asked.
        QVERIFY(runToEnd(prompt(&screen, 42, true)));
        QCOMPARE(m_dialogs.size(), 3);
        QCOMPARE(fixture.backend.requestsTo("/api/my-review-status").size(), statusRequests);
        QVERIFY(m_opened.isEmpty());
    }

    void existingReviewOrAcceptanceEndsThePrompts()
    {
        ControllerFixture fixture;
        QWidget screen;
        Preferences &preferences = Preferences::instance();

        fixture.backend.onJson(
            "POST", "/api/my-review-status", ControllerFixture::envelope(200, Json { { "status", "rejected" } }));
        // Even a rejected review counts as an existing one: no dialog, and the done flag is
        // stored.
        QVERIFY(runToEnd(prompt(&screen, 5)));
        QVERIFY(m_dialogs.isEmpty());
        QCOMPARE(preferences.getBool("review_prompt_video_package_5_done"), std::optional<bool>(true));

        fixture.backend.onJson(
            "POST", "/api/my-review-status", ControllerFixture::envelope(200, Json { { "status", "" } }));
        m_answer = true;
        QVERIFY(runToEnd(prompt(&screen, 6)));
        QCOMPARE(m_dialogs.size(), 1);
        QCOMPARE(m_opened, QList<qint64> { 6 });
        QCOMPARE(preferences.getBool("review_prompt_video_package_6_done"), std::optional<bool>(true));
        // The count is only 1 and the cooldown is ignored, so it is the done flag that stops this
        // call.
        QVERIFY(runToEnd(prompt(&screen, 6, true)));
        QCOMPARE(m_dialogs.size(), 1);
    }
};

KESTOVAR_TEST(ReviewPromptTest)
#include "review_prompt_test.moc"
