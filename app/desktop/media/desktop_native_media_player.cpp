/*
 * Plays a lesson's video in a native player screen and keeps the student's progress. The
 * constructor builds the engine, the widgets and the timers, then looks up the resume position and
 * opens the plan's address. From there the engine's reports drive the state: positions feed the
 * labels, the slider and the throttled saves, errors lead to a restart from the beginning or to
 * the message panel, and the end marks the lesson complete. Changes are written to the members
 * first, and _refresh derives the visible widgets from them. The Back button and Escape go through
 * _closePlayer, which saves before it navigates.
 */
#include "app/desktop/media/desktop_native_media_player.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/kit/desktop_bars.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_card.h"
#include "app/widget/deferred_retry.h"
#include "app/widget/kit/label.h"
#include "app/desktop/kit/desktop_paint.h"
#include "app/desktop/media/desktop_native_media_player_glyphs.h"
#include "app/desktop/media/desktop_player_parts.h"
#include "app/desktop/media/desktop_video_watermark.h"
#include "app/desktop/policy/desktop_back.h"
#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "app/services/video_progress_service.h"
#include "app/widget/kit/spinner.h"
#include "platform/async/clock.h"
#include "platform/media/media_module.h"
#include "platform/media/media_playback.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"
#include "platform/display/plain_tool_tip.h"
#include "platform/navigation/scaffold_messenger.h"

#include <QActionGroup>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <mutex>

namespace {

const QString logPrefix = QStringLiteral("[DesktopNativeVideoPlayer] ");

constexpr int topBarHeight = 64;
constexpr int transportHeight = 52;
// The message text wraps at the card width less both insets, 480 - 2 * 28 = 424 pixels. _refresh
// measures the text height with the same two numbers, so they have to stay in step with the card's
// margins.
constexpr int messageCardWidth = 480;
constexpr int messageCardInset = 28;

struct RateChoice {
    qreal rate;
    const char *label;
};
// The rate travels as the menu action's data and is compared with m_rate to tick the current
// choice. The label is for the menu; the button's own text comes from _rateLabel and reads "1x"
// where the menu says "1.0x".
constexpr RateChoice rateChoices[]
    = { { 0.5, "0.5x" }, { 0.75, "0.75x" }, { 1.0, "1.0x" }, { 1.25, "1.25x" }, { 1.5, "1.5x" }, { 2.0, "2.0x" } };

// The address as diagnostics may show it: without its query, which can carry a signature.
QString withoutQuery(const QString &resource)
{
    const qsizetype mark = resource.indexOf(QLatin1Char('?'));
    return mark < 0 ? resource : resource.left(mark);
}

// Writes the note once per process, however many lessons are opened, and on Linux alone; elsewhere
// the body is empty.
void logCaptureProtectionOnce()
{
#ifdef Q_OS_LINUX
    static std::once_flag once;
    std::call_once(once, [] {
        qDebug().noquote() << logPrefix
                + QStringLiteral(
                    "screen capture protection is not available on this platform; lessons can be recorded");
    });
#endif
}

// Lays its children over each other, each filling the body, except the transport strip at the bottom
// of the picture column.
class PlayerBody : public QWidget
{
public:
    using QWidget::QWidget;
    // Used for geometry, not for stacking, which follows the order in which the children were
    // created. The watermark is a child of the body but not in this list, so resizeEvent leaves it
    // alone.
    QList<QWidget *> layers;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Hidden layers are sized too, so the spinner layer or the message panel already fits when
        // _refresh shows it.
        for (QWidget *layer : std::as_const(layers))
            layer->setGeometry(rect());
    }
};

// A widget filled with one colour. The transport strip uses it opaque, the buffering layer and the
// message panel translucent. While one of those two is visible it lies over the picture and its
// transport, so mouse clicks do not reach the buttons underneath.
class PlayerScrim : public QWidget
{
public:
    PlayerScrim(const QColor &color, QWidget *parent)
        : QWidget(parent)
        , m_color(color)
    { }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

class GlyphBox : public QWidget
{
public:
    GlyphBox(PlayerGlyph glyph, const QColor &color, int side, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_glyph(glyph)
        , m_color(color)
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintPlayerGlyph(painter, rect(), m_glyph, m_color);
    }

private:
    PlayerGlyph m_glyph;
    QColor m_color;
};

// The dark card of the message panel.
KitDecoration messageCardLook()
{
    KitDecoration look;
    look.fill = QColor::fromRgba(DesktopColors::ink);
    look.radius = 16;
    look.borderColor = QColor(255, 255, 255, 28);
    look.borderWidth = 1;
    return look;
}

// The name becomes both tooltip and accessible name. _refreshTransport reads the accessible name
// back to tell which state the play button shows, so icon and name have to change together.
QToolButton *transportButton(PlayerGlyph glyph, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(playerGlyphIcon(glyph, Qt::white));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setFixedSize(36, 36);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(name);
    setPlainToolTip(button, name);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 18px; background: transparent; }"
                                         "QToolButton:hover { background: rgba(255,255,255,0.14); }"));
    return button;
}

} // namespace

// ---- Surface ----

DesktopVideoSurface::DesktopVideoSurface(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("videoSurface"));
    // Tells Qt not to erase the background before painting. This holds because paintEvent fills
    // the whole rectangle with black before anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 90);
}

// Moves the surface to another engine or, with null, to none. The old engine is disconnected
// first, so a late frame from it cannot mark the cleared surface as having a picture.
void DesktopVideoSurface::setPlayback(MediaPlayback *player)
{
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
    m_player = player;
    reset();
    if (!player)
        return;
    // A frame is converted only when it is painted; frames that arrive between paints are skipped.
    connect(player, &MediaPlayback::frameChanged, this, [this] {
        m_hasFrame = true;
        m_imageStale = true;
        update();
        // Sent for the first frame after a reset and not for the following ones. The screen ends
        // its wait for the video on this signal.
        if (!m_announced) {
            m_announced = true;
            emit firstFrame();
        }
    });
}

