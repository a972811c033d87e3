/*
 * Tests the search results at three levels: the matching and wording functions called directly,
 * the page built from controller data, and its reaction to clicks, new queries and change signals.
 * The same sample lists feed the matching table and the page tests, so a changed row can shift
 * expected titles and counts in both. Page tests fill the controllers first and open the page
 * after that. The page's openers only record what they are given, so a click can be checked
 * without a shell.
 */
#include "shell_fixture.h"
#include "themed_shell_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/homecontroller/homecontroller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/shell/search/desktop_search_results.h"
#include "platform/state/controller_registry.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// With bought left at false the flag stays absent and is not set to false, which is how a row
// without that information looks.
VideoPackageList video(std::optional<qint64> id, const QString &title, const QString &category, bool bought = false)
{
    VideoPackageList package;
    package.id = id;
    package.title = title;
    package.categoryName = category;
    package.totalAssignVideo = 8;
    if (bought)
        package.purchaseOrNot = true;
    return package;
}

// The title may be absent, so that a row can be found by its category alone.
TestPackageList test(
    std::optional<qint64> id, std::optional<QString> title, const QString &category, bool bought = false)
{
    TestPackageList package;
    package.id = id;
    package.title = std::move(title);
    package.categoryName = category;
    package.totalAssignTest = 30;
    if (bought)
        package.purchaseOrNot = true;
    return package;
}

PurchasesModel purchase(std::optional<QString> title, const QString &type)
{
    PurchasesModel row;
    row.title = std::move(title);
    row.purchase_type = type;
    row.test_video_id = 40;
    return row;
}

// Both the name and the list may be absent, which the samples use for an unnamed showcase and for
// one without a package list.
home_model::VideoPackage videoShowcase(std::optional<QString> name, std::optional<QList<VideoPackageList>> packages)
{
    home_model::VideoPackage showcase;
    showcase.showCase = std::move(name);
    showcase.videoPackage = std::move(packages);
    return showcase;
}

TestPackage testShowcase(const QString &name, const QList<TestPackageList> &packages)
{
    TestPackage showcase;
    showcase.showCase = name;
    showcase.testPackage = packages;
    return showcase;
}

// Each row serves a case in matching_data. The count of 35 must not be found by the query "35",
// and the untitled video package must not be found through its kind.
QList<PurchasesModel> samplePurchases()
{
    PurchasesModel algebra = purchase(QStringLiteral("Algebra Basics"), QStringLiteral("Video Package"));
    algebra.total_assign_video = 12;
    PurchasesModel mocks = purchase(QStringLiteral("SSC GD Mock Tests"), QStringLiteral("Test Package"));
    mocks.total_assign_test = 35;
    return { algebra, mocks, purchase(QStringLiteral("General Tamil"), QStringLiteral("Ebook")),
        purchase(std::nullopt, QStringLiteral("Video Package")),
        purchase(QStringLiteral("Reasoning Drills"), QStringLiteral("Test Batch")) };
}

// Id 1 appears under "Popular" and again, bought and with a longer title, under "New batches".
// "Algebra" also stands in three showcases that must stay hidden, so a query for it yields ids 1
// and 5 only.
QList<home_model::VideoPackage> sampleVideoShowcases()
{
    const QString maths = QStringLiteral("Maths");
    const QString army = QStringLiteral("Army");
    return {
        videoShowcase(QStringLiteral("Popular"),
            QList { video(1, QStringLiteral("Algebra Crash Course"), maths),
                video(2, QStringLiteral("Police Constable Prep"), QStringLiteral("TNUSRB")),
                video(5, QStringLiteral("Algebra Advanced"), maths) }),
        videoShowcase(QStringLiteral("NULL "), QList { video(3, QStringLiteral("Algebra Hidden"), maths) }),
        videoShowcase(QStringLiteral("   "), QList { video(4, QStringLiteral("Algebra Blank"), maths) }),
        videoShowcase(std::nullopt, QList { video(6, QStringLiteral("Algebra Unnamed"), maths) }),
        // Rows without an id must neither merge with each other nor with a real id such as 0.
        videoShowcase(QStringLiteral("Defence"),
            QList { video(std::nullopt, QStringLiteral("Army GD Guide"), army),
                video(0, QStringLiteral("Army Tradesman"), army),
                video(std::nullopt, QStringLiteral("Army Clerk"), army) }),
        videoShowcase(QStringLiteral("New batches"),
            QList { video(1, QStringLiteral("Algebra Crash Course 2026"), maths, true),
                video(std::nullopt, QStringLiteral("Army GD Guide"), army) }),
        videoShowcase(QStringLiteral("Empty"), std::nullopt),
    };
}

