/*
 * Keeps one JSON record per lesson in preferences and reports progress to the backend. save,
 * markComplete and markPdfOpened look at what is stored, write locally and report last, so the
 * local record does not depend on the backend. Most reading methods use the stored records alone,
 * while getResumePosition asks the backend when there is none. Package-wide positions come from
 * the backend and sit in a process-wide cache that local saves do not touch. A record that is not
 * a JSON object or a failed write throws, which the caller sees on awaiting the task.
 */
#include "app/services/video_progress_service.h"

#include "app/restapi/api_services.h"
#include "platform/async/clock.h"
#include "platform/async/completer.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "platform/storage/preferences.h"

#include <QHash>

#include <stdexcept>

namespace {

// positions and at are filled together, so a package found in at has an answer in positions, even
// if that is an empty map. pending holds a package only while its request is running.
struct ServerPositionsCache {
    QHash<qint64, QMap<qint64, qint64>> positions; // _serverPositions
    QHash<qint64, qint64> at; // _serverPositionsAt (monotonic ms)
    QHash<qint64, Completer<QMap<qint64, qint64>>> pending; // _serverPositionsPending
};

ServerPositionsCache &cache()
{
    static ServerPositionsCache instance;
    return instance;
}

qint64 integerOr0(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() ? 0 : jsonInteger(*found).value_or(0);
}

QString textOrEmpty(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? toQString(found->get<std::string>()) : QString();
}

// The stored record of a lesson as a JSON object; an empty object when none is stored. A stored value
// that is not a JSON object is an error: nothing is written over it.
Json readRecord(const QString &key)
{
    const std::optional<QString> text = Preferences::instance().getString(key);
    if (!text)
        return Json::object();
    std::optional<Json> parsed = parseJson(text->toUtf8());
    if (!parsed || !parsed->is_object())
        throw std::runtime_error("The stored progress of " + key.toStdString() + " is not a JSON object.");
    return std::move(*parsed);
}

void writeText(const QString &key, const QString &text)
{
    if (!Preferences::instance().setString(key, text))
        throw std::runtime_error("The progress could not be stored under " + key.toStdString() + ".");
}

void report(qint64 contentId, qint64 packageId, qint64 watched, qint64 duration)
{
    // Fire and forget: the transport logs its own failures and the local record stays as written.
    ApiServices::saveVideoProgress(contentId, packageId, watched, duration);
}

} // namespace

QString VideoProgressKeys::record(qint64 packageId, qint64 contentId)
{
    return recordPrefix(packageId) + QString::number(contentId);
}

QString VideoProgressKeys::last(qint64 packageId)
{
    return QStringLiteral("vp_last_") + QString::number(packageId);
}

QString VideoProgressKeys::subtopicInfo(qint64 packageId, qint64 subTopicId)
{
    return subtopicInfoPrefix(packageId) + QString::number(subTopicId);
}

// The closing underscore keeps packages apart: "vp_1_" does not match "vp_12_3". Since a number
// follows "vp_", the "vp_last_" and "vp_si_" keys do not match a record prefix either.
QString VideoProgressKeys::recordPrefix(qint64 packageId)
{
    return QStringLiteral("vp_") + QString::number(packageId) + QLatin1Char('_');
}

QString VideoProgressKeys::subtopicInfoPrefix(qint64 packageId)
{
    return QStringLiteral("vp_si_") + QString::number(packageId) + QLatin1Char('_');
}

VideoProgressRecord VideoProgressRecord::fromJson(const Json &json)
{
    VideoProgressRecord record;
    if (!json.is_object())
        return record;
    record.watched = integerOr0(json, "watched");
    record.total = integerOr0(json, "total");
    const auto complete = json.find("complete");
    // The type is tested before the value is taken, so a stored 1 or "true" counts as not
    // complete.
    record.complete = complete != json.end() && complete->is_boolean() && complete->get<bool>();
    record.last_ts = integerOr0(json, "last_ts");
    record.title = textOrEmpty(json, "title");
    record.thumbnail = textOrEmpty(json, "thumbnail");
    record.content_id = integerOr0(json, "content_id");
    record.package_id = integerOr0(json, "package_id");
    record.sub_topic_id = integerOr0(json, "sub_topic_id");
    return record;
}

Json VideoProgressRecord::toJson() const
{
    Json json = Json::object();
    json["watched"] = watched;
    json["total"] = total;
    json["complete"] = complete;
    json["last_ts"] = last_ts;
    json["title"] = toStdString(title);
    json["thumbnail"] = toStdString(thumbnail);
    json["content_id"] = content_id;
    json["package_id"] = package_id;
    json["sub_topic_id"] = sub_topic_id;
    return json;
}

