/*
 * Notes each upload before deciding its outcome, so a failed attempt also moves the number on: a
 * failure followed by a success answers token=t2.
 */
#include "recording_file_store.h"

#include <QUrl>

RecordingFileStore *RecordingFileStore::install()
{
    auto store = std::make_unique<RecordingFileStore>();
    RecordingFileStore *raw = store.get();
    CloudFileStore::install(std::move(store));
    return raw;
}

QString RecordingFileStore::downloadUrlFor(const QString &objectPath, int n)
{
    // arg() applies to the last literal alone, so escapes in the path such as %2F are not taken
    // for place markers.
    return QStringLiteral("https://files.kestovar.test/") + QString::fromLatin1(QUrl::toPercentEncoding(objectPath))
        + QStringLiteral("?alt=media&token=t%1").arg(n);
}

QCoro::Task<QString> RecordingFileStore::upload(QString objectPath, QByteArray bytes, QString contentType)
{
    m_uploads.append({ objectPath, contentType, bytes.size(), bytes });
    if (!m_failure.isEmpty())
        throw CloudError(CloudError::Kind::Server, m_failure, 503, QStringLiteral("UNAVAILABLE"));
    co_return downloadUrlFor(objectPath, static_cast<int>(m_uploads.size()));
}
