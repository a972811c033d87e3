/*
 * Keeps secret texts by key behind one asynchronous interface, in the system keychain or in
 * memory, with a layer that remembers known entries. By default a read is answered from that
 * layer, else joins a read of the same key under way, else starts a keychain job. Changes pass
 * through the layer to the keychain, which also keeps a list of its keys so that clearAll can find
 * them. State can change at every co_await: the layer detects this with change numbers, the
 * keychain store prevents it by running changes in turns. No mutex guards this state, so a store's
 * calls belong on one thread.
 */
#include "secure_store.h"

#include "platform/async/completer.h"
#include "platform/async/timeout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <deque>

#include <qt6keychain/keychain.h>

namespace {

// Not owned; null means the default store.
SecureStore *g_installed = nullptr;

struct JobResult {
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString value;
};

// Starts a keychain job and waits for its end without blocking the event loop.
QCoro::Task<JobResult> runJob(QKeychain::Job *job)
{
    Completer<JobResult> done;
    // The job deletes itself after it finishes, so callers only create it, and the handler below
    // must copy out whatever is needed.
    job->setAutoDelete(true);
    // Without a usable keychain the job then fails, rather than keep the secret in plain text.
    job->setInsecureFallback(false);
    // Connected before start(), so the end of the job cannot be missed.
    QObject::connect(job, &QKeychain::Job::finished, job, [done](QKeychain::Job *finished) {
        JobResult result;
        result.error = finished->error();
        result.errorText = finished->errorString();
        // Only a read job carries text; for writes and deletions the value stays empty.
        if (auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
            result.value = reader->textData();
        done.complete(result);
    });
    job->start();
    auto futureTask = done.future();
    co_return co_await std::move(futureTask);
}

[[noreturn]] void throwFailure(const char *what, const JobResult &result)
{
    // The message names the operation and the keychain's error text, but adds neither key nor
    // value.
    throw SecureStoreError(
        QStringLiteral("Secure store %1 failed: %2").arg(QLatin1String(what), result.errorText).toStdString());
}

// Text that is not a JSON array gives an empty list, and items that are not strings are skipped.
QStringList parseIndex(const QString &text)
{
    QStringList keys;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    for (const QJsonValue &item : doc.array()) {
        if (item.isString())
            keys << item.toString();
    }
    return keys;
}

} // namespace

SecureStore &SecureStore::instance()
{
    // Checked before the statics below, so a test that installs its store first never creates the
    // keychain one.
    if (g_installed)
        return *g_installed;
    // Made once and kept to the end: the held entries live as long as the process.
    static KeychainSecureStore *keyring = new KeychainSecureStore();
    static SecureStore *store = new HeldSecureStore(*keyring);
    return *store;
}

void SecureStore::setInstance(SecureStore *store)
{
    g_installed = store;
}

// ---- MemorySecureStore

namespace {

// Common start of the memory operations. The order matters: failure points into the store, so it
// is read only after alive, which this coroutine shares, says the store still exists. Being read
// after the delay, a failure set during the wait counts as well.
QCoro::Task<> memoryPrelude(int delayMs, std::shared_ptr<bool> alive, const std::optional<QString> *failure)
{
    if (delayMs > 0) {
        auto delayTask = delay(std::chrono::milliseconds(delayMs));
        co_await std::move(delayTask);
    }
    if (!*alive)
        throw SecureStoreError("The secure store was closed.");
    if (*failure)
        throw SecureStoreError((*failure)->toStdString());
}

} // namespace

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    // Counted before the wait, so reads that fail or find nothing count too.
    ++reads;
    auto memoryPreludeTask = memoryPrelude(delayMs, m_alive, &failWith);
    co_await std::move(memoryPreludeTask);
    const auto found = entries.constFind(key);
    if (found == entries.constEnd())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    auto memoryPreludeTask = memoryPrelude(delayMs, m_alive, &failWith);
    co_await std::move(memoryPreludeTask);
    // Reached only when the prelude did not throw, so a failed write leaves the entries as they
    // were.
    entries.insert(key, value);
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    auto memoryPreludeTask = memoryPrelude(delayMs, m_alive, &failWith);
    co_await std::move(memoryPreludeTask);
    entries.remove(key);
}

