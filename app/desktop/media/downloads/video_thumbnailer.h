#pragma once

#include "app/desktop/media/downloads/downloads_ledger_lock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>

class QThread;

// The first frame of a local video as a JPEG, made one video at a time on a thread of its own, so
// the window never waits for a media back end, a decoder or the encoder.
class VideoThumbnailer
{
public:
    static VideoThumbnailer &instance();

    // Empty when the video has no frame to show within the time limit.
    QCoro::Task<QByteArray> firstFrameJpeg(QString videoPath, int maxWidth, int quality);

    static constexpr std::chrono::milliseconds kFrameLimit { 5000 };

private:
    VideoThumbnailer() = default;
    ~VideoThumbnailer();
    // Ends the thread while the application object still exists: the thread's own state must go
    // before Qt's static state does.
    void stop();
    DownloadsLedgerLock m_lock;
    QThread *m_thread = nullptr;
};
