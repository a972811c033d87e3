// The support-thread list, one support thread, the doubt thread and the review form against the
// recording fake backend: what they send, what they keep, and the limits of pictures.

#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/chat_controller.h"
#include "app/screen/chat/chat_detail_screen.h"
#include "app/screen/chat/chat_text.h"
#include "app/screen/chat/chat_hub_screen.h"
#include "app/screen/chat/chat_screen.h"
#include "app/screen/chat/live_chat_screen.h"
#include "app/screen/doubts/doubt_thread_screen.h"
#include "app/screen/paid_test_series_list/test_widgets_cards.h"
#include "app/screen/profile/account_chat_widgets.h"
#include "app/screen/profile/account_widgets.h"
#include "app/screen/review/write_review_screen.h"
#include "platform/async/fake_clock.h"
#include "platform/pickers/fake_pickers.h"
#include "platform/state/controller_registry.h"

#include <QAbstractButton>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>

namespace {

Json ok(const Json &data)
{
    return envelope(200, data, QStringLiteral("ok"));
}

// A file of an exact size in the fixture's folder.
QString fileOfSize(ShellFixture &f, qint64 size, const QString &name = QStringLiteral("photo.jpg"))
{
    // The name is joined to the fixture's temporary folder, so files of different tests do not
    // meet.
    const QString path = f.dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Sets the length without writing picture data: the size limits are what these files exercise,
    // not decoding.
    file.resize(size);
    return path;
}

// Two rows with different gaps. The first has a reference but an empty context_title, so its title
// must come from the preferences; the second has a null reference and a null unread count.
// Together they give "2 conversations" and "2 unread".
void answerThreads(ShellFixture &f)
{
    Json rows = Json::array();
    rows.push_back(Json { { "ref_id", 12 }, { "type", "Course Doubt" }, { "name", "Admin" }, { "context_title", "" },
        { "last_message", "See lesson 4" }, { "unread_count", 2 }, { "time", "2026-01-05 08:00:00" } });
    rows.push_back(Json { { "ref_id", nullptr }, { "name", "Kestovar Admin" }, { "last_message", "Hello" },
        { "unread_count", nullptr } });
    f.backend.onJson("POST", "/api/all-chat-list", ok(rows));
}

// Looks up the shared controller, so a test can plant state in it before a screen is built.
ChatController *chat()
{
    return ControllerRegistry::instance().find<ChatController>();
}

} // namespace

// Each test builds its own fixture, registers replies, shows a screen and then compares the
// recorded requests with the visible texts. Replies marked as held stay back until releaseHeld(),
// which opens a window for checking what happens while a request is under way. Registering a path
// again changes the reply for the next request.
class MessagesScreensTest : public QObject
{
    Q_OBJECT
private slots:
    // The list titles rows from the remembered keys, counts rows and unread messages; a row without a
    // reference opens nothing, a row with one opens its thread and the list reloads on return.
    void threadListOpensThreads()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        answerThreads(f);
        f.backend.onJson("POST", "/api/get-support-ticket", ok(Json::array()));
        // Must be stored before the list is shown. The row's type is "Course Doubt", but its title
        // is remembered under video_course, joined with the reference 12.
        Preferences::instance().setString(QStringLiteral("chat_context_video_course_12"), QStringLiteral("Quant Course"));
        auto *list = new ChatScreen(false);
        f.show(list, QStringLiteral("ChatScreen"));
        // Waits for the titles as well as the rows, because the texts are read once just below and
        // would otherwise miss "Quant Course".
        QTRY_VERIFY(list->controller() && !list->controller()->isLoading && !list->contextTitles().isEmpty());
        QTRY_VERIFY(visibleTexts(list).contains(QStringLiteral("2 conversations")));
        const QStringList texts = visibleTexts(list);
        // 2 from the first row plus a null that counts as 0.
        QVERIFY(texts.contains(QStringLiteral("2 unread")));
        QVERIFY(texts.contains(QStringLiteral("Quant Course")));
        QVERIFY(texts.contains(QStringLiteral("Admin")));

