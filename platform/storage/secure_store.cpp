#include "secure_store.h"

#include "platform/async/completer.h"
#include "platform/async/timeout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <coroutine>
#include <deque>

#include <qt6keychain/keychain.h>

namespace {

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
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [done](QKeychain::Job *finished) {
        JobResult result;
        result.error = finished->error();
        result.errorText = finished->errorString();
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
    throw SecureStoreError(
        QStringLiteral("Secure store %1 failed: %2").arg(QLatin1String(what), result.errorText).toStdString());
}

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
    if (g_installed)
        return *g_installed;
    static SecureStore *store = new KeychainSecureStore();
    return *store;
}

void SecureStore::setInstance(SecureStore *store)
{
    g_installed = store;
}

// ---- MemorySecureStore

namespace {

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

// ---- KeychainSecureStore

struct KeychainSecureStore::Private {
    QString service;
    // Changes of the key list run one after another, so two writes never drop each other's key.
    bool busy = false;
    std::deque<std::coroutine_handle<>> waiting;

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
        ~TurnGuard() { p->endTurn(); }
    };

    // Hands the turn to the next waiter on the next turn of the event loop.
    void endTurn()
    {
        if (waiting.empty()) {
            busy = false;
            return;
        }
        const std::coroutine_handle<> next = waiting.front();
        waiting.pop_front();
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
        if (result.error != QKeychain::NoError)
            throwFailure("read", result);
        co_return parseIndex(result.value);
    }

    QCoro::Task<> writeIndex(QStringList keys)
    {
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
    Private::TurnGuard guard { self.get() };
    auto writeEntryTask = self->writeEntry(key, value);
    const JobResult result = co_await std::move(writeEntryTask);
    if (result.error != QKeychain::NoError)
        throwFailure("write", result);
    auto readIndexTask = self->readIndex();
    QStringList keys = co_await std::move(readIndexTask);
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
    if (result.error != QKeychain::NoError && result.error != QKeychain::EntryNotFound)
        throwFailure("delete", result);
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
    for (const QString &key : keys) {
        auto deleteEntryTask = self->deleteEntry(key);
        const JobResult result = co_await std::move(deleteEntryTask);
        if (result.error != QKeychain::NoError && result.error != QKeychain::EntryNotFound)
            throwFailure("delete", result);
    }
    const QStringList none;
    auto writeIndexTask = self->writeIndex(none);
    co_await std::move(writeIndexTask);
}
