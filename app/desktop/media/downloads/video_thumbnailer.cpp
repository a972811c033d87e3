#include "video_thumbnailer.h"

#include "platform/async/completer.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QImage>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

VideoThumbnailer &VideoThumbnailer::instance()
{
    static VideoThumbnailer thumbnailer;
    return thumbnailer;
}

QCoro::Task<QByteArray> VideoThumbnailer::firstFrameJpeg(QString videoPath, int maxWidth, int quality)
{
    co_await m_lock.acquire();
    DownloadsLedgerLockHold hold(m_lock);

    auto player = std::make_unique<QMediaPlayer>();
    auto sink = std::make_unique<QVideoSink>();
    player->setVideoSink(sink.get());
    Completer<QVideoFrame> frame;
    QObject::connect(sink.get(), &QVideoSink::videoFrameChanged, sink.get(), [frame](const QVideoFrame &next) {
        if (next.isValid())
            frame.complete(next);
    });
    QObject::connect(player.get(), &QMediaPlayer::errorOccurred, player.get(),
        [frame](QMediaPlayer::Error, const QString &) { frame.complete(QVideoFrame()); });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &limit, [frame] { frame.complete(QVideoFrame()); });
    limit.start(kFrameLimit);
    player->setSource(QUrl::fromLocalFile(videoPath));
    player->play();
    const QVideoFrame first = co_await frame.future();
    limit.stop();
    player->stop();
    if (!first.isValid())
        co_return QByteArray();

    QFuture<QByteArray> encoded = QtConcurrent::run([first, maxWidth, quality]() {
        QImage image = first.toImage();
        if (image.isNull())
            return QByteArray();
        if (image.width() > maxWidth)
            image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", quality);
        return bytes;
    });
    co_return co_await encoded;
}
