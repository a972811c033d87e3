#include "test_helpers.h"
#include "test_registry.h"

#include "platform/storage/atomic_file.h"
#include "platform/storage/preferences.h"
#include "platform/storage/standard_folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

class PreferencesTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(QStringLiteral("prefs.sqlite"));
    }

    void typedValuesSurviveReopen()
    {
        {
            Preferences prefs(m_path);
            QVERIFY(prefs.setBool("b", true));
            QVERIFY(prefs.setInt("i", -(qint64(1) << 40)));
            QVERIFY(prefs.setDouble("d", 0.1 + 0.2));
            QVERIFY(prefs.setString("s", QStringLiteral("தமிழ் \"quoted\"")));
            QVERIFY(prefs.setString("empty", QString()));
            QVERIFY(prefs.setStringList("l", { "a", "", "c,d" }));
            QVERIFY(prefs.setStringList("none", {}));
            QVERIFY(prefs.setString("big", QString(100000, QLatin1Char('x')))); // read lazily after reopen
        }
        Preferences prefs(m_path);
        QCOMPARE(prefs.getBool("b"), std::optional<bool>(true));
        QCOMPARE(prefs.getInt("i"), std::optional<qint64>(-(qint64(1) << 40)));
        QCOMPARE(prefs.getDouble("d"), std::optional<double>(0.1 + 0.2));
        QCOMPARE(prefs.getString("s"), std::optional<QString>(QStringLiteral("தமிழ் \"quoted\"")));
        QCOMPARE(prefs.getString("empty"), std::optional<QString>(QString()));
        QCOMPARE(prefs.getStringList("l"), std::optional<QStringList>(QStringList { "a", "", "c,d" }));
        QCOMPARE(prefs.getStringList("none"), std::optional<QStringList>(QStringList {}));
        QVERIFY(!prefs.getString("missing"));
        QVERIFY(prefs.contains("big"));
        QVERIFY(!prefs.getInt("big"));
        QCOMPARE(prefs.getString("big")->size(), 100000);
        QCOMPARE(prefs.keys().size(), 8);
    }

    void wrongTypeReadsAsAbsent()
    {
        Preferences prefs(m_path);
        prefs.setInt("n", 1);
        prefs.setString("t", "1");
        QVERIFY(!prefs.getBool("n"));
        QVERIFY(!prefs.getDouble("n"));
        QVERIFY(!prefs.getString("n"));
        QVERIFY(!prefs.getInt("t"));
        QVERIFY(!prefs.getStringList("t"));
        QVERIFY(prefs.contains("n"));
        // Overwriting with another type replaces the value and its type.
        prefs.setBool("n", false);
        QCOMPARE(prefs.getBool("n"), std::optional<bool>(false));
        QVERIFY(!prefs.getInt("n"));
    }

    void keysRemoveAndClear()
    {
        Preferences prefs(m_path);
        prefs.setString("api_cache_v3_a", "1");
        prefs.setString("api_cache_v3_b", "2");
        prefs.setString("apiXcache_v3_c", "3"); // "_" in the prefix is not a wildcard
        prefs.setBool("active", true);
        QStringList cached = prefs.keys("api_cache_v3_");
        cached.sort();
        QCOMPARE(cached, (QStringList { "api_cache_v3_a", "api_cache_v3_b" }));
        QCOMPARE(prefs.keys().size(), 4);
        QVERIFY(prefs.remove("api_cache_v3_a"));
        QVERIFY(!prefs.contains("api_cache_v3_a"));
        QVERIFY(prefs.remove("never_there"));
        QVERIFY(prefs.clear());
        QVERIFY(prefs.keys().isEmpty());
        Preferences reopened(m_path);
        QVERIFY(!reopened.getBool("active"));
    }

    void unusableStoreIsMovedAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("newer version") << "newer";
        QTest::newRow("foreign schema") << "foreign";
    }
    void unusableStoreIsMovedAside()
    {
        QFETCH(QString, kind);
        if (kind == "garbage") {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(8192, '\x5a'));
        } else {
            {
                Preferences prefs(m_path);
                prefs.setString("old", "value");
            }
            const QString name = QStringLiteral("tamper");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
                db.setDatabaseName(m_path);
                QVERIFY(db.open());
                QSqlQuery q(db);
                if (kind == "newer")
                    QVERIFY(q.exec("UPDATE meta SET value = 99 WHERE name = 'schema_version'"));
                else
                    QVERIFY(q.exec("UPDATE meta SET value = 'x' WHERE name = 'schema_version'"));
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
        QTest::ignoreMessage(QtDebugMsg,
            QRegularExpression(
                "^\\[Preferences\\] store .* moved aside to prefs\\.sqlite\\.unusable-.* and started fresh$"));
        Preferences prefs(m_path);
        QVERIFY(!prefs.getString("old"));
        QVERIFY(prefs.setBool("fresh", true));
        QCOMPARE(prefs.getBool("fresh"), std::optional<bool>(true));
        const QStringList aside = QDir(m_dir->path()).entryList({ "prefs.sqlite.unusable-*" });
        QVERIFY2(!aside.isEmpty(), qPrintable(QDir(m_dir->path()).entryList().join(',')));
    }

    // Another program holding the file locked is no damage: the file and its values stay where they
    // are, and this run keeps its settings in memory, said once in the log.
    void lockedStoreIsLeftAlone()
    {
        {
            Preferences prefs(m_path);
            QVERIFY(prefs.setString("signed_in", "yes"));
        }
        const QString name = QStringLiteral("holder");
        {
            QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", name);
            holder.setDatabaseName(m_path);
            QVERIFY(holder.open());
            QSqlQuery lock(holder);
            QVERIFY(lock.exec("PRAGMA locking_mode=EXCLUSIVE"));
            QVERIFY(lock.exec("BEGIN EXCLUSIVE"));
            QVERIFY(lock.exec("INSERT OR REPLACE INTO prefs (key, type, value) VALUES ('held', 4, 'x')"));

            static QStringList lines;
            lines.clear();
            const QtMessageHandler previous = qInstallMessageHandler(
                [](QtMsgType, const QMessageLogContext &, const QString &text) { lines << text; });
            {
                Preferences busy(m_path, std::chrono::milliseconds(200));
                QVERIFY(busy.setBool("dark", true));
                QCOMPARE(busy.getBool("dark"), std::optional<bool>(true));
                QVERIFY(busy.setInt("n", 2));
                QVERIFY(busy.remove("dark"));
                QVERIFY(!busy.contains("dark"));
                QCOMPARE(busy.keys(), QStringList { "n" });
            }
            qInstallMessageHandler(previous);
            QCOMPARE(lines,
                QStringList {
                    "[Preferences] store is locked by another program - settings are kept for this run only" });
            QVERIFY(lock.exec("ROLLBACK"));
            holder.close();
        }
        QSqlDatabase::removeDatabase(name);
        QCOMPARE(QDir(m_dir->path()).entryList({ "prefs.sqlite.unusable-*" }), QStringList());
        Preferences prefs(m_path);
        QCOMPARE(prefs.getString("signed_in"), std::optional<QString>("yes"));
        QVERIFY(!prefs.contains("n"));
    }

    // A process killed right after its writes returned loses none of them.
    void writesSurviveKilledProcess()
    {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            Preferences prefs(m_path);
            bool ok = true;
            for (int i = 0; i < 50; ++i)
                ok = ok && prefs.setInt(QStringLiteral("k%1").arg(i), i);
            ok = ok && prefs.setString("last", "acknowledged");
            // Dies without closing the database or leaving the process cleanly.
            ::kill(::getpid(), ok ? SIGKILL : SIGTERM);
            ::_exit(3);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGKILL);
        Preferences prefs(m_path);
        QCOMPARE(prefs.getString("last"), std::optional<QString>("acknowledged"));
        QCOMPARE(prefs.keys("k").size(), 50);
        QCOMPARE(prefs.getInt("k49"), std::optional<qint64>(49));
    }

    // Background changes are seen at once and reach the file in the order they were made, also
    // when ordinary changes of the same keys come between them; a clear removes them all.
    void backgroundChangesKeepTheirOrder()
    {
        const QString large(300000, QLatin1Char('r'));
        {
            Preferences prefs(m_path);
            for (int i = 0; i < 40; ++i)
                prefs.setStringInBackground("reply", large + QString::number(i));
            QCOMPARE(prefs.getString("reply")->right(2), QStringLiteral("39"));
            prefs.setStringInBackground("dropped", "x");
            prefs.removeInBackground("dropped");
            QVERIFY(!prefs.contains("dropped"));
            prefs.setStringInBackground("then removed", "x");
            QVERIFY(prefs.remove("then removed")); // after the background write, not before
            prefs.removeInBackground("then set");
            QVERIFY(prefs.setInt("then set", 7));
            prefs.setStringInBackground("kept", "");
        } // closing writes what is still queued
        {
            Preferences prefs(m_path);
            QCOMPARE(prefs.getString("reply")->size(), large.size() + 2);
            QCOMPARE(prefs.getString("reply")->right(2), QStringLiteral("39"));
            QVERIFY(!prefs.contains("dropped"));
            QVERIFY(!prefs.contains("then removed"));
            QCOMPARE(prefs.getInt("then set"), std::optional<qint64>(7));
            QCOMPARE(prefs.getString("kept"), std::optional<QString>(QString()));
            prefs.setStringInBackground("reply", "after clear?");
            QVERIFY(prefs.clear());
            prefs.flushBackgroundWrites();
        }
        Preferences prefs(m_path);
        QVERIFY(prefs.keys().isEmpty());
    }

    // A value made in the background is made once, off the calling thread, and keeps its place
    // among the other background changes; a read that comes first makes it there and then, and a
    // clear still removes what was asked for before it.
    void madeValuesKeepTheirOrder()
    {
        const QThread *caller = QThread::currentThread();
        auto madeOn = std::make_shared<std::atomic<const QThread *>>(nullptr);
        auto makes = std::make_shared<std::atomic<int>>(0);
        const auto made = [&](const QString &text) {
            return [text, madeOn, makes] {
                *madeOn = QThread::currentThread();
                ++*makes;
                return text;
            };
        };
        {
            Preferences prefs(m_path);
            prefs.setStringMadeInBackground("reply", made("first"));
            prefs.setStringInBackground("reply", "second");
            prefs.setStringMadeInBackground("later", made("third"));
            prefs.flushBackgroundWrites();
            QCOMPARE(makes->load(), 2);
            QVERIFY(madeOn->load() != caller);
            QCOMPARE(prefs.getString("later"), std::optional<QString>("third"));
            QCOMPARE(makes->load(), 2);

            // Read before the writer is done with it: made once, whoever comes first.
            for (int i = 0; i < 20; ++i)
                prefs.setStringInBackground("filler", QString(100000, QLatin1Char('f')));
            prefs.setStringMadeInBackground("read early", made("early"));
            QCOMPARE(prefs.getString("read early"), std::optional<QString>("early"));
            prefs.setStringMadeInBackground("reply", made("fourth"));
            prefs.setStringMadeInBackground("failing", []() -> QString { throw std::runtime_error("no"); });
        }
        {
            Preferences prefs(m_path);
            QCOMPARE(makes->load(), 4);
            QCOMPARE(prefs.getString("reply"), std::optional<QString>("fourth"));
            QCOMPARE(prefs.getString("later"), std::optional<QString>("third"));
            QCOMPARE(prefs.getString("read early"), std::optional<QString>("early"));
            QCOMPARE(prefs.getString("failing"), std::optional<QString>(QString()));
            prefs.setStringMadeInBackground("reply", made("after clear?"));
            QVERIFY(prefs.clear());
            QVERIFY(!prefs.contains("reply"));
            prefs.flushBackgroundWrites();
        }
        Preferences prefs(m_path);
        QVERIFY(prefs.keys().isEmpty());
    }

    // What a window reads of a large value it is not about to use costs it nothing: the start of a
    // value not made yet is unknown rather than made there and then, the start of one on disk is read
    // alone, and a value not made yet is made by whichever thread asks for it through a function.
    void startsAndValuesForOtherThreads()
    {
        const QThread *caller = QThread::currentThread();
        auto madeOn = std::make_shared<std::atomic<const QThread *>>(nullptr);
        auto release = std::make_shared<std::atomic<bool>>(false);
        const QString large = QStringLiteral("{\"cached_at\":1734500000000,") + QString(20000, QLatin1Char('x'));
        {
            Preferences prefs(m_path);
            // Let go before the store waits for its writer at the end, however the checks end.
            const auto letGo = qScopeGuard([release] { release->store(true); });
            prefs.setString("small", "a short value");
            // The writer waits on the first value, so the second is not made until asked for.
            prefs.setStringMadeInBackground("blocking", [release] {
                while (!release->load())
                    QThread::msleep(1);
                return QStringLiteral("blocked");
            });
            prefs.setStringMadeInBackground("reply", [madeOn, large] {
                *madeOn = QThread::currentThread();
                return large;
            });
            QCOMPARE(prefs.getStringStart("small", 7), std::optional<QString>("a short"));
            QCOMPARE(prefs.getStringStart("reply", 13), std::nullopt);
            QCOMPARE(prefs.getStringStart("missing", 13), std::nullopt);
            QCOMPARE(madeOn->load(), nullptr);

            bool ready = true;
            const std::function<QString()> reply = prefs.getStringAnywhere("reply", &ready);
            QVERIFY(reply);
            QVERIFY(!ready);
            QString fromThread;
            std::thread([&] { fromThread = reply(); }).join();
            QCOMPARE(fromThread, large);
            QVERIFY(madeOn->load() != caller && madeOn->load() != nullptr);
            QCOMPARE(prefs.getStringStart("reply", 13), std::optional<QString>(large.left(13)));
            const std::function<QString()> small = prefs.getStringAnywhere("small", &ready);
            QVERIFY(ready);
            QCOMPARE(small(), QStringLiteral("a short value"));
            QVERIFY(!prefs.getStringAnywhere("missing"));
            release->store(true);
            prefs.flushBackgroundWrites();
        }
        Preferences prefs(m_path);
        // Past the size read at opening: the start comes from the file.
        QCOMPARE(prefs.getStringStart("reply", 13), std::optional<QString>(large.left(13)));
        QCOMPARE(prefs.getString("reply"), std::optional<QString>(large));
        QCOMPARE(prefs.getStringStart("small", 3), std::optional<QString>("a s"));
    }

    void installedInstance()
    {
        Preferences prefs(m_path);
        Preferences::setInstance(&prefs);
        QCOMPARE(&Preferences::instance(), &prefs);
        Preferences::setInstance(nullptr);
    }

    // The process-wide store is read once on a worker before the GUI thread opens it; that read
    // changes nothing, and the store opens with every value as usual. Once per process, so one case.
    void processStoreIsReadAheadOnAWorker()
    {
        QTemporaryDir root;
        StandardFolders::setRoot(root.path());
        const QString file = QDir(StandardFolders::appSupport()).filePath(QStringLiteral("preferences.sqlite"));
        {
            Preferences earlier(file);
            QVERIFY(earlier.setString(QStringLiteral("theme"), QStringLiteral("dark")));
        }
        const auto contents = [&file] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = contents();
        QVERIFY(!before.isEmpty());

        QFuture<void> preparing = Preferences::prepareInstance();
        preparing.waitForFinished();
        QCOMPARE(contents(), before);
        QCOMPARE(Preferences::instance().getString(QStringLiteral("theme")), QStringLiteral("dark"));
        QVERIFY(Preferences::instance().setBool(QStringLiteral("seen"), true));
        QVERIFY(Preferences::prepareInstance().isFinished());
        StandardFolders::setRoot({});
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

class FileHelpersTest : public QObject
{
    Q_OBJECT
private slots:
    void atomicWriteReplacesWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("sub/ledger.json");
        QVERIFY(writeFileAtomically(path, "{\"a\":1}"));
        QVERIFY(writeFileAtomically(path, "{}"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{}"));
        QCOMPARE(QDir(dir.filePath("sub")).entryList(QDir::Files), QStringList { "ledger.json" });

        QString error;
        QVERIFY(!writeFileAtomically(dir.filePath("sub/ledger.json/inside"), "x", &error));
        QVERIFY(!error.isEmpty());
    }

    void exclusiveLock()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("ledger.json");
        ExclusiveFileLock first(path);
        ExclusiveFileLock second(path);
        QVERIFY(first.tryLock());
        QVERIFY(!second.tryLock(0));
        first.unlock();
        QVERIFY(second.tryLock(0));
        second.unlock();

        // A writer killed while creating its lock file leaves an empty one: the next taker is not
        // locked out for good. A live holder whose file cannot be read keeps its lock.
        QFile left(path + ".lock");
        QVERIFY(left.open(QIODevice::WriteOnly));
        // Fresh, it may belong to a holder still writing it; a few seconds old, it is left over.
        QVERIFY(!first.tryLock(0));
        QVERIFY(left.setFileTime(QDateTime::currentDateTime().addSecs(-5), QFileDevice::FileModificationTime));
        left.close();
        QVERIFY(first.tryLock(0));
        QFile held(path + ".lock");
        QVERIFY(held.open(QIODevice::ReadWrite) && held.resize(0));
        QVERIFY(held.setFileTime(QDateTime::currentDateTime().addSecs(-5), QFileDevice::FileModificationTime));
        held.close();
        QVERIFY(!second.tryLock(0));
        first.unlock();
        QVERIFY(second.tryLock(0));
    }

    void foldersFollowRoot()
    {
        QTemporaryDir dir;
        StandardFolders::setRoot(dir.path());
        QCOMPARE(StandardFolders::documents(), dir.filePath("documents"));
        QCOMPARE(StandardFolders::appSupport(), dir.filePath("support"));
        QCOMPARE(StandardFolders::temporary(), dir.filePath("tmp"));
        QCOMPARE(StandardFolders::cache(), dir.filePath("cache"));
        QVERIFY(QDir(StandardFolders::appSupport()).exists());
        StandardFolders::setRoot({});
        QVERIFY(StandardFolders::appSupport() != dir.filePath("support"));
    }
};

KESTOVAR_TEST(PreferencesTest)
KESTOVAR_TEST(FileHelpersTest)

#include "preferences_test.moc"
