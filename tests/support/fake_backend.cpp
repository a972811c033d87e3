/*
 * Three loopback servers for tests, each on a port the system picks. The HTTP fake turns an
 * incoming request into a plain record, finds a route by method and path, and answers at once,
 * after a timer or on release; it watches the client's socket through a guarded pointer, since the
 * client may leave before a late answer is due. The raw server collects bytes until a whole
 * request is in, then plays its scripted mode. The TLS server does no more than start handshakes.
 * All of them work from an event loop, so a test has to keep one running.
 */
#include "fake_backend.h"

#include "tools/sample_backend/http_method_name.h"

#include "platform/json/json_values.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTest>
#include <QTimer>

#include <algorithm>

// ---- RecordedRequest -------------------------------------------------------------------------

QByteArray RecordedRequest::header(QByteArrayView name) const
{
    // When a name occurs more than once, the first value received wins.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Tells an absent header from one sent with an empty value; header() returns the same for both.
bool RecordedRequest::hasHeader(QByteArrayView name) const
{
    return std::any_of(headers.begin(), headers.end(),
        [&](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QList<QPair<QByteArray, QByteArray>> RecordedRequest::appHeaders() const
{
    // These names must stay in lower case, because they are compared with the lower-cased key.
    static const QList<QByteArray> transport
        = { "user-agent", "accept-encoding", "accept-language", "connection", "content-length", "host" };
    QList<QPair<QByteArray, QByteArray>> result;
    for (const auto &[key, value] : headers) {
        const QByteArray name = key.toLower();
        if (!transport.contains(name))
            result.append({ name, value });
    }
    // Pairs sort by name and then by value, so a test can compare the whole list whatever order
    // the headers came in.
    std::sort(result.begin(), result.end());
    return result;
}

Json RecordedRequest::json() const
{
    auto value = parseJson(body);
    // A discarded value differs from JSON null, so a body that failed to parse cannot pass for one
    // that said null.
    return value ? *value : Json(Json::value_t::discarded);
}

FakeResponse FakeResponse::json(const Json &body, int status)
{
    FakeResponse response;
    response.status = status;
    response.body = QByteArray::fromStdString(body.dump());
    return response;
}

FakeResponse FakeResponse::text(const QByteArray &body, int status, const QByteArray &contentType)
{
    FakeResponse response;
    response.status = status;
    response.body = body;
    response.contentType = contentType;
    return response;
}

// ---- FakeBackend -----------------------------------------------------------------------------

namespace {

// A self-signed certificate for 127.0.0.1 made with the openssl program, valid for a day.
bool makeThrowAwayCertificate(const QTemporaryDir &dir, QByteArray *certificate, QByteArray *key, QString *why)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        *why = QStringLiteral("the openssl program is not installed");
        return false;
    }
    const QString certFile = dir.filePath(QStringLiteral("cert.pem"));
    const QString keyFile = dir.filePath(QStringLiteral("key.pem"));
    QProcess process;
    // -nodes leaves the key without a passphrase, so QSslKey can read it later without asking for
    // one.
    process.start(openssl,
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
            QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyFile, QStringLiteral("-out"), certFile,
            QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1") });
    // The wait also returns false when the process never started, so the exit code is looked at
    // only after a finished run.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        *why = QStringLiteral("openssl could not make a certificate");
        return false;
    }
    QFile certIn(certFile);
    QFile keyIn(keyFile);
    if (!certIn.open(QIODevice::ReadOnly) || !keyIn.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("the certificate files could not be read");
        return false;
    }
    *certificate = certIn.readAll();
    *key = keyIn.readAll();
    return true;
}

} // namespace

// Every request comes here with its socket, so a held answer can see that the client went away.
class FakeBackend::Server : public QAbstractHttpServer
{
public:
    explicit Server(FakeBackend *owner)
        : m_owner(owner)
    { }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        RecordedRequest recorded;
        recorded.method = httpMethodName(request.method());
        // The path is decoded but the query keeps its escapes: /a%20b?q=%20c is recorded as "/a b"
        // and "q=%20c". Routes are therefore written with decoded paths.
        recorded.path = request.url().path();
        recorded.query = request.url().query(QUrl::FullyEncoded);
        recorded.headers = request.headers();
        recorded.body = request.body();
        // A responder can be moved but not copied, while the timer's lambda and the held list both
        // need to keep it after this call returns; hence the shared pointer.
        m_owner->handle(recorded, std::make_shared<QHttpServerResponder>(makeResponder(request, socket)),
            QPointer<QTcpSocket>(socket));
        return true;
    }
    // Stays empty because handleRequest() takes every request, and handle() answers the unrouted
    // ones itself.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override { }

private:
    FakeBackend *m_owner;
};

FakeBackend::FakeBackend(QObject *parent)
    : QObject(parent)
    , m_server(std::make_unique<Server>(this))
{
    // Port 0 asks the system for a free one; a result of 0 means that listening failed, which is
    // what isListening() tests.
    m_port = m_server->listen(QHostAddress::LocalHost, 0);
}

FakeBackend::~FakeBackend()
{
    // Put back, never removed: the shared test main sets the name before any thread starts, and only
    // adding or removing a name moves the environment under a thread reading it (a player's back end
    // reads dozens of variables as it starts); an empty value is no address to the app.
    if (m_setApiBase)
        qputenv("KESTOVAR_API_BASE", m_previousApiBase);
}

QString FakeBackend::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2/")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_port);
}

