// My Purchase against the recording fake: the start, the top-up and its stops, failing and
// overtaken pages, pull to refresh, cards and the screens a purchase opens; and My books.

#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/app/app_hooks.h"
#include "app/context/app_routes.h"
#include "app/controller/ebook_controller.h"
#include "app/controller/purchase_video_controller.h"
#include "screen_stand_in.h"
#include "app/screen/ebook/my_purchases_ebook.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/purchases_course_list/purchases_course.h"
#include "app/widget/lazy_column.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "platform/state/controller_registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QUrlQuery>

namespace {

// One page the route table was asked for, with the arguments exactly as they reached the builder,
// so a test can also check that a key was left out.
struct Opened {
    QString name;
    QVariantMap arguments;
};

// Records every page asked of the route table and answers with a stand-in.
struct RouteRecorder {
    // Kept in the order the pages were asked for, so last() is the latest one. It must not be
    // called before something was opened, because last() on an empty list is an error in Qt.
    QList<Opened> opened;
    RouteRecorder()
    {
        // The builder keeps a bare pointer to this recorder, so the recorder must live for as long
        // as pages can be opened through it.
        AppRoutes::setBuilder([this](const QString &name, const QVariantMap &arguments) -> QWidget * {
            opened.append({ name, arguments });
            return new ScreenStandIn(name, QString());
        });
    }
    // Runs on every way out of a test, also when a failed check returns early, so that the builder
    // pointing at this object does not stay the one in use. The tests declare the recorder after
    // the fixture, so this happens before the fixture goes.
    ~RouteRecorder() { installAppHooks(); }
};

// The envelope of a successful reply. List replies pass in an object that has its own "data", so
// their rows end up at data.data, next to data.total.
Json ok(const Json &data)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", "ok" }, { "data", data } };
}

// Both ids get the same number here. The purchases that navigation() opens carry only
// test_video_id, and that is the id expected in the route arguments.
Json row(int id, const char *type, const char *title)
{
    return Json { { "id", id }, { "test_video_id", id }, { "purchase_type", type }, { "title", title } };
}

// A page of purchases: `courses` video packages, then test series up to `size`.
Json page(int number, int courses, int size)
{
    // Ids are number * 100 + i, so page 1 holds 100 to 109 and page 2 starts at 200; no two pages
    // share an id while a page has at most 100 rows. The total stays 99 even for an empty page,
    // far above what these tests load, so paging cannot end here because the total was reached.
    Json rows = Json::array();
    for (int i = 0; i < size; ++i) {
        const int id = number * 100 + i;
        const std::string title = (i < courses ? "Course " : "Series ") + std::to_string(id);
        rows.push_back(row(id, i < courses ? "Video Package" : "Test Package", title.c_str()));
    }
    return ok(Json { { "data", rows }, { "total", 99 } });
}

// Gives 0 when the query has no page or one that is not a number, which matches no real page
// because they count from 1.
int pageOf(const RecordedRequest &request)
{
    return QUrlQuery(request.query).queryItemValue(QStringLiteral("page")).toInt();
}

// The page numbers in the order of the recorded requests. A page asked for twice is listed twice,
// which is how the tests tell a retry { 1, 2, 2 } from a pull { 1, 2, 1 }.
QList<int> pagesAsked(const FakeBackend &backend)
{
    QList<int> pages;
    for (const RecordedRequest &r : backend.requestsTo(QStringLiteral("/api/all-purchase-history")))
        pages << pageOf(r);
    return pages;
}

// A local calendar date counted from the app's clock, not from the system's: 0 is today, 1
// tomorrow, -2 the day before yesterday.
QString dayText(int fromToday)
{
    return Clock::instance().now().toLocalTime().date().addDays(fromToday).toString(Qt::ISODate);
}

// isVisibleTo(root) looks only at the widgets between the button and root, so a button on a hidden
// tab is passed over. The name must match exactly, the first match wins, and null means there is
// none.
QAbstractButton *buttonNamed(QWidget *root, const QString &name)
{
    for (auto *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(root) && button->accessibleName() == name)
            return button;
    }
    return nullptr;
}

