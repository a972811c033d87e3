/*
 * Turns each HTTP request into a RouteRequest, finds the handler for its method and path, and
 * writes out the RouteResponse that the handler returns. handleRequest drives this and sends the
 * reply through a responder or, when it is slow or has no length, through stream() straight to the
 * socket. Exact routes are tried before prefix routes, and a request that matches neither gets a
 * 404. Handlers build JSON replies with RouteResponse::json, which reads two process-wide settings
 * for long lists, so those must be set before the replies they should affect.
 */
#include "route_server.h"

#include "http_method_name.h"

#include <QDebug>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <string>

// When a header is sent more than once, the first one counts.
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
    // The query is stored still encoded, so an escaped "&" inside a value does not split it;
    // decoding happens only here, once the item is isolated. A "+" stays a plus sign.
    return QUrlQuery(query).queryItemValue(name, QUrl::FullyDecoded);
}

Json RouteRequest::jsonObject() const
{
    // The last argument turns off exceptions: a malformed body gives a discarded value, which is
    // not an object and so becomes {}.
    Json value = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    return value.is_object() ? value : Json::object();
}

namespace {

// A header parameter's value (name=value or name="value"), empty when absent.
QByteArray headerParameter(const QByteArray &header, const QByteArray &name)
{
    for (const QByteArray &piece : header.split(';')) {
        const QByteArray item = piece.trimmed();
        const qsizetype equals = item.indexOf('=');
        // Pieces without "=", such as the media type itself, are skipped. Only the header's side
        // is lowered, so callers pass the name in lower case.
        if (equals < 0 || item.left(equals).trimmed().toLower() != name)
            continue;
        QByteArray value = item.mid(equals + 1).trimmed();
        // The size test keeps a single quote character from counting as both the opening and the
        // closing one.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace

// Walks the body from delimiter to delimiter, taking the header lines up to the blank line and
// then the data up to the next delimiter. A body cut off in the middle of a part gives no parts at
// all, not the ones read so far.
QList<FormPart> RouteRequest::formParts() const
{
    const QByteArray type = header("content-type");
    if (!type.trimmed().toLower().startsWith("multipart/form-data"))
        return {};
    const QByteArray boundary = headerParameter(type, "boundary");
    if (boundary.isEmpty())
        return {};
    const QByteArray delimiter = "--" + boundary;
    QList<FormPart> parts;
    qsizetype position = body.indexOf(delimiter);
    while (position >= 0) {
        position += delimiter.size();
        if (body.mid(position, 2) != "\r\n")
            break; // "--" closes the body; anything else is malformed
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", position + 2);
        if (headersEnd < 0)
            return {};
        // The line break before a delimiter belongs to the delimiter, so it is searched for
        // together with it and stays out of the data. A file that ends in its own line break keeps
        // it.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0)
            return {};
        FormPart part;
        // Splitting at "\n" leaves a "\r" on each line, which trimmed() takes off below.
        for (const QByteArray &line : body.mid(position + 2, headersEnd - position - 2).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = QString::fromUtf8(headerParameter(value, "name"));
                part.fileName = QString::fromUtf8(headerParameter(value, "filename"));
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        part.data = body.mid(headersEnd + 4, next - headersEnd - 4);
        parts.append(part);
        // Skips the line break, so position is on the delimiter itself, as the top of the loop
        // expects.
        position = next + 2;
    }
    return parts;
}

namespace {

int g_listLength = 0;
qsizetype g_maxReplyBytes = 0;

// Looks at direct children only: {"a":[1]} holds a list, {"a":{"b":[1]}} does not.
bool holdsList(const Json &value)
{
    for (const Json &child : value) {
        if (child.is_array())
            return true;
    }
    return false;
}

// Repeats every innermost list to `length` items; a repeated object's numeric id is moved past the
// originals' so no two items share one.
void repeatLists(Json &value, int length)
{
    if (value.is_object()) {
        for (Json &child : value)
            repeatLists(child, length);
        return;
    }
    if (!value.is_array())
        return;
    bool nested = false;
    for (Json &child : value) {
        if (child.is_array() || (child.is_object() && holdsList(child)))
            nested = true;
        repeatLists(child, length);
    }
    // An empty list has nothing to copy and stays empty, and a list already long enough is not
    // cut.
    if (nested || value.empty() || int(value.size()) >= length)
        return;
    const size_t originals = value.size();
    // Copies cycle through the originals. With ids 1, 2, 3 and length 7, item 3 gets id 10000001
    // and item 6 gets 20000001. Ids stay distinct as long as the originals lie less than ten
    // million apart.
    for (size_t at = originals; at < size_t(length); ++at) {
        Json copy = value[at % originals];
        if (copy.is_object() && copy.contains("id") && copy["id"].is_number_integer())
            copy["id"] = copy["id"].get<qint64>() + qint64(at / originals) * 10000000;
        value.push_back(std::move(copy));
    }
}

} // namespace

void RouteResponse::repeatListsTo(int length)
{
    g_listLength = length;
}

void RouteResponse::keepRepliesUnder(qsizetype maxBytes)
{
    g_maxReplyBytes = maxBytes;
}

RouteResponse RouteResponse::json(const Json &body, int status)
{
    RouteResponse response;
    response.status = status;
    if (g_listLength > 0) {
        Json grown = body;
        repeatLists(grown, g_listLength);
        std::string text = grown.dump();
        // Over the cap: the reply grows about in proportion to its lists, so a shorter length from the
        // size found (with a margin), tried again while still too large.
        for (int length = g_listLength; g_maxReplyBytes > 0 && qsizetype(text.size()) > g_maxReplyBytes && length > 1;) {
            // For example, a 62 MiB reply at length 10000 under a 31 MiB cap gives a share of
            // 0.475, so the next try uses about 4750 items.
            const double share = 0.95 * double(g_maxReplyBytes) / double(text.size());
            // Taking at least one off the length makes the loop end even when the estimate does
            // not shrink it. At length 1 no list grows any more, so the reply goes out in its
            // original size.
            length = std::max(1, std::min(length - 1, int(double(length) * share)));
            // Starts again from the untouched body, because repeatLists can only lengthen.
            grown = body;
            repeatLists(grown, length);
            text = grown.dump();
        }
        response.body = QByteArray::fromStdString(text);
    } else {
        response.body = QByteArray::fromStdString(body.dump());
    }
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

// The method is part of the key, so a prefix answers for one method only. Prepending puts the
// latest route first, which find() relies on for equal prefixes.
void RouteServer::routePrefix(const QByteArray &method, const QString &prefix, Handler handler)
{
    m_prefixRoutes.prepend({ QString::fromLatin1(method) + QLatin1Char(' ') + prefix, std::move(handler) });
}

quint16 RouteServer::listenOnLoopback(quint16 port)
{
    return listen(QHostAddress::LocalHost, port);
}

// Every path returns true, meaning the request was answered here; unrouted ones already got their
// 404 from dispatch().
bool RouteServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RouteRequest routed;
    routed.method = httpMethodName(request.method());
    routed.path = request.url().path();
    routed.query = request.url().query(QUrl::FullyEncoded);
    routed.headers = request.headers();
    routed.body = request.body();
    RouteResponse response = dispatch(routed);
    // HEAD without a route of its own answers as GET does, without the body (download pre-flights).
    bool headOnly = false;
    // The dispatch above gave only a 404 for this HEAD, which the GET answer now replaces. The GET
    // handler runs in full, including any change it makes.
    if (routed.method == "HEAD" && !hasRoute(routed)) {
        RouteRequest asGet = routed;
        asGet.method = "GET";
        response = dispatch(asGet);
        headOnly = true;
    }
    // Path and status only: queries and headers may carry what does not belong in a log.
    qDebug().noquote() << "[SampleBackend]" << routed.method << routed.path << response.status;

    if (headOnly) {
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
        if (!response.contentType.isEmpty())
            responder.writeHeader("Content-Type", response.contentType);
        for (const auto &[name, value] : response.headers)
            responder.writeHeader(name, value);
        // Gives the size of the body that GET would send, although none follows here; that is what
        // a pre-flight asks for.
        if (!response.withoutLength)
            responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
        responder.writeBody(QByteArray());
        return true;
    }

    if (response.withoutLength || response.chunks > 1) {
        stream(response, socket);
        return true;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
    if (!response.contentType.isEmpty())
        responder.writeHeader("Content-Type", response.contentType);
    for (const auto &[name, value] : response.headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    responder.writeBody(response.body);
    return true;
}

void RouteServer::stream(const RouteResponse &response, QTcpSocket *socket)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " OK\r\n";
    if (!response.contentType.isEmpty())
        head += "Content-Type: " + response.contentType + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    if (!response.withoutLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    // Without a length, the closing of the connection is the only sign that the body has ended.
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    const int pieces = std::max(1, response.chunks);
    // Rounds up so that the pieces cover the whole body: 10 bytes in 4 pieces go out as 3, 3, 3
    // and 1. When there are more pieces than bytes, the last ones are empty.
    const qsizetype size = (response.body.size() + pieces - 1) / pieces;
    QPointer<QTcpSocket> target(socket);
    for (int i = 0; i < pieces; ++i) {
        const QByteArray piece = response.body.mid(i * size, size);
        // The piece is captured by value because the response is gone by the time the timer fires.
        // The socket is the timer's context, so a client that leaves early cancels what is still
        // due.
        QTimer::singleShot(i * response.chunkDelayMs, socket, [target, piece] {
            if (target)
                target->write(piece);
        });
    }
    // Closes 10 ms after the last piece: with 4 pieces 200 ms apart, writes start at 0, 200, 400
    // and 600 ms and the close at 610. disconnectFromHost still sends what is waiting in the
    // buffer.
    QTimer::singleShot((pieces - 1) * response.chunkDelayMs + 10, socket, [target] {
        if (target)
            target->disconnectFromHost();
    });
}

// The pointer leads into the route tables, so use it before another route is added.
const RouteServer::Handler *RouteServer::find(const RouteRequest &request) const
{
    const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
    if (auto exact = m_routes.constFind(key); exact != m_routes.constEnd())
        return &*exact;
    // The longest prefix wins, so a folder's own route is never shadowed by a wider one added later;
    // among equal prefixes the latest (first in the list).
    const Handler *best = nullptr;
    qsizetype bestLength = -1;
    for (const auto &[prefix, handler] : m_prefixRoutes) {
        // The strict comparison keeps the first of equally long prefixes. "GET /storage/lessons/x"
        // matches both "GET /storage/" and "GET /storage/lessons/", and the second wins.
        if (key.startsWith(prefix) && prefix.size() > bestLength) {
            best = &handler;
            bestLength = prefix.size();
        }
    }
    return best;
}

bool RouteServer::hasRoute(const RouteRequest &request) const
{
    return find(request) != nullptr;
}

RouteResponse RouteServer::dispatch(const RouteRequest &request) const
{
    if (const Handler *handler = find(request))
        return (*handler)(request);
    return RouteResponse::json(Json { { "status", false }, { "message", "No route" } }, 404);
}