QCoro::Task<> VideoProgressService::save(qint64 contentId, qint64 packageId, qint64 subTopicId,
    std::optional<QString> title, qint64 totalSeconds, qint64 watchedSeconds, std::optional<QString> thumbnail)
{
    const QString key = VideoProgressKeys::record(packageId, contentId);
    const VideoProgressRecord stored = VideoProgressRecord::fromJson(readRecord(key));
    VideoProgressRecord record;
    // Taking the larger value keeps progress from going backwards: with 500 stored, a replay saved
    // at 40 seconds leaves watched at 500.
    record.watched = std::max(stored.watched, watchedSeconds);
    record.total = std::max(stored.total, totalSeconds);
    // A complete lesson stays complete. Otherwise nine tenths must be watched, rounded down in
    // whole numbers: for a total of 605 the limit is 5445 / 10 = 544. Without the total > 0 test,
    // 0 of 0 would count as complete.
    record.complete = stored.complete || (record.total > 0 && record.watched >= record.total * 9 / 10);
    record.last_ts = Clock::instance().nowMs();
    // A missing title or thumbnail keeps the stored one; an empty string that is passed in
    // replaces it.
    record.title = title ? *title : stored.title;
    record.thumbnail = thumbnail ? *thumbnail : stored.thumbnail;
    record.content_id = contentId;
    record.package_id = packageId;
    record.sub_topic_id = subTopicId != 0 ? subTopicId : stored.sub_topic_id;
    const QString text = toQString(dumpJson(record.toJson()));
    writeText(key, text);
    // The package's last key gets a full copy of the record. If the first write throws, neither
    // this copy nor the report happens.
    writeText(VideoProgressKeys::last(packageId), text);
    report(contentId, packageId, record.watched, record.total);
    co_return;
}

QCoro::Task<> VideoProgressService::markComplete(qint64 packageId, qint64 contentId, qint64 subTopicId,
    std::optional<QString> title, qint64 durationSeconds, std::optional<QString> thumbnail)
{
    const QString key = VideoProgressKeys::record(packageId, contentId);
    // Changes the JSON itself instead of rebuilding it from a VideoProgressRecord, so members not
    // set below, such as an earlier title, survive.
    Json record = readRecord(key);
    qint64 length = durationSeconds;
    // A known stored total wins over the argument: 600 stored and 300 passed gives 600, while 0
    // stored and 300 passed gives 300. Without a stored total the argument is used as it is. A
    // total that is not a whole number throws before anything is written.
    if (const auto stored = record.find("total"); stored != record.end()) {
        const std::optional<qint64> total = jsonInteger(*stored);
        if (!total)
            throw std::runtime_error("The stored total of " + key.toStdString() + " is not a whole number.");
        // A stored total of 0 never knew the length: a known duration marks the lesson complete
        // with its real length instead of 0 of 0.
        if (*total > 0 || durationSeconds <= 0)
            length = *total;
    }
    record["watched"] = length;
    record["total"] = length;
    record["complete"] = true;
    record["last_ts"] = Clock::instance().nowMs();
    record["content_id"] = contentId;
    record["package_id"] = packageId;
    // A subTopicId of 0 leaves the stored one in place, as in save.
    if (subTopicId != 0)
        record["sub_topic_id"] = subTopicId;
    if (title)
        record["title"] = toStdString(*title);
    if (thumbnail)
        record["thumbnail"] = toStdString(*thumbnail);
    writeText(key, toQString(dumpJson(record)));
    report(contentId, packageId, length, length);
    co_return;
}

QCoro::Task<> VideoProgressService::markPdfOpened(
    qint64 packageId, qint64 contentId, qint64 subTopicId, std::optional<QString> title)
{
    const QString key = VideoProgressKeys::record(packageId, contentId);
    // An existing record is left as it is, time stamp and title included. A new one is written as
    // 1 of 1 and complete. The report below is sent in both cases.
    if (!Preferences::instance().contains(key)) {
        VideoProgressRecord record;
        record.watched = 1;
        record.total = 1;
        record.complete = true;
        record.last_ts = Clock::instance().nowMs();
        record.title = title.value_or(QString());
        record.content_id = contentId;
        record.package_id = packageId;
        record.sub_topic_id = subTopicId;
        writeText(key, toQString(dumpJson(record.toJson())));
    }
    report(contentId, packageId, 1, 1);
    co_return;
}

QCoro::Task<qint64> VideoProgressService::getResumePosition(qint64 packageId, qint64 contentId)
{
    const QString key = VideoProgressKeys::record(packageId, contentId);
    if (Preferences::instance().contains(key))
        co_return VideoProgressRecord::fromJson(readRecord(key)).watched;
    auto asking = ApiServices::getVideoResumePosition(contentId, packageId);
    co_return co_await std::move(asking);
}