        const QList<InboxRow *> rows = list->findChildren<InboxRow *>();
        QCOMPARE(rows.size(), 2);
        // The second row is the one with the null reference.
        clickWidget(rows[1]);
        // Nothing happening cannot be waited for, so this gives a wrong navigation or request time
        // to appear before the two checks.
        QTest::qWait(50);
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("ChatScreen"));
        QVERIFY(f.backend.requestsTo(QStringLiteral("/api/get-support-ticket")).isEmpty());

        clickWidget(rows[0]);
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("ChatDetailScreen"));
        QVERIFY(f.backend.waitForRequests(1));
        QTRY_COMPARE(f.backend.requestsTo(QStringLiteral("/api/get-support-ticket")).size(), 1);
        const Json sent = f.backend.requestsTo(QStringLiteral("/api/get-support-ticket"))[0].json();
        // The reply held the number 12; the request carries it as text.
        QCOMPARE(sent.value("ref_id", ""), std::string("12"));
        QCOMPARE(sent.value("type", ""), std::string("Course Doubt"));
        // Opening the thread also remembers its type under the reference.
        QCOMPARE(Preferences::instance().getString(QStringLiteral("chat_type_12")), QStringLiteral("Course Doubt"));
        auto *thread = f.root->findChild<ChatDetailScreen *>();
        QVERIFY(thread);
        // The remembered title travels from the row into the thread, while the type label is
        // worded from "Course Doubt".
        QCOMPARE(thread->title, QStringLiteral("Quant Course"));
        QCOMPARE(thread->_typeLabel(), QStringLiteral("Video course doubt"));

        // Counted before going back, so the check asks for exactly one further load however many
        // came earlier.
        const qsizetype loads = f.backend.requestsTo(QStringLiteral("/api/all-chat-list")).size();
        f.nav->back();
        QTRY_COMPARE(f.backend.requestsTo(QStringLiteral("/api/all-chat-list")).size(), loads + 1);
    }

    // A reply that is not JSON is a failure with Retry, not "No conversations yet".
    void unreadableListShowsRetry()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        // The status is 200, so only the unreadable body can mark this as a failure.
        f.backend.on("POST", "/api/all-chat-list", FakeResponse::text("<html>Bad gateway</html>", 200, "text/html"));
        auto *list = new ChatScreen(false);
        f.show(list, QStringLiteral("ChatScreen"));
        QTRY_VERIFY(visibleTexts(list).contains(QStringLiteral("Could not load your conversations")));
        QVERIFY(!visibleTexts(list).contains(QStringLiteral("No conversations yet")));
        // The good reply has to be in place before Retry is pressed, or the second load would fail
        // like the first.
        answerThreads(f);
        clickWidget(findByText(list, QStringLiteral("Retry")));
        QTRY_VERIFY(visibleTexts(list).contains(QStringLiteral("2 conversations")));
    }

    // The hub starts on the clamped segment and keeps both children while switching.
    void hubSegments()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        answerThreads(f);
        // Pairs of requested and expected segment: 5 is cut down to 1 and -1 is raised to 0.
        for (const auto &[given, shown] : { std::pair { 5, 1 }, std::pair { -1, 0 } }) {
            auto *hub = new ChatHubScreen(given);
            f.show(hub, QStringLiteral("hub"));
            QCOMPARE(hub->index(), shown);
            QCOMPARE(hub->initialSegment, shown);
            QVERIFY(visibleTexts(hub).contains(
                shown == 0 ? QStringLiteral("Chat with the Kestovar team") : QStringLiteral("Course and test doubts")));
            // A QPointer turns null if the live chat is deleted, so the check after the switch
            // catches both a destroyed and a replaced child.
            QPointer<LiveChatScreen> live = hub->liveChat();
            hub->setIndex(1 - shown);
            QVERIFY(live && live == hub->liveChat());
            // The live chat is segment 0. Starting on 1 switches to it and it must be visible;
            // starting on 0 switches away and it must be hidden.
            QCOMPARE(live->isVisible(), shown == 1);
        }
    }

    // A message is shown only in its own thread; the previous thread's messages never show while
    // another loads; a placeholder text under a picture is hidden.
    void threadShowsOnlyItsMessages()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        ChatDetailModel old;
        old.message = QStringLiteral("from another thread");
        // Put into the shared controller before the screen exists, as if another thread had been
        // open just before.
        chat()->chatDetailList = { old };
        Json messages = Json::array();
        // Thread 12 is named once as a number and once as text, and both must be accepted. The
        // message with 99 belongs elsewhere, so three messages give two bubbles.
        messages.push_back(Json { { "message", "Image" }, { "attachment_url", "https://x.test/a.png" },
            { "is_mine", true }, { "ref_id", 12 } });
        messages.push_back(Json { { "message", "Staff answer" }, { "ref_id", "12" } });
        messages.push_back(Json { { "message", "Stray message" }, { "ref_id", 99 } });
        FakeResponse held = FakeResponse::json(ok(messages));
        // Held back so that the old message can be looked for while the new thread is still
        // loading.
        held.hold = true;
        f.backend.on("POST", "/api/get-support-ticket", held);
        auto *thread = new ChatDetailScreen(QStringLiteral("12"), QStringLiteral("Support"), QStringLiteral("Refund"));
        f.show(thread, QStringLiteral("ChatDetailScreen"));
        QTRY_COMPARE(f.backend.heldCount(), 1);
        QVERIFY(!visibleTexts(thread).contains(QStringLiteral("from another thread")));
        f.backend.releaseHeld();
        QTRY_COMPARE(thread->findChildren<ChatBubble *>().size(), 2);
        QStringList texts;
        for (ChatLinkifiedText *text : thread->findChildren<ChatLinkifiedText *>())
            texts << text->text();
        // "Image" came with an attachment, so its text is left out, and the reference 99 removes
        // "Stray message". One text remains.
        QCOMPARE(texts, QStringList { QStringLiteral("Staff answer") });
        // Confirms that the missing text belongs to the picture's bubble, the first of the two.
        QCOMPARE(thread->findChildren<ChatBubble *>()[0]->content()->findChildren<ChatLinkifiedText *>().size(), 0);
    }

    // A refused reply keeps the text; an accepted one clears it and refreshes the unread counts.
    void threadTextSend()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        f.backend.onJson("POST", "/api/get-support-ticket", ok(Json::array()));
        f.backend.onJson("POST", "/api/create-support-ticket", envelope(422, nullptr, QStringLiteral("Too long")));
        int refreshes = 0;
        // The last argument is the callback that refreshes the unread counts; here it only counts
        // its calls.
        auto *thread = new ChatDetailScreen(
            QStringLiteral("7"), QStringLiteral("Support"), QStringLiteral("Refund"), [&refreshes] { ++refreshes; });
        f.show(thread, QStringLiteral("ChatDetailScreen"));
        // Opening the thread already refreshes once, before anything is sent.
        QTRY_COMPARE(refreshes, 1);
        // Spaces alone are not a message: no request may leave.
        thread->messageController()->setPlainText(QStringLiteral("   "));
        finishOrThrow(thread->_sendTextMessage());
        QVERIFY(f.backend.requestsTo(QStringLiteral("/api/create-support-ticket")).isEmpty());

        thread->messageController()->setPlainText(QStringLiteral(" Where is my invoice? "));
        finishOrThrow(thread->_sendTextMessage());
        // The field keeps its text untouched, outer spaces included, while the request checked
        // below carries it trimmed.
        QCOMPARE(thread->messageController()->toPlainText(), QStringLiteral(" Where is my invoice? "));
        QVERIFY(f.waitForNotice(QStringLiteral("Too long")));
        const Json sent = f.backend.requestsTo(QStringLiteral("/api/create-support-ticket"))[0].json();
        QCOMPARE(sent.value("message", ""), std::string("Where is my invoice?"));
        QCOMPARE(sent.value("context_title", ""), std::string("Refund"));
        QVERIFY(!thread->sending());

        f.backend.onJson("POST", "/api/create-support-ticket", ok(nullptr));
        // Sends again without retyping, relying on the text the refusal left in the field.
        finishOrThrow(thread->_sendTextMessage());
        QCOMPARE(thread->messageController()->toPlainText(), QString());
        // One refresh from opening and one from the accepted reply; the refused one added none.
        QCOMPARE(refreshes, 2);
    }

    // 5 x 1024 x 1024 = 5,242,880 bytes. The limit itself is still sent, and one byte more is not.
    void threadPictureLimits_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sent");
        QTest::newRow("exactly 5 MiB") << qint64(5'242'880) << true;
        QTest::newRow("one byte more") << qint64(5'242'881) << false;
    }
    void threadPictureLimits()
    {
        QFETCH(qint64, size);
        QFETCH(bool, sent);
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        f.backend.onJson("POST", "/api/get-support-ticket", ok(Json::array()));
        f.backend.onJson("POST", "/api/create-support-ticket", ok(nullptr));
        FakeImagePicker picker(fileOfSize(f, size));
        auto *thread = new ChatDetailScreen(QStringLiteral("7"), QStringLiteral("Support"), QStringLiteral("Refund"));
        f.show(thread, QStringLiteral("ChatDetailScreen"));
        finishOrThrow(thread->_pickAndSendImage());
        // value(0) gives a default pair when nothing was recorded, so a picker that was never
        // asked fails this comparison instead of reading past the end.
        QCOMPARE(picker.requests.value(0), std::make_pair(78, 0));
        const QList<RecordedRequest> uploads = f.backend.requestsTo(QStringLiteral("/api/create-support-ticket"));
        // The oversized file must be stopped before a request is made, not refused by the server.
        QCOMPARE(uploads.size(), sent ? 1 : 0);
        if (sent) {
            QVERIFY(uploads[0].body.contains("name=\"attachment\""));
            // The upload also carries "Image" as its text, the same placeholder that the thread
            // hides under a picture.
            QVERIFY(uploads[0].body.contains("Image"));
        } else {
            QVERIFY(f.waitForNotice(QStringLiteral("Image size must be less than 5 MB.")));
        }
        // From here on the picker itself fails; its own text must reach the student after "Upload
        // failed: ".
        picker.failure = QStringLiteral("disk gone");
        finishOrThrow(thread->_pickAndSendImage());
        QVERIFY(f.waitForNotice(QStringLiteral("Upload failed: disk gone")));
    }

    // The two preference keys are written only for a title that is not blank.
    void doubtRemembersTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("written");
        // The outer spaces are there to show that the title is stored trimmed, as "Quant Course".
        QTest::newRow("title") << " Quant Course " << true;
        QTest::newRow("blank") << "   " << false;
    }
    void doubtRemembersTitle()
    {
        QFETCH(QString, title);
        QFETCH(bool, written);
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        f.backend.onJson("POST", "/api/doubts/thread", ok(Json { { "messages", Json::array() } }));
        auto *screen = new DoubtThreadScreen(44, QStringLiteral("Test Series Doubt"), title);
        f.show(screen, QStringLiteral("DoubtThreadScreen"));
        QTRY_VERIFY(!screen->loading());
        // The key is the type in lower case with underscores, then the id: "Test Series Doubt" and
        // 44 give test_series_doubt_44. For a blank title the key must be absent, which is nullopt
        // and not an empty string.
        QCOMPARE(Preferences::instance().getString(QStringLiteral("chat_context_test_series_doubt_44")),
            written ? std::optional(QStringLiteral("Quant Course")) : std::nullopt);
        QCOMPARE(Preferences::instance().getString(QStringLiteral("chat_type_44")),
            written ? std::optional(QStringLiteral("Test Series Doubt")) : std::nullopt);
        // Holds for both rows: an empty thread invites a question whether or not a title was
        // given.
        QTRY_VERIFY(visibleTexts(screen).contains(QStringLiteral("Ask your doubt")));
        QVERIFY(visibleTexts(screen).contains(QStringLiteral("Test series doubt")));
    }

    // A refused doubt keeps its text; pictures are sent up to 10 MiB; the camera is missing here.
    void doubtSending()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        f.backend.onJson("POST", "/api/doubts/thread", ok(Json { { "messages", Json::array() } }));
        f.backend.onJson("POST", "/api/doubts/send", envelope(500, nullptr, QStringLiteral("Busy")));
        auto *screen = new DoubtThreadScreen(12, QStringLiteral("Course Doubt"), QStringLiteral("Quant"));
        f.show(screen, QStringLiteral("DoubtThreadScreen"));
        QTRY_VERIFY(!screen->loading());
        screen->messageController()->setPlainText(QStringLiteral("Why option C?"));
        finishOrThrow(screen->_send());
        QVERIFY(f.waitForNotice(QStringLiteral("Doubt not sent. Please try again.")));
        QCOMPARE(screen->messageController()->toPlainText(), QStringLiteral("Why option C?"));

        f.backend.onJson("POST", "/api/doubts/send", ok(nullptr));
        // 10 x 1024 x 1024 = 10,485,760, so this file is one byte over the limit. _sendAttachment
        // is called with a path directly, without the picker.
        finishOrThrow(screen->_sendAttachment(fileOfSize(f, 10'485'761, QStringLiteral("big.jpg"))));
        QVERIFY(f.waitForNotice(QStringLiteral("Image must be less than 10 MB.")));
        // The one request is the refused text from above; the oversized picture added none.
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/doubts/send")).size(), 1);
        // Exactly at the limit, so it goes out as the second request.
        finishOrThrow(screen->_sendAttachment(fileOfSize(f, 10'485'760, QStringLiteral("edge.jpg"))));
        const QList<RecordedRequest> sends = f.backend.requestsTo(QStringLiteral("/api/doubts/send"));
        QCOMPARE(sends.size(), 2);
        QVERIFY(sends[1].body.contains("name=\"attachment\""));

        // Take photo: the sheet offers it, and it fails through the upload message.
        FakeImagePicker picker;
        // Not finished here, because the sheet has to be answered by a tap first. The task is kept
        // while the test looks for the sheet's entries.
        auto picking = screen->_pickAttachment();
        QWidget *camera = nullptr;
        // The lookup is repeated on each try, so camera ends up pointing at the entry once the
        // sheet is there.
        QTRY_VERIFY((camera = findByText(f.root.get(), QStringLiteral("Take photo"))));
        QVERIFY(findByText(f.root.get(), QStringLiteral("Choose from gallery")));
        QVERIFY(findByText(f.root.get(), QStringLiteral("Photos up to 10 MB")));
        clickWidget(camera);
        QVERIFY(f.waitForNotice(QStringLiteral("Upload failed: No camera is available")));
        // A failed pick must release the sending state, or the thread would stay blocked.
        QTRY_VERIFY(!screen->sending());
    }

    // No rating sends nothing; a "200" written as text is a refusal; a double tap files one review; an
    // accepted review closes the form with true.
    void reviewSubmit()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        f.backend.onJson("POST", "/api/my-review-status", ok(Json { { "status", "rejected" } }));
        // status is true and the code reads 200, but as text. The form must treat that as a
        // refusal and show the message.
        f.backend.onJson("POST", "/api/review-add",
            Json { { "status", true }, { "status_code", "200" }, { "message", "Text code" } });
        // A page underneath gives the form something to return to when it closes.
        f.show(new QWidget, QStringLiteral("below"));
        auto *form = new WriteReviewScreen(31, QStringLiteral("Test Batch"));
        f.nav->push(form, QStringLiteral("WriteReviewScreen"));
        // Taken while the form is the current route, so its closing value can be read at the end.
        auto closing = f.nav->result(f.nav->current().id);
        QTRY_VERIFY(form->existingStatus().has_value());
        QTRY_VERIFY(visibleTexts(form).contains(QStringLiteral("Your review was not approved by the moderator.")));
        // "Test Batch" is worded as "test series" in the question.
        QVERIFY(visibleTexts(form).contains(QStringLiteral("How would you rate this test series?")));

        finishOrThrow(form->_submit());
        QVERIFY(f.waitForNotice(QStringLiteral("Please provide a rating")));
        QTRY_VERIFY(form->findChild<StarPicker *>());
        // Stars count from 0, so index 3 is the fourth star and gives a rating of 4.
        clickWidget(form->findChild<StarPicker *>()->stars()[3]);
        QCOMPARE(form->rating(), 4);
        // The tap must leave a single star row, with no old one beside a redrawn one.
        QTRY_COMPARE(form->findChildren<StarPicker *>().size(), 1);
        form->setRating(3);
        finishOrThrow(form->_submit());
        QVERIFY(f.waitForNotice(QStringLiteral("Please write a review")));
        // Neither the missing rating nor the missing text has produced a request so far.
        QVERIFY(f.backend.requestsTo(QStringLiteral("/api/review-add")).isEmpty());

        // A single space is enough to pass the text check, and it is sent as it stands, untrimmed.
        form->reviewField()->setPlainText(QStringLiteral(" "));
        finishOrThrow(form->_submit());
        QVERIFY(f.waitForNotice(QStringLiteral("Text code")));
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/review-add"))[0].json().value("review", ""), std::string(" "));
        QVERIFY(!form->submitting());

        // The same shape with 200 as a number is an acceptance. The null message makes the form
        // use its own "Review Submitted Successfully".
        FakeResponse accepted = FakeResponse::json(
            Json { { "status", true }, { "status_code", 200 }, { "message", nullptr }, { "data", nullptr } });
        // Held so that the second tap surely falls while the first request is still open.
        accepted.hold = true;
        f.backend.on("POST", "/api/review-add", accepted);
        FakeClock clock; // the pause before the form closes
        clock.install();
        auto *cta = form->findChild<TestCta *>(QStringLiteral("submitReview"));
        clickWidget(cta);
        QTRY_COMPARE(f.backend.heldCount(), 1);
        clickWidget(cta);
        f.backend.releaseHeld();
        QVERIFY(f.waitForNotice(QStringLiteral("Review Submitted Successfully")));
        clickWidget(cta); // still busy during the wait before closing
        QVERIFY(clock.hasTimerDueIn(1500));
        clock.advance(1500);
        // The form closes only after the 1500 ms pause, which the fake clock passes without real
        // waiting.
        QCOMPARE(runOrThrow(std::move(closing)), QVariant(true));
        // One request for the text code and one for the accepted review: three taps on the button
        // filed a single review.
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/review-add")).size(), 2);
    }

    // The reply arrives while another page covers the form: it is still acted on, and the accepted
    // form closes with true once it is on top again (a refusal frees the button at once).
    void aCoveredReviewFormStillHearsItsReply()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        // Null data: there is no earlier review for the form to show.
        f.backend.onJson("POST", "/api/my-review-status", ok(nullptr));
        FakeResponse refused = FakeResponse::json(Json { { "status", false }, { "status_code", 422 }, { "message", "Too short" } });
        refused.hold = true;
        f.backend.on("POST", "/api/review-add", refused);
        f.show(new QWidget, QStringLiteral("below"));
        auto *form = new WriteReviewScreen(31, QStringLiteral("Video Package"));
        f.nav->push(form, QStringLiteral("WriteReviewScreen"));
        auto closing = f.nav->result(f.nav->current().id);
        form->setRating(5);
        form->reviewField()->setPlainText(QStringLiteral("Clear lessons"));

        // Started but not waited for, since the held reply would keep it from finishing. The task
        // is finished after the release.
        auto submitting = form->_submit();
        QTRY_COMPARE(f.backend.heldCount(), 1);
        // Covers the form after its request has left and before the reply arrives.
        f.nav->push(new QWidget, QStringLiteral("cover"));
        f.backend.releaseHeld();
        QVERIFY(f.waitForNotice(QStringLiteral("Too short")));
        // Checked while the cover is still on top: a refusal does not wait for the form to be
        // uncovered.
        QVERIFY(!form->submitting());
        finishOrThrow(std::move(submitting));
        f.nav->back();

        FakeResponse accepted = FakeResponse::json(Json { { "status", true }, { "status_code", 200 }, { "message", "Thanks" } });
        accepted.hold = true;
        f.backend.on("POST", "/api/review-add", accepted);
        FakeClock clock; // the pause before the form closes
        clock.install();
        // Rating and text are still in the form after the refusal, so it can be submitted again as
        // it is.
        auto again = form->_submit();
        QTRY_COMPARE(f.backend.heldCount(), 1);
        f.nav->push(new QWidget, QStringLiteral("cover"));
        f.backend.releaseHeld();
        QVERIFY(f.waitForNotice(QStringLiteral("Thanks")));
        QVERIFY(clock.hasTimerDueIn(1500));
        // 1700 ms goes past the 1500 ms pause, yet the form must stay in the stack and leave the
        // cover alone.
        clock.advance(1700);
        QVERIFY(f.nav->contains(form));
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("cover"));
        // Removes only the cover. The form, now on top, then closes by itself with true, which
        // leaves "below" as the current page.
        f.nav->back();
        QCOMPARE(runOrThrow(std::move(closing)), QVariant(true));
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("below"));
        finishOrThrow(std::move(again));
    }
};

KESTOVAR_TEST(MessagesScreensTest)
#include "messages_screens_test.moc"
