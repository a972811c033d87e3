#pragma once

// Test servers on loopback for everything that talks HTTP:
//  - FakeBackend: a recording fake of the academy backend on QtHttpServer. Routes answer fixed or
//    computed replies (JSON fixtures, any status, content type and headers); every request is
//    recorded with method, path, query, headers and body; answers can be delayed or held until
//    released. Unrouted requests get 404 {"status":false,"message":"No route"}.
//  - RawHttpResponder: a QTcpServer that writes exact bytes (an empty reason phrase, a close
//    mid-body) or never answers (a stall).
//  - TlsTestServer: a TLS listener with a throw-away self-signed certificate (made with openssl at
//    run time) whose handshake no client trusts.
//
// Typical use:
//   FakeBackend backend;                       // listens on 127.0.0.1, random port
//   backend.useAsApiBase();                    // KESTOVAR_API_BASE = backend.apiBase() until destroyed
//   backend.onJson("POST", "/api/home-page", Json{{"status", true}, {"status_code", 200}});
//   ... run the code under test ...
//   QCOMPARE(backend.requests().size(), 1);
//   QCOMPARE(backend.requests()[0].header("authorization"), "Bearer t");

#include "platform/json/json.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QHttpServerResponder;
class QTcpServer;
class QThread;

// One request as the server received it.
struct RecordedRequest {
    QByteArray method; // "GET", "POST", ...
    QString path; // decoded path, e.g. "/api/home-page"
    QString query; // without "?"; empty when none
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of a header, name compared ignoring case; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    // Headers the app set itself: without those Qt's transport adds (User-Agent, Accept-Encoding,
    // Accept-Language, Connection, Content-Length, Host), names lower-cased, sorted by name.
    QList<QPair<QByteArray, QByteArray>> appHeaders() const;
    // The body parsed as JSON (a discarded value when it is not JSON).
    Json json() const;
};

// One answer of the fake.
struct FakeResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers; // further headers
    std::chrono::milliseconds delay { 0 }; // answer after this much real time
    bool hold = false; // keep until FakeBackend::releaseHeld()

    static FakeResponse json(const Json &body, int status = 200);
    static FakeResponse text(const QByteArray &body, int status = 200, const QByteArray &contentType = "text/plain");
};

class FakeBackend : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<FakeResponse(const RecordedRequest &)>;

    explicit FakeBackend(QObject *parent = nullptr);
    ~FakeBackend() override;

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>/" ("https://" after serveOverTls()).
    QString baseUrl() const;
    // Answers over TLS from now on, with a throw-away self-signed certificate that only a client told
    // to ignore certificate errors accepts (a test web engine). False with the reason when impossible.
    bool serveOverTls(QString *why = nullptr);
    // baseUrl() + "api/": what ApiUrl::base() answers while useAsApiBase() is in force.
    QString apiBase() const;
    // baseUrl() + path without its leading "/".
    QString url(const QString &path) const;
    // Points the app at this server (KESTOVAR_API_BASE) until the fake is destroyed.
    void useAsApiBase();
    // Reads requests and writes answers on thread from now on, so a bench's window thread does only
    // the app's work (a 30 MB answer written on it would count as the app's stall). Until called
    // again with the fake's own thread: no request is recorded, routes must not change, and no route
    // may delay or hold its answer. Call it with the fake's own thread before the other thread ends.
    void answerOnThread(QThread *thread);

    // Routes match the method ("*" for any) and the exact path (without query); the latest route
    // for a method and path wins.
    void on(const QByteArray &method, const QString &path, FakeResponse response);
    void onJson(const QByteArray &method, const QString &path, const Json &body, int status = 200);
    void onHandler(const QByteArray &method, const QString &path, Handler handler);
    void clearRoutes();
    // Answers every request with this response in place of its route (a proxy's web page, a server
    // error) until called with none.
    void answerEveryRequest(std::optional<FakeResponse> response) { m_everyRequest = std::move(response); }

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString &path) const;
    void clearRequests() { m_requests.clear(); }
    // Spins the event loop until at least count requests were recorded; false on time-out.
    bool waitForRequests(int count, int timeoutMs = 5000) const;

    int heldCount() const { return static_cast<int>(m_held.size()); }
    // Answers every held request now (with its own response).
    void releaseHeld();

