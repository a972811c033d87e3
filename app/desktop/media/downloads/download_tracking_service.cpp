/*
 * Turns raw port messages into typed download events. receive() passes a message through
 * decodeMessage(), drops it if it is malformed, and otherwise queues it for the events() signal.
 * initialize() just sets a flag, which receive() does not consult.
 */
#include "download_tracking_service.h"

#include <QMetaObject>

DownloadTrackingService &DownloadTrackingService::instance()
{
    static DownloadTrackingService service;
    return service;
}

QCoro::Task<> DownloadTrackingService::initialize()
{
    if (m_initialized)
        co_return;
    // The phone registers its port and the downloader's callback here; the desktop has neither.
    m_initialized = true;
}

std::optional<DownloadProgressEvent> DownloadTrackingService::decodeMessage(const QVariantList &message)
{
    if (message.size() < 3)
        return std::nullopt;
    const QString taskId = message.at(0).isNull() ? QString() : message.at(0).toString();
    const auto isInteger = [](const QVariant &value) {
        const int type = value.typeId();
        return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
            || type == QMetaType::ULongLong;
    };
    if (taskId.isEmpty() || !isInteger(message.at(1)) || !isInteger(message.at(2)))
        return std::nullopt;
    const qint64 code = message.at(1).toLongLong();
    // Checked while still a 64-bit number, before the cast: a code such as -1 or 7 yields no event
    // instead of an enum value outside the known states.
    if (code < 0 || code > 6)
        return std::nullopt;
    return DownloadProgressEvent { taskId, static_cast<DownloadTaskState>(code), message.at(2).toInt() };
}

void DownloadTrackingService::receive(const QVariantList &message)
{
    const std::optional<DownloadProgressEvent> event = decodeMessage(message);
    if (!event)
        return;
    // The event is captured by value because the message may be gone when the queued call runs.
    QMetaObject::invokeMethod(
        this, [this, event = *event] { emit events(event); }, Qt::QueuedConnection);
}
