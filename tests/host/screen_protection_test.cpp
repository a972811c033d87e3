/*
 * Checks both ends of the screen protection channel. On the host side, method calls go straight to
 * the handler with a fake in place of the system function, and the test compares the reply and the
 * sequence of requests the system got. On the client side, handlers set on a bare messenger give
 * prepared answers, and the test looks at what the client makes of them. The last test joins both
 * ends through a real window and engine, with no fake between them.
 */
#include "app_window.h"
#include "screen_protection.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/media/desktop_screen_protection.h"
#include "engine/engine.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// What the fake system accepts, and what it was asked.
struct FakeSystem {
    // These switches decide whether a request is accepted. The dispatch rows set the first two;
    // acceptNone keeps its default there.
    bool acceptExclude = true;
    bool acceptMonitor = true;
    bool acceptNone = true;
    QList<native::DisplayAffinity> calls;
};
// The handler takes the fake as a plain function pointer, which cannot carry state, so the state
// is reached through this global. It has to point to a live FakeSystem before fakeSetAffinity can
// run.
FakeSystem *g_system = nullptr;

bool fakeSetAffinity(native::NativeHandle, native::DisplayAffinity affinity)
{
    // Noted before the answer is chosen, so that refused requests show up in calls as well.
    g_system->calls << affinity;
    switch (affinity) {
    case native::DisplayAffinity::ExcludeFromCapture:
        return g_system->acceptExclude;
    case native::DisplayAffinity::Monitor:
        return g_system->acceptMonitor;
    case native::DisplayAffinity::None:
        return g_system->acceptNone;
    }
    // Reached only by a value outside the three cases, which counts as refused.
    return false;
}

// A window with a native handle and no engine.
class BareWindow : public Win32Window
{
};

} // namespace

// Lets the enum be stored in a QVariant, which the test data columns and QFETCH work with. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(engine::MethodReply::Kind)

class ScreenProtectionTest : public QObject
{
    Q_OBJECT
private slots:
    void dispatch_data()
    {
        using Kind = engine::MethodReply::Kind;
        using A = native::DisplayAffinity;
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<bool>("acceptExclude");
        QTest::addColumn<bool>("acceptMonitor");
        QTest::addColumn<bool>("withWindow");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QVariant>("value");
        // The requests expected at the system, in order; an empty list means that it must not be
        // asked at all.
        QTest::addColumn<QList<A>>("calls");

        QTest::newRow("enable excluded") << "enable" << QVariant() << true << true << true << Kind::Success
                                         << QVariant(true) << QList<A>{A::ExcludeFromCapture};
        // The weaker mode is tried only after the stronger one is refused: ExcludeFromCapture gets
        // false, Monitor then gets true, and the reply is true.
        QTest::newRow("enable falls back to monitor") << "enable" << QVariant() << false << true << true
                                                      << Kind::Success << QVariant(true)
                                                      << QList<A>{A::ExcludeFromCapture, A::Monitor};
        // Failing to protect is a successful call with the value false, not an error reply.
        QTest::newRow("enable refused twice") << "enable" << QVariant() << false << false << true << Kind::Success
                                              << QVariant(false) << QList<A>{A::ExcludeFromCapture, A::Monitor};
        QTest::newRow("enable with arguments") << "enable" << QVariant(QStringLiteral("x")) << true << true << true
                                               << Kind::Success << QVariant(true) << QList<A>{A::ExcludeFromCapture};
        // With no native window there is nothing to apply the setting to, so the answer is false
        // and the system is not asked.
        QTest::newRow("enable without window") << "enable" << QVariant() << true << true << false << Kind::Success
                                               << QVariant(false) << QList<A>{};
        QTest::newRow("disable") << "disable" << QVariant() << true << true << true << Kind::Success
                                 << QVariant(true) << QList<A>{A::None};
        QTest::newRow("disable without window") << "disable" << QVariant() << true << true << false << Kind::Success
                                                << QVariant(false) << QList<A>{};
        // Method names are matched exactly. Another case, or a blank at the end as in the next
        // row, gives NotImplemented and leaves the system alone.
        QTest::newRow("Enable") << "Enable" << QVariant() << true << true << true << Kind::NotImplemented
                                << QVariant() << QList<A>{};
        QTest::newRow("trailing blank") << "enable " << QVariant() << true << true << true << Kind::NotImplemented
                                        << QVariant() << QList<A>{};
    }
    void dispatch()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(bool, acceptExclude);
        QFETCH(bool, acceptMonitor);
        QFETCH(bool, withWindow);
        QFETCH(engine::MethodReply::Kind, kind);
        QFETCH(QVariant, value);
        QFETCH(QList<native::DisplayAffinity>, calls);

        FakeSystem system;
        system.acceptExclude = acceptExclude;
        system.acceptMonitor = acceptMonitor;
        g_system = &system;

        // Without CreateTopLevel the window object exists but has no native handle, which is what
        // the "without window" rows need.
        BareWindow window;
        if (withWindow)
            QVERIFY(window.CreateTopLevel(QStringLiteral("t"), {0, 0}, {100, 100}));

