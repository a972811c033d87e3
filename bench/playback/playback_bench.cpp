// bench_playback [runs]: prints the median time from opening a generated 1080p MP4 to its first
// painted frame in the lesson player and in a bare QMediaPlayer + QVideoWidget (target ratio <= 1.2),
// then CPU seconds per 10 s of playback with the watermark moving and hidden (target ratio <= 1.15).

#include "app/app/app_hooks.h"
#include "app/desktop/media/desktop_video_player.h"
#include "app/desktop/media/desktop_native_media_player.h"
#include "app/desktop/media/desktop_video_watermark.h"
#include "platform/media/media_module.h"
#include "platform/storage/standard_folders.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The generated clip is made four seconds longer than this, 14 s in all, so the measured span of
// 10 s leaves some film over for startup.
constexpr int playSeconds = 10;

// User plus system time of the whole process, decoder threads included but not child processes.
// The total runs from process start, so only the difference between two readings means anything.
// With 1.5 s user and 0.25 s system time it answers 1.75.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Spins the event loop until done() or the limit; answers whether done() came true.
bool spinUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    // processEvents returns once nothing is pending, so this polls rather than sleeps and notices
    // done() quickly. The limit is checked between passes, so one slow event handler can overrun
    // it.
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked once more, so a condition that came true during the last pass counts even if the limit
    // has gone by.
    return done();
}

void spinFor(int ms)
{
    spinUntil([] { return false; }, ms);
}

// Takes a copy, so sorting leaves the caller's list in run order.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    // Five values give index 2, the middle one; two values give index 1, the larger, with no
    // averaging.
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// The lesson points at a file on disk: both link fields carry the same local path.
videocoursesmodel::Data savedLesson(const QString &path)
{
    videocoursesmodel::Data lesson;
    lesson.id = 0;
    lesson.title = QStringLiteral("Bench lesson");
    lesson.video_link = path;
    lesson.first_p_video = path;
    lesson.video_platform = QStringLiteral("direct");
    return lesson;
}

// Milliseconds from building the lesson player to its first painted frame.
double ourFirstFrame(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    auto router
        = std::make_unique<DesktopVideoPlayerScreen>(savedLesson(path), 0, 0, 0, DesktopLessonOrigin::offlineLibrary);
    router->resize(1280, 720);
    router->show();
    // The router picks the player itself, so the cast checks that the native one was chosen;
    // anything else ends the run with -1.
    auto *player = qobject_cast<DesktopNativeMediaPlayerScreen *>(router->content());
    if (!player)
        return -1;
    bool painted = false;
    QObject::connect(player->surface(), &DesktopVideoSurface::firstFramePainted, [&] { painted = true; });
    if (!spinUntil([&] { return painted; }, 30000))
        return -1;
    // The value is computed before router is destroyed, so tearing the player down is not timed.
    return double(timer.nsecsElapsed()) / 1e6;
}

// Milliseconds from building a bare player and video widget to the widget's first frame.
double bareFirstFrame(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    QMediaPlayer player;
    QVideoWidget widget;
    widget.resize(1280, 656);
    widget.show();
    player.setVideoOutput(&widget);
    bool shown = false;
    // Ends the wait at the first valid frame handed to the widget's sink. The "shown ||" keeps the
    // flag set if an invalid frame follows.
    QObject::connect(widget.videoSink(), &QVideoSink::videoFrameChanged,
        [&](const QVideoFrame &frame) { shown = shown || frame.isValid(); });
    // The source comes last, after the output and the handler are in place, so the first frame
    // cannot slip by unseen.
    player.setSource(QUrl::fromLocalFile(path));
    player.play();
    if (!spinUntil([&] { return shown; }, 30000))
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// CPU seconds spent while the lesson player plays for ten seconds.
double playbackCpu(const QString &path, bool watermark)
{
    DesktopVideoPlayerScreen router(savedLesson(path), 0, 0, 0, DesktopLessonOrigin::offlineLibrary);
    router.resize(1280, 720);
    router.show();
    auto *player = qobject_cast<DesktopNativeMediaPlayerScreen *>(router.content());
    // Waiting for a painted frame keeps the cost of opening the file out of the CPU figure.
    if (!player || !spinUntil([&] { return player->surface()->paintedFrames() > 0; }, 30000))
        return -1;
    if (!watermark)
        player->watermark()->hide();
    const double before = cpuSeconds();
    spinFor(playSeconds * 1000);
    const double spent = cpuSeconds() - before;
    // The frame count shows whether both variants really painted alike; low CPU time with few
    // frames would prove nothing.
    std::printf("    %s: %lld frames painted\n", watermark ? "moving" : "hidden",
        static_cast<long long>(player->surface()->paintedFrames()));
    return spent;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is built, so this must come before it. A
    // platform set by the caller is left alone.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.multimedia.*=false;qt.qpa.*=false");
    QApplication app(argc, argv);
    prepareAppEnvironment();
    MediaModule::setModulePath(QStringLiteral(KESTOVAR_BENCH_MEDIA_MODULE));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // atoi gives 0 for text that is not a number, so "abc" or "0" means one run; without an
    // argument there are five.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    QTemporaryDir root;
    // Moves the program's folders into the temporary directory, so the lesson below lies inside
    // the documents folder without touching the user's own.
    StandardFolders::setRoot(root.path());
    const QString folder = QDir(StandardFolders::documents()).filePath(QStringLiteral("video_courses/Bench/Sub"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("lesson 1080p.mp4"));
    std::printf("making a %d s 1080p test file with ffmpeg...\n", playSeconds + 4);
    std::fflush(stdout);
    // Arguments go as a list without a shell, so the space in the file name needs no quoting. A
    // program that cannot be started also gives a non-zero result.
    const int made = QProcess::execute(QStringLiteral("ffmpeg"),
        { "-v", "error", "-y", "-f", "lavfi", "-i",
            QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=%1").arg(playSeconds + 4), "-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=440:duration=%1").arg(playSeconds + 4), "-c:v", "libx264", "-preset",
            "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart", path });
    if (made != 0) {
        std::fprintf(stderr, "ffmpeg failed (%d)\n", made);
        return 1;
    }

    // One of each first: the media engine loads its plugins on first use.
    ourFirstFrame(path);
    bareFirstFrame(path);
    QList<double> ours, bare;
    // The two players take turns, so a slow change in machine load falls on both alike.
    for (int i = 0; i < runs; ++i) {
        ours << ourFirstFrame(path);
        bare << bareFirstFrame(path);
    }
    const double oursMs = median(ours);
    const double bareMs = median(bare);
    std::printf("first painted frame, median of %d: lesson player %.1f ms, bare QMediaPlayer + QVideoWidget %.1f ms, "
                "ratio %.2f (target <= 1.2)\n",
        runs, oursMs, bareMs, bareMs > 0 ? oursMs / bareMs : 0);
    // The playback part takes at least 40 s, four runs of 10 s, so the first result is pushed out
    // now.
    std::fflush(stdout);

    QList<double> moving, hidden;
    for (int i = 0; i < 2; ++i) {
        moving << playbackCpu(path, true);
        hidden << playbackCpu(path, false);
    }
    const double movingCpu = median(moving);
    const double hiddenCpu = median(hidden);
    std::printf("CPU per %d s of 1080p playback: watermark moving %.2f s, hidden %.2f s, ratio %.2f (target <= 1.15)\n",
        playSeconds, movingCpu, hiddenCpu, hiddenCpu > 0 ? movingCpu / hiddenCpu : 0);
    StandardFolders::setRoot(QString());
    return 0;
}
