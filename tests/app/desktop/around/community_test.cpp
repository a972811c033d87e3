/*
 * Tests the desktop community page against a fake backend: loading, choosing a channel, joining
 * and leaving, failures, and what a screen reader is told. The page first asks for the channels
 * and then for the posts of the first one, and most tests wait for that chain to end before they
 * act. The helpers at the top build the replies, with channel 4 joined in row 0 and channel 9 not
 * joined in row 1, and the tests rely on these ids and rows. Checks look both at the requests that
 * were sent and at the texts on screen.
 */
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/community/desktop_community.h"
#include "app/desktop/shell/desktop_shell.h"
#include "app/theme/lms_theme.h"
#include "layout_checks.h"
#include "platform/launcher/external_opener.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>

namespace {

// A joined channel gets the description "Academy news" and the other an empty one. Members and
// posts are fixed, which gives the line "12 posts • 340 members" on either card.
Json channel(qint64 id, const char *name, bool joined)
{
    return Json { { "id", id }, { "name", name }, { "description", joined ? "Academy news" : "" },
        { "is_joined", joined }, { "members_count", 340 }, { "posts_count", 12 } };
}

// Body, date and id are the same for every post built here, so tests tell posts apart by title.
Json post(const char *title, const char *channelName, bool pinned, const char *attachment)
{
    return Json { { "id", 1 }, { "title", title }, { "channel_name", channelName },
        { "body", "<p>Read <b>this</b> first.</p>" }, { "published_at", "12 Dec 2026" }, { "attachment", attachment },
        { "is_pinned", pinned } };
}

Json posts(const Json &items)
{
    return envelope(200, Json { { "items", items } });
}

// The order matters: the first channel is the one selected after loading, and joinButton() counts
// rows in this order.
void routeChannels(ShellFixture &f)
{
    f.backend.onJson("GET", "/api/community/channels",
        envelope(200, Json::array({ channel(4, "Announcements", true), channel(9, "Study Circle", false) })));
}

// Finds the toggles by object name. QList::value gives a null pointer when there is no such row,
// which can happen while the list is being rebuilt, so callers that wait must check for null.
QToolButton *joinButton(QWidget *page, int row)
{
    QList<QToolButton *> buttons = page->findChildren<QToolButton *>(QStringLiteral("communityJoin"));
    return buttons.value(row);
}

} // namespace

class CommunityTest : public QObject
{
    Q_OBJECT
private slots:
    void loadsChannelsThenThePostsOfTheFirst()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        routeChannels(f);
        f.backend.onJson("GET", "/api/community/posts",
            posts(Json::array({ post("Admit cards", "Announcements", true, "https://files.test/guide.pdf"),
                post("Holidays", "Announcements", false, "") })));
        auto *page = new DesktopCommunityPage;
        f.show(page, QStringLiteral("community"));
        QTRY_VERIFY(!page->isLoading());
        const QList<RecordedRequest> requests = f.backend.requests();
        // Exactly two requests, one for channels and one for posts. The second needs the id from
        // the first reply, here channel_id=4, so they can't run side by side.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].path, QStringLiteral("/api/community/channels"));
        QCOMPARE(requests[1].path, QStringLiteral("/api/community/posts"));
        QCOMPARE(requests[1].query, QStringLiteral("channel_id=4"));
        QCOMPARE(requests[0].header("authorization"), QByteArray("Bearer t"));
        QCOMPARE(page->selectedChannelId(), std::optional<qint64>(4));

        // The load can end a moment before its widgets are on screen, so the first text is waited
        // for and the others are then read at once.
        QTRY_VERIFY(findByText(page, QStringLiteral("Admit cards")));
        const QStringList texts = visibleTexts(page);
        // The texts are decoded as UTF-8 because of the bullet sign. "Read this first." is the
        // HTML body after rendering, without its tags.
        for (const char *text : { "Community", "Join channels and follow academy updates.", "Announcements",
                 "Academy news", "12 posts • 340 members", "Posts", "Admit cards", "Announcements • 12 Dec 2026",
                 "Read this first.", "Holidays" })
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        // Only the first post is pinned and only it has an attachment. The empty attachment of the
        // second must not produce a button.
        QCOMPARE(page->findChildren<QWidget *>(QStringLiteral("communityPinned")).size(), 1);
        QCOMPARE(page->findChildren<QPushButton *>(QStringLiteral("communityAttachment")).size(), 1);
        QCOMPARE(joinButton(page, 0)->toolTip(), QStringLiteral("Joined"));
        QCOMPARE(joinButton(page, 1)->toolTip(), QStringLiteral("Join"));

