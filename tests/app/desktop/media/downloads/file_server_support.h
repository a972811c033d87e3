#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

// A loopback file server whose replies tests script: any status and headers, a body sent in
// chunks, a stall or an early close after some bytes, or a hold until the test releases it.
class ScriptedFileServer : public QObject
{
    Q_OBJECT
public:
    struct Route {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "video/mp4";
        // -1: the body's length; -2: no Content-Length header (the body ends with the connection).
        qint64 announcedLength = -1;
        // Where the body stops early (-1: never); then the connection closes, or stays silent.
        qint64 stopAfter = -1;
        bool stallAtStop = false;
        // Waits before the first body byte until release() is called.
        bool hold = false;
        QByteArray extraHeaders;
        int chunkBytes = 64 * 1024;
    };

    explicit ScriptedFileServer(QObject *parent = nullptr);

    void setRoute(const QString &path, Route route);
    QString url(const QString &path) const;
    int requestCount(const QString &path) const { return m_counts.value(path); }
    // Sends the bodies of held replies.
    void release();

private:
    struct Transfer {
        QPointer<QTcpSocket> socket;
        Route route;
        qint64 sent = 0;
        bool held = false;
    };
    void serve(QTcpSocket *socket);
    void pump(const std::shared_ptr<Transfer> &transfer);

    QTcpServer m_server;
    QHash<QString, Route> m_routes;
    QHash<QString, int> m_counts;
    QList<std::shared_ptr<Transfer>> m_held;
};
