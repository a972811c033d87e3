#pragma once

#include "app/models/other/profilemodel.h"
#include "platform/json/json_fwd.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// Question ids in the order they were first added (the draft file keeps that order).
class AttemptIdSet
{
public:
    bool contains(qint64 id) const { return m_ids.contains(id); }
    void insert(qint64 id)
    {
        if (!m_ids.contains(id))
            m_ids.append(id);
    }
    void remove(qint64 id) { m_ids.removeAll(id); }
    qsizetype size() const { return m_ids.size(); }
    bool isEmpty() const { return m_ids.isEmpty(); }
    const QList<qint64> &ids() const { return m_ids; }
    bool operator==(const AttemptIdSet &other) const = default;

private:
    QList<qint64> m_ids;
};

// Question id to a value, in the order the ids were first added; a new value keeps the id's place.
template <typename V> class AttemptIdMap
{
public:
    bool contains(qint64 id) const { return indexOf(id) >= 0; }
    std::optional<V> value(qint64 id) const
    {
        const qsizetype at = indexOf(id);
        return at < 0 ? std::nullopt : std::optional<V>(m_entries.at(at).second);
    }
    void insert(qint64 id, V value)
    {
        const qsizetype at = indexOf(id);
        if (at < 0)
            m_entries.append({ id, std::move(value) });
        else
            m_entries[at].second = std::move(value);
    }
    void remove(qint64 id)
    {
        const qsizetype at = indexOf(id);
        if (at >= 0)
            m_entries.removeAt(at);
    }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<QPair<qint64, V>> &entries() const { return m_entries; }
    bool operator==(const AttemptIdMap &other) const = default;

private:
    qsizetype indexOf(qint64 id) const
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries.at(i).first == id)
                return i;
        }
        return -1;
    }
    QList<QPair<qint64, V>> m_entries;
};

// The working state of an unfinished attempt of either layout, kept in one small JSON file per student,
// test and kind (practice or official) so the attempt and its clock survive a closed screen or program.
struct AttemptDraft {
    QString userKey;
    qint64 testId = 0;
    bool isPractice = false;
    QDateTime startedAt; // local time; a resumed attempt keeps its first start
    std::optional<qint64> durationSeconds; // none for an untimed test
    AttemptIdMap<QString> answers; // question id -> option letter
    AttemptIdSet marked;
    AttemptIdSet visited;
    AttemptIdMap<qint64> questionSeconds;
    int index = 0;
    QString language = QStringLiteral("english");

    std::optional<QDateTime> deadline() const;
    // From the exact deadline on; never without a duration.
    bool isExpired(const QDateTime &now) const;

    // savedAt is the moment of writing (the clock's now when absent).
    Json toJson(const std::optional<QDateTime> &savedAt = std::nullopt) const;
    // Lenient per field; none when the test id or the start cannot be read.
    static std::optional<AttemptDraft> fromJson(const Json &json);

    // Writes the file atomically; saves (and loads and removals) of drafts run one after the other
    // in the order they were started. Throws when the file system fails.
    QCoro::Task<> save() const;
    // The same, for an attempt that goes on whatever the disk says: a failure is logged, not thrown.
    QCoro::Task<> saveOrLog() const;
    // None for a missing, unreadable or foreign file; never fails and never changes the file.
    static QCoro::Task<std::optional<AttemptDraft>> load(QString userKey, qint64 testId, bool isPractice);
    // Deletes the file when there is one; never fails.
    static QCoro::Task<> remove(QString userKey, qint64 testId, bool isPractice);

    // The draft's file (the folder is created when missing).
    static QString path(const QString &userKey, qint64 testId, bool isPractice);
    // load() for the signed-in student, under userKeyFor(profile). A draft found only under the key
    // earlier versions wrote (formerUserKeyFor) is saved under the new key and its old file removed.
    static QCoro::Task<std::optional<AttemptDraft>> loadFor(
        std::optional<Profile> profile, qint64 testId, bool isPractice);

    // The owner key of a student: "u<id>", else "k" and a hash, the same in every run, of the first
    // present of the mobile, the e-mail and "student"; an empty or blank mobile only when no filled
    // e-mail follows it.
    static QString userKeyFor(const std::optional<Profile> &profile);
    // The key earlier versions gave a student without an id (the first filled of e-mail and mobile,
    // trimmed), when it differs from userKeyFor; empty when there is nothing to move.
    static QString formerUserKeyFor(const std::optional<Profile> &profile);
    // The run-independent hash behind the "k" keys: the first kOwnerHashDigits hex digits of the
    // SHA-256 of the text's UTF-8.
    static constexpr int kOwnerHashDigits = 16;
    static QString stableHash(const QString &text);
};
