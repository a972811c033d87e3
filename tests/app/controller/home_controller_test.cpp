/*
 * Checks how HomeController turns a home page reply into its public lists, and what stays on show
 * when a reply is stale, failed or unreadable. feed() builds one complete payload whose banner
 * image names the version, so a single comparison tells which reply is in place. Some tests go
 * through fetchHome and a scripted route, while others hand a payload straight to
 * _applyHomePayload or _testBatchGroups to test the reading alone. The refresh test depends on the
 * order of requests, because its handler counts them and destroys the controller on the third.
 */
#include "controller_fixture.h"

#include "app/controller/homecontroller/homecontroller.h"
#include "app/restapi/replies/load_replies.h"
#include "test_registry.h"

#include <QTest>

#include <memory>

namespace {

// The default flag is a boolean, which reads well; a caller passes another kind of value to make
// the card unreadable.
Json card(Json purchased = false)
{
    return Json { { "id", 3 }, { "title", "SSC CGL" }, { "purchase_or_not", std::move(purchased) } };
}

// Some numbers are sent as text on purpose, such as the batch sequence "7" and the rating "5"; the
// first test expects them back as 7 and 5.
Json feed(const std::string &bannerImage, Json showcaseCard = card())
{
    return Json {
        { "banner", Json::array({ Json { { "id", 1 }, { "image", bannerImage } } }) },
        { "home_page_category", Json::array({ Json { { "id", 2 }, { "title", "Banking" } } }) },
        { "announcement", Json { { "id", 4 }, { "name", "Mock test on Sunday" } } },
        { "home_popup", Json { { "image", "https://cdn.example/popup.png" } } },
        { "video_package",
            Json::array({ Json { { "show_case", "Top" }, { "sequence", 1 },
                { "video_package", Json::array({ std::move(showcaseCard) }) } } }) },
        { "test_package", Json::array() },
        { "test_batch_package",
            Json::array({ Json { { "id", 9 }, { "show_case", "Batches" }, { "sequence", "7" },
                { "test_batch_package", Json::array({ card() }) } } }) },
        { "student_reviews", Json::array({ Json { { "student_name", "Asha" }, { "rating", "5" } } }) },
    };
}

Json reply(Json data)
{
    return ControllerFixture::ok(std::move(data));
}

} // namespace

class HomeControllerTest : public QObject
{
    Q_OBJECT
private slots:
    void firstLoadShowsTheLoadingStateOnly()
    {
        ControllerFixture f;
        f.route(QStringLiteral("/api/home-page"), [](const Json &) { return reply(feed("a.png")); });
        HomeController controller;
        QList<bool> loading;
        // Notes the loading flag at each change signal, so the test sees the states a page would
        // have drawn and not just the last one.
        connect(&controller, &Controller::changed, [&] { loading << controller.isLoading; });
        QVERIFY(finish(controller.fetchHome(true)));
        QCOMPARE(loading.first(), true);
        QCOMPARE(controller.banner.size(), 1);
        QCOMPARE(controller.testBatchPackage.first().sequence, qint64(7));
        QCOMPARE(controller.studentReviews.first().rating, qint64(5));
        QVERIFY(controller.homePopup.has_value());

        // Cleared so that first() below belongs to the second load. With a feed already on show,
        // that load never announces itself as loading at its first change.
        loading.clear();
        QVERIFY(finish(controller.fetchHome(true)));
        QCOMPARE(loading.first(), false);
        QVERIFY(!controller.isLoading);
    }

    void aRefreshedReplyReplacesTheStoredFeedWhileTheControllerLives()
    {
        ControllerFixture f;
        std::string image = "a.png";
        int served = 0;
        // Held by pointer so that the route handler can destroy it while its own request is being
        // answered.
        auto controller = std::make_unique<HomeController>();
        f.route(QStringLiteral("/api/home-page"), [&](const Json &) {
            ++served;
            // The third ask is the refresh of a home closed meanwhile.
            if (served == 3)
                controller.reset();
            return reply(feed(image));
        });
        QVERIFY(finish(controller->fetchHome(false)));
        image = "b.png";
        // This call finishes on the stored copy, so the new image has to be waited for separately.
        QVERIFY(finish(controller->fetchHome(false)));
        // The stored copy answers first; the fresh reply follows and replaces it.
        QVERIFY(waitUntil([&] { return controller->banner.first().image == std::optional<QString>("b.png"); }));
        QCOMPARE(controller->homePageCategory.size(), 1);

        image = "c.png";
        QVERIFY(finish(controller->fetchHome(false)));
        // The handler has destroyed the controller by now, so nothing after this point may use it.
        // Waiting for both conditions makes sure the third request really was sent.
        QVERIFY(waitUntil([&] { return served == 3 && !controller; }));
        // The refresh still renews the stored copy; its reply reaches no one.
        HomeController later;
        // Asks again on each round, since the stored copy may not be renewed yet on the first.
        // These requests count from 4 upwards, so the handler's reset does not run again.
        QVERIFY(waitUntil([&] {
            finish(later.fetchHome(false));
            return !later.banner.isEmpty() && later.banner.first().image == std::optional<QString>("c.png");
        }));
    }

