/*
 * Plays a local video file by painting the engine's frames itself, with a fading layer of controls
 * on top. The constructor builds the widgets and the hide timer first and creates the player last,
 * because the player's signals reach straight into them. A first duration or the loaded status
 * leads to _initialized, which starts playback; positions then flow through _updateVideoPosition
 * into _syncControls, while skips and slider moves go the other way as setPosition calls.
 * m_controlsVisible holds the wanted state, m_fade the opacity on the way to it. _failed ends in a
 * lasting error view.
 */
#include "app/screen/videoscreen/in_app_video_player_screen.h"

#include "app/screen/common/home_style.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "platform/async/clock.h"
#include "platform/media/media_module.h"
#include "platform/media/media_playback.h"
#include "platform/navigation/navigator.h"
#include "platform/display/system_chrome.h"

#include <QAbstractButton>
#include <QDebug>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// These values travel as int through _controlButton, whose declaration in the header cannot name
// an enum local to this file.
enum ControlIcon { skipBack, playPause, skipForward, exitArrow };

// A white icon button without a ground; the skips carry "10" inside the circular arrow.
class WhiteButton : public QAbstractButton
{
public:
    WhiteButton(ControlIcon kind, int side)
        : m_kind(kind)
    {
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
    }
    // Icon and accessible name change together, so a screen reader announces the action that a
    // click would perform now.
    void setPlaying(bool playing)
    {
        m_playing = playing;
        setAccessibleName(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        const qreal size = std::min(box.width(), box.height());
        switch (m_kind) {
        case exitArrow:
            KitIcon(IconName::arrowBack, true).paint(painter, box, size * 0.8, Qt::white);
            break;
        case playPause:
            KitIcon(m_playing ? IconName::pause : IconName::playArrow, true).paint(painter, box, size, Qt::white);
            break;
        case skipBack:
        case skipForward: {
            // The painter state is saved so that the mirroring below is gone again before the text
            // is drawn; otherwise "10" would appear reversed.
            painter.save();
            if (m_kind == skipForward) {
                // The replay arrow mirrored points forward.
                painter.translate(box.width(), 0);
                painter.scale(-1, 1);
            }
            KitIcon(IconName::replay, true).paint(painter, box, size, Qt::white);
            painter.restore();
            QFont font = homeFont(700, Qt::white, size * 0.24).font();
            painter.setFont(font);
            painter.setPen(Qt::white);
            // Lowering only the top edge moves the centre of the text down by half as much: for a
            // 48-pixel button the edge drops 3.84 and the text 1.92 pixels, towards the middle of
            // the arrow's ring.
            painter.drawText(box.adjusted(0, size * 0.08, 0, 0), Qt::AlignCenter, QStringLiteral("10"));
            break;
        }
        }
    }

private:
    ControlIcon m_kind;
    bool m_playing = false;
};

} // namespace

