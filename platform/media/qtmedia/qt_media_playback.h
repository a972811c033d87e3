#pragma once

#include "platform/media/media_playback.h"

#include <QVideoFrame>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

// The player on QtMultimedia: QMediaPlayer with an audio output and a video sink.
class QtMediaPlayback : public MediaPlayback
{
    Q_OBJECT
public:
    explicit QtMediaPlayback(QObject *parent = nullptr);

    QUrl source() const override;
    void setSource(const QUrl &source) override;
    void play() override;
    void pause() override;
    void stop() override;
    State playbackState() const override;
    qint64 position() const override;
    void setPosition(qint64 positionMs) override;
    qreal playbackRate() const override;
    void setPlaybackRate(qreal rate) override;
    QImage currentFrame() const override;
    qint64 currentFrameTime() const override;

private:
    void askSeek(qint64 positionMs);

    QMediaPlayer *m_player;
    QAudioOutput *m_audio;
    QVideoSink *m_sink;
    QVideoFrame m_frame;
    qint64 m_lostSeek = -1; // a seek the engine dropped, asked again at its next report
    int m_lostSeekAsks = 0;
};
