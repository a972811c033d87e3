/*
 * Starts one Java process per test executable, or adopts an emulator already listening at an
 * address from the environment, and talks to it through a small blocking HTTP client. shared() is
 * the way in: it runs start() once, keeps the outcome in file-level state and registers stop() for
 * exit. start() forks, then polls through request() until the root path answers 200; clear() goes
 * through the same request(). The host and project id that start() sets are what config() and
 * installClient() pass on. For an adopted emulator m_pid stays 0, so stop() leaves it running.
 */
#include "firestore_emulator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <QtDebug>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr auto kDefaultDir = "/usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator";
constexpr int kStartLimitMs = 60000; // a loaded machine starts the JVM slowly; it usually takes ~2 s
constexpr int kStopLimitMs = 3000;

std::unique_ptr<FirestoreEmulator> g_emulator;
// Set before the first attempt, so a failure is remembered as well and later calls do not sit
// through the start limit again.
bool g_tried = false;
QString g_problem;

QString emulatorDir()
{
    const QString dir = qEnvironmentVariable("KESTOVAR_FIRESTORE_EMULATOR_DIR");
    return dir.isEmpty() ? QString::fromLatin1(kDefaultDir) : dir;
}

QString jarPath()
{
    return QDir(emulatorDir()).filePath(QStringLiteral("cloud-firestore-emulator.jar"));
}

QString javaPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("java"));
}

// Listening on port 0 makes the kernel choose a free port. The probe closes on return, so the
// number is only a good guess, not a reservation. 0 means that listening failed.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Registered during a test run, after g_emulator's own clean-up was set up, so it runs first and
// the object still exists. The destructor's later stop() finds m_pid at 0 and does nothing.
void stopAtExit()
{
    if (g_emulator)
        g_emulator->stop();
}

} // namespace

bool FirestoreEmulator::isInstalled()
{
    // A named host counts as installed whether or not it answers, so a dead address makes the
    // tests fail instead of skip.
    if (!qEnvironmentVariableIsEmpty("KESTOVAR_TEST_FIRESTORE_EMULATOR_HOST"))
        return true;
    return QFileInfo::exists(jarPath()) && !javaPath().isEmpty();
}

QString FirestoreEmulator::problem()
{
    return g_problem;
}

QString FirestoreEmulator::skipLine()
{
    static bool told = false;
    // exchange() hands back the old value: false on the first call, which falls through to the
    // full text, and true from then on.
    if (std::exchange(told, true))
        return QStringLiteral("Firestore emulator not installed (see the first skip)");
    return g_problem;
}

FirestoreEmulator *FirestoreEmulator::shared()
{
    if (g_tried)
        return g_emulator.get();
    g_tried = true;
    if (!isInstalled()) {
        g_problem
            = QStringLiteral("Firestore emulator not installed (%1, java): emulator tests skipped").arg(jarPath());
        return nullptr;
    }
    std::unique_ptr<FirestoreEmulator> emulator(new FirestoreEmulator);
    QString problem;
    if (!emulator->start(&problem)) {
        // An empty path keeps the destructor, which runs on the return below, from deleting the
        // log that the problem text points to.
        emulator->m_logPath.clear(); // kept for a look
        g_problem = QStringLiteral("Firestore emulator did not start: ") + problem;
        return nullptr;
    }
    g_emulator = std::move(emulator);
    std::atexit(stopAtExit);
    return g_emulator.get();
}