    void aFailureReplyKeepsTheFeed()
    {
        ControllerFixture f;
        f.route(QStringLiteral("/api/home-page"),
            [](const Json &) { return ControllerFixture::failure(500, "Try later"); });
        HomeController controller;
        // Puts a feed in place without a request, so the failing fetch below is the first one and
        // has something to preserve.
        controller._applyHomePayload(reply(feed("a.png")));
        QVERIFY(finish(controller.fetchHome(true)));
        // A server error is said in the academy's own words.
        QCOMPARE(f.errors, QStringList { QStringLiteral("Try later") });
        QCOMPARE(controller.loadFailure, std::optional<QString>(QStringLiteral("Try later")));
        QCOMPARE(controller.banner.first().image, std::optional<QString>("a.png"));
        QVERIFY(!controller.isLoading);
    }

    void anUnreadableReplyLeavesThePreviousFeedWhole()
    {
        HomeController controller;
        controller._applyHomePayload(reply(feed("a.png")));
        // A showcase card whose flag is a number: nothing of this reply is applied.
        QVERIFY_THROWS_EXCEPTION(RecordReadError, controller._applyHomePayload(reply(feed("b.png", card(1)))));
        // The banner of the refused reply was itself readable. That "a.png" is still here shows
        // that the whole reply is read before any list is replaced; assigning while reading would
        // leave a mix of two feeds.
        QCOMPARE(controller.banner.first().image, std::optional<QString>("a.png"));
        QCOMPARE(controller.videoPackage.size(), 1);
        QCOMPARE(controller.testBatchPackage.size(), 1);
    }

    void popups_data()
    {
        QTest::addColumn<QByteArray>("popup");
        QTest::addColumn<bool>("kept");
        // Empty bytes stand for a reply without the key, since the test adds home_popup only when
        // there is text to parse.
        QTest::newRow("absent") << QByteArray() << false;
        QTest::newRow("empty object") << QByteArray("{}") << false;
        QTest::newRow("a list") << QByteArray(R"([{"image":"x.png"}])") << false;
        // An image of spaces counts as none, and a link alone does not save the popup.
        QTest::newRow("blank image") << QByteArray(R"({"image":"  ","link_url":"go"})") << false;
        QTest::newRow("image") << QByteArray(R"({"image":"p.png"})") << true;
    }
    void popups()
    {
        QFETCH(QByteArray, popup);
        QFETCH(bool, kept);
        Json data = feed("a.png");
        // feed() brings a popup of its own, which would make the "absent" row fail if it were left
        // in.
        data.erase("home_popup");
        if (!popup.isEmpty())
            data["home_popup"] = Json::parse(popup.toStdString());
        HomeController controller;
        controller._applyHomePayload(reply(data));
        QCOMPARE(controller.homePopup.has_value(), kept);
        // Only the image is set, so the other parts of the key are empty and just their separators
        // remain.
        if (kept)
            QCOMPARE(controller.homePopup->displayKey(), QStringLiteral("p.png|||"));
    }

    void testBatchGroups_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("groups");
        QTest::addColumn<qint64>("sequence");
        QTest::newRow("an object") << QByteArray(R"({"id":1})") << 0 << qint64(0);
        // An id must be a number: given as text, it drops the whole group.
        QTest::newRow("id as text") << QByteArray(R"([{"id":"1","show_case":"A"}])") << 0 << qint64(0);
        // The sequence is read more freely than the id. Text "7" gives 7, while the real number
        // 7.5 in the next row gives 0, neither rounded nor cut to 7, and the group is kept.
        QTest::newRow("sequence text") << QByteArray(R"([{"id":1,"sequence":"7"}])") << 1 << qint64(7);
        QTest::newRow("sequence real") << QByteArray(R"([{"id":1,"sequence":7.5}])") << 1 << qint64(0);
        QTest::newRow("no cards") << QByteArray(R"([{"id":1}])") << 1 << qint64(0);
    }
    void testBatchGroups()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, groups);
        QFETCH(qint64, sequence);
        const auto result = HomeController::_testBatchGroups(Json::parse(value.toStdString()));
        QCOMPARE(result.size(), groups);
        // first() must not be called on an empty list, and two of the rows expect no groups.
        if (groups > 0) {
            QCOMPARE(result.first().sequence, sequence);
            QVERIFY(result.first().videoPackage.has_value()); // always a list, possibly empty
        }
    }
};

KESTOVAR_TEST(HomeControllerTest)
#include "home_controller_test.moc"
