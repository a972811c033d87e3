/*
 * Tests the catalogue in two layers against a fake backend. CatalogReadersTest calls the fetch
 * functions directly and checks how replies become categories, packages or error texts.
 * CatalogPagesTest builds the video, test and result pages, drives them with clicks and keys, and
 * compares the chips, cards and recorded requests. Routes are set before the step that asks for
 * them, since a page loads when it is shown, switched or retried. Held replies let the tests
 * choose when an answer arrives, and so check that late answers change nothing.
 */
#include "catalog_support.h"
#include "shell_fixture.h"
#include "themed_shell_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/kit/desktop_choosers.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_lazy_grid.h"
#include "app/desktop/shell/catalog/catalog_readers.h"
#include "app/desktop/shell/catalog/desktop_catalog_pages.h"
#include "app/desktop/shell/components/catalog_values.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/restapi/replies/load_replies.h"
#include "app/widget/kit/label.h"
#include "platform/json/json_values.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace CatalogFixtures;
using DesktopCatalog::DesktopCatalogCategory;
using DesktopCatalog::DesktopCatalogMode;

namespace {

// Runs a reader and answers its error text, or nothing when it succeeded.
template <typename T> std::optional<QString> failureOf(QCoro::Task<T> task, std::optional<T> *value = nullptr)
{
    // The task's exception is the only source of an error text here. Exceptions of another type
    // are not caught, so they are not mistaken for an ordinary load failure.
    try {
        auto result = runTask(std::move(task));
        // An empty result means that runTask() gave up waiting. It gets a text of its own, so a
        // hanging request fails the comparison in the calling test instead of passing as a
        // success.
        if (!result)
            return QStringLiteral("timed out");
        // The caller's value is filled on success alone; after a failure it stays as it was, which
        // the tests use by starting with an empty optional.
        if (value)
            *value = std::move(result);
        return std::nullopt;
    } catch (const DesktopCatalog::DesktopCatalogError &error) {
        return QString::fromUtf8(error.what());
    }
}

QStringList idsOf(const QList<VideoPackageList> &packages)
{
    QStringList ids;
    // A package without an id appears as "-1", so it shows up in a comparison instead of
    // shortening the list.
    for (const auto &package : packages)
        ids << QString::number(package.id.value_or(-1));
    return ids;
}

QStringList idsOf(const QList<TestPackageList> &packages)
{
    QStringList ids;
    for (const auto &package : packages)
        ids << QString::number(package.id.value_or(-1));
    return ids;
}

} // namespace

