// The live chat against the real document database (the emulator on loopback) and the recording
// file store: what opening, sending, pictures, seen marks, typing and closing write.

#include "firestore_emulator.h"
#include "recording_file_store.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/screen/chat/live_chat_list.h"
#include "app/screen/chat/live_chat_screen.h"
#include "app/screen/profile/account_chat_widgets.h"
#include "platform/async/fake_clock.h"
#include "platform/cloud/firestore_client.h"
#include "platform/pickers/fake_pickers.h"
#include "platform/state/controller_registry.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

namespace {

// Asks for the installed client on each call and keeps no reference, because init() installs a
// client for every test and cleanup() takes it away again.
FirestoreClient &db()
{
    return FirestoreClient::require();
}

// Blocks until the read is done. A document that does not exist comes back as an empty optional,
// which the tests use to tell a missing chat from one without fields.
std::optional<FirestoreDocument> readDocument(const QString &path)
{
    return runOrThrow(db().getDocument(path));
}

// A missing document and an empty one look the same here, so use readDocument() where existence
// matters. A missing key then reads as an invalid QVariant, which equals neither false nor 0, so
// the waits below cannot pass before the field is written.
QVariantMap fieldsOf(const QString &path)
{
    const std::optional<FirestoreDocument> document = readDocument(path);
    return document ? document->fields : QVariantMap();
}

// Firestore leaves documents without the ordering field out of a query, so a message stored
// without a timestamp would not be counted here.
QList<FirestoreDocument> messagesOf(const QString &chatPath)
{
    FirestoreQuery query;
    query.parentPath = chatPath;
    query.collectionId = QStringLiteral("messages");
    query.orderBy = QStringLiteral("timestamp");
    return runOrThrow(db().runQuery(query));
}

// Writes only the given fields and leaves the others as they are. It also creates the document
// when there is none, which is how several tests make a chat before the screen opens.
void merge(const QString &path, const QVariantMap &fields)
{
    finishOrThrow(db().mergeDocument(path, fields));
}

// A QVariant that holds a null pointer value, which is not the same as an invalid QVariant: the
// expected maps need the key to be present with a null in it.
QVariant nullValue()
{
    return QVariant::fromValue(nullptr);
}

// A signed-in student and a screen of their chat on top of the root view.
struct ChatHost : ShellFixture {
    // Turns null when the widget is deleted, so the tests wait for "!screen" to know that the chat
    // has really closed.
    QPointer<LiveChatScreen> screen;

    // The mobile number decides the chat's path: each character that is not a digit becomes an
    // underscore, so "+91 98765 43210" gives "_91_98765_43210" and the chat
    // "user__91_98765_43210". The profile has to be set before open(). It has no email, which is
    // why the chat document is expected to hold an empty one.
    explicit ChatHost(const QString &mobile = QStringLiteral("+91 98765 43210"))
    {
        Profile profile;
        profile.name = QStringLiteral("Asha Raman");
        profile.mobile = mobile;
        ControllerRegistry::instance().find<UserController>()->userProfile.update(
            [&profile](std::optional<Profile> &value) { value = profile; });
        // A page below the chat, so that going back closes it.
        show(new QWidget, QStringLiteral("/home"));
    }
    // Returns before the conversation has been read. Call settled() before relying on what the
    // screen knows about the chat.
    LiveChatScreen *open()
    {
        screen = new LiveChatScreen(false);
        show(screen, QStringLiteral("LiveChatScreen"));
        return screen;
    }
    // Needs a living screen. Tests that read the chat after closing it keep the path in a constant
    // of their own.
    QString chatPath() const { return QStringLiteral("chats/") + screen->chatId(); }
    // Waits until the screen has read the conversation once.
    bool settled()
    {
        // The null check comes first because the screen may be deleted while the event loop runs.
        // After five seconds the wait gives up and returns false.
        return QTest::qWaitFor([this] { return screen && screen->readCount() > 0; }, 5000);
    }
    // Sends real key events, one per character, so the field changes step by step as it does under
    // a user's hands. The field takes the focus first.
    void type(const QString &text)
    {
        QPlainTextEdit *field = screen->composer()->field();
        field->setFocus();
        QTest::keyClicks(field, text);
    }
    // Only starts the sending. The message is written later, so callers wait for the list of
    // messages to grow.
    void send() { clickWidget(screen->composer()->sendButton()); }
};

} // namespace

class LiveChatScreenTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { KESTOVAR_REQUIRE_FIRESTORE_EMULATOR(); }
    // The database is emptied before the client is installed, so no test sees documents of an
    // earlier one, and each test gets a file store with no uploads recorded.
    void init()
    {
        QVERIFY(FirestoreEmulator::shared()->clear());
        FirestoreEmulator::shared()->installClient();
        m_files = RecordingFileStore::install();
    }
    void cleanup()
    {
        // Runs the event loop once more while both services are still installed, so that work
        // queued by the screen just destroyed does not find them gone.
        QTest::qWait(50);
        CloudFileStore::install(nullptr);
        FirestoreClient::install(nullptr);
    }

    void openingAnUnstartedChatWritesNothing_data()
    {
        QTest::addColumn<QVariantMap>("existing"); // empty: no document
        QTest::newRow("no document") << QVariantMap();
        // The text "true" is not the boolean true and must not count as a started chat.
        QTest::newRow("has_messages as text") << QVariantMap { { "has_messages", QStringLiteral("true") } };
    }
    // Compares the chat before opening and after closing. Opening, typing and one poll in between
    // must leave no trace as long as no message has been exchanged.
    void openingAnUnstartedChatWritesNothing()
    {
        QFETCH(QVariantMap, existing);
        ChatHost h;
        const QString path = QStringLiteral("chats/user__91_98765_43210");
        if (!existing.isEmpty())
            merge(path, existing);
        const std::optional<FirestoreDocument> before = readDocument(path);
        // Has to be installed before open(), so that the screen's timers are started on this clock
        // and can be moved on by hand.
        FakeClock clock(QDateTime::currentDateTime()); // the screen's polls and typing pauses
        clock.install();
        h.open();
        QCOMPARE(h.chatPath(), path);
        QVERIFY(h.settled());
        h.type(QStringLiteral("typing here"));
        // A poll goes by.
        const int polls = h.screen->pollCount();
        // Makes sure that a poll is really pending, since advancing the clock past nothing would
        // prove nothing. The count was taken before, so a higher one means that this poll ran.
        QVERIFY(clock.hasTimerDueIn(LiveChatScreen::documentPollMs));
        clock.advance(LiveChatScreen::documentPollMs);
        QTRY_VERIFY(h.screen->pollCount() > polls);
        QVERIFY(!h.screen->chatStarted());
        h.nav->back();
        QTRY_VERIFY(!h.screen);
        // Real time for a late write, such as one sent on closing, to reach the database before it
        // is read again.
        QTest::qWait(300);
        const std::optional<FirestoreDocument> after = readDocument(path);
        QCOMPARE(after.has_value(), before.has_value());
        if (after) {
            QCOMPARE(after->fields, before->fields);
            // Equal fields are not enough: a write that stores the same values again would still
            // move the update time.
            QCOMPARE(after->updateTime, before->updateTime);
        }
        // Messages live in a subcollection, which can hold documents even when the chat document
        // itself does not exist, so they are checked on their own.
        QVERIFY(messagesOf(path).isEmpty());
    }

    // The first message writes the whole document and the first-message fields; the second only adds.
    void firstAndSecondMessage()
    {
        ChatHost h;
        h.open();
        QVERIFY(h.settled());
        // The spaces around the text are there to be trimmed: the chat and the message must both
        // hold "Hello there".
        h.type(QStringLiteral("  Hello there  "));
        h.send();
        // Checked without waiting: the composer is emptied on sending, not when the write has
        // finished.
        QCOMPARE(h.screen->messageController()->toPlainText(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(h.screen->messages().size(), 1, 8000);
        QVERIFY(h.screen->chatStarted());

        const QVariantMap chat = fieldsOf(h.chatPath());
        const QStringList timeFields { "last_message_at", "updated_at", "created_at" };
        for (const QString &key : timeFields)
            QCOMPARE(chat.value(key).typeId(), QMetaType::QDateTime);
        // Server times cannot be known in advance, so only their type is checked and they are
        // taken out. The rest is compared as a whole map, which also catches a field too many.
        QVariantMap plain = chat;
        for (const QString &key : timeFields)
            plain.remove(key);
        const QVariantMap expected {
            { "has_messages", true },
            { "user_id", QStringLiteral("_91_98765_43210") },
            { "user_name", QStringLiteral("Asha Raman") },
            { "user_email", QString() },
            { "user_mobile", QStringLiteral("+91 98765 43210") },
            { "user_fcm_token", QString() },
            { "last_message", QStringLiteral("Hello there") },
            { "last_sender", QStringLiteral("user") },
            { "user_typing", false },
            { "user_zudevu", true },
            { "status", QStringLiteral("active") },
            { "admin_status", QStringLiteral("active") },
            { "unread_for_admin", qint64(1) },
            { "admin_zudevu", false },
            { "admin_typing", false },
            { "unread_for_user", qint64(0) },
        };
        QCOMPARE(plain, expected);

        const QList<FirestoreDocument> first = messagesOf(h.chatPath());
        QCOMPARE(first.size(), 1);
        QCOMPARE(first[0].id().size(), 20);
        QVariantMap message = first[0].fields;
        QCOMPARE(message.take("timestamp").typeId(), QMetaType::QDateTime);
        QCOMPARE(message,
            (QVariantMap { { "type", QStringLiteral("text") }, { "text", QStringLiteral("Hello there") },
                { "sender", QStringLiteral("user") }, { "status", QStringLiteral("sent") },
                { "delivered_at", nullValue() }, { "seen_at", nullValue() }, { "read", false } }));
        // An own message with one tick, as the list draws and describes it.
        const QModelIndex own = h.screen->messageModel()->index(0);
        QVERIFY(h.screen->messageModel()->rows().value(0).message.mine());
        QVERIFY(own.data(Qt::AccessibleDescriptionRole).toString().endsWith(QStringLiteral(", Sent")));

        // What the console does meanwhile must survive the second message.
        merge(h.chatPath(), { { "unread_for_user", qint64(4) }, { "admin_zudevu", true } });
        h.type(QStringLiteral("Second"));
        h.send();
        QTRY_COMPARE_WITH_TIMEOUT(h.screen->messages().size(), 2, 8000);
        // Only the counter for the staff grows, from 1 to 2. Had the second message repeated the
        // first-message fields, unread_for_user would have dropped from 4 to 0, admin_zudevu would
        // be false again and created_at would have moved.
        const QVariantMap after = fieldsOf(h.chatPath());
        QCOMPARE(after.value("unread_for_admin"), QVariant(qint64(2)));
        QCOMPARE(after.value("unread_for_user"), QVariant(qint64(4)));
        QCOMPARE(after.value("admin_zudevu"), QVariant(true));
        QCOMPARE(after.value("created_at"), chat.value("created_at"));
        QCOMPARE(after.value("last_message"), QVariant(QStringLiteral("Second")));
        QVERIFY(after.value("updated_at").toDateTime() > chat.value("updated_at").toDateTime());
    }

    // A staff message shows within one poll and is marked seen together with the counter.
    void staffMessageIsShownAndMarkedSeen()
    {
        ChatHost h;
        const QString path = QStringLiteral("chats/user__91_98765_43210");
        merge(path, { { "last_message", QStringLiteral("Welcome") }, { "last_sender", QStringLiteral("admin") } });
        h.open();
        QVERIFY(h.settled());
        // Gives the reads and writes of the opening time to finish, so that the messages below
        // reach an open, idle screen through its polling.
        QTest::qWait(500);

        // A fixed time far from the server's clock, so that overwriting it with the time of seeing
        // would be noticed.
        const QDateTime delivered = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
        FirestoreWriteBatch batch;
        batch.set(path + QStringLiteral("/messages/") + FirestoreClient::newDocumentId(),
            { { "type", QStringLiteral("text") }, { "text", QStringLiteral("Your receipt is fixed: kestovar.in/r") },
                { "sender", QStringLiteral("admin") }, { "status", QStringLiteral("sent") },
                { "timestamp", FirestoreFieldValue::serverTimestamp() }, { "delivered_at", nullValue() },
                { "seen_at", nullValue() }, { "read", false } });
        // Unlike the first message, this one already has a delivery time, and marking it seen must
        // keep that.
        batch.set(path + QStringLiteral("/messages/") + FirestoreClient::newDocumentId(),
            { { "type", QStringLiteral("text") }, { "text", QStringLiteral("Anything else?") },
                { "sender", QStringLiteral("admin") }, { "status", QStringLiteral("delivered") },
                { "timestamp", FirestoreFieldValue::serverTimestamp() }, { "delivered_at", delivered },
                { "seen_at", nullValue() }, { "read", false } });
        // The counter does not exist yet, and an increment counts from zero then, so it becomes 2.
        // It changes in the same commit as the messages, so the screen cannot see one without the
        // other.
        batch.merge(path,
            { { "last_message", QStringLiteral("Anything else?") }, { "unread_for_user", FirestoreFieldValue::increment(qint64(2)) },
                { "updated_at", FirestoreFieldValue::serverTimestamp() }, { "admin_zudevu", true } });
        finishOrThrow(db().commit(std::move(batch)));

        // One poll (2 s) and its reads.
        QTRY_COMPARE_WITH_TIMEOUT(h.screen->messageModel()->rowCount(), 2, 4500);
        QTRY_VERIFY(h.screen->presence().adminOnline);
        QVERIFY(visibleTexts(h.screen).contains(QStringLiteral("Zudevu")));
        QVERIFY(!h.screen->messageModel()->rows()[0].message.mine());
        QStringList shown;
        // Both messages carry the time of the same commit and their ids are random, so their order
        // is not fixed. The checks therefore look for a text and not for a row.
        for (int row = 0; row < 2; ++row)
            shown << h.screen->messageModel()->index(row).data(Qt::AccessibleTextRole).toString();
        QVERIFY(shown.contains(QStringLiteral("Your receipt is fixed: kestovar.in/r")));

        // Waiting for the counter is enough: the marks are written in the same batch, so they can
        // be read as soon as it is 0.
        QTRY_COMPARE_WITH_TIMEOUT(fieldsOf(path).value("unread_for_user"), QVariant(qint64(0)), 5000);
        const std::optional<FirestoreDocument> chat = readDocument(path);
        const QList<FirestoreDocument> messages = messagesOf(path);
        QCOMPARE(messages.size(), 2);
        // One batch: one server time for every mark, and the counter written with them.
        const QDateTime seenAt = messages[0].fields.value("seen_at").toDateTime();
        QVERIFY(seenAt.isValid());
        // Only an upper bound, because a later write to the chat document may move its update time
        // on.
        QVERIFY(seenAt <= chat->updateTime);
        for (const FirestoreDocument &message : messages) {
            QCOMPARE(message.fields.value("status"), QVariant(QStringLiteral("seen")));
            QCOMPARE(message.fields.value("read"), QVariant(true));
            QCOMPARE(message.fields.value("seen_at").toDateTime(), seenAt);
            QCOMPARE(message.updateTime, messages[0].updateTime);
            // "Anything else?" keeps its delivery time of 2 January, while the other message had
            // none and gets the time at which it was seen.
            const bool hadIt = message.fields.value("text") == QVariant(QStringLiteral("Anything else?"));
            QCOMPARE(message.fields.value("delivered_at").toDateTime(), hadIt ? delivered : seenAt);
        }

        // Nothing more to mark: the counter the console raises next is left alone.
        merge(path, { { "unread_for_user", qint64(1) } });
        // Longer than one poll of 2 s, so the screen meets the raised counter at least once and
        // must not reset it.
        QTest::qWait(2600);
        QCOMPARE(fieldsOf(path).value("unread_for_user"), QVariant(qint64(1)));
    }

    // A long conversation opens at its last message, and the list follows a message that arrives.
    void opensAtTheEndAndFollowsNewMessages()
    {
        ChatHost h;
        const QString path = QStringLiteral("chats/user__91_98765_43210");
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-2);
        // The time is a QVariant so that both a fixed date and the server timestamp marker fit.
        // The messages are already seen and read, so there is nothing for the screen to mark.
        auto staffMessage = [](const QString &text, const QVariant &at) {
            return QVariantMap { { "type", QStringLiteral("text") }, { "text", text },
                { "sender", QStringLiteral("admin") }, { "status", QStringLiteral("seen") }, { "timestamp", at },
                { "delivered_at", nullValue() }, { "seen_at", nullValue() }, { "read", true } };
        };
        FirestoreWriteBatch batch;
        // Ten minutes apart from two days ago: the last one is 39 * 600 = 23400 s, or 6.5 hours,
        // after the start. All lie in the past, so the message added later with the server's time
        // sorts last.
        for (int i = 0; i < 40; ++i)
            batch.set(path + QStringLiteral("/messages/") + FirestoreClient::newDocumentId(),
                staffMessage(QStringLiteral("Message %1 about the schedule").arg(i), start.addSecs(i * 600)));
        batch.merge(path, { { "has_messages", true } });
        finishOrThrow(db().commit(std::move(batch)));

        h.open();
        QTRY_COMPARE_WITH_TIMEOUT(h.screen->messageModel()->rowCount(), 40, 5000);
        QScrollBar *bar = h.screen->scrollArea()->verticalScrollBar();
        // Before the layout is done both values are 0 and equal, so the maximum must be above 0
        // for the comparison to mean anything.
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0 && bar->value() == bar->maximum(), 3000);

        FirestoreWriteBatch next;
        next.set(path + QStringLiteral("/messages/") + FirestoreClient::newDocumentId(),
            staffMessage(QStringLiteral("One more"), FirestoreFieldValue::serverTimestamp()));
        next.merge(path, { { "updated_at", FirestoreFieldValue::serverTimestamp() } });
        finishOrThrow(db().commit(std::move(next)));
        const int before = bar->maximum();
        QTRY_COMPARE_WITH_TIMEOUT(h.screen->messageModel()->rowCount(), 41, 4500);
        // The bar already stood at its end before, so the maximum must also have grown to show
        // that the list followed the new message.
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > before && bar->value() == bar->maximum(), 3000);
    }

    // A chat the staff started: presence on open, typing on each change, and leaving on close.
    void presenceTypingAndClose()
    {
        ChatHost h;
        const QString path = QStringLiteral("chats/user__91_98765_43210");
        // There is no has_messages field here: a last message alone is enough for the chat to
        // count as started.
        merge(path, { { "last_message", QStringLiteral("Hi from the academy") } });
        h.open();
        QTRY_VERIFY_WITH_TIMEOUT(h.screen->chatStarted(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(fieldsOf(path).value("user_zudevu"), QVariant(true), 5000);
        QCOMPARE(fieldsOf(path).value("user_name"), QVariant(QStringLiteral("Asha Raman")));
        // Opening writes presence and the student's details, but must not claim that the student
        // has sent something.
        QVERIFY(!fieldsOf(path).contains("has_messages"));

        h.type(QStringLiteral("a"));
        QTRY_COMPARE_WITH_TIMEOUT(fieldsOf(path).value("user_typing"), QVariant(true), 5000);
        // Emptying the field has to end the typing mark at once as a change of its own, without a
        // message being sent.
        h.screen->composer()->field()->selectAll();
        QTest::keyClick(h.screen->composer()->field(), Qt::Key_Backspace);
        QTRY_COMPARE_WITH_TIMEOUT(fieldsOf(path).value("user_typing"), QVariant(false), 5000);
        h.type(QStringLiteral("b"));
        QTRY_COMPARE_WITH_TIMEOUT(fieldsOf(path).value("user_typing"), QVariant(true), 5000);

        // The staff's first message counted: the student's first carries no first-message fields.
        h.send();
        QTRY_COMPARE_WITH_TIMEOUT(h.screen->messages().size(), 1, 8000);
        QVERIFY(!fieldsOf(path).contains("created_at"));
        // The mark was true from typing "b", so it is the sending that has cleared it.
        QCOMPARE(fieldsOf(path).value("user_typing"), QVariant(false));

        h.nav->back();
        QTRY_VERIFY(!h.screen);
        // Waited for after the screen is gone, so destroying the screen must not cancel the write
        // that reports the leaving.
        QTRY_COMPARE_WITH_TIMEOUT(fieldsOf(path).value("user_zudevu"), QVariant(false), 5000);
        QCOMPARE(fieldsOf(path).value("user_typing"), QVariant(false));
    }

    // The size limit holds at its edge; the accepted picture's path, type and message.
    void pictureSizeLimit()
    {
        ChatHost h;
        h.open();
        QVERIFY(h.settled());
        const QString big = h.dir.filePath(QStringLiteral("big.png"));
        const QString edge = h.dir.filePath(QStringLiteral("Receipt.PNG"));
        // The limit is 5 * 1024 * 1024 = 5242880 bytes: a file of exactly that size passes, and
        // one byte more is refused. The files hold only the letter x, so the picture type can come
        // only from the name, whose extension is in capitals on purpose.
        for (const auto &[path, size] : { std::pair { big, 5'242'881 }, std::pair { edge, 5'242'880 } }) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(QByteArray(size, 'x')) == size);
        }

        FakeFilePicker picker(big);
        finishOrThrow(h.screen->_pickAndSendImage());
        QVERIFY(h.waitForNotice(QStringLiteral("Image size must be less than 5 MB.")));
        // The refusal comes before the file store is touched, not after a wasted upload.
        QVERIFY(m_files->uploads().isEmpty());

        picker.answer = edge;
        finishOrThrow(h.screen->_pickAndSendImage());
        QTRY_COMPARE_WITH_TIMEOUT(h.screen->messages().size(), 1, 8000);
        QCOMPARE(m_files->uploads().size(), 1);
        const RecordingFileStore::Upload upload = m_files->uploads().first();
        QCOMPARE(upload.size, 5'242'880);
        QCOMPARE(upload.contentType, QStringLiteral("image/png"));
        // The object name is thirteen digits, an underscore and the file's own name with its
        // capitals kept, in a folder named after the chat.
        const QRegularExpression objectPath(QStringLiteral("^chat_uploads/user__91_98765_43210/\\d{13}_Receipt\\.PNG$"));
        QVERIFY2(objectPath.match(upload.objectPath).hasMatch(), qPrintable(upload.objectPath));
        QVariantMap message = messagesOf(h.chatPath()).first().fields;
        QCOMPARE(message.value("type"), QVariant(QStringLiteral("image")));
        QCOMPARE(message.value("text"), QVariant(QString()));
        QCOMPARE(message.value("media_url"), QVariant(RecordingFileStore::downloadUrlFor(upload.objectPath, 1)));
        QCOMPARE(message.value("media_path"), QVariant(upload.objectPath));
        QCOMPARE(message.value("file_name"), QVariant(QStringLiteral("Receipt.PNG")));
        QCOMPARE(fieldsOf(h.chatPath()).value("last_message"), QVariant(QStringLiteral("Image")));

        // A failed upload writes no message.
        m_files->failWith(QStringLiteral("bucket is full"));
        // The picker still answers with the accepted file, so only the store can make this attempt
        // fail.
        finishOrThrow(h.screen->_pickAndSendImage());
        QVERIFY(h.waitForNotice(QStringLiteral("Upload failed: bucket is full")));
        QVERIFY(!h.screen->sending());
        // Leaves time for a message written by mistake to arrive. The count must stay at the one
        // from the upload that worked.
        QTest::qWait(300);
        QCOMPARE(messagesOf(h.chatPath()).size(), 1);
    }

    // A message that cannot be written goes back into the composer.
    void failedSendKeepsTheText()
    {
        ChatHost h;
        h.open();
        QVERIFY(h.settled());
        QTest::qWait(200);
        // Taken away only after the conversation has been read, so that the sending is what fails.
        // The database helpers above cannot be used from here on.
        FirestoreClient::install(nullptr);
        h.type(QStringLiteral("Please call me"));
        h.send();
        QTRY_VERIFY(h.notice().startsWith(QStringLiteral("Message not sent: ")));
        // Sending has emptied the composer, so finding the text there means that it was put back.
        QTRY_COMPARE(h.screen->messageController()->toPlainText(), QStringLiteral("Please call me"));
        QVERIFY(!h.screen->sending());
        QVERIFY(h.screen->composer()->field()->isEnabled());
    }

private:
    // Set by init() and usable until cleanup() uninstalls the store. This class does not delete
    // it.
    RecordingFileStore *m_files = nullptr;
};

KESTOVAR_TEST(LiveChatScreenTest)


#include "live_chat_screen_test.moc"
