/*
 * Answers HTTP requests on a loopback port with replies scripted per path. The constructor gathers
 * a connection's bytes until its headers end, serve() writes the status line and headers, and
 * pump() sends the body in timed chunks. The route is copied into the transfer when the request
 * arrives, so setRoute() must come first and doesn't alter a reply under way. A held reply stops
 * between headers and body until release().
 */
#include "file_server_support.h"

#include <QTimer>

ScriptedFileServer::ScriptedFileServer(QObject *parent)
    : QObject(parent)
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // Headers may arrive in pieces, so the whole buffer is searched; the property
                // stops later bytes from starting a second reply.
                if (buffer->contains("\r\n\r\n") && !socket->property("served").toBool()) {
                    socket->setProperty("served", true);
                    socket->setProperty("request", *buffer);
                    serve(socket);
                }
            });
        }
    });
}

void ScriptedFileServer::setRoute(const QString &path, Route route)
{
    m_routes.insert(path, std::move(route));
}

QString ScriptedFileServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

namespace {

ScriptedFileServer::Route notFound()
{
    ScriptedFileServer::Route route;
    route.status = 404;
    route.body = "not found";
    route.contentType = "text/plain";
    return route;
}

} // namespace

void ScriptedFileServer::serve(QTcpSocket *socket)
{
    const QByteArray request = socket->property("request").toByteArray();
    // "GET /a.mp4?x=1 HTTP/1.1" gives the path /a.mp4, so routes and counts ignore the query.
    const QString target = QString::fromLatin1(request).section(QLatin1Char(' '), 1, 1);
    const QString path = target.section(QLatin1Char('?'), 0, 0);
    m_counts[path] += 1;
    auto transfer = std::make_shared<Transfer>();
    transfer->socket = socket;
    transfer->route = m_routes.value(path, notFound());
    const Route &route = transfer->route;

    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " Status\r\n";
    head += "Content-Type: " + route.contentType + "\r\n";
    if (route.announcedLength != -2)
        head += "Content-Length: "
            + QByteArray::number(route.announcedLength >= 0 ? route.announcedLength : route.body.size()) + "\r\n";
    head += route.extraHeaders;
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (route.hold) {
        transfer->held = true;
        m_held << transfer;
        return;
    }
    pump(transfer);
}

void ScriptedFileServer::release()
{
    // Emptied before pumping, so a second release() can't start the same transfer twice.
    const QList<std::shared_ptr<Transfer>> held = std::exchange(m_held, {});
    for (const auto &transfer : held)
        pump(transfer);
}

void ScriptedFileServer::pump(const std::shared_ptr<Transfer> &transfer)
{
    // Null once the socket is destroyed between chunks, which ends the chain of timers.
    QTcpSocket *socket = transfer->socket;
    if (!socket)
        return;
    const Route &route = transfer->route;
    // For a 100-byte body, stopAfter 40 ends at 40 and stopAfter 500 at 100.
    const qint64 end = route.stopAfter >= 0 ? std::min<qint64>(route.stopAfter, route.body.size()) : route.body.size();
    if (transfer->sent >= end) {
        if (route.stopAfter >= 0 && route.stallAtStop)
            return; // silent, connection open
        socket->disconnectFromHost();
        return;
    }
    const qint64 size = std::min<qint64>(route.chunkBytes, end - transfer->sent);
    socket->write(route.body.mid(transfer->sent, size));
    transfer->sent += size;
    QTimer::singleShot(1, this, [this, transfer] { pump(transfer); });
}
