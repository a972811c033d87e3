// Pictures of the desktop shell's Live Chat page on the emulator, for a look by eye: set
// KESTOVAR_GRAB_DIR to a folder to write them.

#include "firestore_emulator.h"
#include "recording_file_store.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/shell/desktop_shell.h"
#include "app/screen/chat/live_chat_list.h"
#include "app/screen/chat/live_chat_screen.h"
#include "app/screen/profile/account_chat_widgets.h"
#include "app/theme/app_fonts.h"
#include "app/theme/lms_theme.h"
#include "platform/cloud/firestore_client.h"

#include <QPlainTextEdit>
#include <QTest>

namespace {

// Renders the Live Chat page to PNG files, first with no messages and then with a conversation
// written to the Firestore emulator. Before each function the emulator is emptied and the clients
// are installed; afterwards the theme and the clients are put back. The conversation goes in as
// one batch before the shell opens, and each picture waits for the data to arrive and then a
// little longer for the drawing to settle. The helpers here build the message fields for that
// batch.
QVariantMap message(const QString &sender, const QVariantMap &content, const QDateTime &at, const QString &status)
{
    // The content goes in first, so the fields set below win if a key occurs in both.
    QVariantMap fields = content;
    fields.insert(QStringLiteral("sender"), sender);
    fields.insert(QStringLiteral("status"), status);
    fields.insert(QStringLiteral("timestamp"), at);
    fields.insert(QStringLiteral("delivered_at"), at);
    fields.insert(QStringLiteral("seen_at"), QVariant::fromValue(nullptr));
    fields.insert(QStringLiteral("read"), status == QLatin1String("seen"));
    return fields;
}

// Gives only the content keys; sender, status and times are added by message().
QVariantMap text(const QString &value)
{
    return { { QStringLiteral("type"), QStringLiteral("text") }, { QStringLiteral("text"), value } };
}

} // namespace

class LiveChatGrabTest : public QObject
{
    Q_OBJECT
private slots:
    // Skipped one function at a time: a skip in initTestCase would end the later classes of this
    // executable too.
    void initTestCase() { AppFonts::load(); }
    void init()
    {
        // Checked before the emulator, so an ordinary run without the folder needs no emulator for
        // this class.
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        KESTOVAR_REQUIRE_FIRESTORE_EMULATOR();
        // Emptied before each function, or the conversation left by one run would show up in the
        // picture of the empty page.
        QVERIFY(FirestoreEmulator::shared()->clear());
        FirestoreEmulator::shared()->installClient();
        RecordingFileStore::install();
    }
    void cleanup()
    {
        LmsTheme::setActive(LmsTheme::light());
        // Runs the event loop briefly while both clients are still installed, so that work still
        // queued is handled before they are taken away.
        QTest::qWait(50);
        CloudFileStore::install(nullptr);
        FirestoreClient::install(nullptr);
    }

    void grabEmptyPage()
    {
        ShellFixture f;
        f.routePriming();
        DesktopShell *shell = f.openShell();
        shell->_setIndex(ShellPageId::liveChat);
        auto *screen = shell->findChild<LiveChatScreen *>();
        QVERIFY(screen);
        // An empty list looks the same before and after the first reading, so the row count cannot
        // tell when the page is ready; the number of readings can.
        QTRY_VERIFY_WITH_TIMEOUT(screen->readCount() > 0, 5000);
        QTest::qWait(300);
        QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/live_chat_empty_1280x720.png")));
    }

