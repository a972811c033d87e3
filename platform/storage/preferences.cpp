#include "preferences.h"

#include "standard_folders.h"

#include "platform/async/off_thread.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr int kSchemaVersion = 1;

// SQLite's primary result codes that decide what happens to a file that does not open.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

// How a value is kept: one row per key with its type, so a read of another type answers absent.
enum class ValueType : int { Bool = 1, Int = 2, Double = 3, String = 4, StringList = 5 };

Preferences *g_installed = nullptr;

QString nextConnectionName()
{
    static std::atomic<quint64> counter { 0 };
    return QStringLiteral("kestovar_preferences_%1").arg(counter.fetch_add(1));
}

} // namespace

// A value made from data handed over with it, once, by whichever thread needs it first: the writer
// when its turn comes, or a read that comes earlier (which then waits at most for the writer's own
// making of it to end).
class MadeText
{
public:
    explicit MadeText(std::function<QString()> make)
        : m_make(std::move(make))
    { }

    bool isMade() const { return m_made.load(std::memory_order_acquire); }

    const QString &text()
    {
        std::call_once(m_once, [this] {
            try {
                m_text = m_make();
            } catch (const std::exception &error) {
                qDebug().noquote() << "[Preferences] value could not be made:" << error.what();
            }
            if (m_text.isNull())
                m_text = QString(QLatin1String(""));
            m_make = nullptr; // its data goes here, on the thread that made the value
            m_made.store(true, std::memory_order_release);
        });
        return m_text;
    }

private:
    std::once_flag m_once;
    std::atomic<bool> m_made { false };
    std::function<QString()> m_make;
    QString m_text;
};

// Writes changes handed over by the GUI thread through a connection of its own, one at a time in
// the order they came. Started on the first background change (nothing at start-up).
class BackgroundWriter
{
public:
    struct Job {
        QString key;
        std::optional<QString> value; // none: remove (unless made)
        std::shared_ptr<MadeText> made;
    };

    BackgroundWriter(const QString &path, const QString &connectionName, int busyWaitMs)
        : m_path(path)
        , m_connectionName(connectionName)
        , m_busyWaitMs(busyWaitMs)
        , m_thread([this] { run(); })
    { }

    ~BackgroundWriter()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join(); // after the last job
    }

    void push(Job job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

    void waitUntilIdle()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
    }

private:
    void run()
    {
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
            database.setDatabaseName(m_path);
            database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyWaitMs));
            bool open = database.open();
            QSqlQuery write(database);
            QSqlQuery remove(database);
            if (open) {
                QSqlQuery pragma(database);
                open = pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"))
                    && write.prepare(QStringLiteral("INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, ?, ?)"))
                    && remove.prepare(QStringLiteral("DELETE FROM prefs WHERE key = ?"));
            }
            if (!open)
                qDebug().noquote() << "[Preferences] background writer unavailable:" << database.lastError().text();
            while (true) {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
                if (m_jobs.empty())
                    break; // stopped, nothing left
                Job job = std::move(m_jobs.front());
                m_jobs.pop_front();
                m_busy = true;
                lock.unlock();
                if (open) {
                    if (job.made)
                        job.value = job.made->text();
                    QSqlQuery &query = job.value ? write : remove;
                    query.bindValue(0, job.key);
                    if (job.value) {
                        query.bindValue(1, static_cast<int>(ValueType::String));
                        query.bindValue(2, *job.value);
                    }
                    // The value stays in memory for this run either way.
                    if (!query.exec())
                        qDebug().noquote() << "[Preferences] background write failed:" << query.lastError().text();
                    query.finish();
                }
                lock.lock();
                m_busy = false;
                if (m_jobs.empty())
                    m_idle.notify_all();
            }
            write = QSqlQuery();
            remove = QSqlQuery();
            database.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
        std::lock_guard lock(m_mutex);
        m_idle.notify_all();
    }

    const QString m_path;
    const QString m_connectionName;
    const int m_busyWaitMs;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread; // last: starts once the members above exist
};

struct Preferences::Private {
    QString path;
    QString connectionName;
    int busyWaitMs = 0;
    // False once the file cannot be written: values then live in the cache for this run.
    bool persistent = true;

    struct Entry {
        ValueType type;
        QVariant value;
        bool loaded = true; // false: a large value still on disk only
        std::shared_ptr<MadeText> made; // set: a text not made yet, value empty until then
    };
    // Every key of the store with its small values, loaded at open and kept in step with each
    // write (the process owns the file): reads never wait for the disk. Large values (cached
    // responses) are read when first asked for.
    mutable QHash<QString, Entry> cache;
    static constexpr int preloadLimit = 4096;