// Checks the readers without any page. The table-driven tests carry whole replies as text, so that
// malformed shapes can be sent as easily as good ones.
class CatalogReadersTest : public QObject
{
    Q_OBJECT
private slots:
    void okRule_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        // The reply is dumped to bytes here because QByteArray is a type Qt's test tables store
        // without registration; okRule() parses it back before asking for the verdict.
        const auto text = [](const Json &json) { return QByteArray::fromStdString(json.dump()); };
        // The rows together fix the rule: 200 counts in status_code, as a number or as text, and
        // in status as a number, and a boolean true counts in success. A bare status of true is
        // not enough, because the backend also sends it with a notice in place of data.
        QTest::newRow("status_code as text") << text(Json { { "status", true }, { "status_code", "200" } }) << true;
        QTest::newRow("status 200") << text(Json { { "status", 200 } }) << true;
        QTest::newRow("success alone") << text(Json { { "success", true } }) << true;
        QTest::newRow("status true alone") << text(Json { { "status", true }, { "message", "x" } }) << false;
        QTest::newRow("success as text") << text(Json { { "success", "true" } }) << false;
        // The code wins over the flag: status true beside status_code 500 is still a failure.
        QTest::newRow("status_code 500") << text(Json { { "status", true }, { "status_code", 500 } }) << false;
        QTest::newRow("not an object") << text(Json::array({ 200 })) << false;
    }
    void okRule()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QCOMPARE(DesktopCatalog::isApiOk(Json::parse(reply.toStdString())), ok);
    }

    void cleanCategoryName_data()
    {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("missing") << std::optional<QString>() << "Category";
        QTest::newRow("blank") << std::optional<QString>(QStringLiteral("   ")) << "Category";
        // The placeholder word is recognised after trimming and in any letter case, so " NuLL "
        // falls back to "Category".
        QTest::newRow("null with spaces") << std::optional<QString>(QStringLiteral(" NuLL ")) << "Category";
        QTest::newRow("trimmed") << std::optional<QString>(QStringLiteral("  Bank PO ")) << "Bank PO";
        // The whole name must be the word null; a name that merely starts with those letters is
        // kept.
        QTest::newRow("null inside a name") << std::optional<QString>(QStringLiteral("Nullah exams")) << "Nullah exams";
    }
    void cleanCategoryName()
    {
        QFETCH(std::optional<QString>, name);
        QFETCH(QString, shown);
        QCOMPARE(DesktopCatalog::cleanCategoryName(name, QStringLiteral("Category")), shown);
    }

    // The reader's verdict on whole replies, as the backend sends them.
    void categoryReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("failure");
        const auto text = [](const Json &json) { return QByteArray::fromStdString(json.dump()); };
        QTest::newRow("numeric text, empty list")
            << text(Json { { "status", true }, { "status_code", "200" }, { "data", Json::array() } }) << QString();
        // This reply has no data key at all. It is accepted and gives an empty list, in contrast
        // to data of the wrong type further down.
        QTest::newRow("success only") << text(Json { { "success", true } }) << QString();
        QTest::newRow("status true only, with message")
            << text(Json { { "status", true }, { "message", "Maintenance until 6 pm" } }) << "Maintenance until 6 pm";
        // The message holds only spaces, which counts as no message, so the reader's own text is
        // expected.
        QTest::newRow("failure without message")
            << text(Json { { "status", false }, { "status_code", 422 }, { "message", "  " } })
            << "Unable to load categories";
        // A list of the wrong shape is a failed load, never an empty list; a missing one is empty.
        QTest::newRow("data not a list") << text(Json { { "status_code", 200 }, { "data", Json { { "id", 1 } } } })
                                         << LoadReplies::unreadableText();
        QTest::newRow("data null") << text(Json { { "status_code", 200 }, { "data", nullptr } }) << QString();
        // The envelope and the list are fine here, but the id is text that is not a number. That
        // fails the load with the reader's own text, unlike an entry with no id, which is left out
        // of the list.
        QTest::newRow("row refused by its reader")
            << text(Json { { "status_code", 200 }, { "data", Json::array({ Json { { "id", "seven" } } }) } })
            << "Unable to load categories";
    }
    void categoryReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, failure);
        ThemedShellFixture f;
        // The HTTP status is 200 for every row of the table, so a failure can come from the body
        // alone.
        f.backend.on("POST", categoriesPath, FakeResponse::text(reply, 200, "application/json"));
        std::optional<QList<DesktopCatalogCategory>> value;
        const auto failed
            = failureOf(DesktopCatalog::fetchDesktopCategories(QStringLiteral("paid_test_series")), &value);
        // An empty expected text stands for success: failed is then empty and value_or() gives an
        // empty string too. A timeout would give "timed out" and not match.
        QCOMPARE(failed.value_or(QString()), failure);
        if (!failed) {
            QVERIFY(value);
            QVERIFY(value->isEmpty());
        }
    }

    void categoriesAreFilteredAndSorted()
    {
        ThemedShellFixture f;
        // Of the eight entries four survive: ids 0 and -3, the one without an id and the plain
        // string are dropped. The " null " title is there to show that names are cleaned before
        // they are sorted.
        Json rows = Json::array(
            { category(4, "b"), category(0, "zero"), category(-3, "negative"), Json { { "title", "no id" } },
                category(9, "A"), category(2, "a"), Json("not a row"), Json { { "id", 12 }, { "title", " null " } } });
        f.backend.onJson("POST", categoriesPath, ok(rows));
        std::optional<QList<DesktopCatalogCategory>> value;
        QVERIFY(!failureOf(DesktopCatalog::fetchDesktopCategories(QStringLiteral("paid_video_course")), &value));
        QStringList shown;
        for (const auto &category : *value)
            shown << QStringLiteral("%1:%2").arg(category.id()).arg(category.name());
        // Capitals come before small letters, so "A", "Category", "a", "b" is the order. Sorted by
        // its raw title, entry 12 would have come first because of the leading space.
        QCOMPARE(shown, QStringList({ "9:A", "12:Category", "2:a", "4:b" }));
        const auto sent = f.backend.requestsTo(categoriesPath);
        QCOMPARE(sent.size(), 1);
        // The whole body is compared, so an additional field in the request fails the test as well
        // as a wrong kind.
        QVERIFY(sent[0].json() == Json({ { "select_course_test_free_paid", "paid_video_course" } }));
    }

    void paidVideoPackages()
    {
        ThemedShellFixture f;
        // With id erased, package_id is the only identity left in the row; the reader must take 42
        // from it.
        Json noId = videoRow(0, QStringLiteral("By package id"), 5);
        noId.erase("id");
        noId["package_id"] = 42;
        Json bought = videoRow(11, QStringLiteral("Bought"), 2);
        bought["purchase_or_not"] = true;
        bought["category_name"] = "  Banking ";
        // The rows are mixed so that the reply's order differs from the expected one. The zero id
        // row has sequence 0, so if it were not dropped it would stand first and shift the rest.
        Json rows = Json::array({ bought, videoRow(12, QStringLiteral("No sequence")),
            videoRow(13, QStringLiteral("First"), 1), videoRow(14, QStringLiteral("Sequence 999999"), 999999),
            videoRow(0, QStringLiteral("Zero id"), 0), noId });
        f.backend.onJson("POST", paidVideoPath, paidVideos(rows));
        const DesktopCatalogCategory exam(8, QStringLiteral("Bank PO"));
        std::optional<QList<VideoPackageList>> value;
        QVERIFY(!failureOf(DesktopCatalog::fetchDesktopVideoPackages(DesktopCatalogMode::paid, exam), &value));
        // 999999 sorts with the ones without a sequence; the order among those is the reply's.
        QCOMPARE(idsOf(*value), QStringList({ "13", "11", "42", "12", "14" }));
        // Package 13 came with neither a purchase flag nor a category name: the flag becomes false
        // and the name is taken from the category that was asked for. Package 11 below has both
        // and keeps its own, with the name trimmed.
        const VideoPackageList &first = value->at(0);
        QCOMPARE(first.purchaseOrNot, std::optional<bool>(false));
        QCOMPARE(first.categoryName, std::optional<QString>(QStringLiteral("Bank PO")));
        QCOMPARE(first.totalPdf, qint64(3));
        QCOMPARE(value->at(1).purchaseOrNot, std::optional<bool>(true));
        QCOMPARE(value->at(1).categoryName, std::optional<QString>(QStringLiteral("Banking")));

        // Every call goes to the backend, none is answered from the stored copy.
        QVERIFY(!failureOf(DesktopCatalog::fetchDesktopVideoPackages(DesktopCatalogMode::paid, exam)));
        // Two equal calls must leave two requests. The free path stays untouched, which shows that
        // the mode picks the endpoint.
        QCOMPARE(categoryIdsSent(f.backend, paidVideoPath), QList<qint64>({ 8, 8 }));
        QVERIFY(f.backend.requestsTo(freeVideoPath).isEmpty());
    }

    void freePackagesAreOnTheAccount()
    {
        ThemedShellFixture f;
        // The row claims the opposite of the expected result, so a reader that just copied the
        // flag would be found out.
        Json refused = videoRow(21, QStringLiteral("Row says not bought"), 1);
        refused["purchase_or_not"] = false;
        f.backend.onJson("POST", freeVideoPath, freeVideos(Json::array({ refused })));
        Json test = testRow(31, QStringLiteral("Free mock"), 1);
        test["purchase_or_not"] = false;
        // These two fields are sent in the free test row to show that they do not come through:
        // the PDF count stays 0 and no price is shown.
        test["total_pdf"] = 4;
        test["show_price"] = 1;
        f.backend.onJson("POST", freeTestPath, ok(Json::array({ test })));
        const DesktopCatalogCategory exam(5, QStringLiteral("SSC"));

        std::optional<QList<VideoPackageList>> videos;
        QVERIFY(!failureOf(DesktopCatalog::fetchDesktopVideoPackages(DesktopCatalogMode::free, exam), &videos));
        QCOMPARE(videos->size(), 1);
        QCOMPARE(videos->at(0).purchaseOrNot, std::optional<bool>(true));

        std::optional<QList<TestPackageList>> tests;
        QVERIFY(!failureOf(DesktopCatalog::fetchDesktopTestPackages(DesktopCatalogMode::free, exam), &tests));
        QCOMPARE(tests->size(), 1);
        QCOMPARE(tests->at(0).purchaseOrNot, std::optional<bool>(true));
        QCOMPARE(tests->at(0).totalPdf, qint64(0));
        QVERIFY(!tests->at(0).showPrice);
        QCOMPARE(tests->at(0).categoryName, std::optional<QString>(QStringLiteral("SSC")));
        QCOMPARE(categoryIdsSent(f.backend, freeVideoPath), QList<qint64>({ 5 }));
        QCOMPARE(categoryIdsSent(f.backend, freeTestPath), QList<qint64>({ 5 }));
    }

    void paidTestPackages()
    {
        ThemedShellFixture f;
        Json bought = testRow(41, QStringLiteral("Bought"), 3);
        bought["purchase_or_not"] = true;
        // The PDF count of a test package is read from total_assign_pdf, whereas the video rows
        // carry it in total_pdf.
        bought["total_assign_pdf"] = 2;
        f.backend.onJson("POST", paidTestPath,
            ok(Json::array({ testRow(40, QStringLiteral("No flag")), bought, Json(17),
                testRow(43, QStringLiteral("First"), 1) })));
        std::optional<QList<TestPackageList>> value;
        QVERIFY(!failureOf(DesktopCatalog::fetchDesktopTestPackages(
                               DesktopCatalogMode::paid, DesktopCatalogCategory(6, QStringLiteral("Railways"))),
            &value));
        // The number 17 in the list is passed over without failing the load. Sequences 1 and 3 put
        // 43 before 41, and 40, which has no sequence, goes last although it came first in the
        // reply.
        QCOMPARE(idsOf(*value), QStringList({ "43", "41", "40" }));
        QCOMPARE(value->at(1).purchaseOrNot, std::optional<bool>(true));
        QCOMPARE(value->at(1).totalPdf, qint64(2));
        QCOMPARE(value->at(2).purchaseOrNot, std::optional<bool>(false));
        QCOMPARE(categoryIdsSent(f.backend, paidTestPath), QList<qint64>({ 6 }));
    }

    // One bad row fails the whole list with the reader's own text; a list of the wrong shape is a failure
    // in the transport's words for an unreadable reply.
    void packageRows_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("failure");
        const auto text = [](const Json &json) { return QByteArray::fromStdString(json.dump()); };
        // Both broken rows are valid but for one field of the wrong type. The text "2" is refused
        // as a sequence even though status_code may be a number written as text.
        Json flagAsText = videoRow(1, QStringLiteral("x"), 1);
        flagAsText["purchase_or_not"] = "yes";
        Json sequenceAsText = testRow(1, QStringLiteral("x"));
        sequenceAsText["sequence"] = "2";
        // The mode goes through the table as an int, and packageRows() casts it back to the enum.
        const int paid = int(DesktopCatalogMode::paid);
        const int free = int(DesktopCatalogMode::free);
        QTest::newRow("video flag as text")
            << true << paid << text(paidVideos(Json::array({ flagAsText }))) << "Unable to load video packages";
        QTest::newRow("free test sequence as text")
            << false << free << text(ok(Json::array({ sequenceAsText }))) << "Unable to load test packages";
        QTest::newRow("paid test sequence as text")
            << false << paid << text(ok(Json::array({ sequenceAsText }))) << "Unable to load test packages";
        // Paid videos need an object around the list, so a bare list is the wrong shape here,
        // while the same shape is the right one for tests.
        QTest::newRow("video data is a list")
            << true << paid << text(ok(Json::array({ videoRow(1, "x") }))) << LoadReplies::unreadableText();
        QTest::newRow("video list is an object")
            << true << paid << text(ok(Json { { "video_package", Json { { "id", 1 } } } })) << LoadReplies::unreadableText();
        // The list sits under a key that the free reader does not look for. To it the list is
        // missing, which counts as empty and not as a failure; this is the one successful row of
        // the table.
        QTest::newRow("free video under the paid key")
            << true << free << text(paidVideos(Json::array({ videoRow(1, "x") }))) << QString();
        QTest::newRow("test data is an object")
            << false << paid << text(ok(Json { { "rows", Json::array({ testRow(1, "x") }) } })) << LoadReplies::unreadableText();
        QTest::newRow("backend message") << false << free
                                         << text(Json { { "status", false }, { "status_code", 404 },
                                                { "message", "No package found" } })
                                         << "No package found";
    }
    void packageRows()
    {
        QFETCH(bool, video);
        QFETCH(int, mode);
        QFETCH(QByteArray, reply);
        QFETCH(QString, failure);
        ThemedShellFixture f;
        // The same reply is set on the four paths, so a table row needs to name just the reader
        // and the mode, not the endpoint they lead to.
        for (const QString &path : { paidVideoPath, freeVideoPath, paidTestPath, freeTestPath })
            f.backend.on("POST", path, FakeResponse::text(reply, 200, "application/json"));
        const DesktopCatalogCategory exam(3, QStringLiteral("Exam"));
        std::optional<QString> failed;
        // The count stays -1 unless a list was read, so a success without a value cannot pass for
        // the expected empty list.
        qsizetype count = -1;
        if (video) {
            std::optional<QList<VideoPackageList>> value;
            failed = failureOf(DesktopCatalog::fetchDesktopVideoPackages(DesktopCatalogMode(mode), exam), &value);
            count = value ? value->size() : -1;
        } else {
            std::optional<QList<TestPackageList>> value;
            failed = failureOf(DesktopCatalog::fetchDesktopTestPackages(DesktopCatalogMode(mode), exam), &value);
            count = value ? value->size() : -1;
        }
        QCOMPARE(failed.value_or(QString()), failure);
        if (!failed)
            QCOMPARE(count, qsizetype(0));
    }
};