// Looked up afresh on each call. The tests call it only after they have made the screen, and read
// from it the last page loaded, whether more pages are left, and the rows.
PurchaseVideoController *purchases()
{
    return ControllerRegistry::instance().find<PurchaseVideoController>();
}

} // namespace

// Each test function builds its own ShellFixture, so requests, replies and the token never carry
// over from one function or data row to the next.
class PurchasesCourseTest : public QObject
{
    Q_OBJECT
private slots:
    void topUp_data()
    {
        QTest::addColumn<QList<int>>("coursesPerPage"); // -1: an empty page
        QTest::addColumn<QList<int>>("asked");
        // After page 2 there are 5 + 2 = 7 courses, one short; page 3 makes it 8. The 4 courses of
        // page 4 are there to be left alone.
        QTest::newRow("stops at eight courses") << QList<int> { 5, 2, 1, 4 } << QList<int> { 1, 2, 3 };
        // Page 2 has no course but ten test series, so it is not empty and the top-up goes on with
        // one course in hand. Page 3 has no rows at all, and that ends it although page 4 would
        // have courses.
        QTest::newRow("stops at an empty page") << QList<int> { 1, 0, -1, 4 } << QList<int> { 1, 2, 3 };
        // Nine courses already exceed eight, so page 2 must stay unasked.
        QTest::newRow("a full first page asks nothing more") << QList<int> { 9, 4 } << QList<int> { 1 };
    }

    // Page 1 at the start, then one page after another while the Courses tab shows fewer than 8.
    void topUp()
    {
        QFETCH(QList<int>, coursesPerPage);
        QFETCH(QList<int>, asked);
        ShellFixture f;
        f.storeToken(QStringLiteral("tok"));
        f.backend.onHandler("GET", QStringLiteral("/api/all-purchase-history"), [coursesPerPage](const RecordedRequest &r) {
            const int n = pageOf(r);
            // Pages count from 1 and the list from 0. A page past the end of the list is answered
            // as an empty one, so a top-up that runs too far shows up as an extra request and not
            // as a crash.
            const int courses = n <= coursesPerPage.size() ? coursesPerPage.at(n - 1) : -1;
            return FakeResponse::json(courses < 0 ? page(n, 0, 0) : page(n, courses, 10));
        });
        auto *screen = new PurchasesCourse;
        f.show(screen, QStringLiteral("PurchasesCourse"));
        QTRY_COMPARE(pagesAsked(f.backend), asked);
        QTRY_VERIFY(!screen->loadingMore());
        // The comparison above passes as soon as the expected pages are there. The wait gives a
        // surplus request time to arrive before the list is compared again.
        QTest::qWait(150);
        QCOMPARE(pagesAsked(f.backend), asked);
        // The empty page counts as loaded too: in the second data row the controller stands at
        // page 3.
        QCOMPARE(purchases()->page, asked.size());

        // Other tabs, search and status start nothing.
        screen->selectTab(1);
        // No title contains "zz", so the tab now shows no course at all. That is still no reason
        // to top up, since the eight are not counted again after a search.
        screen->setSearch(QStringLiteral("zz"));
        screen->setStatusFilter(2);
        QTest::qWait(100);
        QCOMPARE(pagesAsked(f.backend), asked);
    }

