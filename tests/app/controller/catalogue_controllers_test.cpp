/*
 * Checks how the catalogue controllers fill their lists from a fake backend: categories, paid and
 * free packages, and search hits. The replies echo something from the request, such as the kind or
 * the category id, so a list shows which request it came from. Counting the controller's change
 * signals, and noting its loading flag at each one, reveals spinners, late replies and double
 * updates that the final state would hide. A second argument of true asks for a fresh reply;
 * without it a stored copy may answer first.
 */
#include "controller_fixture.h"

#include "app/controller/allcoursesvideocontroller/allcoursescontroller.h"
#include "app/controller/allcoursesvideocontroller/categorycontroller.h"
#include "app/controller/freecontroller/freecontroller.h"
#include "app/controller/homecontroller/searchcontroller.h"
#include "test_registry.h"

#include <QTest>

namespace {

// Puts the kind into each title, so a count of 2 for "ebook" gives "ebook 1" and "ebook 2". An
// unexpected title then points at the wrong request.
Json categoriesOf(const std::string &kind, int count)
{
    Json list = Json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back(Json { { "id", i }, { "title", kind + " " + std::to_string(i) }, { "icon", "i.png" } });
    return list;
}

// A missing title becomes an empty string, so the result has one entry per category and positions
// still match.
QStringList titles(const QList<CategoryData> &categories)
{
    QStringList out;
    for (const CategoryData &category : categories)
        out << category.title.value_or(QString());
    return out;
}

} // namespace

class CatalogueControllersTest : public QObject
{
    Q_OBJECT
private slots:
    void categoriesLoadAndRefreshWithoutSpinner()
    {
        ControllerFixture f;
        f.route(QStringLiteral("/api/category-get-ac-package"), [](const Json &body) {
            return ControllerFixture::ok(categoriesOf(body.value("select_course_test_free_paid", ""), 2));
        });
        CategoryController controller;
        // Notes the flag at the moment of each signal. True then false is a visible spinner; false
        // twice is a quiet refresh that still notifies both times.
        QList<bool> loadingSeen;
        connect(&controller, &Controller::changed, [&] { loadingSeen << controller.isLoading; });

        QVERIFY(finish(controller.fetchCategoryData(QStringLiteral("paid_video_course"), true)));
        QCOMPARE(titles(controller.categories), (QStringList { "paid_video_course 1", "paid_video_course 2" }));
        QCOMPARE(loadingSeen, (QList<bool> { true, false }));

        // Another kind's list is nothing an e-book screen can show: it loads, never reads as empty.
        loadingSeen.clear();
        QVERIFY(finish(controller.fetchCategoryData(QStringLiteral("ebook"), true)));
        QCOMPARE(loadingSeen, (QList<bool> { true, false }));

        // The same kind again refreshes without a spinner.
        loadingSeen.clear();
        QVERIFY(finish(controller.fetchCategoryData(QStringLiteral("ebook"), true)));
        QCOMPARE(loadingSeen, (QList<bool> { false, false }));
        QCOMPARE(titles(controller.categories), (QStringList { "ebook 1", "ebook 2" }));
        QVERIFY(f.errors.isEmpty());
    }

    void failuresKeepTheListAndSayWhy()
    {
        ControllerFixture f;
        Json next = ControllerFixture::ok(categoriesOf("paid", 1));
        f.route(QStringLiteral("/api/category-get-ac-package"), [&next](const Json &) { return next; });
        CategoryController controller;
        // Fills the list first, so that the failures below have something they could wrongly
        // clear.
        QVERIFY(finish(controller.fetchCategoryData(QStringLiteral("paid"), true)));
        QCOMPARE(controller.categories.size(), 1);

        // Kinds without a stored copy, so the failure itself is the answer.
        next = ControllerFixture::failure(404, "No categories found");
        QVERIFY(finish(controller.fetchCategoryData(QStringLiteral("free"), true)));
        QCOMPARE(f.errors, QStringList { "No categories found" });
        QCOMPARE(controller.categories.size(), 1);
        QVERIFY(!controller.isLoading);

        // A strict field of the wrong type: the readable sentence, not the reader's text.
        next = ControllerFixture::ok(Json::array({ Json { { "id", "seven" } } }));
        // The id is text where a number is required, so the reply arrives with success but cannot
        // be read. It has to end like a failure: old list kept, loading over, one sentence for the
        // user.
        QVERIFY(finish(controller.fetchCategoryData(QStringLiteral("ebook"), true)));
        QCOMPARE(f.errors.last(), LoadReplies::unreadableText());
        QCOMPARE(controller.categories.size(), 1);
        QVERIFY(!controller.isLoading);
    }