KESTOVAR_TEST(CatalogReadersTest)

namespace {

// The click record of a page. The callbacks made in makePage() hold it by reference, so it has to
// be alive whenever a card is clicked.
struct Opened {
    QStringList items; // "id:contentType" for videos, "id" for tests
};

// Clicks a segment of the page's Paid/Free control.
void chooseMode(QWidget *page, int index)
{
    DesktopSegmented *mode = nullptr;
    for (auto *candidate : page->findChildren<DesktopSegmented *>()) {
        // Hidden controls are passed over; if several were visible, the last one found would be
        // used.
        if (candidate->isVisibleTo(page))
            mode = candidate;
    }
    // A failed QVERIFY returns from this helper alone. The test is marked as failed, but the
    // calling test function goes on with its next line.
    QVERIFY(mode);
    // The segments are parts of one widget and not buttons of their own, so the click has to be
    // aimed at the middle of the wanted segment: 0 for Paid, 1 for Free.
    const QPoint at = mode->segmentRect(index).center();
    QTest::mousePress(mode, Qt::LeftButton, {}, at);
    QTest::mouseRelease(mode, Qt::LeftButton, {}, at);
}

void clickText(QWidget *page, const QString &text)
{
    QWidget *target = findByText(page, text);
    // The text looked for is the failure message, which tells the missing button apart in tests
    // that click several.
    QVERIFY2(target, qPrintable(text));
    clickWidget(target);
}

// The buttons of the cards, in order.
QStringList cardButtons(const QWidget *page)
{
    QStringList texts;
    for (const auto *card : page->findChildren<ShellPage::PackageCard *>()) {
        if (card->isVisibleTo(page))
            texts << card->buttonText();
    }
    return texts;
}

QString noticeBody(const ShellFixture &f)
{
    auto *body = f.root->findChild<KitLabel *>(QStringLiteral("mobilePurchaseNoticeBody"));
    // An empty string covers both a missing and a hidden notice, so the calling test fails in its
    // comparison and does not read through a null pointer.
    return body && body->isVisibleTo(f.root.get()) ? body->text() : QString();
}

enum class PageKind { videos, tests, results };

// Makes a page of the given kind whose open action writes to opened instead of leading to another
// page. The page has no parent yet; the tests hand it on with show() or replace(). Video entries
// also record the content type, such as "11:paid", because the video page passes it to its
// callback.
DesktopCatalog::DesktopCatalogPage *makePage(PageKind kind, Opened &opened)
{
    switch (kind) {
    case PageKind::videos:
        return new DesktopVideoPackagesPage([&opened](const VideoPackageList &package, const QString &contentType) {
            opened.items << QStringLiteral("%1:%2").arg(package.id.value_or(0)).arg(contentType);
        });
    case PageKind::tests:
        return new DesktopTestsPage(
            [&opened](const TestPackageList &package) { opened.items << QString::number(package.id.value_or(0)); });
    case PageKind::results:
        return new DesktopResultsPage(
            [&opened](const TestPackageList &package) { opened.items << QString::number(package.id.value_or(0)); });
    }
    // The switch covers each value of PageKind, so this line is there for a value outside the enum
    // and to give every path a return.
    return nullptr;
}

} // namespace

