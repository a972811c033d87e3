// The arguments of routes one phone feature opens in another: what the writer puts in the map is what
// the route table's reader gets back.

#include "test_registry.h"

#include "app/screen/all_pdf_screen/ebook_file_list.h"
#include "app/screen/common/phone_routes.h"

#include <QTest>

#include <functional>

using RoundTrip = std::function<QVariantMap(const QVariantMap &)>;
Q_DECLARE_METATYPE(RoundTrip)

class PhoneRoutesTest : public QObject
{
    Q_OBJECT
private slots:
    void writerAndReaderAgree_data()
    {
        QTest::addColumn<QVariantMap>("written");
        QTest::addColumn<QVariantMap>("expected");
        QTest::addColumn<RoundTrip>("readThenWrite");
        const RoundTrip board
            = [](const QVariantMap &map) { return LeaderboardArguments::fromArguments(map).toArguments(); };
        const RoundTrip attempt = [](const QVariantMap &map) { return AttemptArguments::fromArguments(map).toArguments(); };
        QTest::newRow("course leaderboard")
            << LeaderboardArguments { 42, QStringLiteral("Algebra"), QStringLiteral("course"), true }.toArguments()
            << QVariantMap { { QStringLiteral("packageId"), qint64(42) }, { QStringLiteral("title"), QStringLiteral("Algebra") },
                   { QStringLiteral("kind"), QStringLiteral("course") }, { QStringLiteral("embedded"), true } }
            << board;
        QTest::newRow("test-series leaderboard, not embedded")
            << LeaderboardArguments { 7, QString(), QStringLiteral("test"), false }.toArguments()
            << QVariantMap { { QStringLiteral("packageId"), qint64(7) }, { QStringLiteral("title"), QString() },
                   { QStringLiteral("kind"), QStringLiteral("test") }, { QStringLiteral("embedded"), false } }
            << board;
        QTest::newRow("attempt")
            << AttemptArguments { 9, 3600, QStringLiteral("0.25"), 2.5, QStringLiteral("Tamil"), 31, QStringLiteral("Mock 1") }
                   .toArguments()
            << QVariantMap { { QStringLiteral("testId"), qint64(9) }, { QStringLiteral("duration"), 3600 },
                   { QStringLiteral("negativeMark"), QStringLiteral("0.25") }, { QStringLiteral("perQuestionMark"), 2.5 },
                   { QStringLiteral("language"), QStringLiteral("Tamil") }, { QStringLiteral("packageId"), qint64(31) },
                   { QStringLiteral("title"), QStringLiteral("Mock 1") } }
            << attempt;
        FileList named;
        named.title = QStringLiteral("Chapter 1");
        named.file = QStringLiteral("https://example.com/c1.pdf");
        QTest::newRow("book files, blank title")
            << EbookFileList::arguments({ named, FileList() }, QString())
            << QVariantMap { { QStringLiteral("files"),
                                 QVariantList { QVariantMap { { QStringLiteral("title"), QStringLiteral("Chapter 1") },
                                                    { QStringLiteral("file"), QStringLiteral("https://example.com/c1.pdf") } },
                                     QVariantMap() } },
                   { QStringLiteral("title"), QStringLiteral("Ebook Files") } }
            << RoundTrip([](const QVariantMap &map) { return map; });
    }

    void writerAndReaderAgree()
    {
        QFETCH(QVariantMap, written);
        QFETCH(QVariantMap, expected);
        QFETCH(RoundTrip, readThenWrite);
        QCOMPARE(written, expected);
        QCOMPARE(readThenWrite(written), written);
    }

    void readersToleratePartialMaps()
    {
        const LeaderboardArguments board = LeaderboardArguments::fromArguments({ { QStringLiteral("packageId"), 5 } });
        QCOMPARE(board.packageId, qint64(5));
        QVERIFY(board.embedded);
        const AttemptArguments attempt = AttemptArguments::fromArguments({});
        QCOMPARE(attempt.testId, qint64(0));
        QCOMPARE(attempt.duration, 0);
    }
};

KESTOVAR_TEST(PhoneRoutesTest)
#include "phone_routes_test.moc"
