// Pictures of the community screens for a look by eye (KESTOVAR_GRAB_DIR), light and dark at 375 x 812:
// the feed on "All" and on one channel, and a post with its comments.

#include "phone_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/community/community_post_detail_screen.h"
#include "app/screen/community/community_screen.h"

#include <QTest>

namespace {

// Grabs the whole root widget and writes it as a PNG whose name ends in the theme, so
// "community_post" with dark set becomes community_post_dark.png in the grab folder. The result of
// the save goes back to the caller, because a QVERIFY in here would leave only this helper and not
// the test.
bool save(ShellFixture &f, const QString &name, bool dark)
{
    // qWait runs the event loop, so replies, layout and repaints still pending when loading()
    // turned false get time to land before the grab.
    QTest::qWait(400);
    return f.root->grab().save(
        grabFolder() + QLatin1Char('/') + name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")) + ".png");
}

Json ok(const Json &data)
{
    return envelope(200, data, QStringLiteral("ok"));
}

// Sets up the token and each route the feed and the post need. It runs before a screen is made, so
// that the first requests already find their answers.
void answer(ShellFixture &f)
{
    f.storeToken(QStringLiteral("tok-1"));
    FakeResponse picture;
    picture.body = gradientPng(QSize(640, 320), QColor(0x0369A1), QColor(0xFACD12));
    picture.contentType = "image/png";
    f.backend.on("GET", "/plan.png", picture);
    Json channels = Json::array();
    channels.push_back(Json { { "id", 1 }, { "name", "Announcements" }, { "is_joined", true }, { "posts_count", 36 } });
    channels.push_back(Json { { "id", 2 }, { "name", "CTET Preparation" }, { "is_joined", true }, { "posts_count", 58 } });
    channels.push_back(Json { { "id", 3 }, { "name", "TNPSC Group 4" }, { "is_joined", false }, { "posts_count", 41 } });
    f.backend.onJson("GET", "/api/community/channels", ok(channels));
    // The picture's address comes from the running fake backend, so post 504 can point at the
    // /plan.png route above.
    const std::string image = toStdString(f.backend.url(QStringLiteral("plan.png")));
    // The three posts differ in their image field: empty, the routed picture, and a fixed address
    // that gets no route here.
    Json all = Json::array();
    all.push_back(Json { { "id", 501 }, { "channel_name", "Announcements" }, { "title", "CTET December admit cards are out" },
        { "body", "<p>The admit cards for the <b>CTET December</b> session can now be downloaded.</p><p>Check your centre today.</p>" },
        { "image", "" }, { "is_pinned", true }, { "comments_count", 14 }, { "published_at", "12 Dec 2026, 10:30 AM" } });
    all.push_back(Json { { "id", 504 }, { "channel_name", "CTET Preparation" }, { "title", "A four-week revision plan" },
        { "body", "<p>Week 1: pedagogy. Week 2: language papers. Week 3: maths and EVS. Week 4: full mock tests.</p>" },
        { "image", image }, { "is_pinned", false }, { "comments_count", 8 }, { "published_at", "9 Dec 2026, 8:15 PM" } });
    all.push_back(Json { { "id", 505 }, { "channel_name", "TNPSC Group 4" }, { "title", "Current affairs: November roundup" },
        { "body", "<p>The month's schemes, appointments and awards in one page.</p>" }, { "image", "http://127.0.0.1:9/none.png" },
        { "is_pinned", false }, { "comments_count", 5 }, { "published_at", "2 Dec 2026, 9:00 AM" } });
    // The handler is called after this function has returned, so it holds its own copy of the
    // list. No query gives all three posts, channel_id=3 gives post 505 alone, and another query
    // gives an empty list.
    f.backend.onHandler("GET", "/api/community/posts", [all](const RecordedRequest &request) {
        Json items = Json::array();
        for (const Json &post : all)
            if (request.query.isEmpty() || (request.query == QLatin1String("channel_id=3") && post.at("id") == 505))
                items.push_back(post);
        return FakeResponse::json(ok(Json { { "items", items } }));
    });
    Json comments = Json::array();
    comments.push_back(Json { { "comment", "Starting week 1 today. Will share how it goes!" }, { "user_name", "Divya R" },
        { "created_at", "9 Dec, 9:02 PM" } });
    comments.push_back(Json { { "comment", "Could you add a plan for Paper 2 Social Studies as well?" },
        { "user_name", "Arun Kumar" }, { "created_at", "10 Dec, 7:45 AM" } });
    // This record has no user_name, so the picture also shows a comment without an author.
    comments.push_back(Json { { "comment", "Is the mock test timing the same as the real exam?" }, { "created_at", "10 Dec, 8:10 AM" } });
    // A copy of post 504, the second in the list. The longer body and the extra fields set below
    // stay out of the feed's reply.
    Json post = all[1];
    post["body"] = "<p>Four weeks are enough when each has one job:</p><ul><li><b>Week 1:</b> pedagogy.</li>"
                   "<li><b>Week 2:</b> language papers.</li><li><b>Week 3:</b> maths and EVS.</li>"
                   "<li><b>Week 4:</b> full mock tests under exam timing.</li></ul>"
                   "<p>The board's syllabus is at <a href=\"https://ctet.kestovar.test/syllabus\">ctet.kestovar.test</a>.</p>";
    post["attachment"] = "https://ctet.kestovar.test/revision-plan.pdf";
    post["allow_comments"] = true;
    post["comments"] = comments;
    f.backend.onJson("GET", "/api/community/posts/504", ok(post));
}

} // namespace

// Takes six pictures in one slot, three for each theme.
class CommunityGrabTest : public QObject
{
    Q_OBJECT
private slots:
    void screens()
    {
        // Without a folder there is nowhere to write, so an ordinary test run skips the pictures.
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        for (const bool dark : { false, true }) {
            ShellFixture f;
            // Declared after the fixture, so it is destroyed first, while the root widget it was
            // given still exists.
            PhoneGrabScope scope(f.root.get(), dark);
            answer(f);
            auto *feed = new CommunityScreen;
            f.show(feed, QStringLiteral("CommunityScreen"));
            QTRY_VERIFY(!feed->loading());
            QVERIFY(save(f, QStringLiteral("community_feed_all"), dark));
            feed->_selectChannel(3);
            // The size check proves that the filtered reply is in: "All" gave three posts, channel
            // 3 gives one.
            QTRY_VERIFY(!feed->loading() && feed->posts().size() == 1);
            QVERIFY(save(f, QStringLiteral("community_feed_channel"), dark));

            // The id has to match the detail route set in answer().
            auto *detail = new CommunityPostDetailScreen(504);
            f.show(detail, QStringLiteral("CommunityPostDetailScreen"));
            QTRY_VERIFY(!detail->loading());
            QVERIFY(save(f, QStringLiteral("community_post"), dark));
        }
    }
};

KESTOVAR_TEST(CommunityGrabTest)
#include "community_grab_test.moc"
