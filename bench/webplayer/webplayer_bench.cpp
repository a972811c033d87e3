// Prints the resident memory of this process plus every process it started (the web engine's
// helpers) on the idle shell, with one hosted lesson open and after closing it, and the time from
// opening the lesson to its first progress report from a local stand-in of the hosted player.
// Runs offscreen; the stand-in is served over TLS and reached through test-only engine flags.

#include "fake_backend.h"
#include "shell_fixture.h"
#include "web_test_support.h"

#include "app/app/app_hooks.h"
#include "app/desktop/media/desktop_video_player.h"
#include "app/desktop/media/desktop_web_media_player.h"
#include "platform/media/media_module.h"
#include "platform/web/web_module.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <functional>

namespace {

// play() queues one timeupdate of 1 second out of 600, just enough to lift watchedSeconds() above
// zero and end the wait in main. The handler is looked up when the timeout fires, so the page may
// register it after calling play(). The other calls resolve at once or only store a handler.
const char kPlayerScript[]
    = "window.Vimeo = { Player: function () {"
      " var handlers = {}; var self = this;"
      " this.ready = function () { return Promise.resolve(); };"
      " this.setMuted = function () { return Promise.resolve(); };"
      " this.setVolume = function () { return Promise.resolve(); };"
      " this.play = function () {"
      "  setTimeout(function () { if (handlers.timeupdate) handlers.timeupdate({ seconds: 1, duration: 600 }); }, 0);"
      "  return Promise.resolve(); };"
      " this.setCurrentTime = function () { return Promise.resolve(); };"
      " this.getDuration = function () { return Promise.resolve(600); };"
      " this.on = function (name, handler) { handlers[name] = handler; };"
      "} };";

struct ProcessInfo {
    qint64 pid = 0;
    qint64 parent = 0;
    qint64 rssKb = 0;
    QByteArray commandLine;
};

// Takes one snapshot of /proc, where only the entries with numeric names are processes.
QList<ProcessInfo> processes()
{
    QList<ProcessInfo> all;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        // A process can exit between the listing and this open; it is then left out.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        ProcessInfo info;
        info.pid = pid;
        // A line such as "VmRSS:    5120 kB" is cut after the colon, trimmed to "5120 kB" and
        // split at the space, giving 5120. A process without a VmRSS line, such as a zombie, keeps
        // 0.
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:"))
                info.parent = line.mid(5).trimmed().toLongLong();
            else if (line.startsWith("VmRSS:"))
                info.rssKb = line.mid(6).trimmed().split(' ').first().toLongLong();
        }
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // The kernel separates the arguments with NUL bytes; spaces make them one searchable line.
        if (command.open(QIODevice::ReadOnly))
            info.commandLine = command.readAll().replace('\0', ' ');
        all.append(info);
    }
    return all;
}

// This process and all its descendants.
QList<ProcessInfo> family()
{
    const QList<ProcessInfo> all = processes();
    QList<qint64> ids { QCoreApplication::applicationPid() };
    QList<ProcessInfo> members;
    // The list grows while it is walked, so the loop goes by index and checks the size again on
    // each pass. Starting from 100, a process 200 with parent 100 is appended, and its own child
    // 300 is found when the loop reaches 200. The contains check keeps a process from being queued
    // twice.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        for (const ProcessInfo &info : all) {
            if (info.pid == ids.at(i))
                members.append(info);
            else if (info.parent == ids.at(i) && !ids.contains(info.pid))
                ids.append(info.pid);
        }
    }
    return members;
}

// Adds up resident sizes, so a page shared by several processes counts once in each of them. The
// figure suits comparing stages of one run better than stating the exact memory used.
double familyRssMb()
{
    qint64 kb = 0;
    for (const ProcessInfo &info : family())
        kb += info.rssKb;
    return kb / 1024.0;
}

// The web engine's helper processes. Pages run in processes the zygote forks, which keep its command
// line, so a page's process shows as one more helper while the page lives.
int helpers()
{
    int count = 0;
    for (const ProcessInfo &info : family())
        count += info.commandLine.contains("QtWebEngineProcess") ? 1 : 0;
    return count;
}

// Keeps the event loop turning between checks, since the awaited change may itself need events
// delivered. The condition is tested once more at the end, so one that comes true right at the
// deadline still counts.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QTest::qWait(5);
    return done();
}

// Looks at the libraries really mapped into this process, which also reveals an engine brought in
// by some way other than the web module.
bool engineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

} // namespace