        // Post bodies render as rich text without fetching anything they name.
        auto *body = page->findChild<QTextBrowser *>(QStringLiteral("communityPostBody"));
        QVERIFY(body);
        QVERIFY(!body->openLinks());
        // Asking for a local image gives a 1 x 1 picture in place of the file's content, so a post
        // can't pull in a file by naming it.
        QCOMPARE(body->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/hostname")))
                     .value<QImage>()
                     .size(),
            QSize(1, 1));

        // Attachments open only as web addresses.
        QList<QUrl> opened;
        // Records the address in place of opening it, and returns true to report that the launch
        // worked.
        ExternalOpener::setLauncher([&](const QUrl &url) {
            opened << url;
            return true;
        });
        // Three tries, one launch: the button's https address goes through, while the file address
        // and the one that doesn't parse are dropped without reaching the launcher.
        clickWidget(page->findChild<QPushButton *>(QStringLiteral("communityAttachment")));
        DesktopCommunityPage::_openAttachment(QStringLiteral("file:///etc/passwd"));
        DesktopCommunityPage::_openAttachment(QStringLiteral("http://[broken"));
        QCOMPARE(opened, (QList<QUrl> { QUrl(QStringLiteral("https://files.test/guide.pdf")) }));
        // The launcher is set through a static call and holds a reference to the local list, so it
        // must be taken out before the list goes away.
        ExternalOpener::setLauncher({});