    // A failed page is not asked again at once; the next scroll asks for it again.
    void failingPageDoesNotRepeat()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok"));
        // The handler holds a reference to this flag, so setting it to false later changes the
        // answers without registering a new handler.
        bool failing = true;
        f.backend.onHandler("GET", QStringLiteral("/api/all-purchase-history"), [&failing](const RecordedRequest &r) {
            if (pageOf(r) == 2 && failing)
                return FakeResponse::json(Json { { "status", false }, { "message", "Server busy" } }, 500);
            // One course a page keeps the tab below eight, so page 2 is asked for without any
            // scroll.
            return FakeResponse::json(page(pageOf(r), 1, 10));
        });
        auto *screen = new PurchasesCourse;
        f.show(screen, QStringLiteral("PurchasesCourse"));
        QTRY_COMPARE(pagesAsked(f.backend), (QList<int> { 1, 2 }));
        QTRY_VERIFY(!screen->loadingMore());
        // Time for a repeated request to show itself, which it would if the failed page started
        // the top-up again.
        QTest::qWait(200);
        QCOMPARE(pagesAsked(f.backend), (QList<int> { 1, 2 }));
        // The page number moves only when a page arrives. It stays at 1 and hasMore stays true,
        // and this is what makes the next scroll ask for page 2 again and not for page 3 or
        // nothing.
        QCOMPARE(purchases()->page, 1);
        QVERIFY(purchases()->hasMore);