        // Starts empty, so a handler that drops the call without a reply is told apart from one
        // that replies with an empty value.
        std::optional<engine::MethodReply> reply;
        HandleScreenProtectionCall(&window, {method, arguments},
                                   std::make_unique<engine::MethodResult>([&](engine::MethodReply r) { reply = r; }),
                                   &fakeSetAffinity);
        QVERIFY2(reply.has_value(), "every call is answered at once");
        QCOMPARE(reply->kind, kind);
        QCOMPARE(reply->value, value);
        QCOMPARE(system.calls, calls);
        g_system = nullptr;
    }

    // The client's reading of each kind of answer.
    void clientReplies_data()
    {
        // Picks the handler's answer in the switch below; 5 means that no handler is set.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<bool>("logs");
        QTest::newRow("true") << 0 << true << false;
        QTest::newRow("false") << 1 << false << false;
        QTest::newRow("no value") << 2 << false << false;
        QTest::newRow("platform error") << 3 << false << true;
        QTest::newRow("not implemented") << 4 << false << false;
        QTest::newRow("no handler") << 5 << false << false;
    }
    void clientReplies()
    {
        QFETCH(int, mode);
        QFETCH(bool, expected);
        QFETCH(bool, logs);

        engine::BinaryMessenger messenger;
        // For mode 5 the channel stays without a handler, and the client must still come back with
        // false instead of waiting.
        if (mode != 5) {
            messenger.setMethodCallHandler(QStringLiteral("kestovar/screen_protection"),
                                           [mode](const engine::MethodCall &, std::unique_ptr<engine::MethodResult> r) {
                                               switch (mode) {
                                               case 0: r->success(true); break;
                                               case 1: r->success(false); break;
                                               case 2: r->success(); break;
                                               // The log line expected for this mode carries the
                                               // message "denied" but not the code "E".
                                               case 3: r->error(QStringLiteral("E"), QStringLiteral("denied")); break;
                                               default: r->notImplemented(); break;
                                               }
                                           });
        }
        // ignoreMessage also fails the test if the message does not come, so the log line is
        // required for the platform error. In the other modes a warning fails the test.
        if (logs)
            QTest::ignoreMessage(QtDebugMsg, "Screen protection enable failed: denied");
        else
            QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        const auto result = runTask(DesktopScreenProtection::call(&messenger, QStringLiteral("enable")));
        // An empty result would mean that the task did not end within runTask's limit, which is
        // different from a false answer.
        QVERIFY(result.has_value());
        QCOMPARE(*result, expected);
    }

    void clientRejectsNonBooleanValue()
    {
        engine::BinaryMessenger messenger;
        messenger.setMethodCallHandler(QStringLiteral("kestovar/screen_protection"),
                                       [](const engine::MethodCall &, std::unique_ptr<engine::MethodResult> r) {
                                           // A string is neither read as true nor turned into
                                           // false: a value of the wrong type is an exception,
                                           // unlike the error reply above, which becomes false.
                                           r->success(QStringLiteral("yes"));
                                       });
        QVERIFY_THROWS_EXCEPTION(ScreenProtectionError,
                                 runTask(DesktopScreenProtection::call(&messenger, QStringLiteral("disable"))));
    }

    void clientWaitsForAHostThatNeverAnswers()
    {
        engine::BinaryMessenger messenger;
        // Keeps the result object alive, so that the call is neither answered nor dropped while
        // the client waits. Being declared after messenger, it is released first.
        std::unique_ptr<engine::MethodResult> held;
        messenger.setMethodCallHandler(QStringLiteral("kestovar/screen_protection"),
                                       [&held](const engine::MethodCall &, std::unique_ptr<engine::MethodResult> r) {
                                           held = std::move(r);
                                       });
        // The shorter limit belongs to runTask and not to the client, which shows that the client
        // has no quick timeout of its own.
        const auto result = runTask(DesktopScreenProtection::call(&messenger, QStringLiteral("enable")), 300);
        QVERIFY(!result.has_value());
        // Proves that the request did reach the handler, so the missing result comes from waiting
        // and not from a call that was lost.
        QVERIFY(held);
    }

    // Through the real window and channel: this system cannot exclude captures, but can allow them.
    void realChannelOnThisSystem()
    {
        engine::EngineProject project = engine::EngineProject::forDataFolder(QStringLiteral("data"));
        // The probe module takes the place of the app library that the project would otherwise
        // load.
        project.appLibraryPath = QStringLiteral(KESTOVAR_PROBE_MODULE);
        AppWindow window(project);
        QVERIFY(window.CreateTopLevel(QStringLiteral("t"), {10, 10}, {1280, 720}));
        // Borrowed from the window's engine, so window has to outlive both calls.
        engine::BinaryMessenger *messenger = window.viewController()->engine()->messenger();
        QCOMPARE(runTask(DesktopScreenProtection::call(messenger, QStringLiteral("enable"))), std::optional(false));
        QCOMPARE(runTask(DesktopScreenProtection::call(messenger, QStringLiteral("disable"))), std::optional(true));
    }
};

KESTOVAR_TEST(ScreenProtectionTest)
#include "screen_protection_test.moc"