// Id 10 appears in two showcases with different titles, id 12 has no title and can be found only
// by its category, and id 13 sits in a showcase named "null" that is not searched.
QList<TestPackage> sampleTestShowcases()
{
    const QString ssc = QStringLiteral("SSC");
    return {
        testShowcase(QStringLiteral("Mock tests"),
            { test(10, QStringLiteral("SSC GD Full Mock"), ssc),
                test(11, QStringLiteral("TNUSRB Police Mock"), QStringLiteral("TNUSRB"), true),
                test(12, std::nullopt, QStringLiteral("Algebra Drills")) }),
        testShowcase(QStringLiteral("null"), { test(13, QStringLiteral("SSC GD Hidden"), ssc) }),
        testShowcase(QStringLiteral("Top series"), { test(10, QStringLiteral("SSC GD Full Mock 2026"), ssc) }),
    };
}

// Works for purchases, video packages and test packages alike. A row without a title becomes
// "(untitled)", so the expected lists can name it and it still counts.
template <typename Row> QStringList titles(const QList<Row> &rows)
{
    QStringList out;
    for (const Row &row : rows)
        out << row.title.value_or(QStringLiteral("(untitled)"));
    return out;
}

// Sends no change signal, so call it before openResults for the page to find these rows when it is
// built. The lists are replaced whole, so rows that a test appended do not carry over.
void loadSampleData()
{
    ControllerRegistry &registry = ControllerRegistry::instance();
    registry.find<PurchaseVideoController>()->purchaseList = samplePurchases();
    HomeController *home = registry.find<HomeController>();
    home->videoPackage = sampleVideoShowcases();
    home->testPackage = sampleTestShowcases();
}

// The results page with recording callbacks.
struct Opened {
    QList<PurchasesModel> purchases;
    // The text beside each package is the content type that the page hands to the opener.
    QList<QPair<VideoPackageList, QString>> videos;
    QList<TestPackageList> tests;
};

// The callbacks hold a reference to the caller's record, which must therefore stay in place for as
// long as tiles can be clicked.
DesktopSearchResults *openResults(ShellFixture &f, const QString &query, Opened &opened)
{
    auto *page = new DesktopSearchResults(
        query,
        [&opened](const VideoPackageList &package, const QString &contentType) {
            opened.videos.append({ package, contentType });
        },
        [&opened](const TestPackageList &package) { opened.tests.append(package); },
        [&opened](const PurchasesModel &purchase) { opened.purchases.append(purchase); });
    f.show(page, QStringLiteral("/SearchResults"));
    return page;
}

// isVisibleTo asks whether a tile would show along with the page, so tiles scrolled out of sight
// still count, while hidden ones do not.
QList<QWidget *> tiles(QWidget *page, const QString &objectName)
{
    QList<QWidget *> shown;
    for (QWidget *tile : page->findChildren<QWidget *>(objectName)) {
        if (tile->isVisibleTo(page))
            shown << tile;
    }
    return shown;
}

} // namespace

