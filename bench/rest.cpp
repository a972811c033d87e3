// The REST layer's own cost:
//  (a) a POST round trip through ApiClient beside the same request sent directly with
//      QNetworkAccessManager, both to a keep-alive server on loopback (target ratio <= 1.10), and the
//      same through an ApiServices operation read by its caller as an envelope;
//  (b) a cache hit for a 200 KB envelope beside a plain nlohmann parse of the same bytes (<= 1.5);
//  (c) decoding 10,000 lesson-like records with the value readers beside a plain parse.
// Build in release mode (-DCMAKE_BUILD_TYPE=Release -DKESTOVAR_BUILD_BENCH=ON): no debug log then.
#include "app/app/app_hooks.h"
#include "app/models/json_value_readers.h"
#include "app/restapi/api_client.h"
#include "app/restapi/api_services.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "platform/storage/preferences.h"
#include "platform/storage/secure_store.h"

#include <QApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// One fixed body for every request. Its size is also used for the Content-Length header, so the
// text can be edited freely.
const QByteArray kReplyBody = R"({"status":true,"status_code":200,"message":"Saved","data":{"id":42,"progress":0.5}})";

// Answers every request on a kept-alive connection with the same small JSON reply.
class LoopbackServer : public QTcpServer
{
public:
    // Sets up the whole server: new connections get a buffer and a handler that cuts complete
    // requests out of the incoming bytes. It runs on the event loop of the thread that made it, so
    // it answers while a benchmark waits in its own QEventLoop.
    LoopbackServer()
    {
        // Port 0 asks the system for a free port; url() reads the number that was given.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so they are taken until none
            // is left.
            while (QTcpSocket *socket = nextPendingConnection()) {
                // A buffer for each connection, held by the handler below and freed when the
                // socket and its connection go away.
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer] {
                    *buffer += socket->readAll();
                    // Loops because one read may bring more than one request; it leaves as soon as
                    // the buffer holds no complete one.
                    for (;;) {
                        const qsizetype end = buffer->indexOf("\r\n\r\n");
                        // The headers have not arrived in full. The bytes stay in the buffer until
                        // the next readyRead.
                        if (end < 0)
                            return;
                        // Stays 0 for a request without the header, which then ends at its blank
                        // line.
                        qsizetype length = 0;
                        for (const QByteArray &line : buffer->left(end).split('\n')) {
                            // "content-length:" has 15 characters, hence mid(15); the trim removes
                            // the space and the carriage return left by splitting at line feeds.
                            if (line.toLower().startsWith("content-length:"))
                                length = line.mid(15).trimmed().toLongLong();
                        }
                        // The blank line takes 4 bytes. With the header end at 200 and a length of
                        // 80, the request is complete at 284 bytes.
                        if (buffer->size() < end + 4 + length)
                            return;
                        // Removes exactly this request, so that a following one starts at position
                        // 0.
                        buffer->remove(0, end + 4 + length);
                        // Content-Length tells the client where the reply ends, so the connection
                        // can stay open for the next request.
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                            + QByteArray::number(kReplyBody.size()) + "\r\n\r\n" + kReplyBody);
                    }
                });
            }
        });
    }
    // The path has no influence on the answer, since the server does not look at the request line.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/api/video-progress/update").arg(serverPort()); }
};

// Started on first use and then shared by the POST benchmarks, so they talk to the same port.
LoopbackServer &server()
{
    static LoopbackServer *instance = new LoopbackServer;
    return *instance;
}

// Awaits the task, stores its result and then stops the loop. The pointers refer to locals of
// wait, which stays in its loop until the result is there.
template <typename T> QCoro::Task<> finishInto(QCoro::Task<T> task, std::optional<T> *out, QEventLoop *loop)
{
    *out = co_await std::move(task);
    // Comes after the result is stored, so wait finds it when exec returns.
    if (loop)
        loop->quit();
}

