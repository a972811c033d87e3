/*
 * Checks the favourites page with its three tabs for courses, tests and ebooks, from the loading
 * of the lists to the screens that the tiles open. The routes for the lists are registered first,
 * then the page is opened and waited for, and after that the tests click tabs and Open buttons and
 * look at the navigator. A purchased item leads to its detail screen, one that is not purchased to
 * a notice, and an ebook to a callback given by the caller. The number of grid columns is checked
 * separately, as a plain function of the width.
 */
#include "shell_fixture.h"
#include "themed_shell_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/favourite_controller.h"
#include "app/desktop/course_detail/desktop_course_detail.h"
#include "app/desktop/kit/desktop_choosers.h"
#include "app/desktop/shell/library/desktop_favorites_page.h"
#include "app/desktop/online_tests/desktop_test_detail_screen.h"
#include "app/widget/kit/label.h"
#include "platform/state/controller_registry.h"

#include <QTest>

namespace {

// Answers the three favourites lists by their "type"; e-books come nested in data.data.
void routeFavourites(ShellFixture &f, const Json &videos, const Json &tests, const Json &ebooks)
{
    // The lists come in by reference but [=] copies them into the handler, so it can answer long
    // after the caller's own values are gone. A type other than the two tested for, or a missing
    // one, gets the ebooks.
    f.backend.onHandler("POST", QStringLiteral("/api/favourite-list"), [=](const RecordedRequest &request) {
        const std::string type = request.json().value("type", std::string());
        if (type == "video_course")
            return FakeResponse::json(envelope(200, videos));
        if (type == "test")
            return FakeResponse::json(envelope(200, tests));
        return FakeResponse::json(envelope(200, Json { { "data", ebooks } }));
    });
}

// Returns when loading is over or after five seconds. It does not fail on a timeout itself; the
// caller's checks on the content do that. Without openEbooks the page is given an empty callback.
DesktopFavoritesPage *openLoaded(ShellFixture &f, std::function<void()> openEbooks = {})
{
    auto *page = new DesktopFavoritesPage(std::move(openEbooks));
    f.show(page, QStringLiteral("/favourites"));
    QElapsedTimer timer;
    timer.start();
    // qWait runs the event loop, which the page needs for its answers to arrive; a plain sleep
    // would keep it loading.
    while (page->isLoading() && timer.elapsed() < 5000)
        QTest::qWait(10);
    return page;
}

void selectTab(DesktopFavoritesPage *page, int index)
{
    page->tabs()->tab(index)->click();
    QCOMPARE(page->currentTab(), index);
}

// The Open button of the visible tile with that title.
QWidget *openButton(DesktopFavoritesPage *page, const QString &title)
{
    // Tiles of the other tabs may exist while hidden, so the visibility check keeps a tile from
    // another tab from being taken. The title must match the tile's accessible name exactly; null
    // means that no such tile is on view.
    for (QWidget *tile : page->findChildren<QWidget *>(QStringLiteral("favoriteTile"))) {
        if (tile->isVisible() && tile->accessibleName() == title)
            return findByText(tile, QStringLiteral("Open"));
    }
    return nullptr;
}

// Empty until the notice exists, so a test can poll it with startsWith and wait for the notice to
// open.
QString noticeBody(ShellFixture &f)
{
    auto *body = f.root->findChild<KitLabel *>(QStringLiteral("mobilePurchaseNoticeBody"));
    return body ? body->text() : QString();
}

// Each list pairs a fuller entry with a sparse one to reach the page's fallbacks.
Json favourites()
{
    // The second course has no count and no purchase flag; its tile is expected to read "0 videos"
    // and to count as not purchased.
    const Json videos = Json::array({
        Json { { "id", 31 }, { "title", "Polity Crash Course" }, { "desc", "Full syllabus" },
            { "short_desc", "Polity" }, { "image", "" }, { "total_assign_video", 42 }, { "purchase_or_not", true } },
        Json { { "id", 32 }, { "title", "Economy Basics" } },
    });
    // The first test is purchased but has no id, which the opener test relies on. The second has
    // an id and an explicit false.
    const Json tests = Json::array({
        Json { { "title", "Prelims Mock Series" }, { "category_name", "UPSC" }, { "total_assign_test", 12 },
            { "purchase_or_not", true } },
        Json { { "id", 52 }, { "title", "State PSC Tests" }, { "purchase_or_not", false } },
    });
    // The first ebook has only a slug, which then serves as its title; the second has neither and
    // is shown as "Ebook".
    const Json ebooks = Json::array({
        Json { { "id", 71 }, { "slug", "ncert-history" } },
        Json { { "id", 72 } },
    });
    return Json { { "videos", videos }, { "tests", tests }, { "ebooks", ebooks } };
}

} // namespace