// Forgets the picture of the previous source and lets both first-frame signals be sent again for
// the next one. m_imageStale needs no reset: it is not read while m_hasFrame is false, and the
// next frame sets both.
void DesktopVideoSurface::reset()
{
    m_hasFrame = false;
    m_image = QImage();
    m_announced = false;
    m_paintAnnounced = false;
    update();
}

void DesktopVideoSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_hasFrame || !m_player)
        return;
    // A repaint without a new frame, such as after a resize, reuses the image converted before.
    if (m_imageStale) {
        m_image = m_player->currentFrame();
        m_imageStale = false;
    }
    if (m_image.isNull())
        return;
    // Fits the picture inside the widget and centres it: a 1280x720 frame on an 800x600 surface is
    // drawn at 800x450, with 75 black pixels above and below.
    const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
    ++m_painted;
    // firstFrame reports that a frame arrived; this signal waits until one has been drawn. A frame
    // that converts to a null image returns above and does not count.
    if (!m_paintAnnounced) {
        m_paintAnnounced = true;
        emit firstFramePainted();
    }
}

// ---- Screen ----

DesktopNativeMediaPlayerScreen::DesktopNativeMediaPlayerScreen(videocoursesmodel::Data lessonRecord,
    qint64 packageIdValue, qint64 subtopicIdValue, int durationSecondsValue, DesktopLessonMediaManifest manifestValue,
    DesktopPlaybackPlan planValue, QWidget *parent)
    : QWidget(parent)
    , lesson(std::move(lessonRecord))
    , packageId(packageIdValue)
    , subtopicId(subtopicIdValue)
    , durationSeconds(durationSecondsValue)
    , manifest(std::move(manifestValue))
    , plan(std::move(planValue))
    , m_watermarkTime(Clock::instance().now())
{
    setObjectName(QStringLiteral("desktopNativeMediaPlayer"));
    // The player takes focus when it opens so its keys work at once: a reader hears the lesson there.
    setFocusPolicy(Qt::StrongFocus);
    const QString title = lesson.title.value_or(QString()).trimmed();
    setAccessibleName(title.isEmpty() ? QStringLiteral("Video lesson") : title);
    logCaptureProtectionOnce();

    // 1. The engine, its output and the five reports.
    m_player = MediaModule::createPlayback(this);
    // The order matters: _buildUi makes the surface that setPlayback needs, and the labels and
    // buttons that the reports connected below write to.
    _buildUi();
    m_surface->setPlayback(m_player);
    connect(m_player, &MediaPlayback::positionChanged, this, &DesktopNativeMediaPlayerScreen::_onPosition);
    connect(m_player, &MediaPlayback::durationChanged, this, &DesktopNativeMediaPlayerScreen::_onDuration);
    connect(m_player, &MediaPlayback::mediaStatusChanged, this, [this](MediaPlayback::Status status) {
        switch (status) {
        // Both states repeat the start seek while it is pending. m_pendingSeekMs goes back to 0
        // when a position report shows that the seek landed, or when the student seeks.
        case MediaPlayback::Status::Loaded:
        case MediaPlayback::Status::Buffered:
            // The engine drops a seek asked before the media loaded: ask again until it lands.
            if (m_pendingSeekMs > 0)
                m_player->setPosition(m_pendingSeekMs);
            if (status == MediaPlayback::Status::Buffered)
                _onBuffering(false);
            break;
        case MediaPlayback::Status::Loading:
        case MediaPlayback::Status::Buffering:
        case MediaPlayback::Status::Stalled:
            _onBuffering(true);
            break;
        case MediaPlayback::Status::EndOfMedia:
            _onCompleted(true);
            break;
        // _retry and _playFromStart clear the source on purpose, so an empty player is not treated
        // as a failure here. Failures are taken from errorOccurred.
        case MediaPlayback::Status::NoMedia:
        case MediaPlayback::Status::Invalid:
            break;
        }
    });
    connect(m_player, &MediaPlayback::errorOccurred, this, &DesktopNativeMediaPlayerScreen::_onError);
    connect(m_player, &MediaPlayback::playbackStateChanged, this, [this] { _refreshTransport(); });
    connect(m_surface, &DesktopVideoSurface::firstFrame, this, [this] {
        // A picture proves that the source works, so the load limit no longer applies.
        // _openingEnded stops the other timer and lifts the spinner.
        m_firstFrameSeen = true;
        m_loadLimitTimer->stop();
        _openingEnded();
    });

    // The watermark reads the student's profile as it is now and whenever it changes.
    if (ControllerRegistry::instance().isRegistered<UserController>()) {
        UserController *user = ControllerRegistry::instance().find<UserController>();
        m_watermark->setProfile(user->userProfile.value());
        user->userProfile.watch(this, [this, user] { m_watermark->setProfile(user->userProfile.value()); });
    }

    // 2. Timers: progress saves and watermark moves; the limit of the wait for a first frame.
    m_saveTimer = Clock::instance().createTimer(this);
    // Timer saves pass through the same throttle as the saves from position reports, so the two do
    // not double the writes.
    connect(m_saveTimer, &ClockTimer::timeout, this, [this] { _saveProgress(); });
    m_saveTimer->start(std::chrono::milliseconds(progressSaveIntervalMs), true);
    m_watermarkTimer = Clock::instance().createTimer(this);
    connect(m_watermarkTimer, &ClockTimer::timeout, this, &DesktopNativeMediaPlayerScreen::_moveWatermark);
    m_watermarkTimer->start(std::chrono::milliseconds(watermarkIntervalMs), true);
    // _openMedia starts two limits side by side. This one merely lifts the spinner and makes the
    // controls reachable, while m_loadLimitTimer turns a wait without any frame into a failure.
    m_firstFrameTimer = Clock::instance().createTimer(this);
    connect(m_firstFrameTimer, &ClockTimer::timeout, this, &DesktopNativeMediaPlayerScreen::_openingEnded);
    m_loadLimitTimer = Clock::instance().createTimer(this);
    connect(m_loadLimitTimer, &ClockTimer::timeout, this, [this] {
        if (!m_firstFrameSeen && !m_failed)
            _fail(QString());
    });

    _refresh();
    // Kept last: without ids to look up, the coroutine can run straight on to _openMedia before
    // the constructor returns, and that needs the widgets and timers made above.
    _prepareAndOpen();
}