// matching, duplicateKeepsLaterRow and tileTexts need no page; the other tests open one in a
// fixture.
class SearchResultsTest : public QObject
{
    Q_OBJECT
private slots:
    void matching_data()
    {
        // Three expected lists follow the query, one for each kind of result; order matters in all
        // of them.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("purchases");
        QTest::addColumn<QStringList>("videos");
        QTest::addColumn<QStringList>("tests");

        // A package in two showcases keeps its first place and shows its later row; hidden showcases
        // ("NULL ", blank, unnamed, "null") are not searched; a test package matches on its category.
        QTest::newRow("capitals find small letters")
            << QStringLiteral("ALGEBRA") << QStringList { QStringLiteral("Algebra Basics") }
            << QStringList { QStringLiteral("Algebra Crash Course 2026"), QStringLiteral("Algebra Advanced") }
            << QStringList { QStringLiteral("(untitled)") };
        // Id 10 matches in both of its showcases and gives one result with the later title. Id 13
        // matches too, but its showcase is hidden.
        QTest::newRow("small letters find capitals")
            << QStringLiteral("ssc gd") << QStringList { QStringLiteral("SSC GD Mock Tests") } << QStringList()
            << QStringList { QStringLiteral("SSC GD Full Mock 2026") };
        // The video package has the word only in its category; the test package has it in its
        // title as well.
        QTest::newRow("category alone") << QStringLiteral("tnusrb") << QStringList()
                                        << QStringList { QStringLiteral("Police Constable Prep") }
                                        << QStringList { QStringLiteral("TNUSRB Police Mock") };
        QTest::newRow("hidden showcases only")
            << QStringLiteral("hidden") << QStringList() << QStringList() << QStringList();
        // The word stands in the purchase kind and in the label made from it, but in no title or
        // category, so nothing may be found.
        QTest::newRow("kind label of a purchase")
            << QStringLiteral("video") << QStringList() << QStringList() << QStringList();
        // 35 is the number of tests in the mock test purchase; counts are shown on tiles but not
        // searched.
        QTest::newRow("count of a purchase") << QStringLiteral("35") << QStringList() << QStringList() << QStringList();
        QTest::newRow("ebook by title") << QStringLiteral("tamil") << QStringList { QStringLiteral("General Tamil") }
                                        << QStringList() << QStringList();
        // Both rows of id 1 contain the word and merge into one result. The untitled purchase is a
        // video course by its kind, yet it has no title to match.
        QTest::newRow("untitled purchase never matches")
            << QStringLiteral("course") << QStringList() << QStringList { QStringLiteral("Algebra Crash Course 2026") }
            << QStringList();
        // "Army GD Guide" stands in two showcases without an id, and both stay. With the id 0 row
        // and the clerk row that makes four results, which shows that an equal title alone never
        // merges rows.
        QTest::newRow("packages without id stay apart")
            << QStringLiteral("army") << QStringList()
            << QStringList { QStringLiteral("Army GD Guide"), QStringLiteral("Army Tradesman"),
                   QStringLiteral("Army Clerk"), QStringLiteral("Army GD Guide") }
            << QStringList();
    }

