#pragma once

#include "app/desktop/media/desktop_media_strategy.h"
#include "app/models/paidcourses/videocoursesmodel.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

class ClockTimer;
class KitLabel;
class MovingWatermark;
class QLabel;
class QMenu;
class MediaPlayback;
class QPushButton;
class QSlider;
class QToolButton;

// Paints the frames of a player fitted inside, with black bars. Our own widget rather than the
// engine's video view, so the panels and the watermark draw above the picture.
class DesktopVideoSurface : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopVideoSurface(QWidget *parent = nullptr);

    // Shows the frames of player from now on.
    void setPlayback(MediaPlayback *player);
    bool hasFrame() const { return m_hasFrame; }
    // Frames painted since the widget was made (tests and the benchmark).
    qint64 paintedFrames() const { return m_painted; }
    // Forgets the shown frame; the next valid one is a first frame again.
    void reset();

signals:
    void firstFrame();
    void firstFramePainted();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<MediaPlayback> m_player;
    bool m_hasFrame = false;
    QImage m_image;
    bool m_imageStale = false;
    bool m_announced = false;
    bool m_paintAnnounced = false;
    qint64 m_painted = 0;
};

// Plays a lesson's media file, stream playlist or saved file in the app, resuming where the student
// stopped, saving progress while it plays and once more when it closes, with the moving watermark
// above everything. Only the player router opens it.
class DesktopNativeMediaPlayerScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int progressSaveIntervalMs = 10'000;
    static constexpr int watermarkIntervalMs = 5'000;
    static constexpr int firstFrameLimitMs = 4'000;
    // A source that never delivers a picture (a stalled server, a playlist that never loads) ends in
    // the message panel instead of a black screen.
    static constexpr int loadLimitMs = 30'000;
    // A start seek has landed once the engine reports a position this close to it (seeks land on
    // a key frame at or before the asked position).
    static constexpr qint64 kStartSeekToleranceMs = 3'000;
    // How often a start seek the engine dropped is asked for again while the media plays.
    static constexpr int kStartSeekRetries = 5;

    DesktopNativeMediaPlayerScreen(videocoursesmodel::Data lesson, qint64 packageId, qint64 subtopicId,
        int durationSeconds, DesktopLessonMediaManifest manifest, DesktopPlaybackPlan plan, QWidget *parent = nullptr);
    ~DesktopNativeMediaPlayerScreen() override;

    const videocoursesmodel::Data lesson;
    const qint64 packageId;
    const qint64 subtopicId;
    const int durationSeconds;
    const DesktopLessonMediaManifest manifest;
    const DesktopPlaybackPlan plan;

    bool isOpening() const { return m_opening; }
    bool isBuffering() const { return m_buffering; }
    bool isFailed() const { return m_failed; }
    QString errorMessage() const { return m_errorMessage; }
    qint64 resumePosition() const { return m_resumePosition; }
    // Where the last opening asked the engine to start, in seconds.
    qint64 startPosition() const { return m_startPosition; }
    // The source refused the jump to the resume position: the lesson plays from its start.
    bool startSeekRefused() const { return m_startSeekRefused; }
    qreal rate() const { return m_rate; }
    bool completionHandled() const { return m_completionHandled; }
    int watermarkSlot() const { return m_watermarkSlot; }
    QDateTime watermarkTime() const { return m_watermarkTime; }
    QString progressText() const;
    MediaPlayback *player() const { return m_player; }
    DesktopVideoSurface *surface() const { return m_surface; }
    MovingWatermark *watermark() const { return m_watermark; }

    static QString _formatStatic(qint64 seconds);
    // "1x", "2x", "0.75x", "1.50x".
    static QString _rateLabel(qreal rate);

    qint64 _currentWatched() const;
    qint64 _effectiveTotal() const;
    qint64 _contentId() const;
    bool _canTrackProgress() const;

    // The engine's reports (the screen subscribes to them; tests may report directly).
    void _onPosition(qint64 positionMs);
    void _onDuration(qint64 durationMs);
    void _onBuffering(bool buffering);
    void _onCompleted(bool completed);
    void _onError(const QString &message);

    QCoro::Task<> _saveProgress(bool force = false);
    QCoro::Task<> _markComplete();
    void _changeRate(qreal rate);
    QCoro::Task<> _closePlayer();
    void _retry();
    // A seek the student asked for (slider, keys): it replaces a start position not yet reached.
    void _seekTo(qint64 positionMs);
    void _moveWatermark();

signals:
    // The screen state changed (opening, buffering, failure, progress line).
    void changed();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> _prepareAndOpen();
    QCoro::Task<> _loadResume();
    void _openMedia();
    QUrl _buildMedia() const;
    void _openingEnded();
    void _fail(const QString &message);
    void _playFromStart(const QString &engineMessage);
    void _maybeUpdateUi();
    void _showNotice();
    void _refresh();
    void _refreshTransport();
    void _toggleFullScreen();
    void _installBackGuard();
    void _buildUi();

    MediaPlayback *m_player = nullptr;
    DesktopVideoSurface *m_surface = nullptr;
    MovingWatermark *m_watermark = nullptr;
    QWidget *m_topBar = nullptr;
    KitLabel *m_progressLabel = nullptr;
    QToolButton *m_speedButton = nullptr;
    QMenu *m_speedMenu = nullptr;
    QWidget *m_scrim = nullptr;
    QWidget *m_messagePanel = nullptr;
    KitLabel *m_messageText = nullptr;
    QToolButton *m_playButton = nullptr;
    QSlider *m_seek = nullptr;
    QLabel *m_timeLabel = nullptr;
    QToolButton *m_fullScreenButton = nullptr;
    ClockTimer *m_saveTimer = nullptr;
    ClockTimer *m_watermarkTimer = nullptr;
    ClockTimer *m_firstFrameTimer = nullptr;
    ClockTimer *m_loadLimitTimer = nullptr;

    bool m_opening = true;
    bool m_buffering = true;
    bool m_failed = false;
    QString m_errorMessage;
    bool m_completionHandled = false;
    bool m_firstFrameSeen = false;
    qint64 m_positionMs = 0;
    qint64 m_engineDurationMs = 0;
    qint64 m_resumePosition = 0;
    qint64 m_startPosition = 0;
    qint64 m_pendingSeekMs = 0; // the start position until the engine reports it reached
    int m_startSeekRetries = 0;
    qint64 m_startSeekAskedAtMs = -1000; // the reported position when the start seek was last asked again
    bool m_startSeekRefused = false;
    // The jump to the start position was asked and the lesson has not yet played on from there.
    bool m_startSeekInFlight = false;
    qreal m_rate = 1.0;
    int m_watermarkSlot = 0;
    QDateTime m_watermarkTime;
    qint64 m_lastSavedSeconds = -1;
    qint64 m_lastSaveMs = 0;
    qint64 m_lastTickMs = 0;
    bool m_leaving = false;
    bool m_closing = false; // a close is saving: a second Back or Escape meanwhile adds nothing
    bool m_backGuardInstalled = false;
    bool m_seeking = false;
};
