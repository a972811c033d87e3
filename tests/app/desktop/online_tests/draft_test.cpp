/*
 * Checks how an attempt draft is turned into JSON, stored as a file, read back, matched to its
 * owner and judged expired. Most tests start from one sample draft, change a field or two, save it
 * and compare what a load gives back with what went in. Saves, loads and removes are asynchronous
 * tasks, so each is run to its end before the next check looks at the disk. All tests write below
 * one temporary folder that is set as the storage root around each test, so files left by an
 * earlier test are still there for later ones.
 */
#include "test_helpers.h"
#include "test_registry.h"

#include "app/services/attempt_draft.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "platform/storage/standard_folders.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <vector>

namespace {

// The base for most tests. Ids go in as 12 then 3, out of numeric order, so a test can see whether
// insertion order survives.
AttemptDraft sampleDraft()
{
    AttemptDraft draft;
    draft.userKey = QStringLiteral("u42");
    draft.testId = 377;
    // The same instant in local time: the JSON test expects 09:00 with a Z, so writing has to
    // convert back to UTC whatever zone the machine is in.
    draft.startedAt = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC).toLocalTime();
    draft.durationSeconds = 3600;
    draft.answers.insert(12, QStringLiteral("b"));
    draft.answers.insert(3, QStringLiteral("a"));
    draft.marked.insert(3);
    draft.visited.insert(12);
    draft.visited.insert(3);
    draft.questionSeconds.insert(12, 40);
    draft.index = 1;
    draft.language = QStringLiteral("tamil");
    return draft;
}

// Replaces the whole file. A failed QVERIFY returns only from this helper, so the calling test
// carries on, already marked as failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class AttemptDraftTest : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object, not one test, and removes its folder when destroyed.
    // Because files stay between tests, a test that needs a path to be free must use an id or key
    // no earlier test has saved.
    QTemporaryDir m_dir;

