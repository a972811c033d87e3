/*
 * Checks the stored copies that ApiClient keeps of GET and POST replies, using a scripted HTTP
 * backend, a clock moved by hand and the Preferences store that holds the entries. The usual path
 * is to script a reply, let one call store it, then change the script or the clock and call again.
 * The returned envelope and the number of requests the backend recorded together tell whether the
 * copy or the network answered. Each case that touches the cache builds its own RestFixture before
 * its first cache or Preferences call. Cases that look at the disk flush the background writes
 * first and then open the database through a second Preferences object.
 */
#include "app/restapi/api_client.h"
#include "app/restapi/notice_sink.h"
#include "app/restapi/replies/load_replies.h"
#include "platform/json/json_values.h"
#include "restapi_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include <QTest>

namespace {

// A stored copy answered in place of a failed request names that failure (so a page can say it);
// without the mark it is the copy as stored.
Json servedCopy(Json served, const QString &failure)
{
    // A wrong or absent mark comes back as a JSON string, which cannot equal the object the
    // callers compare with, so the caller's QCOMPARE fails.
    if (LoadReplies::storedCopyFailure(served) != failure)
        return Json("stored copy not marked with " + failure.toStdString());
    // The mark is an extra key in the envelope; left in, it would change the dumped text and no
    // copy would match the reply as first stored.
    served.erase(LoadReplies::kStoredCopyAfterFailure);
    return served;
}

} // namespace

using namespace std::chrono_literals;

namespace {

// The two replies differ only in n, so a compared dump tells which of them answered.
const Json kOk = Json::parse(R"({"status":true,"status_code":200,"data":{"n":1}})");
const Json kOk2 = Json::parse(R"({"status":true,"status_code":200,"data":{"n":2}})");

// Runs the coroutine to its end with a limit of 10000 and unwraps the result. If runTask hands
// back no value, the caller gets a null Json, which dumps as "null", and the comparison fails
// instead of an empty optional being read.
ApiEnvelope cachedGet(const QString &url, std::chrono::seconds ttl, ApiCacheOptions options = {})
{
    return runTask(ApiClient::getDataCached(url, ttl, std::move(options)), 10000).value_or(Json());
}

ApiCacheOptions withHeaders(ApiHeaders headers)
{
    ApiCacheOptions options;
    options.headers = std::move(headers);
    return options;
}

// The notices the REST layer shows, for the lifetime of one test.
struct RecordedNotices : NoticeSink {
    QStringList errors;
    // The sink is registered by raw pointer, so the destructor has to take it out again before the
    // object's memory goes. Declare it after the fixture, so that it is destroyed first.
    RecordedNotices() { NoticeSink::install(this); }
    ~RecordedNotices() override { NoticeSink::install(nullptr); }
    void errorNotice(const QString &text) override { errors.append(text); }
    void closeProgressDialog() override { }
};

// A stored copy of any age answers, and each background refresh's envelope lands in refreshed.
ApiCacheOptions refreshingInto(QList<Json> &refreshed)
{
    ApiCacheOptions options;
    options.refreshInBackground = true;
    options.allowExpiredCache = true;
    // The list is captured by reference and filled later, so it must outlive every refresh that
    // can still succeed.
    options.onBackgroundRefresh = [&refreshed](const ApiEnvelope &envelope) { refreshed << envelope; };
    return options;
}

// Rebuilds the name an entry has in Preferences, so a test can read or plant it directly. Without
// headers it matches a cachedGet call with default options; a call that sends Authorization is
// stored under another name.
QString cacheKeyOf(const QString &url, const std::optional<ApiHeaders> &headers = std::nullopt)
{
    return QStringLiteral("api_cache_v3_") + ApiClient::_cacheKey(QStringLiteral("GET"), url, QString(), headers);
}

} // namespace