DesktopNativeMediaPlayerScreen::~DesktopNativeMediaPlayerScreen()
{
    m_saveTimer->stop();
    m_watermarkTimer->stop();
    m_firstFrameTimer->stop();
    m_loadLimitTimer->stop();
    // Cut before m_player->stop() below, so a report sent while the engine stops does not run a
    // handler on a screen that is being destroyed.
    disconnect(m_player, nullptr, this, nullptr);
    disconnect(m_surface, nullptr, this, nullptr);
    // One last save without waiting: the service writes the record before it first yields.
    if (_canTrackProgress() && _currentWatched() > 0) {
        VideoProgressService::save(
            _contentId(), packageId, subtopicId, lesson.title, _effectiveTotal(), _currentWatched(), lesson.thumbnail);
    }
    m_player->stop();
}

// Builds the widget tree once and leaves texts, ticks and visibility that depend on state to
// _refresh. The play button, for example, is made as "Pause" and turns into "Play" at the first
// refresh if the engine is not playing.
void DesktopNativeMediaPlayerScreen::_buildUi()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Top bar: back, title and progress line, speed menu, "Mark complete".
    const DesktopPlayerTopBar top = makeDesktopPlayerTopBar(
        lesson.title.value_or(QString()), QStringLiteral("player"), topBarHeight, [this] { _closePlayer(); });
    m_topBar = top.bar;
    m_progressLabel = top.progress;
    QHBoxLayout *bar = top.row;

    m_speedButton = new QToolButton;
    m_speedButton->setObjectName(QStringLiteral("playerSpeed"));
    m_speedButton->setToolTip(QStringLiteral("Playback speed"));
    m_speedButton->setIcon(playerGlyphIcon(PlayerGlyph::speed, QColor::fromRgba(DesktopColors::ink)));
    m_speedButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_speedButton->setCursor(Qt::PointingHandCursor);
    m_speedButton->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid #CDD2DE; border-radius: 10px; padding: 6px 10px; color: #1B1F2E; "
        "font-weight: 600; } QToolButton::menu-indicator { image: none; width: 0; }"));
    // Opened by the button itself rather than as its menu, so a reader can press the button.
    auto *menu = new QMenu(m_speedButton);
    m_speedMenu = menu;
    menu->setObjectName(QStringLiteral("playerSpeedMenu"));
    auto *group = new QActionGroup(menu);
    for (const RateChoice &choice : rateChoices) {
        QAction *action = menu->addAction(QString::fromLatin1(choice.label));
        action->setCheckable(true);
        action->setData(choice.rate);
        group->addAction(action);
        // triggered answers a choice in the menu and not setChecked, so the ticks that _refresh
        // sets do not lead back into _changeRate.
        connect(action, &QAction::triggered, this, [this, rate = choice.rate] { _changeRate(rate); });
    }
    attachDesktopMenu(m_speedButton, menu, [group] { return group->checkedAction(); });
    bar->addWidget(m_speedButton);

    auto *complete
        = DesktopButtons::make(QStringLiteral("Mark complete"), DesktopButtonStyle::themed(DesktopButtonKind::filled));
    complete->setObjectName(QStringLiteral("playerMarkComplete"));
    complete->setIcon(KitIcon(IconName::check).pixmap(18, Qt::white, devicePixelRatioF()));
    complete->setAccessibleName(QStringLiteral("Mark complete"));
    connect(complete, &QPushButton::clicked, this, [this] { _markComplete(); });
    bar->addWidget(complete);
    column->addWidget(top.scope);

    // Body: picture with its transport, spinner scrim, message panel, watermark on top.
    auto *body = new PlayerBody;
    body->setObjectName(QStringLiteral("playerBody"));
    body->setAutoFillBackground(true);
    QPalette bodyPalette = body->palette();
    bodyPalette.setColor(QPalette::Window, Qt::black);
    body->setPalette(bodyPalette);

    auto *picture = new QWidget(body);
    auto *pictureColumn = new QVBoxLayout(picture);
    pictureColumn->setContentsMargins(0, 0, 0, 0);
    pictureColumn->setSpacing(0);
    m_surface = new DesktopVideoSurface;
    pictureColumn->addWidget(m_surface, 1);
    auto *transport = new PlayerScrim(QColor(0x10, 0x11, 0x1C), nullptr);
    transport->setObjectName(QStringLiteral("playerTransport"));
    transport->setFixedHeight(transportHeight);
    auto *controls = new QHBoxLayout(transport);
    controls->setContentsMargins(12, 0, 12, 0);
    controls->setSpacing(10);
    m_playButton = transportButton(PlayerGlyph::pause, QStringLiteral("Pause"), transport);
    m_playButton->setObjectName(QStringLiteral("playerPlayPause"));
    connect(m_playButton, &QToolButton::clicked, this, [this] {
        // Asks the engine instead of reading the icon, so a click acts on the real state. The icon
        // follows through playbackStateChanged.
        if (m_player->playbackState() == MediaPlayback::State::Playing)
            m_player->pause();
        else
            m_player->play();
    });
    controls->addWidget(m_playButton);
    m_seek = new QSlider(Qt::Horizontal, transport);
    m_seek->setObjectName(QStringLiteral("playerSeek"));
    m_seek->setAccessibleName(QStringLiteral("Seek"));
    // Slider values are milliseconds. The empty range keeps the thumb at the start until
    // _refreshTransport has a duration to set.
    m_seek->setRange(0, 0);
    // The arrows step as the player's own keys do (milliseconds otherwise).
    m_seek->setSingleStep(5000);
    m_seek->setPageStep(30000);
    m_seek->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 4px; background: rgba(255,255,255,0.25); border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: #F8D82F; border-radius: 2px; }"
        "QSlider::handle:horizontal { background: white; width: 14px; height: 14px; margin: -5px 0; border-radius: "
        "7px; }"));
    // While the thumb is held, _refreshTransport leaves its value alone; otherwise each position
    // report would pull it away from the pointer. The engine is asked to seek once, on release.
    connect(m_seek, &QSlider::sliderPressed, this, [this] { m_seeking = true; });
    connect(m_seek, &QSlider::sliderReleased, this, [this] {
        m_seeking = false;
        _seekTo(m_seek->value());
    });
    // Handles arrow keys, page steps and clicks in the groove. When this signal arrives,
    // sliderPosition already holds the new place while value still holds the old one. Dragging is
    // excluded because the release handler seeks for it.
    connect(m_seek, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            _seekTo(m_seek->sliderPosition());
    });
    controls->addWidget(m_seek, 1);
    m_timeLabel = new QLabel(transport);
    m_timeLabel->setTextFormat(Qt::PlainText);
    m_timeLabel->setObjectName(QStringLiteral("playerTime"));
    m_timeLabel->setStyleSheet(QStringLiteral("color: white;"));
    m_timeLabel->setFont(DesktopText::small().font());
    controls->addWidget(m_timeLabel);
    m_fullScreenButton = transportButton(PlayerGlyph::fullscreen, QStringLiteral("Full screen"), transport);
    m_fullScreenButton->setObjectName(QStringLiteral("playerFullScreen"));
    connect(m_fullScreenButton, &QToolButton::clicked, this, &DesktopNativeMediaPlayerScreen::_toggleFullScreen);
    controls->addWidget(m_fullScreenButton);
    pictureColumn->addWidget(transport);

    m_scrim = new PlayerScrim(QColor(0, 0, 0, 138), body);
    m_scrim->setObjectName(QStringLiteral("playerBuffering"));
    m_scrim->setAccessibleName(QStringLiteral("Loading video"));
    auto *scrimLayout = new QVBoxLayout(m_scrim);
    scrimLayout->addWidget(new Spinner(Qt::white, 4, 44), 0, Qt::AlignCenter);

    m_messagePanel = new PlayerScrim(QColor(0, 0, 0, qRound(255 * 0.88)), body);
    m_messagePanel->setObjectName(QStringLiteral("playerMessage"));
    auto *panelLayout = new QVBoxLayout(m_messagePanel);
    auto *card = new DesktopDecoratedBox(messageCardLook());
    card->setFixedWidth(messageCardWidth);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(messageCardInset, messageCardInset, messageCardInset, 24);
    cardColumn->setSpacing(12);
    cardColumn->addWidget(new GlyphBox(PlayerGlyph::playOff, QColor(255, 255, 255, 200), 48), 0, Qt::AlignHCenter);
    auto *heading
        = new KitLabel(QStringLiteral("Unable to load video"), DesktopText::sectionTitle().withColor(Qt::white));
    heading->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    cardColumn->addWidget(heading);
    m_messageText = new KitLabel(QString(), DesktopText::body().withColor(QColor(255, 255, 255, 200)));
    m_messageText->setObjectName(QStringLiteral("playerMessageText"));
    m_messageText->setMaxLines(4);
    m_messageText->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    cardColumn->addWidget(m_messageText);
    auto *retry = DesktopButtons::make(QStringLiteral("Retry"), DesktopButtons::accent());
    retry->setObjectName(QStringLiteral("playerRetry"));
    retry->setAccessibleName(QStringLiteral("Retry"));
    retry->setIcon(KitIcon(IconName::refresh)
                       .pixmap(18, QColor::fromRgba(DesktopColors::onAccent), devicePixelRatioF()));
    connect(retry, &QPushButton::clicked, this, afterClick(this, [this] { _retry(); }));
    cardColumn->addSpacing(4);
    cardColumn->addWidget(retry, 0, Qt::AlignHCenter);
    panelLayout->addWidget(new DesktopPlayerPanelScope(card), 0, Qt::AlignCenter);

    body->layers = { picture, m_scrim, m_messagePanel };
    // Created after the three layers, so it starts on top of them.
    m_watermark = new MovingWatermark(body);
    column->addWidget(body, 1);
}