// QFETCH and the test tables carry values through Qt's metatype system, which needs this for an
// own enum. The macro has to stand at global scope, so it comes after the unnamed namespace has
// closed.
Q_DECLARE_METATYPE(PageKind)

class CatalogPagesTest : public QObject
{
    Q_OBJECT
private slots:
    void videoPageShowsTheFirstCategoryAndSwitchesChips()
    {
        ThemedShellFixture f;
        // The categories arrive with SSC first, so the page can start on Bank only if it uses the
        // sorted list and not the reply's order.
        f.backend.onJson("POST", categoriesPath, categories({ { 2, "SSC" }, { 1, "Bank" } }));
        // The answer depends on the category id in the request. Course B is sent before course A,
        // with sequences 2 and 1, so the card order also shows that the rows were sorted.
        f.backend.onHandler("POST", paidVideoPath, [](const RecordedRequest &request) {
            const qint64 id = jsonInteger(request.json().value("category_id", Json())).value_or(0);
            if (id == 1)
                return FakeResponse::json(
                    paidVideos(Json::array({ videoRow(11, "Bank course B", 2), videoRow(10, "Bank course A", 1) })));
            return FakeResponse::json(paidVideos(Json::array({ videoRow(20, "SSC course", 1) })));
        });
        Opened opened;
        auto *page = makePage(PageKind::videos, opened);
        f.show(page, QStringLiteral("/videos"));
        QTRY_COMPARE(cardTitles(page), QStringList({ "Bank course A", "Bank course B" }));
        QCOMPARE(chipTexts(page), QStringList({ "*Bank", "SSC" }));
        QVERIFY(f.backend.requestsTo(categoriesPath)[0].json()
            == Json({ { "select_course_test_free_paid", "paid_video_course" } }));
        // The card's tag is the chosen category.
        QVERIFY(visibleTexts(page).count(QStringLiteral("Bank")) >= 2);

        clickText(page, QStringLiteral("SSC"));
        QTRY_COMPARE(cardTitles(page), QStringList({ "SSC course" }));
        QCOMPARE(chipTexts(page), QStringList({ "Bank", "*SSC" }));
        // One request for the category the page opened with and one for the clicked chip, with no
        // repeats between them.
        QCOMPARE(categoryIdsSent(f.backend, paidVideoPath), QList<qint64>({ 1, 2 }));

        // The chosen chip and the current segment start nothing.
        const auto before = f.backend.requests().size();
        clickText(page, QStringLiteral("SSC"));
        chooseMode(page, 0);
        // There is no event to wait for when nothing should happen; the pause gives an unwanted
        // request time to show up in the count.
        QTest::qWait(100);
        QCOMPARE(f.backend.requests().size(), before);
        QCOMPARE(cardTitles(page), QStringList({ "SSC course" }));
    }

