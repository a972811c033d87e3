/*
 * Drives the controllers behind course pages (lessons, subjects, reviews and sub-topics) with
 * replies from a fake backend and checks the public state they leave behind. The helpers build
 * lesson pages of known ids and totals, so a wrong merge or a late reply shows up in list sizes
 * and ids. Several tests let the route handler capture a local reply by reference and reassign it
 * between calls, which changes the answer without setting the route again. The checks come after
 * the task has finished, except where two requests are meant to overlap.
 */
#include "controller_fixture.h"

#include "app/restapi/replies/load_replies.h"
#include "app/controller/allcoursesvideocontroller/getvideocoursescontroller.h"
#include "app/controller/allcoursesvideocontroller/subjectwisecontroller.h"
#include "app/controller/allcoursesvideocontroller/subtopiccontroller.h"
#include "test_registry.h"

#include <QTest>

namespace {

// Ids run from first to first + count - 1, so lessons(11, 10) holds 11 to 20. A count of 0 still
// gives an empty array rather than null, which is what makes a page empty instead of unreadable.
Json lessons(int first, int count)
{
    Json list = Json::array();
    for (int i = first; i < first + count; ++i)
        list.push_back(Json { { "id", i }, { "title", "Lesson " + std::to_string(i) } });
    return list;
}

// One lesson page: the playlist's own total (or none), and a total beside it (or none).
Json lessonPage(int first, int count, Json playlistTotal, Json dataTotal = nullptr)
{
    Json playlist = Json { { "data", lessons(first, count) } };
    // A null total leaves the key out altogether, so the controller meets a reply without a total,
    // not one whose total is null.
    if (!playlistTotal.is_null())
        playlist["total"] = playlistTotal;
    Json data = Json { { "package_detail", Json { { "title", "Railway Group D" } } }, { "playlist", playlist } };
    if (!dataTotal.is_null())
        data["total"] = dataTotal;
    return ControllerFixture::ok(data);
}

} // namespace

class CourseContentControllersTest : public QObject
{
    Q_OBJECT
private slots:
    void lessonPagesCountTotalsAndStopAtAnEmptyPage()
    {
        ControllerFixture f;
        f.backend.onHandler(
            "POST", QStringLiteral("/api/video-package-detail-get"), [](const RecordedRequest &request) {
                // Takes everything after the first "=" in the query, which works only while the
                // page is its sole parameter. With more text behind the number, toInt() would give
                // 0 and the handler would serve ids -9 to 0.
                const int page = request.query.section('=', 1).toInt();
                if (page >= 3)
                    return FakeResponse::json(lessonPage(0, 0, 25));
                // Page 1 holds ids 1 to 10 and page 2 holds 11 to 20. The total stays at 25 on all
                // pages.
                return FakeResponse::json(lessonPage((page - 1) * 10 + 1, 10, 25));
            });
        SubjectWiseController controller;
        QVERIFY(finish(controller.fetchSubjectVideoDetailList(1, 7, 2, 3)));
        QCOMPARE(controller.lessons.size(), 10);
        QCOMPARE(controller.totalLessons, qint64(25));
        // 10 of 25 lessons are loaded, so there is more to ask for.
        QVERIFY(controller.hasMore);
        QVERIFY(!controller.isLoading);
        QCOMPARE(controller.packageDetails->title, std::optional<QString>("Railway Group D"));
        // The body carries only the three ids; the page number travels in the query.
        QVERIFY(f.backend.requests().last().json() == (Json { { "id", 7 }, { "topic_id", 2 }, { "sub_topic_id", 3 } }));

        QVERIFY(finish(controller.fetchSubjectVideoDetailList(2, 7, 2, 3)));
        QVERIFY(finish(controller.fetchSubjectVideoDetailList(3, 7, 2, 3)));
        // Page 2 was appended and page 3 brought nothing. The empty page ends the paging even
        // though 20 lessons are still short of the announced 25; otherwise a total that is too
        // high would keep the list asking for ever.
        QCOMPARE(controller.lessons.size(), 20);
        QCOMPARE(controller.lessons.last().id, std::optional<qint64>(20));
        QVERIFY(!controller.hasMore);

        // Page 1 again starts the list over.
        QVERIFY(finish(controller.fetchSubjectVideoDetailList(1, 7, 2, 3)));
        QCOMPARE(controller.lessons.size(), 10);
    }