class FavouritesPageTest : public QObject
{
    Q_OBJECT
private slots:
    // The widths sit on either side of each step. Two tiles of 420 with a gap of 16 need 856, so
    // 856 gives two columns and 857 gives three. A width of 0 still gives one, so the grid is
    // never divided by zero columns.
    void columns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("none") << 0 << 1;
        QTest::newRow("one full") << 420 << 1;
        QTest::newRow("just over one") << 421 << 2;
        QTest::newRow("two full") << 856 << 2;
        QTest::newRow("just over two") << 857 << 3;
        QTest::newRow("wide") << 1600 << 4;
    }
    void columns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(DesktopFavoritesPage::FavoriteGrid::columnsFor(width), columns);
        // The width of a tile once the gaps are taken off: at 857 with three columns it is (857 -
        // 32) / 3 = 275. No case may stretch a tile beyond 420.
        const qreal tile = (width - 16.0 * (columns - 1)) / columns;
        QVERIFY(tile <= 420);
    }

    void emptyTabsAndAMissingController()
    {
        ThemedShellFixture f;
        routeFavourites(f, Json::array(), Json::array(), Json::array());
        // Taken out before the page is made, so the page itself has to register the controller
        // again. The check after opening proves that it did.
        ControllerRegistry::instance().remove<WishController>();
        auto *page = openLoaded(f);
        QVERIFY(ControllerRegistry::instance().isRegistered<WishController>());
        // One request for each of the three lists, sent on opening and not when a tab is first
        // chosen.
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/favourite-list")).size(), 3);
        const QStringList empty { "No saved video courses yet.", "No saved test series yet.", "No saved ebooks yet." };
        for (int tab = 0; tab < empty.size(); ++tab) {
            selectTab(page, tab);
            QVERIFY2(findByText(page, empty[tab]), qPrintable(empty[tab]));
            QVERIFY(findByText(page,
                QStringLiteral("Courses and test series you save with the heart in the Kestovar app appear here.")));
        }
    }

    void tileTexts()
    {
        ThemedShellFixture f;
        const Json data = favourites();
        routeFavourites(f, data["videos"], data["tests"], data["ebooks"]);
        auto *page = openLoaded(f);
        QStringList texts = visibleTexts(page);
        // The bullet is not ASCII, so these literals must be read as UTF-8 for the comparison to
        // hold.
        for (const char *text : { "Saved for later", "Video Package", "Polity Crash Course", "42 videos • Purchased",
                 "Economy Basics", "0 videos • Purchase from mobile app" })
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        selectTab(page, 1);
        texts = visibleTexts(page);
        for (const char *text :
            { "UPSC", "Test Package", "12 tests • Purchased", "0 tests • Purchase from mobile app" })
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        selectTab(page, 2);
        texts = visibleTexts(page);
        for (const char *text : { "Ebook PDF", "ncert-history", "Ebook", "Purchase from mobile app" })
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
    }

    // Goes through the tiles one by one, returning to the favourites page or closing the notice
    // each time, since the next click needs the page in front again.
    void openersRouteByPurchase()
    {
        ThemedShellFixture f;
        const Json data = favourites();
        routeFavourites(f, data["videos"], data["tests"], data["ebooks"]);
        int ebooksOpened = 0;
        auto *page = openLoaded(f, [&] { ++ebooksOpened; });

        clickWidget(openButton(page, QStringLiteral("Polity Crash Course")));
        auto *course = qobject_cast<DesktopCourseDetailScreen *>(f.nav->currentPage());
        QVERIFY(course);
        // The purchase handed to the detail screen is put together from the favourite's fields.
        // The description comes from desc, "Full syllabus", and not from short_desc, "Polity".
        QCOMPARE(course->purchase.test_video_id, std::optional<qint64>(31));
        QCOMPARE(course->purchase.purchase_type, std::optional<QString>("Video Package"));
        QCOMPARE(course->purchase.description, std::optional<QString>("Full syllabus"));
        QCOMPARE(course->purchase.total_assign_video, std::optional<qint64>(42));
        QCOMPARE(course->isTestBatch, false);
        QCOMPARE(course->contentType, QStringLiteral("paid"));
        f.nav->back();
        QTest::qWait(20);

        clickWidget(openButton(page, QStringLiteral("Economy Basics")));
        QTRY_VERIFY(noticeBody(f).startsWith(QStringLiteral("This course is not on your account yet.")));
        // The notice is a dialog over the page and has to be closed by hand. Left open, it would
        // also satisfy the next check on the notice's text.
        f.nav->closeDialog(f.root->findChild<QWidget *>(QStringLiteral("mobilePurchaseNotice")));
        QTest::qWait(20);

        selectTab(page, 1);
        clickWidget(openButton(page, QStringLiteral("State PSC Tests")));
        // The notice names no item, not even the test's title.
        QTRY_VERIFY(noticeBody(f).startsWith(QStringLiteral("This course is not on your account yet.")));
        f.nav->closeDialog(f.root->findChild<QWidget *>(QStringLiteral("mobilePurchaseNotice")));
        QTest::qWait(20);

        clickWidget(openButton(page, QStringLiteral("Prelims Mock Series")));
        auto *test = qobject_cast<DesktopTestDetailScreen *>(f.nav->currentPage());
        QVERIFY(test);
        // This favourite has no id, so the screen opens with 0 and without a package row rather
        // than being refused.
        QCOMPARE(test->packageId, 0);
        QCOMPARE(test->packageRow.has_value(), false);
        f.nav->back();
        QTest::qWait(20);

        selectTab(page, 2);
        const int depth = f.nav->depth();
        clickWidget(openButton(page, QStringLiteral("ncert-history")));
        QCOMPARE(ebooksOpened, 1);
        // The ebook goes through the callback alone; the page pushes no screen of its own, so the
        // depth stays as it was.
        QCOMPARE(f.nav->depth(), depth);
    }

    void refreshShowsTheSpinnerAndReturnsToTheFirstTab()
    {
        ThemedShellFixture f;
        routeFavourites(f, Json::array(), Json::array(), Json::array());
        auto *page = openLoaded(f);
        selectTab(page, 1);
        // With the answers held back, the loading state lasts until the test releases it, so it
        // can be examined without racing the backend. All three types get the plain empty array
        // here, including the ebooks that are otherwise nested, and loading still ends.
        FakeResponse held = FakeResponse::json(envelope(200, Json::array()));
        held.hold = true;
        f.backend.on("POST", QStringLiteral("/api/favourite-list"), held);
        clickWidget(findByText(page, QStringLiteral("Refresh")));
        // Checked without waiting: the page must enter its loading state with the click itself,
        // before an answer can come.
        QVERIFY(page->isLoading());
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("favoritesLoading"))->isVisible());
        QTRY_COMPARE(f.backend.heldCount(), 3);
        // While loading, the spinner stands in for the tabs and the header, so the Refresh button
        // is gone too and cannot be pressed twice.
        QVERIFY(!findByText(page, QStringLiteral("Saved for later")));
        QVERIFY(!findByText(page, QStringLiteral("Refresh")));
        f.backend.releaseHeld();
        QTRY_VERIFY(!page->isLoading());
        // The second tab was open before the refresh; the page goes back to the first one when the
        // new lists are in.
        QCOMPARE(page->currentTab(), 0);
        QVERIFY(findByText(page, QStringLiteral("No saved video courses yet.")));
    }
};

KESTOVAR_TEST(FavouritesPageTest)

#include "favourites_test.moc"