InAppVideoPlayerScreen::InAppVideoPlayerScreen(const QString &path, QWidget *parent)
    : QWidget(parent)
    , filePath(path)
{
    setObjectName(QStringLiteral("InAppVideoPlayerScreen"));
    setAccessibleName(QStringLiteral("Video player"));
    // This attribute promises Qt that each paint covers the whole widget. paintEvent keeps the
    // promise by filling the rectangle with black before any early return.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_spinner = new Spinner(Qt::white, 4, 40, this);
    m_spinner->setObjectName(QStringLiteral("playerSpinner"));
    // The spinner lies over the middle of the page, so it must let taps through to what is below
    // it.
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_error = new KitLabel(QStringLiteral("This video could not be played."), homeFont(600, Qt::white, 15), this);
    m_error->setObjectName(QStringLiteral("playerError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->hide();

    m_overlay = _buildVideoControlsOverlay();
    m_fade = new QGraphicsOpacityEffect(m_overlay);
    m_fade->setOpacity(1);
    // The effect runs only while fading: at rest the overlay paints directly.
    m_fade->setEnabled(false);
    m_overlay->setGraphicsEffect(m_fade);
    m_fadeAnimation = new QPropertyAnimation(m_fade, "opacity", this);
    m_fadeAnimation->setDuration(fadeMs);
    // The dark ground behind the controls is painted by the screen and not by the overlay, so each
    // step of the fade has to repaint the screen too.
    connect(m_fadeAnimation, &QPropertyAnimation::valueChanged, this, [this] { update(); });
    connect(m_fadeAnimation, &QPropertyAnimation::finished, this, [this] {
        // A hidden overlay lets taps through to the page.
        m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents, !m_controlsVisible);
        // After hiding, the effect stays on at opacity 0, since that is what keeps the overlay
        // invisible. It is switched off only once the controls are fully shown.
        m_fade->setEnabled(!m_controlsVisible);
    });

    // The exit is a child of the screen and not of the overlay, so it neither fades nor stops
    // taking clicks when the controls hide.
    auto *exit = new WhiteButton(exitArrow, 40);
    exit->setObjectName(QStringLiteral("playerExit"));
    exit->setAccessibleName(QStringLiteral("Back"));
    exit->setToolTip(QStringLiteral("Back"));
    exit->setParent(this);
    connect(exit, &QAbstractButton::clicked, this, [] {
        if (Navigator *navigator = Navigator::instance())
            navigator->back();
    });
    m_exit = exit;

    m_controlsTimer = Clock::instance().createTimer(this);
    connect(m_controlsTimer, &ClockTimer::timeout, this, [this] { _setControlsVisible(false); });

    _setLandscapeOrientation();
    _initializeVideoController();
}

InAppVideoPlayerScreen::~InAppVideoPlayerScreen()
{
    // The connections are cut before stop(), so that a status or position signal it causes does
    // not run handlers on a screen that is being destroyed.
    if (m_player) {
        disconnect(m_player, nullptr, this, nullptr);
        m_player->stop();
    }
    SystemChrome::setPreferredOrientations({ SystemChrome::Orientation::portraitUp });
    SystemChrome::setEnabledSystemUIMode(SystemChrome::UiMode::edgeToEdge);
}

QString InAppVideoPlayerScreen::_formatDuration(qint64 milliseconds)
{
    // Negative input counts as 0 and part seconds are dropped: 7999 ms gives 7 s and "0:07".
    const qint64 seconds = std::max<qint64>(0, milliseconds) / 1000;
    return QString::number(seconds / 60) + QLatin1Char(':')
        + QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void InAppVideoPlayerScreen::_setLandscapeOrientation()
{
    SystemChrome::setPreferredOrientations(SystemChrome::landscape);
    SystemChrome::setEnabledSystemUIMode(SystemChrome::UiMode::immersiveSticky);
}

void InAppVideoPlayerScreen::_initializeVideoController()
{
    m_player = MediaModule::createPlayback(this);
    // The first positive duration also serves as the sign that the file can be played. If the
    // loaded status came first, m_initialized is already set and the duration only updates the
    // total and the slider's range.
    connect(m_player, &MediaPlayback::durationChanged, this, [this](qint64 duration) {
        if (duration > 0 && !m_initialized) {
            m_total = duration;
            _initialized();
        } else if (duration > 0) {
            m_total = duration;
            _syncControls();
        }
    });
    connect(m_player, &MediaPlayback::mediaStatusChanged, this, [this](MediaPlayback::Status status) {
        if (status == MediaPlayback::Status::Invalid)
            _failed();
        else if (status == MediaPlayback::Status::Loaded && !m_initialized)
            _initialized();
    });
    connect(m_player, &MediaPlayback::errorOccurred, this, [this](const QString &message) {
        qDebug().noquote() << "[InAppVideoPlayerScreen] cannot play" << QFileInfo(filePath).fileName() << message;
        _failed();
    });
    // The spinner stays until a real frame arrives, not merely until playback has been started.
    connect(m_player, &MediaPlayback::frameChanged, this, [this] {
        m_spinner->hide();
        update();
    });
    if (!QFileInfo(filePath).isFile()) {
        // Nothing to hand the engine: the same end as a file it cannot read.
        QMetaObject::invokeMethod(
            this, [this] { _failed(); }, Qt::QueuedConnection);
        return;
    }
    m_player->setSource(QUrl::fromLocalFile(filePath));
}

// Both the duration and the loaded status can lead here. The guard lets the first one through, as
// a second pass would connect the position signals twice, and it keeps a failed file from
// starting.
void InAppVideoPlayerScreen::_initialized()
{
    if (m_initialized || m_failed)
        return;
    m_initialized = true;
    m_player->play();
    connect(m_player, &MediaPlayback::positionChanged, this, [this] { _updateVideoPosition(); });
    connect(m_player, &MediaPlayback::playbackStateChanged, this, [this] { _updateVideoPosition(); });
    // play() ran before the two connections were made, so the controls are brought up to date once
    // by hand.
    _syncControls();
    _startControlsTimer();
}

// An unreadable file can be reported by status and by error, and only the first report acts.
// m_failed must be set before _setControlsVisible is called, because that method reads it to force
// the controls into view.
void InAppVideoPlayerScreen::_failed()
{
    if (m_failed)
        return;
    m_failed = true;
    m_controlsTimer->stop();
    m_spinner->hide();
    m_error->show();
    _setControlsVisible(true);
    update();
}

void InAppVideoPlayerScreen::_updateVideoPosition()
{
    m_position = m_player->position();
    _syncControls();
}

void InAppVideoPlayerScreen::_syncControls()
{
    static_cast<WhiteButton *>(m_playPause)->setPlaying(m_player->playbackState() == MediaPlayback::State::Playing);
    // setMaximum and setValue emit valueChanged at once, and the slider's handler would take that
    // for a drag. Without the flag a position of 12700 ms would set the slider to 12 and seek the
    // player back to 12000 ms.
    m_sliderSync = true;
    m_slider->setMaximum(int(m_total / 1000));
    // The slider counts whole seconds. The position is capped at the total so that one reported
    // slightly past the end stays within the range.
    m_slider->setValue(int(std::min(m_position, m_total) / 1000));
    m_sliderSync = false;
    m_positionText->setText(_formatDuration(m_position));
    m_totalText->setText(_formatDuration(m_total));
}

void InAppVideoPlayerScreen::_startControlsTimer()
{
    // Stopping first makes each call begin a full new waiting time instead of continuing the old
    // one.
    m_controlsTimer->stop();
    m_controlsTimer->start(std::chrono::milliseconds(controlsHideMs));
}

void InAppVideoPlayerScreen::_toggleControlsVisibility()
{
    // The request can be overruled after a failure, so the resulting m_controlsVisible is tested
    // and not the value asked for.
    _setControlsVisible(!m_controlsVisible);
    if (m_controlsVisible)
        _startControlsTimer();
}

void InAppVideoPlayerScreen::_setControlsVisible(bool visible)
{
    // A file that cannot play keeps its controls and the exit in view.
    if (m_failed)
        visible = true;
    if (visible == m_controlsVisible)
        return;
    m_controlsVisible = visible;
    m_fadeAnimation->stop();
    m_fade->setEnabled(true);
    // The fade starts at the current opacity, so reversing it halfway does not jump: a hide
    // interrupted at 0.4 runs from 0.4 back to 1. Stopping an animation early does not emit
    // finished, so the handler of the interrupted fade does not run.
    m_fadeAnimation->setStartValue(m_fade->opacity());
    m_fadeAnimation->setEndValue(visible ? 1.0 : 0.0);
    if (visible)
        m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_fadeAnimation->start();
}

void InAppVideoPlayerScreen::_handleSkipBackward()
{
    // Near the start the target is held at 0: from 4000 ms the sum gives -6000 and the player goes
    // to 0. m_position itself changes only when the player reports its new position.
    m_player->setPosition(std::max<qint64>(0, m_position - skipMs));
}

void InAppVideoPlayerScreen::_handleSkipForward()
{
    // The target is capped at the total: at 595000 of 600000 ms a skip would reach 605000, and the
    // player is sent to 600000.
    m_player->setPosition(std::min(m_total, m_position + skipMs));
}

QAbstractButton *InAppVideoPlayerScreen::_controlButton(int icon, const QString &name, std::function<void()> onTap)
{
    auto *button = new WhiteButton(ControlIcon(icon), 48);
    button->setObjectName(name);
    // The action runs first and the hide timer restarts after it, so someone who keeps tapping
    // does not lose the controls between taps.
    connect(button, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
        onTap();
        if (m_controlsVisible)
            _startControlsTimer();
    });
    return button;
}

QWidget *InAppVideoPlayerScreen::_buildVideoControlsOverlay()
{
    auto *overlay = new QWidget(this);
    overlay->setObjectName(QStringLiteral("playerOverlay"));
    auto *column = new QVBoxLayout(overlay);
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(6);
    // The stretch takes the free height and pushes buttons, slider and times to the bottom edge.
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(40, 0, 40, 0);
    auto *back = _controlButton(skipBack, QStringLiteral("playerSkipBack"), [this] { _handleSkipBackward(); });
    back->setAccessibleName(QStringLiteral("Back 10 seconds"));
    m_playPause = _controlButton(playPause, QStringLiteral("playerPlayPause"), [this] {
        if (m_player->playbackState() == MediaPlayback::State::Playing)
            m_player->pause();
        else
            m_player->play();
        _syncControls();
    });
    // The overlay is built before m_player exists, so the first icon and accessible name are set
    // directly; _syncControls would need the player.
    static_cast<WhiteButton *>(m_playPause)->setPlaying(false);
    auto *forward = _controlButton(skipForward, QStringLiteral("playerSkipForward"), [this] { _handleSkipForward(); });
    forward->setAccessibleName(QStringLiteral("Forward 10 seconds"));
    buttons->addWidget(back);
    buttons->addStretch(1);
    buttons->addWidget(m_playPause);
    buttons->addStretch(1);
    buttons->addWidget(forward);
    column->addLayout(buttons);

    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(QStringLiteral("playerSlider"));
    m_slider->setAccessibleName(QStringLiteral("Position"));
    m_slider->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 4px; background: #9E9E9E; border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: #2196F3; border-radius: 2px; }"
        "QSlider::handle:horizontal { background: #2196F3; width: 14px; margin: -5px 0; border-radius: 7px; }"));
    // Only changes made by the user pass the flag. They are turned from seconds into the player's
    // milliseconds and keep the controls in view for another period.
    connect(m_slider, &QSlider::valueChanged, this, [this](int seconds) {
        if (m_sliderSync)
            return;
        m_player->setPosition(qint64(seconds) * 1000);
        if (m_controlsVisible)
            _startControlsTimer();
    });
    auto *sliderRow = new QHBoxLayout;
    sliderRow->setContentsMargins(12, 0, 12, 0);
    sliderRow->addWidget(m_slider);
    column->addLayout(sliderRow);

    auto *times = new QHBoxLayout;
    times->setContentsMargins(20, 0, 20, 0);
    m_positionText = new KitLabel(_formatDuration(0), homeFont(500, Qt::white, 13));
    m_positionText->setObjectName(QStringLiteral("playerPosition"));
    m_totalText = new KitLabel(_formatDuration(0), homeFont(500, Qt::white, 13));
    m_totalText->setObjectName(QStringLiteral("playerTotal"));
    times->addWidget(m_positionText);
    times->addStretch(1);
    times->addWidget(m_totalText);
    column->addLayout(times);
    return overlay;
}

void InAppVideoPlayerScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_player || m_failed)
        return;
    const QImage frame = m_player->currentFrame();
    if (frame.isNull())
        return;
    const QSize fitted = frame.size().scaled(size(), Qt::KeepAspectRatio);
    // The frame keeps its proportions and is centred, with black bars where it does not fill the
    // screen: 1920x1080 in a 2400x1080 window stays that size and starts at x = 240.
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame);
    // The overlay's ground, black at 54 %, fading with its controls.
    painter.fillRect(rect(), QColor(0, 0, 0, int(138 * m_fade->opacity())));
}

void InAppVideoPlayerScreen::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        _toggleControlsVisibility();
}

void InAppVideoPlayerScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // None of these children is in a layout of the screen, so each resize has to place them by
    // hand.
    m_overlay->setGeometry(rect());
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    m_error->setGeometry(20, height() / 2 - 30, width() - 40, 60);
    m_exit->move(20, 20);
    // Both are lifted above the overlay, the exit last, so that neither the error text nor the
    // controls can cover the way out.
    m_error->raise();
    m_exit->raise();
}
