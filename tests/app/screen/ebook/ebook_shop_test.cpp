// The e-book shop against the recording fake: the category grid, the book list with owned marks,
// hearts and paging, the details screen with "Read now", and the file list. Rules as tables.

#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/ebook_controller.h"
#include "app/screen/all_pdf_screen/ebook_file_list.h"
#include "app/screen/ebook/book_details.h"
#include "app/screen/ebook/ebook_category.h"
#include "app/screen/common/home_style.h"
#include "app/screen/profile/account_list_widgets.h"
#include "app/theme/app_fonts.h"
#include "platform/state/controller_registry.h"
#include "platform/display/screen_scale.h"

#include <QTest>

namespace {

// Checks the e-book shop on two levels: static helpers are compared with small sets of inputs, and
// whole screens are shown in a ShellFixture whose fake backend gives canned replies. Tests that
// need the server store a token and set the replies before showing a page, then wait for a text
// and click or call the page's own method. routeShop() supplies the same two books to the list,
// heart and reading tests, so the ids 601 and 602 there come from it. Setting a path's reply again
// replaces the earlier one, which is how the retry and failure cases are staged.
Json ok(const Json &data)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", "ok" }, { "data", data } };
}

// Wraps rows as a list reply whose total is the number of rows, so an empty array reports 0.
Json page(const Json &rows)
{
    return ok(Json { { "data", rows }, { "total", int(rows.size()) } });
}

// Only id, title and subject vary between books; the prices and description are fixed, so a test
// tells books apart by those three.
Json book(int id, const char *title, const char *subject)
{
    return Json { { "id", id }, { "short_desc", title }, { "desc", "<p>Worked answers.</p>" }, { "image", "" },
        { "price", "399" }, { "offer_price", "199" }, { "subject", subject } };
}

// Book 601 is owned; 602 is a favourite with a blank subject.
void routeShop(FakeBackend &backend)
{
    // The purchased entry carries its own file_list, and that single file is what "Read now" opens
    // in readNow().
    backend.onJson("GET", "/api/purchase-ebook-list",
        page(Json::array({ Json { { "id", 601 }, { "short_desc", "Aptitude Notes" },
            { "file_list", Json::array({ Json { { "title", "Part 1" }, { "file", "https://x.example/1.pdf" } } }) } } })));
    // A handler instead of a fixed reply, because the answer depends on the query: page=1 gives
    // both books, and any other query gives an empty page, which ends the paging.
    backend.onHandler("POST", "/api/ebook-list", [](const RecordedRequest &r) {
        if (r.query == QLatin1String("page=1"))
            return FakeResponse::json(page(Json::array({ book(601, "Aptitude Notes", "Maths"), book(602, "Reasoning Handbook", "  ") })));
        return FakeResponse::json(page(Json::array()));
    });
    // The entry with id 0 is there to be dropped: bookList() expects the favourites to be exactly
    // 602.
    backend.onJson("POST", "/api/favourite-list", page(Json::array({ Json { { "id", 602 } }, Json { { "id", 0 } } })));
}

// Asks for the current page again on each poll, so it also works while a navigation is still under
// way. After five seconds it returns null, which is why callers wrap it in QVERIFY.
QWidget *waitForText(ShellFixture &f, const QString &text)
{
    QWidget *found = nullptr;
    QTest::qWaitFor([&] { return (found = findByText(f.nav->currentPage(), text)) != nullptr; }, 5000);
    return found;
}

// findChildren walks the widget tree in child order, and bookList() relies on that: index 0 is the
// heart of book 601 and index 1 that of 602.
QList<HeartButton *> hearts(QWidget *page)
{
    return page->findChildren<HeartButton *>();
}

} // namespace

class EbookShopTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { AppFonts::load(); }

    // Only a count of 1 takes the singular; 0 is plural like 5.
    void counts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("books");
        QTest::addColumn<QString>("files");
        QTest::newRow("none") << 0 << "0 books" << "0 files";
        QTest::newRow("one") << 1 << "1 book" << "1 file";
        QTest::newRow("five") << 5 << "5 books" << "5 files";
    }
    void counts()
    {
        QFETCH(int, count);
        QFETCH(QString, books);
        QFETCH(QString, files);
        QCOMPARE(EBookList::countText(count), books);
        QCOMPARE(EbookFileList::countText(count), files);
    }

    // Fixes the order of the tag rules. Ownership wins over the subject, so an owned Maths book
    // reads "Enrolled". Otherwise the subject is trimmed, and if nothing remains the tag is
    // "E-book".
    void rules()
    {
        EbookModel owned;
        owned.purchase_or_not = true;
        owned.subject = QStringLiteral("Maths");
        EbookModel blank;
        blank.subject = QStringLiteral("   ");
        EbookModel maths;
        maths.subject = QStringLiteral(" Maths ");
        QCOMPARE(EBookList::tagText(owned), QStringLiteral("Enrolled"));
        QCOMPARE(EBookList::tagText(blank), QStringLiteral("E-book"));
        QCOMPARE(EBookList::tagText(maths), QStringLiteral("Maths"));

        FileList untitled;
        // The index counts from 0 while the shown number counts from 1, so index 1 gives "Chapter
        // 2".
        QCOMPARE(EbookFileList::nameOf(untitled, 1), QStringLiteral("Chapter 2"));
        QVERIFY(!EbookFileList::openable(untitled));
        // The address is optional, so two empty cases exist: never set, and set to a null string.
        // Neither may count as openable.
        untitled.file = QString();
        QVERIFY(!EbookFileList::openable(untitled));
        untitled.file = QStringLiteral("https://x.example/a.pdf");
        QVERIFY(EbookFileList::openable(untitled));

        // Text of white space only is replaced by the placeholder paragraph, while real markup
        // comes back unchanged.
        QCOMPARE(BookDetails::htmlOf(QStringLiteral(" \n ")), QStringLiteral("<p>No description available.</p>"));
        QCOMPARE(BookDetails::htmlOf(QStringLiteral("<b>x</b>")), QStringLiteral("<b>x</b>"));
    }

    // The svg ending is matched in any letter case and wins over the https prefix; it is also the
    // one row without a fallback logo. The network prefix is matched by exact case, so an address
    // starting with HTTP is taken as an asset.
    void coverRule_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("logoFallback");
        QTest::newRow("svg any case") << "https://x.example/COVER.SVG" << int(HomeImage::Source::svg) << false;
        QTest::newRow("network") << "https://x.example/cover.png" << int(HomeImage::Source::network) << true;
        QTest::newRow("capital HTTP is an asset") << "HTTP://x.example/cover.png" << int(HomeImage::Source::asset) << true;
        QTest::newRow("asset") << "assets/images/missing.png" << int(HomeImage::Source::asset) << true;
    }
    void coverRule()
    {
        QFETCH(QString, image);
        QFETCH(int, source);
        QFETCH(bool, logoFallback);
        // The returned widget has no parent here, so the test owns it and must free it.
        std::unique_ptr<HomeImage> cover(BookDetails::imageShow(image));
        QCOMPARE(int(cover->source()), source);
        QCOMPARE(cover->fallback() != nullptr, logoFallback);
    }

    void categoryGrid()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        // The second category lacks an id on purpose: it is drawn like the others, but there is
        // nothing to open for it.
        f.backend.onJson("POST", "/api/category-get-ac-package",
            ok(Json::array({ Json { { "id", 1 }, { "title", "Banking" } }, Json { { "title", "No id" } } })));
        f.show(new QWidget, QStringLiteral("Base"));
        f.show(new EbookCategory, QStringLiteral("EbookCategory"));
        QVERIFY(waitForText(f, QStringLiteral("Pick a category")));
        // The category path takes the kind of course in its body, and the shop must ask for
        // "ebook".
        QCOMPARE(f.backend.requestsTo("/api/category-get-ac-package").first().json().value("select_course_test_free_paid", ""),
            std::string("ebook"));
        clickWidget(findByText(f.nav->currentPage(), QStringLiteral("No id")));
        // Nothing signals that a tap was ignored, so the test allows 50 ms in which a wrong
        // navigation would show up.
        QTest::qWait(50);
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("EbookCategory"));
        clickWidget(findByText(f.nav->currentPage(), QStringLiteral("Banking")));
        QVERIFY(QTest::qWaitFor([&] { return f.nav->currentRouteName() == QLatin1String("EBookList"); }));
        auto *list = qobject_cast<EBookList *>(f.nav->currentPage());
        QVERIFY(list);
        QCOMPARE(list->categoryId, 1);
        QCOMPARE(list->title, QStringLiteral("Banking"));
    }

    void emptyCategoriesRetryForced()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        f.backend.onJson("POST", "/api/category-get-ac-package", ok(Json::array()));
        f.show(new EbookCategory, QStringLiteral("EbookCategory"));
        QVERIFY(waitForText(f, QStringLiteral("No categories found")));
        // The reply is changed before Retry is tapped, so "SSC" can appear only if the tap sends a
        // new request instead of showing the earlier empty result again.
        f.backend.onJson("POST", "/api/category-get-ac-package", ok(Json::array({ Json { { "id", 3 }, { "title", "SSC" } } })));
        clickWidget(findByText(f.nav->currentPage(), QStringLiteral("Retry")));
        QVERIFY(waitForText(f, QStringLiteral("SSC")));
    }

    // Owned and not owned books, hearts from the favourites, and the two buttons' routes.
    void bookList()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        routeShop(f.backend);
        f.show(new EBookList(4, QStringLiteral("Banking")), QStringLiteral("EBookList"));
        QVERIFY(waitForText(f, QStringLiteral("2 books")));
        // The favourites come from a request of their own, which may finish after the books are
        // drawn. The short wait that follows leaves time for its reply to reach the hearts.
        QVERIFY(QTest::qWaitFor([&] { return !f.backend.requestsTo("/api/favourite-list").isEmpty(); }));
        QTest::qWait(50);
        const QStringList texts = visibleTexts(f.nav->currentPage());
        // Each text must appear exactly once among the two cards. "Enrolled" and "Read now" come
        // from owned book 601, and "E-book" from the blank subject of 602, so a count of 0 or 2
        // means a card was given the wrong state.
        QCOMPARE(texts.count(QStringLiteral("Enrolled")), 1);
        QCOMPARE(texts.count(QStringLiteral("Purchased · open from My Purchase")), 1);
        QCOMPARE(texts.count(QStringLiteral("Read now")), 1);
        QCOMPARE(texts.count(QStringLiteral("View details")), 1);
        QCOMPARE(texts.count(QStringLiteral("Buy now")), 1);
        QCOMPARE(texts.count(QStringLiteral("E-book")), 1);
        QCOMPARE(f.backend.requestsTo("/api/ebook-list").first().json().value("category_id", 0), 4);
        auto *list = qobject_cast<EBookList *>(f.nav->currentPage());
        QCOMPARE(list->favouriteIds(), QList<qint64> { 602 });
        QList<HeartButton *> shown = hearts(list);
        QCOMPARE(shown.size(), 2);
        QVERIFY(!shown.at(0)->favourite());
        QVERIFY(shown.at(1)->favourite());

        // The end of the list asks for page 2; an empty page ends the paging.
        list->_loadMore(0);
        QVERIFY(QTest::qWaitFor([&] { return f.backend.requestsTo("/api/ebook-list").size() == 2; }));
        QCOMPARE(f.backend.requestsTo("/api/ebook-list").last().query, QStringLiteral("page=2"));
        // Wait for the running load to end first. Otherwise the next call could be turned away
        // merely because a load is in progress, and the check that paging has ended would prove
        // nothing.
        QVERIFY(QTest::qWaitFor([&] { return !list->loadingMore(); }));
        list->_loadMore(0);
        QTest::qWait(50);
        // Still two requests: the empty second page stopped the paging, so no page=3 is asked for.
        QCOMPARE(f.backend.requestsTo("/api/ebook-list").size(), 2);

        clickWidget(findByText(list, QStringLiteral("Buy now")));
        QVERIFY(QTest::qWaitFor([&] { return f.nav->currentRouteName() == QLatin1String("BuyPage"); }));
        // The list stays alive beneath the page opened on top of it, so the pointer can be used
        // again after going back.
        f.nav->back();
        clickWidget(findByText(list, QStringLiteral("Read now")));
        QVERIFY(QTest::qWaitFor([&] { return f.nav->currentRouteName() == QLatin1String("BookDetails"); }));
        auto *details = qobject_cast<BookDetails *>(f.nav->currentPage());
        // The details page must receive both the id and the owned mark, since the mark decides
        // which button it offers.
        QCOMPARE(details->book.id, 601);
        QVERIFY(details->book.owned);
    }

    // The heart changes only on a 200 reply; other statuses are silent; a reply that cannot be read
    // says so.
    void heart()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        routeShop(f.backend);
        auto *list = new EBookList(4, QStringLiteral("Banking"));
        f.show(list, QStringLiteral("EBookList"));
        QVERIFY(waitForText(f, QStringLiteral("2 books")));
        // The favourites must have arrived before the first toggle, because the same call adds or
        // removes depending on whether the id is already among them.
        QVERIFY(QTest::qWaitFor([&] { return list->favouriteIds() == QList<qint64> { 602 }; }));

        // A refused change: 602 has to stay a favourite and no notice may appear.
        f.backend.onJson("POST", "/api/favourite-add", Json { { "status", false }, { "status_code", 500 } }, 500);
        finishOrThrow(list->favLikeUnlike(602));
        QCOMPARE(list->favouriteIds(), QList<qint64> { 602 });
        QTest::qWait(50);
        QVERIFY(f.notice().isEmpty());

        // With a 200 reply the same call now takes effect, and since 602 was a favourite it is
        // removed.
        f.backend.onJson("POST", "/api/favourite-add", Json { { "status", true }, { "status_code", 200 } });
        finishOrThrow(list->favLikeUnlike(602));
        QVERIFY(list->favouriteIds().isEmpty());
        QVERIFY(f.waitForNotice(QStringLiteral("Removed from favorites")));
        // The request goes out as form data, not JSON, so the fields are looked for in the raw
        // body: a part's header, an empty line, then the value. The type field has to say "ebook"
        // alongside the id.
        const RecordedRequest sent = f.backend.requestsTo("/api/favourite-add").last();
        QVERIFY(sent.header("content-type").startsWith("multipart/form-data"));
        QVERIFY(sent.body.contains("name=\"course_package_test_ebook_id\"\r\n\r\n602\r\n"));
        QVERIFY(sent.body.contains("name=\"type\"\r\n\r\nebook\r\n"));
        QCOMPARE(sent.header("authorization"), QByteArray("Bearer tok-1"));

        // 601 was not a favourite, so the call that removed 602 adds this one.
        finishOrThrow(list->favLikeUnlike(601));
        QCOMPARE(list->favouriteIds(), QList<qint64> { 601 });
        QVERIFY(f.waitForNotice(QStringLiteral("Added to favorites")));

        // The status is 200 but the body is not JSON, which shows that the status alone does not
        // change the heart: 601 stays a favourite and an error notice is shown.
        f.backend.on("POST", "/api/favourite-add", FakeResponse::text("<html>oops</html>", 200, "text/html"));
        finishOrThrow(list->favLikeUnlike(601));
        QVERIFY(f.waitForNotice(QStringLiteral("Failed to update favorite status")));
        QCOMPARE(f.noticeTitle(), QStringLiteral("Error"));
        QCOMPARE(list->favouriteIds(), QList<qint64> { 601 });

        // Counted beforehand because earlier steps already sent requests; a missing id must add
        // none.
        const qsizetype sentBefore = f.backend.requestsTo("/api/favourite-add").size();
        finishOrThrow(list->favLikeUnlike(std::nullopt));
        QCOMPARE(f.backend.requestsTo("/api/favourite-add").size(), sentBefore);
    }

    // "Read now" asks for the purchased books again and opens the book's files; a book not among
    // them opens nothing.
    void readNow()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        routeShop(f.backend);
        BookDetails::Book owned;
        owned.id = 601;
        owned.title = QStringLiteral("Aptitude Notes");
        owned.description = QStringLiteral("   ");
        owned.owned = true;
        auto *details = new BookDetails(owned);
        f.show(details, QStringLiteral("BookDetails"));
        // The owned mark alone picks the button here, as the purchased list has not been asked for
        // yet.
        QVERIFY(findByText(details, QStringLiteral("Read now")));
        QVERIFY(!findByText(details, QStringLiteral("Buy now")));
        QVERIFY(visibleTexts(details).join(' ').contains(QStringLiteral("No description available.")));
        // Runs the task to its end, so the route can be checked at once without polling.
        finishOrThrow(details->_viewBook());
        // Exactly one request shows that opening the details page did not fetch the purchased
        // books by itself.
        QCOMPARE(f.backend.requestsTo("/api/purchase-ebook-list").size(), 1);
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("EbookFileList"));
        auto *files = qobject_cast<EbookFileList *>(f.nav->currentPage());
        QCOMPARE(files->title, QStringLiteral("Aptitude Notes"));
        QCOMPARE(files->files.size(), 1);
        f.nav->back();

        // A copy with an id that the purchased list does not hold. The method is called directly,
        // because this page offers "Buy now" instead of "Read now".
        BookDetails::Book other = owned;
        other.id = 999;
        other.owned = false;
        auto *notOwned = new BookDetails(other);
        f.show(notOwned, QStringLiteral("BookDetails"));
        QVERIFY(findByText(notOwned, QStringLiteral("Buy now")));
        finishOrThrow(notOwned->_viewBook());
        // The second request proves that the purchased books are fetched anew on each call, not
        // kept from the first.
        QCOMPARE(f.backend.requestsTo("/api/purchase-ebook-list").size(), 2);
        QCOMPARE(f.nav->currentPage(), notOwned);
    }

    // Rows name untitled files by position; a file without an address shows "Not available", has no
    // buttons and ignores taps; an openable one opens the viewer.
    void fileList()
    {
        ShellFixture f;
        // The two files are opposites: the first has an address but no title, the second a title
        // but no address.
        QList<FileList> files(2);
        files[0].file = QStringLiteral("https://x.example/a.pdf");
        files[1].title = QStringLiteral("Answers");
        f.show(new QWidget, QStringLiteral("Base"));
        auto *list = new EbookFileList(files, QStringLiteral("Maths"), ControllerRegistry::instance().find<EbookController>());
        f.show(list, QStringLiteral("EbookFileList"));
        const QStringList texts = visibleTexts(list);
        // The expected texts hold a middle dot outside ASCII, so they must be read as UTF-8 to
        // match.
        for (const char *expected : { "Maths", "2 files", "Chapter 1", "PDF · tap to open", "Answers", "Not available" })
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        // One download and one save button for two rows: only the file with an address gets them.
        QCOMPARE(list->findChildren<QWidget *>(QStringLiteral("fileDownload")).size(), 1);
        QCOMPARE(list->findChildren<QWidget *>(QStringLiteral("fileSave")).size(), 1);
        QVERIFY(findByText(list, QStringLiteral("Save to device")));
        clickWidget(findByText(list, QStringLiteral("Answers")));
        QTest::qWait(50);
        // The tap on the row without an address must leave the same page on top; the next tap, on
        // the openable row, shows that taps do work.
        QCOMPARE(f.nav->currentPage(), list);
        clickWidget(findByText(list, QStringLiteral("Chapter 1")));
        QVERIFY(QTest::qWaitFor([&] { return f.nav->currentRouteName() == QLatin1String("PDFViewerPage"); }));

        // An empty list must be drawn without a controller, with both the zero count and the empty
        // text.
        auto *empty = new EbookFileList({}, QStringLiteral("Ebook Files"), nullptr);
        f.show(empty, QStringLiteral("EbookFileList"));
        QVERIFY(findByText(empty, QStringLiteral("0 files")));
        QVERIFY(findByText(empty, QStringLiteral("No files yet")));
    }

    // The route table's keys for the file list, as the purchase screens pass them.
    void fileListRouteKeys()
    {
        ShellFixture f;
        QList<FileList> files(2);
        files[0].title = QStringLiteral("Part 1");
        files[0].file = QStringLiteral("https://x.example/1.pdf");
        // A round trip: the list is packed into route arguments and a page is built back from
        // them, so both sides must agree on the keys and the value types.
        std::unique_ptr<EbookFileList> list(EbookFileList::fromArguments(EbookFileList::arguments(files, QStringLiteral("Notes"))));
        QCOMPARE(list->title, QStringLiteral("Notes"));
        QCOMPARE(list->files.size(), 2);
        QCOMPARE(list->files.at(0).file.value_or(QString()), QStringLiteral("https://x.example/1.pdf"));
        // Fields that were never set must come back unset, not as empty strings, because a file
        // without a title is named by its position.
        QVERIFY(!list->files.at(1).title);
        QVERIFY(!list->files.at(1).file);
    }
};

KESTOVAR_TEST(EbookShopTest)
#include "ebook_shop_test.moc"