signals:
    void requestRecorded(const RecordedRequest &request);

private:
    class Server;
    void handle(
        const RecordedRequest &request, std::shared_ptr<QHttpServerResponder> responder, QPointer<QTcpSocket> socket);
    static void respond(QHttpServerResponder &responder, const FakeResponse &response);

    std::unique_ptr<Server> m_server;
    quint16 m_port = 0;
    QHash<QString, Handler> m_routes; // key: method + " " + path
    std::optional<FakeResponse> m_everyRequest;
    QList<RecordedRequest> m_requests;
    struct Held {
        std::shared_ptr<QHttpServerResponder> responder;
        FakeResponse response;
        QPointer<QTcpSocket> socket;
    };
    QList<Held> m_held;
    QByteArray m_previousApiBase;
    bool m_setApiBase = false;
    bool m_tls = false;
    std::unique_ptr<QTemporaryDir> m_certificateDir;
};

// A bare TCP server for replies QHttpServer cannot make. Each connection: the request (headers and a
// Content-Length body) is read and recorded, then the scripted bytes are written as they are.
class RawHttpResponder : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        Reply, // write the bytes, then close when closeAfterReply
        Stall, // read the request and never answer
        CloseAtOnce, // close as soon as the request arrived, without a byte
    };

    explicit RawHttpResponder(QObject *parent = nullptr);
    // Listens on another loopback address (127.0.0.2 stands for "another host"); see isListening().
    explicit RawHttpResponder(const QHostAddress &address, QObject *parent = nullptr);
    ~RawHttpResponder() override;

    bool isListening() const;

    quint16 port() const;
    QString url(const QString &path = QStringLiteral("/")) const;

    // Replies with exactly these bytes (status line, headers, body); closes afterwards by default.
    void setReply(const QByteArray &raw, bool closeAfterReply = true);
    // What a request with a Range header gets instead (empty: the same reply as any other).
    void setRangeReply(const QByteArray &raw) { m_rangeReply = raw; }
    void setMode(Mode mode) { m_mode = mode; }
    // Writes more bytes on every connection still open (the rest of a reply that paused).
    void sendMore(const QByteArray &bytes);

    QList<QByteArray> requests() const { return m_requests; }
    int connectionCount() const { return m_connections; }

    // A complete reply with the given status line (e.g. "HTTP/1.1 418 ") and body.
    static QByteArray httpReply(
        const QByteArray &statusLine, const QByteArray &body, const QByteArray &contentType = "text/html");

private:
    void serve(QTcpSocket *socket);

    std::unique_ptr<QTcpServer> m_server;
    Mode m_mode = Mode::Reply;
    QByteArray m_reply;
    QByteArray m_rangeReply;
    bool m_closeAfterReply = true;
    QList<QByteArray> m_requests;
    int m_connections = 0;
};

// A TLS listener whose certificate is a throw-away self-signed one: every handshake from a client
// that checks certificates fails. Needs the openssl program; see available().
class TlsTestServer : public QObject
{
    Q_OBJECT
public:
    explicit TlsTestServer(QObject *parent = nullptr);
    ~TlsTestServer() override;

    // False (with the reason) when no certificate could be made or TLS is not supported here.
    bool available(QString *why = nullptr) const;
    QString url(const QString &path = QStringLiteral("/")) const;
    int handshakeAttempts() const { return m_attempts; }

private:
    std::unique_ptr<QTcpServer> m_server;
    QTemporaryDir m_dir;
    QByteArray m_certificate;
    QByteArray m_key;
    QString m_unavailable;
    int m_attempts = 0;
};