// Qt Test runs each private slot as a case. A slot whose name ends in _data fills the rows for the
// slot of the same name, which then runs once per row.
class ApiCacheTest : public QObject
{
    Q_OBJECT
private slots:
    // The hash takes a whole UTF-16 unit per step, not a byte. For U+0B85, 811c9dc5 xor 0b85 is
    // 811c9640, and times the prime 01000193 in 32 bits that is 800086c0; hashing its bytes one by
    // one would take more steps. Empty text gives the starting value unchanged. These values name
    // stored entries, so a change here orphans what is already on disk.
    void fnv1aOverUtf16Units()
    {
        QCOMPARE(ApiClient::_fnv1a(u"abc"), QStringLiteral("1a47e90b"));
        QCOMPARE(ApiClient::_fnv1a(u"\u0b85"), QStringLiteral("800086c0"));
        QCOMPARE(ApiClient::_fnv1a(u""), QStringLiteral("811c9dc5"));
        // The method is upper-cased before hashing, so "get" and "GET" share an entry; the other
        // parts enter as they are, joined by a bar.
        QCOMPARE(ApiClient::_cacheKey("get", "u", "b", ApiHeaders { { "Authorization", "Bearer x" } }),
            ApiClient::_fnv1a(u"GET|u|b|Bearer x"));
        // Only the header spelled exactly "Authorization" enters the key.
        QCOMPARE(ApiClient::_cacheKey("GET", "u", "", ApiHeaders { { "authorization", "Bearer x" } }),
            ApiClient::_fnv1a(u"GET|u||"));
    }

    // Either sign of success is enough: a status of true, even beside 422, or a numeric
    // status_code of 200, even beside a status of false. The text "200" does not count as the
    // number.
    void cacheableSuccess_data()
    {
        QTest::addColumn<QByteArray>("envelope");
        QTest::addColumn<bool>("cacheable");
        QTest::newRow("200 with status false") << QByteArray(R"({"status":false,"status_code":200})") << true;
        QTest::newRow("status true with 422") << QByteArray(R"({"status":true,"status_code":422})") << true;
        QTest::newRow("500 without status") << QByteArray(R"({"status_code":500})") << false;
        QTest::newRow("200 as text") << QByteArray(R"({"status_code":"200"})") << false;
        QTest::newRow("not an object") << QByteArray("[]") << false;
    }
    void cacheableSuccess()
    {
        QFETCH(QByteArray, envelope);
        QFETCH(bool, cacheable);
        QCOMPARE(ApiClient::_isCacheableSuccess(Json::parse(envelope.toStdString())), cacheable);
    }