// Turns a coroutine into a blocking call by running a local event loop until the result arrives.
template <typename T> T wait(QCoro::Task<T> task)
{
    // An optional, so that T needs no default constructor and an unfinished task can be told from
    // a finished one.
    std::optional<T> result;
    QEventLoop loop;
    // The runner starts at once and may finish before this line is done. It is kept in a variable
    // so that the coroutine lives while the loop runs.
    auto runner = finishInto(std::move(task), &result, &loop);
    // A task that has already finished called quit before the loop started, which has no effect;
    // entering exec then would wait forever.
    if (!result)
        loop.exec();
    return std::move(*result);
}

// Shared by the ApiClient and direct benchmarks, so both send the same bytes.
const QString kBody = QStringLiteral(R"({"video_id":1201,"package_id":77,"position_seconds":312,"completed":false})");

// The address and headers are built before the loop, so just the round trip and the handling of
// its envelope are timed.
void BM_PostThroughApiClient(benchmark::State &state)
{
    const QString url = server().url();
    const ApiHeaders headers = { { "Authorization", "Bearer bench-token" }, { "Content-Type", "application/json" } };
    for (auto _ : state) {
        ApiEnvelope envelope = wait(ApiClient::postData(url, headers, kBody));
        benchmark::DoNotOptimize(envelope);
    }
}
// The options become part of the run name, "/min_time:2.000/real_time", which Finalize spells out.
// Real time includes the waiting for the socket.
BENCHMARK(BM_PostThroughApiClient)->UseRealTime()->MinTime(2.0);

void BM_PostThroughApiServices(benchmark::State &state)
{
    // Directs ApiServices to the loopback server. It has to be set before the first request and is
    // unset after the loop so that later benchmarks do not see it.
    qputenv("KESTOVAR_API_BASE", QStringLiteral("http://127.0.0.1:%1/api/").arg(server().serverPort()).toUtf8());
    for (auto _ : state) {
        const EnvelopeReply reply = wait(ApiServices::getSearch(QStringLiteral("group 4")));
        // Decoding the body is part of the measurement, as a caller would need the envelope and
        // not just the raw reply.
        benchmark::DoNotOptimize(reply.decodeBody());
    }
    qunsetenv("KESTOVAR_API_BASE");
}
BENCHMARK(BM_PostThroughApiServices)->UseRealTime()->MinTime(2.0);

// The baseline for both POST ratios: plain Qt calls with one event loop per request and a parse of
// the reply.
void BM_PostDirect(benchmark::State &state)
{
    // Static, so its kept-alive connection also survives when the library enters the function
    // again with more iterations.
    static QNetworkAccessManager manager;
    QNetworkRequest request { QUrl(server().url()) };
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("X-Requested-With", "XMLHttpRequest");
    request.setRawHeader("Authorization", "Bearer bench-token");
    request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    for (auto _ : state) {
        QNetworkReply *reply = manager.post(request, kBody.toUtf8());
        QEventLoop loop;
        // Connected before exec. The finished signal comes from the event loop and not from within
        // post, so it cannot be missed.
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // Parsed here too, because the ApiClient path ends in a parsed envelope; without this the
        // comparison would be uneven.
        Json body = Json::parse(reply->readAll().toStdString());
        benchmark::DoNotOptimize(body);
        // The caller owns the reply. Deletion is put off to the event loop, since Qt advises
        // against deleting a reply directly around its finished signal.
        reply->deleteLater();
    }
}
BENCHMARK(BM_PostDirect)->UseRealTime()->MinTime(2.0);

// A home-page-like envelope of about 200 KB.
QByteArray largeEnvelope()
{
    Json packages = Json::array();
    // The list is dumped on each pass to check its size and the loop ends at the first size of at
    // least 204,800 bytes, so the text is slightly larger than 200 KB. This happens in setup,
    // outside the measured time.
    for (int i = 0; packages.dump().size() < 200 * 1024; ++i) {
        packages.push_back({ { "id", i }, { "package_name", "Group 4 complete course " + std::to_string(i) },
            { "price", "1499.00" }, { "offer_price", 999.5 }, { "is_purchased", i % 2 },
            { "image", "uploads/packages/" + std::to_string(i) + ".png" }, { "total_video", i * 3 },
            { "total_pdf", "12" },
            { "description", "Tamil \u0ba4\u0bae\u0bbf\u0bb4\u0bcd and English notes, tests and videos." } });
    }
    Json envelope = { { "status", true }, { "status_code", 200 }, { "message", "Success" },
        { "data", { { "packages", packages } } } };
    return QByteArray::fromStdString(envelope.dump());
}

