#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

// The offline library's record of a saved file. The desktop downloads ledger keeps the records; the
// app installs it at start-up, so controllers and screens reach it without the desktop folder.
namespace DownloadRecords {

using Saver = std::function<QCoro::Task<>(QString fileName, QString filePath, qint64 sizeBytes, QString packageTitle,
    QString sourceUrl, QString subTopic, QString topic, QString title)>;
void install(Saver saver);

// Records the file; throws when no ledger is installed or the ledger cannot be written.
QCoro::Task<> save(QString fileName, QString filePath, qint64 sizeBytes, QString packageTitle, QString sourceUrl,
    QString subTopic, QString topic, QString title);

} // namespace DownloadRecords