    // A cached reply's text is tens of megabytes, and the data a text not made yet is made from is
    // a tree of millions of nodes: freeing either would stall the window, so a pool thread does it.
    static void dropOffThread(Entry old)
    {
        const bool large = old.made
            || (old.value.metaType() == QMetaType::fromType<QString>()
                && static_cast<const QString *>(old.value.constData())->size() > preloadLimit);
        if (large)
            freeOffThread(std::move(old));
    }

    void put(const QString &key, Entry entry)
    {
        const auto held = cache.find(key);
        if (held == cache.end())
            cache.insert(key, std::move(entry));
        else
            dropOffThread(std::exchange(*held, std::move(entry)));
    }

    void drop(const QString &key)
    {
        const auto held = cache.find(key);
        if (held == cache.end())
            return;
        Entry old = std::move(*held);
        cache.erase(held);
        dropOffThread(std::move(old));
    }

    // Every key with its type, its value when small, and whether it was small.
    static QString preloadQuery()
    {
        return QStringLiteral("SELECT key, type, CASE WHEN length(value) <= %1 THEN value END, "
                              "length(value) <= %1 OR value IS NULL FROM prefs")
            .arg(preloadLimit);
    }

    void preload()
    {
        QSqlQuery query(database);
        query.setForwardOnly(true);
        if (!query.exec(preloadQuery())) {
            qDebug().noquote() << "[Preferences] load failed:" << query.lastError().text();
            return;
        }
        while (query.next()) {
            const bool small = query.value(3).toBool();
            cache.insert(query.value(0).toString(),
                Entry { static_cast<ValueType>(query.value(1).toInt()), small ? query.value(2) : QVariant(), small,
                    nullptr });
        }
    }

    std::unique_ptr<BackgroundWriter> writer;
    // Writes the queued background changes before the program ends.
    QObject quitGuard;

    BackgroundWriter &backgroundWriter()
    {
        if (!writer) {
            writer = std::make_unique<BackgroundWriter>(path, connectionName + QStringLiteral("_writer"), busyWaitMs);
            if (auto *application = QCoreApplication::instance())
                QObject::connect(application, &QCoreApplication::aboutToQuit, &quitGuard, [this] { flushWriter(); });
        }
        return *writer;
    }

    void flushWriter()
    {
        if (writer)
            writer->waitUntilIdle();
    }

    // Kept open and prepared once: looking the connection up and preparing per call costs more
    // than the statement itself.
    QSqlDatabase database;
    std::unique_ptr<QSqlQuery> readQuery;
    std::unique_ptr<QSqlQuery> writeQuery;
    std::unique_ptr<QSqlQuery> removeQuery;
    QSqlError lastError;

    QSqlDatabase db() const { return database; }

    bool prepareStatements()
    {
        readQuery = std::make_unique<QSqlQuery>(database);
        writeQuery = std::make_unique<QSqlQuery>(database);
        removeQuery = std::make_unique<QSqlQuery>(database);
        const auto prepare = [this](QSqlQuery &query, const QString &sql) {
            if (query.prepare(sql))
                return true;
            lastError = query.lastError();
            return false;
        };
        return prepare(*readQuery, QStringLiteral("SELECT type, value FROM prefs WHERE key = ?"))
            && prepare(*writeQuery, QStringLiteral("INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, ?, ?)"))
            && prepare(*removeQuery, QStringLiteral("DELETE FROM prefs WHERE key = ?"));
    }

    bool exec(QSqlQuery &query, const char *what) const
    {
        if (query.exec())
            return true;
        qDebug().noquote() << "[Preferences]" << what << "failed:" << query.lastError().text();
        return false;
    }

    // Opens the file and checks it. Only a file SQLite reports as damaged, or whose contents are not
    // ours, counts as damaged; a file another program holds locked is fine, just not ours for now.
    enum class OpenResult { Ok, Damaged, NewerVersion, Busy, Unavailable };

    OpenResult failure(const QSqlError &error)
    {
        lastError = error;
        switch (error.nativeErrorCode().toInt() & 0xff) {
        case kSqliteBusy:
        case kSqliteLocked:
            return OpenResult::Busy;
        case kSqliteCorrupt:
        case kSqliteNotADatabase:
            return OpenResult::Damaged;
        default:
            return OpenResult::Unavailable;
        }
    }

