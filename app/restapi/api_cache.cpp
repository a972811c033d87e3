// The response cache of ApiClient: one preference per request, "api_cache_v3_" + key.
#include "app/restapi/api_client.h"

#include "app/restapi/notice_sink.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "app/restapi/rest_log.h"
#include "platform/async/clock.h"
#include "platform/async/off_thread.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "platform/storage/preferences.h"

#include <QHash>

#include <functional>
#include <limits>
#include <memory>

namespace {

const QString kCachePrefix = QStringLiteral("api_cache_v3_");
const QString kRefreshFailed = QStringLiteral("Unable to refresh. Please try again.");

QString authorizationOf(const std::optional<ApiHeaders> &headers)
{
    if (!headers)
        return {};
    for (const auto &[name, value] : *headers) {
        if (name == QLatin1String("Authorization"))
            return value;
    }
    return {};
}

// When a write takes the cache past kMaxCacheEntries, the oldest entries go until kCacheEntriesAfterPrune
// are left, so pruning (which reads every entry's time) runs once per many writes.
constexpr qsizetype kCacheEntriesAfterPrune = ApiClient::kMaxCacheEntries * 4 / 5;

// The write time at the start of a stored entry ({"cached_at":<ms>,...}); 0 when it cannot be read.
qint64 cachedAtOf(const QString &stored)
{
    static const QLatin1String head("{\"cached_at\":");
    if (!stored.startsWith(head))
        return 0;
    qsizetype end = head.size();
    while (end < stored.size() && (stored.at(end).isDigit() || stored.at(end) == QLatin1Char('-')))
        ++end;
    return stored.mid(head.size(), end - head.size()).toLongLong();
}


QHash<QString, qint64> &writtenThisRun()
{
    static QHash<QString, qint64> times; // preference key -> "cached_at"
    return times;
}

void pruneCache(Preferences &preferences)
{
    const QStringList keys = preferences.keys(kCachePrefix);
    if (keys.size() <= ApiClient::kMaxCacheEntries)
        return;
    // No entry is read whole (one can be tens of megabytes, its text not even made yet): the time of
    // an entry written in this run is known, and an older one's is at the start of its text.
    constexpr qsizetype kHead = 40;
    QHash<QString, qint64> &written = writtenThisRun();
    QList<QPair<qint64, QString>> byAge;
    byAge.reserve(keys.size());
    for (const QString &key : keys) {
        qint64 at = written.value(key, -1);
        if (at < 0) {
            const std::optional<QString> head = preferences.getStringStart(key, kHead);
            at = head ? cachedAtOf(*head) : std::numeric_limits<qint64>::max();
        }
        byAge.append({ at, key });
    }
    std::sort(byAge.begin(), byAge.end());
    for (qsizetype i = 0; i < byAge.size() - kCacheEntriesAfterPrune; ++i) {
        preferences.removeInBackground(byAge.at(i).second);
        written.remove(byAge.at(i).second);
    }
}

// The stored text of an entry; none when absent or empty.
std::optional<QString> storedEntry(const QString &key)
{
    std::optional<QString> stored = Preferences::instance().getString(kCachePrefix + key);
    if (!stored || stored->isEmpty())
        return std::nullopt;
    return stored;
}

// The envelope of a stored entry read at `nowMs`; none when unreadable or expired (unless allowed).
// Touches nothing shared: a large entry is read on a pool thread.
std::optional<ApiEnvelope> readEntry(
    const QString &stored, qint64 nowMs, bool expiredAllowed, std::chrono::seconds timeToLive)
{
    try {
        std::optional<Json> entry = parseJson(stored.toUtf8());
        if (!entry || !entry->is_object())
            return std::nullopt;
        const Json &cachedAtValue = JsonRecord::field(*entry, "cached_at");
        qint64 cachedAt = 0;
        if (!cachedAtValue.is_null()) {
            auto integer = jsonInteger(cachedAtValue);
            if (!integer)
                return std::nullopt;
            cachedAt = *integer;
        }
        const qint64 ageMs = nowMs - cachedAt;
        if (!expiredAllowed && ageMs > std::chrono::duration_cast<std::chrono::milliseconds>(timeToLive).count())
            return std::nullopt;
        auto data = entry->find("data");
        if (data == entry->end())
            return std::nullopt;
        return std::move(*data);
    } catch (const std::exception &error) {
        restLog("ApiClient", QStringLiteral("Cache read failed: ") + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

// From this size a stored entry is parsed off the window's thread (a home feed's copy can be
// megabytes, tens of milliseconds to parse); smaller ones are read at once.
constexpr qsizetype kReadOffThreadFrom = 64 * 1024;

// The stored copy of a request, read on a pool thread when it is large. A copy stored moments ago
// may still wait for its text (the store's writer makes it in turn): the pool thread makes it then.
QCoro::Task<std::optional<ApiEnvelope>> readStoredCopy(
    QString key, bool expiredAllowed, std::chrono::seconds timeToLive)
{
    bool made = true;
    std::function<QString()> stored = Preferences::instance().getStringAnywhere(kCachePrefix + key, &made);
    if (!stored)
        co_return std::nullopt;
    const qint64 nowMs = Clock::instance().nowMs();
    QString text;
    if (made) {
        text = stored();
        if (text.isEmpty())
            co_return std::nullopt;
        if (text.size() < kReadOffThreadFrom)
            co_return readEntry(text, nowMs, expiredAllowed, timeToLive);
        stored = nullptr;
    }
    auto read = [text = std::move(text), stored = std::move(stored), nowMs, expiredAllowed, timeToLive] {
        const QString whole = stored ? stored() : text;
        if (whole.isEmpty())
            return std::optional<ApiEnvelope>();
        return readEntry(whole, nowMs, expiredAllowed, timeToLive);
    };
    auto reading = runOffThread(std::move(read));
    co_return co_await std::move(reading);
}

// A stored entry, {"cached_at":<ms>,"data":<a copy of the envelope>}; the secrets go when its text is made.
std::shared_ptr<Json> newEntry(qint64 cachedAt, const ApiEnvelope &envelope)
{
    auto entry = std::make_shared<Json>(Json::object());
    (*entry)["cached_at"] = cachedAt;
    (*entry)["data"] = envelope;
    return entry;
}

void storeEntry(const QString &key, qint64 cachedAt, std::shared_ptr<Json> entry)
{
    // A stored reply can be megabytes: the store's writer thread turns it into text and writes it to
    // disk in the order of the writes asked for, while reads see it at once (a read that comes first
    // makes the text itself). Losing it in a crash costs one request.
    auto makeText = [entry = std::move(entry)] {
        ApiClient::_removeSecrets((*entry)["data"]);
        return toQString(dumpJson(*entry));
    };
    Preferences &preferences = Preferences::instance();
    preferences.setStringMadeInBackground(kCachePrefix + key, std::move(makeText));
    writtenThisRun().insert(kCachePrefix + key, cachedAt);
    pruneCache(preferences);
}

// Stores the entry of a reply that came in. Its copy is made on a pool thread (a list reply can be
// megabytes; copying it held the window for tens of milliseconds) while `envelope` stays unchanged
// in the awaiting caller; the text is left to the store's writer thread.
QCoro::Task<> writeCacheOffThread(QString key, const ApiEnvelope *envelope)
{
    const qint64 cachedAt = Clock::instance().nowMs();
    auto copy = [envelope, cachedAt] { return applicationClosing() ? nullptr : newEntry(cachedAt, *envelope); };
    auto copying = runOffThread(std::move(copy));
    std::shared_ptr<Json> entry = co_await std::move(copying);
    if (entry)
        storeEntry(key, cachedAt, std::move(entry));
}

} // namespace

QString ApiClient::_fnv1a(QStringView text)
{
    quint32 hash = 2166136261u;
    for (QChar unit : text) {
        hash ^= unit.unicode();
        hash *= 16777619u;
    }
    return QString::number(hash, 16);
}

QString ApiClient::_cacheKey(
    const QString &method, const QString &url, const QString &body, const std::optional<ApiHeaders> &headers)
{
    const QString text = method.toUpper() + QLatin1Char('|') + url + QLatin1Char('|') + body + QLatin1Char('|')
        + authorizationOf(headers);
    return _fnv1a(text);
}

bool ApiClient::_isCacheableSuccess(const Json &envelope)
{
    // A web page in place of the backend's JSON (a proxy, a captive portal) reaches here as the
    // unreadable reply (status false, 500), so it is never kept as an answer.
    return ReplyRules::statusCodeIs200OrStatusTrue(envelope);
}

std::optional<ApiEnvelope> ApiClient::_readCache(
    const QString &key, bool expiredAllowed, std::chrono::seconds timeToLive)
{
    const std::optional<QString> stored = storedEntry(key);
    if (!stored)
        return std::nullopt;
    return readEntry(*stored, Clock::instance().nowMs(), expiredAllowed, timeToLive);
}

void ApiClient::_writeCache(const QString &key, const ApiEnvelope &envelope)
{
    try {
        const qint64 cachedAt = Clock::instance().nowMs();
        storeEntry(key, cachedAt, newEntry(cachedAt, envelope));
    } catch (const std::exception &error) {
        restLog("ApiClient", QStringLiteral("Cache write failed: ") + QString::fromUtf8(error.what()));
    }
}

ApiEnvelope ApiClient::_storedCopyOr(
    const QString &key, std::chrono::seconds timeToLive, ApiEnvelope failure, bool forceRefresh)
{
    std::optional<ApiEnvelope> stored = _readCache(key, true, timeToLive);
    if (!stored)
        return failure;
    // A web page in place of the backend's JSON carries "Success" as its message: say what happened.
    const QString words = LoadReplies::failure(failure).value_or(ReplyRules::messageTextOr(failure, kRefreshFailed));
    // An ended sign-in is reported by the session handling itself.
    if (forceRefresh && ApiEnvelopes::statusCode(failure) != 401)
        NoticeSink::showError(words);
    // The copy stands in for a request that failed: a page that shows it can say so.
    if (stored->is_object())
        (*stored)[LoadReplies::kStoredCopyAfterFailure] = words.toStdString();
    return std::move(*stored);
}

QCoro::Task<ApiEnvelope> ApiClient::getDataCached(QString url, std::chrono::seconds timeToLive, ApiCacheOptions options)
{
    const QString key = _cacheKey(QStringLiteral("GET"), url, QString(), options.headers);
    if (!options.forceRefresh) {
        auto storedTask = readStoredCopy(key, options.allowExpiredCache, timeToLive);
        if (auto hit = co_await std::move(storedTask)) {
            if (options.refreshInBackground)
                _refreshCache("GET", key, url, options.headers, std::nullopt, options.onBackgroundRefresh,
                    options.onBackgroundRefreshShared);
            co_return std::move(*hit);
        }
    }
    auto request = getData(url, options.headers);
    ApiEnvelope envelope = co_await std::move(request);
    if (_isCacheableSuccess(envelope)) {
        auto writing = writeCacheOffThread(key, &envelope);
        co_await std::move(writing);
        co_return envelope;
    }
    co_return _storedCopyOr(key, timeToLive, std::move(envelope), options.forceRefresh);
}

QCoro::Task<ApiEnvelope> ApiClient::postDataCached(QString url, std::optional<QString> body, ApiHeaders headers,
    std::chrono::seconds timeToLive, ApiCacheOptions options)
{
    const QString key = _cacheKey(QStringLiteral("POST"), url, body.value_or(QString()), headers);
    if (!options.forceRefresh) {
        auto storedTask = readStoredCopy(key, options.allowExpiredCache, timeToLive);
        if (auto hit = co_await std::move(storedTask)) {
            if (options.refreshInBackground)
                _refreshCache("POST", key, url, headers, body, options.onBackgroundRefresh,
                    options.onBackgroundRefreshShared);
            co_return std::move(*hit);
        }
    }
    auto request = postData(url, headers, body);
    ApiEnvelope envelope = co_await std::move(request);
    if (_isCacheableSuccess(envelope)) {
        auto writing = writeCacheOffThread(key, &envelope);
        co_await std::move(writing);
        co_return envelope;
    }
    co_return _storedCopyOr(key, timeToLive, std::move(envelope), options.forceRefresh);
}

QCoro::Task<> ApiClient::_refreshCache(QByteArray method, QString key, QString url, std::optional<ApiHeaders> headers,
    std::optional<QString> body, std::function<void(const ApiEnvelope &)> onBackgroundRefresh,
    std::function<void(std::shared_ptr<const ApiEnvelope>)> onBackgroundRefreshShared)
{
    try {
        auto request = method == "GET" ? getData(url, headers) : postData(url, headers.value_or(ApiHeaders()), body);
        ApiEnvelope envelope = co_await std::move(request);
        if (!_isCacheableSuccess(envelope))
            co_return;
        // A home feed can be megabytes: its entry is copied on a pool thread, from a value nobody changes
        // any more, while the window goes on drawing. The entry is written even when the reply is the
        // same, so its time says when the copy was last confirmed.
        auto fresh = std::make_shared<const Json>(std::move(envelope));
        auto writing = writeCacheOffThread(key, fresh.get());
        co_await std::move(writing);
        if (onBackgroundRefresh)
            onBackgroundRefresh(*fresh);
        if (onBackgroundRefreshShared)
            onBackgroundRefreshShared(fresh);
        // Freeing a large reply's tree is work too: a pool thread does it.
        freeOffThread(std::move(fresh));
    } catch (const std::exception &error) {
        restLog("ApiClient", QStringLiteral("Background refresh failed: ") + QString::fromUtf8(error.what()));
    }
}