    void failureShowsTheMessageAndTryAgainReloads()
    {
        ThemedShellFixture f;
        // The message starts with "Exception: ", which the page must cut off; the loop over the
        // visible texts below checks that the word is shown nowhere.
        f.backend.onJson("POST", categoriesPath,
            Json { { "status", false }, { "status_code", 500 }, { "message", "Exception: Server is busy" } });
        Opened opened;
        auto *page = makePage(PageKind::tests, opened);
        f.show(page, QStringLiteral("/tests"));
        QTRY_VERIFY(findByText(page, QStringLiteral("Could not load this list")));
        QVERIFY(findByText(page, QStringLiteral("Server is busy")));
        // The layout's failure panel, with the page's own word for its action.
        auto *failed = page->findChild<ShellPage::LoadFailedPanel *>();
        QVERIFY(failed && failed->property("loadFailure").toBool());
        QVERIFY(findByText(failed, QStringLiteral("Try again")));
        // Without categories there is nothing to choose from, so the failed first load leaves no
        // chips. The later package failure differs in keeping them.
        QVERIFY(chipTexts(page).isEmpty());
        for (const QString &text : visibleTexts(page))
            QVERIFY2(!text.contains(QStringLiteral("Exception")), qPrintable(text));

        f.backend.onJson("POST", categoriesPath, categories({ { 7, "Railways" } }));
        // This reply has no message, so the text shown must come from the reader. The route is set
        // before the click because the retry goes on to the packages as soon as the categories are
        // in.
        f.backend.onJson("POST", paidTestPath, Json { { "status", false }, { "status_code", 500 } });
        clickText(page, QStringLiteral("Try again"));
        // The packages fail now: the chips stay, the reader's own text shows.
        QTRY_VERIFY(findByText(page, QStringLiteral("Unable to load test packages")));
        QCOMPARE(chipTexts(page), QStringList({ "*Railways" }));

        f.backend.onJson("POST", paidTestPath, ok(Json::array({ testRow(70, "Railway mocks", 1) })));
        clickText(page, QStringLiteral("Try again"));
        QTRY_COMPARE(cardTitles(page), QStringList({ "Railway mocks" }));
        QVERIFY(!findByText(page, QStringLiteral("Could not load this list")));
        // One load on opening and one for each of the two retries: trying again after a package
        // failure asks for the categories again as well.
        QCOMPARE(f.backend.requestsTo(categoriesPath).size(), 3);
    }

    void aPageThatIsNotJsonIsAFailureNotAnEmptyList()
    {
        ThemedShellFixture f;
        // The reply has HTTP status 200, so just the unreadable body can show that it did not come
        // from the backend.
        const FakeResponse portal
            = FakeResponse::text("<html><body>Sign in to the hotel Wi-Fi</body></html>", 200, "text/html");
        f.backend.on("POST", categoriesPath, portal);
        Opened opened;
        auto *page = makePage(PageKind::videos, opened);
        f.show(page, QStringLiteral("/videos"));
        QTRY_VERIFY(findByText(page, QStringLiteral("Could not load this list")));
        QVERIFY(findByText(page, LoadReplies::unreadableText()));
        // The text of an empty list would tell the user that there are no courses, though nothing
        // is known about them.
        QVERIFY(!findByText(page, QStringLiteral("No paid video courses here yet")));

        f.backend.onJson("POST", categoriesPath, categories({ { 1, "Bank" } }));
        f.backend.on("POST", paidVideoPath, portal);
        clickText(page, QStringLiteral("Try again"));
        // The reload runs once the click is over: wait for the categories it brings, then the packages' failure.
        QTRY_COMPARE(chipTexts(page), QStringList({ "*Bank" }));
        QTRY_VERIFY(findByText(page, LoadReplies::unreadableText()));

        f.backend.onJson("POST", paidVideoPath, paidVideos(Json::array({ videoRow(10, "Bank course A", 1) })));
        clickText(page, QStringLiteral("Try again"));
        QTRY_COMPARE(cardTitles(page), QStringList({ "Bank course A" }));
    }

    void emptyStates_data()
    {
        QTest::addColumn<PageKind>("kind");
        QTest::addColumn<bool>("free");
        QTest::addColumn<bool>("withCategory");
        QTest::addColumn<QString>("title");
        // Two ways to an empty page are covered: no categories at all, so no packages to ask for,
        // and a category whose package list is empty. Each page and mode has its own title.
        QTest::newRow("tests, free, no categories")
            << PageKind::tests << true << false << "No free test series here yet";
        QTest::newRow("videos, paid, empty category")
            << PageKind::videos << false << true << "No paid video courses here yet";
        QTest::newRow("results, paid, empty category")
            << PageKind::results << false << true << "No paid test series with results here yet";
    }
    void emptyStates()
    {
        QFETCH(PageKind, kind);
        QFETCH(bool, free);
        QFETCH(bool, withCategory);
        QFETCH(QString, title);
        ThemedShellFixture f;
        f.backend.onJson("POST", categoriesPath, withCategory ? categories({ { 3, "Bank" } }) : ok(Json::array()));
        for (const QString &path : { paidTestPath, freeTestPath })
            f.backend.onJson("POST", path, ok(Json::array()));
        // The table has no row for free videos, so that path gets no route here.
        f.backend.onJson("POST", paidVideoPath, paidVideos(Json::array()));
        Opened opened;
        auto *page = makePage(kind, opened);
        f.show(page, QStringLiteral("/page"));
        if (free) {
            // Pages open in Paid mode. Waiting for the Paid page to settle first makes sure that
            // the switch starts from a finished load, so the title checked below belongs to Free.
            QTRY_VERIFY(findByText(page, QStringLiteral("No paid test series here yet")));
            chooseMode(page, 1);
        }
        QTRY_VERIFY(findByText(page, title));
        QVERIFY(findByText(page, QStringLiteral("Choose another exam, or switch between Paid and Free.")));
        QCOMPARE(chipTexts(page), withCategory ? QStringList({ "*Bank" }) : QStringList());
        // An empty list is a valid answer, so the retry button of the failure panel must not
        // appear.
        QVERIFY(!findByText(page, QStringLiteral("Try again")));
    }