        // Pressing a channel, the selected one too, loads its posts again.
        f.backend.clearRequests();
        clickWidget(findByText(page, QStringLiteral("Study Circle")));
        QTRY_COMPARE(f.backend.requests().size(), 1);
        QCOMPARE(f.backend.requests()[0].query, QStringLiteral("channel_id=9"));
        QCOMPARE(page->selectedChannelId(), std::optional<qint64>(9));
        // Waits for the posts of the first press, so that the second request counted below can
        // only come from the second press.
        QTRY_VERIFY(!page->isLoadingPosts());
        clickWidget(findByText(page, QStringLiteral("Study Circle")));
        // The requests weren't cleared in between, so two means one for each press.
        QTRY_COMPARE(f.backend.requests().size(), 2);
    }

    // Post bodies are drawn inside their boxes under the app's style sheet.
    void postBodiesAreDrawn()
    {
        ShellFixture f;
        // The app's style sheet is applied before the page is built, because its padding and fonts
        // are what could push text out of its box.
        LmsTheme::applyTo(f.root.get(), LmsTheme::light());
        f.storeToken(QStringLiteral("t"));
        routeChannels(f);
        Json one = post("Admit cards", "Announcements", false, "");
        // Long enough to wrap in a narrow box, and the two paragraphs give at least two lines even
        // if nothing wraps.
        one["body"] = "<p>Admit cards for the June mock are out. Download yours from the portal before Friday, and "
                      "bring a printed copy with a photo ID to the centre.</p><p>Good luck.</p>";
        f.backend.onJson("GET", "/api/community/posts", posts(Json::array({ one })));
        auto *page = new DesktopCommunityPage;
        f.show(page, QStringLiteral("community"));
        QTRY_VERIFY(!page->isLoading());
        QTRY_VERIFY(page->findChild<QTextBrowser *>(QStringLiteral("communityPostBody")));
        QTest::qWait(50);
        // Looked up after the wait, so the widget checked is the one then on the page.
        auto *body = page->findChild<QTextBrowser *>(QStringLiteral("communityPostBody"));
        QVERIFY(body->isVisible());
        QVERIFY(body->document()->lineCount() >= 2);
        // Text can be laid out and still be cut off when painted. This counts the lines of the
        // document that left no mark in the picture, so a box that is too low fails here.
        QCOMPARE(linesWithoutInk(body), 0);
    }

    void channelsFailure()
    {
        ShellFixture f;
        f.routePriming();
        f.storeToken(QStringLiteral("t"));
        f.backend.onJson("GET", "/api/community/channels", envelope(503, nullptr, QStringLiteral("Under maintenance")));
        // The shell's Community page.
        DesktopShell *shell = f.openShell();
        // The page is reached through the shell here and not shown directly, so the test also
        // covers how the shell builds it.
        shell->_setIndex(ShellPageId::community);
        DesktopCommunityPage *page = nullptr;
        // The assignment inside the check is meant: it is tried again until the shell has created
        // the page, and leaves the pointer set for the lines below.
        QTRY_VERIFY((page = shell->findChild<DesktopCommunityPage *>()));
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(f.noticeTitle(), QStringLiteral("Community unavailable"));
        // The notice puts "Exception: " before the server's message, while the text on the page
        // shows the message alone.
        QCOMPARE(f.notice(), QStringLiteral("Exception: Under maintenance"));
        // Without channels there is no id to ask posts for, so the chain must stop after the first
        // failure.
        QVERIFY(f.backend.requestsTo(QStringLiteral("/api/community/posts")).isEmpty());
        // The page built at the end of the load is shown from the next turn. The failure is said with
        // Retry, never as "No channels found" / "No posts found" (that would report it as success).
        QTRY_VERIFY(findByText(page, QStringLiteral("Could not load the community")));
        QVERIFY(findByText(page, QStringLiteral("Under maintenance")));
        QVERIFY(!findByText(page, QStringLiteral("No channels found")));
        QVERIFY(!findByText(page, QStringLiteral("No posts found")));
        // Retry loads the channels and then the posts.
        f.backend.onJson("GET", "/api/community/channels",
            envelope(200, Json::array({ Json { { "id", 1 }, { "name", "Announcements" } } })));
        // Both routes have to be in place before Retry is pressed, as the posts are asked for as
        // soon as the channels arrive.
        f.backend.onJson("GET", "/api/community/posts", envelope(200, Json { { "items", Json::array() } }));
        auto *retry = qobject_cast<QAbstractButton *>(findByText(page, QStringLiteral("Retry")));
        QVERIFY(retry);
        retry->click();
        QTRY_VERIFY(findByText(page, QStringLiteral("Announcements")));
        // With a good but empty reply this text is right. Before the retry it had to be absent.
        QTRY_VERIFY(findByText(page, QStringLiteral("No posts found")));
    }

    // For a screen reader a channel card is a button of its own: activating it opens the channel and
    // never reaches the join toggle, which is named by what a press does.
    void channelCardsForScreenReaders()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        routeChannels(f);
        f.backend.onJson("GET", "/api/community/posts", posts(Json::array()));
        auto *page = new DesktopCommunityPage;
        f.show(page, QStringLiteral("community"));
        QTRY_VERIFY(!page->isLoading());
        const auto nameOf = [](QWidget *widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
        };
        // The spoken name tells what a press will do, "Leave" for a joined channel, while the
        // tooltip of the same button tells the state, "Joined".
        QCOMPARE(nameOf(joinButton(page, 0)), QStringLiteral("Leave Announcements"));
        QCOMPARE(nameOf(joinButton(page, 1)), QStringLiteral("Join Study Circle"));
        QVERIFY2(LayoutChecks::unnamedButtons(page).isEmpty(),
            qPrintable(LayoutChecks::unnamedButtons(page).join(QStringLiteral(", "))));

        // The second card is channel 9, which is neither selected nor joined, so a press has a
        // visible effect and a stray join would be noticed.
        QWidget *card = page->findChildren<QWidget *>(QStringLiteral("communityChannel")).value(1);
        QVERIFY(card);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(card);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Study Circle"));
        QCOMPARE(accessible->role(), QAccessible::Button);
        QAccessibleActionInterface *actions = accessible->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Drops the requests of the first load, so the single posts request below comes from the
        // press.
        f.backend.clearRequests();
        // Goes through the accessibility interface as a screen reader would, without a mouse
        // event, so a card that only reacts to clicks fails here.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(page->selectedChannelId(), std::optional<qint64>(9));
        QTRY_COMPARE(f.backend.requestsTo(QStringLiteral("/api/community/posts")).size(), 1);
        QVERIFY(f.backend.requestsTo(QStringLiteral("/api/community/channel/join")).isEmpty());
        QVERIFY(f.backend.requestsTo(QStringLiteral("/api/community/channel/leave")).isEmpty());
    }

    // The rows pair an action with its reply, the notice it should raise and the tooltip
    // afterwards. A refused request leaves the tooltip as it was: "Joined" after a failed leave,
    // "Join" after a failed join.
    void joinAndLeave_data()
    {
        QTest::addColumn<int>("row"); // 0 is joined, 1 is not
        QTest::addColumn<int>("statusCode");
        QTest::addColumn<QString>("message"); // "-": none
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("join") << 1 << 200 << "Welcome!"
                              << "Welcome!"
                              << "Joined";
        // Without a message from the server, the page falls back to its own wording.
        QTest::newRow("join, no message") << 1 << 200 << "-"
                                          << "Joined community channel"
                                          << "Joined";
        QTest::newRow("leave, no message") << 0 << 200 << "-"
                                           << "Community channel muted"
                                           << "Join";
        QTest::newRow("leave refused") << 0 << 422 << "-"
                                       << "Exception: Unable to leave channel"
                                       << "Joined";
        // The server's message is used for failures too, with "Exception: " in front. The row
        // above shows the fallback text in the same place.
        QTest::newRow("join refused") << 1 << 403 << "Members only"
                                      << "Exception: Members only"
                                      << "Join";
    }
    void joinAndLeave()
    {
        QFETCH(int, row);
        QFETCH(int, statusCode);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QFETCH(QString, tooltip);
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        routeChannels(f);
        f.backend.onJson("GET", "/api/community/posts", posts(Json::array()));
        // "-" stands for a reply without a message, which is not the same as an empty message.
        const std::optional<QString> said = message == QLatin1String("-") ? std::nullopt : std::optional(message);
        // The row decides the action: row 0 is joined, so pressing it leaves, and row 1 joins.
        const QString path
            = row == 0 ? QStringLiteral("/api/community/channel/leave") : QStringLiteral("/api/community/channel/join");
        f.backend.onJson("POST", path, envelope(statusCode, Json::object(), said));
        auto *page = new DesktopCommunityPage;
        f.show(page, QStringLiteral("community"));
        QTRY_VERIFY(!page->isLoading());
        clickWidget(joinButton(page, row));
        QTRY_COMPARE(f.notice(), shown);
        QCOMPARE(f.noticeTitle(), QStringLiteral("Community"));
        const QList<RecordedRequest> sent = f.backend.requestsTo(path);
        QCOMPARE(sent.size(), 1);
        // One press sends one request with only the channel's id, 4 for row 0 and 9 for row 1.
        QVERIFY(sent[0].json() == (Json { { "channel_id", row == 0 ? 4 : 9 } }));
        // The channel list is rebuilt with the new state after the reply: wait for it.
        QTRY_VERIFY(joinButton(page, row) && joinButton(page, row)->toolTip() == tooltip);
        QTRY_VERIFY(findByText(page, QStringLiteral("12 posts • 340 members")));
    }

    void staleChannelReplyIsDropped()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        routeChannels(f);
        // Answers by the channel in the query. The reply for channel 4 is held back 400 ms and the
        // other is sent at once, so the two arrive in the reverse of the order they were asked
        // for.
        f.backend.onHandler("GET", QStringLiteral("/api/community/posts"), [](const RecordedRequest &request) {
            const bool first = request.query == QLatin1String("channel_id=4");
            FakeResponse reply = FakeResponse::json(
                posts(Json::array({ post(first ? "First channel post" : "Second channel post", "X", false, "") })));
            if (first)
                reply.delay = std::chrono::milliseconds(400);
            return reply;
        });
        auto *page = new DesktopCommunityPage;
        f.show(page, QStringLiteral("community"));
        // Two requests mean that the channels have been answered and the posts of channel 4 are
        // asked for but not yet delivered.
        QTRY_COMPARE(f.backend.requests().size(), 2);
        // The first channel's posts are still on their way when the second channel is chosen.
        QVERIFY(page->isLoading());
        page->_select(9);
        QTRY_VERIFY(!page->isLoading());
        QTest::qWait(100);
        QCOMPARE(page->selectedChannelId(), std::optional<qint64>(9));
        // One post, from channel 9. Two would mean that the replies were added together, and the
        // other title that the late one had replaced the newer.
        QCOMPARE(page->posts().size(), 1);
        QCOMPARE(page->posts().first().title, QStringLiteral("Second channel post"));
        QVERIFY(findByText(page, QStringLiteral("Second channel post")));
    }
};

KESTOVAR_TEST(CommunityTest)

#include "community_test.moc"