private slots:
    // Qt Test calls init before and cleanup after each test function, and for each data row too,
    // so no test can run with another root.
    void init() { StandardFolders::setRoot(m_dir.path()); }
    void cleanup() { StandardFolders::setRoot(QString()); }

    // Pins the file name and the exact JSON text, then makes a round trip through the disk.
    void fileNameAndJsonForm()
    {
        const AttemptDraft draft = sampleDraft();
        const QString path = AttemptDraft::path(draft.userKey, draft.testId, false);
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("u42_377_official.json"));
        QCOMPARE(QFileInfo(path).dir().dirName(), QStringLiteral("desktop_attempt_drafts"));
        // Characters unfit for a file name are replaced one by one: both the colon and the space
        // of "k:1 x" become "_", and the last argument picks "practice" over "official".
        QCOMPARE(QFileInfo(AttemptDraft::path(QStringLiteral("k:1 x"), 5, true)).fileName(),
            QStringLiteral("k_1_x_5_practice.json"));

        const QDateTime saved(QDate(2026, 1, 5), QTime(9, 5, 30, 250), Qt::UTC);
        const std::string text = dumpJson(draft.toJson(saved));
        // Compared as text, so member order counts as well. Ids turn into text keys in the maps,
        // visited keeps insertion order as [12,3], and the 250 ms of the save time show up as
        // ".250Z".
        QCOMPARE(QString::fromStdString(text),
            QStringLiteral("{\"version\":1,\"userKey\":\"u42\",\"testId\":377,\"isPractice\":false,"
                           "\"startedAt\":\"2026-01-05T09:00:00.000Z\",\"durationSeconds\":3600,"
                           "\"answers\":{\"12\":\"b\",\"3\":\"a\"},\"marked\":[3],\"visited\":[12,3],"
                           "\"questionSeconds\":{\"12\":40},\"index\":1,\"language\":\"tamil\","
                           "\"savedAt\":\"2026-01-05T09:05:30.250Z\"}"));
        // A draft without a time limit still writes the member, as null.
        AttemptDraft untimed = draft;
        untimed.durationSeconds.reset();
        QVERIFY(untimed.toJson().at("durationSeconds").is_null());

        // Saved and loaded back whole; a stored key with other characters stays as it was.
        AttemptDraft odd = draft;
        // The file is named with "k_7" while the JSON inside keeps "k:7"; load compares the stored
        // key, so it must not be the cleaned form.
        odd.userKey = QStringLiteral("k:7");
        finishOrThrow(odd.save());
        const std::optional<AttemptDraft> back
            = runOrThrow(AttemptDraft::load(QStringLiteral("k:7"), 377, false));
        QVERIFY(back);
        QCOMPARE(back->userKey, QStringLiteral("k:7"));
        QCOMPARE(back->startedAt, draft.startedAt);
        QVERIFY(back->answers == draft.answers);
        QVERIFY(back->marked == draft.marked);
        QVERIFY(back->visited == draft.visited);
        QVERIFY(back->questionSeconds == draft.questionSeconds);
        QCOMPARE(back->index, 1);
        QCOMPARE(back->language, QStringLiteral("tamil"));
        // A save writes beside the target under ".tmp" and then renames, so nothing may remain at
        // that name afterwards.
        QVERIFY(!QFile::exists(AttemptDraft::path(QStringLiteral("k:7"), 377, false) + ".tmp"));
    }

    // Each row gives a JSON text, whether it should load at all, and one "field=value" to check.
    // Only a missing or unusable test id or start time rejects the draft; the other fields fall
    // back to a default.
    void lenientRead_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("check");
        const QByteArray start = "\"startedAt\":\"2026-01-05T09:00:00.000Z\"";
        QTest::newRow("test id as text") << "{\"testId\":\"377\"," + start + "}" << true << "testId=377";
        QTest::newRow("test id not integer") << "{\"testId\":\"x\"," + start + "}" << false << "";
        QTest::newRow("no test id") << "{" + start + "}" << false << "";
        // The explicit QByteArray is needed here: a bare literal streamed into a row is stored as
        // a QString and would not match the column's type. The rows above get a QByteArray by
        // adding to start.
        QTest::newRow("no start") << QByteArray("{\"testId\":1}") << false << "";
        QTest::newRow("bad start") << QByteArray("{\"testId\":1,\"startedAt\":\"yesterday\"}") << false << "";
        // A key that is no integer is dropped, and its neighbours stay.
        QTest::newRow("answers keys") << "{\"testId\":1," + start + ",\"answers\":{\"12\":\"b\",\"abc\":\"c\"}}" << true
                                      << "answers=12:b";
        QTest::newRow("answers array") << "{\"testId\":1," + start + ",\"answers\":[\"b\"]}" << true << "answers=";
        // "4" is read as a number, "x" is dropped and the second 3 is merged with the first, which
        // leaves 3,4.
        QTest::newRow("marked mixed") << "{\"testId\":1," + start + ",\"marked\":[3,\"4\",\"x\",3]}" << true
                                      << "marked=3,4";
        // Unlike a bad key, a bad value keeps its entry and counts as 0 seconds.
        QTest::newRow("seconds not number")
            << "{\"testId\":1," + start + ",\"questionSeconds\":{\"5\":\"x\"}}" << true << "seconds=5:0";
        // Languages are matched with exact case, so "Tamil" is unknown and falls back to english.
        QTest::newRow("language Tamil") << "{\"testId\":1," + start + ",\"language\":\"Tamil\"}" << true
                                        << "language=english";
        // Booleans are not read from text, though numbers are, as the duration and index rows
        // show.
        QTest::newRow("practice as text")
            << "{\"testId\":1," + start + ",\"isPractice\":\"true\"}" << true << "practice=false";
        QTest::newRow("duration text") << "{\"testId\":1," + start + ",\"durationSeconds\":\"60\"}" << true
                                       << "duration=60";
        // An unreadable duration leaves the draft with no time limit rather than with one of zero.
        QTest::newRow("duration bad") << "{\"testId\":1," + start + ",\"durationSeconds\":\"x\"}" << true
                                      << "duration=none";
        QTest::newRow("missing user key") << "{\"testId\":1," + start + "}" << true << "userKey=null";
        QTest::newRow("index text") << "{\"testId\":1," + start + ",\"index\":\"4\"}" << true << "index=4";
    }

    // Turns the field named in the row into text and compares that with the wanted text, so one
    // function can serve all rows.
    void lenientRead()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, loads);
        QFETCH(QString, check);
        const std::optional<Json> parsed = parseJson(json);
        // Makes sure the text is valid JSON, so that a draft refused below was refused by fromJson
        // and not by the parser.
        QVERIFY(parsed);
        const std::optional<AttemptDraft> draft = AttemptDraft::fromJson(*parsed);
        QCOMPARE(draft.has_value(), loads);
        if (!draft)
            return;
        // Splits at the first "=": "answers=12:b" gives "answers" and "12:b", while "answers="
        // gives an empty wanted text, meaning an empty map.
        const QString field = check.section(QLatin1Char('='), 0, 0);
        const QString want = check.section(QLatin1Char('='), 1);
        QString got;
        if (field == QLatin1String("testId"))
            got = QString::number(draft->testId);
        else if (field == QLatin1String("answers")) {
            QStringList parts;
            for (const auto &[id, letter] : draft->answers.entries())
                parts << QStringLiteral("%1:%2").arg(id).arg(letter);
            got = parts.join(QLatin1Char(','));
        } else if (field == QLatin1String("marked")) {
            QStringList parts;
            for (const qint64 id : draft->marked.ids())
                parts << QString::number(id);
            got = parts.join(QLatin1Char(','));
        } else if (field == QLatin1String("seconds")) {
            QStringList parts;
            for (const auto &[id, value] : draft->questionSeconds.entries())
                parts << QStringLiteral("%1:%2").arg(id).arg(value);
            got = parts.join(QLatin1Char(','));
        } else if (field == QLatin1String("language"))
            got = draft->language;
        else if (field == QLatin1String("practice"))
            got = draft->isPractice ? QStringLiteral("true") : QStringLiteral("false");
        else if (field == QLatin1String("duration"))
            got = draft->durationSeconds ? QString::number(*draft->durationSeconds) : QStringLiteral("none");
        else if (field == QLatin1String("userKey"))
            got = draft->userKey;
        else if (field == QLatin1String("index"))
            got = QString::number(draft->index);
        QCOMPARE(got, want);
    }

    // Load has to find the file by name and also agree with the owner and kind stored inside it.
    // The first official load expects no file, so tests that save an official u42 draft for test
    // 377 must come after this one.
    void loadMatchesOwnerTestAndKind()
    {
        AttemptDraft practice = sampleDraft();
        practice.isPractice = true;
        finishOrThrow(practice.save());
        QVERIFY(runOrThrow(AttemptDraft::load(QStringLiteral("u42"), 377, true)));
        QVERIFY(!runOrThrow(AttemptDraft::load(QStringLiteral("u42"), 377, false)));
        // A file whose stored owner or kind differs from its name is foreign.
        const QString official = AttemptDraft::path(QStringLiteral("u42"), 377, false);
        // Puts practice content under the official name. QFile::copy does not overwrite, so the
        // target must not exist yet.
        QFile::copy(AttemptDraft::path(QStringLiteral("u42"), 377, true), official);
        QVERIFY(!runOrThrow(AttemptDraft::load(QStringLiteral("u42"), 377, false)));
        // Broken JSON counts as no draft: load returns empty instead of throwing.
        writeFile(official, "{not json");
        QVERIFY(!runOrThrow(AttemptDraft::load(QStringLiteral("u42"), 377, false)));
        QVERIFY(QFile::exists(official)); // never deleted by a load
        finishOrThrow(AttemptDraft::remove(QStringLiteral("u42"), 377, true));
        QVERIFY(!runOrThrow(AttemptDraft::load(QStringLiteral("u42"), 377, true)));
        finishOrThrow(AttemptDraft::remove(QStringLiteral("u42"), 377, true)); // nothing there: fine
    }

    // The deadline is the start plus the duration, here 09:00 plus 3600 s, so 10:00 UTC. One
    // millisecond earlier the draft is still open, at the deadline itself it is expired, and
    // without a duration it never expires.
    void expiry()
    {
        AttemptDraft draft = sampleDraft();
        const QDateTime end = draft.startedAt.addSecs(3600);
        QVERIFY(draft.deadline() == std::optional<QDateTime>(end));
        QVERIFY(!draft.isExpired(end.addMSecs(-1)));
        QVERIFY(draft.isExpired(end));
        draft.durationSeconds.reset();
        QVERIFY(!draft.deadline());
        QVERIFY(!draft.isExpired(end.addYears(5)));
    }

    // Lists which profile field decides the key: the id first, then a filled mobile, then a filled
    // e-mail.
    void ownerKeys_data()
    {
        QTest::addColumn<std::optional<qint64>>("id");
        QTest::addColumn<std::optional<QString>>("mobile");
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<QString>("key");
        const std::optional<qint64> noId;
        const std::optional<QString> none;
        const std::optional<QString> mobile(QStringLiteral("9876543210"));
        const std::optional<QString> email(QStringLiteral("a@b.c"));
        // Fixed by their definition, so a draft saved before a restart is found again.
        const QString ofStudent = QStringLiteral("k264c8c381bf16c98");
        const QString ofMobile = QStringLiteral("k7619ee8cea49187f");
        const QString ofEmail = QStringLiteral("kd648b243a3e817ea");
        const QString ofEmpty = QStringLiteral("ke3b0c44298fc1c14");
        QTest::newRow("id") << std::optional<qint64>(42) << mobile << email << "u42";
        // Zero is an id like any other; only a missing id moves on to the other fields.
        QTest::newRow("id zero") << std::optional<qint64>(0) << none << none << "u0";
        QTest::newRow("nobody") << noId << none << none << ofStudent;
        QTest::newRow("mobile before e-mail") << noId << mobile << email << ofMobile;
        QTest::newRow("mobile only") << noId << mobile << none << ofMobile;
        QTest::newRow("e-mail only") << noId << none << email << ofEmail;
        QTest::newRow("empty mobile, e-mail") << noId << std::optional<QString>("") << email << ofEmail;
        // Spaces alone do not count as filled, so the e-mail decides here just as with an empty
        // mobile.
        QTest::newRow("blank mobile, e-mail") << noId << std::optional<QString>("  ") << email << ofEmail;
        // An empty mobile counts as present when no filled e-mail follows it.
        QTest::newRow("empty mobile alone") << noId << std::optional<QString>("") << none << ofEmpty;
        QTest::newRow("empty mobile, blank e-mail")
            << noId << std::optional<QString>("") << std::optional<QString>(" ") << ofEmpty;
    }
    void ownerKeys()
    {
        QFETCH(std::optional<qint64>, id);
        QFETCH(std::optional<QString>, mobile);
        QFETCH(std::optional<QString>, email);
        QFETCH(QString, key);
        Profile profile;
        profile.id = id;
        profile.mobile = mobile;
        profile.email = email;
        QCOMPARE(AttemptDraft::userKeyFor(profile), key);
        // No profile at all must give the same key as a profile with nothing set.
        if (!id && !mobile && !email)
            QCOMPARE(AttemptDraft::userKeyFor(std::nullopt), key);
    }

    // A draft saved under the key earlier versions gave (the first filled of e-mail and mobile) is
    // loaded once from there and then lives under the new key; a draft under the shared "student" key
    // is never taken, as it may be another student's.
    void draftUnderTheFormerKeyMovesOnce_data()
    {
        QTest::addColumn<std::optional<QString>>("mobile");
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<QString>("formerSource");
        QTest::addColumn<bool>("moved");
        QTest::newRow("mobile and e-mail")
            << std::optional<QString>("9876543210") << std::optional<QString>("a@b.c") << "a@b.c" << true;
        QTest::newRow("padded e-mail") << std::optional<QString>() << std::optional<QString>(" a@b.c ") << "a@b.c"
                                       << true;
        QTest::newRow("empty mobile alone")
            << std::optional<QString>("") << std::optional<QString>() << "student" << false;
    }
    // Saves a draft under the former key, calls loadFor and checks which of the two files exists
    // afterwards.
    void draftUnderTheFormerKeyMovesOnce()
    {
        QFETCH(std::optional<QString>, mobile);
        QFETCH(std::optional<QString>, email);
        QFETCH(QString, formerSource);
        QFETCH(bool, moved);
        Profile profile;
        profile.mobile = mobile;
        profile.email = email;
        const QString key = AttemptDraft::userKeyFor(profile);
        AttemptDraft draft = sampleDraft();
        // Built by hand from the row's text instead of with formerUserKeyFor, so the row itself
        // fixes which text was hashed and that its padding was trimmed.
        draft.userKey = QStringLiteral("k") + AttemptDraft::stableHash(formerSource);
        // With equal keys there would be nothing to move and the checks below would say nothing.
        QVERIFY(draft.userKey != key);
        finishOrThrow(draft.save());
        const QString formerPath = AttemptDraft::path(draft.userKey, draft.testId, false);
        const QString newPath = AttemptDraft::path(key, draft.testId, false);

        const std::optional<AttemptDraft> first = runOrThrow(AttemptDraft::loadFor(profile, draft.testId, false));
        QCOMPARE(first.has_value(), moved);
        // Exactly one of the two files may exist: the new one after a move, the former one when
        // the draft was refused.
        QCOMPARE(QFileInfo::exists(formerPath), !moved);
        QCOMPARE(QFileInfo::exists(newPath), moved);
        if (!moved)
            return;
        QCOMPARE(first->userKey, key);
        QCOMPARE(first->answers, draft.answers);
        QCOMPARE(first->startedAt, draft.startedAt);
        // From now on the draft is the new key's, found without the old file.
        const std::optional<AttemptDraft> again = runOrThrow(AttemptDraft::load(key, draft.testId, false));
        QVERIFY(again);
        QCOMPARE(again->answers, draft.answers);
        QVERIFY(!runOrThrow(AttemptDraft::load(draft.userKey, draft.testId, false)));
    }

    // When both files exist, loadFor takes the one under the new key and leaves the former file
    // where it is.
    void draftUnderTheNewKeyWinsOverTheFormer()
    {
        Profile profile;
        profile.mobile = QStringLiteral("9876543210");
        profile.email = QStringLiteral("a@b.c");
        AttemptDraft former = sampleDraft();
        former.userKey = AttemptDraft::formerUserKeyFor(profile);
        QVERIFY(!former.userKey.isEmpty());
        finishOrThrow(former.save());
        AttemptDraft current = sampleDraft();
        current.userKey = AttemptDraft::userKeyFor(profile);
        // The sample has index 1, so 0 shows which of the two drafts was loaded.
        current.index = 0;
        finishOrThrow(current.save());
        const std::optional<AttemptDraft> loaded = runOrThrow(AttemptDraft::loadFor(profile, 377, false));
        QVERIFY(loaded);
        QCOMPARE(loaded->index, 0);
        QVERIFY(QFileInfo::exists(AttemptDraft::path(former.userKey, 377, false)));
    }

    void twoStudentsNeverShareAKey()
    {
        // Texts a 31-multiplier hash maps to one value.
        Profile first;
        // With a multiplier of 31, "Aa" gives 65*31+97 = 2112 and "BB" gives 66*31+66 = 2112, and
        // the rest of both addresses is the same.
        first.email = QStringLiteral("Aa@x.in");
        Profile second;
        second.email = QStringLiteral("BB@x.in");
        QVERIFY(AttemptDraft::userKeyFor(first) != AttemptDraft::userKeyFor(second));

        AttemptDraft draft = sampleDraft();
        draft.userKey = AttemptDraft::userKeyFor(first);
        finishOrThrow(draft.save());
        QVERIFY(!runOrThrow(AttemptDraft::load(AttemptDraft::userKeyFor(second), draft.testId, false)));
        QVERIFY(runOrThrow(AttemptDraft::load(draft.userKey, draft.testId, false)));
    }

    void aLinkAtTheTemporaryNameIsNotFollowed_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("dangling link") << true;
        QTest::newRow("live link") << false;
    }
    // The link stands at the very name the save uses for its temporary file. The save must still
    // succeed, leave the link's target as it was and produce a draft that loads.
    void aLinkAtTheTemporaryNameIsNotFollowed()
    {
        QFETCH(bool, dangling);
        const AttemptDraft draft = sampleDraft();
        const QString path = AttemptDraft::path(draft.userKey, draft.testId, false);
        const PlantedLink link(path + QStringLiteral(".tmp"), dangling);
        QVERIFY(link.isPlanted());
        finishOrThrow(draft.save());
        QVERIFY(link.outsideUnchanged());
        // Renaming a link moves the link itself, so a save that had written through it would leave
        // a link at the final path.
        QVERIFY(!QFileInfo(path).isSymLink());
        const std::optional<AttemptDraft> back
            = runOrThrow(AttemptDraft::load(draft.userKey, draft.testId, false));
        QVERIFY(back);
        QCOMPARE(back->answers, draft.answers);
    }

    // Starts 40 saves of one path before waiting for any of them. An older save finishing late
    // would show as a lower index or fewer answers.
    void savesOfOnePathKeepTheirOrder()
    {
        // Saves started without waiting for each other: the file ends with the last one, whole.
        std::vector<QCoro::Task<>> saves;
        AttemptDraft draft = sampleDraft();
        for (int i = 0; i < 40; ++i) {
            draft.index = i;
            // Ids 1000 to 1039 do not meet the sample's 12 and 3, so the last save holds 2 + 40 =
            // 42 answers.
            draft.answers.insert(1000 + i, QStringLiteral("c"));
            saves.push_back(draft.save());
        }
        // A QCoro task can be moved but not copied, hence the reference and the move.
        for (QCoro::Task<> &save : saves)
            finishOrThrow(std::move(save));
        const std::optional<AttemptDraft> back
            = runOrThrow(AttemptDraft::load(QStringLiteral("u42"), 377, false));
        QVERIFY(back);
        QCOMPARE(back->index, 39);
        QCOMPARE(back->answers.size(), 42);
    }

    void failingSaveThrows()
    {
        AttemptDraft draft = sampleDraft();
        // The folder made below stays on disk, so an id of its own keeps the path for test 377
        // usable.
        draft.testId = 999;
        // A folder where the file should be: the rename cannot replace it.
        QDir().mkpath(AttemptDraft::path(draft.userKey, draft.testId, false));
        // The error has to reach the caller as an exception once the task is run; a save that
        // failed silently would leave this false.
        bool failed = false;
        try {
            finishOrThrow(draft.save());
        } catch (const std::exception &) {
            failed = true;
        }
        QVERIFY(failed);
    }
};

KESTOVAR_TEST(AttemptDraftTest)
#include "draft_test.moc"
