// Without a cloud client the live chat says so, and nothing else of it is built.

#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/chat/live_chat_screen.h"
#include "app/screen/profile/account_chat_widgets.h"
#include "platform/cloud/cloud_file_store.h"
#include "platform/cloud/firestore_client.h"

#include <QTest>

// Shows the live chat screen with no cloud client installed, once embedded and once on its own,
// and checks that it reports a setup error, displays the notice and has no composer.
class LiveChatUnavailableTest : public QObject
{
    Q_OBJECT
private slots:
    void unavailableWithoutCloud_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::newRow("embedded") << true;
        QTest::newRow("on its own") << false;
    }
    void unavailableWithoutCloud()
    {
        QFETCH(bool, embedded);
        // Both stores are installed for the whole program, so they are cleared before the screen
        // is created; one left by an earlier test would otherwise be picked up.
        FirestoreClient::install(nullptr);
        CloudFileStore::install(nullptr);
        ShellFixture f;
        auto *screen = new LiveChatScreen(embedded);
        f.show(screen, QStringLiteral("LiveChatScreen"));
        QVERIFY(screen->setupError().has_value());
        const QStringList texts = visibleTexts(screen);
        QVERIFY(texts.contains(QStringLiteral("Live chat unavailable")));
        QVERIFY(texts.contains(
            QStringLiteral("Chat needs Firebase, which is not set up in this build. Please try again later.")));
        QCOMPARE(texts.contains(QStringLiteral("Admin support")), !embedded);
        // Asked in two ways: the accessor could be null while a composer still sat among the child
        // widgets.
        QVERIFY(!screen->composer());
        QVERIFY(!screen->findChild<ChatComposer *>());
    }
};

KESTOVAR_TEST(LiveChatUnavailableTest)

#include "chat_unavailable_test.moc"
