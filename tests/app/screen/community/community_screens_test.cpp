// The community feed and a post's detail against the recording fake backend: what they ask for, what
// they keep on a failure, what a join, a mute and a comment change, and which links they open.

#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/community/community_parts.h"
#include "app/screen/community/community_post_detail_screen.h"
#include "app/screen/community/community_screen.h"
#include "app/screen/profile/account_chat_widgets.h"
#include "app/services/community_service.h"
#include "app/widget/kit/rich_text_view.h"
#include "platform/launcher/external_opener.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>

namespace {

// The message is a parameter because the screens show the backend's sentence as a notice, and the
// tests look for that text.
Json ok(const Json &data, const char *message = "ok")
{
    return envelope(200, data, QString::fromLatin1(message));
}

// Both channels start as not joined, so a join shows up as a change of the flag. Tests that need
// another state edit the returned copy.
Json channelsJson()
{
    Json list = Json::array();
    list.push_back(Json { { "id", 1 }, { "name", "Announcements" }, { "is_joined", false }, { "posts_count", 3 } });
    list.push_back(Json { { "id", 2 }, { "name", "CTET Preparation" }, { "is_joined", false }, { "posts_count", 1 } });
    return list;
}

Json postJson(qint64 id, const char *title)
{
    // Only post 1 is pinned. The body mixes tags and blank lines, the same text as the first
    // stripHtml row.
    return Json { { "id", id }, { "channel_name", "Announcements" }, { "title", title },
        { "body", "<p>Hello</p>\n\n<b>world</b>" }, { "image", "" }, { "is_pinned", id == 1 },
        { "comments_count", 4 }, { "published_at", "12 Dec 2026" } };
}

// The feed's posts: one per channel asked for, titled after it; "All" gives two.
FakeResponse postsFor(const RecordedRequest &request)
{
    Json items = Json::array();
    if (request.query.isEmpty()) {
        items.push_back(postJson(1, "First for all"));
        items.push_back(postJson(2, "Second for all"));
    } else {
        // The title carries the query, so a test can tell from a post which request produced it:
        // channel_id=2 gives "Only in channel_id=2". The qPrintable buffer lives until the end of
        // this statement, by which time the title has been copied into the Json.
        items.push_back(postJson(10, qPrintable(QStringLiteral("Only in ") + request.query)));
    }
    return FakeResponse::json(ok(Json { { "items", items } }));
}

// Must run before openFeed, whose screen needs the token and both lists for its first load. A test
// that wants another answer later sets the same route again.
void routeFeed(ShellFixture &f)
{
    f.storeToken(QStringLiteral("tok-1"));
    f.backend.onJson("GET", "/api/community/channels", ok(channelsJson()));
    f.backend.onHandler("GET", "/api/community/posts", postsFor);
}

// Returns the screen once its first load has ended, or null if that takes more than 5 seconds. A
// failed load counts as ended too, which failedLoadKeepsLists relies on to look at the error
// state.
CommunityScreen *openFeed(ShellFixture &f)
{
    auto *screen = new CommunityScreen;
    f.show(screen, QStringLiteral("CommunityScreen"));
    if (!QTest::qWaitFor([screen] { return !screen->loading(); }, 5000))
        return nullptr;
    return screen;
}

// Finds chips by object name whether they are shown or not, so callers have to check isVisible()
// where a hidden chip would mislead them.
QList<CommunityChannelChip *> chips(QWidget *screen)
{
    return screen->findChildren<CommunityChannelChip *>(QStringLiteral("communityChip"));
}

// The shown chip with this label; a rebuilt strip shows its chips on the next turn of the event loop.
CommunityChannelChip *chip(QWidget *screen, const QString &label)
{
    CommunityChannelChip *found = nullptr;
    (void)QTest::qWaitFor([&] {
        // The visibility check matters because a chip of the same label may exist that is not
        // shown. The search is repeated while the event loop runs, for up to 2 seconds, and ends
        // in null if nothing turns up.
        for (CommunityChannelChip *c : chips(screen))
            if (c->label() == label && c->isVisible())
                found = c;
        return found != nullptr;
    }, 2000);
    return found;
}

// The community requests the fake received (analytics left out).
QList<RecordedRequest> communityRequests(ShellFixture &f)
{
    QList<RecordedRequest> found;
    // Without this filter, an analytics request sent at the wrong moment would break the tests
    // that count requests or expect none.
    for (const RecordedRequest &r : f.backend.requests())
        if (r.path.startsWith(QLatin1String("/api/community/")))
            found << r;
    return found;
}

// One entry for each posts request, in the order of arrival. An empty string stands for "All",
// which sends no query, so comparing the whole list also catches a request too many.
QStringList postQueries(ShellFixture &f)
{
    QStringList queries;
    for (const RecordedRequest &r : f.backend.requestsTo(QStringLiteral("/api/community/posts")))
        queries << r.query;
    return queries;
}

Json detailJson(bool allowComments, const Json &comments, const std::string &attachment = {})
{
    // comments_count is 99 on purpose, far from the number of records passed in, so a screen that
    // showed this field instead of counting the records would be found out.
    return Json { { "id", 7 }, { "channel_name", "CTET Preparation" }, { "title", "Revision plan" },
        { "body", "<p>Week 1: <a href=\"https://example.org/plan\">plan</a></p>" }, { "image", "" },
        { "attachment", attachment }, { "allow_comments", allowComments }, { "is_pinned", false },
        { "published_at", "9 Dec 2026" }, { "comments_count", 99 }, { "comments", comments } };
}

// Sets the route for post 7 afresh each time, so it also works in a fixture where that route
// failed before. Like openFeed it gives null if loading does not end within 5 seconds.
CommunityPostDetailScreen *openPost(ShellFixture &f, const Json &post)
{
    f.storeToken(QStringLiteral("tok-1"));
    f.backend.onJson("GET", "/api/community/posts/7", ok(post));
    auto *screen = new CommunityPostDetailScreen(7);
    f.show(screen, QStringLiteral("CommunityPostDetailScreen"));
    if (!QTest::qWaitFor([screen] { return !screen->loading(); }, 5000))
        return nullptr;
    return screen;
}

// Takes the place of the launcher for as long as it lives and notes each address instead of
// opening it. The launcher is set through a static call and so is shared by the whole process,
// which is why the destructor has to reset it.
struct LaunchRecorder {
    QList<QUrl> opened;
    LaunchRecorder()
    {
        // The callback holds this object's address, so a recorder must stay where it was made and
        // must not be copied while the callback is set.
        ExternalOpener::setLauncher([this](const QUrl &url) {
            opened << url;
            // Reports the launch as done, so the code under test takes its success path.
            return true;
        });
    }
    ~LaunchRecorder() { ExternalOpener::setLauncher({}); }
};

} // namespace

class CommunityScreensTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs stripHtml once for each row here. Together the rows fix the rule: a tag counts
    // as a space, a run of white space shrinks to one space, and the ends are trimmed.
    void stripHtml_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("paragraph, blank lines, bold") << "<p>Hello</p>\n\n<b>world</b>" << "Hello world";
        // Removing the tags without putting a space in their place would give "onetwothree".
        QTest::newRow("tags glue words") << "one<br>two<br/>three" << "one two three";
        QTest::newRow("attributes") << "<a href=\"x\" target=\"_blank\">link</a> text" << "link text";
        QTest::newRow("tabs and spaces") << "  a\t\t b \n" << "a b";
        // The space inside the div is all that remains, and trimming leaves an empty string.
        QTest::newRow("only tags") << "<p></p><div> </div>" << "";
        // With no closing bracket this is not a tag, so the text has to survive whole.
        QTest::newRow("unclosed tag kept") << "a < b and c" << "a < b and c";
    }
    void stripHtml()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(CommunityScreen::_stripHtml(html), text);
    }

    void countsAndFailures()
    {
        // Only a count of one takes the singular; zero reads as a plural.
        QCOMPARE(CommunityScreen::postCountText(0), QStringLiteral("0 posts"));
        QCOMPARE(CommunityScreen::postCountText(1), QStringLiteral("1 post"));
        QCOMPARE(CommunityScreen::postCountText(12), QStringLiteral("12 posts"));
        // Only the first "Exception: " goes.
        QCOMPARE(CommunityParts::failureText(CommunityServiceError("Exception: Exception: x")),
            QStringLiteral("Exception: x"));
        // A message without the prefix comes through unchanged, and a standard exception is
        // accepted as well as the service's own.
        QCOMPARE(CommunityParts::failureText(std::runtime_error("Unable to load posts")),
            QStringLiteral("Unable to load posts"));
    }

    // "All" asks without a channel, a chip with its id; the chips, caption and join card follow.
    void channelQueryPerSelection()
    {
        ShellFixture f;
        routeFeed(f);
        CommunityScreen *screen = openFeed(f);
        QVERIFY(screen);
        // The first load sends exactly one posts request, and it has no query.
        QCOMPARE(postQueries(f), QStringList { QString() });
        QVERIFY(chip(screen, QStringLiteral("All"))->selected());
        QTRY_VERIFY(findByText(screen, QStringLiteral("2 posts")));
        // "All" is not a channel that can be joined, so neither the card nor the pill may exist.
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("communityJoinCard")));
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("communityJoinedPill")));

        chip(screen, QStringLiteral("CTET Preparation"))->click();
        // Waiting for the size as well as for loading() makes sure the new list has replaced the
        // two posts of "All".
        QTRY_VERIFY(!screen->loading() && screen->posts().size() == 1);
        QCOMPARE(postQueries(f), (QStringList { QString(), QStringLiteral("channel_id=2") }));
        QCOMPARE(screen->posts().first().title, QStringLiteral("Only in channel_id=2"));
        QTRY_VERIFY(findByText(screen, QStringLiteral("1 post")));
        QVERIFY(!chip(screen, QStringLiteral("All"))->selected());
        QVERIFY(chip(screen, QStringLiteral("CTET Preparation"))->selected());
        // Channel 2 is not joined in channelsJson, so its card invites the user to join.
        QTRY_VERIFY(findByText(screen, QStringLiteral("Join this channel to follow updates from admin.")));

        chip(screen, QStringLiteral("All"))->click();
        QTRY_VERIFY(!screen->loading() && screen->posts().size() == 2);
        QCOMPARE(postQueries(f).last(), QString());
        // Three in all: the first load, the chip of channel 2 and the return to "All". A change of
        // selection fetches the channels again along with the posts.
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/community/channels")).size(), 3);
    }

    // A selection the channel list no longer holds highlights nothing and still filters the posts.
    void selectionMissingFromList()
    {
        ShellFixture f;
        routeFeed(f);
        CommunityScreen *screen = openFeed(f);
        QVERIFY(screen);
        // Called directly, since id 99 is not in channelsJson and has no chip to click.
        screen->_selectChannel(99);
        QTRY_VERIFY(!screen->loading() && screen->posts().size() == 1);
        QCOMPARE(postQueries(f).last(), QStringLiteral("channel_id=99"));
        // A hidden chip may still count as selected, so only the visible ones have to be clear.
        for (CommunityChannelChip *c : chips(screen))
            QVERIFY2(!c->selected() || !c->isVisible(), qPrintable(c->label()));
        // The card needs a channel's record, and there is none for 99.
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("communityJoinCard")));
    }

    // A failed reload keeps both lists and shows the failure without its "Exception: ".
    void failedLoadKeepsLists()
    {
        ShellFixture f;
        routeFeed(f);
        CommunityScreen *screen = openFeed(f);
        QVERIFY(screen);
        QCOMPARE(screen->posts().size(), 2);
        // Replaces the working route after the first load, so both lists are already filled when
        // the reload fails.
        f.backend.onJson("GET", "/api/community/posts",
            Json { { "status_code", 500 }, { "message", "Exception: Posts are resting" } }, 500);
        auto loading = screen->_load();
        // The backend said "Exception: Posts are resting"; the notice has to come without the
        // prefix.
        QVERIFY(f.waitForNotice(QStringLiteral("Posts are resting")));
        QVERIFY(!screen->loading());
        QCOMPARE(screen->posts().size(), 2);
        QCOMPARE(screen->channels().size(), 2);
        // The old posts must still be on the screen too, and not only in the list behind it.
        QTRY_VERIFY(findByText(screen, QStringLiteral("First for all")));

        // A first load that fails says so with Retry. (Specified as the bare feed with "0 posts" and the
        // empty card, which would report the failure as an empty community.)
        ShellFixture g;
        g.storeToken(QStringLiteral("tok-1"));
        g.backend.onJson("GET", "/api/community/channels", ok(Json::array()));
        // An HTML page holds no message to show, so the notice checked below has to be the app's
        // own sentence.
        g.backend.on("GET", "/api/community/posts", FakeResponse::text("<html>down</html>", 502, "text/html"));
        CommunityScreen *bare = openFeed(g);
        QVERIFY(bare);
        QVERIFY(g.waitForNotice(QStringLiteral("Unable to connect to community")));
        QTRY_VERIFY(findByText(bare, QStringLiteral("Could not load the community")));
        QVERIFY(findByText(bare, QStringLiteral("Retry")));
        // The error state takes the place of both the count and the empty card, so a failure
        // cannot be read as a community without posts.
        QVERIFY(!findByText(bare, QStringLiteral("0 posts")));
        QVERIFY(!bare->findChild<QWidget *>(QStringLiteral("communityEmpty")));
    }

    // Long press joins; the card's button mutes; each flips the flag in place and reloads nothing.
    void joinThenMuteInPlace()
    {
        ShellFixture f;
        routeFeed(f);
        f.backend.onJson("POST", "/api/community/channel/join", ok(Json::object(), "Welcome to the channel"));
        // This reply carries no message, so the "Community channel muted" notice expected later
        // has to come from the app.
        f.backend.onJson("POST", "/api/community/channel/leave", Json { { "status_code", 200 } });
        CommunityScreen *screen = openFeed(f);
        QVERIFY(screen);
        // Drops the requests of the first load, so that what is recorded from here on comes from
        // the long press.
        f.backend.clearRequests();

        chip(screen, QStringLiteral("Announcements"))->longPress();
        QVERIFY(f.waitForNotice(QStringLiteral("Welcome to the channel")));
        QVERIFY(f.backend.requestsTo(QStringLiteral("/api/community/channel/join")).first().json()
            == (Json { { "channel_id", 1 } }));
        // The flag in the list and the chip's own state are checked apart, as both have to follow
        // the join.
        QVERIFY(screen->channels().first().is_joined);
        QVERIFY(chip(screen, QStringLiteral("Announcements"))->joined());
        QVERIFY(!screen->selectedChannelId()); // a long press selects nothing
        QTRY_VERIFY(findByText(screen, QStringLiteral("1 joined")));

        // The backend now lists the channel as joined.
        Json joined = channelsJson();
        // The click below fetches the channels again. If the reply still said false, it would undo
        // the join and the card would offer Join instead of Mute.
        joined[0]["is_joined"] = true;
        f.backend.onJson("GET", "/api/community/channels", ok(joined));
        chip(screen, QStringLiteral("Announcements"))->click();
        QTRY_VERIFY(!screen->loading() && screen->posts().size() == 1);
        QTRY_VERIFY(findByText(screen, QStringLiteral("You joined this channel. New posts can notify you.")));
        // Cleared only after the click's reload has ended, so the count of one below covers the
        // mute alone.
        f.backend.clearRequests();
        // The cast gives null if the text belongs to a plain label, so the check below also proves
        // that Mute is a button.
        auto *mute = qobject_cast<QAbstractButton *>(findByText(screen, QStringLiteral("Mute")));
        QVERIFY(mute);
        mute->click();
        QVERIFY(f.waitForNotice(QStringLiteral("Community channel muted")));
        QVERIFY(!screen->channels().first().is_joined);
        QTRY_VERIFY(findByText(screen, QStringLiteral("Join")));
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("communityJoinedPill")));
        // The leave request alone: nothing reloaded.
        QCOMPARE(communityRequests(f).size(), 1);
        QCOMPARE(communityRequests(f).first().path, QStringLiteral("/api/community/channel/leave"));

        // A refusal leaves the flag and shows the backend's sentence.
        f.backend.onJson("POST", "/api/community/channel/join",
            Json { { "status_code", 422 }, { "message", "You are blocked here." } }, 422);
        // Channel 1 was muted just before, so the toggle asks to join, and that is the route that
        // now refuses.
        auto joining = screen->_toggleChannel(1);
        QVERIFY(f.waitForNotice(QStringLiteral("You are blocked here.")));
        QVERIFY(!screen->channels().first().is_joined);

        // "All" takes no long press.
        f.backend.clearRequests();
        chip(screen, QStringLiteral("All"))->longPress();
        // There is nothing to wait for when no request is expected, so a short pause gives one
        // sent by mistake time to arrive.
        QTest::qWait(50);
        QVERIFY(communityRequests(f).isEmpty());
    }

    // A quick change of channel: the reply to the earlier selection, arriving last, is dropped.
    void supersededLoadDropped()
    {
        ShellFixture f;
        routeFeed(f);
        CommunityScreen *screen = openFeed(f);
        QVERIFY(screen);
        // Set after the first load so that it is not affected. From here on only the reply for
        // channel 1 is held back; the others go out at once.
        f.backend.onHandler("GET", "/api/community/posts", [](const RecordedRequest &request) {
            FakeResponse response = postsFor(request);
            response.hold = request.query == QLatin1String("channel_id=1");
            return response;
        });
        screen->_selectChannel(1);
        // The first request has to be waiting at the backend before the selection changes, or
        // there would be no late reply to test.
        QTRY_COMPARE(f.backend.heldCount(), 1);
        screen->_selectChannel(2);
        // Loading ends although the reply for channel 1 is still held, so the state follows the
        // newest load and does not wait for the older one.
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(screen->posts().first().title, QStringLiteral("Only in channel_id=2"));
        f.backend.releaseHeld();
        // Gives the released reply time to reach the screen. Without the pause the checks below
        // could pass before it had a chance to overwrite the posts.
        QTest::qWait(200);
        QCOMPARE(screen->selectedChannelId(), std::optional<qint64>(2));
        QCOMPARE(screen->posts().first().title, QStringLiteral("Only in channel_id=2"));
    }

    // With allow_comments false the note takes the composer's place: the accessor gives null and
    // the widget tree holds no ChatComposer either.
    void postDetailCommentsClosed()
    {
        ShellFixture f;
        CommunityPostDetailScreen *screen = openPost(f, detailJson(false, Json::array()));
        QVERIFY(screen);
        QVERIFY(screen->post());
        QTRY_VERIFY(findByText(screen, QStringLiteral("Comments are closed for this post.")));
        QVERIFY(!screen->composer());
        QVERIFY(!screen->findChild<ChatComposer *>());
        QTRY_VERIFY(findByText(screen, QStringLiteral("CTET Preparation"))); // the bar's subtitle
    }

    // Comments counted as records; blank sends nothing; a sent one clears the box and changes no list.
    void postDetailComments()
    {
        ShellFixture f;
        Json comments = Json::array();
        comments.push_back(Json { { "comment", "Thanks!" }, { "user_name", "Meena Lakshmi" }, { "created_at", "1 h" } });
        // Without a user_name the author is shown as "Student", which is checked below.
        comments.push_back(Json { { "comment", "When is the test?" } });
        CommunityPostDetailScreen *screen = openPost(f, detailJson(true, comments));
        QVERIFY(screen);
        QVERIFY(screen->composer());
        auto *comments_ = screen->findChild<QWidget *>(QStringLiteral("communityComments"));
        // The heading counts the two records and ignores the 99 that detailJson sends as
        // comments_count.
        QVERIFY(visibleTexts(comments_).contains(QStringLiteral("2")));
        QTRY_VERIFY(findByText(screen, QStringLiteral("Student")));
        QCOMPARE(screen->findChildren<QWidget *>(QStringLiteral("communityComment")).size(), 2);

        f.backend.onJson("POST", "/api/community/comments", ok(Json::object(), "Sent for approval"));
        f.backend.clearRequests();
        screen->commentController()->setPlainText(QStringLiteral("   \n  "));
        // The submit has run to its end when this returns, so the request list can be checked at
        // once without a pause.
        finishOrThrow(screen->_submitComment());
        QVERIFY(communityRequests(f).isEmpty());
        QVERIFY(f.notice().isEmpty());

        // The spaces at both ends must be gone from the request, while the words between them stay
        // as typed.
        screen->commentController()->setPlainText(QStringLiteral("  Is it open book?  "));
        screen->composer()->sendButton()->click();
        // This state lasts only while the request is under way, so it has to be seen before the
        // notice is awaited.
        QTRY_VERIFY(screen->sending());
        QVERIFY(f.waitForNotice(QStringLiteral("Sent for approval")));
        QTRY_VERIFY(!screen->sending());
        const QList<RecordedRequest> sent = f.backend.requestsTo(QStringLiteral("/api/community/comments"));
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first().json() == (Json { { "post_id", 7 }, { "comment", "Is it open book?" } }));
        QVERIFY(screen->commentController()->isEmpty());
        // The comment still needs approval, so the list stays at two, and the next check shows
        // that the post is not fetched again either.
        QCOMPARE(screen->post()->comments.size(), 2);
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/community/posts/7")).size(), 0);

        // A refused comment stays in the box.
        f.backend.onJson("POST", "/api/community/comments", Json { { "status_code", 422 } }, 422);
        screen->commentController()->setPlainText(QStringLiteral("Again"));
        finishOrThrow(screen->_submitComment());
        // The 422 reply has no message, so the app's own sentence is shown.
        QVERIFY(f.waitForNotice(QStringLiteral("Unable to submit comment")));
        QCOMPARE(screen->commentController()->toPlainText(), QStringLiteral("Again"));
    }

    // The first failure shows "Post not found" with no pull; a failed refresh keeps the post.
    void postDetailFailures()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        f.backend.onJson("GET", "/api/community/posts/7", Json { { "status_code", 404 }, { "message", "Gone." } }, 404);
        auto *missing = new CommunityPostDetailScreen(7);
        f.show(missing, QStringLiteral("CommunityPostDetailScreen"));
        QTRY_VERIFY(!missing->loading());
        QVERIFY(f.waitForNotice(QStringLiteral("Gone.")));
        QTRY_VERIFY(findByText(missing, QStringLiteral("Post not found")));
        QTRY_VERIFY(findByText(missing, QStringLiteral("This community post is no longer available.")));
        // The list is what can be pulled to refresh, so its absence means the error state offers
        // no pull.
        QVERIFY(!missing->findChild<QWidget *>(QStringLiteral("communityPostList")));

        // Opens a second screen in the same fixture; openPost has by then replaced the 404 with a
        // good reply.
        CommunityPostDetailScreen *screen = openPost(f, detailJson(true, Json::array()));
        QVERIFY(screen);
        QTRY_VERIFY(findByText(screen, QStringLiteral("No approved comments yet. Be the first to comment.")));
        // Only the refresh below meets this reply, as the post is already loaded. Its plain text
        // cannot be read as the usual envelope, hence the general notice.
        f.backend.on("GET", "/api/community/posts/7", FakeResponse::text("oops", 500));
        finishOrThrow(screen->_load());
        QVERIFY(f.waitForNotice(QStringLiteral("Unable to connect to community")));
        QVERIFY(screen->post());
        QTRY_VERIFY(findByText(screen, QStringLiteral("Revision plan")));
    }

    // Attachments and body links open only as web addresses, through the vetted opener.
    void linksOpenOnlyOnTheWeb_data()
    {
        // Each row is tried twice by the test below, first as the post's attachment and then as a
        // link in its body.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://ctet.kestovar.test/guide.pdf" << true;
        QTest::newRow("http") << "http://ctet.kestovar.test/guide.pdf" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        // A path alone has no scheme and is not completed with the backend's address.
        QTest::newRow("no scheme path") << "/storage/guide.pdf" << false;
        // The bracket of the IPv6 host is never closed, so the address is invalid although it
        // begins with http.
        QTest::newRow("not an address") << "http://[::1" << false;
    }
    void linksOpenOnlyOnTheWeb()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        // Declared before the fixture and so destroyed after it, which keeps the recorder in place
        // for as long as the screen exists.
        LaunchRecorder launches;
        ShellFixture f;
        CommunityPostDetailScreen *screen = openPost(f, detailJson(false, Json::array(), address.toStdString()));
        QVERIFY(screen);
        auto *row = qobject_cast<QAbstractButton *>(screen->findChild<QWidget *>(QStringLiteral("communityAttachment")));
        QVERIFY(row);
        // The row invites a tap for every address in the table; whether it opens is decided only
        // on the click.
        QTRY_VERIFY(findByText(row, QStringLiteral("Tap to open")));
        clickWidget(row);
        QCOMPARE(launches.opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(launches.opened.first(), QUrl(address));

        // The body view hands on the same way.
        auto *body = screen->findChild<KitRichTextView *>(QStringLiteral("communityPostHtml"));
        QVERIFY(body);
        // Starts the count again, or the attachment's launch would be added to that of the body
        // link.
        launches.opened.clear();
        // Sending the signal directly allows any address to be tried, without a link to it in the
        // post's body.
        emit body->anchorClicked(QUrl(address));
        QCOMPARE(launches.opened.size(), opens ? 1 : 0);
    }
};

KESTOVAR_TEST(CommunityScreensTest)
#include "community_screens_test.moc"
