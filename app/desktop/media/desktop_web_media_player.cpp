/*
 * Plays a lesson through a hosted player page inside an embedded web view. The first show builds
 * the page, looks up the resume position, starts the timers and creates the view; from then on
 * messages from the page report progress, the end of the video and blocked playback. Handlers
 * record what happened in a few flags and counters and call one refresh routine, which derives the
 * visible layers from them. Progress is saved at intervals, before leaving and on destruction.
 * Leaving goes through the close routine, because the back guard refuses a pop until that routine
 * has saved.
 */
#include "app/desktop/media/desktop_web_media_player.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/kit/desktop_bars.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/widget/deferred_retry.h"
#include "app/widget/kit/label.h"
#include "app/desktop/media/desktop_native_media_player_glyphs.h"
#include "app/desktop/media/desktop_player_parts.h"
#include "app/desktop/media/desktop_video_watermark.h"
#include "app/widget/hosted_player_pages.h"
#include "app/desktop/policy/desktop_back.h"
#include "app/services/video_progress_service.h"
#include "app/widget/kit/spinner.h"
#include "platform/async/clock.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/scaffold_messenger.h"
#include "platform/web/web_module.h"
#include "platform/web/web_view.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kLog = QStringLiteral("[DesktopWebMediaPlayer] ");

// Reduces an address to its host for the log line, with "unknown" for one that cannot be parsed or
// has no host.
QString hostOf(const QString &address)
{
    const QUrl url(address);
    return url.isValid() && !url.host().isEmpty() ? url.host() : QStringLiteral("unknown");
}

// The page's own seek function is preferred; failing that, a global player object with
// setCurrentTime is used. A page with neither ignores the script. The marker %1 takes the position
// in seconds.
const char kSeekScript[]
    = "(function () {"
      " var seconds = %1;"
      " if (typeof window.desktopSeek === 'function') { window.desktopSeek(seconds); return; }"
      " if (typeof player !== 'undefined' && player && typeof player.setCurrentTime === 'function') {"
      "  try { player.setCurrentTime(seconds); } catch (e) {}"
      " }"
      "})();";

// Falls back to the first video element when the page has no start function of its own. It is
// unmuted before playing, and a refused play is swallowed so that it does not surface as an
// unhandled rejection.
const char kStartScript[] = "(function () {"
                            " if (typeof window.desktopStart === 'function') { window.desktopStart(); return; }"
                            " try {"
                            "  var video = document.querySelector('video');"
                            "  if (video) { video.muted = false; var played = video.play();"
                            "   if (played && played.catch) played.catch(function () {}); }"
                            " } catch (e) {}"
                            "})();";

} // namespace

// ---- _WebPlayerMessage --------------------------------------------------------------------------

_WebPlayerMessage::_WebPlayerMessage(const QString &title, const QString &body, bool withRetry, QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    auto *panel = new QWidget(this);
    panel->setFixedWidth(460);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *icon = new QWidget(panel);
    icon->setFixedSize(56, 56);
    icon->setObjectName(QStringLiteral("webPlayerMessageIcon"));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *titleLabel = new KitLabel(title, DesktopText::sectionTitle().withColor(Qt::white), panel);
    titleLabel->setAlignment(Qt::AlignHCenter);
    column->addWidget(titleLabel);
    auto *bodyLabel = new KitLabel(body, DesktopText::body().withColor(QColor(255, 255, 255, 190)), panel);
    bodyLabel->setAlignment(Qt::AlignHCenter);
    column->addWidget(bodyLabel);
    if (withRetry) {
        m_retry = DesktopButtons::make(QStringLiteral("Retry"), DesktopButtons::accent(), panel);
        m_retry->setAccessibleName(QStringLiteral("Retry"));
        connect(m_retry, &QPushButton::clicked, this, &_WebPlayerMessage::retry);
        column->addSpacing(6);
        column->addWidget(m_retry, 0, Qt::AlignHCenter);
    }
    // The retry button is a desktop button: it draws in the desktop style only inside a scope.
    outer->addWidget(new DesktopPlayerPanelScope(panel), 0, Qt::AlignHCenter);
    outer->addStretch(1);
    // The icon is a plain widget with no paint code, so this object draws it through the event
    // filter.
    icon->installEventFilter(this);
    m_icon = icon;
}

