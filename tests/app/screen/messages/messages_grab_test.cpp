// Pictures of the messaging screens for a look by eye (KESTOVAR_GRAB_DIR), light and dark at 375 x 812:
// the hub on both segments, a support thread with a picture, a doubt thread and the review form with
// each status banner.

#include "phone_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/chat/chat_detail_screen.h"
#include "app/screen/chat/chat_hub_screen.h"
#include "app/screen/doubts/doubt_thread_screen.h"
#include "app/screen/review/write_review_screen.h"

#include <QPlainTextEdit>
#include <QTest>

namespace {

// Waits, then writes the whole shell as name_light.png or name_dark.png. Returns false when the
// picture cannot be written, which fails the calling QVERIFY.
bool save(ShellFixture &f, const QString &name, bool dark)
{
    // A fixed pause that runs the event loop, so replies, pictures and animations have time to
    // reach the screen before the grab.
    QTest::qWait(400);
    return f.root->grab().save(
        grabFolder() + QLatin1Char('/') + name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")) + ".png");
}

Json ok(const Json &data)
{
    return envelope(200, data, QStringLiteral("ok"));
}

// Stores a token and registers the replies for the hub, the support thread and the doubt thread.
// It has to run before a screen is shown, since the screens ask for their data from this backend.
// The review status is registered later, in screens(), because it changes with each picture.
void answer(ShellFixture &f)
{
    f.storeToken(QStringLiteral("tok-1"));
    // Today, at a fixed hour: the pictures show the same times on every run.
    const QString now = QDateTime(QDate::currentDate(), QTime(9, 41)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    Json rows = Json::array();
    rows.push_back(Json { { "ref_id", 12 }, { "type", "Course Doubt" }, { "name", "Kestovar Admin" },
        { "context_title", "SBI PO Prelims Complete Course" }, { "last_message", "Because the person facing north sits third" },
        { "unread_count", 2 }, { "time", toStdString(now) } });
    // The older rows carry full past dates while the first one is from today, so the list shows
    // how it writes both kinds of time.
    rows.push_back(Json { { "ref_id", 31 }, { "type", "Test Series Doubt" }, { "name", "Admin" },
        { "last_message", "Thanks, we have corrected the key." }, { "unread_count", 0 }, { "time", "2026-01-02 18:40:00" } });
    // This row has no unread_count at all, unlike the explicit 0 above.
    rows.push_back(Json { { "ref_id", 7 }, { "type", "Support" }, { "name", "Kestovar Admin" },
        { "last_message", "It is unlocked now." }, { "time", "2025-11-20 10:05:00" } });
    f.backend.onJson("POST", "/api/all-chat-list", ok(rows));
    // One generated gradient serves both threads: the support message and the doubt message below
    // point at the same /pic.png.
    FakeResponse picture;
    picture.body = gradientPng(QSize(420, 300), QColor(0x0369A1), QColor(0xFACD12));
    picture.contentType = "image/png";
    f.backend.on("GET", "/pic.png", picture);
    Json messages = Json::array();
    messages.push_back(Json { { "message", "In lesson 4, why is the answer option C?" }, { "is_mine", true },
        { "created_at", toStdString(now) } });
    // The address inside the text gives the picture a link to draw within a bubble.
    messages.push_back(Json { { "message", "See the diagram in the notes: https://kestovar.example/notes" },
        { "is_mine", false }, { "created_at", toStdString(now) } });
    messages.push_back(Json { { "message", "Image" }, { "is_mine", true }, { "attachment_url", toStdString(f.backend.url("pic.png")) },
        { "attachment_type", "image" }, { "created_at", toStdString(now) } });
    // No attachment_type here, and the address ends in .pdf, so this attachment is drawn without
    // being declared an image as the one above is.
    messages.push_back(Json { { "message", "Notes" }, { "is_mine", false }, { "attachment_url", toStdString(f.backend.url("notes.pdf")) },
        { "created_at", toStdString(now) } });
    f.backend.onJson("POST", "/api/get-support-ticket", ok(messages));
    // Two sender ids, 1042 and 1, put both sides of the conversation in the picture. Times come as
    // ready-made text here, not as dates.
    Json doubts = Json::array();
    doubts.push_back(Json { { "message", "Why is the seating answer C?" }, { "sender_id", 1042 }, { "created_at_human", "2 hours ago" } });
    doubts.push_back(Json { { "message", "The person facing north sits third from the left." }, { "sender_id", 1 },
        { "created_at_human", "1 hour ago" } });
    doubts.push_back(Json { { "message", "[image]" }, { "sender_id", 1042 }, { "image_url", toStdString(f.backend.url("pic.png")) },
        { "created_at_human", "just now" } });
    // The doubt thread's list sits under "messages" inside the data object, whereas the support
    // thread's data is the list itself.
    f.backend.onJson("POST", "/api/doubts/thread", ok(Json { { "messages", doubts } }));
}

} // namespace

class MessagesGrabTest : public QObject
{
    Q_OBJECT
private slots:
    void screens()
    {
        // The pictures are the only product of this test, so without a folder there is nothing to
        // do.
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        for (const bool dark : { false, true }) {
            ShellFixture f;
            // Declared after the fixture, so it is destroyed first, while the root widget it was
            // given still exists.
            PhoneGrabScope scope(f.root.get(), dark);
            answer(f);
            // Segment 1 is the thread list; setIndex(0) below turns the same hub to the live chat.
            auto *hub = new ChatHubScreen(1);
            f.show(hub, QStringLiteral("hub"));
            QVERIFY(save(f, QStringLiteral("messages_hub_threads"), dark));
            hub->setIndex(0);
            QVERIFY(save(f, QStringLiteral("messages_hub_live"), dark));

            f.show(new ChatDetailScreen(QStringLiteral("12"), QStringLiteral("Course Doubt"),
                       QStringLiteral("SBI PO Prelims Complete Course")),
                QStringLiteral("ChatDetailScreen"));
            QVERIFY(save(f, QStringLiteral("messages_thread"), dark));

            f.show(new DoubtThreadScreen(12, QStringLiteral("Course Doubt"), QStringLiteral("SBI PO Prelims Complete Course")),
                QStringLiteral("DoubtThreadScreen"));
            QVERIFY(save(f, QStringLiteral("messages_doubt"), dark));

            // "Pending" is capitalised on purpose of the data: the form gets it as written, and
            // only the file name is lowered, giving messages_review_pending_light.png.
            for (const char *status : { "active", "rejected", "Pending" }) {
                // Registered before the form is created, so each form reads the status of its own
                // pass.
                f.backend.onJson("POST", "/api/my-review-status", ok(Json { { "status", status } }));
                auto *form = new WriteReviewScreen(31, QStringLiteral("Video Package"));
                f.show(form, QStringLiteral("WriteReviewScreen"));
                // The status arrives by request; a grab before it would show the form without its
                // banner.
                QTRY_VERIFY(form->existingStatus().has_value());
                // Only the "active" picture shows a filled-in form; the other two keep the fields
                // as the form opens them.
                if (QString::fromLatin1(status) == QLatin1String("active")) {
                    form->setRating(4);
                    form->reviewField()->setPlainText(QStringLiteral("Clear lessons and the mock tests are close to the real exam."));
                }
                QVERIFY(save(f, QStringLiteral("messages_review_") + QString::fromLatin1(status).toLower(), dark));
            }
        }
    }
};

KESTOVAR_TEST(MessagesGrabTest)
#include "messages_grab_test.moc"