    // Paid, Free, Paid quickly: the Free categories arrive last and are never shown.
    void lateReplyOfTheOtherModeIsDropped()
    {
        ThemedShellFixture f;
        f.backend.onHandler("POST", categoriesPath, [](const RecordedRequest &request) {
            // Only the Free categories are held back. The Paid ones are answered at once, both on
            // opening and after the return to Paid.
            if (request.json().value("select_course_test_free_paid", std::string()) == "free_video_course") {
                FakeResponse held = FakeResponse::json(categories({ { 50, "Free exam" } }));
                held.hold = true;
                return held;
            }
            return FakeResponse::json(categories({ { 1, "Paid exam" } }));
        });
        f.backend.onJson("POST", paidVideoPath, paidVideos(Json::array({ videoRow(10, "Paid course", 1) })));
        f.backend.onJson("POST", freeVideoPath, freeVideos(Json::array({ videoRow(60, "Free course", 1) })));
        Opened opened;
        auto *page = makePage(PageKind::videos, opened);
        f.show(page, QStringLiteral("/videos"));
        QTRY_COMPARE(cardTitles(page), QStringList({ "Paid course" }));

        chooseMode(page, 1);
        // The Free request must have reached the backend before the switch back. Otherwise there
        // might be no late reply to release and the test would prove nothing.
        QTRY_COMPARE(f.backend.heldCount(), 1);
        // The Paid chips go as soon as Free is chosen, while its categories are still on their
        // way.
        QVERIFY(chipTexts(page).isEmpty());
        chooseMode(page, 0);
        QTRY_COMPARE(cardTitles(page), QStringList({ "Paid course" }));
        f.backend.releaseHeld();
        // Gives the released reply time to reach the page. The Paid cards are already right before
        // this, so a wait on them would return at once and miss a late change.
        QTest::qWait(200);
        QCOMPARE(chipTexts(page), QStringList({ "*Paid exam" }));
        QCOMPARE(cardTitles(page), QStringList({ "Paid course" }));
        QCOMPARE(static_cast<DesktopVideoPackagesPage *>(page)->mode(), DesktopCatalogMode::paid);
        // Had the page accepted the Free categories, it would have gone on to ask for their
        // packages; no such request shows that the reply was dropped and not merely hidden.
        QVERIFY(f.backend.requestsTo(freeVideoPath).isEmpty());
    }

    // Chip B chosen while chip A's packages load: whichever reply comes last, only B's show.
    void chipRace_data()
    {
        QTest::addColumn<bool>("holdB");
        QTest::newRow("A answers after B") << false;
        QTest::newRow("A answers before B") << true;
    }
    void chipRace()
    {
        QFETCH(bool, holdB);
        ThemedShellFixture f;
        f.backend.onJson("POST", categoriesPath, categories({ { 1, "A" }, { 2, "B" } }));
        f.backend.onHandler("POST", paidTestPath, [holdB](const RecordedRequest &request) {
            const qint64 id = jsonInteger(request.json().value("category_id", Json())).value_or(0);
            // The titles tell the replies apart: category 1 gives package 10 "From A", category 2
            // gives package 20 "From B".
            FakeResponse response
                = FakeResponse::json(ok(Json::array({ testRow(id * 10, id == 1 ? "From A" : "From B", 1) })));
            // A's reply is held in both runs. B's is held in the second run alone, so there both
            // are waiting at the moment of release.
            response.hold = id == 1 || holdB;
            return response;
        });
        Opened opened;
        auto *page = makePage(PageKind::tests, opened);
        f.show(page, QStringLiteral("/tests"));
        // The page has chosen A by itself and its package request is now stuck, so the click on B
        // falls in the middle of a load.
        QTRY_COMPARE(f.backend.heldCount(), 1);
        clickText(page, QStringLiteral("B"));
        // With B held, two waiting replies prove that the second request was sent. Without it, B's
        // card is already on show while A's reply is still to come.
        if (holdB)
            QTRY_COMPARE(f.backend.heldCount(), 2);
        else
            QTRY_COMPARE(cardTitles(page), QStringList({ "From B" }));
        f.backend.releaseHeld();
        QTRY_COMPARE(cardTitles(page), QStringList({ "From B" }));
        // The cards may already be right before A's late reply has been handled, so they are
        // compared again after a pause.
        QTest::qWait(150);
        QCOMPARE(cardTitles(page), QStringList({ "From B" }));
        QCOMPARE(chipTexts(page), QStringList({ "A", "*B" }));
        // Dropping A's reply must not leave its loading state behind.
        QVERIFY(!findByText(page, QStringLiteral("Loading")));
    }