bool _WebPlayerMessage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_icon && event->type() == QEvent::Paint) {
        QPainter painter(m_icon);
        painter.setRenderHint(QPainter::Antialiasing);
        paintPlayerGlyph(painter, QRectF(m_icon->rect()), PlayerGlyph::playOff, QColor(255, 255, 255, 200));
        // Returning true ends the paint event here, so the icon's own handling does not run after
        // the glyph is drawn.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void _WebPlayerMessage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

// ---- DesktopWebMediaPlayerScreen ------------------------------------------------------------------

DesktopWebMediaPlayerScreen::DesktopWebMediaPlayerScreen(videocoursesmodel::Data lesson_, qint64 packageId_,
    qint64 subtopicId_, int durationSeconds_, DesktopMediaSource source_, QWidget *parent)
    : QWidget(parent)
    , lesson(std::move(lesson_))
    , packageId(packageId_)
    , subtopicId(subtopicId_)
    , durationSeconds(durationSeconds_)
    , source(std::move(source_))
    , m_watermarkTime(Clock::instance().now())
{
    setObjectName(QStringLiteral("DesktopWebMediaPlayerScreen"));
    // Without a registered user controller the screen still works, and the watermark is given an
    // empty profile.
    if (ControllerRegistry::instance().isRegistered<UserController>()) {
        m_users = ControllerRegistry::instance().find<UserController>();
        m_users->userProfile.watch(this, [this] { _refresh(); });
    }
    m_progressTimer = Clock::instance().createTimer(this);
    m_watermarkTimer = Clock::instance().createTimer(this);
    m_loadingTimer = Clock::instance().createTimer(this);
    connect(m_progressTimer, &ClockTimer::timeout, this, [this] {
        // Nothing plays under the "Video unavailable" or failure panel, so nothing counts as watched.
        const bool nothingPlays = m_failed || (!m_viewWidget && !m_loading);
        // The estimate stands in for pages that report no position. Once the page has reported at
        // least one second, the estimate stops growing and is no longer used.
        if (m_watchedSeconds < 1 && !nothingPlays)
            m_estimatedSeconds += progressSaveIntervalMs / 1000;
        _saveProgress();
        _refresh();
    });
    connect(m_watermarkTimer, &ClockTimer::timeout, this, &DesktopWebMediaPlayerScreen::_moveWatermark);
    connect(m_loadingTimer, &ClockTimer::timeout, this, [this] {
        // Reaching the limit only removes the spinner and is not treated as a failure. A slow page
        // becomes visible as it is, and without a view the "Video unavailable" panel appears.
        if (m_loading && !m_failed) {
            m_loading = false;
            _refresh();
        }
    });
    _buildUi();
}

DesktopWebMediaPlayerScreen::~DesktopWebMediaPlayerScreen()
{
    // The timers stop before the final save, so no further tick can start another one while the
    // screen is being taken down.
    m_progressTimer->stop();
    m_watermarkTimer->stop();
    m_loadingTimer->stop();
    if (!m_disposeSaved) {
        m_disposeSaved = true;
        // Everything the save needs is read before its first wait, so it may outlive the screen.
        _saveProgress(true);
    }
}

QUrl DesktopWebMediaPlayerScreen::pageBaseUrl()
{
    return HostedPlayerPages::pageBaseUrl();
}

// The provider selects the page template; a provider without its own template gets the generic
// page.
QString DesktopWebMediaPlayerScreen::_buildPlayerHtml(const DesktopMediaSource &source)
{
    const QString address = source.uri.toString();
    switch (source.provider) {
    case DesktopMediaProvider::bunny:
        return HostedPlayerPages::_buildBunnyHtml(address);
    case DesktopMediaProvider::vimeo:
        return HostedPlayerPages::_buildVimeoHtml(address);
    case DesktopMediaProvider::youtube:
        return HostedPlayerPages::_buildYoutubeHtml(address);
    default:
        return HostedPlayerPages::_buildGenericHtml(address);
    }
}

QString DesktopWebMediaPlayerScreen::_progressLabel(qint64 watched, qint64 total)
{
    // This also guards the division below. With a known total, 45 of 120 seconds is 37.5, shown as
    // "38% watched"; the clamp keeps a position past the end at 100.
    if (total < 1)
        return QStringLiteral("Watching");
    const double percent = std::clamp(static_cast<double>(watched) / static_cast<double>(total) * 100.0, 0.0, 100.0);
    return QString::number(static_cast<int>(std::round(percent))) + QStringLiteral("% watched");
}

qint64 DesktopWebMediaPlayerScreen::_currentWatched() const
{
    // A position reported by the page replaces the estimate completely. Until then the estimate
    // counts on from the resume point: resumed at 300 with 20 estimated seconds gives 320.
    return m_watchedSeconds >= 1 ? m_watchedSeconds : m_resumeSeconds + m_estimatedSeconds;
}

qint64 DesktopWebMediaPlayerScreen::_effectiveTotal() const
{
    // The length reported by the page wins over the one given with the lesson. The result can
    // still be 0 when neither is known, which callers have to allow for.
    return m_totalSeconds > 0 ? m_totalSeconds : durationSeconds;
}

qint64 DesktopWebMediaPlayerScreen::_contentId() const
{
    return lesson.id.value_or(0);
}

QString DesktopWebMediaPlayerScreen::_sourceUrl() const
{
    return source.uri.toString();
}

bool DesktopWebMediaPlayerScreen::_canTrackProgress() const
{
    // A record is stored under the lesson and its package, so an id of zero counts as missing and
    // both saving and completing are skipped.
    return lesson.id.has_value() && *lesson.id != 0 && packageId != 0;
}

QString DesktopWebMediaPlayerScreen::progressText() const
{
    return m_progressLabel->text();
}

void DesktopWebMediaPlayerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times, but the page, timers and resume lookup must start only
    // once. The guard below is attempted again on later shows until its installation succeeds.
    if (!m_started) {
        m_started = true;
        _start();
    }
    _installBackGuard();
}

