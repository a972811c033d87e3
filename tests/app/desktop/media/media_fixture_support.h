#pragma once

#include "api_test_support.h"
#include "app/desktop/media/desktop_video_player.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/scaffold_messenger.h"

#include <QHash>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

class DesktopNativeMediaPlayerScreen;

// A 3 s test picture with sound as MP4 and as an HLS copy, and a 20 s one long enough to resume in,
// made with ffmpeg once per test run.
struct MediaFixtures {
    bool available = false;
    QString why;
    QByteArray mp4;
    QByteArray longMp4;
    QHash<QString, QByteArray> hls; // file name in the playlist folder -> bytes

    static const MediaFixtures &instance();
    // GET /media/lesson.mp4, /media/long.mp4 and /media/hls/<file> on the fake; /media/whole.mp4 is
    // the long one from a server that answers every request with the whole file (no ranges).
    void serve(FakeBackend &backend) const;
};

// The app as the players see it: the API fixture (fake clock, preferences, signed in), a 1280 × 720
// root view with a navigator and the notice host, the fake serving the media.
struct PlayerFixture {
    ApiFixture api;
    std::unique_ptr<QWidget> root;
    std::unique_ptr<Navigator> nav;
    std::unique_ptr<ScaffoldMessenger> messenger;

    PlayerFixture();
    ~PlayerFixture();

    // Pushes the router for a lesson over a plain page and shows it.
    DesktopVideoPlayerScreen *open(
        const videocoursesmodel::Data &lesson, qint64 packageId = 3, qint64 subtopicId = 4, int durationSeconds = 0);
    // The native player the router chose, or null.
    static DesktopNativeMediaPlayerScreen *nativeOf(DesktopVideoPlayerScreen *router);
    // Waits until the player shows a painted picture (opening over and a frame on the surface).
    static bool waitForPicture(DesktopNativeMediaPlayerScreen *player, int timeoutMs = 30000);
    int progressReports() const;
};

class MediaPlayback;

// Pauses player and seeks to ms (the start of a frame); true once the position reads ms and the frame
// that begins there has arrived. A picture taken then shows that frame, however fast or slowly the
// machine played until now.
bool pauseOnFrameAt(MediaPlayback *player, qint64 ms, int timeoutMs = 10000);

videocoursesmodel::Data lessonWithLink(qint64 id, const QString &link, const QString &title = QStringLiteral("Intro"));