    // Paid mode: a locked card only shows the notice; an unlocked one opens with each page's action.
    void paidCardTaps_data()
    {
        QTest::addColumn<PageKind>("kind");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("openedAs");
        QTest::newRow("videos") << PageKind::videos << "Open course"
                                << "11:paid";
        QTest::newRow("tests") << PageKind::tests << "Open tests"
                               << "11";
        QTest::newRow("results") << PageKind::results << "View results"
                                 << "11";
    }
    void paidCardTaps()
    {
        QFETCH(PageKind, kind);
        QFETCH(QString, action);
        QFETCH(QString, openedAs);
        ThemedShellFixture f;
        f.backend.onJson("POST", categoriesPath, categories({ { 1, "Bank" } }));
        // The two rows differ in the purchase flag, and sequences 1 and 2 fix their order, so the
        // buttons read "Details" for the locked card and the page's action for the bought one.
        Json locked = (kind == PageKind::videos ? videoRow(10, "Locked course", 1) : testRow(10, "Locked course", 1));
        locked["purchase_or_not"] = false;
        Json bought = (kind == PageKind::videos ? videoRow(11, "Bought course", 2) : testRow(11, "Bought course", 2));
        bought["purchase_or_not"] = true;
        const Json rows = Json::array({ locked, bought });
        // The rows go to both paid endpoints, each in its own envelope; the kind of page decides
        // which one is asked.
        f.backend.onJson("POST", paidVideoPath, paidVideos(rows));
        f.backend.onJson("POST", paidTestPath, ok(rows));
        Opened opened;
        auto *page = makePage(kind, opened);
        f.show(page, QStringLiteral("/page"));
        QTRY_COMPARE(cardButtons(page), QStringList({ "Details", action }));

        clickText(page, QStringLiteral("Details"));
        QTRY_VERIFY(f.nav->isDialogOpen());
        QVERIFY(noticeBody(f).startsWith(QStringLiteral("\"Locked course\" is not on your account yet.")));
        QVERIFY(opened.items.isEmpty());
        // Counted while the notice is open, so the comparison at the end covers closing it and
        // opening the bought card.
        const auto requests = f.backend.requests().size();
        clickText(f.root.get(), QStringLiteral("OK"));
        // The notice has to be gone before the next click, which is meant for a card on the page
        // behind it.
        QTRY_VERIFY(!f.nav->isDialogOpen());

        clickText(page, action);
        // Compared without waiting, so the callback must have run within the click itself.
        QCOMPARE(opened.items, QStringList({ openedAs }));
        QVERIFY(!f.nav->isDialogOpen());
        // Opening a card hands over the package already loaded; neither this nor closing the
        // notice asks the backend again.
        QCOMPARE(f.backend.requests().size(), requests);
    }

    // Free mode: every card is free and opens, video courses with the content type "free".
    void freeCardsOpen_data()
    {
        QTest::addColumn<PageKind>("kind");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("openedAs");
        QTest::newRow("videos") << PageKind::videos << "Start free"
                                << "60:free";
        QTest::newRow("results") << PageKind::results << "View results"
                                 << "60";
    }
    void freeCardsOpen()
    {
        QFETCH(PageKind, kind);
        QFETCH(QString, action);
        QFETCH(QString, openedAs);
        ThemedShellFixture f;
        f.backend.onJson("POST", categoriesPath, categories({ { 1, "Bank" } }));
        // Both paid lists are empty, so the page first settles on its empty state, and a card seen
        // later can only be a free one.
        f.backend.onJson("POST", paidVideoPath, paidVideos(Json::array()));
        f.backend.onJson("POST", paidTestPath, ok(Json::array()));
        Json row = (kind == PageKind::videos ? videoRow(60, "Free course", 1) : testRow(60, "Free course", 1));
        // The row says it is not bought, which would lock a card in Paid mode. In Free mode the
        // flag must not matter.
        row["purchase_or_not"] = false;
        f.backend.onJson("POST", freeVideoPath, freeVideos(Json::array({ row })));
        f.backend.onJson("POST", freeTestPath, ok(Json::array({ row })));
        Opened opened;
        auto *page = makePage(kind, opened);
        f.show(page, QStringLiteral("/page"));
        // This hint belongs to the empty state, so it marks the end of the Paid load before the
        // mode is switched.
        QTRY_VERIFY(findByText(page, QStringLiteral("Choose another exam, or switch between Paid and Free.")));
        chooseMode(page, 1);
        QTRY_COMPARE(cardButtons(page), QStringList({ action }));
        QVERIFY(findByText(page, QStringLiteral("Free for everyone")));
        clickText(page, action);
        QCOMPARE(opened.items, QStringList({ openedAs }));
        QVERIFY(!f.nav->isDialogOpen());
    }

    // 100,000 categories and 100,000 packages: the row holds a bounded set of chips, the chosen one among
    // them, and "More" for the rest; the cards made stay within two screens' worth, scrolled or not.
    // "More" opens every category in a dialog that also makes only what it shows; a name found there
    // and taken with Enter becomes the chosen chip and loads its packages.
    void longListsMakeWhatIsSeen()
    {
        constexpr int count = 100000;
        ThemedShellFixture f;
        Json names = Json::array();
        Json rows = Json::array();
        for (int i = 1; i <= count; ++i) {
            // Zero-padded, so the categories' name order is their id order.
            names.push_back(category(i, QStringLiteral("Exam %1").arg(i, 6, 10, QLatin1Char('0')).toUtf8().constData()));
            rows.push_back(videoRow(i, QStringLiteral("Course %1").arg(i), i));
        }
        f.backend.onJson("POST", categoriesPath, ok(names));
        // The route gives the same list for any category, so the number of cards stays the same
        // after another chip is chosen.
        f.backend.onJson("POST", paidVideoPath, paidVideos(rows));
        Opened opened;
        auto *page = makePage(PageKind::videos, opened);
        f.show(page, QStringLiteral("/videos"));
        // Replies of 100,000 records take long to make and read in the sanitizer build: a bound, not a figure.
        QTRY_VERIFY_WITH_TIMEOUT(!cardTitles(page).isEmpty(), 60000);
        auto *grid = page->findChild<DesktopLazyGrid *>(QStringLiteral("catalogCards"));
        QVERIFY(grid);
        // count() covers the whole list, made or not; the number of real card widgets is checked
        // separately below.
        QCOMPARE(grid->count(), count);
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("catalogScroll"));
        const int columns = ShellPage::CardGrid::columnsFor(grid->width(), DesktopCatalog::CatalogBody::minTileWidth);
        // The division gives the rows that fit whole, and 2 more allow for rows cut off at the top
        // and bottom. With a viewport of 700 and tiles of 300, that is 2 + 2 = 4 rows; with 3
        // columns the limit for two screens is 2 * 3 * 4 = 24 cards.
        const int rowsPerScreen = scroll->viewport()->height() / grid->tileRect(0).height() + 2;
        const int twoScreens = 2 * columns * rowsPerScreen;
        QTest::qWait(200); // the rows around the view
        // The check counts child widgets whether visible or not, so cards that were merely hidden
        // would still count towards the limit.
        QVERIFY2(page->findChildren<ShellPage::PackageCard *>().size() <= twoScreens,
            qPrintable(QString::number(page->findChildren<ShellPage::PackageCard *>().size())));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(300);
        // The last course must be on show, so the jump to the end really makes the cards there.
        // The limit is then checked again, because cards left over from the top would exceed it.
        QVERIFY(cardTitles(page).contains(QStringLiteral("Course %1").arg(count)));
        QVERIFY2(page->findChildren<ShellPage::PackageCard *>().size() <= twoScreens,
            qPrintable(QString::number(page->findChildren<ShellPage::PackageCard *>().size())));