bool FakeBackend::serveOverTls(QString *why)
{
    QString reason;
    if (!QSslSocket::supportsSsl())
        reason = QStringLiteral("TLS is not supported by this Qt build");
    QByteArray certificate;
    QByteArray key;
    // Each step runs only while no reason has been set, so the first failure is the one reported
    // and the plain listener stays in use.
    if (reason.isEmpty() && (m_certificateDir = std::make_unique<QTemporaryDir>())
        && makeThrowAwayCertificate(*m_certificateDir, &certificate, &key, &reason)) {
        m_server->sslSetup(QSslCertificate(certificate), QSslKey(key, QSsl::Rsa));
        // The TLS setting applies to listeners made after it: answer on a new port from now on.
        for (QTcpServer *plain : m_server->servers())
            plain->close();
        // The port changes here: addresses taken from baseUrl() earlier no longer reach the
        // server, and useAsApiBase() has to be called after this to publish the new one.
        m_port = m_server->listen(QHostAddress::LocalHost, 0);
        m_tls = m_port != 0;
    }
    if (why)
        *why = reason;
    return m_tls;
}

QString FakeBackend::apiBase() const
{
    return baseUrl() + QStringLiteral("api/");
}

QString FakeBackend::url(const QString &path) const
{
    // "/x" and "x" give the same address, since baseUrl() already ends in a slash.
    return baseUrl() + (path.startsWith(QLatin1Char('/')) ? path.mid(1) : path);
}

void FakeBackend::useAsApiBase()
{
    // Only the first call saves the old value. A second call would otherwise save this fake's own
    // address, and the destructor would put that back.
    if (!m_setApiBase) {
        m_setApiBase = true;
        m_previousApiBase = qgetenv("KESTOVAR_API_BASE");
    }
    qputenv("KESTOVAR_API_BASE", apiBase().toUtf8());
}

// Nothing changes when the server already lives on the given thread. Taking it back from another
// thread blocks until that thread's event loop has run the move, so the loop must still be
// running.
void FakeBackend::answerOnThread(QThread *thread)
{
    // Only an object's own thread may move it.
    if (m_server->thread() == QThread::currentThread())
        m_server->moveToThread(thread);
    else if (m_server->thread() != thread)
        QMetaObject::invokeMethod(
            m_server.get(), [this, thread] { m_server->moveToThread(thread); }, Qt::BlockingQueuedConnection);
}

void FakeBackend::on(const QByteArray &method, const QString &path, FakeResponse response)
{
    // A fixed answer is stored as a handler too, so handle() has one kind of route to call.
    onHandler(method, path, [response](const RecordedRequest &) { return response; });
}

void FakeBackend::onJson(const QByteArray &method, const QString &path, const Json &body, int status)
{
    on(method, path, FakeResponse::json(body, status));
}

