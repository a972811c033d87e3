/*
 * Runs the host program as a child process and checks it from outside: its exit code, its error
 * text, the arguments that reach the loaded module and its core file limit. A test first stages a
 * fresh temporary folder with the program, the engine library and, where needed, the probe module,
 * then starts that copy with an environment made for the case. The argument test reads back a file
 * that the probe wrote. The signal and core limit tests wait for a marker on standard output
 * before they act on the running process.
 */
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

namespace {

// A copy of the program in its own folder, with the given module (or none) as data/app.so.
bool stageProgram(const QTemporaryDir &dir, const QString &module)
{
    // QFile::copy does not overwrite, so staging twice into one folder returns false. Each test
    // therefore brings a new QTemporaryDir.
    const QString program = dir.filePath(QStringLiteral("kestovar_zudevu_zeruvuru"));
    if (!QFile::copy(QStringLiteral(KESTOVAR_HOST_PROGRAM), program))
        return false;
    // The execute bit is added to whatever permissions the copy has, so that QProcess can start
    // it.
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    // The library keeps the file name of its build, unlike the program and the module, which get
    // fixed names here.
    const QString engineLibrary = QFileInfo(QStringLiteral(KESTOVAR_ENGINE_LIBRARY_FILE)).fileName();
    if (!QFile::copy(QStringLiteral(KESTOVAR_ENGINE_LIBRARY_FILE), dir.filePath(engineLibrary)))
        return false;
    // Without a module the data folder is not created either, so the program meets a missing
    // folder, not an empty one.
    if (module.isEmpty())
        return true;
    return QDir(dir.path()).mkpath(QStringLiteral("data"))
        && QFile::copy(module, dir.filePath(QStringLiteral("data/app.so")));
}

struct Run {
    // Stays -1 when the program cannot be started or does not finish in time; -2 stands for a
    // crash. Neither can be mistaken for a real exit code, which is 0 to 255 here.
    int exitCode = -1;
    QByteArray stderrText;
    // Decoded from the probe's file, and empty when that file was not written.
    QList<QByteArray> arguments;
};

Run runProgram(const QTemporaryDir &dir, const QStringList &arguments)
{
    Run run;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KESTOVAR_PROBE_OUT"), dir.filePath(QStringLiteral("args.txt")));
    process.setProcessEnvironment(env);
    // Started from another folder: the data folder is found beside the program, not in the cwd.
    process.setWorkingDirectory(QDir::tempPath());
    process.start(dir.filePath(QStringLiteral("kestovar_zudevu_zeruvuru")), arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        return run;
    }
    // After a crash exitCode() has no meaning, so the exit status is looked at first.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.stderrText = process.readAllStandardError();
    QFile out(dir.filePath(QStringLiteral("args.txt")));
    if (out.open(QIODevice::ReadOnly)) {
        // The first line holds the number of arguments and the following lines hold one argument
        // each in hex. Hex keeps line breaks and other special bytes inside an argument from
        // splitting it.
        const QList<QByteArray> lines = out.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // The count decides where the list ends, because an empty argument is an empty line
            // too. With "3", "f09f9880", "" and "7a" the empty second argument is kept, while an
            // empty piece after a final line break has i = 4 and is skipped.
            if (i <= lines.first().toInt())
                run.arguments << QByteArray::fromHex(lines[i]);
        }
    }
    return run;
}

// The soft core file size limit of a running process as /proc shows it ("0", "unlimited", ...).
QByteArray softCoreLimit(qint64 pid)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return "<unreadable>";
    for (const QByteArray &line : limits.readAll().split('\n')) {
        // The soft limit is the first column after the label, the hard limit the second. From "Max
        // core file size  0  unlimited  bytes" the rest is simplified to "0 unlimited bytes" and
        // its first word "0" is returned.
        if (line.startsWith("Max core file size"))
            return line.mid(int(qstrlen("Max core file size"))).simplified().split(' ').value(0);
    }
    return "<missing>";
}

} // namespace

