/*
 * Checks the host window from its arithmetic up to its life on screen. Table-driven tests cover
 * DPI scaling and UTF-8 validation as plain functions, then a real AppWindow is created, waited on
 * until its first frame, and resized. The last test takes the path where the app library cannot be
 * found. The tests share no state, so each can run alone.
 */
#include "app_window.h"
#include "native/dpi.h"
#include "native/utf8.h"
#include "test_helpers.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

class GeometryTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt pairs this with dpiTable by the _data suffix and runs that test once per row. The column
    // names and types have to match its QFETCH lines.
    void dpiTable_data()
    {
        QTest::addColumn<unsigned>("dpi");
        QTest::addColumn<QRect>("outer");
        QTest::addColumn<QSize>("minimum");
        // The two columns round differently. At 120 the position 10 * 1.25 = 12.5 is cut to 12. At
        // 106 the width 1280 gives 1413.33, cut to 1413, while the minimum 1024 gives 1130.67,
        // rounded up to 1131.
        QTest::newRow("96") << 96u << QRect(10, 10, 1280, 720) << QSize(1024, 640);
        QTest::newRow("120") << 120u << QRect(12, 12, 1600, 900) << QSize(1280, 800);
        QTest::newRow("144") << 144u << QRect(15, 15, 1920, 1080) << QSize(1536, 960);
        // Truncation for the window, rounding for the minimum: 1024 * 1.1 = 1126.4, 640 * 1.1 = 704.
        QTest::newRow("105.6 truncates") << 106u << QRect(11, 11, 1413, 795) << QSize(1131, 707);
    }
    void dpiTable()
    {
        QFETCH(unsigned, dpi);
        QFETCH(QRect, outer);
        QFETCH(QSize, minimum);
        const native::PhysicalRect rect = native::initialWindowRect(10, 10, 1280, 720, dpi);
        QCOMPARE(QRect(rect.x, rect.y, rect.width, rect.height), outer);
        const native::PhysicalSize min = native::minimumTrackSize(dpi);
        QCOMPARE(QSize(min.width, min.height), minimum);
    }

    void mulDivRoundsHalfAwayFromZero()
    {
        // 1.5 goes to 2 and -1.5 to -2, so halves move away from zero on both sides, while 1.25
        // goes down to 1. A divisor of 0 returns -1 instead of dividing.
        QCOMPARE(native::mulDivRounded(3, 1, 2), 2);
        QCOMPARE(native::mulDivRounded(-3, 1, 2), -2);
        QCOMPARE(native::mulDivRounded(5, 1, 4), 1);
        QCOMPARE(native::mulDivRounded(7, 1, 0), -1);
    }

    void utf8Validation_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ascii") << QByteArray("abc") << true;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("tamil") << QByteArray("\xe0\xae\xa4") << true;
        QTest::newRow("4-byte") << QByteArray("\xf0\x9f\x98\x80") << true;
        // Counting bytes is not enough to pass these rows. The truncated and latin1 ones end
        // before their sequence is complete, but the surrogate and above-max ones have the right
        // length and still have to be refused.
        QTest::newRow("truncated") << QByteArray("\xf0\x9f\x98") << false;
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << false;
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
        QTest::newRow("latin1") << QByteArray("caf\xe9") << false;
        QTest::newRow("above max") << QByteArray("\xf4\x90\x80\x80") << false;
    }
    void utf8Validation()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(native::isValidUtf8(std::string_view(bytes.constData(), bytes.size())), valid);
    }

    void windowOpensHiddenThenShowsAfterFirstFrame()
    {
        // Run this without KESTOVAR_PROBE_OUT set: the probe module closes the window after the
        // first frame when it is set, which would upset the checks after the wait.
        engine::EngineProject project = engine::EngineProject::forDataFolder(QStringLiteral("data"));
        project.appLibraryPath = QStringLiteral(KESTOVAR_PROBE_MODULE);
        AppWindow window(project);
        QSignalSpy shown(&window, &AppWindow::firstFrameShown);
        QVERIFY(window.CreateTopLevel(QStringLiteral("Kestovar Training Academy"), {10, 10}, {1280, 720}));
        // The checks up to the wait run before the event loop turns, so they see the window while
        // it is still hidden. The sizes are the unscaled ones of the 96 row.
        QVERIFY(!window.isVisible());
        QCOMPARE(window.windowTitle(), QStringLiteral("Kestovar Training Academy"));
        QCOMPARE(window.geometry(), QRect(10, 10, 1280, 720));
        QCOMPARE(window.minimumSize(), QSize(1024, 640));
        QVERIFY(window.NativeHandle() != 0);
        // wait only counts a signal sent during the call, for up to three seconds.
        QVERIFY(shown.wait(3000));
        QVERIFY(window.isVisible());
        // The engine's view fills the client area and follows resizes.
        QCOMPARE(window.Content()->geometry(), window.rect());
        // No event loop runs between the resize and the check, so the view has to follow at once.
        window.resize(1400, 900);
        QCOMPARE(window.Content()->geometry(), QRect(0, 0, 1400, 900));
        // Both sides are below the minimum, so the window stops at 1024 by 640.
        window.resize(500, 300);
        QCOMPARE(window.size(), QSize(1024, 640));
    }

    void creationFailsWithoutAppLibrary()
    {
        // No appLibraryPath is set here, unlike in the test above. Failure has to come back as
        // false with an error text, leaving the window hidden.
        engine::EngineProject project = engine::EngineProject::forDataFolder(QStringLiteral("/nonexistent/data"));
        AppWindow window(project);
        QVERIFY(!window.CreateTopLevel(QStringLiteral("x"), {10, 10}, {1280, 720}));
        QVERIFY(window.errorString().contains(QStringLiteral("missing")));
        QVERIFY(!window.isVisible());
    }
};

// The moc include has to stay below the class, since Q_OBJECT in a .cpp file needs its generated
// code compiled here.
KESTOVAR_TEST(GeometryTest)
#include "geometry_test.moc"
