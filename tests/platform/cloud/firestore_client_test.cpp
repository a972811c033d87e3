/*
 * Tests the Firestore client in two groups. FirestoreEmulatorTest clears the emulator's database
 * and installs a client before each test, then writes, reads and queries through it.
 * FirestoreClientTest does without the emulator: it checks ids, paths and the value codec directly
 * and uses scripted or raw HTTP responders for failures. The helpers at the top fetch the
 * installed client with FirestoreClient::require, start a task and run it to its end, so a failure
 * surfaces as a thrown CloudError. The installed client is shared static state, which is why both
 * classes install null in cleanup.
 */
#include "firestore_emulator.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "fake_backend.h"
#include "platform/cloud/firestore_client.h"
#include "platform/cloud/firestore_value.h"
#include "platform/json/json.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace {

// An empty optional means that the document doesn't exist; a failed request throws instead.
std::optional<FirestoreDocument> getDocument(const QString &path)
{
    auto task = FirestoreClient::require().getDocument(path);
    return runOrThrow(std::move(task));
}

// Takes the batch by value because it is moved on into the client; callers that are done with
// theirs move it in.
void commit(FirestoreWriteBatch batch)
{
    auto task = FirestoreClient::require().commit(std::move(batch));
    finishOrThrow(std::move(task));
}

QList<FirestoreDocument> runQuery(const FirestoreQuery &query)
{
    auto task = FirestoreClient::require().runQuery(query);
    return runOrThrow(std::move(task));
}

// Keeps the order of the documents. One without the field counts as 0, since an invalid QVariant
// converts to 0, so a stray document shows up as an extra number.
QList<qint64> numbersOf(const QList<FirestoreDocument> &documents, const QString &field)
{
    QList<qint64> numbers;
    for (const FirestoreDocument &document : documents)
        numbers << document.fields.value(field).toLongLong();
    return numbers;
}

QDateTime utc(int year, int month, int day, int hour, int minute, int second, int ms)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

} // namespace

