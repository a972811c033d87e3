/*
 * Fills the desktop screens with sample data from a fake backend and writes PNG pictures of them.
 * One long test goes through reviews, doubts, live classes and community in turn: set the reply,
 * build the screen, show it, wait for the load to end, save. One ShellFixture serves them all, so
 * a route set for one screen stays in place until it is set again. The checks cover loading and
 * saving, while the look is left to the person viewing the pictures.
 */
#include "desktop_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/community/desktop_community.h"
#include "app/desktop/doubts/desktop_doubt_thread.h"
#include "app/desktop/live_classes/desktop_live_classes.h"
#include "app/desktop/reviews/desktop_reviews.h"
#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "app/desktop/kit/desktop_theme.h"

#include <QTest>
#include <QVBoxLayout>

// Pictures of the reviews, doubt, live class and community screens for a look by eye: set
// KESTOVAR_GRAB_DIR to a folder to write them.
class AroundGrabTest : public QObject
{
    Q_OBJECT
private slots:
    void grabScreens()
    {
        const QString folder = grabFolder();
        // QSKIP returns from the test, so an ordinary run builds no window and writes nothing.
        if (folder.isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        ShellFixture f;
        DesktopGrabScope dressed(f.root.get());
        f.storeToken(QStringLiteral("t"));
        // The size in the file name is fixed text and isn't measured. "reviews" becomes
        // reviews_1280x720.png in the chosen folder.
        const auto save = [&](const QString &name) {
            // Gives animations and pending repaints time to finish before the picture is taken.
            QTest::qWait(350);
            // QVERIFY returns from the lambda only. A picture that can't be written marks the test
            // as failed, but the screens after it are still grabbed.
            QVERIFY(f.root->grab().save(folder + QLatin1Char('/') + name + QStringLiteral("_1280x720.png")));
        };

        const auto review = [](int rating, const char *name, const char *text) {
            return Json { { "rating", rating }, { "review", text }, { "user", Json { { "name", name } } } };
        };
        // Covers a text long enough to wrap, a short one, and a reviewer whose name is a single
        // blank, to show how the card looks without a usable name.
        f.backend.onJson("POST", "/api/review-get",
            envelope(200,
                Json::array({ review(5, "Karthik Subramanian",
                                  "The lessons are short and clear, and the practice sets after every topic helped me "
                                  "find my weak areas before the exam."),
                    review(4, "Meena Lakshmi", "Good coverage of pedagogy. A few more mock tests would help."),
                    review(4, " ", "Clear explanations in both Tamil and English.") })));
        f.backend.onJson("POST", "/api/my-review-status", envelope(200, Json { { "status", "Pending" } }));
        auto *reviews = new DesktopReviewsScreen(
            118, QStringLiteral("Video Package"), QStringLiteral("CTET Paper 1 Complete Course"));
        f.show(reviews, QStringLiteral("reviews"));
        // isLoading() turns false once the reply has been handled. A picture taken earlier would
        // show the loading state.
        QTRY_VERIFY(!reviews->isLoading());
        save(QStringLiteral("reviews"));
        reviews->_openWriteReview();
        // Looked up from the root, not from the reviews screen, because the dialog needn't be a
        // child of the screen that opened it.
        auto *dialog = f.root->findChild<_WriteReviewDialog *>();
        QVERIFY(dialog);
        save(QStringLiteral("reviews_dialog"));
        // Sent before a rating is set on purpose, so the next picture shows the dialog asking for
        // one. Setting the rating first would lose that state.
        dialog->_submit();
        save(QStringLiteral("reviews_dialog_rating_required"));
        dialog->setRating(4);
        dialog->textField()->setPlainText(QStringLiteral("Helpful notes and quick answers to doubts."));
        save(QStringLiteral("reviews_dialog_filled"));
        // Goes back before the next screen is shown, so the dialog doesn't cover the pictures that
        // follow.
        f.nav->back();

        const auto message = [](int sender, const char *text, const char *time) {
            return Json { { "sender_id", sender }, { "message", text }, { "created_at", time } };
        };
        // Two sender ids take turns, so the picture holds both sides of the conversation, with
        // long and short messages.
        f.backend.onJson("POST", "/api/doubts/thread",
            envelope(200,
                Json { { "messages",
                    Json::array({ message(1042,
                                      "In the lesson on Piaget, is the concrete operational stage 7 to 11 years or 7 "
                                      "to 12?",
                                      "2026-12-12 09:10:00"),
                        message(1,
                            "It is 7 to 11 years. Some books round it to 12, but the syllabus and past papers use 7 "
                            "to 11.",
                            "2026-12-12 10:02:00"),
                        message(1042, "Thank you!", "2026-12-12 10:05:00") }) } }));
        auto *doubts = new DesktopDoubtThreadScreen(
            118, QStringLiteral("Course Doubt"), QStringLiteral("CTET Paper 1 Complete Course"));
        f.show(doubts, QStringLiteral("doubts"));
        QTRY_VERIFY(!doubts->isLoading());
        // A draft is typed but not sent, so the picture shows the composer with text in it.
        doubts->composer()->setPlainText(QStringLiteral("Which chapter covers inclusive education?"));
        save(QStringLiteral("doubts"));
        // Replaces the reply for the same address. The first thread has finished loading by now
        // and keeps its messages, while the second screen gets an empty list.
        f.backend.onJson("POST", "/api/doubts/thread", envelope(200, Json { { "messages", Json::array() } }));
        auto *empty = new DesktopDoubtThreadScreen(
            33, QStringLiteral("Test Series Doubt"), QStringLiteral("TNPSC Group 4 Mock Test 3"));
        f.show(empty, QStringLiteral("doubts2"));
        QTRY_VERIFY(!empty->isLoading());
        save(QStringLiteral("doubts_empty"));

        // The start is taken as Json and not as a string so that it can be null, as in the third
        // class. The two flags are set by hand and don't follow from the start time.
        const auto live = [](int id, const char *title, const Json &start, bool now, bool join) {
            return Json { { "id", id }, { "title", title }, { "starts_at", start }, { "duration_minutes", 90 },
                { "is_live_now", now }, { "can_join", join } };
        };
        // Three states in one list: running and open to join, planned with a time, and planned
        // without one.
        f.backend.onJson("POST", "/api/live-classes",
            envelope(200,
                Json::array({ live(1, "Doubt clearing: Child Development and Pedagogy", "2026-12-14T10:00:00", true,
                                  true),
                    live(2, "Mathematics: fractions and decimals in one sitting", "2026-12-16T16:05:00", false, false),
                    live(3, "Environmental Studies revision marathon", nullptr, false, false) })));
        // The live classes are a panel and not a page, so a plain host widget with the page column
        // gives it the surroundings it needs to be pictured.
        auto *host = new QWidget;
        auto *column = desktopPageColumn(host);
        column->setContentsMargins(24, 8, 24, 0);
        auto *panel = new DesktopLiveClassesPanel(QMargins(0, 16, 0, 0), QStringLiteral("video_course"), 118);
        column->addWidget(panel);
        // Takes up the spare height, so the panel stays at the top and isn't stretched.
        column->addStretch();
        f.show(new DesktopThemeScope(host), QStringLiteral("live"));
        QTRY_VERIFY(!panel->isLoading());
        save(QStringLiteral("live_classes"));
        // The same panel without a new load: only the list is opened up for the second picture.
        panel->setShowAll(true);
        save(QStringLiteral("live_classes_all"));

        const auto channel = [](int id, const char *name, const char *about, bool joined, int members, int posts) {
            return Json { { "id", id }, { "name", name }, { "description", about }, { "is_joined", joined },
                { "members_count", members }, { "posts_count", posts } };
        };
        // The third channel has an empty description, so the picture also shows a card without
        // that line.
        f.backend.onJson("GET", "/api/community/channels",
            envelope(200,
                Json::array({ channel(1, "Announcements", "Exam dates, admit cards and academy news.", true, 4820, 36),
                    channel(2, "CTET Preparation",
                        "Daily practice questions, revision plans and teacher tips for CTET Paper 1 and Paper 2.",
                        false, 1264, 58),
                    channel(3, "Study Circle", "", false, 340, 12) })));
        // Channel name and time are the same for both posts. Pinning, body and attachment are what
        // vary.
        const auto post = [](const char *title, bool pinned, const char *body, const char *attachment) {
            return Json { { "title", title }, { "channel_name", "Announcements" },
                { "published_at", "12 Dec 2026, 10:30 AM" }, { "is_pinned", pinned }, { "body", body },
                { "attachment", attachment } };
        };
        // The first post is pinned and has an attachment. The second has neither but brings a
        // bullet list, so the rendering of paragraphs, bold text and lists can all be seen.
        f.backend.onJson("GET", "/api/community/posts",
            envelope(200,
                Json { { "items",
                    Json::array(
                        { post("CTET December admit cards are out", true,
                              "<p>The admit cards for the <b>CTET December</b> session can now be downloaded.</p>"
                              "<p>Check your exam centre and reporting time today.</p>",
                              "https://files.test/guide.pdf"),
                            post("Holiday timetable for live classes", false,
                                "<p>Live classes pause from <b>24 to 26 December</b>.</p><ul><li>Recorded lessons stay "
                                "open</li><li>Tests stay open</li></ul>",
                                "") }) } }));
        auto *community = new DesktopCommunityPage;
        f.show(community, QStringLiteral("community"));
        QTRY_VERIFY(!community->isLoading());
        save(QStringLiteral("community"));
    }
};

KESTOVAR_TEST(AroundGrabTest)

#include "around_grab_test.moc"
