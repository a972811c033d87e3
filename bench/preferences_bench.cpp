// Set and get of small values through Preferences, beside the same operations done directly on
// SQLite with the same durability settings (WAL, synchronous=FULL, one transaction per set).
// Prints operations per second and the ratio Preferences / direct (target: at least 0.8).

#include "platform/storage/preferences.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// Points at the QTemporaryDir that lives in main. It must be set before a benchmark runs, because
// storePath uses it without a null check.
QTemporaryDir *g_dir = nullptr;

// The kind comes first and the size second, so 1000 keys of kind "prefs" give prefs-1000.sqlite.
// Separate names keep the Preferences and direct stores in different files.
QString storePath(int keys, const char *kind)
{
    // QLatin1String is needed because kind is a plain char pointer.
    return g_dir->filePath(QStringLiteral("%1-%2.sqlite").arg(QLatin1String(kind)).arg(keys));
}

// Lets SQLITE_OK, SQLITE_DONE and SQLITE_ROW pass, since a step that worked reports one of the
// last two. Other codes end the process, so a broken store cannot produce a rate that looks real.
void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::abort();
    }
}

// Fills a store with `keys` small string values in one transaction (setup, not measured).
void fill(const QString &path, int keys)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
    // Without the surrounding transaction each insert would commit by itself, and filling 100000
    // keys would take far longer.
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt *insert = nullptr;
    // The prefs table must exist by now, otherwise prepare fails and check aborts. The statement
    // is compiled once and reused for each key.
    check(sqlite3_prepare_v2(
              db, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, 4, ?)", -1, &insert, nullptr),
        db, "prepare");
    for (int i = 0; i < keys; ++i) {
        const std::string key = "key_" + std::to_string(i);
        // SQLITE_TRANSIENT makes SQLite take its own copy, because key is destroyed at the end of
        // the pass. The literal below outlives the statement, so SQLITE_STATIC is enough there.
        sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, "value", -1, SQLITE_STATIC);
        check(sqlite3_step(insert), db, "insert");
        // A statement that has been stepped must be reset before new values can be bound to it in
        // the next pass.
        sqlite3_reset(insert);
    }
    // Finalized before the close, because sqlite3_close refuses to close a connection that still
    // has open statements.
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

// A store with the Preferences schema and `keys` values, made once per size and kind.
QString prepared(int keys, const char *kind)
{
    const QString path = storePath(keys, kind);
    // The file's existence marks a store as ready, so the set and get benchmarks of one kind and
    // size share one file, and a benchmark function entered again does not refill it.
    if (!QFile::exists(path)) {
        {
            // Constructing Preferences creates the schema that fill inserts into. The inner braces
            // destroy the object first, so fill does not work beside a second open store.
            Preferences create(path);
        }
        fill(path, keys);
    }
    return path;
}

// The store is opened before the timed loop, so the rate covers building the key and setString but
// not the opening.
void BM_PreferencesSet(benchmark::State &state)
{
    const int keys = static_cast<int>(state.range(0));
    Preferences prefs(prepared(keys, "prefs"));
    int i = 0;
    for (auto _ : state) {
        // The keys go round in a circle: with 1000 keys, i = 999 gives key_999 and i = 1000 gives
        // key_0 again. Sets therefore replace existing rows and the table keeps its size.
        const QString key = QStringLiteral("key_%1").arg(i++ % keys);
        benchmark::DoNotOptimize(prefs.setString(key, QStringLiteral("value")));
    }
    // This call makes the library compute items_per_second, the counter that RatioReporter
    // collects.
    state.SetItemsProcessed(state.iterations());
}

// Reads the keys that fill wrote, key_0 up to key_(keys - 1), so lookups ask for rows that exist.
void BM_PreferencesGet(benchmark::State &state)
{
    const int keys = static_cast<int>(state.range(0));
    Preferences prefs(prepared(keys, "prefs"));
    int i = 0;
    for (auto _ : state) {
        const QString key = QStringLiteral("key_%1").arg(i++ % keys);
        benchmark::DoNotOptimize(prefs.getString(key));
    }
    state.SetItemsProcessed(state.iterations());
}

// One connection with both statements prepared up front, so the direct benchmarks pay for binding
// and stepping but not for compiling SQL in the loop.
struct Direct {
    sqlite3 *db = nullptr;
    sqlite3_stmt *upsert = nullptr;
    sqlite3_stmt *select = nullptr;