    OpenResult openAndCheck()
    {
        database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        database.setDatabaseName(path);
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyWaitMs));
        if (!database.open())
            return failure(database.lastError());
        QSqlQuery query(db());
        const auto run = [&query](const QString &sql) { return query.exec(sql); };
        // The first statement that reads the file tells a broken or foreign file apart.
        if (!run(QStringLiteral("PRAGMA journal_mode=WAL")))
            return failure(query.lastError());
        if (!query.next() || query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
            lastError = QSqlError(QStringLiteral("no write-ahead journal here"), {}, QSqlError::ConnectionError);
            return OpenResult::Unavailable;
        }
        if (!run(QStringLiteral("PRAGMA synchronous=FULL")))
            return failure(query.lastError());
        if (!run(QStringLiteral("PRAGMA quick_check")))
            return failure(query.lastError());
        if (!query.next() || query.value(0).toString() != QLatin1String("ok"))
            return OpenResult::Damaged;
        if (!run(QStringLiteral("CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value INTEGER NOT NULL)"))
            || !run(
                QStringLiteral("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, type INTEGER NOT NULL, value)"))
            || !run(QStringLiteral("SELECT value FROM meta WHERE name = 'schema_version'")))
            return failure(query.lastError());
        if (query.next()) {
            bool isInt = false;
            const int version = query.value(0).toInt(&isInt);
            if (!isInt)
                return OpenResult::Damaged;
            if (version > kSchemaVersion)
                return OpenResult::NewerVersion;
        } else if (!run(QStringLiteral("INSERT INTO meta (name, value) VALUES ('schema_version', %1)")
                            .arg(kSchemaVersion))) {
            return failure(query.lastError());
        }
        if (!prepareStatements())
            return failure(lastError);
        return OpenResult::Ok;
    }

    // From here on values live in memory for this run only; said once.
    void keepInMemory(const QString &reason)
    {
        if (!persistent)
            return;
        persistent = false;
        qDebug().noquote() << "[Preferences]" << reason << "- settings are kept for this run only";
    }

    void closeConnection()
    {
        readQuery.reset();
        writeQuery.reset();
        removeQuery.reset();
        if (database.isValid())
            database.close();
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
    }

    // Moves the file and its journal aside so a fresh store can start; the old data stays for
    // inspection.
    QString moveAside()
    {
        const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        const QString target = path + QStringLiteral(".unusable-") + stamp;
        QFile::rename(path, target);
        for (const char *suffix : { "-wal", "-shm" }) {
            const QString side = path + QLatin1String(suffix);
            if (QFile::exists(side) && !QFile::rename(side, target + QLatin1String(suffix)))
                QFile::remove(side);
        }
        return target;
    }

    std::optional<Entry> read(const QString &key) const
    {
        const auto cached = cache.find(key);
        if (cached == cache.end())
            return std::nullopt;
        if (cached->made) {
            cached->value = QVariant(cached->made->text());
            cached->made.reset();
        }
        if (cached->loaded)
            return *cached;
        QSqlQuery &query = *readQuery;
        query.bindValue(0, key);
        if (!exec(query, "read"))
            return std::nullopt;
        std::optional<Entry> entry;
        if (query.next())
            entry = Entry { static_cast<ValueType>(query.value(0).toInt()), query.value(1), true, nullptr };
        query.finish();
        if (entry)
            *cached = *entry;
        else
            cache.erase(cached);
        return entry;
    }

    std::optional<QString> readStart(const QString &key, qsizetype length) const
    {
        const auto cached = cache.constFind(key);
        if (cached == cache.cend() || cached->type != ValueType::String)
            return std::nullopt;
        if (cached->made)
            return cached->made->isMade() ? std::optional(cached->made->text().left(length)) : std::nullopt;
        if (cached->loaded)
            return cached->value.toString().left(length);
        QSqlQuery query(database);
        query.setForwardOnly(true);
        if (!query.prepare(QStringLiteral("SELECT substr(value, 1, ?) FROM prefs WHERE key = ?")))
            return std::nullopt;
        query.bindValue(0, length);
        query.bindValue(1, key);
        if (!exec(query, "read") || !query.next())
            return std::nullopt;
        return query.value(0).toString();
    }

    // Runs one change in its own transaction: on disk when the commit returns. A file that stays
    // locked past the busy wait turns the store to memory rather than stall every later change.
    template <typename Change> bool change(const char *what, Change &&run)
    {
        if (!persistent)
            return true;
        // Background changes asked for earlier reach the file first.
        flushWriter();
        if (database.transaction()) {
            const bool done = run() && database.commit();
            if (done)
                return true;
            lastError = database.lastError().isValid() ? database.lastError() : lastError;
            database.rollback();
        } else {
            lastError = database.lastError();
        }
        if (failure(lastError) == OpenResult::Busy) {
            keepInMemory(QStringLiteral("store is locked by another program"));
            return true;
        }
        qDebug().noquote() << "[Preferences]" << what << "failed:" << lastError.text();
        return false;
    }

    bool runPrepared(QSqlQuery &query)
    {
        const bool done = query.exec();
        if (!done)
            lastError = query.lastError();
        query.finish();
        return done;
    }

    bool write(const QString &key, ValueType type, const QVariant &value)
    {
        const bool kept = change("write", [&] {
            writeQuery->bindValue(0, key);
            writeQuery->bindValue(1, static_cast<int>(type));
            writeQuery->bindValue(2, value);
            return runPrepared(*writeQuery);
        });
        if (kept)
            put(key, Entry { type, value, true, nullptr });
        return kept;
    }
};