// ---- Derived values ----

qint64 DesktopNativeMediaPlayerScreen::_currentWatched() const
{
    // Whole seconds rounded down: 59999 ms counts as 59. A negative position counts as 0.
    return std::max<qint64>(m_positionMs / 1000, 0);
}

// The lesson's length in seconds from the first source that has one: the engine, then the caller's
// value, then the manifest. 0 means unknown. An engine length below one second counts as unknown
// too, so 900 ms falls through to the caller's value.
qint64 DesktopNativeMediaPlayerScreen::_effectiveTotal() const
{
    if (m_engineDurationMs / 1000 > 0)
        return m_engineDurationMs / 1000;
    if (durationSeconds > 0)
        return durationSeconds;
    if (manifest.durationSeconds >= 1)
        return manifest.durationSeconds;
    return 0;
}

// A record without an id gives 0, which _canTrackProgress and _loadResume treat as nothing to
// track.
qint64 DesktopNativeMediaPlayerScreen::_contentId() const
{
    return lesson.id.value_or(0);
}

// Progress needs both a lesson id and a package id. A failed screen saves nothing until _retry
// clears m_failed.
bool DesktopNativeMediaPlayerScreen::_canTrackProgress() const
{
    return _contentId() >= 1 && packageId >= 1 && !m_failed;
}

