#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A saved file of the offline library as the downloads would leave it: the media under its root by
// course, topic and sub-topic, its sidecar, a video's thumbnail, and the given modification time.
// Answers the path.
QString saveOfflineFile(bool video, const QString &course, const QString &topic, const QString &subTopic,
    const QString &title, const QDateTime &modifiedAt, const QByteArray &bytes = QByteArray(2048, 'x'));
