// The arguments of routes one phone feature opens in another: what the writer puts in the map is what
// the route table's reader gets back.

#include "test_registry.h"

#include "app/screen/all_pdf_screen/ebook_file_list.h"
#include "app/screen/common/phone_routes.h"

#include <QTest>

#include <functional>

using RoundTrip = std::function<QVariantMap(const QVariantMap &)>;
// Lets a RoundTrip travel in a test-data column, since addColumn and QFETCH pass values through
// Qt's meta-type system. It has to stand at global scope, ahead of the class that uses it.
Q_DECLARE_METATYPE(RoundTrip)

class PhoneRoutesTest : public QObject
{
    Q_OBJECT
private slots:
    // Each row holds three things: the map a writer made, the same map spelled out by hand, and a
    // function that reads a map into its struct and writes it out again. The hand-written map pins
    // the key names: if a writer and its reader both changed a key in the same way, the round trip
    // alone would still pass.
    void writerAndReaderAgree_data()
    {
        QTest::addColumn<QVariantMap>("written");
        QTest::addColumn<QVariantMap>("expected");
        QTest::addColumn<RoundTrip>("readThenWrite");
        // Reading and writing again gives a map, so the rows compare maps with maps and the
        // argument structs need no comparison of their own.
        const RoundTrip board
            = [](const QVariantMap &map) { return LeaderboardArguments::fromArguments(map).toArguments(); };
        const RoundTrip attempt = [](const QVariantMap &map) { return AttemptArguments::fromArguments(map).toArguments(); };
        // The initialisers are positional, here package id, title, kind and embedded. A field
        // added or moved in the struct shifts the values of such rows.
        QTest::newRow("course leaderboard")
            << LeaderboardArguments { 42, QStringLiteral("Algebra"), QStringLiteral("course"), true }.toArguments()
            << QVariantMap { { QStringLiteral("packageId"), qint64(42) }, { QStringLiteral("title"), QStringLiteral("Algebra") },
                   { QStringLiteral("kind"), QStringLiteral("course") }, { QStringLiteral("embedded"), true } }
            << board;
        // False has to be written out, because the reader takes a missing "embedded" as true (see
        // readersToleratePartialMaps). If the writer dropped it, this board would come back
        // embedded. The empty title keeps its key too.
        QTest::newRow("test-series leaderboard, not embedded")
            << LeaderboardArguments { 7, QString(), QStringLiteral("test"), false }.toArguments()
            << QVariantMap { { QStringLiteral("packageId"), qint64(7) }, { QStringLiteral("title"), QString() },
                   { QStringLiteral("kind"), QStringLiteral("test") }, { QStringLiteral("embedded"), false } }
            << board;
        // The negative mark is text ("0.25") while the mark per question is a number (2.5), and
        // both must keep that form in the map. The package id, 31, is the sixth field, after the
        // language.
        QTest::newRow("attempt")
            << AttemptArguments { 9, 3600, QStringLiteral("0.25"), 2.5, QStringLiteral("Tamil"), 31, QStringLiteral("Mock 1") }
                   .toArguments()
            << QVariantMap { { QStringLiteral("testId"), qint64(9) }, { QStringLiteral("duration"), 3600 },
                   { QStringLiteral("negativeMark"), QStringLiteral("0.25") }, { QStringLiteral("perQuestionMark"), 2.5 },
                   { QStringLiteral("language"), QStringLiteral("Tamil") }, { QStringLiteral("packageId"), qint64(31) },
                   { QStringLiteral("title"), QStringLiteral("Mock 1") } }
            << attempt;
        const RoundTrip details
            = [](const QVariantMap &map) { return PackageDetailsInputs::fromArguments(map).toArguments(); };
        // Fields are set by name here because the row depends on which ones are set. One left
        // alone, such as desc, must have no key in the map.
        PackageDetailsInputs bought;
        bought.id = 118;
        bought.title = QStringLiteral("Polity");
        bought.price = QStringLiteral("999");
        // Set to an empty string, which differs from not being set: "offerPrice" must appear in
        // the map and survive the reading.
        bought.offerPrice = QString();
        bought.pdfCount = 3;
        // Zero counts as a value as well. A writer that tested for non-zero instead of for set
        // would lose "showPrice", and the row would fail.
        bought.showPrice = 0;
        bought.purchased = true;
        bought.restrictionMessage = QStringLiteral("Closed");
        QTest::newRow("course details, absent values left out")
            << bought.toArguments()
            << QVariantMap { { QStringLiteral("id"), qint64(118) }, { QStringLiteral("title"), QStringLiteral("Polity") },
                   { QStringLiteral("price"), QStringLiteral("999") }, { QStringLiteral("offerPrice"), QString() },
                   { QStringLiteral("pdfCount"), qint64(3) }, { QStringLiteral("showPrice"), qint64(0) },
                   { QStringLiteral("purchased"), true }, { QStringLiteral("restrictionMessage"), QStringLiteral("Closed") } }
            << details;
        // The other end of the same rule: with nothing but the id set, the map has one key, and
        // reading it back must not fill in defaults that would then be written.
        QTest::newRow("details by id only")
            << PackageDetailsInputs::byId(5).toArguments() << QVariantMap { { QStringLiteral("id"), qint64(5) } } << details;
        const RoundTrip video = [](const QVariantMap &map) { return HostedVideoArguments::fromRoute(map).toArguments(); };
        // The third value is the content id, stored under "id". It is set to 0, so the key is
        // written with 0. The next row leaves it unset and the key disappears.
        QTest::newRow("hosted video of a lesson")
            << HostedVideoArguments { QStringLiteral("https://youtu.be/abc"), QStringLiteral("Lesson 1"), 0, 61, 754, 12 }
                   .toArguments()
            << QVariantMap { { QStringLiteral("videoLink"), QStringLiteral("https://youtu.be/abc") },
                   { QStringLiteral("title"), QStringLiteral("Lesson 1") }, { QStringLiteral("id"), qint64(0) },
                   { QStringLiteral("packageId"), qint64(61) }, { QStringLiteral("durationSeconds"), qint64(754) },
                   { QStringLiteral("subTopicId"), qint64(12) } }
            << video;
        // The two std::nullopt ids leave no keys, while the duration and the sub-topic are plain
        // numbers and are written even at 0. Reading back must keep that difference, or "id" and
        // "packageId" would turn up in the second map.
        QTest::newRow("hosted video without ids")
            << HostedVideoArguments { QStringLiteral("https://youtu.be/x"), QStringLiteral("Clip"), std::nullopt, std::nullopt, 0, 0 }.toArguments()
            << QVariantMap { { QStringLiteral("videoLink"), QStringLiteral("https://youtu.be/x") },
                   { QStringLiteral("title"), QStringLiteral("Clip") }, { QStringLiteral("durationSeconds"), qint64(0) },
                   { QStringLiteral("subTopicId"), qint64(0) } }
            << video;
        const RoundTrip series
            = [](const QVariantMap &map) { return TestSeriesDetailsArguments::fromArguments(map).toArguments(); };
        // No test is named, so "testId" is left out, but "openAtOnce" is written although it is
        // false.
        QTest::newRow("test series")
            << TestSeriesDetailsArguments { 417, std::nullopt, false }.toArguments()
            << QVariantMap { { QStringLiteral("id"), qint64(417) }, { QStringLiteral("openAtOnce"), false } } << series;
        QTest::newRow("test series, one test at once")
            << TestSeriesDetailsArguments { 417, 9, true }.toArguments()
            << QVariantMap { { QStringLiteral("id"), qint64(417) }, { QStringLiteral("testId"), qint64(9) },
                   { QStringLiteral("openAtOnce"), true } }
            << series;
        const RoundTrip buy = [](const QVariantMap &map) { return BuyArguments::fromArguments(map).toArguments(); };
        // The struct also has linkId and description, used for books. They are not set here and
        // must not show up in the map, whereas the empty offer price stays.
        QTest::newRow("checkout")
            << BuyArguments { 118, QStringLiteral("Polity"), QStringLiteral("p.png"), QStringLiteral("999"), QString(),
                   QStringLiteral("Video Package") }
                   .toArguments()
            << QVariantMap { { QStringLiteral("id"), qint64(118) }, { QStringLiteral("title"), QStringLiteral("Polity") },
                   { QStringLiteral("image"), QStringLiteral("p.png") }, { QStringLiteral("price"), QStringLiteral("999") },
                   { QStringLiteral("offerPrice"), QString() },
                   { QStringLiteral("purchaseType"), QStringLiteral("Video Package") } }
            << buy;
        // The lambda is wrapped in RoundTrip by hand because the column takes exactly that type,
        // and a bare lambda has a type of its own. The rows that use a named RoundTrip get the
        // conversion from its declaration.
        QTest::newRow("pdf")
            << PdfViewerArguments { QStringLiteral("https://example.com/n.pdf"), QStringLiteral("Notes") }.toArguments()
            << QVariantMap { { QStringLiteral("url"), QStringLiteral("https://example.com/n.pdf") },
                   { QStringLiteral("title"), QStringLiteral("Notes") } }
            << RoundTrip([](const QVariantMap &map) { return PdfViewerArguments::fromArguments(map).toArguments(); });
        const RoundTrip doubt = [](const QVariantMap &map) { return DoubtThreadArguments::fromArguments(map).toArguments(); };
        QTest::newRow("doubt thread")
            << DoubtThreadArguments { 118, QStringLiteral("Course Doubt"), QStringLiteral("Polity") }.toArguments()
            << QVariantMap { { QStringLiteral("refId"), qint64(118) }, { QStringLiteral("doubtType"), QStringLiteral("Course Doubt") },
                   { QStringLiteral("title"), QStringLiteral("Polity") } }
            << doubt;
        QTest::newRow("purchases pushed over a page")
            << PurchasesCourseArguments { true }.toArguments()
            << QVariantMap { { QStringLiteral("showBackButton"), true } }
            << RoundTrip([](const QVariantMap &map) { return PurchasesCourseArguments::fromArguments(map).toArguments(); });
        const RoundTrip result = [](const QVariantMap &map) { return ResultArguments::fromArguments(map).toArguments(); };
        // The kind is written under "type", although the reader also accepts "typeLabel". The map
        // made here carries no "typeLabel", so the round trip goes through "type".
        QTest::newRow("result after an attempt")
            << ResultArguments { 9, 31, QStringLiteral("Test Series"), QStringLiteral("Mock 1"), true }.toArguments()
            << QVariantMap { { QStringLiteral("testId"), qint64(9) }, { QStringLiteral("packageId"), qint64(31) },
                   { QStringLiteral("type"), QStringLiteral("Test Series") }, { QStringLiteral("title"), QStringLiteral("Mock 1") },
                   { QStringLiteral("ignoreCooldown"), true } }
            << result;
        // A test outside any package has package id 0, and that 0 is written like the empty type
        // and title. Nothing in this struct is left out for being blank.
        QTest::newRow("result of a test alone")
            << ResultArguments { 9, 0, QString(), QString(), false }.toArguments()
            << QVariantMap { { QStringLiteral("testId"), qint64(9) }, { QStringLiteral("packageId"), qint64(0) },
                   { QStringLiteral("type"), QString() }, { QStringLiteral("title"), QString() },
                   { QStringLiteral("ignoreCooldown"), false } }
            << result;
        QTest::newRow("web page")
            << WebViewArguments { QStringLiteral("https://example.com/lesson") }.toArguments()
            << QVariantMap { { QStringLiteral("url"), QStringLiteral("https://example.com/lesson") } }
            << RoundTrip([](const QVariantMap &map) { return WebViewArguments::fromArguments(map).toArguments(); });
        FileList named;
        named.title = QStringLiteral("Chapter 1");
        named.file = QStringLiteral("https://example.com/c1.pdf");
        // A blank title becomes "Ebook Files". The second file has neither title nor address and
        // turns into an empty map, yet it keeps its place, so the list still has two entries. The
        // last column returns its input as it is, so this row tests the writer alone.
        QTest::newRow("book files, blank title")
            << EbookFileList::arguments({ named, FileList() }, QString())
            << QVariantMap { { QStringLiteral("files"),
                                 QVariantList { QVariantMap { { QStringLiteral("title"), QStringLiteral("Chapter 1") },
                                                    { QStringLiteral("file"), QStringLiteral("https://example.com/c1.pdf") } },
                                     QVariantMap() } },
                   { QStringLiteral("title"), QStringLiteral("Ebook Files") } }
            << RoundTrip([](const QVariantMap &map) { return map; });
    }

