#include "route_server.h"

#include "http_method_name.h"

#include <QDebug>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QUrlQuery>

QByteArray RouteRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString RouteRequest::queryItem(const QString &name) const
{
    return QUrlQuery(query).queryItemValue(name, QUrl::FullyDecoded);
}

Json RouteRequest::jsonObject() const
{
    Json value = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    return value.is_object() ? value : Json::object();
}

RouteResponse RouteResponse::json(const Json &body, int status)
{
    RouteResponse response;
    response.status = status;
    response.body = QByteArray::fromStdString(body.dump());
    return response;
}

RouteResponse RouteResponse::bytes(const QByteArray &body, const QByteArray &contentType, int status)
{
    RouteResponse response;
    response.status = status;
    response.body = body;
    response.contentType = contentType;
    return response;
}


void RouteServer::route(const QByteArray &method, const QString &path, Handler handler)
{
    m_routes.insert(QString::fromLatin1(method) + QLatin1Char(' ') + path, std::move(handler));
}

void RouteServer::routePrefix(const QByteArray &method, const QString &prefix, Handler handler)
{
    m_prefixRoutes.prepend({ QString::fromLatin1(method) + QLatin1Char(' ') + prefix, std::move(handler) });
}

quint16 RouteServer::listenOnLoopback(quint16 port)
{
    return listen(QHostAddress::LocalHost, port);
}

bool RouteServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RouteRequest routed;
    routed.method = httpMethodName(request.method());
    routed.path = request.url().path();
    routed.query = request.url().query(QUrl::FullyEncoded);
    routed.headers = request.headers();
    routed.body = request.body();
    const RouteResponse response = dispatch(routed);
    // Path and status only: queries and headers may carry what does not belong in a log.
    qDebug().noquote() << "[SampleBackend]" << routed.method << routed.path << response.status;

    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
    if (!response.contentType.isEmpty())
        responder.writeHeader("Content-Type", response.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    responder.writeBody(response.body);
    return true;
}

RouteResponse RouteServer::dispatch(const RouteRequest &request) const
{
    const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
    if (auto exact = m_routes.constFind(key); exact != m_routes.constEnd())
        return (*exact)(request);
    for (const auto &[prefix, handler] : m_prefixRoutes) {
        if (key.startsWith(prefix))
            return handler(request);
    }
    return RouteResponse::json(Json { { "status", false }, { "message", "No route" } }, 404);
}