    void lessonTotals_data()
    {
        QTest::addColumn<int>("items");
        // The totals are kept as JSON text so that a row can tell the string "30" from the number
        // 30, or use null for a missing key.
        QTest::addColumn<QByteArray>("playlistTotal");
        QTest::addColumn<QByteArray>("dataTotal");
        QTest::addColumn<qint64>("expected");
        // The text "30" is not taken as a number and counts as 0; the total is then raised to the
        // 12 lessons on the page.
        QTest::newRow("text total counts 0") << 12 << QByteArray("\"30\"") << QByteArray("null") << qint64(12);
        // With no total in the playlist, the one beside it is used: 40, although only 5 lessons
        // came.
        QTest::newRow("total beside the playlist") << 5 << QByteArray("null") << QByteArray("40") << qint64(40);
        // A total of 3 cannot be right with 8 lessons on the page, so the page size wins.
        QTest::newRow("fewer than on the page") << 8 << QByteArray("3") << QByteArray("null") << qint64(8);
    }
    void lessonTotals()
    {
        QFETCH(int, items);
        QFETCH(QByteArray, playlistTotal);
        QFETCH(QByteArray, dataTotal);
        QFETCH(qint64, expected);
        ControllerFixture f;
        const Json page
            = lessonPage(1, items, Json::parse(playlistTotal.toStdString()), Json::parse(dataTotal.toStdString()));
        f.backend.onJson("POST", QStringLiteral("/api/video-package-detail-get"), page);
        SubjectWiseController controller;
        QVERIFY(finish(controller.fetchSubjectVideoDetailList(1, 1, 1, 1)));
        QCOMPARE(controller.totalLessons, expected);
    }

    void aPageOfAnEarlierSubTopicIsDropped()
    {
        ControllerFixture f;
        f.backend.onHandler(
            "POST", QStringLiteral("/api/video-package-detail-get"), [](const RecordedRequest &request) {
                // The ids tell which sub-topic a lesson belongs to: 100 to 102 for sub-topic 1,
                // 200 to 202 for sub-topic 2. Only sub-topic 1 is held back for 300 ms.
                const int subTopic = request.json().value("sub_topic_id", 0);
                FakeResponse response = FakeResponse::json(lessonPage(subTopic * 100, 3, 3));
                if (subTopic == 1)
                    response.delay = std::chrono::milliseconds(300);
                return response;
            });
        SubjectWiseController controller;
        // Asked for first but answered last. It is page 2 on purpose: a later page is appended, so
        // if the late reply were accepted the list would hold 6 lessons instead of 3.
        auto stale = controller.fetchSubjectVideoDetailList(2, 7, 2, 1);
        QVERIFY(finish(controller.fetchSubjectVideoDetailList(1, 7, 2, 2)));
        QVERIFY(finish(std::move(stale)));
        QCOMPARE(controller.lessons.size(), 3);
        QCOMPARE(controller.lessons.first().id, std::optional<qint64>(200));
    }

    void lessonFailuresClearTheSpinner()
    {
        ControllerFixture f;
        // Captured by reference in the handler, so assigning it later changes what the next
        // request receives.
        Json next = Json { { "status", false }, { "status_code", 500 }, { "data", nullptr } };
        f.backend.onHandler("POST", QStringLiteral("/api/video-package-detail-get"),
            [&next](const RecordedRequest &) { return FakeResponse::json(next); });
        SubjectWiseController controller;
        // A new controller starts out loading, before any request is made.
        QVERIFY(controller.isLoading);
        QVERIFY(finish(controller.fetchSubjectVideoDetailList(1, 1, 1, 1)));
        // A server error the academy sent without words (in an HTTP 200) is said in the transport's
        // last-resort words, in the notice as on the page; only an HTTP-level 5xx reads as busy.
        const QString noWords = QStringLiteral("Something went wrong. Please try again.");
        QCOMPARE(f.errors, QStringList { noWords });
        QCOMPARE(controller.loadFailure, std::optional<QString>(noWords));
        QVERIFY(!controller.isLoading);

        // No playlist: unreadable, and nothing of the reply is kept.
        next = ControllerFixture::ok(Json { { "package_detail", Json { { "title", "New" } } } });
        // Raised by hand because the failure above already cleared it; the check below then shows
        // that the unreadable reply clears it too.
        controller.isLoading = true;
        QVERIFY(finish(controller.fetchSubjectVideoDetailList(1, 1, 1, 1)));
        QCOMPARE(f.errors.last(), LoadReplies::unreadableText());
        QVERIFY(!controller.isLoading);
        // The reply did carry a readable package_detail, but without a playlist it is refused as a
        // whole.
        QVERIFY(!controller.packageDetails.has_value());
    }

    void testPackageContentsComeAtOnce()
    {
        ControllerFixture f;
        f.route(QStringLiteral("/api/sub-topic/9/contents"),
            [](const Json &) { return ControllerFixture::ok(lessons(1, 7)); });
        SubjectWiseController controller;
        QVERIFY(finish(controller.fetchTestPackageContents(9, 5)));
        // The first argument becomes part of the path (9) and the second goes into the query (5).
        QCOMPARE(f.backend.requests().last().query, QStringLiteral("package_id=5"));
        QCOMPARE(controller.lessons.size(), 7);
        // The reply is a bare list with no total, so its length serves as the total and nothing is
        // left to load.
        QCOMPARE(controller.totalLessons, qint64(7));
        QVERIFY(!controller.hasMore);
    }