QCoro::Task<> MemorySecureStore::clearAll()
{
    auto memoryPreludeTask = memoryPrelude(delayMs, m_alive, &failWith);
    co_await std::move(memoryPreludeTask);
    entries.clear();
}

// ---- HeldSecureStore

struct HeldSecureStore::Private {
    // Not owned; it must outlive this store and the operations still running on it.
    SecureStore *backing = nullptr;
    // What is known of each entry: its value, or none when it is known to be absent.
    QHash<QString, std::optional<QString>> held;
    // A change counter: every write, removal or clear takes the next number, so a read or write can
    // tell whether a change of its entry began after it did.
    quint64 changes = 0;
    // The number of the latest write or removal of each key; a key without one counts as 0.
    QHash<QString, quint64> lastChange;
    quint64 lastClear = 0;
    // Set when that clear ended well: every entry not changed since is known to be absent.
    bool clearedAll = false;
    // A read of the backing store under way, with the readers that joined it.
    struct Flight {
        quint64 since = 0;
        std::vector<Completer<std::optional<QString>>> joined;
    };
    // Taking a flight out of here only stops new readers from joining; the read that began it
    // still holds it and answers those who joined.
    QHash<QString, std::shared_ptr<Flight>> flights;

    // The latest change that touched the key, its own or a clear: written as 3 and cleared as 5
    // gives 5, written again as 6 gives 6.
    quint64 changedAt(const QString &key) const { return std::max(lastChange.value(key, 0), lastClear); }

    // Forgets the entry before the change reaches the backing store, and answers the change's number.
    quint64 beginChange(const QString &key)
    {
        // Dropping the flight as well makes a read that starts after this change ask the backing
        // store anew, instead of joining one that may carry the old value.
        held.remove(key);
        flights.remove(key);
        lastChange.insert(key, ++changes);
        return changes;
    }
};

HeldSecureStore::HeldSecureStore(SecureStore &backing)
    : d(std::make_shared<Private>())
{
    d->backing = &backing;
}

HeldSecureStore::~HeldSecureStore() = default;

QCoro::Task<std::optional<QString>> HeldSecureStore::read(QString key)
{
    // The coroutine's own share of the state keeps it alive across the waits, even when the store
    // object is destroyed meanwhile.
    auto self = d;
    if (const auto known = self->held.constFind(key); known != self->held.cend()) {
        // A copy: the held value stays.
        std::optional<QString> value = *known;
        co_return value;
    }
    // Equal numbers mean that nothing touched the key after the clear. With the clear as 5 and a
    // write of the key begun as 6, the backing store is asked instead.
    if (self->clearedAll && self->changedAt(key) == self->lastClear)
        co_return std::nullopt;
    if (const auto flight = self->flights.value(key); flight && flight->since == self->changedAt(key)) {
        Completer<std::optional<QString>> joined;
        flight->joined.push_back(joined);
        auto answer = joined.future();
        co_return co_await std::move(answer);
    }
    auto flight = std::make_shared<Private::Flight>();
    flight->since = self->changedAt(key);
    // Entered before the backing read starts, so that other reads of the key can join during the
    // wait.
    self->flights.insert(key, flight);
    std::optional<QString> value;
    try {
        auto reading = self->backing->read(key);
        value = co_await std::move(reading);
    } catch (...) {
        // A failed read holds nothing: the next read asks the backing store again.
        if (self->flights.value(key) == flight)
            self->flights.remove(key);
        // Joined readers wait on this read alone, so failure has to reach them as success does, or
        // they would never resume.
        for (const auto &joined : flight->joined)
            joined.fail(std::current_exception());
        throw;
    }
    if (self->flights.value(key) == flight)
        self->flights.remove(key);
    // Held only when no change of the entry began meanwhile: that change decides what is held.
    if (flight->since == self->changedAt(key))
        self->held.insert(key, value);
    for (const auto &joined : flight->joined)
        joined.complete(value);
    co_return value;
}

