/*
 * Drives the desktop doubt thread screen against a fake backend and checks polling, scrolling,
 * bubble sides and sending. Each test registers replies, opens the screen through openScreen, then
 * compares the recorded requests with what the widgets show. Replies arrive through the event
 * loop, so checks on their results wait with the QTRY macros. Tests about polling install a fake
 * clock before the screen exists, move it by hand and take it out at the end.
 */
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/doubts/desktop_doubt_thread.h"
#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "platform/async/fake_clock.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// A null sender leaves sender_id out altogether, which is how a message without a sender is made.
Json message(const Json &sender, const char *text, const char *time = "10 Dec, 9:00 AM")
{
    Json item { { "message", text }, { "created_at", time } };
    if (!sender.is_null())
        item["sender_id"] = sender;
    return item;
}

// Even indexes are questions from sender 42 and odd ones answers from sender 1, so a count of 3
// gives question, answer, question.
Json threadReply(int count)
{
    Json messages = Json::array();
    for (int index = 0; index < count; ++index)
        messages.push_back(message(index % 2 ? 1 : 42, index % 2 ? "Answer" : "Question"));
    return envelope(200, Json { { "messages", messages } });
}

int threadRequests(const ShellFixture &f)
{
    return int(f.backend.requestsTo(QStringLiteral("/api/doubts/thread")).size());
}

// The id 118 and the type "Course Doubt" come back as ref_id and type in the request bodies the
// tests compare.
DesktopDoubtThreadScreen *openScreen(ShellFixture &f)
{
    auto *screen = new DesktopDoubtThreadScreen(
        118, QStringLiteral("Course Doubt"), QStringLiteral("CTET Paper 1 Complete Course"));
    f.show(screen, QStringLiteral("doubts"));
    return screen;
}

// Joins name and description of each visible bubble with a bar, so an empty part still shows: a
// message with neither gives "|".
QStringList bubbleTexts(QWidget *screen, const QString &name)
{
    QStringList texts;
    for (QWidget *bubble : screen->findChildren<QWidget *>(name)) {
        if (bubble->isVisible())
            texts << bubble->accessibleName() + QLatin1Char('|') + bubble->accessibleDescription();
    }
    return texts;
}

} // namespace

class DoubtThreadTest : public QObject
{
    Q_OBJECT
private slots:
    // Walks one screen through four polls: good, failed, good and empty. Registering a reply again
    // for the same path changes what the next poll gets.
    void pollsEvery12sAndKeepsTheLastGoodList()
    {
        FakeClock clock;
        clock.install();
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        f.backend.onJson("POST", "/api/doubts/thread", threadReply(2));
        auto *screen = openScreen(f);
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(threadRequests(f), 1);
        const RecordedRequest first = f.backend.requestsTo(QStringLiteral("/api/doubts/thread")).first();
        QVERIFY(first.json() == (Json { { "ref_id", 118 }, { "type", "Course Doubt" } }));
        QCOMPARE(screen->messages().size(), 2);

        // One millisecond short of 12 s must not poll. The short real wait lets a wrong request
        // show up before the count is compared; the next advance by 1 reaches 12000.
        clock.advance(11999);
        QTest::qWait(30);
        QCOMPARE(threadRequests(f), 1);
        clock.advance(1);
        QTRY_COMPARE(threadRequests(f), 2);
        QTRY_VERIFY(!screen->isRefreshing());

        // A failed poll keeps the thread; the next good one replaces it.
        f.backend.onJson("POST", "/api/doubts/thread", envelope(500, nullptr, QStringLiteral("Server error")));
        // The request is counted before its reply is handled, so the test also waits for the
        // refresh to end. Without that, the two old messages would be there whether or not a
        // failure clears them.
        clock.advance(12000);
        QTRY_COMPARE(threadRequests(f), 3);
        QTRY_VERIFY(!screen->isRefreshing());
        QCOMPARE(screen->messages().size(), 2);
        QVERIFY(!findByText(screen, QStringLiteral("Start your doubt thread")));
        f.backend.onJson("POST", "/api/doubts/thread", threadReply(3));
        clock.advance(12000);
        QTRY_COMPARE(screen->messages().size(), 3);

        // An empty thread is not a failure: it shows the empty state.
        f.backend.onJson("POST", "/api/doubts/thread", envelope(200, Json { { "messages", Json::array() } }));
        clock.advance(12000);
        QTRY_VERIFY(screen->messages().isEmpty());
        QTRY_VERIFY(findByText(screen, QStringLiteral("Start your doubt thread")));
        // The fake clock is a local object, so it is taken out before it goes out of scope and
        // later tests do not run on it.
        Clock::setInstance(nullptr);
    }