Preferences::Preferences(const QString &databasePath, std::chrono::milliseconds busyWait)
    : d(std::make_unique<Private>())
{
    d->path = databasePath;
    d->connectionName = nextConnectionName();
    d->busyWaitMs = static_cast<int>(busyWait.count());
    QDir().mkpath(QFileInfo(databasePath).absolutePath());

    auto result = d->openAndCheck();
    if (result == Private::OpenResult::Damaged || result == Private::OpenResult::NewerVersion) {
        d->closeConnection();
        const QString movedTo = d->moveAside();
        qDebug().noquote() << "[Preferences]"
                           << (result == Private::OpenResult::NewerVersion ? "store from a newer version"
                                                                           : "store unreadable")
                           << "moved aside to" << QFileInfo(movedTo).fileName() << "and started fresh";
        result = d->openAndCheck();
    }
    if (result == Private::OpenResult::Ok) {
        d->preload();
        return;
    }
    d->closeConnection();
    // A locked or unavailable file is left as it is: the values in it come back on a later start.
    d->keepInMemory(result == Private::OpenResult::Busy
            ? QStringLiteral("store is locked by another program")
            : QStringLiteral("store cannot be opened (%1)").arg(d->lastError.text()));
}

Preferences::~Preferences()
{
    d->writer.reset(); // writes what is queued, then closes its connection
    d->closeConnection();
}

std::optional<bool> Preferences::getBool(const QString &key) const
{
    const auto entry = d->read(key);
    if (!entry || entry->type != ValueType::Bool)
        return std::nullopt;
    return entry->value.toLongLong() != 0;
}

std::optional<qint64> Preferences::getInt(const QString &key) const
{
    const auto entry = d->read(key);
    if (!entry || entry->type != ValueType::Int)
        return std::nullopt;
    return entry->value.toLongLong();
}

std::optional<double> Preferences::getDouble(const QString &key) const
{
    const auto entry = d->read(key);
    if (!entry || entry->type != ValueType::Double)
        return std::nullopt;
    return entry->value.toDouble();
}

std::optional<QString> Preferences::getString(const QString &key) const
{
    const auto entry = d->read(key);
    if (!entry || entry->type != ValueType::String)
        return std::nullopt;
    return entry->value.toString();
}

std::optional<QString> Preferences::getStringStart(const QString &key, qsizetype length) const
{
    return d->readStart(key, length);
}

std::function<QString()> Preferences::getStringAnywhere(const QString &key, bool *ready) const
{
    const auto cached = d->cache.constFind(key);
    if (cached != d->cache.cend() && cached->type == ValueType::String && cached->made && !cached->made->isMade()) {
        if (ready)
            *ready = false;
        return [made = cached->made] { return made->text(); };
    }
    if (ready)
        *ready = true;
    std::optional<QString> value = getString(key);
    if (!value)
        return nullptr;
    return [value = std::move(*value)] { return value; };
}

std::optional<QStringList> Preferences::getStringList(const QString &key) const
{
    const auto entry = d->read(key);
    if (!entry || entry->type != ValueType::StringList)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(entry->value.toString().toUtf8());
    if (!doc.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &item : doc.array()) {
        if (!item.isString())
            return std::nullopt;
        list << item.toString();
    }
    return list;
}

bool Preferences::setBool(const QString &key, bool value)
{
    return d->write(key, ValueType::Bool, QVariant(static_cast<qlonglong>(value ? 1 : 0)));
}