QCoro::Task<QMap<qint64, qint64>> VideoProgressService::getServerPositions(qint64 packageId)
{
    ServerPositionsCache &c = cache();
    const qint64 now = Clock::instance().monotonicMs();
    // The age is measured on the monotonic clock, so a change of the system time does not affect
    // it. An answer 599,999 ms old is still used; at 600,000 ms it is asked for again.
    if (const auto at = c.at.constFind(packageId); at != c.at.constEnd() && now - *at < serverPositionsMaxAgeMs)
        co_return c.positions.value(packageId);
    // A request for this package is already running, so this call waits for its result. The
    // completer is copied out because the running call removes the map entry before it completes.
    if (const auto pending = c.pending.constFind(packageId); pending != c.pending.constEnd()) {
        const Completer<QMap<qint64, qint64>> shared = *pending;
        auto futureTask = shared.future();
        co_return co_await std::move(futureTask);
    }
    const Completer<QMap<qint64, qint64>> completer;
    // Registered before the co_await below, so a call that arrives while this one is suspended
    // finds the entry and sends no second request.
    c.pending.insert(packageId, completer);
    std::optional<QMap<qint64, qint64>> answer;
    try {
        auto asking = ApiServices::getPackageVideoPositions(packageId);
        answer = co_await std::move(asking);
    } catch (...) {
        // The entry is removed before the completer fails, so a waiter that tries again starts a
        // new request instead of joining the failed one. Waiters get the exception through the
        // completer, this call's own caller through the rethrow.
        cache().pending.remove(packageId);
        completer.fail(std::current_exception());
        throw;
    }
    cache().pending.remove(packageId);
    // Only an answer is kept: after a failure the next call asks again instead of showing nothing
    // watched for ten minutes.
    if (answer) {
        cache().positions.insert(packageId, *answer);
        // The age counts from the arrival of the answer, not from the start of the request. Both
        // maps are filled before the completer completes, so resumed waiters already find the
        // cache fresh.
        cache().at.insert(packageId, Clock::instance().monotonicMs());
    }
    // Without an answer, this caller and the waiters get an empty map, which is not cached.
    const QMap<qint64, qint64> positions = answer.value_or(QMap<qint64, qint64> {});
    completer.complete(positions);
    co_return positions;
}

QCoro::Task<std::optional<Json>> VideoProgressService::getVideoProgress(qint64 packageId, qint64 contentId)
{
    const QString key = VideoProgressKeys::record(packageId, contentId);
    if (!Preferences::instance().contains(key))
        co_return std::nullopt;
    co_return readRecord(key);
}

QCoro::Task<> VideoProgressService::setSubtopicInfo(qint64 packageId, qint64 subTopicId, qint64 lessonCount)
{
    // A subtopic or count of 0 stores nothing, so a count stored earlier stays in force.
    if (subTopicId != 0 && lessonCount != 0) {
        if (!Preferences::instance().setInt(VideoProgressKeys::subtopicInfo(packageId, subTopicId), lessonCount))
            throw std::runtime_error("The lesson count could not be stored.");
    }
    co_return;
}

// Goes through all records of the package and counts those whose sub_topic_id matches. One record
// that is not a JSON object makes the whole call throw.
QCoro::Task<QMap<QString, qint64>> VideoProgressService::getSubtopicProgress(qint64 packageId, qint64 subTopicId)
{
    Preferences &preferences = Preferences::instance();
    qint64 complete = 0;
    qint64 tracked = 0;
    for (const QString &key : preferences.keys(VideoProgressKeys::recordPrefix(packageId))) {
        if (!preferences.getString(key))
            continue;
        const VideoProgressRecord record = VideoProgressRecord::fromJson(readRecord(key));
        if (record.sub_topic_id != subTopicId)
            continue;
        ++tracked;
        if (record.complete)
            ++complete;
    }
    // Without a stored lesson count the total is the number of records found: 3 tracked give a
    // total of 3, but with a stored count of 10 the total is 10.
    const qint64 total = preferences.getInt(VideoProgressKeys::subtopicInfo(packageId, subTopicId)).value_or(tracked);
    co_return QMap<QString, qint64> { { QStringLiteral("complete"), complete }, { QStringLiteral("tracked"), tracked },
        { QStringLiteral("total"), total } };
}

QCoro::Task<qint64> VideoProgressService::getStoredCourseTotal(qint64 packageId)
{
    Preferences &preferences = Preferences::instance();
    qint64 sum = 0;
    for (const QString &key : preferences.keys(VideoProgressKeys::subtopicInfoPrefix(packageId)))
        sum += preferences.getInt(key).value_or(0);
    co_return sum;
}

QCoro::Task<QMap<qint64, Json>> VideoProgressService::getAllForPackage(qint64 packageId)
{
    Preferences &preferences = Preferences::instance();
    const QString prefix = VideoProgressKeys::recordPrefix(packageId);
    QMap<qint64, Json> records;
    for (const QString &key : preferences.keys(prefix)) {
        // The content id is what follows the prefix: "vp_7_42" without "vp_7_" gives 42. Keys with
        // another ending, or without a text value, are skipped.
        const std::optional<qint64> contentId = parseIntegerText(QStringView(key).mid(prefix.size()));
        if (!contentId || !preferences.getString(key))
            continue;
        records.insert(*contentId, readRecord(key));
    }
    co_return records;
}

void VideoProgressService::resetCacheForTest()
{
    cache() = ServerPositionsCache {};
}