    // A small stored copy is read at once, a large one (a home feed's) on a pool thread: both answer
    // up to the same edge.
    void timeToLiveEdgeIsAHit_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("small") << QByteArray::fromStdString(kOk.dump());
        // Each element dumps to at least 41 bytes, so 3000 of them make over 120000 bytes, well
        // past the 65536 checked below.
        Json categories = Json::array();
        for (int i = 0; i < 3000; ++i)
            categories.push_back(Json { { "id", i }, { "title", "Category " + std::to_string(i) + " of the feed" } });
        const Json large = ApiEnvelopes::make(true, 200, categories, QStringLiteral("ok"));
        // Keeps the row honest: if the text shrank below this size, the "large" row would quietly
        // repeat the small one.
        QVERIFY(large.dump().size() > 64 * 1024);
        QTest::newRow("large") << QByteArray::fromStdString(large.dump());
    }

    void timeToLiveEdgeIsAHit()
    {
        QFETCH(QByteArray, stored);
        const Json first = Json::parse(stored.toStdString());
        RestFixture f;
        f.backend.onJson("GET", "/api/home-page", first);
        const QString url = f.backend.url("/api/home-page");
        QCOMPARE(cachedGet(url, 120s).dump(), first.dump());
        // The backend now has a different answer, so getting the first one again can only come
        // from the stored copy.
        f.backend.onJson("GET", "/api/home-page", kOk2);
        // The age is now exactly 120000 ms, equal to the limit, and still counts as fresh.
        f.clock.advance(120000);
        QCOMPARE(cachedGet(url, 120s).dump(), first.dump());
        QCOMPARE(f.backend.requests().size(), 1);
        // One millisecond more makes 120001, past the limit, so the next call goes to the network
        // and replaces the entry.
        f.clock.advance(1);
        QCOMPARE(cachedGet(url, 120s).dump(), kOk2.dump());
        QCOMPARE(f.backend.requests().size(), 2);
        // The entry is the JSON text of {cached_at, data} under the prefixed key.
        const Json entry = Json::parse(Preferences::instance().getString(cacheKeyOf(url))->toStdString());
        QCOMPARE(entry.begin().key(), std::string("cached_at"));
        // The clock has not moved since the second fetch, so the entry must carry that moment and
        // not the time of the first write.
        QCOMPARE(entry["cached_at"].get<qint64>(), f.clock.nowMs());
        QCOMPARE(entry["data"].dump(), kOk2.dump());
    }

    void failureFallsBackToAnyOldEntry()
    {
        RestFixture f;
        const QString url = f.backend.url("/api/home-page");
        // No entry: the failure itself, and nothing is written.
        f.backend.onJson("GET", "/api/home-page", Json { { "message", "down" } }, 503);
        QCOMPARE(ApiEnvelopes::statusCode(cachedGet(url, 45s)), 503);
        // Had the 503 been written, later calls could be answered with a failure even after the
        // server recovered.
        QVERIFY(!Preferences::instance().contains(cacheKeyOf(url)));

        f.backend.onJson("GET", "/api/home-page", kOk);
        cachedGet(url, 45s);
        f.backend.onJson("GET", "/api/home-page", Json { { "message", "down" } }, 503);
        // Thirty days is far past the 45 s limit: age decides whether the network is tried first,
        // not whether the copy may stand in for a failure.
        f.clock.advance(std::chrono::hours(24 * 30));
        // A server error is said in the words its reply carried.
        QCOMPARE(servedCopy(cachedGet(url, 45s), QStringLiteral("down")).dump(), kOk.dump());
        // forceRefresh is network-first, but a stored copy still beats a failure.
        ApiCacheOptions force;
        force.forceRefresh = true;
        QCOMPARE(servedCopy(cachedGet(url, 45s, force), QStringLiteral("down")).dump(), kOk.dump());
        // The 503 with nothing stored, the good reply, the 503 after thirty days and the forced
        // 503: every call reached the server, so the copy was used only once the request had
        // failed.
        QCOMPARE(f.backend.requests().size(), 4);
    }

    // A web page answered with 200 (a captive portal, a proxy) is never stored as the answer: with
    // nothing stored the caller gets the unreadable reply; over a good copy the good copy stays.
    void webPageIsNeverStored()
    {
        RestFixture f;
        const QString url = f.backend.url("/api/home-page");
        const FakeResponse page = FakeResponse::text("<html><body>Sign in to the Wi-Fi</body></html>", 200, "text/html");
        f.backend.on("GET", "/api/home-page", page);
        const ApiEnvelope first = cachedGet(url, 45s);
        // HTTP said 200, but the envelope made from the page has code 500 and a status of false,
        // so it carries neither sign of success that storing asks for.
        QCOMPARE(ApiEnvelopes::statusCode(first), 500);
        QVERIFY(first.at("status") == Json(false));
        QVERIFY(!Preferences::instance().contains(cacheKeyOf(url)));

        f.backend.onJson("GET", "/api/home-page", kOk);
        cachedGet(url, 45s);
        f.backend.on("GET", "/api/home-page", page);
        // Past the 45 s limit, so the next call has to ask the server and meets the page; a fresh
        // copy would have answered without a request.
        f.clock.advance(std::chrono::minutes(5));
        cachedGet(url, 45s);
        const Json entry = Json::parse(Preferences::instance().getString(cacheKeyOf(url))->toStdString());
        QCOMPARE(entry["data"].dump(), kOk.dump());
        QCOMPARE(f.backend.requests().size(), 3);
    }

    void failedForcedRefreshStillShowsTheFailure()
    {
        RestFixture f;
        // Collects what the user would be shown, so the case can tell a silent fallback from one
        // that is announced.
        RecordedNotices notices;
        const QString url = f.backend.url("/api/home-page");
        f.backend.onJson("GET", "/api/home-page", kOk);
        cachedGet(url, 45s);
        ApiCacheOptions force;
        force.forceRefresh = true;

        // The old copy answers, and the student hears that the refresh did not happen.
        f.backend.onJson("GET", "/api/home-page", Json { { "message", "Server busy" } }, 503);
        QCOMPARE(servedCopy(cachedGet(url, 45s, force), QStringLiteral("Server busy")).dump(), kOk.dump());
        // The envelope is the old good one, so this notice is what tells the user that the refresh
        // they asked for failed.
        QCOMPARE(notices.errors, QStringList { QStringLiteral("Server busy") });

        // An expired entry answering an ordinary call says nothing, as before.
        f.clock.advance(std::chrono::hours(1));
        QCOMPARE(servedCopy(cachedGet(url, 45s), QStringLiteral("Server busy")).dump(), kOk.dump());
        // The same 503 over the same entry adds no notice here, because the call did not set
        // forceRefresh.
        QCOMPARE(notices.errors.size(), 1);

        // Without a message the failure still shows; an ended sign-in is left to the session handling.
        f.backend.onJson("GET", "/api/home-page", Json::object(), 500);
        cachedGet(url, 45s, force);
        QCOMPARE(notices.errors.size(), 2);
        // The reply carried no text, so the wording is left open and only its presence is checked.
        QVERIFY(!notices.errors.last().isEmpty());
    }

    // Fills the cache one entry past its cap through _writeCache. The bare numbers used as keys
    // get the prefix added on writing, so the first is stored as api_cache_v3_0.
    void oldestEntriesGoPastTheCap()
    {
        RestFixture f;
        const Json envelope = ApiEnvelopes::make(true, 200, Json::object(), QStringLiteral("ok"));
        const qsizetype count = ApiClient::kMaxCacheEntries + 1;
        for (qsizetype i = 0; i < count; ++i) {
            ApiClient::_writeCache(QString::number(i), envelope);
            // A step of 1 ms gives each entry its own cached_at, so there is no tie about which
            // one is oldest.
            f.clock.advance(1);
        }
        const QStringList keys = Preferences::instance().keys(QStringLiteral("api_cache_v3_"));
        // Strictly below the cap: dropping just the one surplus entry would leave exactly
        // kMaxCacheEntries and fail here, so trimming has to remove more than one.
        QVERIFY(keys.size() < ApiClient::kMaxCacheEntries);
        QVERIFY(!keys.contains(QStringLiteral("api_cache_v3_0")));
        QVERIFY(keys.contains(QStringLiteral("api_cache_v3_%1").arg(count - 1)));
        QVERIFY(ApiClient::_readCache(QString::number(count - 1), false, 45s));
    }

    // A large reply becomes its stored text in the background, yet a write that follows it wins,
    // reads see the newest entry at once, and a sign-out's clear leaves none of them on disk.
    void largeEntriesKeepTheOrderOfWrites()
    {
        RestFixture f;
        // Each lesson dumps to at least 46 bytes, so 8000 of them give about 368000, above the
        // 262144 checked below.
        Json lessons = Json::array();
        for (int i = 0; i < 8000; ++i)
            lessons.push_back(Json { { "id", i }, { "title", "Lesson " + std::to_string(i) + " of the long course" } });
        const Json large = ApiEnvelopes::make(true, 200, lessons, QStringLiteral("ok"));
        const Json small = ApiEnvelopes::make(true, 200, Json::object(), QStringLiteral("ok"));
        QVERIFY(large.dump().size() > 256 * 1024);
        ApiClient::_writeCache("a", large);
        ApiClient::_writeCache("b", large);
        // The small entry follows a large one under the same key whose text may still be in the
        // making. If that older text were stored when it is finished, it would bury this one.
        ApiClient::_writeCache("a", small);
        // Read before any flush, so the newest value has to be visible while background work may
        // still be under way.
        QCOMPARE(ApiClient::_readCache("a", false, 45s)->dump(), small.dump());
        QCOMPARE(ApiClient::_readCache("b", false, 45s)->dump(), large.dump());
        Preferences::instance().flushBackgroundWrites();
        const QString file = f.dir.filePath(QStringLiteral("preferences.sqlite"));
        {
            // A second object on the same file shows what reached the disk rather than what the
            // shared instance holds in memory. The inner block closes it before the next write.
            Preferences onDisk(file);
            QVERIFY(
                onDisk.getString(QStringLiteral("api_cache_v3_a"))->contains(QLatin1String("\"data\":{\"status\"")));
            // The large envelope takes over 256 KB, so a text under 1000 characters must be the
            // later, small one.
            QVERIFY(onDisk.getString(QStringLiteral("api_cache_v3_a"))->size() < 1000);
            QVERIFY(onDisk.getString(QStringLiteral("api_cache_v3_b"))->size() > 256 * 1024);
        }
        ApiClient::_writeCache("c", large);
        // Clearing comes right after a large write, whose text may not be finished yet; the flush
        // that follows would let a late write land, and the entry must still be gone.
        QVERIFY(Preferences::instance().clear());
        Preferences::instance().flushBackgroundWrites();
        QVERIFY(!ApiClient::_readCache("c", true, 45s));
        Preferences onDisk(file);
        QVERIFY(onDisk.keys(QStringLiteral("api_cache_v3_")).isEmpty());
    }

    // The clock stands still, so the first entry is fresh and only forceRefresh explains the
    // second request. The last call, without it, returns the new reply with no third request,
    // which shows that the forced one was stored.
    void forceRefreshOverwrites()
    {
        RestFixture f;
        const QString url = f.backend.url("/api/home-page");
        f.backend.onJson("GET", "/api/home-page", kOk);
        cachedGet(url, 45s);
        f.backend.onJson("GET", "/api/home-page", kOk2);
        ApiCacheOptions force;
        force.forceRefresh = true;
        QCOMPARE(cachedGet(url, 45s, force).dump(), kOk2.dump());
        QCOMPARE(cachedGet(url, 45s).dump(), kOk2.dump());
        QCOMPARE(f.backend.requests().size(), 2);
    }

    void backgroundRefreshCallsBackOnlyOnSuccess()
    {
        RestFixture f;
        const QString url = f.backend.url("/api/home-page");
        f.backend.onJson("GET", "/api/home-page", kOk);
        cachedGet(url, 45s);

        FakeResponse fresh = FakeResponse::json(kOk2);
        // The backend holds this reply until releaseHeld, so the caller getting the old copy
        // meanwhile proves that it did not wait for the network.
        fresh.hold = true;
        f.backend.on("GET", "/api/home-page", fresh);
        QList<Json> refreshed;
        const ApiCacheOptions options = refreshingInto(refreshed);
        f.clock.advance(60000);
        QCOMPARE(cachedGet(url, 45s, options).dump(), kOk.dump()); // at once, from the stored copy
        QTRY_COMPARE(f.backend.heldCount(), 1);
        QVERIFY(refreshed.isEmpty());
        f.backend.releaseHeld();
        QTRY_COMPARE(refreshed.size(), 1);
        QCOMPARE(refreshed.first().dump(), kOk2.dump());

        // A failed refresh leaves the entry and calls nothing.
        f.backend.onJson("GET", "/api/home-page", Json { { "message", "x" } }, 500);
        // The entry was rewritten at the present clock time, so its age is 0, and still a refresh
        // goes out: with refreshInBackground even a fresh copy is checked again. This is the third
        // request waited for below.
        QCOMPARE(cachedGet(url, 45s, options).dump(), kOk2.dump());
        QVERIFY(f.backend.waitForRequests(3));
        // There is no signal for a callback that does not come, so the event loop gets 50 ms in
        // which a wrong one could show up.
        QTest::qWait(50);
        QCOMPARE(refreshed.size(), 1);
        QCOMPARE(cachedGet(url, 45s, options).dump(), kOk2.dump());
    }

    // Each background refresh writes its reply back with the time it was confirmed, whether the reply is
    // the same (so the copy does not expire) or new, in the same form a plain write gives.
    void backgroundRefreshRewritesTheEntry()
    {
        RestFixture f;
        const QString url = f.backend.url("/api/home-page");
        f.backend.onJson("GET", "/api/home-page", kOk);
        cachedGet(url, 45s);
        // Reads the entry anew at each call, so QTRY_COMPARE can poll it until the background
        // write shows.
        const auto stored = [&] { return Preferences::instance().getString(cacheKeyOf(url)).value_or(QString()); };
        const auto entryOf = [](qint64 at, const Json &envelope) {
            return QString::fromStdString(Json { { "cached_at", at }, { "data", envelope } }.dump());
        };
        QCOMPARE(stored(), entryOf(f.clock.nowMs(), kOk));

        QList<Json> refreshed;
        const ApiCacheOptions options = refreshingInto(refreshed);
        qint64 lastWrite = 0;
        // The first pass refreshes with the reply already stored, the second with a new one. In
        // both the caller still gets kOk, because kOk2 enters the store only after the second call
        // was answered.
        for (const Json &reply : { kOk, kOk2 }) {
            f.backend.onJson("GET", "/api/home-page", reply);
            f.clock.advance(60000);
            // The clock stays put until the next pass, so the time noted here is the one the
            // refresh must write as cached_at.
            lastWrite = f.clock.nowMs();
            // The caller is answered from the copy; the refresh arrives after.
            QCOMPARE(cachedGet(url, 45s, options).dump(), kOk.dump());
            QTRY_COMPARE(refreshed.size(), reply == kOk ? 1 : 2);
            QCOMPARE(refreshed.last().dump(), reply.dump());
            // Polled separately, so the case does not depend on whether the entry is written
            // before or after the callback runs.
            QTRY_COMPARE(stored(), entryOf(lastWrite, reply));
        }
        Preferences::instance().flushBackgroundWrites();
        Preferences onDisk(f.dir.filePath(QStringLiteral("preferences.sqlite")));
        QCOMPARE(onDisk.getString(cacheKeyOf(url)).value_or(QString()), entryOf(lastWrite, kOk2));
        // Fresh again for a call that takes no expired copy.
        QCOMPARE(cachedGet(url, 45s).dump(), kOk2.dump());
        // The first fetch and two refreshes; the final plain call was answered from the store.
        QCOMPARE(f.backend.requests().size(), 3);
    }

    // The server echoes the token it received, so each reply shows who asked. If the token were
    // not part of the key, the second user would be given the first one's data; the third call
    // repeats the first token and finds its own entry.
    void tokensHaveEntriesOfTheirOwn()
    {
        RestFixture f;
        const QString url = f.backend.url("/api/home-page");
        f.backend.onHandler("GET", "/api/home-page", [](const RecordedRequest &request) {
            return FakeResponse::json(Json {
                { "status", true }, { "status_code", 200 }, { "who", request.header("authorization").toStdString() } });
        });
        const ApiEnvelope a = cachedGet(url, 45s, withHeaders({ { "Authorization", "Bearer a" } }));
        const ApiEnvelope b = cachedGet(url, 45s, withHeaders({ { "Authorization", "Bearer b" } }));
        QCOMPARE(a["who"].get<std::string>(), std::string("Bearer a"));
        QCOMPARE(b["who"].get<std::string>(), std::string("Bearer b"));
        QCOMPARE(cachedGet(url, 45s, withHeaders({ { "Authorization", "Bearer a" } })).dump(), a.dump());
        QCOMPARE(f.backend.requests().size(), 2);
    }

    // Two different bodies to one address make two requests and two entries. The third call
    // repeats the first body within the 30 s and adds no request.
    void postCacheKeysOnTheBody()
    {
        RestFixture f;
        const QString url = f.backend.url("/api/all-paid-test-series-package");
        f.backend.onHandler("POST", "/api/all-paid-test-series-package", [](const RecordedRequest &request) {
            return FakeResponse::json(
                Json { { "status", true }, { "status_code", 200 }, { "body", request.body.toStdString() } });
        });
        const ApiHeaders headers = { { "Content-Type", "application/json" } };
        auto post = [&](const char *body) {
            return runTask(ApiClient::postDataCached(url, QString::fromLatin1(body), headers, 30s), 10000).value();
        };
        QCOMPARE(post(R"({"category_id":1})")["body"].get<std::string>(), std::string(R"({"category_id":1})"));
        QCOMPARE(post(R"({"category_id":2})")["body"].get<std::string>(), std::string(R"({"category_id":2})"));
        post(R"({"category_id":1})");
        QCOMPARE(f.backend.requests().size(), 2);
    }

    void secretsNeverReachCallerOrCache()
    {
        RestFixture f;
        const QString url = f.backend.url("/api/comman-setting-get");
        // One secret lies directly in data and the other in an object within an array, so the
        // filter has to descend through both. The rozarpay_key beside them must survive.
        f.backend.onJson("GET", "/api/comman-setting-get",
            Json::parse(R"({"status":true,"status_code":200,"data":{"rozarpay_key":"pk","rozarpay_secret":"s",
                                     "nested":[{"firebase_server_key":"k","x":1}]}})"));
        const ApiEnvelope envelope = cachedGet(url, 20s);
        const Json expected
            = Json::parse(R"({"status":true,"status_code":200,"data":{"rozarpay_key":"pk","nested":[{"x":1}]}})");
        QCOMPARE(envelope.dump(), expected.dump());
        // The stored text is checked on its own, because a filter applied only on the way to the
        // caller would leave the secrets on disk.
        const QString stored = *Preferences::instance().getString(cacheKeyOf(url));
        QVERIFY(!stored.contains(QLatin1String("rozarpay_secret")));
        QVERIFY(!stored.contains(QLatin1String("firebase_server_key")));
    }

    // Each row breaks the entry in one way: text that does not parse, a root that is no object, a
    // time given as text, no data, nothing at all. Every one must lead to a request instead of an
    // error.
    void unreadableEntriesAreMisses_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not json") << "{oops";
        QTest::newRow("not an object") << "[1]";
        QTest::newRow("cached_at text") << R"({"cached_at":"5","data":{"status":true}})";
        QTest::newRow("no data") << R"({"cached_at":1})";
        QTest::newRow("empty") << "";
    }
    void unreadableEntriesAreMisses()
    {
        QFETCH(QString, stored);
        RestFixture f;
        const QString url = f.backend.url("/api/home-page");
        // Planted straight into Preferences, past _writeCache, to get texts that a normal write
        // would not produce.
        Preferences::instance().setString(cacheKeyOf(url), stored);
        f.backend.onJson("GET", "/api/home-page", kOk);
        QCOMPARE(cachedGet(url, 45s).dump(), kOk.dump());
        QCOMPARE(f.backend.requests().size(), 1);
    }

    // A clock set back can leave an entry stamped ahead of now. Here the age is -999999 ms, which
    // is under the 45000 allowed, so it is a hit: no reply is scripted and no request is made.
    void entryFromTheFutureIsFresh()
    {
        RestFixture f;
        const QString url = f.backend.url("/api/home-page");
        Preferences::instance().setString(cacheKeyOf(url),
            QStringLiteral(R"({"cached_at":%1,"data":{"status":true,"n":9}})").arg(f.clock.nowMs() + 999999));
        QCOMPARE(cachedGet(url, 45s)["n"].get<int>(), 9);
        QCOMPARE(f.backend.requests().size(), 0);
    }
};

KESTOVAR_TEST(ApiCacheTest)
#include "api_cache_test.moc"