// Hours appear from one hour up and are not padded: 125 gives "02:05" and 3725 gives "1:02:05".
QString DesktopNativeMediaPlayerScreen::_formatStatic(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (hours >= 1)
        return QString::number(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(rest);
    return two(minutes) + QLatin1Char(':') + two(rest);
}

// Whole rates are shown without decimals and the others with two: 2.0 gives "2x", 0.5 gives
// "0.50x".
QString DesktopNativeMediaPlayerScreen::_rateLabel(qreal rate)
{
    if (rate == std::floor(rate))
        return QString::number(qint64(rate)) + QLatin1Char('x');
    return QString::number(rate, 'f', 2) + QLatin1Char('x');
}

// With 90 of 600 seconds watched the line reads "01:30 / 10:00", a bullet and "15%". Without a
// known length it shows just the watched time, which also avoids dividing by zero. The clamp holds
// the percentage at 100 when the position runs past the length.
QString DesktopNativeMediaPlayerScreen::progressText() const
{
    const qint64 watched = _currentWatched();
    const qint64 total = _effectiveTotal();
    if (total < 1)
        return _formatStatic(watched) + QStringLiteral(" watched");
    const double percent = std::clamp(double(watched) / double(total) * 100.0, 0.0, 100.0);
    return _formatStatic(watched) + QStringLiteral(" / ") + _formatStatic(total) + QStringLiteral("  \u2022  ")
        + QString::number(qRound(percent)) + QLatin1Char('%');
}

// ---- Opening ----

QCoro::Task<> DesktopNativeMediaPlayerScreen::_prepareAndOpen()
{
    // The screen can be destroyed while the lookup is waiting. The pointer is then null, and no
    // member may be touched after the wait.
    QPointer<DesktopNativeMediaPlayerScreen> self(this);
    auto loading = _loadResume();
    co_await std::move(loading);
    if (self)
        _openMedia();
}

QCoro::Task<> DesktopNativeMediaPlayerScreen::_loadResume()
{
    if (packageId <= 0 || _contentId() <= 0)
        co_return;
    QPointer<DesktopNativeMediaPlayerScreen> self(this);
    qint64 position = 0;
    try {
        auto asking = VideoProgressService::getResumePosition(packageId, _contentId());
        position = co_await std::move(asking);
    } catch (const std::exception &e) {
        // A failed lookup does not fail the lesson: position is still 0, so the video opens from
        // its beginning.
        qDebug().noquote() << logPrefix + QStringLiteral("resume lookup failed: ") + QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    m_resumePosition = position;
    _refresh();
}

// Turns the plan's address into the URL handed to the engine and logs it without its query. An
// empty or invalid result throws; _openMedia catches that and shows the text in the message panel.
QUrl DesktopNativeMediaPlayerScreen::_buildMedia() const
{
    const QUrl &address = plan.source.uri;
    QUrl resource;
    QString shown;
    // A scheme of one letter is a Windows drive: "C:/lessons/a.mp4" parses with the scheme "c".
    // Such an address is opened as a file path, as are those with the file scheme or none.
    if (address.scheme().size() > 1 && address.scheme() != QLatin1String("file")) {
        resource = address;
        shown = address.toString();
    } else {
        const QString path = address.isLocalFile() ? address.toLocalFile() : address.toString();
        resource = QUrl::fromLocalFile(path);
        shown = path;
    }
    qDebug().noquote() << logPrefix + QStringLiteral("open resource=") + withoutQuery(shown) + QStringLiteral(" kind=")
            + desktopName(plan.source.kind);
    if (!resource.isValid() || resource.isEmpty())
        throw std::runtime_error("The lesson has no address the player can open.");
    return resource;
}

void DesktopNativeMediaPlayerScreen::_openMedia()
{
    try {
        // A resume position of 10 seconds or less is ignored: 10 starts at 0, while 11 starts at
        // 11. Once a jump has been refused the start is 0 as well, so reopening does not run into
        // the same failure.
        m_startPosition = m_resumePosition > 10 && !m_startSeekRefused ? m_resumePosition : 0;
        const QUrl resource = _buildMedia();
        // The state of the new opening is set before setSource, because the engine may begin to
        // report as soon as it has a source.
        m_firstFrameSeen = false;
        m_surface->reset();
        m_pendingSeekMs = m_startPosition * 1000;
        m_startSeekInFlight = m_startPosition > 0;
        m_startSeekRetries = 0;
        // With -1000 the first report past zero already satisfies the one-second spacing in
        // _onPosition, so the first repeat of the seek does not have to wait.
        m_startSeekAskedAtMs = -1000;
        m_player->setSource(resource);
        // The engine picks the automatic subtitle track by itself.
        m_player->setPlaybackRate(m_rate);
        m_player->play();
        if (m_pendingSeekMs > 0)
            m_player->setPosition(m_pendingSeekMs);
        m_firstFrameTimer->start(std::chrono::milliseconds(firstFrameLimitMs), false);
        m_loadLimitTimer->start(std::chrono::milliseconds(loadLimitMs), false);
    } catch (const std::exception &e) {
        _fail(QString::fromUtf8(e.what()));
    }
}

void DesktopNativeMediaPlayerScreen::_seekTo(qint64 positionMs)
{
    // The student's own seek replaces the start position, even before that one landed.
    m_pendingSeekMs = 0;
    m_player->setPosition(positionMs);
}

// Lifts the spinner for whichever comes first: a frame, the end of buffering or the time limit.
// Once both flags are down, later calls return without another refresh.
void DesktopNativeMediaPlayerScreen::_openingEnded()
{
    m_firstFrameTimer->stop();
    if (!m_opening && !m_buffering)
        return;
    m_opening = false;
    m_buffering = false;
    _refresh();
}

// Puts the screen into the failed state, in which later positions, errors and end reports are
// ignored. The message may be empty; _refresh then shows a general hint instead.
void DesktopNativeMediaPlayerScreen::_fail(const QString &message)
{
    m_firstFrameTimer->stop();
    m_loadLimitTimer->stop();
    m_opening = false;
    m_buffering = false;
    m_failed = true;
    m_errorMessage = message;
    qDebug().noquote() << logPrefix + QStringLiteral("failed: ") + (message.isEmpty() ? QStringLiteral("-") : message);
    _refresh();
}

// Starts a fresh opening after a failure. m_failed has to be cleared before _openMedia, or the
// reports of the new try would be dropped. The resume position is not looked up again: the value
// from the first lookup is reused.
void DesktopNativeMediaPlayerScreen::_retry()
{
    m_errorMessage.clear();
    m_failed = false;
    m_opening = true;
    m_buffering = true;
    m_positionMs = 0;
    m_engineDurationMs = 0;
    _refresh();
    m_player->stop();
    // Forget the source so the engine loads it again rather than keeping the failed one.
    m_player->setSource(QUrl());
    _openMedia();
}

// ---- Engine reports ----

void DesktopNativeMediaPlayerScreen::_onPosition(qint64 positionMs)
{
    // The engine can go on reporting after a failure. Those positions must not move the shown
    // progress.
    if (m_failed)
        return;
    // Two seconds played past the start position: the jump there worked.
    if (m_startSeekInFlight && positionMs >= m_startPosition * 1000 + 2000)
        m_startSeekInFlight = false;
    // The check above needs the engine's raw position, so it comes before this block replaces it.
    // With a start at 120 s and a report of 400 ms, the lesson goes on showing and saving 120 s.
    if (m_pendingSeekMs > 0) {
        // Landing slightly before the target is accepted within the tolerance, since engines may
        // seek to a nearby key frame rather than the exact time.
        if (positionMs + kStartSeekToleranceMs >= m_pendingSeekMs) {
            m_pendingSeekMs = 0;
        } else {
            // Until the start seek lands the engine reports from the beginning: the lesson shows and
            // saves its start position meanwhile, and the seek is asked for again now that it plays.
            if (positionMs > 0 && positionMs >= m_startSeekAskedAtMs + 1000 && m_startSeekRetries < kStartSeekRetries) {
                // Repeats are spaced by reported playback time: after one at 400 ms the next needs
                // a report of at least 1400 ms. kStartSeekRetries bounds their number for each
                // opening.
                ++m_startSeekRetries;
                m_startSeekAskedAtMs = positionMs;
                m_player->setPosition(m_pendingSeekMs);
            }
            positionMs = m_pendingSeekMs;
        }
    }
    m_positionMs = positionMs;
    // A position above zero ends the opening even without a picture. The load limit is left
    // running, because it waits for a frame and not for a position.
    if (m_opening && positionMs > 0) {
        m_opening = false;
        m_buffering = false;
        m_firstFrameTimer->stop();
        _refresh();
    }
    // The transport follows each report, _maybeUpdateUi holds the full refresh to about one a
    // second, and _saveProgress applies its own throttle.
    _refreshTransport();
    _maybeUpdateUi();
    _saveProgress();
}

void DesktopNativeMediaPlayerScreen::_onDuration(qint64 durationMs)
{
    m_engineDurationMs = durationMs;
    // The progress line, its percentage and the slider range all depend on the length, so a full
    // refresh is needed.
    _refresh();
}

void DesktopNativeMediaPlayerScreen::_onBuffering(bool buffering)
{
    // A report that buffering began changes nothing here; its end goes to _openingEnded, which
    // lifts the spinner.
    if (buffering)
        return;
    _openingEnded();
}

void DesktopNativeMediaPlayerScreen::_onCompleted(bool completed)
{
    // m_completionHandled lets the end of the video mark the lesson once per screen, so watching
    // the ending again does not repeat the notice. The "Mark complete" button does not look at
    // this flag.
    if (!completed || m_completionHandled || m_failed)
        return;
    // An end before any picture, or of media without a length, is a failed load, not a finished lesson.
    if (!m_firstFrameSeen || m_engineDurationMs <= 0) {
        _fail(QString());
        return;
    }
    m_completionHandled = true;
    _markComplete();
}

void DesktopNativeMediaPlayerScreen::_onError(const QString &message)
{
    // The engine often follows its first error with consequences of it; the first one says why.
    if (m_failed)
        return;
    // A server that cannot serve a part of the file fails the jump to the resume position, and would
    // fail it on every try: the lesson plays from its start instead. A failure that is not about
    // the jump fails again then, and shows.
    if (m_startSeekInFlight && !m_startSeekRefused) {
        _playFromStart(message);
        return;
    }
    _fail(message);
}

// Reopens the same address without the jump. m_startSeekRefused is set before _openMedia, which
// then starts at 0 with no start seek in flight. A further engine error therefore goes to _fail
// instead of coming back here, and the two cannot loop.
void DesktopNativeMediaPlayerScreen::_playFromStart(const QString &engineMessage)
{
    qDebug().noquote() << logPrefix + QStringLiteral("start seek failed (") + engineMessage
            + QStringLiteral("); playing from the start");
    m_startSeekRefused = true;
    m_startSeekInFlight = false;
    m_pendingSeekMs = 0;
    m_positionMs = 0;
    m_player->stop();
    m_player->setSource(QUrl());
    _openMedia();
    // The router holds this screen: the notice belongs to the route, and only while it is shown.
    const Navigator *navigator = Navigator::instance();
    QWidget *route = this;
    // Climbs from this screen to the nearest parent the navigator holds. Without a navigator, or
    // when it holds none of them, the climb ends at null and the notice is skipped; the reopening
    // above is not affected.
    while (route && !(navigator && navigator->contains(route)))
        route = route->parentWidget();
    if (!route)
        return;
    DesktopSnackOptions options;
    options.duration = std::chrono::seconds(5);
    options.maxWidth = 520;
    options.replaceCurrent = true;
    options.page = route;
    desktopSnack(QStringLiteral("Playing from the start"),
        QStringLiteral("This video's server cannot jump to where you stopped, so it starts from the beginning."),
        options);
}

// ---- Progress ----

QCoro::Task<> DesktopNativeMediaPlayerScreen::_saveProgress(bool force)
{
    if (!_canTrackProgress())
        co_return;
    const qint64 watched = _currentWatched();
    // Nothing watched means nothing to record. This also covers the time after _retry has set the
    // position to 0, and it applies to a forced save as well.
    if (watched == 0)
        co_return;
    if (!force) {
        const qint64 now = Clock::instance().nowMs();
        // An unforced save is skipped when the last one was under 10 seconds ago and the position
        // has moved by 7 seconds or less. After a save at 60, reaching 65 five seconds later
        // writes nothing, while a jump to 300 is written at once. -1 means that none has been made
        // yet.
        const bool recent = (now - m_lastSaveMs) / 1000 < 10;
        if (m_lastSavedSeconds != -1 && recent && std::abs(watched - m_lastSavedSeconds) <= 7)
            co_return;
        // Noted before the wait, so position reports that arrive while the service is still
        // writing are throttled against this save.
        m_lastSaveMs = now;
        m_lastSavedSeconds = watched;
    }
    try {
        auto saving = VideoProgressService::save(
            _contentId(), packageId, subtopicId, lesson.title, _effectiveTotal(), watched, lesson.thumbnail);
        co_await std::move(saving);
    } catch (const std::exception &e) {
        // A failed save is logged and goes no further, so _closePlayer still leaves the lesson. No
        // member is used after the wait, which is why this coroutine needs no guard pointer.
        qDebug().noquote() << logPrefix + QStringLiteral("progress save failed: ") + QString::fromUtf8(e.what());
    }
}

void DesktopNativeMediaPlayerScreen::_maybeUpdateUi()
{
    const qint64 now = Clock::instance().nowMs();
    // Skips the first second of the video and refreshes that come less than a second after the
    // last one made here.
    if (m_positionMs < 1000 || now - m_lastTickMs < 1000)
        return;
    m_lastTickMs = now;
    _refresh();
}

QCoro::Task<> DesktopNativeMediaPlayerScreen::_markComplete()
{
    if (!_canTrackProgress())
        co_return;
    QPointer<DesktopNativeMediaPlayerScreen> self(this);
    const qint64 total = _effectiveTotal();
    // Without a known length the watched time stands in for it, with a minimum of 1. Nothing
    // watched and no length thus gives 1000 ms for both position and duration, and the progress
    // line reads 100%.
    const qint64 length = total >= 1 ? total : std::max<qint64>(_currentWatched(), 1);
    m_positionMs = length * 1000;
    m_engineDurationMs = length * 1000;
    // The full progress is shown before the service has answered.
    _refresh();
    try {
        auto marking = VideoProgressService::markComplete(
            packageId, _contentId(), subtopicId, lesson.title, length, lesson.thumbnail);
        co_await std::move(marking);
    } catch (const std::exception &e) {
        qDebug().noquote() << logPrefix + QStringLiteral("mark complete failed: ") + QString::fromUtf8(e.what());
        // The notice tells the student that the lesson was marked, so a failed request ends here
        // without it.
        co_return;
    }
    if (self)
        _showNotice();
}

void DesktopNativeMediaPlayerScreen::_showNotice()
{
    showMarkedCompletedNotice(logPrefix);
}

void DesktopNativeMediaPlayerScreen::_changeRate(qreal rate)
{
    m_rate = rate;
    m_player->setPlaybackRate(rate);
    _refresh();
}

QCoro::Task<> DesktopNativeMediaPlayerScreen::_closePlayer()
{
    // Saving takes time, and a second press of Back or Escape meanwhile must not start another
    // save and another navigation.
    if (m_closing)
        co_return;
    m_closing = true;
    QPointer<DesktopNativeMediaPlayerScreen> self(this);
    // Forced past the throttle, so the last few seconds are written even when a regular save has
    // just been made.
    auto saving = _saveProgress(true);
    co_await std::move(saving);
    if (!self)
        co_return;
    // Has to be set before desktopBack: until then the back guard refuses the request and calls
    // _closePlayer instead.
    m_leaving = true;
    // Full screen is a state of the window and not of this screen, so it is ended here before the
    // next page takes over.
    if (window() && window()->isFullScreen())
        _toggleFullScreen();
    desktopBack(this);
}

void DesktopNativeMediaPlayerScreen::_moveWatermark()
{
    m_watermarkSlot = WatermarkPosition::nextSlot();
    m_watermarkTime = Clock::instance().now();
    m_watermark->setSlotAndTime(m_watermarkSlot, m_watermarkTime);
}

// ---- Showing ----

void DesktopNativeMediaPlayerScreen::_refresh()
{
    m_progressLabel->setText(progressText());
    m_speedButton->setText(_rateLabel(m_rate));
    m_speedButton->setAccessibleName(QStringLiteral("Playback speed ") + _rateLabel(m_rate));
    // The tick follows m_rate rather than the click. The offered rates are all above zero, which
    // qFuzzyCompare needs to give a useful answer.
    for (QAction *action : m_speedMenu->actions())
        action->setChecked(qFuzzyCompare(action->data().toReal(), m_rate));
    // A failure takes precedence over loading, so the spinner layer and the message panel are not
    // visible together.
    m_scrim->setVisible((m_opening || m_buffering) && !m_failed);
    m_messagePanel->setVisible(m_failed);
    m_messageText->setText(
        m_errorMessage.isEmpty() ? QStringLiteral("Please check the source URL or try again.") : m_errorMessage);
    // The text has just changed and may wrap onto more lines, so the height it needs at the card's
    // inner width is reserved again.
    m_messageText->setMinimumHeight(m_messageText->heightForWidth(messageCardWidth - 2 * messageCardInset));
    // Keeps the watermark above the spinner layer and the message panel whichever of them is
    // showing.
    m_watermark->raise();
    _refreshTransport();
    emit changed();
}

void DesktopNativeMediaPlayerScreen::_refreshTransport()
{
    const bool playing = !m_failed && m_player->playbackState() == MediaPlayback::State::Playing;
    const QString name = playing ? QStringLiteral("Pause") : QStringLiteral("Play");
    // This runs at each position report, so icon, name and tooltip are replaced only when the
    // state has changed.
    if (m_playButton->accessibleName() != name) {
        m_playButton->setIcon(playerGlyphIcon(playing ? PlayerGlyph::pause : PlayerGlyph::play, Qt::white));
        m_playButton->setAccessibleName(name);
        setPlainToolTip(m_playButton, name);
    }
    const qint64 duration = std::max<qint64>(m_engineDurationMs, 0);
    // The range has to be right before the value is set, because Qt clamps a value to the current
    // maximum.
    if (m_seek->maximum() != int(duration))
        m_seek->setRange(0, int(duration));
    // The smaller of the two keeps the value in range when the position is ahead of the length, as
    // with a pending start at 120 s while the duration is still 0: the thumb then stays at 0.
    if (!m_seeking)
        m_seek->setValue(int(std::min(m_positionMs, duration)));
    const QString time = _formatStatic(_currentWatched()) + QStringLiteral(" / ") + _formatStatic(duration / 1000);
    if (m_timeLabel->text() != time)
        m_timeLabel->setText(time);
}

void DesktopNativeMediaPlayerScreen::_toggleFullScreen()
{
    QWidget *top = window();
    if (!top)
        return;
    const bool entering = !top->isFullScreen();
    if (entering)
        top->showFullScreen();
    else
        top->showNormal();
    // Hides the bar's parent, so what surrounds the bar goes with it and the body gets the whole
    // height.
    m_topBar->parentWidget()->setVisible(!entering);
    m_fullScreenButton->setIcon(
        playerGlyphIcon(entering ? PlayerGlyph::fullscreenExit : PlayerGlyph::fullscreen, Qt::white));
    const QString name = entering ? QStringLiteral("Exit full screen") : QStringLiteral("Full screen");
    m_fullScreenButton->setAccessibleName(name);
    setPlainToolTip(m_fullScreenButton, name);
}

// Keys handled here return without the base call. The others reach QWidget, which ignores them, so
// a parent widget can still act on them.
void DesktopNativeMediaPlayerScreen::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_K:
        // Clicks the button so that key and mouse share one path.
        m_playButton->click();
        return;
    case Qt::Key_Left:
        // Steps 5 seconds from the engine's own position, because m_positionMs holds the start
        // position while a start seek is pending. From 3000 ms the step ends at 0 and not at
        // -2000.
        _seekTo(std::max<qint64>(m_player->position() - 5000, 0));
        return;
    case Qt::Key_Right:
        _seekTo(m_player->position() + 5000);
        return;
    case Qt::Key_F:
        _toggleFullScreen();
        return;
    case Qt::Key_Escape:
        if (event->modifiers() != Qt::NoModifier)
            break;
        // In full screen the first Escape returns to the window, and a second one closes the
        // lesson.
        if (window() && window()->isFullScreen()) {
            _toggleFullScreen();
            return;
        }
        // Out of full screen it leaves the lesson as Back does (saving first), like the web player.
        _closePlayer();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void DesktopNativeMediaPlayerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Called at each show; once the guard is in place, further calls return at once.
    _installBackGuard();
    setFocus();
}

// A back request never pops the player directly: it saves first, then goes back itself.
void DesktopNativeMediaPlayerScreen::_installBackGuard()
{
    if (m_backGuardInstalled)
        return;
    QPointer<DesktopNativeMediaPlayerScreen> self(this);
    // The result records whether the guard was accepted; if not, the next show tries again.
    // Returning true lets a back request through, which happens when the screen is gone or
    // _closePlayer has finished saving. Returning false holds the request while the save runs, and
    // _closePlayer then goes back by itself.
    m_backGuardInstalled = installDesktopPlayerBackGuard(this, [self] {
        if (!self || self->m_leaving)
            return true;
        self->_closePlayer();
        return false;
    });
}