QCoro::Task<> HeldSecureStore::write(QString key, QString value)
{
    auto self = d;
    const quint64 change = self->beginChange(key);
    auto writing = self->backing->write(key, value);
    co_await std::move(writing);
    // Of two overlapping writes numbered 7 and 8, only 8 may hold its value, whichever ends last.
    // A failed write throws before this point and leaves nothing held, so the next read asks the
    // backing store.
    if (self->changedAt(key) == change)
        self->held.insert(key, value);
}

QCoro::Task<> HeldSecureStore::remove(QString key)
{
    auto self = d;
    const quint64 change = self->beginChange(key);
    auto removing = self->backing->remove(key);
    co_await std::move(removing);
    // Holding none records the absence, so the next read needs no keychain job.
    if (self->changedAt(key) == change)
        self->held.insert(key, std::nullopt);
}

QCoro::Task<> HeldSecureStore::clearAll()
{
    auto self = d;
    self->held.clear();
    self->flights.clear();
    // Stays false until the backing store has cleared, so after a failure reads go back to asking
    // it.
    self->clearedAll = false;
    const quint64 change = ++self->changes;
    self->lastClear = change;
    auto clearing = self->backing->clearAll();
    co_await std::move(clearing);
    // When another clear has begun meanwhile, its own result decides.
    if (self->lastClear == change)
        self->clearedAll = true;
}

// ---- KeychainSecureStore

struct KeychainSecureStore::Private {
    QString service;
    // Changes of the key list run one after another, so two writes never drop each other's key.
    bool busy = false;
    std::deque<std::coroutine_handle<>> waiting;

    // Awaiting this takes a free turn at once without suspending; otherwise the coroutine queues
    // and is resumed in order of arrival. Each turn taken must be ended once, which TurnGuard
    // does.
    auto takeTurn()
    {
        struct Awaiter {
            Private *p;
            bool await_ready() const noexcept
            {
                if (p->busy)
                    return false;
                p->busy = true;
                return true;
            }
            void await_suspend(std::coroutine_handle<> handle) { p->waiting.push_back(handle); }
            void await_resume() const noexcept { }
        };
        return Awaiter { this };
    }

    // Ends a turn however the operation leaves.
    struct TurnGuard {
        Private *p;
        // Runs on an exception too; a turn left open would keep all later changes waiting.
        ~TurnGuard() { p->endTurn(); }
    };

    // Hands the turn to the next waiter on the next turn of the event loop.
    void endTurn()
    {
        if (waiting.empty()) {
            busy = false;
            return;
        }
        // busy stays true during the handover, so a change that arrives before the timer fires
        // queues up instead of slipping in ahead of the next waiter.
        const std::coroutine_handle<> next = waiting.front();
        waiting.pop_front();
        // Resuming from the event loop keeps the next operation from running nested inside the
        // destructor that ends this one.
        QTimer::singleShot(0, [next] { next.resume(); });
    }

    QCoro::Task<JobResult> readEntry(QString key)
    {
        auto *job = new QKeychain::ReadPasswordJob(service);
        job->setKey(key);
        auto runJobTask = runJob(job);
        co_return co_await std::move(runJobTask);
    }

    QCoro::Task<JobResult> writeEntry(QString key, QString value)
    {
        auto *job = new QKeychain::WritePasswordJob(service);
        job->setKey(key);
        job->setTextData(value);
        auto runJobTask = runJob(job);
        co_return co_await std::move(runJobTask);
    }

    QCoro::Task<JobResult> deleteEntry(QString key)
    {
        auto *job = new QKeychain::DeletePasswordJob(service);
        job->setKey(key);
        auto runJobTask = runJob(job);
        co_return co_await std::move(runJobTask);
    }

    QCoro::Task<QStringList> readIndex()
    {
        const QString key = QString::fromLatin1(indexKey);
        auto readEntryTask = readEntry(key);
        const JobResult result = co_await std::move(readEntryTask);
        if (result.error == QKeychain::EntryNotFound)
            co_return QStringList();
        // A failed read must not pass for an empty list, or the next write would replace the whole
        // list with its one key.
        if (result.error != QKeychain::NoError)
            throwFailure("read", result);
        co_return parseIndex(result.value);
    }