    void matching()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, purchases);
        QFETCH(QStringList, videos);
        QFETCH(QStringList, tests);
        // Takes the lists as arguments, so the matching runs here without controllers or widgets.
        const auto found = DesktopSearchResults::findMatches(
            query, samplePurchases(), sampleVideoShowcases(), sampleTestShowcases());
        // Comparing lists checks the order too, and so the rule that a merged package keeps its
        // first place.
        QCOMPARE(titles(found.purchases), purchases);
        QCOMPARE(titles(found.videoPackages), videos);
        QCOMPARE(titles(found.testPackages), tests);
    }

    void duplicateKeepsLaterRow()
    {
        // Both rows of id 1 contain "crash". The first has no bought flag and the second has it
        // set, so a true flag proves that the later row was kept whole, not just its title.
        const auto found = DesktopSearchResults::findMatches(
            QStringLiteral("crash"), {}, sampleVideoShowcases(), sampleTestShowcases());
        QCOMPARE(found.videoPackages.size(), 1);
        QCOMPARE(found.videoPackages[0].purchaseOrNot, std::optional<bool>(true));
    }

    void tileTexts()
    {
        // With no category there is no separator either, and a missing count reads as 0.
        VideoPackageList bare;
        QCOMPARE(DesktopSearchResults::videoSubtitle(bare), QStringLiteral("0 videos"));
        QCOMPARE(DesktopSearchResults::videoSubtitle(video(2, QStringLiteral("Prep"), QStringLiteral("TNUSRB"))),
            QStringLiteral("TNUSRB · 8 videos"));
        // A category that is the word null between blanks is treated as none, so only the count is
        // left.
        QCOMPARE(DesktopSearchResults::testSubtitle(test(1, std::nullopt, QStringLiteral(" null "))),
            QStringLiteral("30 tests"));

        PurchasesModel course = purchase(QStringLiteral("Algebra"), QStringLiteral("Video Package"));
        course.total_assign_video = 12;
        // A count of zero is left out of the line, which is why the text goes from videos straight
        // to tests.
        course.total_assign_pdf = 0;
        course.total_assign_test = 3;
        QCOMPARE(DesktopSearchResults::purchaseMeta(course), QStringLiteral("Video course · 12 videos · 3 tests"));
        PurchasesModel book = purchase(QStringLiteral("Tamil"), QStringLiteral("Ebook"));
        // The PDF count must not appear: an e-book shows its kind and nothing more.
        book.total_assign_pdf = 4;
        QCOMPARE(DesktopSearchResults::purchaseMeta(book), QStringLiteral("Ebook"));
        // Kinds are compared with their capitals, so this one is unknown and gets the general word
        // "Course".
        QCOMPARE(DesktopSearchResults::purchaseMeta(purchase(QStringLiteral("X"), QStringLiteral("video package"))),
            QStringLiteral("Course"));

        // No item totals are set yet, which reads as not started and not as "0 of 0".
        QCOMPARE(DesktopSearchResults::purchaseProgressText(course), QStringLiteral("Not started yet"));
        // With 3 completed out of 10 the text changes to "3 of 10 done".
        course.total_items = 10;
        course.completed_items = 3;
        QCOMPARE(DesktopSearchResults::purchaseProgressText(course), QStringLiteral("3 of 10 done"));
    }

    void headingsCountTheirTiles()
    {
        ThemedShellFixture f;
        loadSampleData();
        Opened opened;
        auto *page = openResults(f, QStringLiteral("algebra"), opened);

        // A snapshot of the texts at this moment; it does not follow later changes of the page.
        const QStringList texts = visibleTexts(page);
        QVERIFY(texts.contains(QStringLiteral("Results for \"algebra\"")));
        QVERIFY(texts.contains(QStringLiteral("Searching your purchases and the courses on the home screen.")));
        QVERIFY(!texts.contains(QStringLiteral("No matches")));
        // The tiles are counted as widgets and compared with the number in the heading, so the two
        // cannot drift apart: 1 purchase, 2 videos and 1 test series.
        QCOMPARE(tiles(page, QStringLiteral("searchPurchaseTile")).size(), 1);
        QVERIFY(texts.contains(QStringLiteral("Your courses (1)")));
        QCOMPARE(tiles(page, QStringLiteral("searchVideoTile")).size(), 2);
        QVERIFY(texts.contains(QStringLiteral("Video courses (2)")));
        QCOMPARE(tiles(page, QStringLiteral("searchTestTile")).size(), 1);
        QVERIFY(texts.contains(QStringLiteral("Test series (1)")));
        // A course on the account is unlocked; the untitled test series is found by its category.
        QVERIFY(texts.contains(QStringLiteral("Unlocked")));
        // QStringList::contains compares whole entries, so the heading "Test series (1)" does not
        // satisfy this. It has to be the tile's own fallback title.
        QVERIFY(texts.contains(QStringLiteral("Test series")));
        QVERIFY(texts.contains(QStringLiteral("Algebra Drills · 30 tests")));
        QVERIFY(texts.contains(QStringLiteral("Not started yet")));

        // A new query is worked out again; an e-book purchase shows no progress row.
        page->setQuery(QStringLiteral("Tamil"));
        // Runs the event loop so that the old tiles can be deleted and the new ones laid out.
        QTest::qWait(10);
        const QStringList ebook = visibleTexts(page);
        QVERIFY(ebook.contains(QStringLiteral("Results for \"Tamil\"")));
        QVERIFY(ebook.contains(QStringLiteral("Your courses (1)")));
        QVERIFY(ebook.contains(QStringLiteral("Ebook")));
        // The sections of the earlier query have to disappear, not stay above the new results.
        QVERIFY(!ebook.contains(QStringLiteral("Video courses (2)")));
        QVERIFY(!ebook.contains(QStringLiteral("Not started yet")));
        // findChildren returns hidden widgets too, so progress bars of the earlier results must be
        // deleted by now and not merely hidden.
        QVERIFY(page->findChildren<DesktopProgressBar *>().isEmpty());
    }

    void nothingMatched()
    {
        ThemedShellFixture f;
        loadSampleData();
        Opened opened;
        auto *page = openResults(f, QStringLiteral("zoology"), opened);
        const QStringList texts = visibleTexts(page);
        QVERIFY(texts.contains(QStringLiteral("Results for \"zoology\"")));
        QVERIFY(texts.contains(QStringLiteral("No matches")));
        QVERIFY(texts.contains(QStringLiteral("Try a shorter word, such as an exam name: TNUSRB, SSC GD or Army.")));
        // Headings carry their count in brackets, so any bracket would give away an empty section
        // such as "Your courses (0)".
        for (const QString &text : texts)
            QVERIFY2(!text.contains(QLatin1Char('(')), qPrintable(text));
    }

    // Clicks one tile of each kind and checks that the row reaches the matching opener with its
    // identity intact.
    void tapsHandItemsToTheOpeners()
    {
        ThemedShellFixture f;
        loadSampleData();
        Opened opened;
        auto *page = openResults(f, QStringLiteral("mock"), opened);

        // A test series that is not bought still goes to the opener, which shows the notice.
        clickWidget(findByText(page, QStringLiteral("SSC GD Full Mock 2026")));
        QCOMPARE(opened.tests.size(), 1);
        // The title clicked is that of the later row, and id 10 confirms that the merged row is
        // the one handed over.
        QCOMPARE(opened.tests[0].id, std::optional<qint64>(10));

        clickWidget(findByText(page, QStringLiteral("SSC GD Mock Tests")));
        QCOMPARE(opened.purchases.size(), 1);
        // The kind must survive the trip, because the shell chooses the screen by it.
        QCOMPARE(opened.purchases[0].purchase_type, std::optional<QString>(QStringLiteral("Test Package")));

        page->setQuery(QStringLiteral("police"));
        // Lets the page replace its tiles first, so that the title is looked up among the new
        // ones.
        QTest::qWait(10);
        auto *tile = findByText(page, QStringLiteral("Police Constable Prep"));
        QVERIFY(tile);
        // Clicks near the left end at half height, for example at (20, 12) in a title 24 pixels
        // high, where Qt Test would otherwise take the centre.
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(20, tile->height() / 2));
        QCOMPARE(opened.videos.size(), 1);
        QCOMPARE(opened.videos[0].first.id, std::optional<qint64>(2));
        // Results from the search are opened as paid, so the bought flag decides whether the
        // course opens.
        QCOMPARE(opened.videos[0].second, QStringLiteral("paid"));
    }

    void controllerChangesShowWhileOpen()
    {
        ThemedShellFixture f;
        loadSampleData();
        Opened opened;
        auto *page = openResults(f, QStringLiteral("physics"), opened);
        // Starts without matches, so whatever appears below must come from the changes made while
        // the page is open.
        QVERIFY(visibleTexts(page).contains(QStringLiteral("No matches")));

        auto *purchases = ControllerRegistry::instance().find<PurchaseVideoController>();
        purchases->purchaseList.append(purchase(QStringLiteral("Physics Live Batch"), QStringLiteral("Video Package")));
        // Changing the list tells nobody by itself; the page learns of it through this signal.
        emit purchases->changed();
        // The page may rebuild in a later turn of the event loop, so the heading is waited for.
        QTRY_VERIFY(visibleTexts(page).contains(QStringLiteral("Your courses (1)")));
        QVERIFY(!visibleTexts(page).contains(QStringLiteral("No matches")));

        auto *home = ControllerRegistry::instance().find<HomeController>();
        home->testPackage.append(testShowcase(QStringLiteral("Science"),
            { test(20, QStringLiteral("Physics Chapter Tests"), QStringLiteral("Science")) }));
        // The home controller has a signal of its own, so this checks the second connection
        // separately from the first.
        emit home->changed();
        QTRY_VERIFY(visibleTexts(page).contains(QStringLiteral("Test series (1)")));

        // A refresh while the student looks further down the list keeps the place.
        page->setQuery(QStringLiteral("a"));
        QTest::qWait(10);
        QScrollBar *bar = page->findChild<QScrollArea *>()->verticalScrollBar();
        // The range must reach past 150, or the value set next would be cut down and the
        // comparison would fail for the wrong reason.
        QVERIFY(bar->maximum() > 150);
        bar->setValue(150);
        emit home->changed();
        // Gives the refresh time to happen; read at once, the old position would prove nothing.
        QTest::qWait(20);
        QCOMPARE(bar->value(), 150);
    }
};

KESTOVAR_TEST(SearchResultsTest)

#include "search_results_test.moc"