        const QStringList chips = chipTexts(page);
        // The limit includes the "More" pill: the row ends with it and the categories share the
        // other places.
        QCOMPARE(chips.size(), DesktopCatalog::CatalogBody::chipRowLimit);
        QCOMPARE(chips.first(), QStringLiteral("*Exam 000001"));
        QCOMPARE(chips.last(), QStringLiteral("More"));
        auto *more = page->findChild<DesktopPill *>(QStringLiteral("catalogMoreCategories"));
        QVERIFY(more);
        QCOMPARE(more->accessibleName(), QStringLiteral("More exam categories"));
        clickWidget(more);
        QTRY_VERIFY(f.nav->isDialogOpen());
        auto *choices = f.root->findChild<DesktopLazyGrid *>(QStringLiteral("catalogCategoryChoices"));
        QVERIFY(choices);
        // The dialog may be open before its tiles are made, so their arrival is awaited before
        // they are counted.
        QTRY_VERIFY(!choices->tiles().isEmpty());
        QCOMPARE(choices->count(), count);
        // A loose bound, far below 100,000 but with room for any usual dialog size.
        QVERIFY2(choices->tiles().size() < 200, qPrintable(QString::number(choices->tiles().size())));
        auto *find = f.root->findChild<QLineEdit *>(QStringLiteral("catalogCategoryFind"));
        QVERIFY(find);
        // The find field has the focus as the dialog opens, so a user can type at once.
        QCOMPARE(QApplication::focusWidget(), find);
        // The names have six digits, so this text occurs in "Exam 099999" and in no other name.
        QTest::keyClicks(find, QStringLiteral("099999"));
        // No wait stands between typing and this check, so the filter must follow each key
        // directly. With one match left, Enter has a clear choice.
        QCOMPARE(choices->count(), 1);
        QTest::keyClick(find, Qt::Key_Return);
        QTRY_VERIFY(!f.nav->isDialogOpen());
        // The request is awaited before the cards, because cards of the earlier category could
        // satisfy the next wait too early.
        QTRY_VERIFY_WITH_TIMEOUT(categoryIdsSent(f.backend, paidVideoPath).contains(99999), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!cardTitles(page).isEmpty(), 20000);
        const QStringList chosen = chipTexts(page);
        // The chosen category lies far outside the bounded row, so it gets a chip in addition to
        // the usual ones. It stands just before "More", which is why the next check looks at the
        // last place but one.
        QCOMPARE(chosen.size(), DesktopCatalog::CatalogBody::chipRowLimit + 1);
        QCOMPARE(chosen.at(chosen.size() - 2), QStringLiteral("*Exam 099999"));
    }

    // A page removed while its request runs ignores the late reply; a new page asks again.
    void replyAfterTheReplacementIsDropped()
    {
        ThemedShellFixture f;
        FakeResponse held = FakeResponse::json(categories({ { 1, "Bank" } }));
        held.hold = true;
        f.backend.on("POST", categoriesPath, held);
        f.backend.onJson("POST", paidVideoPath, paidVideos(Json::array({ videoRow(10, "Course", 1) })));
        Opened opened;
        // A QPointer turns null when its widget is deleted, which lets the test see the end of the
        // page without touching freed memory.
        QPointer<QWidget> first = makePage(PageKind::videos, opened);
        f.show(first, QStringLiteral("/videos"));
        QTRY_COMPARE(f.backend.heldCount(), 1);
        // The route is changed while the first request hangs. That request keeps its held reply,
        // and the second page's request is answered straight away.
        f.backend.on("POST", categoriesPath, FakeResponse::json(categories({ { 1, "Bank" } })));
        auto *second = makePage(PageKind::videos, opened);
        f.nav->replace(second, QStringLiteral("/videos"));
        // The old page may be deleted a little after replace() returns. It must be gone before the
        // held reply is released, as the test is about a reply that finds no page.
        QTRY_VERIFY(!first);
        QTRY_COMPARE(cardTitles(second), QStringList({ "Course" }));
        f.backend.releaseHeld();
        QTest::qWait(150);
        // Two category requests, one from each page, and a single package request, which is the
        // second page's. A reply still handled for the removed page would have led to another
        // package request.
        QCOMPARE(f.backend.requestsTo(categoriesPath).size(), 2);
        QCOMPARE(f.backend.requestsTo(paidVideoPath).size(), 1);
    }
};

KESTOVAR_TEST(CatalogPagesTest)

#include "catalog_test.moc"
