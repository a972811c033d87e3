#pragma once

// The HTTP core of the sample backend: a route table over QAbstractHttpServer, shaped like the tests'
// recording fake (method and exact path to a handler, JSON replies, 404 {"status":false,"message":
// "No route"} for anything unrouted). The fake lives in the test-support library, which is not built
// with the program, so this small piece stands on its own here.

#include "platform/json/json.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

// One part of a multipart/form-data body.
struct FormPart {
    QString name;
    QString fileName; // empty for a text field
    QByteArray contentType;
    QByteArray data;
};

struct RouteRequest {
    QByteArray method; // "GET", "POST", ...
    QString path; // decoded path, e.g. "/api/home-page"
    QString query; // without "?"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // A header's value, name compared ignoring case; empty when absent.
    QByteArray header(QByteArrayView name) const;
    // One query item's value, empty when absent.
    QString queryItem(const QString &name) const;
    // The body as a JSON object; an empty object when the body is empty or not an object.
    Json jsonObject() const;
    // The parts of a multipart/form-data body, in order; empty for any other body or a malformed one.
    QList<FormPart> formParts() const;
};

struct RouteResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers; // further headers
    // Sent without a Content-Length (the connection closes at the end of the body).
    bool withoutLength = false;
    // The body goes out in this many pieces, one every chunkDelayMs (a slow transfer).
    int chunks = 1;
    int chunkDelayMs = 0;

    static RouteResponse json(const Json &body, int status = 200);
    // From now on every list in a JSON reply that holds no list of its own is repeated to `length`
    // items (ids told apart), for trying the client with very long lists; 0 leaves replies as they are.
    static void repeatListsTo(int length);
    // With repeated lists, a reply that would pass maxBytes (the client refuses a body over 32 MiB)
    // repeats its lists to fewer items, as many as keep it under; 0 leaves every reply whole.
    static void keepRepliesUnder(qsizetype maxBytes);
    static RouteResponse bytes(const QByteArray &body, const QByteArray &contentType, int status = 200);
};

class RouteServer : public QAbstractHttpServer
{
public:
    using Handler = std::function<RouteResponse(const RouteRequest &)>;

    // The latest route for a method and path wins. A prefix route answers every path below it that has
    // no exact route; the longest matching prefix answers. A HEAD request without a route of its own
    // gets the GET route's status and headers.
    void route(const QByteArray &method, const QString &path, Handler handler);
    void routePrefix(const QByteArray &method, const QString &prefix, Handler handler);

    // Listens on 127.0.0.1 only; port 0 picks a free one. Answers the port, 0 on failure.
    quint16 listenOnLoopback(quint16 port);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override { }

private:
    RouteResponse dispatch(const RouteRequest &request) const;
    const Handler *find(const RouteRequest &request) const;
    bool hasRoute(const RouteRequest &request) const;
    // Writes the reply itself: without a length, or piece by piece over time.
    static void stream(const RouteResponse &response, QTcpSocket *socket);

    QHash<QString, Handler> m_routes; // key: method + " " + path
    QList<QPair<QString, Handler>> m_prefixRoutes;
};
