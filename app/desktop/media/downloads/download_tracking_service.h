#pragma once

#include "app/desktop/media/downloads/downloads_ledger.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

// One status report of the phone's background downloader.
struct DownloadProgressEvent {
    QString taskId;
    DownloadTaskState status = DownloadTaskState::undefined;
    int progress = 0;
};
Q_DECLARE_METATYPE(DownloadProgressEvent)

// Turns the phone background downloader's reports into events inside the app. Only the phone
// layout's start-up initialises it; on the desktop nothing registers, so the stream stays silent
// and subscribing to it is harmless.
class DownloadTrackingService : public QObject
{
    Q_OBJECT
public:
    static DownloadTrackingService &instance();

    // The name the phone's port registry knows this service's port by.
    static constexpr const char *portName = "kestovar_video_downloader_port";

    // Registers once per process; later calls do nothing. This platform has no background
    // downloader to register with.
    QCoro::Task<> initialize();
    bool isInitialized() const { return m_initialized; }

    // A port message [task id, state code, percent] as an event; none for anything malformed or
    // a code outside 0 to 6.
    static std::optional<DownloadProgressEvent> decodeMessage(const QVariantList &message);
    // Delivers a port message to the subscribers of events(), on the next turn of the event loop.
    void receive(const QVariantList &message);

signals:
    // The stream: every subscriber sees every event, in the order of the port messages.
    void events(const DownloadProgressEvent &event);

private:
    DownloadTrackingService() = default;
    bool m_initialized = false;
};