// A store that already holds the large envelope under the key for url, so that the benchmark can
// read it back as a hit.
struct CacheSetup {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> preferences;
    QByteArray envelope = largeEnvelope();
    QString url = QStringLiteral("https://academy.example/api/home-page");
    CacheSetup()
    {
        preferences = std::make_unique<Preferences>(dir.filePath(QStringLiteral("bench.sqlite")));
        Preferences::setInstance(preferences.get());
        // Has to be the key that getDataCached works out for the same address; with a different
        // one the lookup would miss and the benchmark would not measure a hit.
        const QString key = ApiClient::_cacheKey(QStringLiteral("GET"), url, QString(), std::nullopt);
        // Parsed from the same bytes that BM_PlainParse200KB uses, so both benchmarks deal with
        // the same content.
        ApiClient::_writeCache(key, Json::parse(envelope.toStdString()));
    }
};

// Built once, on the first call from either benchmark, and kept until the process ends.
CacheSetup &cacheSetup()
{
    static CacheSetup *setup = new CacheSetup;
    return *setup;
}

void BM_CacheHit200KB(benchmark::State &state)
{
    CacheSetup &setup = cacheSetup();
    for (auto _ : state) {
        // The entry is written during setup, so an age limit of one hour keeps it fresh for the
        // whole run.
        ApiEnvelope envelope = wait(ApiClient::getDataCached(setup.url, std::chrono::hours(1)));
        benchmark::DoNotOptimize(envelope);
    }
    state.SetBytesProcessed(state.iterations() * setup.envelope.size());
}
BENCHMARK(BM_CacheHit200KB);

