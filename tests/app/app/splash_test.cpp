/*
 * Follows the splash screen from the program's start to the screen it hands over to. The fixture's
 * secure store decides the outcome: it can hold a token, fail, or answer late, and has to be
 * prepared before AppStartup::main() is called. The tests then step the fake clock to the moments
 * around the pause and the store's time limit. Other tests cover the request for the slides, the
 * logo, and the token service that the splash reads from.
 */
#include "app_support.h"
#include "fake_backend.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/app/my_app.h"
#include "app/app/splash.h"
#include "app/services/secure_storage_service.h"
#include "platform/navigation/navigator.h"

#include <QLabel>
#include <QTest>

class SplashTest : public QObject
{
    Q_OBJECT
private slots:
    void routesFromTheStoredToken_data()
    {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("storeDelayMs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no token") << std::optional<QString>() << "" << 0 << "/DesktopLoginScreen";
        QTest::newRow("token") << std::optional<QString>("abc") << "" << 0 << "/DesktopShell";
        // What counts is that a token is stored, not what it holds: an empty one opens the shell,
        // a missing one the sign-in screen.
        QTest::newRow("empty token counts") << std::optional<QString>("") << "" << 0 << "/DesktopShell";
        // A token is there but cannot be read, which leads to the sign-in screen just as having
        // none does.
        QTest::newRow("read error") << std::optional<QString>("abc") << "locked" << 0 << "/DesktopLoginScreen";
        // The wait for the store ends at 900 ms. An answer after 1000 ms comes too late and the
        // user has to sign in, while one after 899 ms still opens the shell.
        QTest::newRow("store slower than 900 ms")
            << std::optional<QString>("abc") << "" << 1000 << "/DesktopLoginScreen";
        QTest::newRow("store just in time") << std::optional<QString>("abc") << "" << 899 << "/DesktopShell";
    }
    void routesFromTheStoredToken()
    {
        QFETCH(std::optional<QString>, token);
        QFETCH(QString, failure);
        QFETCH(int, storeDelayMs);
        QFETCH(QString, expected);
        AppFixture f;
        if (token)
            f.store.entries.insert(SecureStorageService::tokenKey, *token);
        if (!failure.isEmpty())
            f.store.failWith = failure;
        f.store.delayMs = storeDelayMs;

        AppStartup::main();
        // Advancing by zero runs the work that is already due, so the splash is up without any of
        // its pause being used.
        f.clock.advance(0);
        Navigator *nav = Navigator::instance();
        QVERIFY(nav);
        QCOMPARE(nav->currentRouteName(), QStringLiteral("/"));
        const QStringList texts = visibleTexts(f.root.get());
        QVERIFY(texts.contains("Kestovar Training Academy"));
        QVERIFY(texts.contains("Preparing your Windows learning workspace"));

        // The splash must still be there at 799 ms, however fast the store has answered.
        f.clock.advance(799);
        QCOMPARE(nav->currentRouteName(), QStringLiteral("/"));
        // One millisecond completes the 800 and 900 more cover the longest wait for the store, so
        // each row must have its final route at 1700 ms.
        f.clock.advance(1 + 900);
        QCOMPARE(nav->currentRouteName(), expected);
        // The splash is gone from the stack: back cannot return to it.
        QCOMPARE(nav->depth(), 1);
        QVERIFY(!nav->back());
        // Gives a late store answer time to arrive; it must not move the app away from the screen
        // already chosen.
        f.clock.advance(2000);
        QCOMPARE(nav->currentRouteName(), expected);
    }