    // The slow request starts first and is answered last, 300 ms late. Its list belongs to a kind
    // no longer asked for, so it must neither replace the newer one nor raise a signal.
    void aReplyToAnEarlierKindIsDropped()
    {
        ControllerFixture f;
        f.backend.onHandler("*", QStringLiteral("/api/category-get-ac-package"), [](const RecordedRequest &request) {
            const std::string kind = request.json().value("select_course_test_free_paid", "");
            FakeResponse response = FakeResponse::json(ControllerFixture::ok(categoriesOf(kind, 1)));
            if (kind == "slow")
                response.delay = std::chrono::milliseconds(300);
            return response;
        });
        CategoryController controller;
        // The task is held and not finished here, so that both requests are under way at the same
        // time.
        auto slow = controller.fetchCategoryData(QStringLiteral("slow"), true);
        QVERIFY(finish(controller.fetchCategoryData(QStringLiteral("fast"), true)));
        int changes = 0;
        // Connected only after the fast load is done, so anything counted from here on comes from
        // the late reply.
        connect(&controller, &Controller::changed, [&] { ++changes; });
        QVERIFY(finish(std::move(slow)));
        QCOMPARE(titles(controller.categories), QStringList { "fast 1" });
        QCOMPARE(changes, 0);
        QVERIFY(!controller.isLoading);
    }

    void backgroundRefreshIsAppliedOnce()
    {
        ControllerFixture f;
        std::string label = "old";
        f.route(QStringLiteral("/api/category-get-ac-package"),
            [&label](const Json &) { return ControllerFixture::ok(categoriesOf(label, 1)); });
        CategoryController controller;
        // No stored copy exists yet, so this first fetch waits for the server and leaves "old"
        // behind as the copy the next fetch will find.
        QVERIFY(finish(controller.fetchCategoryData(QStringLiteral("paid_video_course"))));
        QCOMPARE(titles(controller.categories), QStringList { "old 1" });

        label = "new";
        int changes = 0;
        connect(&controller, &Controller::changed, [&] { ++changes; });
        QVERIFY(finish(controller.fetchCategoryData(QStringLiteral("paid_video_course"))));
        // The stored copy answers first; the fresh reply follows through the refresh handler.
        QCOMPARE(titles(controller.categories), QStringList { "old 1" });
        // Signals up to this point belong to the stored answer; the background reply may add
        // exactly one more.
        const int afterFetch = changes;
        QVERIFY(waitUntil([&] { return titles(controller.categories) == QStringList { "new 1" }; }));
        // The extra wait comes after the new list has arrived, so a second, repeated update would
        // still be caught.
        QTest::qWait(50);
        QCOMPARE(changes, afterFetch + 1);
        QVERIFY(f.errors.isEmpty());
    }