void DesktopWebMediaPlayerScreen::_start()
{
    // The lesson's duration is the first total, and a page report may replace it later.
    m_totalSeconds = durationSeconds;
    m_html = _buildPlayerHtml(source);
    // The reach check is added to the finished page before the view loads it. Its verdict comes
    // back as a debug message, not as a load error.
    if (!_sourceUrl().isEmpty())
        m_html = HostedPlayerPages::withReachCheck(m_html, _sourceUrl());
    m_loadingTimer->start(std::chrono::milliseconds(loadingLimitMs), false);
    // The lookup is not awaited, so it may finish before or after the page has loaded. Each side
    // applies the resume position when it finishes, and the seek takes effect once both are done.
    _loadResume();
    _startTimers();
    _setUpWebView();
    _refresh();
}

QCoro::Task<> DesktopWebMediaPlayerScreen::_loadResume()
{
    if (packageId == 0 || !lesson.id.has_value() || *lesson.id == 0)
        co_return;
    // The screen may be destroyed during the wait, so it is reached through a guarded pointer
    // afterwards and no member is touched before that check.
    QPointer<DesktopWebMediaPlayerScreen> self(this);
    qint64 resume = 0;
    try {
        auto getResumePositionTask = VideoProgressService::getResumePosition(packageId, *lesson.id);
        resume = co_await std::move(getResumePositionTask);
    } catch (const std::exception &e) {
        // A stored record that cannot be read: start from the beginning.
        qDebug().noquote() << kLog + QStringLiteral("resume lookup failed: ") + QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    m_resumeSeconds = resume;
    _refresh();
    // If the page is not loaded yet, the load handler does the seek instead, using the value just
    // stored.
    if (m_pageLoaded)
        _applyResume();
}

void DesktopWebMediaPlayerScreen::_startTimers()
{
    m_progressTimer->start(std::chrono::milliseconds(progressSaveIntervalMs), true);
    m_watermarkTimer->start(std::chrono::milliseconds(watermarkIntervalMs), true);
}

void DesktopWebMediaPlayerScreen::_setUpWebView()
{
    const QString address = _sourceUrl();
    // Without a view the spinner stays until the loading limit runs out, and then the "Video
    // unavailable" panel shows. The same holds for an address refused below.
    if (address.isEmpty())
        return;
    // Hosted players are embedded only from https addresses.
    if (source.uri.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        qDebug().noquote() << kLog + QStringLiteral("not embedded: not an https address, scheme=")
                + source.uri.scheme();
        return;
    }
    QString error;
    if (!WebModule::load(&error)) {
        qDebug().noquote() << kLog + QStringLiteral("web module unavailable: ") + error;
        // A module that cannot be loaded is reported as a main-frame error, which brings up the
        // failure panel at once instead of waiting for the loading limit.
        _onLoadError(true, QStringLiteral("module"), error);
        return;
    }
    m_view = WebModule::createView(m_area);
    m_viewWidget = m_view->widget();
    m_viewWidget->setObjectName(QStringLiteral("webPlayerView"));
    // The panels already exist in this area, and a child added later would lie above them, so the
    // view is moved to the bottom.
    m_viewWidget->lower();
    m_viewWidget->show();
    qDebug().noquote() << kLog + QStringLiteral("created sourceHost=") + hostOf(address);
    QPointer<DesktopWebMediaPlayerScreen> self(this);
    // The handlers are registered before the page is loaded, so that its earliest messages find a
    // receiver. They hold a guarded pointer because the view may call them when the screen is
    // already gone.
    m_view->addScriptMessageHandler(QStringLiteral("DesktopProgress"), [self](const QString &argument) {
        if (self)
            self->_handleProgressMessage(argument);
    });
    m_view->addScriptMessageHandler(QStringLiteral("DesktopEnded"), [self](const QString &) {
        if (self)
            self->_markComplete();
    });
    m_view->addScriptMessageHandler(QStringLiteral("DesktopDebug"), [self](const QString &argument) {
        if (self)
            self->_handleDebugMessage(argument);
    });
    m_view->onLoadStop = [self](const QUrl &url) {
        if (self)
            self->_onLoadStop(url);
    };
    m_view->onLoadError = [self](const WebView::LoadError &loadError) {
        // An error that does not say which frame it came from is treated as a main-frame error and
        // so shows the failure panel.
        if (self)
            self->_onLoadError(loadError.mainFrame.value_or(true), loadError.type, loadError.description);
    };
    m_view->onConsoleMessage = [](const QString &level, const QString &message) {
        qDebug().noquote() << kLog + QStringLiteral("console ") + level + QStringLiteral(": ") + message;
    };
    m_view->loadHtml(m_html, pageBaseUrl());
    // The view was created after the area may have got its size, so no resize event can be relied
    // on to give it its geometry.
    _layoutLayers();
}

void DesktopWebMediaPlayerScreen::_onLoadStop(const QUrl &url)
{
    // The query is left out of the log, as it may carry access parameters.
    qDebug().noquote() << kLog + QStringLiteral("loadStop url=") + url.toString(QUrl::RemoveQuery);
    m_loading = false;
    // The page's own reach check may have answered before the load ended.
    m_failed = m_unreachable;
    // This must be set even when the resume position is still being fetched: the lookup reads it
    // to decide whether it has to seek itself.
    m_pageLoaded = true;
    _refresh();
    _applyResume();
}

void DesktopWebMediaPlayerScreen::_onLoadError(bool mainFrame, const QString &type, const QString &description)
{
    qDebug().noquote() << kLog + QStringLiteral("web error main=")
            + (mainFrame ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" type=") + type
            + QStringLiteral(" desc=") + description;
    // Errors in subframes or single resources are only logged; the page itself may still play.
    if (!mainFrame)
        return;
    m_loading = false;
    m_failed = true;
    _refresh();
}

void DesktopWebMediaPlayerScreen::_handleProgressMessage(const QString &text)
{
    const std::optional<HostedPlayerPages::Progress> progress = HostedPlayerPages::parseProgress(text);
    if (!progress)
        return;
    // A report without a position keeps the last one, and a negative one becomes 0. A total
    // replaces the known length only when it is above 0.
    m_watchedSeconds = std::max<qint64>(0, progress->watched.value_or(m_watchedSeconds));
    if (progress->total > 0)
        m_totalSeconds = progress->total;
    const qint64 now = Clock::instance().nowMs();
    // The page may report many times a second, so the screen is redrawn at most once per second.
    // The save is still offered each report, as it has its own limit.
    if (now - m_lastRebuildMs >= 1000) {
        m_lastRebuildMs = now;
        _refresh();
    }
    _saveProgress();
}

void DesktopWebMediaPlayerScreen::_handleDebugMessage(const QString &text)
{
    qDebug().noquote() << kLog + text;
    if (HostedPlayerPages::isUnreachableReport(text)) {
        // The verdict is kept apart from the failure flag, because a later load stop resets that
        // flag and would otherwise hide the failure panel again.
        m_unreachable = true;
        if (!m_failed) {
            m_loading = false;
            m_failed = true;
            _refresh();
        }
        return;
    }
    // The page says that playback did not start by itself, so a button is offered: a click by the
    // user is what lets it start.
    if (text.startsWith(QLatin1String("play-blocked")) && !m_showPlayButton) {
        m_showPlayButton = true;
        _refresh();
    }
}

QCoro::Task<> DesktopWebMediaPlayerScreen::_saveProgress(bool force)
{
    if (!_canTrackProgress())
        co_return;
    // Position, ids and total are read before the first wait. That lets the destructor start a
    // save and leave it running.
    const qint64 watched = _currentWatched();
    // A forced save skips both the zero check and the limit below, so leaving stores even a
    // position of 0.
    if (!force) {
        if (watched <= 0)
            co_return;
        const qint64 now = Clock::instance().nowMs();
        const qint64 elapsedSeconds = (now - m_lastSaveMs) / 1000;
        // Due on the first save, after 10 seconds, or on a jump of 8 seconds either way. With 100
        // saved 4 seconds ago, 105 has to wait, while 108 or 92 is saved at once.
        const bool due
            = m_lastSavedWatched == -1 || elapsedSeconds >= 10 || std::abs(watched - m_lastSavedWatched) >= 8;
        if (!due)
            co_return;
        // Both marks are set before the wait, so reports that arrive while the save is running do
        // not start more of them. A save that fails is tried again only when the next one is due.
        m_lastSaveMs = now;
        m_lastSavedWatched = watched;
    }
    try {
        auto saveTask = VideoProgressService::save(
            _contentId(), packageId, subtopicId, lesson.title, _effectiveTotal(), watched, lesson.thumbnail);
        co_await std::move(saveTask);
    } catch (const std::exception &e) {
        qDebug().noquote() << kLog + QStringLiteral("save failed: ") + QString::fromUtf8(e.what());
    }
}

QCoro::Task<> DesktopWebMediaPlayerScreen::_markComplete()
{
    if (!_canTrackProgress())
        co_return;
    // With no known length the watched time stands in, and at least 1 is used so that the total is
    // never 0. With 95 seconds watched and no length, the total becomes 95.
    const qint64 total = _effectiveTotal() >= 1 ? _effectiveTotal() : std::max<qint64>(1, _currentWatched());
    // Setting both values alike turns the label to 100% at once, before the service has answered.
    m_watchedSeconds = total;
    m_totalSeconds = total;
    _refresh();
    QPointer<DesktopWebMediaPlayerScreen> self(this);
    try {
        auto markCompleteTask = VideoProgressService::markComplete(
            packageId, _contentId(), subtopicId, lesson.title, total, lesson.thumbnail);
        co_await std::move(markCompleteTask);
    } catch (const std::exception &e) {
        qDebug().noquote() << kLog + QStringLiteral("mark complete failed: ") + QString::fromUtf8(e.what());
        co_return;
    }
    // The notice appears only after the service finished without an exception, and only if the
    // screen still exists.
    if (self)
        self->_showNotice();
}

void DesktopWebMediaPlayerScreen::_showNotice()
{
    showMarkedCompletedNotice(kLog);
}

void DesktopWebMediaPlayerScreen::_applyResume()
{
    // Positions of up to 10 seconds play from the start. This also covers the case where nothing
    // was stored or the lookup has not finished.
    if (!m_view || m_resumeSeconds <= 10)
        return;
    m_view->runJavaScript(QString::fromLatin1(kSeekScript).arg(m_resumeSeconds));
}

void DesktopWebMediaPlayerScreen::_manualPlay()
{
    if (!m_view)
        return;
    // The button goes away at once; if the page is blocked again, its next message brings it back.
    m_showPlayButton = false;
    _refresh();
    m_view->runJavaScript(QString::fromLatin1(kStartScript));
}

void DesktopWebMediaPlayerScreen::_retry()
{
    m_loading = true;
    m_failed = false;
    // This has to be cleared along with the failure flag, or the next load stop would copy the old
    // verdict and show the failure panel again.
    m_unreachable = false;
    m_showPlayButton = false;
    _refresh();
    // The 8-second limit is not armed again: the overlay stays until the page loads or fails.
    if (m_view)
        m_view->reload();
}

QCoro::Task<> DesktopWebMediaPlayerScreen::_closePlayer()
{
    // The back button, Escape and the back guard all lead here. The flag lets the first call
    // finish its save while later ones do nothing.
    if (m_closing)
        co_return;
    m_closing = true;
    m_progressTimer->stop();
    QPointer<DesktopWebMediaPlayerScreen> self(this);
    auto saveProgressTask = _saveProgress(true);
    co_await std::move(saveProgressTask);
    // The screen can be removed by other means during the save, and in that case there is nothing
    // left to close.
    if (!self)
        co_return;
    // This must be set before going back. The guard asks for it, and without it the guard would
    // refuse the pop and call this method again, which would return at once and leave the screen
    // open.
    m_leaving = true;
    desktopBack(this);
}

void DesktopWebMediaPlayerScreen::_openExternally()
{
    const QUrl url(_sourceUrl());
    if (url.isValid())
        ExternalOpener::openUrl(url);
}

void DesktopWebMediaPlayerScreen::_moveWatermark()
{
    // The slot and the time change together, so the clock in the label moves on once per interval
    // and not with each refresh.
    m_watermarkSlot = WatermarkPosition::nextSlot();
    m_watermarkTime = Clock::instance().now();
    _refresh();
}

void DesktopWebMediaPlayerScreen::_installBackGuard()
{
    if (m_backGuardInstalled)
        return;
    // The route refuses a direct pop: leaving goes through the close routine, which saves first.
    QPointer<DesktopWebMediaPlayerScreen> self(this);
    m_backGuardInstalled = installDesktopPlayerBackGuard(this, [self] {
        // Returning true lets the route close: either the screen is gone or its save is done.
        // Otherwise the pop is refused and the close routine takes over, going back itself when it
        // has finished.
        if (!self || self->m_leaving)
            return true;
        self->_closePlayer();
        return false;
    });
}

void DesktopWebMediaPlayerScreen::_buildUi()
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Top bar: back, title and progress label, "Open externally", "Mark Complete".
    const DesktopPlayerTopBar top = makeDesktopPlayerTopBar(
        lesson.title.value_or(QString()), QStringLiteral("webPlayer"), 72, [this] { _closePlayer(); });
    // The refresh routine writes to this label, so the bar must exist before the refresh at the
    // end of this method.
    m_progressLabel = top.progress;
    QHBoxLayout *row = top.row;
    auto *external
        = DesktopButtons::make(QStringLiteral("Open externally"), DesktopButtonStyle::themed(DesktopButtonKind::text));
    external->setObjectName(QStringLiteral("webPlayerOpenExternally"));
    external->setAccessibleName(QStringLiteral("Open externally"));
    connect(external, &QPushButton::clicked, this, &DesktopWebMediaPlayerScreen::_openExternally);
    row->addWidget(external);
    auto *complete = DesktopButtons::make(
        QStringLiteral("Mark Complete"), DesktopButtonStyle::themed(DesktopButtonKind::outlined));
    complete->setObjectName(QStringLiteral("webPlayerMarkComplete"));
    complete->setAccessibleName(QStringLiteral("Mark Complete"));
    connect(complete, &QPushButton::clicked, this, [this] { _markComplete(); });
    row->addWidget(complete);
    column->addWidget(top.scope);

    m_area = new QWidget(this);
    m_area->setObjectName(QStringLiteral("webPlayerArea"));
    m_area->setAutoFillBackground(true);
    m_area->setPalette(palette);
    // The layers in this area overlap and so have no layout; the filter sees the area's resize and
    // positions them by hand.
    m_area->installEventFilter(this);
    column->addWidget(m_area, 1);

    // Both panels are created up front and only shown or hidden later, so the refresh routine can
    // use them without a null check. The view, in contrast, may never exist.
    m_unavailable = new _WebPlayerMessage(QStringLiteral("Video unavailable"),
        QStringLiteral("This lesson does not have a playable video URL."), false, m_area);
    m_failure = new _WebPlayerMessage(QStringLiteral("Unable to load this video"),
        QStringLiteral("Please check your internet connection and try again."), true, m_area);
    connect(m_failure, &_WebPlayerMessage::retry, this, afterClick(this, [this] { _retry(); }));

    m_loadingOverlay = new QWidget(m_area);
    m_loadingOverlay->setObjectName(QStringLiteral("webPlayerLoading"));
    m_loadingOverlay->setAutoFillBackground(true);
    m_loadingOverlay->setPalette(palette);
    auto *spinnerBox = new QVBoxLayout(m_loadingOverlay);
    spinnerBox->addWidget(new Spinner(Qt::white, 4, 36, m_loadingOverlay), 0, Qt::AlignCenter);

    m_playButton = new QPushButton(
        playerGlyphIcon(PlayerGlyph::play, Qt::white, 22), QStringLiteral("Click to start playback"), m_area);
    m_playButton->setAccessibleName(QStringLiteral("Click to start playback"));
    m_playButton->setCursor(Qt::PointingHandCursor);
    m_playButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(15,23,42,0.92); color: white; border: 1px solid rgba(255,255,255,0.28);"
        " border-radius: 20px; padding: 0 22px; font-weight: 600; }"
        "QPushButton:hover { background: rgba(30,41,59,0.96); }"));
    m_playButton->setFixedHeight(40);
    connect(m_playButton, &QPushButton::clicked, this, &DesktopWebMediaPlayerScreen::_manualPlay);

    // Created last, the watermark starts on top, and it raises itself when the web view is added
    // to the area later.
    m_watermark = new MovingWatermark(m_area);
    _refresh();
}