bool FirestoreEmulator::start(QString *problem)
{
    m_projectId = QStringLiteral("kestovar-test-%1").arg(QCoreApplication::applicationPid());
    const QString external = qEnvironmentVariable("KESTOVAR_TEST_FIRESTORE_EMULATOR_HOST");
    if (!external.isEmpty()) {
        m_host = external;
        // An external emulator gets a single try without polling, so it must be up before the
        // tests start.
        if (request("GET", QStringLiteral("/")).status != 200) {
            *problem = QStringLiteral("nothing answers at KESTOVAR_TEST_FIRESTORE_EMULATOR_HOST=") + external;
            return false;
        }
        return true;
    }

    // Only a child that exits by itself leads to another round. A failed fork, a missing port or a
    // silent process ends the start at once.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const quint16 port = freeLoopbackPort();
        if (port == 0) {
            *problem = QStringLiteral("no free port on 127.0.0.1");
            return false;
        }
        m_host = QStringLiteral("127.0.0.1:%1").arg(port);
        m_logPath = QDir::temp().filePath(
            QStringLiteral("kestovar-firestore-emulator-%1.log").arg(QCoreApplication::applicationPid()));

        // Everything the child needs is prepared before fork(): after it only async-signal-safe calls.
        const QByteArray java = javaPath().toLocal8Bit();
        const QByteArray jar = jarPath().toLocal8Bit();
        const QByteArray hostArg = QByteArrayLiteral("--host=127.0.0.1");
        const QByteArray portArg = QByteArrayLiteral("--port=") + QByteArray::number(port);
        const QByteArray projectArg = QByteArrayLiteral("--project_id=") + m_projectId.toLatin1();
        // These pointers borrow from the byte arrays above, which must stay alive and unchanged
        // until execv() has run in the child. The closing nullptr marks the end of the list for
        // execv().
        std::vector<const char *> argv { java.constData(), "-Duser.language=en", "-Xmx512m", "-cp", jar.constData(),
            "com.google.cloud.datastore.emulator.firestore.CloudFirestore", hostArg.constData(), portArg.constData(),
            projectArg.constData(), nullptr };
        // O_CLOEXEC closes this descriptor at exec, while the copies dup2() puts on stdout and
        // stderr stay open. O_TRUNC means that the log holds the last attempt only, as the name is
        // the same for each.
        const int logFd
            = ::open(QFile::encodeName(m_logPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const pid_t parent = ::getpid();

        const pid_t pid = ::fork();
        if (pid < 0) {
            if (logFd >= 0)
                ::close(logFd);
            *problem = QStringLiteral("fork failed: %1").arg(qt_error_string(errno));
            return false;
        }
        if (pid == 0) {
            // A session (and process group) of its own, so stop() can end every process in it, and
            // SIGKILL when the test process dies in any way.
            ::setsid();
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // If the parent died between fork() and prctl(), the death signal would never come. A
            // changed parent id shows that case, and the child leaves by itself.
            if (::getppid() != parent)
                ::_exit(127);
            const int devNull = ::open("/dev/null", O_RDONLY);
            if (devNull >= 0)
                ::dup2(devNull, STDIN_FILENO);
            if (logFd >= 0) {
                ::dup2(logFd, STDOUT_FILENO);
                ::dup2(logFd, STDERR_FILENO);
            }
            ::execv(argv[0], const_cast<char *const *>(argv.data()));
            ::_exit(127);
        }
        if (logFd >= 0)
            ::close(logFd);
        m_pid = pid;

        QDeadlineTimer deadline(kStartLimitMs);
        bool exited = false;
        while (!deadline.hasExpired()) {
            int status = 0;
            // WNOHANG only looks. When it returns the child's id the process has been reaped, so
            // m_pid goes to 0 and stop() cannot signal a number the system may have given to
            // another process.
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                exited = true;
                m_pid = 0;
                break;
            }
            if (request("GET", QStringLiteral("/")).status == 200)
                return true;
            QThread::msleep(100);
        }
        // Still running but silent: another port would not help, so the process is stopped and the
        // start given up.
        if (!exited) {
            stop();
            *problem = QStringLiteral("no answer on %1 within %2 s (log: %3)")
                           .arg(m_host)
                           .arg(kStartLimitMs / 1000)
                           .arg(m_logPath);
            return false;
        }
        // Most likely the port was taken between the probe and the start: try another one.
        *problem = QStringLiteral("the emulator exited at start (log: %1)").arg(m_logPath);
    }
    return false;
}

