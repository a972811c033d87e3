// The phone start sets up the cloud backend from the build's settings, so the live chat opens and
// writes to the document database (the Firestore emulator on loopback).

#include "firestore_emulator.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/app/app_startup.h"
#include "app/app/cloud_backend.h"
#include "app/context/app_layout.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/desktop/update/desktop_updater.h"
#include "app/screen/chat/live_chat_screen.h"
#include "app/screen/profile/account_chat_widgets.h"
#include "platform/cloud/cloud_file_store.h"
#include "platform/cloud/firestore_client.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/preferences.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/standard_folders.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The program's own start on a root view of the test, with the phone layout, temporary folders and
// an in-memory secure store; real time, so the chat's own timers run.
struct PhoneStart {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> prefs;
    MemorySecureStore store;
    std::unique_ptr<QWidget> root;

    explicit PhoneStart(const QString &emulatorHost)
    {
        setDesktopLayoutForTest(false);
        StandardFolders::setRoot(dir.path());
        prefs = std::make_unique<Preferences>(dir.filePath("prefs.sqlite"));
        Preferences::setInstance(prefs.get());
        SecureStore::setInstance(&store);
        root = std::make_unique<QWidget>();
        root->resize(430, 900);
        root->show();
        AppStartup::setRootView(root.get());
        DesktopUpdater::instance().resetForTest();
        // The backend is a closed loopback port: the start needs none.
        qputenv("KESTOVAR_API_BASE", "http://127.0.0.1:1/api/");
        qputenv("KESTOVAR_FIRESTORE_EMULATOR_HOST", emulatorHost.toUtf8());
        CloudBackend::resetForTest();
    }
    ~PhoneStart()
    {
        AppStartup::resetForTest();
        AppStartup::setRootView(nullptr);
        root.reset();
        CloudBackend::resetForTest();
        DesktopUpdater::instance().resetForTest();
        qunsetenv("KESTOVAR_FIRESTORE_EMULATOR_HOST");
        qputenv("KESTOVAR_API_BASE", QByteArray()); // emptied, not removed: see the test main
        SecureStore::setInstance(nullptr);
        Preferences::setInstance(nullptr);
        StandardFolders::setRoot({});
        setDesktopLayoutForTest(std::nullopt);
    }
};

} // namespace

class PhoneStartTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { KESTOVAR_REQUIRE_FIRESTORE_EMULATOR(); }

    void phoneStartReachesTheLiveChat()
    {
        FirestoreEmulator *emulator = FirestoreEmulator::shared();
        // The program's project, not the test's own: the start reads the build's settings.
        const QString project = CloudBackendOptions::fromBuild().projectId;
        const QString documents = QStringLiteral("/v1/projects/%1/databases/(default)/documents").arg(project);
        const auto clear = [&] {
            return emulator->request("DELETE", QStringLiteral("/emulator") + documents).status == 200;
        };
        QVERIFY(clear());
        PhoneStart start(emulator->host());
        AppStartup::_startApp(false);
        QTRY_VERIFY_WITH_TIMEOUT(CloudBackend::hasApp(), 20000);
        QVERIFY(FirestoreClient::instance());
        QVERIFY(CloudFileStore::instance());
        QCOMPARE(CloudBackend::app()->projectId, project);
        // The splash has handed over to the sign-in screen before a screen is opened over it.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRouteName(), QStringLiteral("Login"), 15000);

        Profile profile;
        profile.name = QStringLiteral("Asha Verma");
        profile.mobile = QStringLiteral("9876543210");
        ControllerRegistry::instance().find<UserController>()->userProfile.update(
            [&profile](std::optional<Profile> &value) { value = profile; });
        QPointer<LiveChatScreen> chat = new LiveChatScreen(false);
        Navigator::instance()->push(chat, QStringLiteral("LiveChatScreen"));
        QVERIFY(!chat->setupError());
        QVERIFY(chat->composer());
        QTRY_VERIFY_WITH_TIMEOUT(chat->readCount() > 0, 10000);

        QPlainTextEdit *field = chat->composer()->field();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Hello from the phone"));
        clickWidget(chat->composer()->sendButton());
        QTRY_VERIFY_WITH_TIMEOUT(chat->chatStarted(), 10000);
        // What the chat wrote is in the emulator, under the build's project.
        const QString messages = documents + QStringLiteral("/chats/") + chat->chatId() + QStringLiteral("/messages");
        QTRY_VERIFY_WITH_TIMEOUT(emulator->request("GET", messages).body.contains("Hello from the phone"), 10000);
        QVERIFY(clear());
    }
};

KESTOVAR_TEST(PhoneStartTest)
#include "phone_start_test.moc"
