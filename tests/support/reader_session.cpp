#include "reader_session.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace ReaderSession {

namespace {
const QString kBusLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
}

bool inside()
{
    return qEnvironmentVariable("KESTOVAR_READER_SESSION") == QLatin1String("1");
}

QString missing()
{
    for (const QString &tool : { QStringLiteral("xvfb-run"), QStringLiteral("dbus-run-session") }) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return tool + QStringLiteral(" is not installed");
    }
    if (!QFileInfo(kBusLauncher).isExecutable())
        return QStringLiteral("the accessibility bus (at-spi2-core) is not installed");
    return {};
}

Outcome runClass(const QString &testClass, const QString &screen, QProcessEnvironment env)
{
    env.insert(QStringLiteral("KESTOVAR_READER_SESSION"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    // Under the leak checker: the session runs on xcb with OpenGL and the system's D-Bus, whose libraries
    // keep per-thread and per-plugin blocks the fast unwinder cannot name. The same pages are checked for
    // leaks by the offscreen tests beside each of these.
    if (const QString asan = env.value(QStringLiteral("ASAN_OPTIONS")); !asan.isEmpty())
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral(":detect_leaks=0"));

    QProcess session;
    session.setProcessEnvironment(env);
    session.setProcessChannelMode(QProcess::MergedChannels);
    // The program starts once the accessibility bus answers (its bridge connects at start-up only).
    const QString script = kBusLauncher
        + QStringLiteral(" --launch-immediately >/dev/null 2>&1 & launcher=$!; tries=0; "
                         "until dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                         "org.a11y.Bus.GetAddress >/dev/null 2>&1; do tries=$((tries+1)); "
                         "[ $tries -gt 200 ] && break; sleep 0.05; done; $0 -class %1; "
                         "status=$?; kill $launcher 2>/dev/null; exit $status")
              .arg(testClass);
    session.start(QStringLiteral("xvfb-run"),
        { QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 %1x24").arg(screen),
            QStringLiteral("dbus-run-session"), QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
            script, QCoreApplication::applicationFilePath() });
    Outcome outcome;
    if (!session.waitForStarted())
        return outcome;
    outcome.ended = session.waitForFinished(240'000);
    outcome.output = session.readAll();
    if (!outcome.ended)
        session.kill();
    outcome.passed = outcome.ended && session.exitStatus() == QProcess::NormalExit && session.exitCode() == 0;
    return outcome;
}

} // namespace ReaderSession