void BM_PlainParse200KB(benchmark::State &state)
{
    // Converted to std::string before the loop, so the copy is not counted as parsing.
    const std::string bytes = cacheSetup().envelope.toStdString();
    for (auto _ : state) {
        Json value = Json::parse(bytes);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_PlainParse200KB);

// Lesson-like records read the way the record readers do.
struct Lesson {
    qint64 id = 0;
    QString title;
    // Optional so that a lesson without a video differs from one with an empty address; progress
    // below is optional for the same reason.
    std::optional<QString> videoUrl;
    bool isFree = false;
    bool completed = false;
    qint64 duration = 0;
    std::optional<double> progress;
};

// Ten thousand records as text, built once and shared by the reader benchmark and its baseline.
const std::string &lessonsText()
{
    static const std::string text = [] {
        Json list = Json::array();
        for (int i = 0; i < 10000; ++i) {
            // The types vary on purpose. Record 5 has a video address, is_free "1", is_completed
            // 1, duration "5" and progress as the string "0.5". Record 6 has a null address,
            // is_free "true", is_completed 2 and progress as the number 0.5 (0.25 * 2).
            list.push_back({ { "id", i },
                { "title", "Lesson " + std::to_string(i) + " \u0baa\u0bbe\u0b9f\u0bae\u0bcd" },
                { "video_url", i % 3 ? Json("uploads/v/" + std::to_string(i) + ".mp4") : Json() },
                { "is_free", i % 2 ? "1" : "true" }, { "is_completed", i % 4 },
                { "duration", std::to_string(i % 3600) }, { "progress", i % 5 ? Json(0.25 * (i % 4)) : Json("0.5") } });
        }
        return list.dump();
    }();
    return text;
}

// Parses the text and then reads seven fields of each record, so its time includes the work of
// BM_PlainParseLessons.
void BM_DecodeLessonsWithReaders(benchmark::State &state)
{
    using namespace JsonValueReaders;
    const std::string &text = lessonsText();
    for (auto _ : state) {
        auto value = parseJson(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
        std::vector<Lesson> lessons;
        // Space for all the records is taken at once, so the growth of the vector does not blur
        // the readers' cost.
        lessons.reserve(value->size());
        for (const Json &record : *value) {
            Lesson lesson;
            // An id that cannot be read becomes 0, and a title an empty string, instead of ending
            // the loop.
            lesson.id = JsonRecord::getInt(record, "id").value_or(0);
            lesson.title = JsonRecord::getString(record, "title").value_or(QString());
            lesson.videoUrl = textOrAbsent(JsonRecord::field(record, "video_url"));
            lesson.isFree = flagValue(JsonRecord::field(record, "is_free"));
            lesson.completed = boolValue(JsonRecord::field(record, "is_completed"));
            lesson.duration = readInt(JsonRecord::field(record, "duration"));
            lesson.progress = doubleValue(JsonRecord::field(record, "progress"));
            // Moved, so the strings are handed over without another copy.
            lessons.push_back(std::move(lesson));
        }
        benchmark::DoNotOptimize(lessons);
    }
}
BENCHMARK(BM_DecodeLessonsWithReaders)->Unit(benchmark::kMillisecond);

// The baseline for the readers, on the same text.
void BM_PlainParseLessons(benchmark::State &state)
{
    const std::string &text = lessonsText();
    for (auto _ : state) {
        Json value = Json::parse(text);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_PlainParseLessons)->Unit(benchmark::kMillisecond);

// Prints the ratios the targets are about beside the usual table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // The library calls this after the last run has been reported, so the ratios appear below the
    // complete table.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // The names carry the registered options; changing MinTime or UseRealTime above without
        // changing them here makes the line disappear.
        ratio("POST through ApiClient / direct", "BM_PostThroughApiClient/min_time:2.000/real_time",
            "BM_PostDirect/min_time:2.000/real_time", 1.10);
        // A target of 0 means that none is set, and just the ratio is printed.
        ratio("POST through ApiServices / direct", "BM_PostThroughApiServices/min_time:2.000/real_time",
            "BM_PostDirect/min_time:2.000/real_time", 0);
        ratio("cache hit / plain parse (200 KB)", "BM_CacheHit200KB", "BM_PlainParse200KB", 1.5);
        ratio("lessons with readers / plain parse", "BM_DecodeLessonsWithReaders", "BM_PlainParseLessons", 0);
    }

private:
    // Divides the time of a by that of b. With 2.4 against 2.0 and a target of 1.10 it prints
    // 1.200 and MISSED; a value equal to the target counts as met.
    void ratio(const char *label, const std::string &a, const std::string &b, double target)
    {
        // Checked with count first, because operator[] would add an entry for a missing name. A
        // filtered-out run therefore prints no line.
        if (!m_times.count(a) || !m_times.count(b) || m_times[b] <= 0)
            return;
        const double value = m_times[a] / m_times[b];
        if (target > 0)
            std::printf("%-40s %.3f (target <= %.2f: %s)\n", label, value, target, value <= target ? "met" : "MISSED");
        else
            std::printf("%-40s %.3f\n", label, value);
    }
    // Real time per iteration, in the unit each benchmark was registered with. Both runs of a pair
    // must use the same unit, or the ratio is wrong by that factor.
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin when constructed. No
    // display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    MemorySecureStore store;
    // The same token that the direct request sends in its Authorization header.
    store.entries.insert(QStringLiteral("currentToken"), QStringLiteral("bench-token"));
    // The secure store is a local of main and is replaced by an in-memory one, so the benchmark's
    // token does not go into the system's own store.
    SecureStore::setInstance(&store);
    installAppHooks();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Cleared before main returns, since store is about to be destroyed and the registered pointer
    // would be left dangling.
    SecureStore::setInstance(nullptr);
    Preferences::setInstance(nullptr);
    return 0;
}