    QCoro::Task<> writeIndex(QStringList keys)
    {
        // An empty list is stored as no entry at all, which readIndex reads back as empty; an
        // entry already absent is no error.
        if (keys.isEmpty()) {
            const QString key = QString::fromLatin1(indexKey);
            auto deleteEntryTask = deleteEntry(key);
            const JobResult result = co_await std::move(deleteEntryTask);
            if (result.error != QKeychain::NoError && result.error != QKeychain::EntryNotFound)
                throwFailure("delete", result);
            co_return;
        }
        const QString text
            = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact));
        const QString key = QString::fromLatin1(indexKey);
        auto writeEntryTask = writeEntry(key, text);
        const JobResult result = co_await std::move(writeEntryTask);
        if (result.error != QKeychain::NoError)
            throwFailure("write", result);
    }
};

KeychainSecureStore::KeychainSecureStore(QString service)
    : d(std::make_shared<Private>())
{
    d->service = std::move(service);
}

KeychainSecureStore::~KeychainSecureStore() = default;

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto self = d;
    // Takes no turn, since a read leaves the key list alone.
    auto readEntryTask = self->readEntry(key);
    const JobResult result = co_await std::move(readEntryTask);
    if (result.error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (result.error != QKeychain::NoError)
        throwFailure("read", result);
    co_return result.value;
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    auto self = d;
    auto takeTurnTask = self->takeTurn();
    co_await std::move(takeTurnTask);
    // Made only once the turn is held, and declared after self, so it is destroyed first and the
    // state it points to still exists.
    Private::TurnGuard guard { self.get() };
    auto writeEntryTask = self->writeEntry(key, value);
    const JobResult result = co_await std::move(writeEntryTask);
    if (result.error != QKeychain::NoError)
        throwFailure("write", result);
    auto readIndexTask = self->readIndex();
    QStringList keys = co_await std::move(readIndexTask);
    // Overwriting a listed key leaves the list as it is and saves a keychain write.
    if (!keys.contains(key)) {
        keys << key;
        auto writeIndexTask = self->writeIndex(keys);
        co_await std::move(writeIndexTask);
    }
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    auto self = d;
    auto takeTurnTask = self->takeTurn();
    co_await std::move(takeTurnTask);
    Private::TurnGuard guard { self.get() };
    auto deleteEntryTask = self->deleteEntry(key);
    const JobResult result = co_await std::move(deleteEntryTask);
    // An absent entry counts as removed, and its key still leaves the list below.
    if (result.error != QKeychain::NoError && result.error != QKeychain::EntryNotFound)
        throwFailure("delete", result);
    // The list changes only after the deletion succeeded, so a key whose deletion failed stays
    // listed for a later clearAll.
    auto readIndexTask = self->readIndex();
    QStringList keys = co_await std::move(readIndexTask);
    if (keys.removeAll(key) > 0) {
        auto writeIndexTask = self->writeIndex(keys);
        co_await std::move(writeIndexTask);
    }
}

QCoro::Task<> KeychainSecureStore::clearAll()
{
    auto self = d;
    auto takeTurnTask = self->takeTurn();
    co_await std::move(takeTurnTask);
    Private::TurnGuard guard { self.get() };
    auto readIndexTask = self->readIndex();
    const QStringList keys = co_await std::move(readIndexTask);
    // A failure stops here with the list untouched. Calling again goes through all the keys once
    // more, and those already deleted answer EntryNotFound, which is accepted.
    for (const QString &key : keys) {
        auto deleteEntryTask = self->deleteEntry(key);
        const JobResult result = co_await std::move(deleteEntryTask);
        if (result.error != QKeychain::NoError && result.error != QKeychain::EntryNotFound)
            throwFailure("delete", result);
    }
    const QStringList none;
    // Writing an empty list deletes the list's own entry, last of all.
    auto writeIndexTask = self->writeIndex(none);
    co_await std::move(writeIndexTask);
}