    void grabConversation()
    {
        ShellFixture f;
        f.routePriming();
        // Registered before the shell opens, because the picture message below points to this
        // address and the screen asks for it once the row is there.
        f.backend.on("GET", QStringLiteral("/uploads/receipt.png"),
            FakeResponse::text(gradientPng(QSize(640, 420), QColor(0x2E, 0x3B, 0x8D), QColor(0xFA, 0xCD, 0x12)), 200,
                "image/png"));
        const QString chat = QStringLiteral("chats/user_9876543210");
        // Set by the local clock and then converted, so the messages fall on the local today and,
        // a day earlier, yesterday. The pictures therefore show two day labels.
        const QDateTime today = QDateTime(QDate::currentDate(), QTime(9, 12)).toUTC();
        const QDateTime yesterday = today.addDays(-1);
        FirestoreWriteBatch batch;
        // Each call adds one document under a new id. The seven calls below have rising
        // timestamps, and the row counts waited for later depend on there being seven.
        auto add = [&](const QVariantMap &fields) {
            batch.set(chat + QStringLiteral("/messages/") + FirestoreClient::newDocumentId(), fields);
        };
        add(message(QStringLiteral("user"),
            text(QStringLiteral("Hello, my payment for the Group 4 course went through but the course is not in My "
                                "Courses yet.")),
            yesterday, QStringLiteral("seen")));
        add(message(QStringLiteral("admin"),
            text(QStringLiteral("Hi Asha! Please share a screenshot of the payment. The fee details are at "
                                "www.kestovar.in/fees.")),
            yesterday.addSecs(240), QStringLiteral("seen")));
        add(message(QStringLiteral("user"),
            { { "type", QStringLiteral("image") }, { "text", QString() },
                { "media_url", f.backend.url(QStringLiteral("/uploads/receipt.png")) },
                { "file_name", QStringLiteral("receipt.png") } },
            today, QStringLiteral("seen")));
        add(message(QStringLiteral("admin"),
            { { "type", QStringLiteral("video") }, { "text", QString() },
                { "media_url", QStringLiteral("https://videos.kestovar.in/how-to-restore.mp4") },
                { "file_name", QString() } },
            today.addSecs(120), QStringLiteral("seen")));
        add(message(QStringLiteral("admin"), text(QStringLiteral("Fixed: the course is in My Courses now.")),
            today.addSecs(180), QStringLiteral("seen")));
        add(message(QStringLiteral("user"), text(QStringLiteral("Thank you!")), today.addSecs(300),
            QStringLiteral("delivered")));
        add(message(QStringLiteral("user"), text(QStringLiteral("One more doubt about the mock test on Sunday")),
            today.addSecs(320), QStringLiteral("sent")));
        // Merged into the chat document itself, while the calls above wrote only to the messages
        // below it. The wait for adminTyping further down relies on these fields.
        batch.merge(chat,
            { { "has_messages", true }, { "last_message", QStringLiteral("One more doubt") },
                { "admin_typing", true }, { "admin_zudevu", true } });
        // The batch is moved away here, so add(), which refers to it, must not be called after
        // this line.
        finishOrThrow(FirestoreClient::require().commit(std::move(batch)));

        DesktopShell *shell = f.openShell();
        shell->_setIndex(ShellPageId::liveChat);
        auto *screen = shell->findChild<LiveChatScreen *>();
        QVERIFY(screen);
        QTRY_COMPARE_WITH_TIMEOUT(screen->messageModel()->rowCount(), 7, 5000);
        QTRY_VERIFY(screen->presence().adminTyping);
        // The row count and the typing state say nothing about whether the receipt picture has
        // loaded, so some extra time is given before the grab.
        QTest::qWait(900);
        QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/live_chat_1280x720.png")));
        // Two lines of text, so that the picture shows the composer holding more than one line.
        screen->composer()->field()->setPlainText(
            QStringLiteral("Is the mock test on Sunday at 10 am?\nAnd will the answer key be shared after it?"));
        QTest::qWait(200);
        QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/live_chat_typing_1280x720.png")));

        // The phone frame of the same conversation, on its own with the app bar.
        LmsTheme::applyTo(f.root.get(), LmsTheme::dark());
        // Theme and size are set before the phone screen is created, so it is laid out at 375
        // pixels from the start.
        f.root->resize(375, 812);
        auto *phone = new LiveChatScreen(false);
        f.show(phone, QStringLiteral("LiveChatScreen"));
        // The second screen has a message model of its own, which starts without the rows of the
        // first, so the seven messages are waited for again.
        QTRY_COMPARE_WITH_TIMEOUT(phone->messageModel()->rowCount(), 7, 5000);
        QTest::qWait(900);
        QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/live_chat_phone_dark_375x812.png")));
    }
};

KESTOVAR_TEST(LiveChatGrabTest)

#include "live_chat_grab_test.moc"
