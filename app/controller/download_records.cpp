/*
 * Forwards each save to one process-wide saver function, so install has to run before the first
 * save.
 */
#include "app/controller/download_records.h"

#include <stdexcept>

namespace {
DownloadRecords::Saver g_saver;
}

void DownloadRecords::install(Saver saver)
{
    g_saver = std::move(saver);
}

QCoro::Task<> DownloadRecords::save(QString fileName, QString filePath, qint64 sizeBytes, QString packageTitle,
    QString sourceUrl, QString subTopic, QString topic, QString title)
{
    // The copy lives in the coroutine frame, so a later install cannot destroy the callable while
    // its save is pending.
    const Saver saver = g_saver;
    if (!saver)
        throw std::runtime_error("no downloads ledger installed");
    auto saverTask = saver(std::move(fileName), std::move(filePath), sizeBytes, std::move(packageTitle),
        std::move(sourceUrl), std::move(subTopic), std::move(topic), std::move(title));
    co_await std::move(saverTask);
}