    void scrollsToTheEndAfterEachLoad()
    {
        FakeClock clock;
        clock.install();
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        // Thirty messages make the list taller than its view. With a maximum of 0 the comparison
        // of value and maximum would prove nothing.
        f.backend.onJson("POST", "/api/doubts/thread", threadReply(30));
        auto *screen = openScreen(f);
        QTRY_VERIFY(screen->messageList());
        QScrollBar *bar = screen->messageList()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());
        // Scrolling to the top first means the last check passes only if the poll itself moved the
        // list to the end.
        bar->setValue(0);
        clock.advance(12000);
        QTRY_VERIFY(screen->messageList() && screen->messageList()->verticalScrollBar()->maximum() > 0);
        // The scroll bar is asked for again because a reload may have replaced the list, and the
        // old pointer must not be relied on.
        bar = screen->messageList()->verticalScrollBar();
        QTRY_COMPARE(bar->value(), bar->maximum());
        Clock::setInstance(nullptr);
    }

    void sidesAndTexts()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        // A plain list reaches the screen as the messages; elements that are no objects are skipped.
        const Json list = Json::array({ message(1.0, "From the academy"), message(Json(), "Mine, no sender", ""),
            message("1", "Sender as text"), Json("skip me"), message(1042, "Mine"), Json { { "sender_id", 1 } } });
        // Six elements go in and five messages come out. Only a numeric sender equal to 1 is the
        // academy, and 1.0 counts as such; the text "1", 1042 and a missing sender all land on the
        // student's side.
        f.backend.onJson("POST", "/api/doubts/thread", envelope(200, list));
        auto *screen = openScreen(f);
        QTRY_COMPARE(screen->messages().size(), 5);
        QTRY_COMPARE(bubbleTexts(screen, QStringLiteral("doubtAcademyBubble")),
            (QStringList { QStringLiteral("From the academy|10 Dec, 9:00 AM"), QStringLiteral("|") }));
        QCOMPARE(bubbleTexts(screen, QStringLiteral("doubtStudentBubble")),
            (QStringList { QStringLiteral("Mine, no sender|"), QStringLiteral("Sender as text|10 Dec, 9:00 AM"),
                QStringLiteral("Mine|10 Dec, 9:00 AM") }));
    }

    // The last column is what the composer holds afterwards: empty after an accepted send,
    // otherwise the typed text with its spaces and line breaks untouched.
    void send_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("statusCode"); // 0: nothing is sent
        QTest::addColumn<QString>("left");
        QTest::newRow("trimmed and sent") << " \n What is a resource room?  \n" << 200 << "";
        QTest::newRow("blank sends nothing") << "   \n \n " << 0 << "   \n \n ";
        QTest::newRow("refused keeps the text") << "Why (b)?" << 500 << "Why (b)?";
    }
    void send()
    {
        QFETCH(QString, typed);
        QFETCH(int, statusCode);
        QFETCH(QString, left);
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        f.backend.onJson("POST", "/api/doubts/thread", threadReply(1));
        FakeResponse held = FakeResponse::json(envelope(statusCode, Json::object()));
        // Holding the reply keeps the send under way, so the button's text and disabled state can
        // be checked before the outcome is known.
        held.hold = true;
        f.backend.on("POST", QStringLiteral("/api/doubts/send"), held);
        auto *screen = openScreen(f);
        QTRY_VERIFY(!screen->isLoading());
        screen->composer()->setPlainText(typed);
        clickWidget(screen->sendButton());
        if (statusCode == 0) {
            // There is no event to wait for when nothing is sent, so a short real wait gives a
            // wrong request time to appear.
            QTest::qWait(50);
            QVERIFY(!screen->isSending());
            QCOMPARE(f.backend.heldCount(), 0);
        } else {
            QTRY_COMPARE(f.backend.heldCount(), 1);
            QVERIFY(screen->isSending());
            QCOMPARE(screen->sendButton()->text(), QStringLiteral("Sending"));
            QVERIFY(!screen->sendButton()->isEnabled());
            // Called directly because the disabled button would swallow a click; the guard has to
            // be in the method itself.
            screen->_send(); // a second press while sending sends nothing
            // Registered before the held reply is released, so the reload that follows an accepted
            // send finds two messages.
            f.backend.onJson("POST", "/api/doubts/thread", threadReply(2));
            f.backend.releaseHeld();
            QTRY_VERIFY(!screen->isSending());
            const QList<RecordedRequest> sent = f.backend.requestsTo(QStringLiteral("/api/doubts/send"));
            QCOMPARE(sent.size(), 1);
            QVERIFY(sent[0].json()
                == (Json {
                    { "ref_id", 118 }, { "type", "Course Doubt" }, { "message", toStdString(typed.trimmed()) } }));
            if (statusCode == 200) {
                // One request from opening plus one reload makes 2. These counts are compared
                // without waiting, so the screen may stop sending only after the reload is done.
                QCOMPARE(threadRequests(f), 2);
                QCOMPARE(screen->messages().size(), 2);
            } else {
                QCOMPARE(f.noticeTitle(), QStringLiteral("Doubt not sent"));
                QCOMPARE(f.notice(), QStringLiteral("Please check your connection and try again."));
                QCOMPARE(threadRequests(f), 1);
            }
            QCOMPARE(screen->sendButton()->text(), QStringLiteral("Send"));
        }
        QCOMPARE(screen->composer()->toPlainText(), left);
    }

    // The order matters: a poll starts and hangs, a send and its reload finish, then the old poll
    // answers. Its one message must not replace the two already shown.
    void pollStartedBeforeASendIsDropped()
    {
        FakeClock clock;
        clock.install();
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        f.backend.onJson("POST", "/api/doubts/thread", threadReply(1));
        f.backend.onJson("POST", "/api/doubts/send", envelope(200, Json::object()));
        auto *screen = openScreen(f);
        QTRY_VERIFY(!screen->isLoading());

        // A poll hangs; meanwhile the student sends and the reload brings the new message.
        FakeResponse stale = FakeResponse::json(threadReply(1));
        stale.hold = true;
        f.backend.on("POST", QStringLiteral("/api/doubts/thread"), stale);
        clock.advance(12000);
        QTRY_COMPARE(f.backend.heldCount(), 1);
        // Only requests made from here on get two messages; the held poll keeps the reply with
        // one.
        f.backend.onJson("POST", "/api/doubts/thread", threadReply(2));
        screen->composer()->setPlainText(QStringLiteral("One more question"));
        screen->_send();
        QTRY_VERIFY(!screen->isSending());
        QCOMPARE(screen->messages().size(), 2);
        // The outdated answer arrives now. If the screen applied it, the size below would fall
        // back to 1.
        f.backend.releaseHeld();
        QTRY_VERIFY(!screen->isRefreshing());
        QCOMPARE(screen->messages().size(), 2);
        Clock::setInstance(nullptr);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output is included below, after the
// definition it needs.
KESTOVAR_TEST(DoubtThreadTest)

#include "doubt_thread_test.moc"