    explicit Direct(const QString &path)
    {
        check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
        check(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), db, "wal");
        // The synchronous setting belongs to the connection and is not stored in the file, so it
        // has to be given after each open. With FULL in WAL mode, a commit waits for the log to be
        // synced.
        check(sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db, "sync");
        check(sqlite3_prepare_v2(
                  db, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, 4, ?)", -1, &upsert, nullptr),
            db, "prepare");
        check(
            sqlite3_prepare_v2(db, "SELECT type, value FROM prefs WHERE key = ?", -1, &select, nullptr), db, "prepare");
    }
    // The statements go before the connection, as sqlite3_close requires.
    ~Direct()
    {
        sqlite3_finalize(upsert);
        sqlite3_finalize(select);
        sqlite3_close(db);
    }
};

// Each pass is a complete transaction, so the cost of a durable commit is part of each counted
// set.
void BM_DirectSet(benchmark::State &state)
{
    const int keys = static_cast<int>(state.range(0));
    Direct direct(prepared(keys, "direct"));
    int i = 0;
    for (auto _ : state) {
        // The same text a QString key becomes, built per operation as Preferences callers do.
        const std::string key = "key_" + std::to_string(i++ % keys);
        check(sqlite3_exec(direct.db, "BEGIN", nullptr, nullptr, nullptr), direct.db, "begin");
        sqlite3_bind_text(direct.upsert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(direct.upsert, 2, "value", -1, SQLITE_STATIC);
        check(sqlite3_step(direct.upsert), direct.db, "upsert");
        // Makes the statement ready for the next pass's bindings.
        sqlite3_reset(direct.upsert);
        // The commit is inside the timed loop on purpose: with synchronous=FULL this is where the
        // wait for the disk falls.
        check(sqlite3_exec(direct.db, "COMMIT", nullptr, nullptr, nullptr), direct.db, "commit");
    }
    state.SetItemsProcessed(state.iterations());
}

// A single SELECT needs no explicit transaction, so there is no BEGIN or COMMIT here.
void BM_DirectGet(benchmark::State &state)
{
    const int keys = static_cast<int>(state.range(0));
    Direct direct(prepared(keys, "direct"));
    int i = 0;
    for (auto _ : state) {
        const std::string key = "key_" + std::to_string(i++ % keys);
        sqlite3_bind_text(direct.select, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        // Column 1 is value, since the query selects type and then value. The returned pointer is
        // valid only until the statement is reset, so it is used before that.
        if (sqlite3_step(direct.select) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_text(direct.select, 1));
        // Ends the read and frees the statement for the next key.
        sqlite3_reset(direct.select);
    }
    state.SetItemsProcessed(state.iterations());
}

// MinTime and UseRealTime add "/min_time:1.000/real_time" to the run's name, and main looks the
// rates up by that full name. Real time is used so that waiting for the disk counts, which CPU
// time would leave out.
BENCHMARK(BM_PreferencesSet)->Arg(1000)->Arg(100000)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_DirectSet)->Arg(1000)->Arg(100000)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_PreferencesGet)->Arg(1000)->Arg(100000)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_DirectGet)->Arg(1000)->Arg(100000)->MinTime(1.0)->UseRealTime();

// Keeps each run's rate so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // The base class prints the usual table row first; the loop below just picks out the rate.
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (it != run.counters.end())
                rates[run.benchmark_name()] = it->second.value;
        }
    }
    // Keyed by full run name, for example BM_PreferencesSet/1000/min_time:1.000/real_time.
    std::map<std::string, double> rates;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Set before the benchmarks run. Since dir is a local of main, the folder outlives them and is
    // removed when main returns.
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-10s %8s %14s %14s %7s\n", "operation", "keys", "prefs ops/s", "direct ops/s", "ratio");
    for (const char *op : { "Set", "Get" }) {
        for (const char *keys : { "1000", "100000" }) {
            // Must match the registered arguments and options exactly; changing a size or MinTime
            // above means changing this too.
            const std::string suffix = std::string(op) + "/" + keys + "/min_time:1.000/real_time";
            // The map's operator[] gives 0 for a run that did not take place, for example one
            // filtered out on the command line.
            const double prefs = reporter.rates["BM_Preferences" + suffix];
            const double direct = reporter.rates["BM_Direct" + suffix];
            // A missing direct rate prints 0.00 instead of dividing by zero. With 9000 and 10000
            // operations per second the ratio is 0.90.
            std::printf("%-10s %8s %14.0f %14.0f %7.2f\n", op, keys, prefs, direct, direct > 0 ? prefs / direct : 0.0);
        }
    }
    benchmark::Shutdown();
    return 0;
}
