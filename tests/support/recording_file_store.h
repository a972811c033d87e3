#pragma once

// A recording fake of the cloud file store: every upload is kept (object path, content type, size and
// bytes) and answered with a made-up download URL, or fails with a set message. Install it as the
// app's store with RecordingFileStore::install(), which answers the installed fake.

#include "platform/cloud/cloud_file_store.h"

#include <QByteArray>
#include <QList>
#include <QString>

class RecordingFileStore : public CloudFileStore
{
public:
    struct Upload {
        QString objectPath;
        QString contentType;
        qsizetype size = 0;
        QByteArray bytes;
    };

    // Creates a fake, installs it as CloudFileStore::instance() and answers it (owned by the install).
    static RecordingFileStore *install();

    QCoro::Task<QString> upload(QString objectPath, QByteArray bytes, QString contentType) override;

    // Every upload attempted, failed ones included, in order.
    const QList<Upload> &uploads() const { return m_uploads; }
    // The URL answered for an object: "https://files.kestovar.test/<path>?alt=media&token=t<n>".
    static QString downloadUrlFor(const QString &objectPath, int n);
    // The next uploads throw CloudError (Server) with this message; an empty text ends that.
    void failWith(const QString &message) { m_failure = message; }

private:
    QList<Upload> m_uploads;
    QString m_failure;
};
