#include "test_registry.h"

#include "app/context/app_engine.h"

#include <QPointer>
#include <QTest>
#include <QWidget>

namespace {

// A root view that counts its paints.
class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// A shown root view handed to the app as the engine's.
struct ShownEngine {
    PaintCounter root;
    engine::Engine engine { engine::EngineProject {}, &root };

    ShownEngine()
    {
        root.resize(320, 200);
        root.show();
        setAppEngine(&engine);
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        // The paint the showing asked for is done before the test starts.
        QTRY_VERIFY(root.paints > 0);
    }
    ~ShownEngine() { setAppEngine(nullptr); }
};

} // namespace

class AppEngineTest : public QObject
{
    Q_OBJECT
private slots:
    void afterNextPaintWaitsForTheWindowsPaint()
    {
        ShownEngine shown;
        QObject context;
        int paintsSeen = -1;
        afterNextPaint(&context, [&] { paintsSeen = shown.root.paints; });
        const int before = shown.root.paints;
        shown.root.update();
        QTRY_VERIFY(paintsSeen >= 0);
        // It ran after the paint the update asked for, not before it.
        QCOMPARE(paintsSeen, before + 1);
    }

    void afterNextPaintRunsWithoutAPaint()
    {
        // No engine: on the next turn of the loop, not at once.
        {
            QObject context;
            bool ran = false;
            afterNextPaint(&context, [&] { ran = true; });
            QVERIFY(!ran);
            QTRY_VERIFY(ran);
        }
        // A shown window that has nothing to paint: the limit lets it run.
        ShownEngine shown;
        QObject context;
        bool ran = false;
        afterNextPaint(&context, [&] { ran = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ran, 2000);
    }

    void afterNextPaintDropsWorkWhoseContextIsGone()
    {
        ShownEngine shown;
        int runs = 0;
        auto *context = new QObject;
        afterNextPaint(context, [&] { ++runs; });
        delete context;
        shown.root.update();
        QTest::qWait(400);
        QCOMPARE(runs, 0);

        // Nor without an engine.
        setAppEngine(nullptr);
        context = new QObject;
        afterNextPaint(context, [&] { ++runs; });
        delete context;
        QTest::qWait(20);
        QCOMPARE(runs, 0);
    }
};

KESTOVAR_TEST(AppEngineTest)
#include "app_engine_test.moc"
