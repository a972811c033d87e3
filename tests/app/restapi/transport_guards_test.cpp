#include "app/restapi/api_client.h"
#include "app/restapi/http_exchange.h"
#include "app/restapi/replies/reply_rules.h"
#include "restapi_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// Accepts connections on a second loopback address and keeps whatever they send.
class OtherHost : public QObject
{
public:
    OtherHost()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { received += socket->readAll(); });
                ++connections;
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0); }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.2:%1%2").arg(m_server.serverPort()).arg(path);
    }
    int connections = 0;
    QByteArray received;

private:
    QTcpServer m_server;
};

// Answers every request with a chunked 200 that never ends before `total` bytes, written only as
// fast as the client takes them; counts what it handed to the socket.
class ChunkedFirehose : public QObject
{
public:
    explicit ChunkedFirehose(qint64 total)
        : m_total(total)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                socket->readAll();
                if (m_started)
                    return;
                m_started = true;
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
                feed(socket);
            });
            connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket](qint64 bytes) {
                written += bytes;
                feed(socket);
            });
            connect(socket, &QTcpSocket::disconnected, socket, [this] { closed = true; });
        });
    }
    // The sockets go first: closing one reports to handlers that use this object.
    ~ChunkedFirehose() override { qDeleteAll(findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly)); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/api/big").arg(m_server.serverPort()); }
    qint64 written = 0;
    bool closed = false;

private:
    void feed(QTcpSocket *socket)
    {
        static const QByteArray chunk = QByteArray::number(kChunk, 16) + "\r\n" + QByteArray(kChunk, ' ') + "\r\n";
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < kChunk) {
            if (m_queued >= m_total) {
                if (!m_ended)
                    socket->write("0\r\n\r\n");
                m_ended = true;
                return;
            }
            socket->write(chunk);
            m_queued += kChunk;
        }
    }
    static constexpr int kChunk = 1024 * 1024;
    QTcpServer m_server;
    qint64 m_total;
    qint64 m_queued = 0;
    bool m_started = false;
    bool m_ended = false;
};

// The most a loopback connection can hold in flight: the kernel grows a socket's receive and send
// buffers up to these limits while the reader keeps up, so what the server hands over before the cut
// depends on the machine, not only on the cap.
qint64 socketBuffersMax()
{
    auto third = [](const char *path) -> qint64 {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            return 16LL * 1024 * 1024;
        const QList<QByteArray> fields = file.readAll().simplified().split(' ');
        bool ok = false;
        const qint64 value = fields.size() == 3 ? fields.at(2).toLongLong(&ok) : 0;
        return ok ? value : 16LL * 1024 * 1024;
    };
    return third("/proc/sys/net/ipv4/tcp_rmem") + third("/proc/sys/net/ipv4/tcp_wmem");
}

} // namespace

// What the transport refuses to do whatever the server answers.
class TransportGuardsTest : public QObject
{
    Q_OBJECT
private slots:
    void credentialsNeverFollowARedirectToAnotherHost_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("authorization");
        QTest::newRow("sign-in body, no token") << QByteArray("POST") << QString();
        QTest::newRow("token on a read") << QByteArray("GET") << QStringLiteral("Bearer tok-9");
    }
    void credentialsNeverFollowARedirectToAnotherHost()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, authorization);
        RestFixture f;
        OtherHost other;
        if (!other.listen())
            QSKIP("no second loopback address here");
        RawHttpResponder first;
        first.setReply("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + other.url("/api/login").toUtf8()
            + "\r\nContent-Length: 0\r\n\r\n");
        ApiHeaders headers;
        if (!authorization.isEmpty())
            headers.append({ QStringLiteral("Authorization"), authorization });
        const QString body = QString::fromStdString(Json { { "email", "a@b.cd" }, { "password", "pw-secret" } }.dump());
        auto request = method == "POST" ? ApiClient::postData(first.url("/api/login"), headers, body)
                                        : ApiClient::getData(first.url("/api/login"), headers);
        const std::optional<ApiEnvelope> envelope = runTask(std::move(request), 10000);
        QVERIFY(envelope);
        QVERIFY(!ReplyRules::statusCodeIs200(*envelope));
        QCOMPARE(first.requests().size(), 1);
        QTest::qWait(50);
        QCOMPARE(other.connections, 0);
        QVERIFY(!other.received.contains("pw-secret"));
    }

    void anEndlessReplyIsCutSoonAfterTheCap()
    {
        RestFixture f;
        ChunkedFirehose server(200LL * 1024 * 1024);
        const std::optional<ApiEnvelope> envelope = runTask(ApiClient::getData(server.url()), 60000);
        QVERIFY(envelope);
        QCOMPARE(ApiEnvelopes::statusCode(*envelope), 500);
        QCOMPARE(ReplyRules::messageText(*envelope),
            QStringLiteral("Something went wrong while reading the server response."));
        // What the server could hand over is the cap plus what the sockets and the reply buffer, not the
        // whole stream.
        const qint64 inFlight = socketBuffersMax() + 4LL * 1024 * 1024;
        QVERIFY2(inFlight < 150LL * 1024 * 1024, "the socket buffers alone could hold the stream");
        QVERIFY2(server.written < ApiClient::kMaxBodyBytes + inFlight,
            qPrintable(QStringLiteral("%1 bytes written, %2 allowed").arg(server.written).arg(ApiClient::kMaxBodyBytes + inFlight)));
    }

    // A manager deletes its replies without finishing them; a request waiting on one must still end.
    void aRequestEndsWhenItsManagerGoesAway()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        auto manager = std::make_unique<QNetworkAccessManager>();
        const QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/slow").arg(silent.serverPort())));
        std::optional<HttpResult> result;
        auto keep = [](QCoro::Task<HttpResult> task, std::optional<HttpResult> *into) -> QCoro::Task<> {
            *into = co_await std::move(task);
        };
        auto running = keep(sendHttp(*manager, request, "GET", {}, std::chrono::seconds(60), 1024), &result);
        QTRY_VERIFY(silent.hasPendingConnections());
        manager.reset();
        QVERIFY(!result); // not inside the manager's destructor
        QTRY_VERIFY(result);
        QVERIFY(!result->arrived);
        QCOMPARE(result->errorText, QStringLiteral("The request was cancelled."));
    }
};

KESTOVAR_TEST(TransportGuardsTest)
#include "transport_guards_test.moc"