void DesktopWebMediaPlayerScreen::keyPressEvent(QKeyEvent *event)
{
    // Escape leaves the lesson as Back does (saving first); keys the page did not take reach here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Accepting the event stops it from travelling on to a parent that might also react to
        // Escape.
        event->accept();
        _closePlayer();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DesktopWebMediaPlayerScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && event->type() == QEvent::Resize)
        _layoutLayers();
    return QWidget::eventFilter(watched, event);
}

void DesktopWebMediaPlayerScreen::_layoutLayers()
{
    const QRect area = m_area->rect();
    if (m_viewWidget)
        m_viewWidget->setGeometry(area);
    m_unavailable->setGeometry(area);
    m_failure->setGeometry(area);
    m_loadingOverlay->setGeometry(area);
    const QSize button = m_playButton->sizeHint();
    // Centred, with 28 pixels below it: for an area of 1000 by 600 and a button of 240 by 40, x is
    // 380 and y is 532.
    m_playButton->setGeometry(
        QRect(QPoint((area.width() - button.width()) / 2, area.height() - 28 - button.height()), button));
}

void DesktopWebMediaPlayerScreen::_refresh()
{
    // The whole picture is derived from the current flags and counters, so calling this again
    // without a change is harmless. Code that changes one of them calls it afterwards instead of
    // touching the layers itself.
    m_progressLabel->setText(_progressLabel(_currentWatched(), _effectiveTotal()));
    // Covered panels are hidden too, so screen readers read only what is on screen. The page under the
    // failure panel is hidden as well: it would keep Tab inside itself and never let it reach the bar.
    if (m_viewWidget)
        m_viewWidget->setVisible(!m_failed);
    // Shown when there is no view and the spinner is not covering the area. After a module failure
    // it is visible together with the failure panel, which lies above it.
    m_unavailable->setVisible(!m_viewWidget && !(m_loading && !m_failed));
    m_failure->setVisible(m_failed);
    m_loadingOverlay->setVisible(m_loading && !m_failed);
    // A blocked start reported while the page is still loading is remembered, and the button
    // appears once the spinner has gone.
    m_playButton->setVisible(m_showPlayButton && !m_loading && !m_failed);
    // Bottom to top: view or unavailable panel, failure panel, loading overlay, play button, watermark.
    m_unavailable->raise();
    m_failure->raise();
    m_loadingOverlay->raise();
    m_playButton->raise();
    // The profile goes first, so that a move started by the next call aims at a place computed
    // with the right label size.
    m_watermark->setProfile(m_users ? m_users->userProfile.value() : std::optional<Profile>());
    m_watermark->setSlotAndTime(m_watermarkSlot, m_watermarkTime);
    m_watermark->raise();
    // Sent last, so listeners find the labels and layers already up to date.
    emit changed();
}