void FakeBackend::onHandler(const QByteArray &method, const QString &path, Handler handler)
{
    // The key reads like "POST /api/home-page", or "* /api/home-page" for any method. handle()
    // builds the same text from the request, so the method must match letter for letter.
    m_routes.insert(QString::fromLatin1(method) + QLatin1Char(' ') + path, std::move(handler));
}

void FakeBackend::clearRoutes()
{
    // Recorded requests, held answers and the answer set for every request all stay.
    m_routes.clear();
}

QList<RecordedRequest> FakeBackend::requestsTo(const QString &path) const
{
    QList<RecordedRequest> result;
    for (const RecordedRequest &request : m_requests) {
        if (request.path == path)
            result.append(request);
    }
    return result;
}

bool FakeBackend::waitForRequests(int count, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    // Waiting through qWait() lets the server handle requests in between; a plain sleep would
    // block them. The count includes requests recorded before this call, back to the last
    // clearRequests().
    while (m_requests.size() < count && timer.elapsed() < timeoutMs)
        QTest::qWait(5);
    return m_requests.size() >= count;
}

void FakeBackend::releaseHeld()
{
    // The list is emptied before anything is written, so an answer held meanwhile lands in the new
    // list and waits for the next release.
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held &entry : held) {
        if (entry.socket)
            respond(*entry.responder, entry.response);
    }
}

void FakeBackend::handle(
    const RecordedRequest &request, std::shared_ptr<QHttpServerResponder> responder, QPointer<QTcpSocket> socket)
{
    // The list has no lock, so it is touched on the fake's own thread only; after answerOnThread()
    // requests go unrecorded and the signal stays silent.
    if (QThread::currentThread() == thread()) {
        m_requests.append(request);
        emit requestRecorded(request);
    }
    FakeResponse response = FakeResponse::json(Json { { "status", false }, { "message", "No route" } }, 404);
    // The exact method goes before "*", whichever was added first: with routes "GET /a" and "*
    // /a", a GET takes the first and a POST the second.
    auto route = m_routes.constFind(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
    if (route == m_routes.constEnd())
        route = m_routes.constFind(QStringLiteral("* ") + request.path);
    // While this is set the route's handler is not called at all, though the request has been
    // recorded above.
    if (m_everyRequest)
        response = *m_everyRequest;
    else if (route != m_routes.constEnd())
        response = (*route)(request);

    // Holding wins over a delay: an answer with both waits for releaseHeld() and its delay is
    // ignored.
    if (response.hold) {
        m_held.append({ responder, response, socket });
    } else if (response.delay.count() > 0) {
        // With the fake as the timer's context, an answer still pending when the fake is destroyed
        // is dropped.
        QTimer::singleShot(response.delay, this, [responder, response, socket] {
            if (socket)
                respond(*responder, response);
        });
    } else {
        respond(*responder, response);
    }
}

void FakeBackend::respond(QHttpServerResponder &responder, const FakeResponse &response)
{
    // The calls follow the order on the wire: status line, headers, then body, as no header can
    // follow once the body has begun.
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
    if (!response.contentType.isEmpty())
        responder.writeHeader("Content-Type", response.contentType);
    for (const auto &[name, value] : response.headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    responder.writeBody(response.body);
}

// ---- RawHttpResponder ------------------------------------------------------------------------

RawHttpResponder::RawHttpResponder(QObject *parent)
    : RawHttpResponder(QHostAddress(QHostAddress::LocalHost), parent)
{ }

RawHttpResponder::RawHttpResponder(const QHostAddress &address, QObject *parent)
    : QObject(parent)
    , m_server(std::make_unique<QTcpServer>())
{
    m_server->listen(address, 0);
    // One signal may stand for several waiting connections, so the queue is drained each time.
    connect(m_server.get(), &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            ++m_connections;
            serve(socket);
        }
    });
}

RawHttpResponder::~RawHttpResponder() = default;

quint16 RawHttpResponder::port() const
{
    return m_server->serverPort();
}

bool RawHttpResponder::isListening() const
{
    return m_server->isListening();
}