    // Runs once for each row of the data function. The names fetched must match the column names
    // there letter for letter.
    void writerAndReaderAgree()
    {
        QFETCH(QVariantMap, written);
        QFETCH(QVariantMap, expected);
        QFETCH(RoundTrip, readThenWrite);
        // Checked first, because QCOMPARE leaves the function when it fails: a wrong key is then
        // reported against the hand-written map and not as a puzzling round trip.
        QCOMPARE(written, expected);
        // A key the reader ignores comes back missing or with its default. If "duration" were not
        // read, the attempt row would return something other than 3600 and fail here.
        QCOMPARE(readThenWrite(written), written);
    }

    // Covers maps that no writer above would produce: keys missing, values null, ids given as
    // plain int. A reader has to fall back to its default for each of these.
    void readersToleratePartialMaps()
    {
        const LeaderboardArguments board = LeaderboardArguments::fromArguments({ { QStringLiteral("packageId"), 5 } });
        QCOMPARE(board.packageId, qint64(5));
        // A missing "embedded" means true, unlike the flags ignoreCooldown and showBackButton
        // further down, which default to false.
        QVERIFY(board.embedded);
        // Absent and null both read as none.
        const PackageDetailsInputs details = PackageDetailsInputs::fromArguments(
            { { QStringLiteral("id"), 3 }, { QStringLiteral("price"), QVariant() }, { QStringLiteral("purchased"), false } });
        QCOMPARE(details.id, qint64(3));
        QVERIFY(!details.price);
        QVERIFY(!details.title);
        // Compared with a set false on purpose: a plain check for "not purchased" on the optional
        // would confuse a known false with no value at all.
        QCOMPARE(details.purchased, std::optional<bool>(false));
        // One map covers both ways to have no id: "id" is there but null, "packageId" is missing.
        const HostedVideoArguments video = HostedVideoArguments::fromRoute({ { QStringLiteral("id"), QVariant() } });
        QVERIFY(!video.contentId);
        QVERIFY(!video.packageId);
        QVERIFY(!TestSeriesDetailsArguments::fromArguments({ { QStringLiteral("id"), 1 } }).testId);
        // The checkout still reads the book keys it was opened with before.
        const BuyArguments book = BuyArguments::fromArguments({ { QStringLiteral("linkId"), 12 },
            { QStringLiteral("description"), QStringLiteral("Atlas") }, { QStringLiteral("purchaseType"), QStringLiteral("Ebook") } });
        QCOMPARE(book.linkId, qint64(12));
        QCOMPARE(book.description, QStringLiteral("Atlas"));
        // The result reads its kind from "typeLabel" before "type".
        const ResultArguments labelled = ResultArguments::fromArguments({ { QStringLiteral("testId"), 4 },
            { QStringLiteral("typeLabel"), QStringLiteral("Quiz") }, { QStringLiteral("type"), QStringLiteral("Test Series") } });
        // Both keys are given with different values, so the order shows: "Quiz" wins over "Test
        // Series".
        QCOMPARE(labelled.type, QStringLiteral("Quiz"));
        QVERIFY(!labelled.ignoreCooldown);
        QVERIFY(!PurchasesCourseArguments::fromArguments({}).showBackButton);
        // An empty map is accepted and gives zeros, so code that opens an attempt can't rely on
        // the reader to refuse a missing test id.
        const AttemptArguments attempt = AttemptArguments::fromArguments({});
        QCOMPARE(attempt.testId, qint64(0));
        QCOMPARE(attempt.duration, 0);
    }
};

KESTOVAR_TEST(PhoneRoutesTest)
#include "phone_routes_test.moc"