// Sends SIGTERM, polls for up to kStopLimitMs, then uses SIGKILL. A negative id addresses the
// whole process group, whose number equals the child's pid because of setsid(). m_pid is cleared
// first, so a second call returns at once.
void FirestoreEmulator::stop()
{
    if (m_pid <= 0)
        return;
    const pid_t pid = m_pid;
    m_pid = 0;
    ::kill(-pid, SIGTERM);
    QDeadlineTimer deadline(kStopLimitMs);
    while (!deadline.hasExpired()) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, which counts as ended.
        if (done == pid || (done < 0 && errno == ECHILD)) {
            ::kill(-pid, SIGKILL); // anything the group left behind
            return;
        }
        QThread::msleep(20);
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

FirestoreEmulator::~FirestoreEmulator()
{
    stop();
    // The log is kept only when the emulator failed to start (its path is in the problem line).
    if (!m_logPath.isEmpty())
        QFile::remove(m_logPath);
}

FirestoreConfig FirestoreEmulator::config() const
{
    FirestoreConfig config;
    config.projectId = m_projectId;
    config.emulatorHost = m_host;
    return config;
}

void FirestoreEmulator::installClient() const
{
    FirestoreClient::install(std::make_unique<FirestoreClient>(config()));
}

// For process 4321 the path names projects/kestovar-test-4321, so documents of other executables
// on a shared emulator stay.
bool FirestoreEmulator::clear() const
{
    const RawReply reply
        = request("DELETE", QStringLiteral("/emulator/v1/projects/%1/databases/(default)/documents").arg(m_projectId));
    if (reply.status != 200) {
        qWarning().noquote() << "[FirestoreEmulator] clearing failed: HTTP" << reply.status << reply.body.left(200);
        return false;
    }
    return true;
}

// Sends one request on a fresh connection and reads until complete() is satisfied, the peer closes
// or the deadline passes. A failed connection or a missing header end gives status 0; a reply cut
// off later still gives its status, with the body received so far.
FirestoreEmulator::RawReply FirestoreEmulator::request(
    const QByteArray &verb, const QString &path, const QByteArray &body) const
{
    // Blocking on purpose: set-up and clearing must not run the event loop of the test under way.
    const int colon = m_host.lastIndexOf(QLatin1Char(':'));
    QTcpSocket socket;
    socket.connectToHost(m_host.left(colon), m_host.mid(colon + 1).toUShort());
    if (!socket.waitForConnected(2000))
        return {};
    QByteArray head = verb + ' ' + QUrl(path).toEncoded() + " HTTP/1.1\r\nHost: " + m_host.toLatin1()
        + "\r\nConnection: close\r\nAuthorization: Bearer owner\r\n";
    // POST and PATCH announce a length even for an empty body, as Content-Length: 0.
    if (!body.isEmpty() || verb == "POST" || verb == "PATCH")
        head += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    socket.write(head + "\r\n" + body);
    // The emulator keeps connections open, so the reply ends where its length or last chunk says.
    QByteArray reply;
    QDeadlineTimer deadline(20000);
    qsizetype headEnd = -1;
    qsizetype contentLength = -1;
    bool chunked = false;
    // Looks for the end of the header until it is found, then judges the body alone. With neither
    // a length nor chunks announced it stays false, and reading ends when the peer closes or time
    // runs out.
    const auto complete = [&] {
        if (headEnd < 0) {
            headEnd = reply.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return false;
            for (const QByteArray &line : reply.left(headEnd).split('\n')) {
                const QByteArray lower = line.trimmed().toLower();
                if (lower.startsWith("content-length:"))
                    contentLength = lower.mid(15).trimmed().toLongLong();
                else if (lower.startsWith("transfer-encoding:") && lower.contains("chunked"))
                    chunked = true;
            }
        }
        const qsizetype bodySize = reply.size() - headEnd - 4;
        // A zero-size chunk ends a chunked body. The second test covers a body that is nothing but
        // that chunk, 5 bytes long.
        if (chunked)
            return reply.endsWith("\r\n0\r\n\r\n") || (bodySize == 5 && reply.endsWith("0\r\n\r\n"));
        return contentLength >= 0 && bodySize >= contentLength;
    };
    while (!deadline.hasExpired() && !complete()) {
        // Bytes already buffered are read first, because waitForReadyRead() waits for new ones. A
        // quiet 200 ms on an open connection just leads to another turn.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(200)) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
            continue;
        }
        reply += socket.readAll();
    }
    if (!reply.startsWith("HTTP/1.") || headEnd < 0)
        return {};
    RawReply result;
    // In "HTTP/1.1 200 OK" the three characters from position 9 are the status.
    result.status = reply.mid(9, 3).toInt();
    QByteArray payload = reply.mid(headEnd + 4);
    // Joins the chunks. In "5\r\nhello\r\n0\r\n\r\n" the size line ends at 1, the data is taken
    // from 3, and the next size is read at 1 + 2 + 5 + 2 = 10, where the 0 stops the loop. A size
    // that does not parse also stops it, keeping what was joined.
    if (chunked) {
        QByteArray joined;
        qsizetype at = 0;
        while (at < payload.size()) {
            const qsizetype lineEnd = payload.indexOf("\r\n", at);
            if (lineEnd < 0)
                break;
            bool ok = false;
            const qsizetype size = payload.mid(at, lineEnd - at).trimmed().toLongLong(&ok, 16);
            if (!ok || size == 0)
                break;
            joined += payload.mid(lineEnd + 2, size);
            at = lineEnd + 2 + size + 2;
        }
        payload = joined;
    }
    result.body = payload;
    return result;
}