QString RawHttpResponder::url(const QString &path) const
{
    // The path is appended as it is, so unlike in FakeBackend::url() it needs its leading slash.
    return QStringLiteral("http://%1:%2%3").arg(m_server->serverAddress().toString()).arg(port()).arg(path);
}

void RawHttpResponder::setReply(const QByteArray &raw, bool closeAfterReply)
{
    // Setting a reply also switches back to Reply, so a call to setMode() for another mode must
    // come after it.
    m_mode = Mode::Reply;
    m_reply = raw;
    m_closeAfterReply = closeAfterReply;
}

void RawHttpResponder::sendMore(const QByteArray &bytes)
{
    // serve() makes each socket a child of this object, which is how they are found here.
    for (QTcpSocket *socket : findChildren<QTcpSocket *>()) {
        if (socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(bytes);
            socket->flush();
        }
    }
}

QByteArray RawHttpResponder::httpReply(
    const QByteArray &statusLine, const QByteArray &body, const QByteArray &contentType)
{
    return statusLine + "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

void RawHttpResponder::serve(QTcpSocket *socket)
{
    // The socket moves from the server to this object so that sendMore() can find it.
    socket->setParent(this);
    // One buffer per connection, kept between signals because a request may arrive in several
    // pieces.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        qsizetype length = 0;
        bool ranged = false;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes: "Content-Length: 12\r" loses its 15-character name and gives 12. Without that
        // header the length stays 0 and the request ends with its headers.
        for (const QByteArray &line : buffer->left(headerEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
            ranged = ranged || line.toLower().startsWith("range:");
        }
        // The 4 is the blank line itself: with headerEnd at 100 and a length of 12, the request is
        // complete at 116 bytes.
        if (buffer->size() < headerEnd + 4 + length)
            return;
        m_requests.append(*buffer);
        buffer->clear();
        switch (m_mode) {
        case Mode::Stall:
            break;
        case Mode::CloseAtOnce:
            socket->abort();
            break;
        case Mode::Reply:
            socket->write(ranged && !m_rangeReply.isEmpty() ? m_rangeReply : m_reply);
            socket->flush();
            // Unlike abort(), this closes only after the written bytes have gone out.
            if (m_closeAfterReply)
                socket->disconnectFromHost();
            break;
        }
    });
}

// ---- TlsTestServer ---------------------------------------------------------------------------

namespace {

// Hands over the bare descriptor, as QTcpServer by itself would wrap it in a plain QTcpSocket. The
// callback must be set before listening starts.
class TlsListener : public QTcpServer
{
public:
    std::function<void(qintptr)> onConnection;

protected:
    void incomingConnection(qintptr descriptor) override { onConnection(descriptor); }
};

} // namespace

TlsTestServer::TlsTestServer(QObject *parent)
    : QObject(parent)
{
    // After an early return there is no server: available() is false with this reason, and url()
    // shows port 0.
    if (!QSslSocket::supportsSsl()) {
        m_unavailable = QStringLiteral("TLS is not supported by this Qt build");
        return;
    }
    if (!makeThrowAwayCertificate(m_dir, &m_certificate, &m_key, &m_unavailable))
        return;

    auto listener = std::make_unique<TlsListener>();
    listener->onConnection = [this](qintptr descriptor) {
        // Counted before any TLS work, so handshakes that fail later are included.
        ++m_attempts;
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            socket->deleteLater();
            return;
        }
        // Certificate and key must be in place before the encryption starts, since the handshake
        // presents them.
        socket->setLocalCertificate(QSslCertificate(m_certificate));
        socket->setPrivateKey(QSslKey(m_key, QSsl::Rsa));
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    };
    listener->listen(QHostAddress::LocalHost, 0);
    m_server = std::move(listener);
}

TlsTestServer::~TlsTestServer() = default;

bool TlsTestServer::available(QString *why) const
{
    if (why)
        *why = m_unavailable;
    return m_unavailable.isEmpty() && m_server && m_server->isListening();
}

QString TlsTestServer::url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_server ? m_server->serverPort() : 0).arg(path);
}
