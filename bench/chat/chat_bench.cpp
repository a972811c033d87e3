// The live chat page with a long conversation, on the real document database (the emulator):
//  (a) from opening the desktop shell's chat panel to its last message drawn, with 1,000 messages;
//  (b) the window thread's longest stall (StallMonitor, a 1 ms timer) while a staff message arrives
//      and is drawn and marked seen.
#include "firestore_emulator.h"
#include "recording_file_store.h"
#include "shell_fixture.h"
#include "stall_monitor.h"
#include "test_helpers.h"

#include "app/app/app_hooks.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/screen/chat/live_chat_list.h"
#include "app/screen/chat/live_chat_screen.h"
#include "app/screen/profile/account_chat_widgets.h"
#include "platform/state/controller_registry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QScrollBar>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kMessages = 1000;

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

QVariantMap messageFields(int i, const QDateTime &at)
{
    const bool staff = i % 3 == 0;
    QString text = QStringLiteral("Message %1 about the Group 4 mock test schedule").arg(i);
    if (i % 7 == 0)
        text += QStringLiteral(", see kestovar.in/tests/%1 for the details and the answer key.").arg(i);
    return { { "type", QStringLiteral("text") }, { "text", text },
        { "sender", staff ? QStringLiteral("admin") : QStringLiteral("user") },
        { "status", QStringLiteral("seen") }, { "timestamp", at }, { "delivered_at", at }, { "seen_at", at },
        { "read", true } };
}

bool seed(const QString &chatPath)
{
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-6);
    for (int first = 0; first < kMessages; first += 400) {
        FirestoreWriteBatch batch;
        for (int i = first; i < std::min(kMessages, first + 400); ++i)
            batch.set(chatPath + QStringLiteral("/messages/") + FirestoreClient::newDocumentId(),
                messageFields(i, start.addSecs(i * 480)));
        if (first == 0)
            batch.merge(chatPath, { { "has_messages", true }, { "last_message", QStringLiteral("Message") } });
        finishOrThrow(FirestoreClient::require().commit(std::move(batch)), 60000);
    }
    return true;
}

// Serves the event loop as the app's own would until the condition holds or the time is up. QTest's
// waits sleep 10 ms between rounds of events, which the stall monitor would count as the page's.
bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= timeoutMs)
            loop.quit();
    });
    check.start(2);
    if (!done())
        loop.exec();
    return done();
}

void runFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    runUntil([&clock, ms] { return clock.elapsed() >= ms; }, ms);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;qt.qpa.*=false");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    installAppHooks();

    FirestoreEmulator *emulator = FirestoreEmulator::shared();
    if (!emulator) {
        std::printf("skipped: %s\n", qPrintable(FirestoreEmulator::problem()));
        return 0;
    }
    emulator->clear();
    emulator->installClient();
    RecordingFileStore::install();
    {
        ShellFixture f;
        Profile profile;
        profile.name = QStringLiteral("Asha Raman");
        profile.mobile = QStringLiteral("9876543210");
        ControllerRegistry::instance().find<UserController>()->userProfile.update(
            [&profile](std::optional<Profile> &value) { value = profile; });
        const QString chatPath = QStringLiteral("chats/user_9876543210");
        seed(chatPath);

        // (a) Opening to the last message drawn.
        QElapsedTimer timer;
        timer.start();
        auto *screen = new LiveChatScreen(true);
        // When the messages read from the database reach the list: the rest is the page's own work.
        double read = -1;
        QObject::connect(screen->messageModel(), &QAbstractItemModel::rowsInserted, screen, [&read, &timer] {
            if (read < 0)
                read = msSince(timer);
        });
        f.show(screen, QStringLiteral("LiveChatScreen"));
        // Every message in the list and the list laid out (its scroll range reaches past the view).
        const bool all = runUntil(
            [screen] {
                return screen->messageModel()->rowCount() == kMessages
                    && screen->messageList()->verticalScrollBar()->maximum() > 0;
            },
            30000);
        f.root->repaint();
        const double opened = msSince(timer);
        std::printf("(a) open with %d messages -> last message drawn: %.0f ms%s (target <= 1500); the messages were "
                    "read after %.0f ms, drawn %.0f ms later\n",
            kMessages, opened, all ? "" : " [not all messages shown]", read, opened - read);
        runFor(800);

        // The page left alone as long (its polls go on): the machine's own floor for (b).
        StallMonitor idle;
        idle.start();
        runFor(2500);
        idle.stop();
        std::printf("(b0) the page idle for 2.5 s: longest GUI-thread stall %lld ms\n",
            static_cast<long long>(idle.longestGapMs()));

        // (b) A staff message arriving.
        StallMonitor monitor;
        monitor.start();
        FirestoreWriteBatch batch;
        QVariantMap fields = messageFields(kMessages, QDateTime::currentDateTimeUtc());
        fields.insert("status", QStringLiteral("sent"));
        fields.insert("timestamp", FirestoreFieldValue::serverTimestamp());
        batch.set(chatPath + QStringLiteral("/messages/") + FirestoreClient::newDocumentId(), fields);
        batch.merge(chatPath, { { "updated_at", FirestoreFieldValue::serverTimestamp() } });
        auto write = FirestoreClient::require().commit(std::move(batch));
        timer.restart();
        const bool arrived
            = runUntil([screen] { return screen->messageModel()->rowCount() == kMessages + 1; }, 10000);
        const double arrival = msSince(timer);
        runFor(800); // drawing, the seen marks and the scroll to the end
        monitor.stop();
        std::printf("(b) staff message arriving: shown after %.0f ms%s (polls every %d ms); longest GUI-thread "
                    "stall %lld ms (target <= 16)\n",
            arrival, arrived ? "" : " [did not arrive]", LiveChatScreen::documentPollMs,
            static_cast<long long>(monitor.longestGapMs()));
    }
    CloudFileStore::install(nullptr);
    FirestoreClient::install(nullptr);
    return 0;
}