class ProcessTest : public QObject
{
    Q_OBJECT
private slots:
    void exitsWithOneWithoutAppLibrary()
    {
        QTemporaryDir dir;
        QVERIFY(stageProgram(dir, {}));
        const Run run = runProgram(dir, {});
        // The exact value 1 tells an orderly refusal from a crash (-2) and from a program that
        // hangs (-1).
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.stderrText.contains("app.so"), run.stderrText.constData());
    }

    void passesArgumentsAndExitsWithZeroOnClose_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QList<QByteArray>>("received");
        QTest::newRow("none") << QStringList{} << QList<QByteArray>{};
        QTest::newRow("a, b c") << QStringList{QStringLiteral("a"), QStringLiteral("b c")}
                                << QList<QByteArray>{"a", "b c"};
        // The first argument is one character outside the 16-bit range, so it is a surrogate pair
        // in the QString and must arrive as four UTF-8 bytes. The empty one must keep its place
        // and not shift "z" forward.
        QTest::newRow("4-byte and empty")
            << QStringList{QString::fromUtf8("\xf0\x9f\x98\x80"), QString(), QStringLiteral("z")}
            << QList<QByteArray>{"\xf0\x9f\x98\x80", "", "z"};
        // Qt's own options are the app's arguments too.
        QTest::newRow("qt option") << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")}
                                   << QList<QByteArray>{"-platform", "offscreen"};
    }
    void passesArgumentsAndExitsWithZeroOnClose()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QList<QByteArray>, received);
        QTemporaryDir dir;
        QVERIFY(stageProgram(dir, QStringLiteral(KESTOVAR_PROBE_MODULE)));
        const Run run = runProgram(dir, arguments);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.arguments, received);
    }

    void terminationSignalClosesInOrder()
    {
        QTemporaryDir dir;
        QVERIFY(stageProgram(dir, QStringLiteral(KESTOVAR_PROBE_MODULE)));
        // Declared after dir, so when a check fails and returns early, the process is killed by
        // its destructor before its folder is removed.
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("KESTOVAR_PROBE_OUT")); // the probe stays open
        // Says when the window is painted, which is after the signal handlers are in place.
        env.insert(QStringLiteral("KESTOVAR_PROBE_PAINT"), QStringLiteral("NoSuchWidget"));
        process.setProcessEnvironment(env);
        process.start(dir.filePath(QStringLiteral("kestovar_zudevu_zeruvuru")));
        QVERIFY(process.waitForStarted());
        QByteArray said;
        // Output is gathered over several reads because the marker may arrive in pieces. The loop
        // ends without it when the process exits or stays silent for 30 seconds, and the check
        // below then shows what was said.
        while (!said.contains("window-painted-ns") && process.state() == QProcess::Running) {
            if (process.waitForReadyRead(30000))
                said += process.readAllStandardOutput();
            else
                break;
        }
        QVERIFY2(said.contains("window-painted-ns"), said.constData());
        // Sends SIGTERM. Its default action would end the process by signal, which QProcess
        // reports as CrashExit, so NormalExit with code 0 shows that the signal was handled.
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }

    // A crash must not leave the token on disk in a core file: started from a shell that allows
    // cores (ulimit -c unlimited), the program runs with a core limit of 0 unless asked for cores.
    void coreLimitIsZeroUnlessAsked_data()
    {
        QTest::addColumn<QString>("allow");
        QTest::addColumn<bool>("cores");
        QTest::newRow("not asked") << QString() << false;
        QTest::newRow("asked") << QStringLiteral("1") << true;
        // The switch is an exact value, not mere presence: "yes" must leave the limit at 0.
        QTest::newRow("another value") << QStringLiteral("yes") << false;
    }
    void coreLimitIsZeroUnlessAsked()
    {
        QFETCH(QString, allow);
        QFETCH(bool, cores);
        struct rlimit limit {};
        QVERIFY(::getrlimit(RLIMIT_CORE, &limit) == 0);
        // An unprivileged process cannot raise its hard limit, so with 0 here the "asked" row
        // could not pass and the others would prove nothing.
        if (limit.rlim_max == 0)
            QSKIP("core files are forbidden here (hard limit 0): nothing to take away");
        QTemporaryDir dir;
        QVERIFY(stageProgram(dir, QStringLiteral(KESTOVAR_PROBE_MODULE)));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("KESTOVAR_PROBE_OUT")); // the probe stays open
        env.insert(QStringLiteral("KESTOVAR_PROBE_PAINT"), QStringLiteral("NoSuchWidget"));
        // A value inherited from the caller's shell would spoil the "not asked" row, where the
        // variable has to be absent.
        env.remove(QStringLiteral("KESTOVAR_ALLOW_CORE_DUMPS"));
        if (!allow.isEmpty())
            env.insert(QStringLiteral("KESTOVAR_ALLOW_CORE_DUMPS"), allow);
        // AddressSanitizer sets the core limit to 0 itself unless told otherwise; the program's own
        // choice is what is measured.
        const QString sanitizerOptions = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
            sanitizerOptions.isEmpty() ? QStringLiteral("disable_coredump=0")
                                       : sanitizerOptions + QStringLiteral(":disable_coredump=0"));
        process.setProcessEnvironment(env);
        // What `ulimit -c unlimited` does, up to what this machine allows.
        process.setChildProcessModifier([] {
            // Runs in the child between fork and exec, so the limit of the test process itself is
            // unchanged. Keep it to plain system calls: locks or allocations can hang a forked
            // child.
            struct rlimit raised {};
            if (::getrlimit(RLIMIT_CORE, &raised) == 0) {
                raised.rlim_cur = raised.rlim_max;
                ::setrlimit(RLIMIT_CORE, &raised);
            }
        });
        process.start(dir.filePath(QStringLiteral("kestovar_zudevu_zeruvuru")));
        QVERIFY(process.waitForStarted());
        QByteArray said;
        while (!said.contains("window-painted-ns") && process.state() == QProcess::Running) {
            if (process.waitForReadyRead(30000))
                said += process.readAllStandardOutput();
            else
                break;
        }
        QVERIFY2(said.contains("window-painted-ns"), said.constData());
        // Read while the process still runs, since its /proc entry goes away with it, and after
        // the painted marker, when startup is over.
        const QByteArray soft = softCoreLimit(process.processId());
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
        // The texts softCoreLimit returns on failure start with '<', so an unreadable limit passes
        // neither branch.
        if (cores)
            QVERIFY2(soft != "0" && !soft.startsWith('<'), soft.constData());
        else
            QCOMPARE(soft, QByteArray("0"));
    }
};

KESTOVAR_TEST(ProcessTest)
#include "process_test.moc"