        failing = false;
        // The argument is the distance left to the end of the list, so 0 means scrolled right
        // down.
        screen->_loadMore(0);
        QTRY_COMPARE(pagesAsked(f.backend), (QList<int> { 1, 2, 2 }));
        QTRY_COMPARE(purchases()->purchaseList.size(), 20);
        // A scroll that is far from the end asks nothing.
        screen->_loadMore(PurchasesCourse::nextPageDistance);
        QTest::qWait(100);
        // The distance passed was nextPageDistance itself, so the limit already counts as far from
        // the end. The count also shows that the page brought by the scroll did not restart the
        // top-up, although the tab has only two courses.
        QCOMPARE(pagesAsked(f.backend).size(), 3);
    }

    // A pull asks for page 1 only; a later page that the pull overtook is dropped.
    void pullOvertakesAPage()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok"));
        bool holdPageTwo = false;
        f.backend.onHandler("GET", QStringLiteral("/api/all-purchase-history"), [&holdPageTwo](const RecordedRequest &r) {
            // Nine courses on page 1 keep the top-up quiet, so page 2 is asked for only when the
            // test scrolls.
            FakeResponse response = FakeResponse::json(page(pageOf(r), 9, 10));
            // A held reply stays pending until releaseHeld(). Page 1 is never held, so the pull
            // can finish while page 2 is still waiting.
            response.hold = pageOf(r) == 2 && holdPageTwo;
            return response;
        });
        auto *screen = new PurchasesCourse;
        f.show(screen, QStringLiteral("PurchasesCourse"));
        QTRY_COMPARE(purchases()->purchaseList.size(), 10);
        QTest::qWait(100);
        QCOMPARE(pagesAsked(f.backend), (QList<int> { 1 }));

        holdPageTwo = true;
        screen->_loadMore(0);
        // The refresh may start only once page 2 is really on its way; otherwise nothing would be
        // overtaken and the test would prove nothing.
        QTRY_COMPARE(f.backend.heldCount(), 1);
        QVERIFY(screen->loadingMore());
        finishOrThrow(screen->refresh());
        QCOMPARE(pagesAsked(f.backend), (QList<int> { 1, 2, 1 }));
        // Page 2 now arrives after the list was replaced by the pull, the order in which it could
        // be added to a list it does not belong to.
        f.backend.releaseHeld();
        // The flag must fall for a dropped page as well.
        QTRY_VERIFY(!screen->loadingMore());
        // Still 10 rows and page 1. Had the late page been taken, there would be 20 rows and page
        // 2.
        QCOMPARE(purchases()->purchaseList.size(), 10);
        QCOMPARE(purchases()->page, 1);
        QTest::qWait(100);
        QCOMPARE(pagesAsked(f.backend).size(), 3);
    }

    // A further page adds its own rows: the cards already made stay (an odd last row, whose empty
    // half the page fills, is made again), and Tab still goes down the screen from the search field
    // through the header the page changed to the cards.
    void pageAddsItsRowsInPlace_data()
    {
        QTest::addColumn<int>("firstPage");
        // Both sizes are eight or more and hold courses only, so no top-up mixes in. With two
        // cards a row, 10 fills five rows, while 9 leaves the fifth half empty.
        QTest::newRow("even") << 10;
        QTest::newRow("odd") << 9;
    }
    void pageAddsItsRowsInPlace()
    {
        QFETCH(int, firstPage);
        ShellFixture f;
        f.storeToken(QStringLiteral("tok"));
        f.backend.onHandler("GET", QStringLiteral("/api/all-purchase-history"), [firstPage](const RecordedRequest &r) {
            const int n = pageOf(r);
            return FakeResponse::json(n == 1 ? page(1, firstPage, firstPage) : page(n, 10, 10));
        });
        auto *screen = new PurchasesCourse;
        f.show(screen, QStringLiteral("PurchasesCourse"));
        LazyColumn *rows = nullptr;
        // The column exists only once the first page has been laid out, so the search is repeated,
        // and the assignment inside the check keeps the pointer found.
        QTRY_VERIFY((rows = screen->findChild<LazyColumn *>(QStringLiteral("purchasesRows"))));
        QTRY_VERIFY(rows->row(0) && rows->row(0)->isVisible());
        QTest::qWait(50);
        // Row 0 starts with Course 100. If Course 101 is in it too, the layout has two cards a
        // row, otherwise one; the counts below work for both.
        const int perRow = findByText(rows->row(0), QStringLiteral("Course 101")) ? 2 : 1;
        // Cards divided by cards per row, rounded up: 9 cards in twos give (9 + 1) / 2 = 5 rows.
        QCOMPARE(rows->count(), (firstPage + perRow - 1) / perRow);
        // QPointer turns null when its widget is deleted, so a row that was rebuilt is noticed and
        // not read through a dangling pointer.
        QList<QPointer<QWidget>> before;
        for (QWidget *row : rows->rows())
            before << row;
        // The index of the half-empty last row, the only one that may be replaced: 9 cards in twos
        // give row 4. It is -1 when the last row is full, which is always so with one card a row.
        const int seam = firstPage % perRow ? rows->count() - 1 : -1;

        screen->_loadMore(0);
        QTRY_COMPARE(purchases()->purchaseList.size(), qsizetype(firstPage + 10));
        QTRY_VERIFY(!screen->loadingMore());
        // The same pointer as before shows that rows were added to the column and that it was not
        // built anew.
        QCOMPARE(screen->findChild<LazyColumn *>(QStringLiteral("purchasesRows")), rows);
        QCOMPARE(rows->count(), (firstPage + 10 + perRow - 1) / perRow);
        for (int i = 0; i < before.size(); ++i) {
            if (i == seam)
                continue;
            // A kept row must be both alive and still in the column; a row alive but taken out
            // would fail too.
            QVERIFY2(before.at(i) && rows->rows().contains(before.at(i).data()), qPrintable(QString::number(i)));
        }
        if (seam >= 0) {
            QTRY_VERIFY(rows->row(seam));
            // Course 200 is the first card of page 2, so it must fill the empty half beside Course
            // 108.
            QVERIFY(findByText(rows->row(seam), QStringLiteral("Course 200")));
        }

        // Tab from the search field goes down the screen through the strip and the cards made, then
        // round to the top: nothing of the list comes after the wrap.
        QLineEdit *search = screen->findChild<QWidget *>(QStringLiteral("purchasesSearch"))->findChild<QLineEdit *>();
        search->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), search);
        auto *list = screen->findChild<QWidget *>(QStringLiteral("purchasesList"));
        int lastY = search->mapTo(screen, QPoint(0, 0)).y();
        bool wrapped = false;
        int cardsBeforeWrap = 0;
        // The limit only ends the loop if Tab never comes back to the search field.
        for (int i = 0; i < 200; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            if (!focus || focus == search)
                break;
            // Tab may pass through widgets outside the screen; they have no place in its order and
            // are skipped.
            if (!screen->isAncestorOf(focus))
                continue;
            // A stop inside a row counts at the row's top (a card's button lies below the top of
            // the card beside it).
            QWidget *at = focus;
            for (QWidget *row : rows->rows()) {
                if (row == focus || row->isAncestorOf(focus))
                    at = row;
            }
            // Down the list counts in the list's own coordinates: Tab scrolls it.
            auto *content = static_cast<RefreshList *>(list)->content();
            // Adding the screen's height puts each stop in the list below the stops above it,
            // however far the list has scrolled. On a screen 800 high, a row at 300 in the content
            // counts as 1300 - 200 = 1100.
            const int y = content->isAncestorOf(at) ? screen->height() + at->mapTo(content, QPoint(0, 0)).y()
                                                    : at->mapTo(screen, QPoint(0, 0)).y();
            // Once set it stays set. An equal y is no step back, so two cards of one row, both
            // counted at the row's top, may follow each other.
            wrapped = wrapped || y < lastY;
            lastY = y;
            if (list->isAncestorOf(focus)) {
                QVERIFY2(!wrapped, qPrintable(QStringLiteral("%1 comes after the wrap").arg(focus->accessibleName())));
                cardsBeforeWrap += rows->isAncestorOf(focus);
            }
        }
        // Without this the test would also pass if Tab never reached a card.
        QVERIFY2(cardsBeforeWrap >= 2, qPrintable(QString::number(cardsBeforeWrap)));
    }

    // Cards: validity chips, calls to action, e-book buttons; the subtitle counts the whole list.
    void cards()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok"));
        Json rows = Json::array();
        Json expired = row(1, "Video Package", "Expired Course");
        // A date of today already counts as expired, and tomorrow's reads "1 day left".
        expired["expiry_date"] = dayText(0).toStdString();
        Json warn = row(2, "Video Package", "Last Day Course");
        warn["expiry_date"] = dayText(1).toStdString();
        warn["total_assign_video"] = 10;
        warn["completed_items"] = 4;
        Json unread = row(3, "Video Package", "Odd Date Course");
        // Not a date the card can count days to, so the text is expected as it came: "Valid till
        // 31st March".
        unread["expiry_date"] = "31st March";
        Json withPdf = row(4, "Ebook", "Book With PDF");
        withPdf["pdf_file"] = "https://x.example/book.pdf";
        // The spaces around it must be gone on the card, which is looked up by the trimmed text.
        withPdf["short_desc"] = "  Notes in one file  ";
        Json withoutPdf = row(5, "Ebook", "Book Of Files");
        withoutPdf["expiry_date"] = dayText(-2).toStdString();
        for (const Json &r : { expired, warn, unread, withPdf, withoutPdf })
            rows.push_back(r);
        f.backend.onHandler("GET", QStringLiteral("/api/all-purchase-history"), [rows](const RecordedRequest &r) {
            // Three courses are fewer than eight, so page 2 is asked for as well; its empty answer
            // ends the top-up.
            return FakeResponse::json(ok(Json { { "data", pageOf(r) == 1 ? rows : Json::array() }, { "total", 5 } }));
        });
        auto *screen = new PurchasesCourse(true);
        f.show(screen, QStringLiteral("PurchasesCourse"));
        // Three courses and two e-books make 5, although the Courses tab shows only the three.
        QTRY_VERIFY(visibleTexts(screen).contains(QStringLiteral("5 items in your library")));
        QTRY_VERIFY(!screen->loadingMore());
        const QStringList cardTexts { QStringLiteral("Expired"), QStringLiteral("Renew"), QStringLiteral("1 day left"),
            QStringLiteral("4/10 videos completed"), QStringLiteral("Continue"), QStringLiteral("Valid till 31st March"),
            QStringLiteral("Start"), QStringLiteral("Continue where you left off") };
        // Returns the texts not yet shown instead of a plain yes or no, so a failed comparison
        // names them. It reads the screen again on each try.
        const auto missing = [&] {
            const QStringList shown = visibleTexts(screen);
            QStringList out;
            for (const QString &text : cardTexts) {
                if (!shown.contains(text))
                    out << text;
            }
            return out;
        };
        // The cards are shown in turns after the count.
        QTRY_COMPARE(missing(), QStringList());

        screen->selectTab(2);
        // New rows show from a later turn of the event loop.
        QTRY_VERIFY(visibleTexts(screen).contains(QStringLiteral("Open files")));
        const QStringList books = visibleTexts(screen);
        QVERIFY(books.contains(QStringLiteral("Notes in one file")));
        QVERIFY(books.contains(QStringLiteral("Open files")));
        QVERIFY(books.contains(QStringLiteral("Renew"))); // expiry wins over the e-book label
        QVERIFY(!books.contains(QStringLiteral("Continue where you left off")));
        QVERIFY(buttonNamed(screen, QStringLiteral("Open PDF")));
        QVERIFY(buttonNamed(screen, QStringLiteral("Download")));
        QVERIFY(buttonNamed(screen, QStringLiteral("Files")));

        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("purchasesBar"))->findChild<QAbstractButton *>());
        screen->selectTab(1);
        QTRY_VERIFY(visibleTexts(screen).contains(QStringLiteral("No test series yet")));
        screen->setSearch(QStringLiteral("x"));
        // The tab is just as empty as before, but with a search text set the message speaks of the
        // search and not of missing purchases.
        QTRY_VERIFY(visibleTexts(screen).contains(QStringLiteral("Nothing matches")));
    }

    // What a purchase opens, by kind; an e-book opens its files when the purchased list holds it.
    void navigation()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok"));
        RouteRecorder routes;
        // The history is empty because the purchases opened below are built by hand; what they
        // open must not depend on the rows on the screen.
        f.backend.onJson("GET", QStringLiteral("/api/all-purchase-history"), ok(Json { { "data", Json::array() }, { "total", 0 } }));
        f.backend.onJson("GET", QStringLiteral("/api/purchase-ebook-list"),
            ok(Json { { "data",
                          Json::array({ Json { { "id", 607 }, { "short_desc", "" },
                              { "file_list", Json::array({ Json { { "title", "Part 1" }, { "file", "https://x.example/1.pdf" } },
                                                 Json { { "file", "https://x.example/2.pdf" } } }) } } }) },
                { "total", 1 } }));
        auto *screen = new PurchasesCourse;
        f.show(screen, QStringLiteral("PurchasesCourse"));
        QTRY_VERIFY(visibleTexts(screen).contains(QStringLiteral("No courses yet")));
        QVERIFY(visibleTexts(screen).contains(QStringLiteral("Purchased courses will appear here.")));
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("purchasesContinue")));

        PurchasesModel course = PurchasesModel::fromJson(Json { { "purchase_type", "Video Package" }, { "test_video_id", 118 },
            { "title", "CTET" }, { "amount", "999" }, { "total_assign_video", 48 }, { "total_pdf", 3 } });
        finishOrThrow(screen->_handleNavigation(course));
        QCOMPARE(routes.opened.last().name, QStringLiteral("DetailsCourses"));
        const QVariantMap details = routes.opened.last().arguments;
        QCOMPARE(details.value("id").toLongLong(), 118);
        QCOMPARE(details.value("price").toString(), QStringLiteral("999"));
        QCOMPARE(details.value("offerPrice").toString(), QStringLiteral("999"));
        // The purchase has no image, and the route still gets an empty text for it. Likewise the
        // one amount serves as both price and offerPrice.
        QCOMPARE(details.value("image").toString(), QString());
        QCOMPARE(details.value("pdfCount").toLongLong(), 3);
        QCOMPARE(details.value("showPrice").toInt(), 0);
        QVERIFY(details.value("purchased").toBool());

        finishOrThrow(screen->_handleNavigation(
            PurchasesModel::fromJson(Json { { "purchase_type", "Test Package" }, { "test_video_id", 417 } })));
        QCOMPARE(routes.opened.last().name, QStringLiteral("TestSeriesDetails"));
        QCOMPARE(routes.opened.last().arguments.value("id").toLongLong(), 417);
        QVERIFY(!routes.opened.last().arguments.contains("testId"));

        const qsizetype before = routes.opened.size();
        finishOrThrow(screen->_handleNavigation(PurchasesModel::fromJson(Json { { "purchase_type", "Course" } })));
        // An unknown kind opens nothing. The count is compared because last() would still give the
        // test series from before.
        QCOMPARE(routes.opened.size(), before);

        const PurchasesModel book = PurchasesModel::fromJson(
            Json { { "purchase_type", "Ebook" }, { "test_video_id", 607 }, { "title", "Pedagogy Notes" } });
        // With true the book's own files are wanted, so the purchased list is fetched to find id
        // 607 in it.
        finishOrThrow(screen->_handleNavigation(book, true));
        QCOMPARE(routes.opened.last().name, QStringLiteral("EbookFileList"));
        QCOMPARE(routes.opened.last().arguments.value("title").toString(), QStringLiteral("Pedagogy Notes"));
        const QVariantList files = routes.opened.last().arguments.value("files").toList();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.at(0).toMap().value("title").toString(), QStringLiteral("Part 1"));
        // A file without a title stays in the list, and its key is left out instead of being sent
        // empty.
        QVERIFY(!files.at(1).toMap().contains("title"));
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/purchase-ebook-list")).size(), 1);

        finishOrThrow(screen->_handleNavigation(book, false));
        QCOMPARE(routes.opened.last().name, QStringLiteral("MyPurchasesEbook"));
        PurchasesModel other = book;
        // No held book has this id, so there are no files to open and My books opens instead, even
        // though files were asked for.
        other.test_video_id = 999;
        finishOrThrow(screen->_handleNavigation(other, true));
        QCOMPARE(routes.opened.last().name, QStringLiteral("MyPurchasesEbook"));
        // The purchased list was held, so it was not fetched again.
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/purchase-ebook-list")).size(), 1);
    }

    // My books: a fresh list on every visit, lines and chips by file count, files opened by route.
    // A reply that is not JSON is a failure with Retry, not an empty list.
    void unreadableReplyShowsRetry_data()
    {
        QTest::addColumn<bool>("books");
        QTest::newRow("purchases") << false;
        QTest::newRow("books") << true;
    }
    void unreadableReplyShowsRetry()
    {
        QFETCH(bool, books);
        ShellFixture f;
        f.storeToken(QStringLiteral("tok"));
        const QString path = books ? QStringLiteral("/api/purchase-ebook-list") : QStringLiteral("/api/all-purchase-history");
        // The status is 200, so only the unreadable body can make this a failure.
        f.backend.on("GET", path, FakeResponse::text("<html>Bad gateway</html>", 200, "text/html"));
        // The two screens are different classes, and the conditional needs one common pointer
        // type, hence the cast.
        QWidget *screen = books ? static_cast<QWidget *>(new MyPurchasesEbook) : new PurchasesCourse(true);
        f.show(screen, books ? QStringLiteral("MyPurchasesEbook") : QStringLiteral("PurchasesCourse"));
        const QString failure = books ? QStringLiteral("Could not load your books") : QStringLiteral("Could not load your purchases");
        QTRY_VERIFY(visibleTexts(screen).contains(failure));
        QVERIFY(!visibleTexts(screen).contains(books ? QStringLiteral("No books yet") : QStringLiteral("No courses yet")));
        const Json rows = Json::array({ Json { { "id", 1 }, { "short_desc", "Back Book" }, { "title", "Back Book" },
            { "package_type", "Video Package" } } });
        // The good answer has to be in place before Retry is clicked, since the click sends the
        // request.
        f.backend.onJson("GET", path, ok(Json { { "data", rows }, { "total", 1 } }));
        // Forgets the failed request, so any request found after the click comes from Retry.
        f.backend.clearRequests();
        clickWidget(findByText(screen, QStringLiteral("Retry")));
        QTRY_VERIFY(!f.backend.requestsTo(path).isEmpty());
        QTRY_VERIFY(!visibleTexts(screen).contains(failure));
    }

    void myBooks()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok"));
        RouteRecorder routes;
        const Json one = Json::array({ Json { { "title", "Only" }, { "file", "https://x.example/1.pdf" } } });
        const Json three = Json::array({ Json { { "file", "a" } }, Json { { "file", "b" } }, Json { { "file", "c" } } });
        f.backend.onJson("GET", QStringLiteral("/api/purchase-ebook-list"),
            ok(Json { { "data",
                          Json::array({ Json { { "id", 1 }, { "short_desc", "One File Book" }, { "file_list", one } },
                              Json { { "id", 2 }, { "short_desc", "Three File Book" }, { "file_list", three } },
                              Json { { "id", 3 } } }) },
                { "total", 3 } }));
        // A leftover entry put in before the screen exists. Making the screen must empty the list,
        // which is checked before any reply can arrive.
        ControllerRegistry::instance().find<EbookController>()->purchasedEbookList.append(EbookPurchasesModel {});
        auto *screen = new MyPurchasesEbook;
        // The old list is never shown: the spinner until the reply.
        QVERIFY(!screen->list());
        QVERIFY(ControllerRegistry::instance().find<EbookController>()->purchasedEbookList.isEmpty());
        f.show(screen, QStringLiteral("MyPurchasesEbook"));
        QTRY_VERIFY(visibleTexts(screen).contains(QStringLiteral("3 purchased")));
        const QStringList texts = visibleTexts(screen);
        // One file and three files cover the singular and the plural wording.
        for (const char *text : { "1 file", "1 PDF", "3 files", "3 PDFs", "Open files" })
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        // The third book has no file_list, and no chip with a zero is wanted for it.
        QVERIFY(!texts.contains(QStringLiteral("0 files")));

        const auto cards = screen->findChildren<QWidget *>(QStringLiteral("myBookCard"));
        QCOMPARE(cards.size(), 3);
        // The book with neither description nor files can still be opened: the title falls back to
        // "Ebook Files" and the file list is empty.
        clickWidget(cards.at(2));
        QTRY_COMPARE(routes.opened.size(), 1);
        QCOMPARE(routes.opened.last().name, QStringLiteral("EbookFileList"));
        QCOMPARE(routes.opened.last().arguments.value("title").toString(), QStringLiteral("Ebook Files"));
        QCOMPARE(routes.opened.last().arguments.value("files").toList().size(), 0);

        // A server error is a failed load with Retry, not "No books yet" (that would report it as an
        // empty shelf); a backend refusal below 500 still reads as no books.
        f.backend.onJson("GET", QStringLiteral("/api/purchase-ebook-list"), Json { { "status", false } }, 500);
        auto *failed = new MyPurchasesEbook;
        f.show(failed, QStringLiteral("MyPurchasesEbook"));
        QTRY_VERIFY(visibleTexts(failed).contains(QStringLiteral("Could not load your books")));
        QVERIFY(!visibleTexts(failed).contains(QStringLiteral("No books yet")));
        // The new answer is registered before the next screen is made, as each visit loads for
        // itself. Texts are looked up in that screen only, so the failed one does not count.
        f.backend.onJson("GET", QStringLiteral("/api/purchase-ebook-list"), Json { { "status", false } }, 404);
        auto *again = new MyPurchasesEbook;
        f.show(again, QStringLiteral("MyPurchasesEbook"));
        QTRY_VERIFY(visibleTexts(again).contains(QStringLiteral("No books yet")));
        QVERIFY(visibleTexts(again).contains(QStringLiteral("E-books you buy will appear here.")));
        QVERIFY(visibleTexts(again).contains(QStringLiteral("0 purchased")));
    }
};

// The class with Q_OBJECT stands in a .cpp file, so the moc output for it has to be included here,
// after the class.
KESTOVAR_TEST(PurchasesCourseTest)
#include "purchases_course_test.moc"