// Reads and writes through the client against the real emulator.
class FirestoreEmulatorTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each data row as well as each plain test, so rows can write to the same path
    // without seeing each other's data. The requirement check comes first because the lines after
    // it use the shared emulator.
    void init()
    {
        KESTOVAR_REQUIRE_FIRESTORE_EMULATOR();
        QVERIFY(FirestoreEmulator::shared()->clear());
        FirestoreEmulator::shared()->installClient();
    }
    void cleanup() { FirestoreClient::install(nullptr); }

    void valuesRoundTrip_data()
    {
        KESTOVAR_REQUIRE_FIRESTORE_EMULATOR(); // one skip for all rows
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QVariant>("expected");
        // This variant is valid and holds a nullptr, unlike QVariant(), which is invalid. A stored
        // null is expected to read back in this form, whichever of the two was written.
        const QVariant null = QVariant::fromValue(nullptr);
        QTest::newRow("text") << QVariant(QStringLiteral("Hello")) << QVariant(QStringLiteral("Hello"));
        QTest::newRow("empty text") << QVariant(QString()) << QVariant(QString());
        QTest::newRow("text beyond ASCII")
            << QVariant(QStringLiteral("नमस्ते 👋 \"q\" \\ /")) << QVariant(QStringLiteral("नमस्ते 👋 \"q\" \\ /"));
        // Firestore has a single 64-bit integer type, so an int goes in and a qint64 comes out.
        QTest::newRow("int") << QVariant(42) << QVariant::fromValue<qint64>(42);
        QTest::newRow("negative") << QVariant::fromValue<qint64>(-7) << QVariant::fromValue<qint64>(-7);
        QTest::newRow("int64 max") << QVariant::fromValue(std::numeric_limits<qint64>::max())
                                   << QVariant::fromValue(std::numeric_limits<qint64>::max());
        QTest::newRow("double") << QVariant(2.5) << QVariant(2.5);
        // 3.0 must not turn into the integer 3 on the way; the metatype check in the test tells
        // the two apart.
        QTest::newRow("whole double stays double") << QVariant(3.0) << QVariant(3.0);
        QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity())
                                  << QVariant(std::numeric_limits<double>::infinity());
        QTest::newRow("true") << QVariant(true) << QVariant(true);
        QTest::newRow("false") << QVariant(false) << QVariant(false);
        QTest::newRow("null") << null << null;
        QTest::newRow("invalid variant is null") << QVariant() << null;
        const QDateTime time = utc(2026, 3, 5, 9, 30, 0, 250);
        QTest::newRow("timestamp") << QVariant(time) << QVariant(time);
        // The offset is 5 * 3600 + 1800 = 19800 seconds, or +05:30. The value written reads 15:00
        // there and has to come back as the same instant, 09:30 UTC.
        QTest::newRow("timestamp from another zone")
            << QVariant(time.toOffsetFromUtc(5 * 3600 + 1800)) << QVariant(time);
        QTest::newRow("map") << QVariant(
            QVariantMap { { "a", 1 }, { "b", QVariantMap { { "c", QStringLiteral("d") } } } })
                             << QVariant(QVariantMap {
                                    { "a", qint64(1) }, { "b", QVariantMap { { "c", QStringLiteral("d") } } } });
        QTest::newRow("empty map") << QVariant(QVariantMap()) << QVariant(QVariantMap());
        QTest::newRow("array") << QVariant(QVariantList { 1, QStringLiteral("two"), 3.5, true, null, time })
                               << QVariant(QVariantList { qint64(1), QStringLiteral("two"), 3.5, true, null, time });
        // The element type of the list isn't stored, so a QStringList comes back as a
        // QVariantList.
        QTest::newRow("string list") << QVariant(QStringList { "a", "b" }) << QVariant(QVariantList { "a", "b" });
        QTest::newRow("empty array") << QVariant(QVariantList()) << QVariant(QVariantList());
        // The explicit length 3 is needed because the data starts with a zero byte, which would
        // otherwise end the string at once.
        QTest::newRow("bytes") << QVariant(QByteArray("\x00\x01\xff", 3)) << QVariant(QByteArray("\x00\x01\xff", 3));
    }
    void valuesRoundTrip()
    {
        QFETCH(QVariant, written);
        QFETCH(QVariant, expected);
        auto set = FirestoreClient::require().setDocument(QStringLiteral("values/one"), { { "v", written } });
        finishOrThrow(std::move(set));
        const auto document = getDocument(QStringLiteral("values/one"));
        QVERIFY(document);
        const QVariant read = document->fields.value(QStringLiteral("v"));
        // Compared before the values because QVariant treats numbers of different types as equal,
        // so 3 and 3.0 would pass the comparison below.
        QCOMPARE(read.metaType(), expected.metaType());
        QCOMPARE(read, expected);
        // QDateTime equality compares instants and ignores the zone, so UTC is checked separately.
        if (read.metaType() == QMetaType::fromType<QDateTime>())
            QCOMPARE(read.toDateTime().timeZone(), QTimeZone::utc());
    }

    void documentCarriesItsNameAndTimes()
    {
        // The chat id mixes a plus, a blank, an at sign and a dot, all of which must survive the
        // trip. The chat document itself is never written: Firestore allows documents below a
        // missing parent.
        const QString path = QStringLiteral("chats/user_+91 98_x@y.z/messages/") + FirestoreClient::newDocumentId();
        auto set = FirestoreClient::require().setDocument(path, { { "text", "hi" } });
        finishOrThrow(std::move(set));
        const auto document = getDocument(path);
        QVERIFY(document);
        QCOMPARE(document->path, path);
        QCOMPARE(document->id(), path.section('/', -1));
        QVERIFY(document->name.endsWith(QStringLiteral("/documents/") + path));
        QVERIFY(document->createTime.isValid());
        // Nothing has changed the document since it was created, so both times are the same.
        QCOMPARE(document->updateTime, document->createTime);
        // Two minutes of slack allow for a difference between the two clocks and a slow run.
        QVERIFY(qAbs(document->createTime.secsTo(QDateTime::currentDateTimeUtc())) < 120);
    }

    // Absence is a normal answer, not an error: a missing document gives an empty optional, and a
    // query below a missing parent gives an empty list.
    void missingDocumentIsNothing()
    {
        QVERIFY(!getDocument(QStringLiteral("chats/nobody")));
        FirestoreQuery query;
        query.parentPath = QStringLiteral("chats/nobody");
        query.collectionId = QStringLiteral("messages");
        query.orderBy = QStringLiteral("timestamp");
        QVERIFY(runQuery(query).isEmpty());
    }

    void mergeWritesOnlyTheGivenFields()
    {
        auto set = FirestoreClient::require().setDocument(QStringLiteral("chats/c"),
            { { "a", 1 }, { "b", "x" }, { "nested", QVariantMap { { "k1", 1 }, { "k2", 2 } } }, { "gone", true } });
        finishOrThrow(std::move(set));
        const QDateTime created = getDocument(QStringLiteral("chats/c"))->createTime;

        // The merge works down to the leaves: nested holds k1 = 1 and k2 = 2, only k2 is given,
        // and the result is k1 = 1, k2 = 3. The hyphen in odd-name is there because such a name
        // can't stand unquoted in a Firestore field path.
        auto merge = FirestoreClient::require().mergeDocument(QStringLiteral("chats/c"),
            { { "b", "y" }, { "nested", QVariantMap { { "k2", 3 } } }, { "c", true }, { "odd-name", 5 } });
        finishOrThrow(std::move(merge));
        auto document = getDocument(QStringLiteral("chats/c"));
        QVERIFY(document);
        const QVariantMap expected { { "a", qint64(1) }, { "b", "y" },
            { "nested", QVariantMap { { "k1", qint64(1) }, { "k2", qint64(3) } } }, { "gone", true }, { "c", true },
            { "odd-name", qint64(5) } };
        QCOMPARE(document->fields, expected);
        // An unchanged creation time shows that the document was updated in place and not deleted
        // and written anew.
        QCOMPARE(document->createTime, created);
        QVERIFY(document->updateTime > created);

        // A set replaces the whole document.
        auto replace = FirestoreClient::require().setDocument(QStringLiteral("chats/c"), { { "only", 1 } });
        finishOrThrow(std::move(replace));
        QCOMPARE(getDocument(QStringLiteral("chats/c"))->fields, (QVariantMap { { "only", qint64(1) } }));

        // A merge creates a missing document.
        auto create
            = FirestoreClient::require().mergeDocument(QStringLiteral("chats/new"), { { "user_typing", false } });
        finishOrThrow(std::move(create));
        QCOMPARE(getDocument(QStringLiteral("chats/new"))->fields, (QVariantMap { { "user_typing", false } }));
    }

    void batchAppliesServerValuesTogether()
    {
        // Set a minute back so that a server clock slightly behind this one doesn't fail the
        // comparison with updated_at.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
        QStringList messageIds;
        // Two commits in a row: the first merge creates chats/c and counts unread_for_admin from
        // nothing to 1, the second raises it to 2.
        for (int i = 0; i < 2; ++i) {
            const QString id = FirestoreClient::newDocumentId();
            messageIds << id;
            FirestoreWriteBatch batch;
            // seen_at is written as an explicit null, which must be stored as a field and not
            // dropped.
            batch.set(QStringLiteral("chats/c/messages/") + id,
                { { "text", QStringLiteral("m%1").arg(i) }, { "timestamp", FirestoreFieldValue::serverTimestamp() },
                    { "seen_at", QVariant::fromValue(nullptr) } });
            batch.merge(QStringLiteral("chats/c"),
                { { "unread_for_admin", FirestoreFieldValue::increment(1) },
                    { "updated_at", FirestoreFieldValue::serverTimestamp() },
                    { "meta", QVariantMap { { "at", FirestoreFieldValue::serverTimestamp() }, { "by", "user" } } },
                    { "last_message", QStringLiteral("m%1").arg(i) } });
            // The size counts writes, one set and one merge, not the fields or server values
            // inside them.
            QCOMPARE(batch.size(), 2);
            commit(std::move(batch));
        }
        const auto chat = getDocument(QStringLiteral("chats/c"));
        QVERIFY(chat);
        QCOMPARE(chat->fields.value("unread_for_admin"), QVariant::fromValue<qint64>(2));
        QCOMPARE(chat->fields.value("last_message").toString(), QStringLiteral("m1"));
        const QDateTime updated = chat->fields.value("updated_at").toDateTime();
        QVERIFY(updated.isValid());
        QVERIFY(updated > before);
        const QVariantMap meta = chat->fields.value("meta").toMap();
        QCOMPARE(meta.value("by").toString(), QStringLiteral("user"));
        // The timestamp nested in the map and the one at the top level were filled in by the same
        // commit, so they must be identical.
        QCOMPARE(meta.value("at").toDateTime(), updated);
        // One commit, one server time: the second message carries the chat's time.
        const auto second = getDocument(QStringLiteral("chats/c/messages/") + messageIds[1]);
        QVERIFY(second);
        QCOMPARE(second->fields.value("timestamp").toDateTime(), updated);
        // Checked before the value because looking up a missing key also gives a null variant.
        QVERIFY(second->fields.contains("seen_at"));
        QVERIFY(second->fields.value("seen_at").isNull());

        // Increments by a real and on a field that is not there yet.
        FirestoreWriteBatch more;
        // The counter goes from 2 by -2 to 0, and score, which doesn't exist yet, starts from zero
        // and becomes 0.5.
        more.merge(QStringLiteral("chats/c"),
            { { "unread_for_admin", FirestoreFieldValue::increment(qint64(-2)) },
                { "score", FirestoreFieldValue::increment(0.5) } });
        commit(std::move(more));
        const auto after = getDocument(QStringLiteral("chats/c"));
        QCOMPARE(after->fields.value("unread_for_admin"), QVariant::fromValue<qint64>(0));
        QCOMPARE(after->fields.value("score"), QVariant(0.5));
    }

    // Shows that a batch is all or nothing.
    void refusedBatchWritesNothing()
    {
        // The merge goes in first and would be accepted by itself, so a missing chats/c afterwards
        // proves that it was undone with the rest. The text has 1100 * 1024 = 1,126,400
        // characters, above one mebibyte (1,048,576).
        FirestoreWriteBatch batch;
        batch.merge(QStringLiteral("chats/c"), { { "unread_for_admin", FirestoreFieldValue::increment(1) } });
        // One value above the database's size limit refuses the whole batch.
        batch.set(QStringLiteral("chats/c/messages/big"), { { "text", QString(1100 * 1024, QLatin1Char('x')) } });
        try {
            commit(std::move(batch));
            QFAIL("the batch was accepted");
        } catch (const CloudError &error) {
            QCOMPARE(error.kind(), CloudError::Kind::Server);
            QCOMPARE(error.httpStatus(), 400);
            QCOMPARE(error.status(), QStringLiteral("INVALID_ARGUMENT"));
            QVERIFY2(error.message().contains(QStringLiteral("longer than")), qPrintable(error.message()));
            // The exception's plain what() has to give the same text as message(), encoded as
            // UTF-8.
            QCOMPARE(QString::fromUtf8(error.what()), error.message());
        }
        QVERIFY(!getDocument(QStringLiteral("chats/c")));
        QVERIFY(!getDocument(QStringLiteral("chats/c/messages/big")));
    }

    void queryOrdersAndStartsAfterAValue()
    {
        FirestoreWriteBatch batch;
        // Written out of order so that a sorted result can only come from the query's orderBy.
        // Each number is also the second in the message's at field, so k = 2 is 10:00:02.500.
        const QList<int> order { 3, 1, 4, 2 };
        for (int k : order)
            batch.set(QStringLiteral("chats/c/messages/m%1").arg(k),
                { { "k", k }, { "at", utc(2026, 1, 1, 10, 0, k, 500) } });
        // Firestore leaves out documents that lack the field it orders by, so this one must not
        // appear; if it did, numbersOf would show it as a 0.
        batch.set(QStringLiteral("chats/c/messages/no_k"), { { "text", "without the field" } });
        batch.set(QStringLiteral("chats/other/messages/m9"), { { "k", 9 } }); // another chat's
        batch.set(QStringLiteral("messages/top"), { { "k", 0 } }); // a top-level collection of that name
        commit(std::move(batch));

        FirestoreQuery query;
        query.parentPath = QStringLiteral("chats/c");
        query.collectionId = QStringLiteral("messages");
        query.orderBy = QStringLiteral("k");
        QList<FirestoreDocument> all = runQuery(query);
        QCOMPARE(numbersOf(all, "k"), (QList<qint64> { 1, 2, 3, 4 }));
        QCOMPARE(all.first().id(), QStringLiteral("m1"));
        QCOMPARE(all.first().path, QStringLiteral("chats/c/messages/m1"));

        // By default the start is exclusive: after 2 come 3 and 4. With afterInclusive the 2
        // itself is returned too.
        query.after = 2;
        QCOMPARE(numbersOf(runQuery(query), "k"), (QList<qint64> { 3, 4 }));
        query.afterInclusive = true;
        QCOMPARE(numbersOf(runQuery(query), "k"), (QList<qint64> { 2, 3, 4 }));
        // A start at the last value leaves nothing, which is an empty list and not an error.
        query.after = 4;
        query.afterInclusive = false;
        QVERIFY(runQuery(query).isEmpty());

        // A start from a timestamp, as a chat asks for what came after the last message it saw.
        query.orderBy = QStringLiteral("at");
        // This is exactly the time of m2. Were the half second lost, the start would be
        // 10:00:02.000 and m2 would wrongly come back as newer.
        query.after = utc(2026, 1, 1, 10, 0, 2, 500);
        QCOMPARE(numbersOf(runQuery(query), "k"), (QList<qint64> { 3, 4 }));

        // The same query object is reused, so the timestamp has to go before ordering by k again,
        // or it would stay on as the start value.
        query.after.reset();
        query.orderBy = QStringLiteral("k");
        query.descending = true;
        // The limit applies after the descending sort, which gives the two highest, 4 and 3, and
        // not the first two in rising order.
        query.limit = 2;
        QCOMPARE(numbersOf(runQuery(query), "k"), (QList<qint64> { 4, 3 }));

        // Without a parent path the query looks at the top-level collection only. The collections
        // of the same name below chats/c and chats/other must not be mixed in.
        FirestoreQuery top;
        top.collectionId = QStringLiteral("messages");
        QCOMPARE(numbersOf(runQuery(top), "k"), (QList<qint64> { 0 }));
    }

    void serverErrorsCarryTheServersMessage()
    {
        FirestoreQuery query;
        query.parentPath = QStringLiteral("chats/c");
        query.collectionId = QStringLiteral("messages");
        query.orderBy = QStringLiteral("a..b"); // not a field path
        try {
            runQuery(query);
            QFAIL("the query was accepted");
        } catch (const CloudError &error) {
            QCOMPARE(error.kind(), CloudError::Kind::Server);
            QCOMPARE(error.httpStatus(), 400);
            // The wording belongs to the server, so only the presence of a text is checked.
            QVERIFY(!error.message().isEmpty());
        }
    }
};