int main(int argc, char **argv)
{
    // The platform choice and the context sharing attribute take effect while QApplication is
    // constructed, so they have to be set before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QT_LOGGING_RULES", "*.debug=false;qt.qpa.*=false");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // The shell loads the media module once it is ready, from the built data folder as the program does.
    prepareAppEnvironment();
    MediaModule::setModulePath(QStringLiteral(KESTOVAR_BENCH_MEDIA_MODULE));

    QString why;
    // A null backend means the web environment could not be set up; the reason is in why and the
    // run ends with status 1.
    FakeBackend *providers = WebTestEnvironment::setUp(QStringLiteral(KESTOVAR_BENCH_WEB_MODULE), &why);
    if (!providers) {
        std::printf("webplayer: cannot run: %s\n", qPrintable(why));
        return 1;
    }
    providers->on(
        "GET", QStringLiteral("/api/player.js"), FakeResponse::text(kPlayerScript, 200, "application/javascript"));
    providers->on(
        "GET", QStringLiteral("/video/987"), FakeResponse::text("<html><body></body></html>", 200, "text/html"));

    ShellFixture app;
    app.routePriming();
    app.storeToken(QStringLiteral("tok-1"));
    app.backend.onJson("*", "/api/video-progress/update", Json { { "status", true } });
    app.backend.onJson("*", "/api/video-progress/resume", Json { { "data", { { "watched_seconds", 0 } } } });
    app.openShell();
    // Lets the shell's start-up work settle so that it lands in the idle figure and not in the
    // lesson's.
    QTest::qWait(2000);
    // Must be read before the lesson opens, as playing it needs the engine and would make the
    // answer yes in any case.
    const bool loadedAtIdle = WebModule::isLoaded() || engineMapped();
    const double idle = familyRssMb();

    videocoursesmodel::Data lesson;
    lesson.id = 31;
    lesson.title = QStringLiteral("Hosted lesson");
    lesson.video_link = QStringLiteral("https://player.vimeo.com/video/987");
    // Started before the screen is built, so the time covers construction, engine start-up and
    // page load.
    QElapsedTimer clickToProgress;
    clickToProgress.start();
    auto *router = new DesktopVideoPlayerScreen(lesson, 7, 5, 600);
    app.show(router, QStringLiteral("player"));
    auto *player = qobject_cast<DesktopWebMediaPlayerScreen *>(router->content());
    // A null player means the router chose another kind of screen; it ends the run with the same
    // message as 30 seconds without progress.
    if (!player || !waitFor([player] { return player->watchedSeconds() > 0; }, 30000)) {
        std::printf("webplayer: no progress report from the stand-in page\n");
        return 1;
    }
    // Read before the settling wait below. The polling step of waitFor can add about 5 ms.
    const qint64 firstProgressMs = clickToProgress.elapsed();
    QTest::qWait(3000);
    const double open = familyRssMb();
    const int helpersOpen = helpers();

    player->_closePlayer();
    // The page's process ends some time after the close, so this polls until fewer helpers remain
    // than with the lesson open, for example 2 after 3. Running out of time is only reported as
    // "no" and does not fail the run.
    const bool rendererExited = waitFor([helpersOpen] { return helpers() < helpersOpen; }, 15000);
    const int helpersClosed = helpers();
    QTest::qWait(2000);
    const double closed = familyRssMb();

    std::printf("webplayer: web module loaded on the idle shell: %s\n", loadedAtIdle ? "yes" : "no");
    std::printf("webplayer: (a) idle shell            %8.1f MB\n", idle);
    std::printf("webplayer: (b) hosted lesson open    %8.1f MB  (web engine processes: %d)\n", open, helpersOpen);
    std::printf("webplayer: (c) after closing it      %8.1f MB  (web engine processes: %d, page process exited: %s)\n",
        closed, helpersClosed, rendererExited ? "yes" : "no");
    // The unrounded difference is compared, so 300.04 prints as 300.0 yet counts as missed. A
    // missed target leaves the exit status at 0.
    std::printf(
        "webplayer: (b) - (a) = %.1f MB (target <= 300 MB: %s)\n", open - idle, open - idle <= 300 ? "met" : "missed");
    std::printf("webplayer: (c) < (b): %s; (c) - (a) = %.1f MB (the engine's fixed cost)\n",
        closed < open ? "yes" : "no", closed - idle);
    std::printf("webplayer: open to first progress report: %lld ms\n", static_cast<long long>(firstProgressMs));
    return 0;
}
