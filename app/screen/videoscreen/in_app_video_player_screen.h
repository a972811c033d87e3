#pragma once

#include <QPointer>
#include <QWidget>

class ClockTimer;
class KitLabel;
class MediaPlayback;
class QAbstractButton;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QSlider;

// The phone layout's full-screen player of a saved lesson video: plays the file from the start with
// an overlay of controls (10-second skips, play and pause, a slider and the times) that hides one
// second after it is shown. Saves no progress and draws no watermark.
class InAppVideoPlayerScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int controlsHideMs = 1000;
    static constexpr int fadeMs = 300;
    static constexpr qint64 skipMs = 10000;

    explicit InAppVideoPlayerScreen(const QString &filePath, QWidget *parent = nullptr);
    ~InAppVideoPlayerScreen() override;

    const QString filePath;

    // "65:03": whole minutes (not wrapped at hours), then two-digit seconds.
    static QString _formatDuration(qint64 milliseconds);

    bool controlsVisible() const { return m_controlsVisible; }
    qint64 position() const { return m_position; }
    qint64 total() const { return m_total; }
    bool failed() const { return m_failed; }
    MediaPlayback *player() const { return m_player; }

    void _handleSkipForward();
    void _handleSkipBackward();
    void _toggleControlsVisibility();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _setLandscapeOrientation();
    void _initializeVideoController();
    void _initialized();
    void _updateVideoPosition();
    void _startControlsTimer();
    void _setControlsVisible(bool visible);
    void _failed();
    QWidget *_buildVideoControlsOverlay();
    QAbstractButton *_controlButton(int icon, const QString &name, std::function<void()> onTap);
    void _syncControls();

    MediaPlayback *m_player = nullptr;
    bool m_initialized = false;
    bool m_failed = false;
    bool m_controlsVisible = true;
    qint64 m_position = 0;
    qint64 m_total = 0;
    ClockTimer *m_controlsTimer = nullptr;

    QWidget *m_overlay = nullptr;
    QGraphicsOpacityEffect *m_fade = nullptr;
    QPropertyAnimation *m_fadeAnimation = nullptr;
    QAbstractButton *m_playPause = nullptr;
    QSlider *m_slider = nullptr;
    KitLabel *m_positionText = nullptr;
    KitLabel *m_totalText = nullptr;
    QWidget *m_spinner = nullptr;
    KitLabel *m_error = nullptr;
    QAbstractButton *m_exit = nullptr;
    bool m_sliderSync = false;
};