// What needs no emulator: ids, paths, the refusal of unsafe settings, and error texts without the key.
class FirestoreClientTest : public QObject
{
    Q_OBJECT
private slots:
    // Undoes both kinds of shared state that tests here touch, the installed client and the
    // environment variable.
    void cleanup()
    {
        FirestoreClient::install(nullptr);
        qunsetenv("KESTOVAR_FIRESTORE_EMULATOR_HOST");
    }

    void documentIdsLookLikeTheDatabasesOwn()
    {
        static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9]{20}$"));
        QSet<QString> ids;
        QSet<QChar> seen;
        // 2000 ids of 20 characters make 40,000 draws from 62 characters (26 + 26 + 10), so with
        // an even spread a missing character or a repeated id is practically impossible.
        for (int i = 0; i < 2000; ++i) {
            const QString id = FirestoreClient::newDocumentId();
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            ids.insert(id);
            for (QChar c : id)
                seen.insert(c);
        }
        QCOMPARE(ids.size(), 2000);
        QCOMPARE(seen.size(), 62); // every character of the alphabet turns up
    }

    // A document path has an even number of segments, since collections and ids alternate:
    // chats/u/messages/m has four, chats/u/messages has three and names a collection. Counting is
    // not enough, though: chats//x/y also has four, one of them empty, and has to be refused for
    // that.
    void documentPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("valid");
        QTest::newRow("document") << "chats/user_9876543210" << true;
        QTest::newRow("nested document") << "chats/u/messages/m" << true;
        QTest::newRow("blank and plus") << "chats/user_+91 98" << true;
        QTest::newRow("collection") << "chats" << false;
        QTest::newRow("nested collection") << "chats/u/messages" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("empty segment") << "chats//x/y" << false;
        QTest::newRow("leading slash") << "/chats/x" << false;
        QTest::newRow("dot dot") << "chats/.." << false;
        QTest::newRow("dot") << "chats/." << false;
        QTest::newRow("reserved id") << "chats/__x__" << false;
    }
    void documentPaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, valid);
        FirestoreConfig config;
        config.projectId = QStringLiteral("p");
        FirestoreClient client(config);
        try {
            // The name keeps the path as given, with the plus and blank of chats/user_+91 98
            // unencoded.
            QCOMPARE(client.documentName(path), QStringLiteral("projects/p/databases/(default)/documents/") + path);
            // Reached only when documentName didn't throw, so a bad path that is accepted fails
            // here, while a good one that is refused fails in the handler.
            QVERIFY(valid);
        } catch (const CloudError &error) {
            QVERIFY2(!valid, qPrintable(error.message()));
            QCOMPARE(error.kind(), CloudError::Kind::InvalidArgument);
        }
    }

    // Wire values as the server (or anyone in its place) may send them; a value of the wrong form reads
    // as null, and whatever reads can be written back as it was read.
    void decodesWireValues_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QVariant>("value");
        const QVariant null = QVariant::fromValue(nullptr);
        QTest::newRow("text") << QByteArray(R"({"stringValue":"hi"})") << QVariant(QStringLiteral("hi"));
        // Integers travel as text in Firestore's JSON, because many JSON readers can't hold all
        // 64-bit values exactly.
        QTest::newRow("integer text") << QByteArray(R"({"integerValue":"-42"})") << QVariant::fromValue<qint64>(-42);
        // The whole text has to be a number; reading just the leading 4 would be wrong.
        QTest::newRow("integer text not a number") << QByteArray(R"({"integerValue":"4x"})") << null;
        // 15:00 at +05:30 is 09:30 UTC. The fraction .250999 is cut to 250 ms, not rounded up to
        // 251.
        QTest::newRow("timestamp with offset") << QByteArray(R"({"timestampValue":"2026-03-05T15:00:00.250999+05:30"})")
                                               << QVariant(utc(2026, 3, 5, 9, 30, 0, 250));
        QTest::newRow("timestamp that does not read") << QByteArray(R"({"timestampValue":"2026-03-05oops"})") << null;
        QTest::newRow("timestamp with a day that is not one")
            << QByteArray(R"({"timestampValue":"2026-02-30T00:00:00Z"})") << null;
        QTest::newRow("timestamp of the wrong type") << QByteArray(R"({"timestampValue":5})") << null;
        // The text itself is well formed, but taking off an offset of -23:59 adds almost a day and
        // lands on 10000-01-01 at 23:58:59 UTC, outside the range that can be written back.
        QTest::newRow("offset past year 9999")
            << QByteArray(R"({"timestampValue":"9999-12-31T23:59:59-23:59"})") << null;
        // The same at the other end: an hour earlier in UTC falls before year 1.
        QTest::newRow("offset before year 1") << QByteArray(R"({"timestampValue":"0001-01-01T00:00:00+01:00"})") << null;
        // The upper limit itself is still valid, so the range check must not be off by a
        // millisecond.
        QTest::newRow("last moment the database holds") << QByteArray(R"({"timestampValue":"9999-12-31T23:59:59.999Z"})")
                                                        << QVariant(utc(9999, 12, 31, 23, 59, 59, 999));
        QTest::newRow("unknown kind") << QByteArray(R"({"otherValue":"x"})") << null;
        QTest::newRow("empty object") << QByteArray("{}") << null;
        QTest::newRow("not an object") << QByteArray("[1]") << null;
        // A bad entry spoils only itself: the map survives and keeps the key, with null as its
        // value.
        QTest::newRow("map with a bad timestamp")
            << QByteArray(R"({"mapValue":{"fields":{"at":{"timestampValue":"x"}}}})")
            << QVariant(QVariantMap { { QStringLiteral("at"), null } });
    }
    void decodesWireValues()
    {
        QFETCH(QByteArray, wire);
        QFETCH(QVariant, value);
        const QVariant decoded = FirestoreCodec::decodeValue(Json::parse(wire.toStdString()));
        QCOMPARE(decoded, value);
        QCOMPARE(decoded.isNull(), value.isNull());
        // The seen batch writes a message's delivered_at back: it must never be refused.
        QCOMPARE(FirestoreCodec::decodeValue(FirestoreCodec::encodeValue(decoded)), value);
    }

    void valuesTheDatabaseCannotHoldAreRefused()
    {
        FirestoreConfig config;
        config.projectId = QStringLiteral("p");
        config.emulatorHost = QStringLiteral("127.0.0.1:1"); // never reached: refused before sending
        FirestoreClient client(config);
        // In turn: a type with no Firestore counterpart, an unsigned number above the signed
        // 64-bit maximum, a server timestamp inside an array, an empty field name and an invalid
        // date.
        const QList<QVariantMap> refused {
            { { "url", QUrl(QStringLiteral("https://x")) } },
            { { "big", QVariant::fromValue<quint64>(std::numeric_limits<quint64>::max()) } },
            { { "list", QVariantList { FirestoreFieldValue::serverTimestamp() } } },
            { { "", 1 } },
            { { "when", QDateTime() } },
        };
        for (const QVariantMap &fields : refused) {
            // The call stands outside the try block, so the refusal has to arrive through the task
            // when it is run, not as an exception from setDocument itself.
            auto task = client.setDocument(QStringLiteral("a/b"), fields);
            try {
                finishOrThrow(std::move(task));
                QFAIL("accepted");
            } catch (const CloudError &error) {
                QCOMPARE(error.kind(), CloudError::Kind::InvalidArgument);
            }
        }
    }

    // A value is used only if it names a loopback host and a numeric port above zero; blanks
    // around it are trimmed. Everything else gives an empty string.
    void emulatorHostMustBeLoopback_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("used");
        QTest::newRow("IPv4 loopback") << "127.0.0.1:8080"
                                       << "127.0.0.1:8080";
        QTest::newRow("localhost") << "localhost:9000"
                                   << "localhost:9000";
        QTest::newRow("IPv6 loopback") << "[::1]:8080"
                                       << "[::1]:8080";
        QTest::newRow("padded") << " 127.0.0.1:8080 "
                                << "127.0.0.1:8080";
        QTest::newRow("other address") << "10.0.0.5:8080"
                                       << "";
        QTest::newRow("host name") << "firestore.example:8080"
                                   << "";
        QTest::newRow("no port") << "127.0.0.1"
                                 << "";
        QTest::newRow("bad port") << "127.0.0.1:http"
                                  << "";
        QTest::newRow("port zero") << "127.0.0.1:0"
                                   << "";
        QTest::newRow("address") << "http://127.0.0.1:8080"
                                 << "";
        QTest::newRow("unset") << ""
                               << "";
    }
    void emulatorHostMustBeLoopback()
    {
        QFETCH(QString, value);
        QFETCH(QString, used);
        // The row named "unset" goes through here too, so it sets the variable to an empty value.
        qputenv("KESTOVAR_FIRESTORE_EMULATOR_HOST", value.toUtf8());
        QCOMPARE(FirestoreConfig::emulatorHostFromEnvironment(), used);
    }

    void errorsNeverCarryTheKey()
    {
        const QString key = QStringLiteral("AIzaSyTEST-key_0123456789abcdefghijklm");
        QStringList logged;
        // A Qt message handler is a plain function pointer, so the lambda can't capture the local
        // list and reaches it through this static pointer.
        static QStringList *sink = nullptr;
        sink = &logged;
        const QtMessageHandler previous
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) { *sink << text; });

        // A server that echoes the key in its message (some do, in "API key not valid" replies).
        FakeBackend server;
        // The fake puts the full key into its message; the client has to replace it with [key]
        // before the text reaches the caller.
        server.onJson("POST", "/v1/projects/p/databases/(default)/documents:batchGet",
            Json { { "error",
                Json { { "code", 403 }, { "message", "API key not valid: " + key.toStdString() },
                    { "status", "PERMISSION_DENIED" } } } },
            403);
        FirestoreConfig config;
        config.projectId = QStringLiteral("p");
        config.apiKey = key;
        config.emulatorHost = QStringLiteral("127.0.0.1:%1").arg(server.port());
        FirestoreClient client(config);
        QString message;
        try {
            auto task = client.getDocument(QStringLiteral("chats/x"));
            runOrThrow(std::move(task));
        } catch (const CloudError &error) {
            QCOMPARE(error.kind(), CloudError::Kind::Server);
            QCOMPARE(error.status(), QStringLiteral("PERMISSION_DENIED"));
            message = error.message();
        }
        QCOMPARE(message, QStringLiteral("API key not valid: [key]"));
        QCOMPARE(server.requests().size(), 1);
        // Query strings tend to end up in logs and error texts, so the key must not travel there.
        QVERIFY(!server.requests()[0].query.contains(key));

        // No answer at all: the transport's text.
        FirestoreConfig refused = config;
        refused.emulatorHost = QStringLiteral("127.0.0.1:1");
        FirestoreClient nobody(refused);
        try {
            // Only the collection is named; the other members get empty, false or zero values.
            auto task = nobody.runQuery(FirestoreQuery { {}, QStringLiteral("chats"), {}, false, {}, false, 0 });
            runOrThrow(std::move(task));
            QFAIL("answered");
        } catch (const CloudError &error) {
            QCOMPARE(error.kind(), CloudError::Kind::Network);
            QVERIFY(!error.message().contains(key));
        }
        qInstallMessageHandler(previous);
        // Without this check an empty log would pass the loop below with no line examined.
        QVERIFY(!logged.isEmpty());
        for (const QString &line : std::as_const(logged))
            QVERIFY2(!line.contains(key), qPrintable(line));
    }

    void stallsAndHugeRepliesEndInErrors()
    {
        RawHttpResponder stall;
        stall.setMode(RawHttpResponder::Mode::Stall);
        FirestoreConfig config;
        config.projectId = QStringLiteral("p");
        config.emulatorHost = QStringLiteral("127.0.0.1:%1").arg(stall.port());
        // Far below the 5000 passed to runOrThrow, so the client's own timeout is what should end
        // the wait.
        config.timeout = std::chrono::milliseconds(300);
        FirestoreClient stalled(config);
        try {
            auto task = stalled.getDocument(QStringLiteral("chats/x"));
            runOrThrow(std::move(task), 5000);
            QFAIL("answered");
        } catch (const CloudError &error) {
            QCOMPARE(error.kind(), CloudError::Kind::Timeout);
        }

        // A reply far above any document's size is not read into memory.
        RawHttpResponder huge;
        // The body is 9 * 1024 * 1024 = 9,437,184 blanks and then an empty array. Leading blanks
        // are allowed in JSON, so its syntax gives no reason to refuse it.
        huge.setReply(RawHttpResponder::httpReply(
            "HTTP/1.1 200 OK", QByteArray(9 * 1024 * 1024, ' ') + "[]", "application/json"));
        config.emulatorHost = QStringLiteral("127.0.0.1:%1").arg(huge.port());
        // Raised from 300 ms so that a slow transfer of the large body doesn't end as a timeout
        // and hide the size check.
        config.timeout = std::chrono::milliseconds(30000);
        FirestoreClient flooded(config);
        try {
            auto task = flooded.getDocument(QStringLiteral("chats/x"));
            runOrThrow(std::move(task), 20000);
            QFAIL("answered");
        } catch (const CloudError &error) {
            QCOMPARE(error.kind(), CloudError::Kind::BadReply);
        }
    }

    // Covers a client destroyed while a coroutine still waits on it: the wait has to finish with a
    // CloudError instead of hanging.
    void aClientRemovedMidRequestEndsItsWaits()
    {
        FakeBackend server;
        // The reply is held back, so the read is certainly still open when the client is removed.
        FakeResponse held = FakeResponse::json(Json::array());
        held.hold = true;
        server.on("POST", "/v1/projects/p/databases/(default)/documents:batchGet", held);
        FirestoreConfig config;
        config.projectId = QStringLiteral("p");
        config.emulatorHost = QStringLiteral("127.0.0.1:%1").arg(server.port());
        FirestoreClient::install(std::make_unique<FirestoreClient>(config));
        bool ended = false;
        QString failure;
        // The pointers are passed as parameters because a coroutine copies those into its own
        // frame, whereas captures stay in the lambda object. The flag is set after the try block,
        // so it also tells of a read that ended without an error.
        auto wait = [](bool *ended, QString *failure) -> QCoro::Task<> {
            try {
                auto read = FirestoreClient::require().getDocument(QStringLiteral("chats/x"));
                co_await std::move(read);
            } catch (const CloudError &error) {
                *failure = error.message();
            }
            *ended = true;
        };
        // A QCoro task starts running at once, up to its first suspension. The handle is kept so
        // that the coroutine can be followed to its end.
        auto running = wait(&ended, &failure);
        // Removing the client before the request has arrived would test a different case, so the
        // test waits for it here.
        QVERIFY(server.waitForRequests(1));
        FirestoreClient::install(nullptr); // the screen's client goes while the read is under way
        // Keeps the event loop running until the coroutine has resumed and finished.
        QTRY_VERIFY(ended);
        QVERIFY(!failure.isEmpty());
        // Released only after the checks, so the wait can't have been ended by the server's reply.
        server.releaseHeld();
    }

    // The two ways to get the client differ when none is installed: instance() gives null for
    // callers that can do without, require() throws a CloudError.
    void notSetUpIsAnError()
    {
        FirestoreClient::install(nullptr);
        QVERIFY(!FirestoreClient::instance());
        QVERIFY_THROWS_EXCEPTION(CloudError, FirestoreClient::require());
    }
};

// Both test classes are defined in this .cpp, and the single moc include at the end serves the two
// of them.
KESTOVAR_TEST(FirestoreEmulatorTest)
KESTOVAR_TEST(FirestoreClientTest)
#include "firestore_client_test.moc"