    void subjectsFillTheirOwnList()
    {
        ControllerFixture f;
        f.route(QStringLiteral("/api/topic-get"), [](const Json &body) {
            // A request for anything but "free" gets subject 1 with faculty and icons; a free one
            // gets subject 2 alone. Both extras sit beside "data" in the envelope, not inside it.
            const bool free = body.value("content_type", "") == "free";
            Json envelope = ControllerFixture::ok(Json::array({ Json { { "id", free ? 2 : 1 } } }));
            if (!free) {
                envelope["faculty"] = Json::array({ Json { { "id", 4 }, { "name", "R. Iyer" } } });
                envelope["course_icon"] = Json::array({ Json { { "id", 6 } } });
            }
            return envelope;
        });
        GetVideoCoursesController controller;
        // Without a content type the subjects land in the paid list.
        QVERIFY(finish(controller.fetchVideoCategoryList(10)));
        QCOMPARE(controller.paidSubjects.size(), 1);
        QCOMPARE(controller.facultyMembers.size(), 1);
        QCOMPARE(controller.featureIcons.size(), 1);

        QVERIFY(finish(controller.fetchVideoCategoryList(10, QStringLiteral("free"))));
        QCOMPARE(controller.freeSubjects.first().id, std::optional<qint64>(2));
        // Loading the free subjects leaves the paid ones alone. Faculty and icons are shared by
        // both kinds, so they follow the latest reply and become empty here.
        QCOMPARE(controller.paidSubjects.first().id, std::optional<qint64>(1));
        QVERIFY(controller.facultyMembers.isEmpty()); // no faculty in that reply
        QVERIFY(controller.featureIcons.isEmpty());

        // Both at once: each reply fills its own list.
        auto paid = controller.fetchVideoCategoryList(11, QStringLiteral("paid"));
        auto free = controller.fetchVideoCategoryList(11, QStringLiteral("free"));
        QVERIFY(finish(std::move(paid)));
        QVERIFY(finish(std::move(free)));
        QCOMPARE(controller.paidSubjects.size(), 1);
        QCOMPARE(controller.freeSubjects.size(), 1);
        QVERIFY(!controller.isLoading);
    }

    void reviewsAndTheirMean()
    {
        ControllerFixture f;
        Json next = ControllerFixture::ok(Json::array(
            { Json { { "id", 1 }, { "rating", 5 } }, Json { { "id", 2 }, { "rating", 4 } }, Json { { "id", 3 } } }));
        f.route(QStringLiteral("/api/review-get"), [&next](const Json &) { return next; });
        GetVideoCoursesController controller;
        // No reviews gives 0.0 rather than a division by zero.
        QCOMPARE(controller.avgRating(), 0.0);
        QVERIFY(finish(controller.fetchReviews(3, QStringLiteral("Video Package"))));
        QCOMPARE(controller.packageReviews.size(), 3);
        // The third review has no rating and counts as 0 but stays in the divisor: (5 + 4 + 0) / 3
        // = 3.0.
        QCOMPARE(controller.avgRating(), 3.0);

        QVERIFY(!controller.reviewsFailure);

        // A server error is a failed load, not a package without reviews: the package's last reviews
        // stay and the failure is recorded (it used to empty the list); another package shows none.
        next = ControllerFixture::failure(500, "Server error");
        QVERIFY(finish(controller.fetchReviews(3, QStringLiteral("Video Package"))));
        QCOMPARE(controller.packageReviews.size(), 3);
        QCOMPARE(controller.reviewsFailure, std::optional<QString>(QStringLiteral("Server error")));
        QVERIFY(finish(controller.fetchReviews(4, QStringLiteral("Video Package"))));
        QVERIFY(controller.packageReviews.isEmpty());
        QVERIFY(controller.reviewsFailure);
        // Failed review loads are only recorded in reviewsFailure; they raise no notice.
        QVERIFY(f.errors.isEmpty());

        // An answer the backend gives without reviews is the empty list.
        next = ControllerFixture::failure(404, "No reviews");
        // The list is already empty after package 4, so the cleared failure is what tells a 404
        // from the server error before it.
        QVERIFY(finish(controller.fetchReviews(3, QStringLiteral("Video Package"))));
        QVERIFY(controller.packageReviews.isEmpty());
        QVERIFY(!controller.reviewsFailure);
    }

    void subTopicsEmptyFirstAndStayEmptyOnBadData()
    {
        ControllerFixture f;
        Json next = ControllerFixture::ok(Json::array({ Json { { "id", 1 }, { "title", "Algebra" } } }));
        f.route(QStringLiteral("/api/sub-topic-get"), [&next](const Json &) { return next; });
        SubtopicController controller;
        QVERIFY(finish(controller.fetchVideoCategoryList(2, 3)));
        QCOMPARE(controller.subTopics.size(), 1);
        QVERIFY(!controller.isLoading);

        // An object where a list is expected. The topic differs from the first load, and its
        // sub-topics must not remain on show under the new one.
        next = ControllerFixture::ok(Json { { "oops", 1 } });
        QVERIFY(finish(controller.fetchVideoCategoryList(4, 3)));
        QVERIFY(controller.subTopics.isEmpty());
        QVERIFY(!controller.isLoading);
        QCOMPARE(f.errors, QStringList { LoadReplies::unreadableText() });
    }
};

KESTOVAR_TEST(CourseContentControllersTest)
#include "course_content_controllers_test.moc"
