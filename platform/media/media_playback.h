#pragma once

#include <QImage>
#include <QObject>
#include <QUrl>

// One media player with its audio output and its video frames, behind our own interface: the
// toolkit's media engine lives in the media module (data/media.so), loaded on first use.
// Usable on any thread, like the engine behind it.
class MediaPlayback : public QObject
{
    Q_OBJECT
public:
    enum class State { Stopped, Playing, Paused };
    enum class Status { NoMedia, Loading, Loaded, Stalled, Buffering, Buffered, EndOfMedia, Invalid };

    using QObject::QObject;

    virtual QUrl source() const = 0;
    virtual void setSource(const QUrl &source) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual State playbackState() const = 0;
    virtual qint64 position() const = 0;
    virtual void setPosition(qint64 positionMs) = 0;
    virtual qreal playbackRate() const = 0;
    virtual void setPlaybackRate(qreal rate) = 0;
    // The last frame delivered (frameChanged), converted on request; null before the first.
    virtual QImage currentFrame() const = 0;
    // Where in the media the last frame delivered begins, in ms; -1 before the first or when the
    // engine does not say.
    virtual qint64 currentFrameTime() const = 0;

signals:
    void positionChanged(qint64 positionMs);
    void durationChanged(qint64 durationMs);
    void mediaStatusChanged(MediaPlayback::Status status);
    void playbackStateChanged();
    void errorOccurred(const QString &message);
    // A new valid video frame arrived.
    void frameChanged();
};
