#pragma once

#include "app/desktop/media/desktop_media_manifest.h"
#include "app/models/paidcourses/videocoursesmodel.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class ClockTimer;
class KitLabel;
class MovingWatermark;
class QPushButton;
class UserController;
class WebView;

// The centred panel of the web player on black: icon, title, body and an optional Retry button.
class _WebPlayerMessage : public QWidget
{
    Q_OBJECT
public:
    _WebPlayerMessage(const QString &title, const QString &body, bool withRetry, QWidget *parent = nullptr);
    QPushButton *retryButton() const { return m_retry; }

signals:
    void retry();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_icon = nullptr;
    QPushButton *m_retry = nullptr;
};

// Plays a hosted lesson (YouTube, Vimeo, Bunny Stream) in a web view: a generated page embeds the
// provider's player and reports position and end through the script bridge; progress is saved while
// it plays and once more when it closes, resumed by seeking, and the moving watermark lies on top.
// The player router opens it for plans of kind iframeEmbed.
class DesktopWebMediaPlayerScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int progressSaveIntervalMs = 10'000;
    static constexpr int watermarkIntervalMs = 5'000;
    static constexpr int loadingLimitMs = 8'000;

    DesktopWebMediaPlayerScreen(videocoursesmodel::Data lesson, qint64 packageId, qint64 subtopicId,
        int durationSeconds, DesktopMediaSource source, QWidget *parent = nullptr);
    ~DesktopWebMediaPlayerScreen() override;

    const videocoursesmodel::Data lesson;
    const qint64 packageId;
    const qint64 subtopicId;
    const int durationSeconds;
    const DesktopMediaSource source;

    // The page for the source's provider, and the origin it is loaded under.
    static QString _buildPlayerHtml(const DesktopMediaSource &source);
    static QUrl pageBaseUrl();
    // "Watching" below a total of 1, else "N% watched".
    static QString _progressLabel(qint64 watched, qint64 total);

    bool isLoading() const { return m_loading; }
    bool isFailed() const { return m_failed; }
    bool isPageLoaded() const { return m_pageLoaded; }
    bool showsPlayButton() const { return m_showPlayButton; }
    bool isClosing() const { return m_closing; }
    qint64 resumeSeconds() const { return m_resumeSeconds; }
    qint64 estimatedSeconds() const { return m_estimatedSeconds; }
    qint64 watchedSeconds() const { return m_watchedSeconds; }
    qint64 totalSeconds() const { return m_totalSeconds; }
    int watermarkSlot() const { return m_watermarkSlot; }
    // What the top bar's progress label shows now.
    QString progressText() const;
    WebView *webView() const { return m_view; }
    MovingWatermark *watermark() const { return m_watermark; }

    qint64 _currentWatched() const;
    qint64 _effectiveTotal() const;
    qint64 _contentId() const;
    QString _sourceUrl() const;
    bool _canTrackProgress() const;

    // Handlers of the page's messages.
    void _handleProgressMessage(const QString &text);
    void _handleDebugMessage(const QString &text);

    QCoro::Task<> _saveProgress(bool force = false);
    QCoro::Task<> _markComplete();
    void _applyResume();
    void _manualPlay();
    void _retry();
    QCoro::Task<> _closePlayer();
    void _openExternally();

signals:
    // The screen state changed (loading, failure, play button, progress label, watermark).
    void changed();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _start();
    QCoro::Task<> _loadResume();
    void _startTimers();
    void _setUpWebView();
    void _onLoadStop(const QUrl &url);
    void _onLoadError(bool mainFrame, const QString &type, const QString &description);
    void _moveWatermark();
    void _showNotice();
    void _installBackGuard();
    void _buildUi();
    void _refresh();
    void _layoutLayers();

    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<UserController> m_users;
    WebView *m_view = nullptr;
    QPointer<QWidget> m_viewWidget;
    QString m_html;

    QWidget *m_area = nullptr;
    KitLabel *m_progressLabel = nullptr;
    _WebPlayerMessage *m_unavailable = nullptr;
    _WebPlayerMessage *m_failure = nullptr;
    QWidget *m_loadingOverlay = nullptr;
    QPushButton *m_playButton = nullptr;
    MovingWatermark *m_watermark = nullptr;
    ClockTimer *m_progressTimer = nullptr;
    ClockTimer *m_watermarkTimer = nullptr;
    ClockTimer *m_loadingTimer = nullptr;

    bool m_started = false;
    bool m_loading = true;
    bool m_failed = false;
    // The page found the player's address out of reach (no connection): failed until a retry.
    bool m_unreachable = false;
    bool m_pageLoaded = false;
    bool m_closing = false;
    bool m_leaving = false;
    bool m_disposeSaved = false;
    bool m_showPlayButton = false;
    bool m_backGuardInstalled = false;
    qint64 m_resumeSeconds = 0;
    qint64 m_estimatedSeconds = 0;
    qint64 m_watchedSeconds = 0;
    qint64 m_totalSeconds = 0;
    int m_watermarkSlot = 0;
    qint64 m_lastSavedWatched = -1;
    QDateTime m_watermarkTime;
    qint64 m_lastRebuildMs = 0;
    qint64 m_lastSaveMs = 0;
};
