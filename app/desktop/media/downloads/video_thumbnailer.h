#pragma once

#include "app/desktop/media/downloads/downloads_ledger_lock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>

// The first frame of a local video as a JPEG. One video at a time: decoding runs in the media
// framework's threads and scaling and encoding in the thread pool, so the window never waits.
class VideoThumbnailer
{
public:
    static VideoThumbnailer &instance();

    // Empty when the video has no frame to show within the time limit.
    QCoro::Task<QByteArray> firstFrameJpeg(QString videoPath, int maxWidth, int quality);

    static constexpr std::chrono::milliseconds kFrameLimit { 5000 };

private:
    VideoThumbnailer() = default;
    DownloadsLedgerLock m_lock;
};
