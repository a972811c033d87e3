#include "test_registry.h"

#include "app/context/app_engine.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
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
    // A sample run reports the build its stand-in installer recorded; nothing else changes the version.
    void installedVersionOnlyInSampleRuns_data()
    {
        QTest::addColumn<QString>("apiBase");
        QTest::addColumn<QByteArray>("recorded");
        QTest::addColumn<QString>("version");
        QTest::newRow("sample run") << "http://127.0.0.1:8787/api/" << QByteArray("1.5.21+61\n") << "1.5.21+61";
        QTest::newRow("localhost") << "http://localhost:8787/api/" << QByteArray("1.5.21+61") << "1.5.21+61";
        QTest::newRow("real backend") << "https://api.kestovar.example/api/" << QByteArray("1.5.21+61") << "1.5.20+60";
        QTest::newRow("no backend set") << "" << QByteArray("1.5.21+61") << "1.5.20+60";
        QTest::newRow("not a version") << "http://127.0.0.1:8787/api/" << QByteArray("latest") << "1.5.20+60";
        QTest::newRow("nothing recorded") << "http://127.0.0.1:8787/api/" << QByteArray() << "1.5.20+60";
    }
    void installedVersionOnlyInSampleRuns()
    {
        QFETCH(QString, apiBase);
        QFETCH(QByteArray, recorded);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("installed-version"));
        if (!recorded.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(recorded);
        }
        const QByteArray savedBase = qgetenv("KESTOVAR_API_BASE");
        qputenv("KESTOVAR_API_BASE", apiBase.toUtf8());
        qputenv("KESTOVAR_SAMPLE_VERSION_FILE", path.toUtf8());
        const QString version = installedProductVersion(QStringLiteral("1.5.20+60"));
        qunsetenv("KESTOVAR_SAMPLE_VERSION_FILE");
        const QString unset = installedProductVersion(QStringLiteral("1.5.20+60"));
        qputenv("KESTOVAR_API_BASE", savedBase);
        QTEST(version, "version");
        QCOMPARE(unset, QStringLiteral("1.5.20+60"));
    }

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