    void returningToSplashAfterSignOutEndsOnSignIn()
    {
        AppFixture f;
        f.store.entries.insert(SecureStorageService::tokenKey, "abc");
        AppStartup::main();
        f.clock.advance(2000);
        Navigator *nav = Navigator::instance();
        QCOMPARE(nav->currentRouteName(), QStringLiteral("/DesktopShell"));
        // clearAll() yields no value, so the wrapping coroutine returns true to give QVERIFY
        // something to test once the task has finished.
        QVERIFY(runTask([]() -> QCoro::Task<bool> {
            auto clearAllTask = SecureStorageService::clearAll();
            co_await std::move(clearAllTask);
            co_return true;
        }()));
        // Starts a new splash in the same run. It has to read the store again, and since the token
        // is gone it ends on the sign-in screen.
        nav->replaceAll(new Splash, "/");
        QVERIFY(visibleTexts(f.root.get()).contains("Preparing your Windows learning workspace"));
        f.clock.advance(2000);
        QCOMPARE(nav->currentRouteName(), QStringLiteral("/DesktopLoginScreen"));
    }

    // The slides' request waits for the splash's first paint; an unpainted splash asks before it
    // moves on.
    void slidesAreAskedForOnceThePaintIsDone_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("painted") << true;
        QTest::newRow("hidden window") << false;
    }
    void slidesAreAskedForOnceThePaintIsDone()
    {
        QFETCH(bool, shown);
        AppFixture f;
        FakeBackend backend;
        // Must come after the fixture, whose constructor points the API base at a closed port.
        backend.useAsApiBase();
        const QString slides = QStringLiteral("/api/splash-screen-get");
        // Hidden before the start, so the splash never gets a paint and has to fall back on the
        // clock.
        if (!shown)
            f.root->hide();
        AppStartup::main();
        f.clock.advance(0);
        if (shown) {
            // Exposure and painting happen in real time through the event loop; the fake clock
            // does not bring them about.
            QVERIFY(QTest::qWaitForWindowExposed(f.root.get()));
            QVERIFY(backend.waitForRequests(1));
        } else {
            // These 50 ms are real time, in which a request sent too early could arrive, while the
            // splash's own clock stands still.
            QTest::qWait(50);
            // Without a paint the request goes out at half the pause: nothing one millisecond
            // before it, one request when it is reached.
            f.clock.advance(Splash::pauseMs / 2 - 1);
            QVERIFY(backend.requestsTo(slides).isEmpty());
            f.clock.advance(1);
            QVERIFY(backend.waitForRequests(1));
        }
        // Exactly one request: the paint and the fallback must not both ask.
        QCOMPARE(backend.requestsTo(slides).size(), 1);
    }

    void cardShowsTheLogoScaledDown()
    {
        AppFixture f;
        AppStartup::main();
        f.clock.advance(0);
        auto *logo = f.root->findChild<QLabel *>("splashLogo");
        QVERIFY(logo);
        // Read from the PNG asset by name and scaled to the tile.
        QVERIFY(!logo->pixmap().isNull());
        QCOMPARE(logo->pixmap().size(), QSize(72, 72));
    }

    void tokenServiceUsesOneKey()
    {
        AppFixture f;
        QVERIFY(runTask([]() -> QCoro::Task<bool> {
            auto saveTokenTask = SecureStorageService::saveToken("first");
            co_await std::move(saveTokenTask);
            auto saveTokenTask2 = SecureStorageService::saveToken("second");
            co_await std::move(saveTokenTask2);
            co_return true;
        }()));
        // Both saves use the same key, so the second token replaces the first.
        QCOMPARE(f.store.entries.value("currentToken"), QStringLiteral("second"));
        // An entry the token service did not write, to show that clearAll() empties the whole
        // store and not just the token.
        f.store.entries.insert("other", "x");
        QVERIFY(runTask([]() -> QCoro::Task<bool> {
            auto clearAllTask = SecureStorageService::clearAll();
            co_await std::move(clearAllTask);
            co_return true;
        }()));
        QVERIFY(f.store.entries.isEmpty());
        // The star opens runTask()'s own result; the value inside is the token, which is now
        // absent and not an empty text.
        QCOMPARE(*runTask(SecureStorageService::getToken()), std::nullopt);
    }
};

KESTOVAR_TEST(SplashTest)

#include "splash_test.moc"