    void packagesOfTheSelectedCategory()
    {
        ControllerFixture f;
        Json data = Json { { "category", Json::array() },
            { "video_package", Json::array({ Json { { "id", 5 }, { "title", "Group 4" } } }) } };
        f.route(
            QStringLiteral("/api/all-video-package"), [&data](const Json &) { return ControllerFixture::ok(data); });
        AllCourseController controller;
        int changes = 0;
        connect(&controller, &Controller::changed, [&] { ++changes; });
        // Selecting a category starts the load itself and returns at once, so the id can be
        // checked immediately while the packages have to be waited for.
        controller.setSelectedCategory(3);
        QCOMPARE(controller.selectedCategoryId, std::optional<qint64>(3));
        QVERIFY(waitUntil([&] { return !controller.packages.isEmpty(); }));
        QCOMPARE(controller.packages[0].title, std::optional<QString>("Group 4"));

        // Selected and loaded: nothing at all happens.
        changes = 0;
        controller.setSelectedCategory(3);
        QTest::qWait(50);
        QCOMPARE(changes, 0);
        // Still a single request in total: the repeated selection did not reach the server either.
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/all-video-package")).size(), 1);

        // A reply without packages keeps the header and empties the list.
        data = Json { { "category", Json::array() } };
        // Asks for a fresh reply of the same category. The missing package key is read as an empty
        // list and not as an error, so the earlier package goes away while the record itself
        // stays.
        QVERIFY(finish(controller.fetchAllCourseList(3, true)));
        QVERIFY(controller.packages.isEmpty());
        QVERIFY(controller.packageData.has_value());
        QVERIFY(!controller.isLoading);
    }

    void freePackages()
    {
        ControllerFixture f;
        // Returns the requested category id as the package's id, so finding 9 in the result proves
        // that the argument was sent.
        f.route(QStringLiteral("/api/all-free-video-package"), [](const Json &body) {
            return ControllerFixture::ok(
                Json { { "video_package_free", Json::array({ Json { { "id", body.value("category_id", 0) } } }) } });
        });
        FreeCoursesController controller;
        QVERIFY(finish(controller.fetchFreeCourseList(9)));
        QCOMPARE(controller.freePackages.size(), 1);
        QCOMPARE(controller.freePackages[0].id, std::optional<qint64>(9));
    }

    void searchWithoutVideoCoursesAndFailures()
    {
        ControllerFixture f;
        // The two kinds of hits sit side by side in the reply: test packages under data, video
        // courses in a key of their own next to it. The differing sizes, 1 and 2, would reveal a
        // mix-up.
        Json next
            = Json { { "status", true }, { "status_code", 200 }, { "data", Json::array({ Json { { "id", 1 } } }) },
                  { "video_course", Json::array({ Json { { "id", 2 } }, Json { { "id", 3 } } }) } };
        f.route(QStringLiteral("/api/test-series-list-filter"), [&next](const Json &) { return next; });
        FilterController controller;
        QVERIFY(finish(controller.fetchSearchFilter(QStringLiteral("ssc"))));
        QCOMPARE(controller.testPackageResults.size(), 1);
        QCOMPARE(controller.videoPackageResults.size(), 2);
        QCOMPARE(f.backend.requests().last().json().value("search", ""), std::string("ssc"));

        // A failed search reports the server's message and leaves both earlier result lists as
        // they were.
        next = ControllerFixture::failure(404, "Nothing matched");
        QVERIFY(finish(controller.fetchSearchFilter(QStringLiteral("zzz"))));
        QCOMPARE(f.errors, QStringList { "Nothing matched" });
        QCOMPARE(controller.testPackageResults.size(), 1);
        QCOMPARE(controller.videoPackageResults.size(), 2);

        // Without video courses the video hits are simply none.
        next = Json { { "status", true }, { "status_code", 200 }, { "data", Json::array() } };
        QVERIFY(finish(controller.fetchSearchFilter(QStringLiteral("x"))));
        QVERIFY(controller.testPackageResults.isEmpty());
        QVERIFY(controller.videoPackageResults.isEmpty());
        QVERIFY(!controller.isLoading);
        // Still only the error from the failed search, so the missing key was not reported as a
        // problem.
        QCOMPARE(f.errors.size(), 1);
    }
};

KESTOVAR_TEST(CatalogueControllersTest)
#include "catalogue_controllers_test.moc"
