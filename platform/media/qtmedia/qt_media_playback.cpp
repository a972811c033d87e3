#include "platform/media/qtmedia/qt_media_playback.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QVideoSink>

namespace {

// How far from the asked place the engine may read and still count a seek as taken, and how many times
// a dropped seek is asked again.
constexpr qint64 kSeekTolerance = 250;
constexpr int kLostSeekAsks = 50;

MediaPlayback::Status statusOf(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::NoMedia:
        return MediaPlayback::Status::NoMedia;
    case QMediaPlayer::LoadingMedia:
        return MediaPlayback::Status::Loading;
    case QMediaPlayer::LoadedMedia:
        return MediaPlayback::Status::Loaded;
    case QMediaPlayer::StalledMedia:
        return MediaPlayback::Status::Stalled;
    case QMediaPlayer::BufferingMedia:
        return MediaPlayback::Status::Buffering;
    case QMediaPlayer::BufferedMedia:
        return MediaPlayback::Status::Buffered;
    case QMediaPlayer::EndOfMedia:
        return MediaPlayback::Status::EndOfMedia;
    case QMediaPlayer::InvalidMedia:
        break;
    }
    return MediaPlayback::Status::Invalid;
}

} // namespace

QtMediaPlayback::QtMediaPlayback(QObject *parent)
    : MediaPlayback(parent)
    , m_player(new QMediaPlayer(this))
    , m_audio(new QAudioOutput(this))
    , m_sink(new QVideoSink(this))
{
    m_player->setAudioOutput(m_audio);
    m_player->setVideoSink(m_sink);
    connect(m_player, &QMediaPlayer::positionChanged, this, &MediaPlayback::positionChanged);
    connect(m_player, &QMediaPlayer::durationChanged, this, &MediaPlayback::durationChanged);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (m_lostSeek >= 0)
            askSeek(m_lostSeek);
        emit mediaStatusChanged(statusOf(status));
    });
    connect(m_player, &QMediaPlayer::seekableChanged, this, [this](bool seekable) {
        if (seekable && m_lostSeek >= 0)
            askSeek(m_lostSeek);
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MediaPlayback::playbackStateChanged);
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &text) {
        if (error != QMediaPlayer::NoError)
            emit errorOccurred(text);
    });
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        if (!frame.isValid())
            return;
        m_frame = frame;
        if (m_lostSeek >= 0)
            askSeek(m_lostSeek);
        emit frameChanged();
    });
}

QUrl QtMediaPlayback::source() const
{
    return m_player->source();
}

void QtMediaPlayback::setSource(const QUrl &source)
{
    m_lostSeek = -1;
    m_player->setSource(source);
}

void QtMediaPlayback::play()
{
    m_player->play();
}

void QtMediaPlayback::pause()
{
    m_player->pause();
}

void QtMediaPlayback::stop()
{
    m_lostSeek = -1;
    m_player->stop();
}

MediaPlayback::State QtMediaPlayback::playbackState() const
{
    switch (m_player->playbackState()) {
    case QMediaPlayer::PlayingState:
        return State::Playing;
    case QMediaPlayer::PausedState:
        return State::Paused;
    case QMediaPlayer::StoppedState:
        break;
    }
    return State::Stopped;
}

qint64 QtMediaPlayback::position() const
{
    return m_player->position();
}

void QtMediaPlayback::setPosition(qint64 positionMs)
{
    m_lostSeekAsks = 0;
    askSeek(positionMs);
}

// The engine drops a seek asked before it can seek: it reports the first positions of a lesson while the
// media is still loading and not yet seekable, so a step the student takes then (or a pause and a
// step) is lost; the position goes on reading the old place and nothing reports the loss. A taken seek
// reads its new place at once; a dropped one is asked again at each report of the engine (a frame, a
// change of media status, seekable at last), until it is taken, a newer seek, a stop or another source
// replaces it, or the asks run out.
void QtMediaPlayback::askSeek(qint64 positionMs)
{
    m_player->setPosition(positionMs);
    const bool taken = qAbs(m_player->position() - positionMs) <= kSeekTolerance;
    m_lostSeek = !taken && m_lostSeekAsks++ < kLostSeekAsks ? positionMs : -1;
}

qreal QtMediaPlayback::playbackRate() const
{
    return m_player->playbackRate();
}

void QtMediaPlayback::setPlaybackRate(qreal rate)
{
    m_player->setPlaybackRate(rate);
}

QImage QtMediaPlayback::currentFrame() const
{
    return m_frame.isValid() ? m_frame.toImage() : QImage();
}

qint64 QtMediaPlayback::currentFrameTime() const
{
    return m_frame.isValid() && m_frame.startTime() >= 0 ? m_frame.startTime() / 1000 : -1;
}
