#include "video_thumbnailer.h"

#include "platform/async/completer.h"
#include "platform/async/timeout.h"
#include "platform/media/media_module.h"
#include "platform/media/media_playback.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QImage>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>

namespace {

// Lives on the thumbnail thread: opens one video, waits for its first frame and encodes it.
class FrameGrabber : public QObject
{
    Q_OBJECT
public:
    FrameGrabber(QString path, int maxWidth, int quality)
        : m_path(std::move(path))
        , m_maxWidth(maxWidth)
        , m_quality(quality)
    { }

    void start()
    {
        // Loads the media module here, off the window's thread, if no player has loaded it yet.
        m_player = MediaModule::createPlayback(this);
        connect(m_player, &MediaPlayback::frameChanged, this, [this] { finish(encode(m_player->currentFrame())); });
        connect(m_player, &MediaPlayback::errorOccurred, this, [this] { finish(QByteArray()); });
        QTimer::singleShot(VideoThumbnailer::kFrameLimit, this, [this] { finish(QByteArray()); });
        m_player->setSource(QUrl::fromLocalFile(m_path));
        m_player->play();
    }

signals:
    void done(const QByteArray &jpeg);

private:
    QByteArray encode(QImage image) const
    {
        if (image.isNull())
            return QByteArray();
        if (image.width() > m_maxWidth)
            image = image.scaledToWidth(m_maxWidth, Qt::SmoothTransformation);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", m_quality);
        return bytes;
    }

    void finish(const QByteArray &jpeg)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_player->stop();
        emit done(jpeg);
        deleteLater();
    }

    QString m_path;
    int m_maxWidth;
    int m_quality;
    MediaPlayback *m_player = nullptr;
    bool m_finished = false;
};

} // namespace

VideoThumbnailer &VideoThumbnailer::instance()
{
    static VideoThumbnailer thumbnailer;
    return thumbnailer;
}

VideoThumbnailer::~VideoThumbnailer()
{
    stop();
}

void VideoThumbnailer::stop()
{
    if (!m_thread)
        return;
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

QCoro::Task<QByteArray> VideoThumbnailer::firstFrameJpeg(QString videoPath, int maxWidth, int quality)
{
    auto acquireTask = m_lock.acquire();
    co_await std::move(acquireTask);
    DownloadsLedgerLockHold hold(m_lock);
    if (!m_thread) {
        // Opening a media back end can take a second: never on the window's thread.
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("thumbnails"));
        m_thread->start();
        static bool stopsWithApplication = false;
        if (!std::exchange(stopsWithApplication, true))
            qAddPostRoutine([] { instance().stop(); });
    }
    auto *grabber = new FrameGrabber(std::move(videoPath), maxWidth, quality);
    grabber->moveToThread(m_thread);
    // A grab still running when the thread stops goes with it, and so does the answer it holds.
    QObject::connect(m_thread, &QThread::finished, grabber, &QObject::deleteLater);
    auto receiver = std::make_unique<QObject>();
    Completer<QByteArray> result;
    auto answer = result.future();
    // The connection holds the only copy: a grabber deleted unanswered (its thread stopped at exit)
    // ends the wait below rather than leaving it suspended.
    QObject::connect(grabber, &FrameGrabber::done, receiver.get(),
        [result = std::move(result)](const QByteArray &jpeg) { result.complete(jpeg); });
    QMetaObject::invokeMethod(grabber, &FrameGrabber::start, Qt::QueuedConnection);
    // The grabber's own limit runs on its thread, which the media back end can block for long (its
    // first start scans every plugin): the caller stops waiting a little after the limit.
    auto waiting = withTimeout(std::move(answer), kFrameLimit + kFrameLimit / 5);
    std::optional<QByteArray> jpeg;
    try {
        jpeg = co_await std::move(waiting);
    } catch (const BrokenPromise &) {
    }
    if (!jpeg)
        qDebug() << "[VideoThumbnailer] no frame within the limit";
    co_return jpeg.value_or(QByteArray());
}

#include "video_thumbnailer.moc"