bool Preferences::setInt(const QString &key, qint64 value)
{
    return d->write(key, ValueType::Int, QVariant(static_cast<qlonglong>(value)));
}

bool Preferences::setDouble(const QString &key, double value)
{
    return d->write(key, ValueType::Double, QVariant(value));
}

bool Preferences::setString(const QString &key, const QString &value)
{
    // A null QString would be stored as SQL NULL; keep the empty text.
    return d->write(key, ValueType::String, QVariant(value.isNull() ? QString(QLatin1String("")) : value));
}

bool Preferences::setStringList(const QString &key, const QStringList &value)
{
    const QByteArray text = QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact);
    return d->write(key, ValueType::StringList, QVariant(QString::fromUtf8(text)));
}

void Preferences::setStringInBackground(const QString &key, const QString &value)
{
    const QString text = value.isNull() ? QString(QLatin1String("")) : value;
    d->put(key, Private::Entry { ValueType::String, QVariant(text), true, nullptr });
    if (d->persistent)
        d->backgroundWriter().push({ key, text, nullptr });
}

void Preferences::setStringMadeInBackground(const QString &key, std::function<QString()> make)
{
    auto made = std::make_shared<MadeText>(std::move(make));
    d->put(key, Private::Entry { ValueType::String, QVariant(), true, made });
    if (d->persistent)
        d->backgroundWriter().push({ key, std::nullopt, std::move(made) });
}

void Preferences::removeInBackground(const QString &key)
{
    d->drop(key);
    if (d->persistent)
        d->backgroundWriter().push({ key, std::nullopt, nullptr });
}

void Preferences::flushBackgroundWrites()
{
    d->flushWriter();
}

bool Preferences::contains(const QString &key) const
{
    return d->cache.contains(key);
}

bool Preferences::remove(const QString &key)
{
    const bool removed = d->change("remove", [&] {
        d->removeQuery->bindValue(0, key);
        return d->runPrepared(*d->removeQuery);
    });
    if (removed)
        d->drop(key);
    return removed;
}

QStringList Preferences::keys(const QString &prefix) const
{
    QStringList result;
    for (auto it = d->cache.cbegin(); it != d->cache.cend(); ++it) {
        if (it.key().startsWith(prefix))
            result << it.key();
    }
    return result;
}

bool Preferences::clear()
{
    const bool cleared = d->change("clear", [&] {
        QSqlQuery query(d->db());
        query.prepare(QStringLiteral("DELETE FROM prefs"));
        return d->runPrepared(query);
    });
    if (cleared)
        freeOffThread(std::exchange(d->cache, {}));
    return cleared;
}

namespace {

QString defaultStorePath()
{
    return QDir(StandardFolders::appSupport()).filePath(QStringLiteral("preferences.sqlite"));
}

std::atomic<bool> g_defaultOpen { false };

QFuture<void> &defaultStorePreparing()
{
    static QFuture<void> preparing;
    return preparing;
}

} // namespace

Preferences &Preferences::instance()
{
    if (g_installed)
        return *g_installed;
    // Never destroyed: every write is already on disk, and the SQL driver may be gone at exit.
    static Preferences *store = [] {
        // One connection opens at a time: the driver's first load is not shared between threads.
        defaultStorePreparing().waitForFinished();
        auto *opened = new Preferences(defaultStorePath());
        g_defaultOpen = true;
        return opened;
    }();
    return *store;
}

QFuture<void> Preferences::prepareInstance()
{
    if (g_installed || g_defaultOpen)
        return QtFuture::makeReadyFuture();
    static std::once_flag once;
    // Loading the driver plug-in and SQLite, and the first read of the file, are most of an open's
    // cost; a read-only connection of its own does both, reading what the store's open reads, without
    // touching what the store will check.
    const auto readOnce = [](const QString &path) {
        const QString connectionName = nextConnectionName() + QStringLiteral("_prepare");
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
            database.setDatabaseName(path);
            database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (QFileInfo::exists(path) && database.open()) {
                QSqlQuery query(database);
                query.setForwardOnly(true);
                if (query.exec(Private::preloadQuery())) {
                    while (query.next()) { }
                }
            }
            database.close();
        }
        QSqlDatabase::removeDatabase(connectionName);
    };
    std::call_once(once, [&readOnce] { defaultStorePreparing() = startOffThread(OffThreadPool::work(), readOnce, defaultStorePath()); });
    return defaultStorePreparing();
}

void Preferences::setInstance(Preferences *preferences)
{
    g_installed = preferences;
}
