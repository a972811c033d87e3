#include "app/services/attempt_draft.h"

#include "platform/async/clock.h"
#include "platform/async/off_thread.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "platform/storage/standard_folders.h"
#include "platform/storage/temporary_file.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The folder keeps the name the first (desktop) drafts were written under, so they still restore.
const char *const kFolder = "desktop_attempt_drafts";

// One thread for every draft file operation, taking them in the order asked: a later save waits for
// the one before it, and a removal or load sees the file as the saves before it left it.
OffThreadPool &draftFiles()
{
    static OffThreadPool pool(QStringLiteral("attempt drafts"), 1);
    return pool;
}

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

bool syncFile(QFile &file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

void syncFolder(const QString &folder)
{
#ifndef Q_OS_WIN
    // The rename itself reaches the disk only with its folder.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

// Temporary file, flushed to the disk, then renamed over the draft: a crash at any moment leaves the
// previous draft or the new one, never none and never half of one.
QString writeDraftFile(const QString &path, const QByteArray &bytes)
{
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    if (QString why; !TemporaryFile::createExclusive(file, QIODevice::WriteOnly, &why))
        return why;
    if (file.write(bytes) != bytes.size() || !syncFile(file)) {
        const QString reason = file.errorString();
        file.close();
        QFile::remove(temporary);
        return QStringLiteral("cannot write %1: %2").arg(temporary, reason);
    }
    file.close();
    std::error_code code;
    std::filesystem::rename(fsPath(temporary), fsPath(path), code);
    if (code) {
        QFile::remove(temporary);
        return QStringLiteral("cannot replace %1: %2").arg(path, QString::fromStdString(code.message()));
    }
    syncFolder(QFileInfo(path).absolutePath());
    return QString();
}

QString textOf(const Json &json, const char *key)
{
    const auto found = json.find(key);
    return found == json.end() ? QStringLiteral("null") : jsonTextForm(*found);
}

std::optional<qint64> intFromText(const Json &value)
{
    return parseIntegerText(jsonTextForm(value));
}

template <typename V, typename Read> AttemptIdMap<V> intKeys(const Json &json, const char *key, Read read)
{
    AttemptIdMap<V> map;
    const auto found = json.find(key);
    if (found == json.end() || !found->is_object())
        return map;
    for (auto entry = found->begin(); entry != found->end(); ++entry) {
        if (const std::optional<qint64> id = parseIntegerText(toQString(entry.key())))
            map.insert(*id, read(entry.value()));
    }
    return map;
}

AttemptIdSet ints(const Json &json, const char *key)
{
    AttemptIdSet set;
    const auto found = json.find(key);
    if (found == json.end() || !found->is_array())
        return set;
    for (const Json &element : *found) {
        if (const std::optional<qint64> id = intFromText(element))
            set.insert(*id);
    }
    return set;
}

QString isoUtc(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

std::optional<QDateTime> AttemptDraft::deadline() const
{
    if (!durationSeconds)
        return std::nullopt;
    return startedAt.addSecs(*durationSeconds);
}

bool AttemptDraft::isExpired(const QDateTime &now) const
{
    const std::optional<QDateTime> end = deadline();
    return end && !(now < *end);
}

Json AttemptDraft::toJson(const std::optional<QDateTime> &savedAt) const
{
    Json json = Json::object();
    json["version"] = 1;
    json["userKey"] = userKey.toStdString();
    json["testId"] = testId;
    json["isPractice"] = isPractice;
    json["startedAt"] = isoUtc(startedAt).toStdString();
    json["durationSeconds"] = durationSeconds ? Json(*durationSeconds) : Json(nullptr);
    Json answerMap = Json::object();
    for (const auto &[id, letter] : answers.entries())
        answerMap[std::to_string(id)] = letter.toStdString();
    json["answers"] = std::move(answerMap);
    Json markedList = Json::array();
    for (const qint64 id : marked.ids())
        markedList.push_back(id);
    json["marked"] = std::move(markedList);
    Json visitedList = Json::array();
    for (const qint64 id : visited.ids())
        visitedList.push_back(id);
    json["visited"] = std::move(visitedList);
    Json seconds = Json::object();
    for (const auto &[id, value] : questionSeconds.entries())
        seconds[std::to_string(id)] = value;
    json["questionSeconds"] = std::move(seconds);
    json["index"] = index;
    json["language"] = language.toStdString();
    json["savedAt"] = isoUtc(savedAt.value_or(Clock::instance().now())).toStdString();
    return json;
}

std::optional<AttemptDraft> AttemptDraft::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    AttemptDraft draft;
    draft.userKey = textOf(json, "userKey");
    const auto testIdValue = json.find("testId");
    const std::optional<qint64> testId = testIdValue == json.end() ? std::nullopt : intFromText(*testIdValue);
    if (!testId)
        return std::nullopt;
    draft.testId = *testId;
    const auto practice = json.find("isPractice");
    draft.isPractice = practice != json.end() && practice->is_boolean() && practice->get<bool>();
    const auto started = json.find("startedAt");
    if (started == json.end())
        return std::nullopt;
    const QString startText = jsonTextForm(*started);
    QDateTime start = QDateTime::fromString(startText, Qt::ISODateWithMs);
    if (!start.isValid())
        start = QDateTime::fromString(startText, Qt::ISODate);
    if (!start.isValid())
        return std::nullopt;
    draft.startedAt = start.toLocalTime();
    const auto duration = json.find("durationSeconds");
    if (duration != json.end() && !duration->is_null())
        draft.durationSeconds = intFromText(*duration);
    draft.answers = intKeys<QString>(json, "answers", [](const Json &value) { return jsonTextForm(value); });
    draft.marked = ints(json, "marked");
    draft.visited = ints(json, "visited");
    draft.questionSeconds
        = intKeys<qint64>(json, "questionSeconds", [](const Json &value) { return intFromText(value).value_or(0); });
    const auto index = json.find("index");
    draft.index = index == json.end() ? 0 : int(intFromText(*index).value_or(0));
    const auto language = json.find("language");
    draft.language = language != json.end() && jsonTextForm(*language) == QLatin1String("tamil")
        ? QStringLiteral("tamil")
        : QStringLiteral("english");
    return draft;
}

QString AttemptDraft::path(const QString &userKey, qint64 testId, bool isPractice)
{
    const QString folder = QDir(StandardFolders::appSupport()).filePath(QLatin1String(kFolder));
    QDir().mkpath(folder);
    QString owner = userKey;
    for (QChar &c : owner) {
        const ushort u = c.unicode();
        const bool kept
            = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
        if (!kept)
            c = QLatin1Char('_');
    }
    const QString name = owner + QLatin1Char('_') + QString::number(testId) + QLatin1Char('_')
        + (isPractice ? QStringLiteral("practice") : QStringLiteral("official")) + QStringLiteral(".json");
    return QDir(folder).filePath(name);
}

QCoro::Task<> AttemptDraft::save() const
{
    const QString target = path(userKey, testId, isPractice);
    const std::string text = dumpJson(toJson());
    QByteArray bytes(text.data(), qsizetype(text.size()));
    auto writing = runOffThread(draftFiles(), [target, bytes = std::move(bytes)] { return writeDraftFile(target, bytes); });
    const QString error = co_await std::move(writing);
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

QCoro::Task<> AttemptDraft::saveOrLog() const
{
    try {
        auto saveTask = save();
        co_await std::move(saveTask);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("[AttemptDraft] save failed: ") + QString::fromUtf8(error.what());
    }
}

QCoro::Task<std::optional<AttemptDraft>> AttemptDraft::load(
    QString userKey, qint64 testId, bool isPractice)
{
    const QString target = path(userKey, testId, isPractice);
    auto reading = runOffThread(draftFiles(), [target]() -> QByteArray {
        QFile file(target);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    });
    const QByteArray bytes = co_await std::move(reading);
    if (bytes.isEmpty())
        co_return std::nullopt;
    const std::optional<Json> decoded = parseJson(bytes);
    if (!decoded || !decoded->is_object())
        co_return std::nullopt;
    std::optional<AttemptDraft> draft = fromJson(*decoded);
    if (!draft || draft->userKey != userKey || draft->testId != testId || draft->isPractice != isPractice)
        co_return std::nullopt;
    co_return draft;
}

QCoro::Task<> AttemptDraft::remove(QString userKey, qint64 testId, bool isPractice)
{
    const QString target = path(userKey, testId, isPractice);
    auto removing = runOffThread(draftFiles(), [target] { QFile::remove(target); });
    co_await std::move(removing);
}

QString AttemptDraft::stableHash(const QString &text)
{
    // SHA-256 is the same in every run and, unlike a short multiplier hash, gives two students'
    // mobiles or e-mails one key only by an impractical accident.
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(kOwnerHashDigits));
}

QString AttemptDraft::userKeyFor(const std::optional<Profile> &profile)
{
    if (profile && profile->id)
        return QStringLiteral("u") + QString::number(*profile->id);
    // The mobile, else the e-mail, else "student", as the profile holds them. An empty or blank mobile
    // is passed over only for a filled e-mail: students without an id whose mobiles are empty would
    // otherwise share one key, and so one another's drafts.
    const auto filled = [](const std::optional<QString> &text) { return text && !text->trimmed().isEmpty(); };
    QString source = QStringLiteral("student");
    if (profile && profile->mobile && (filled(profile->mobile) || !filled(profile->email)))
        source = *profile->mobile;
    else if (profile && profile->email)
        source = *profile->email;
    return QStringLiteral("k") + stableHash(source);
}

QString AttemptDraft::formerUserKeyFor(const std::optional<Profile> &profile)
{
    if (profile && profile->id)
        return {};
    // Earlier versions took the first non-blank of e-mail and mobile, trimmed. Their "student" key is
    // still the key of every student with neither, so a draft under it may be someone else's.
    const auto filled = [](const std::optional<QString> &text) { return text && !text->trimmed().isEmpty(); };
    QString source;
    if (profile && filled(profile->email))
        source = profile->email->trimmed();
    else if (profile && filled(profile->mobile))
        source = profile->mobile->trimmed();
    if (source.isEmpty())
        return {};
    const QString former = QStringLiteral("k") + stableHash(source);
    return former == userKeyFor(profile) ? QString() : former;
}

QCoro::Task<std::optional<AttemptDraft>> AttemptDraft::loadFor(
    std::optional<Profile> profile, qint64 testId, bool isPractice)
{
    const QString key = userKeyFor(profile);
    auto loadTask = load(key, testId, isPractice);
    std::optional<AttemptDraft> draft = co_await std::move(loadTask);
    const QString former = formerUserKeyFor(profile);
    if (draft || former.isEmpty())
        co_return draft;
    auto formerTask = load(former, testId, isPractice);
    draft = co_await std::move(formerTask);
    if (!draft)
        co_return std::nullopt;
    // Moved once: written under the new key first, so a crash in between leaves a copy to load.
    draft->userKey = key;
    try {
        auto saveTask = draft->save();
        co_await std::move(saveTask);
    } catch (const std::exception &error) {
        // The attempt goes on with the draft; its next save writes the new file, and the old one stays.
        qDebug().noquote() << QStringLiteral("[AttemptDraft] moving a draft to its owner's key failed: ")
                + QString::fromUtf8(error.what());
        co_return draft;
    }
    auto removeTask = remove(former, testId, isPractice);
    co_await std::move(removeTask);
    co_return draft;
}
