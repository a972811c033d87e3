/*
 * Tests the social hub from its text helpers up to the whole screen, with one fake backend on
 * loopback standing in for the API and the outside sites. The first tests feed fixed input to the
 * parsing and labelling functions; the next ones run the loaders against routed replies and check
 * both the result and the recorded request. The last two build the hub itself under a fake clock.
 * Environment overrides set in initTestCase send the video, thumbnail and image addresses to the
 * fake under separate path prefixes, and init clears routes, requests and opened addresses before
 * each test.
 */
#include "fake_backend.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/social/social_feed.h"
#include "app/screen/social/social_hosts.h"
#include "app/screen/social/social_hub_screen.h"
#include "app/theme/lms_theme.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/launcher/external_opener.h"
#include "platform/display/screen_scale.h"

#include <QTest>

#include <algorithm>

namespace {

// A fixed noon, so that ages computed against it do not depend on when the tests run.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0), Qt::LocalTime);

// Builds one feed entry. An empty id leaves the id element out, which makes the entry unusable to
// the reader. The title is inserted without escaping, so a caller can pass entities of its own;
// extra goes in after it as raw markup.
QByteArray entry(const QString &id, const QString &title, const QString &extra = {})
{
    QString text = QStringLiteral("<entry>");
    if (!id.isEmpty())
        text += QStringLiteral("<yt:videoId>") + id + QStringLiteral("</yt:videoId>");
    text += QStringLiteral("<title>") + title + QStringLiteral("</title>") + extra + QStringLiteral("</entry>\n");
    return text.toUtf8();
}

QStringList titlesOf(const QList<_SocialVideo> &videos)
{
    QStringList out;
    for (const _SocialVideo &video : videos)
        out << video.title;
    return out;
}

QStringList titlesOf(const QList<_SocialPost> &posts)
{
    QStringList out;
    for (const _SocialPost &post : posts)
        out << post.title;
    return out;
}

} // namespace

class SocialTest : public QObject
{
    Q_OBJECT
    FakeBackend *m_backend = nullptr;
    // Filled by the launcher set in initTestCase, so a test sees which addresses would have been
    // opened, in order.
    QList<QUrl> m_opened;

private slots:
    void initTestCase()
    {
        // The outside sites and the backend are the one fake on loopback.
        m_backend = new FakeBackend(this);
        m_backend->useAsApiBase();
        // The prefixes /video, /thumbs and /image keep the sites apart on the one fake server; the
        // routes in the tests below start with them.
        qputenv("KESTOVAR_SOCIAL_VIDEO_BASE", m_backend->url(QStringLiteral("/video")).toUtf8());
        qputenv("KESTOVAR_SOCIAL_THUMBNAIL_BASE", m_backend->url(QStringLiteral("/thumbs")).toUtf8());
        qputenv("KESTOVAR_SOCIAL_IMAGE_BASE", m_backend->url(QStringLiteral("/image")).toUtf8());
        ExternalOpener::setLauncher([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
    }
    // The launcher captures this test object, so it must be removed before the object goes away.
    void cleanupTestCase() { ExternalOpener::setLauncher({}); }
    void init()
    {
        m_backend->clearRoutes();
        // Tests read their request with value(0), which would be an earlier test's request if the
        // record were kept.
        m_backend->clearRequests();
        m_opened.clear();
    }

    // The rows sit on the edges between units. Parts of a unit are dropped: 330 s is 5 min, 86399
    // s is still 23 h, and 29 days are 29 / 7 = 4 weeks. From 30 days on, months of 30 days count,
    // so 95 days give 3. A moment in the future reads as now.
    void ago_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("future") << qint64(-600) << "Just now";
        QTest::newRow("59 s") << qint64(59) << "Just now";
        QTest::newRow("5 min") << qint64(5 * 60 + 30) << "5 min ago";
        QTest::newRow("23 h") << qint64(23 * 3600 + 3599) << "23 h ago";
        QTest::newRow("1 day") << qint64(36 * 3600) << "Yesterday";
        QTest::newRow("6 days") << qint64(6 * 86400) << "6 days ago";
        QTest::newRow("7 days") << qint64(7 * 86400) << "1 week ago";
        QTest::newRow("13 days") << qint64(13 * 86400) << "1 week ago";
        QTest::newRow("14 days") << qint64(14 * 86400) << "2 weeks ago";
        QTest::newRow("29 days") << qint64(29 * 86400) << "4 weeks ago";
        QTest::newRow("30 days") << qint64(30 * 86400) << "1 month ago";
        QTest::newRow("95 days") << qint64(95 * 86400) << "3 months ago";
    }
    void ago()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        QCOMPARE(SocialHubScreen::_ago(kNow.addSecs(-secondsAgo), kNow), text);
        // A missing date gives an empty text rather than a made-up age.
        QCOMPARE(SocialHubScreen::_ago(std::nullopt, kNow), QString());
    }

    // A count that is absent, not a plain number, zero or negative gives an empty text, so nothing
    // is shown for it.
    void views_data()
    {
        QTest::addColumn<std::optional<QString>>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("absent") << std::optional<QString>() << "";
        QTest::newRow("empty") << std::optional<QString>(QString()) << "";
        QTest::newRow("zero") << std::optional<QString>(QStringLiteral("0")) << "";
        QTest::newRow("negative") << std::optional<QString>(QStringLiteral("-4")) << "";
        QTest::newRow("not a number") << std::optional<QString>(QStringLiteral("12k")) << "";
        QTest::newRow("7") << std::optional<QString>(QStringLiteral("7")) << "7 views";
        // A whole number of thousands has no decimal: 1000 is "1K", while 1234 is rounded to
        // "1.2K".
        QTest::newRow("1000") << std::optional<QString>(QStringLiteral("1000")) << "1K views";
        QTest::newRow("1234") << std::optional<QString>(QStringLiteral("1234")) << "1.2K views";
        // The unit is chosen before rounding: 99999 is below one lakh (100000), so it stays in K,
        // and 99.999 then rounds to "100.0".
        QTest::newRow("99999") << std::optional<QString>(QStringLiteral("99999")) << "100.0K views";
        QTest::newRow("150000") << std::optional<QString>(QStringLiteral("150000")) << "1.5L views";
        QTest::newRow("300000") << std::optional<QString>(QStringLiteral("300000")) << "3L views";
    }
    void views()
    {
        QFETCH(std::optional<QString>, count);
        QFETCH(QString, text);
        QCOMPARE(SocialHubScreen::_views(count), text);
    }

    void isNew()
    {
        QVERIFY(SocialHubScreen::_isNew(kNow.addSecs(-23 * 3600), kNow));
        // The limit is exclusive: one second short of 24 hours is still new, exactly 24 hours is
        // not. A future date counts as new and a missing one does not.
        QVERIFY(SocialHubScreen::_isNew(kNow.addSecs(-(24 * 3600 - 1)), kNow));
        QVERIFY(!SocialHubScreen::_isNew(kNow.addSecs(-24 * 3600), kNow));
        QVERIFY(SocialHubScreen::_isNew(kNow.addSecs(3600), kNow));
        QVERIFY(!SocialHubScreen::_isNew(std::nullopt, kNow));
    }

    void storyLabels()
    {
        QCOMPARE(SocialHubScreen::videoStoryLabel(QStringLiteral("Kestovar Academy")), QStringLiteral("Academy"));
        QCOMPARE(SocialHubScreen::videoStoryLabel(QStringLiteral("Kestovar Jobs Academy")), QStringLiteral("Jobs"));
        // Dropping the leading brand word here would leave nothing, so the name is kept as it is,
        // trailing space included.
        QCOMPARE(SocialHubScreen::videoStoryLabel(QStringLiteral("Kestovar ")), QStringLiteral("Kestovar "));
        // With no username set, the image label is made from the name by the same shortening as
        // for videos; once a username is there, it wins.
        _SocialChannel row;
        row.name = QStringLiteral("Kestovar Jobs Academy");
        QCOMPARE(SocialHubScreen::imageStoryLabel(row), QStringLiteral("Jobs"));
        row.username = QStringLiteral("kestovartamil");
        QCOMPARE(SocialHubScreen::imageStoryLabel(row), QStringLiteral("k.tamil"));
        row.username = QStringLiteral("the_kestovar_kestovar");
        // The brand word is shortened to "k." at its first place only; the second one stays whole.
        QCOMPARE(SocialHubScreen::imageStoryLabel(row), QStringLiteral("the_k._kestovar"));
        const QList<SocialHubScreen::Story> stories = SocialHubScreen::storyKeys();
        // The order is fixed too: "all" at 0, the first video channel at 1 and the first image
        // account at 4.
        QCOMPARE(stories.size(), 7);
        QCOMPARE(stories[0].key, QStringLiteral("all"));
        QCOMPARE(stories[1].key, QStringLiteral("yt:Kestovar Academy"));
        QCOMPARE(stories[4].key, QStringLiteral("ig:academy"));
    }

    void xmlText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("found");
        QTest::newRow("trimmed") << "<title>  A  </title>" << "title" << "A";
        QTest::newRow("first of two") << "<title>A</title><title>B</title>" << "title" << "A";
        // A bare name must not match inside a prefixed one, because a feed entry can carry both
        // title and media:title; the prefix has to be asked for.
        QTest::newRow("prefixed name not found") << "<media:title>A</media:title>" << "title" << "";
        QTest::newRow("prefixed name asked") << "<yt:videoId>abc</yt:videoId>" << "yt:videoId" << "abc";
        QTest::newRow("over lines") << "<title>A\nB</title>" << "title" << "A\nB";
        // An element that is not there gives an empty text, the same as an empty element would.
        QTest::newRow("absent") << "<name>A</name>" << "title" << "";
        QTest::newRow("name with pattern characters") << "<a.b>x</a.b><aXb>y</aXb>" << "a.b" << "x";
    }
    void xmlText()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, found);
        QCOMPARE(_SocialFeed::_xmlText(text, name), found);
    }

    void decodeXml_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decoded");
        // One pass over the text: "&amp;amp;" becomes "&amp;" and is not decoded again.
        QTest::newRow("amp once") << "A &amp;amp; B" << "A &amp; B";
        // The ampersand is decoded before the other entities, so "&amp;lt;" first becomes "&lt;"
        // and then "<". Another order of replacements would change this result.
        QTest::newRow("amp then lt") << "A &amp;lt; B" << "A < B";
        QTest::newRow("all") << "&quot;x&quot; &apos;y&apos; &lt;z&gt;" << "\"x\" 'y' <z>";
    }
    void decodeXml()
    {
        QFETCH(QString, text);
        QFETCH(QString, decoded);
        QCOMPARE(_SocialFeed::_decodeXml(text), decoded);
    }

    // The id can come from three places in a page. The first row holds two different ids and
    // expects the JSON one, which fixes that JSON goes before the meta element. An id must begin
    // with UC, whatever place it comes from in these rows.
    void channelId_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("id");
        // Read from the override set in initTestCase, so the link row names the host that counts
        // as the video site in this run; the same link on another host is refused.
        const QString host = QUrl(SocialHosts::videoBase()).host();
        QTest::newRow("json") << "x \"channelId\":\"UCabc\" y <meta itemprop=\"channelId\" content=\"UCdef\"" << "UCabc";
        QTest::newRow("meta") << "<meta itemprop=\"channelId\" content=\"UCdef\">" << "UCdef";
        // The id ends at the question mark, so the query is not taken into it.
        QTest::newRow("link") << QStringLiteral("<a href=\"https:" "//%1/channel/UCghi?x=1\">").arg(host) << "UCghi";
        QTest::newRow("link on another host") << "<a href=\"https:" "//elsewhere.example/channel/UCghi\">" << "";
        QTest::newRow("not UC") << "\"channelId\":\"XXabc\"" << "";
    }
    void channelId()
    {
        QFETCH(QString, page);
        QFETCH(QString, id);
        // A page without an id gives no value; value_or turns that into the empty text used in the
        // rows.
        QCOMPARE(_SocialFeed::_channelIdFromPage(page).value_or(QString()), id);
    }

    void ogImage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("address");
        QTest::newRow("property first") << "<meta property=\"og:image\" content=\"https:" "//p/1.jpg?a=1&amp;b=2\">"
                                        << "https:" "//p/1.jpg?a=1&b=2";
        // The two attributes may come in either order.
        QTest::newRow("content first") << "<meta content=\"https:" "//p/2.jpg\" property=\"og:image\">" << "https:" "//p/2.jpg";
        // Here the address sits in JSON, so its slashes and the ampersand are escaped; the doubled
        // backslashes put a real backslash into the page text.
        QTest::newRow("json escapes") << "{\"thumbnail_url\":\"https:\\/\\/p\\/3.jpg?x=1\\u0026y=2\"}"
                                      << "https:" "//p/3.jpg?x=1&y=2";
        // Two steps in a fixed order: the JSON escape turns the text into "a&amp;b", and the
        // entity is decoded after that to "a&b". The other way round would leave "a&amp;b".
        QTest::newRow("u0026 before amp") << "{\"thumbnail_url\":\"a\\u0026amp;b\"}" << "a&b";
        QTest::newRow("none") << "<html></html>" << "";
    }
    void ogImage()
    {
        QFETCH(QString, page);
        QFETCH(QString, address);
        QCOMPARE(_SocialFeed::_thumbnailFromPage(page).value_or(QString()), address);
    }

    // Covers the two list names a reply may use. Replies that cannot be read give an empty list
    // instead of an error.
    void postsShape_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("titles");
        const QByteArray post = R"({"title":"P","post_url":"https:x"})";
        QTest::newRow("instagram") << QByteArray(R"({"data":{"instagram":[)" + post + "]}}") << QStringList { "P" };
        QTest::newRow("posts when no instagram") << QByteArray(R"({"data":{"posts":[)" + post + "]}}") << QStringList { "P" };
        QTest::newRow("empty instagram hides posts")
            << QByteArray(R"({"data":{"instagram":[],"posts":[)" + post + "]}}") << QStringList {};
        // Bad elements are dropped one by one: the object without post_url and the bare number go,
        // the good post between them stays.
        QTest::newRow("no post_url dropped")
            << QByteArray(R"({"data":{"instagram":[{"title":"A"},)" + post + ",7]}}") << QStringList { "P" };
        QTest::newRow("not JSON") << QByteArray("<html>") << QStringList {};
        QTest::newRow("data a text") << QByteArray(R"({"data":"x"})") << QStringList {};
    }
    void postsShape()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, titles);
        QCOMPARE(titlesOf(_SocialFeed::_postsFromReply(body)), titles);
    }

    // Checks how missing or odd fields of one post are filled in, using the first two image rows
    // as the reference.
    void fromApi()
    {
        const _SocialChannel &first = SocialChannels::imageRows()[0];
        const _SocialChannel &second = SocialChannels::imageRows()[1];
        _SocialPost known = _SocialPost::fromApi(Json::parse(R"({"channel_key":"tamil","channel_name":"  ",
            "title":"T","post_url":"u","thumbnail_url":7,"created_at":"2026-01-02T03:04:05Z"})"));
        // The name is blank, so the key "tamil" decides: it leads to the second image row, which
        // supplies both the account and the accent.
        QCOMPARE(known.account, second.handle);
        QCOMPARE(known.accent, second.accent);
        // A number where a text is expected is turned into text rather than dropped.
        QCOMPARE(known.thumbnailUrl, QStringLiteral("7"));
        // There is no published_at here, so created_at gives the date.
        QCOMPARE(known.published->toUTC(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
        _SocialPost stranger = _SocialPost::fromApi(
            Json::parse(R"({"channel_key":"guest","channel_name":" Guest ","published_at":"soon","created_at":"2026-01-02"})"));
        // An unknown key keeps its own trimmed name but borrows the accent of the first row.
        QCOMPARE(stranger.account, QStringLiteral("Guest"));
        QCOMPARE(stranger.accent, first.accent);
        QVERIFY(!stranger.published); // published_at is present, so created_at is not read
        // With neither a known key nor a name, the account falls back to the handle of the first
        // row.
        QCOMPARE(_SocialPost::fromApi(Json::parse(R"({"channel_key":"guest"})")).account, first.handle);
    }

    // At most 6 of the first 8 entries; entries without an id or title are skipped but counted.
    void feedReadsFirstEight()
    {
        QByteArray feed = "<feed>";
        for (int i = 1; i <= 15; ++i) {
            // Entries 2, 4 and 6 lose their id, which leaves 1, 3, 5, 7 and 8 of the first eight.
            // The five results show that entry 9 is not read to make up the number.
            const bool broken = i == 2 || i == 4 || i == 6;
            feed += entry(broken ? QString() : QStringLiteral("v%1").arg(i), QStringLiteral("T%1 &amp;amp;").arg(i),
                QStringLiteral("<published>2026-01-%1T10:00:00Z</published>"
                               "<media:group><media:statistics views=\"%2\"/></media:group>")
                    .arg(i, 2, 10, QLatin1Char('0'))
                    .arg(i * 100));
        }
        m_backend->on("GET", QStringLiteral("/video/feeds/videos.xml"), FakeResponse::text(feed + "</feed>"));
        const QList<_SocialVideo> videos
            = runOrThrow(_SocialFeed::_loadLatestYoutubeVideosForChannel(SocialChannels::videoRows()[0]));
        // The dates rise from entry to entry, yet T1 comes first: the loader keeps the order of
        // the feed and leaves sorting to a later step. The titles also show that entities are
        // decoded once.
        QCOMPARE(titlesOf(videos), (QStringList { "T1 &amp;", "T3 &amp;", "T5 &amp;", "T7 &amp;", "T8 &amp;" }));
        QCOMPARE(videos[0].views, std::optional<QString>(QStringLiteral("100")));
        QCOMPARE(videos[0].channel, SocialChannels::videoRows()[0].name);
        const RecordedRequest request = m_backend->requestsTo(QStringLiteral("/video/feeds/videos.xml")).value(0);
        QCOMPARE(request.query, QStringLiteral("channel_id=") + *SocialChannels::videoRows()[0].channelId);
        // A request to an outside site must not carry the app's own headers.
        QVERIFY(request.appHeaders().isEmpty());
    }

    // The first and third rows contain an entry that could be read, so the fallback there is
    // caused by the status and by the size of the body, 3 MiB plus the entry. In the second row
    // the status is fine but the entry has no id.
    void feedFallbacks_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404") << 404 << entry(QStringLiteral("v1"), QStringLiteral("T1"));
        QTest::newRow("no entry readable") << 200 << entry(QString(), QStringLiteral("T1"));
        QTest::newRow("over the cap") << 200 << QByteArray(3 * 1024 * 1024, 'x') + entry(QStringLiteral("v1"), QStringLiteral("T1"));
    }
    void feedFallbacks()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_backend->on("GET", QStringLiteral("/video/feeds/videos.xml"), FakeResponse::text(body, status));
        const _SocialChannel &first = SocialChannels::videoRows()[0];
        const QList<_SocialVideo> videos = runOrThrow(_SocialFeed::_loadLatestYoutubeVideosForChannel(first));
        QCOMPARE(titlesOf(videos), titlesOf(_SocialFeed::_fallbackVideosForChannel(first)));
        // The size check keeps the comparison above from passing on two empty lists.
        QCOMPARE(videos.size(), 2);
    }

    // The row without an id: its page is read with the phone browser's name, then its feed.
    void channelWithoutId()
    {
        const _SocialChannel &row = SocialChannels::videoRows()[2];
        QVERIFY(!row.channelId);
        // The route is taken from the row's own address, so the test follows the table if the
        // address changes.
        const QString page = QUrl(row.url).path();
        m_backend->on("GET", page, FakeResponse::text(R"(<meta itemprop="channelId" content="UCnews">)", 200, "text/html"));
        m_backend->on("GET", QStringLiteral("/video/feeds/videos.xml"), FakeResponse::text(entry(QStringLiteral("n1"), QStringLiteral("News"))));
        QCOMPARE(titlesOf(runOrThrow(_SocialFeed::_loadLatestYoutubeVideosForChannel(row))), QStringList { "News" });
        QCOMPARE(m_backend->requestsTo(page).value(0).header("User-Agent"), QByteArray(_SocialFeed::userAgent));
        // The id found in the page, not one from the table, must be the one used to ask for the
        // feed.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("/video/feeds/videos.xml")).value(0).query, QStringLiteral("channel_id=UCnews"));

        // Without the page, the one made entry opens the channel's page.
        m_backend->clearRoutes();
        const QList<_SocialVideo> made = runOrThrow(_SocialFeed::_loadLatestYoutubeVideosForChannel(row));
        QCOMPARE(made.size(), 1);
        QCOMPARE(made[0].title, QStringLiteral("Open Kestovar Current Affairs for latest videos and shorts"));
        // The made entry carries the id of the first fallback video, but opening it leads to the
        // channel page and not to that video.
        QCOMPARE(made[0].openUrl(), row.url);
        QCOMPARE(made[0].videoId, SocialChannels::fallbackVideos()[0].videoId);
    }

    // A good reply gives its posts; a 500 reply gives the built-in ones, so the caller gets a list
    // in both cases.
    void postsRequest()
    {
        m_backend->onJson("GET", QStringLiteral("/api/social-posts"),
            Json { { "data", { { "instagram", Json::array({ { { "title", "P" }, { "post_url", "u" } } }) } } } });
        QCOMPARE(titlesOf(runOrThrow(_SocialFeed::_loadInstagramPosts())), QStringList { "P" });
        const RecordedRequest request = m_backend->requestsTo(QStringLiteral("/api/social-posts")).value(0);
        QCOMPARE(request.query, QStringLiteral("platform=instagram"));
        // The content type is the one app header expected here, so no sign-in token goes along
        // with this request.
        QCOMPARE(request.appHeaders(), (QList<QPair<QByteArray, QByteArray>> { { "content-type", "application/json" } }));
        m_backend->onJson("GET", QStringLiteral("/api/social-posts"), Json::object(), 500);
        QCOMPARE(titlesOf(runOrThrow(_SocialFeed::_loadInstagramPosts())), titlesOf(SocialChannels::fallbackPosts()));
    }

    void thumbnailOnlyFromTheSite()
    {
        // This address lies under the image base set in initTestCase, so its page is fetched and
        // the picture address is read from it. The second call uses an address on a different host
        // and must give no value.
        m_backend->on("GET", QStringLiteral("/image/reel/A/"),
            FakeResponse::text("<meta property=\"og:image\" content=\"https:" "//cdn/p.jpg\">", 200, "text/html"));
        QCOMPARE(runOrThrow(_SocialFeed::_loadInstagramThumbnail(m_backend->url(QStringLiteral("/image/reel/A/")))),
            std::optional<QString>(QStringLiteral("https:" "//cdn/p.jpg")));
        // The same page under another path of the host is not the image site: nothing fetched.
        m_backend->clearRequests();
        QCOMPARE(runOrThrow(_SocialFeed::_loadInstagramThumbnail(QStringLiteral("https:" "//elsewhere.example/reel/A/"))),
            std::nullopt);
        QVERIFY(m_backend->requests().isEmpty());
    }

    void undatedSortLast()
    {
        // An undated video is placed as if it had a date between 1999 and 2025: after "new" but
        // ahead of "old". The two undated ones keep the order they came in, which needs a stable
        // sort.
        QList<_SocialVideo> videos(4);
        videos[0].title = QStringLiteral("undated 1");
        videos[1].title = QStringLiteral("old");
        videos[1].published = QDateTime(QDate(1999, 1, 1), QTime(0, 0));
        videos[2].title = QStringLiteral("new");
        videos[2].published = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
        videos[3].title = QStringLiteral("undated 2");
        _SocialFeed::_sortNewestFirst(videos);
        QCOMPARE(titlesOf(videos), (QStringList { "new", "undated 1", "undated 2", "old" }));
    }

    // A story filter empties the other list; choosing it again goes back to all.
    void hubFilters()
    {
        // Declared before root so that it outlives the hub, and set before the hub is built so
        // that the first load is already dated kNow.
        FakeClock clock;
        clock.install();
        clock.setNow(kNow);
        ScreenScale::instance().setScreenSize(QSize(375, 812));
        // The feeds get no route here, so the videos the hub shows are the fallback ones; the
        // single post belongs to the academy account.
        m_backend->onJson("GET", QStringLiteral("/api/social-posts"),
            Json { { "data", { { "instagram", Json::array({ { { "title", "Reel A" }, { "post_url", "u" }, { "channel_key", "academy" } } }) } } } });
        QWidget root;
        LmsTheme::applyTo(&root, LmsTheme::light());
        root.resize(375, 812);
        auto *hub = new SocialHubScreen(&root);
        hub->resize(root.size());
        root.show();
        // No event has been handled since the hub was shown, so the load must still be running.
        QVERIFY(hub->_loading);
        QTRY_VERIFY_WITH_TIMEOUT(!hub->_loading, 10000);
        QTRY_VERIFY(visibleTexts(hub).contains(QStringLiteral("Updated Just now")));
        QVERIFY(visibleTexts(hub).contains(QStringLiteral("Reel A")));

        hub->selectStory(QStringLiteral("yt:Kestovar Academy"));
        // The filter applies at once, while the texts checked further down may need a turn of the
        // event loop, hence QTRY there.
        QVERIFY(hub->_filteredPosts().isEmpty());
        QVERIFY(!visibleTexts(hub).contains(QStringLiteral("Reel A")));
        hub->selectTab(2);
        QTRY_VERIFY(visibleTexts(hub).contains(QStringLiteral("No reels yet")));
        QVERIFY(visibleTexts(hub).contains(QStringLiteral("Pick an Instagram account above.")));
        hub->selectStory(QStringLiteral("yt:Kestovar Academy"));
        // Choosing the active story a second time clears the filter but leaves the tab where it
        // was.
        QCOMPARE(hub->_selected, QStringLiteral("all"));
        QCOMPARE(hub->_tab, 2);
        hub->selectStory(QStringLiteral("ig:academy"));
        hub->selectTab(1);
        // The filter works the other way as well: an image story leaves no videos.
        QVERIFY(hub->_filteredVideos().isEmpty());
        // No spotlight shows (a list left behind waits hidden for its deletion).
        const auto spotlights = hub->findChildren<QWidget *>(QStringLiteral("spotlight"));
        // The check is on visibility because findChildren also returns hidden cards; an empty list
        // passes too.
        QVERIFY(std::none_of(spotlights.begin(), spotlights.end(), [](const QWidget *card) { return card->isVisible(); }));
        QTRY_VERIFY(visibleTexts(hub).contains(QStringLiteral("No videos")));

        // A follow button opens its channel in the browser.
        hub->selectStory(QStringLiteral("all"));
        // The button returns after the list is rebuilt, so it is waited for and then looked up
        // again.
        QTRY_VERIFY(findByText(hub, QStringLiteral("Subscribe Kestovar Academy")));
        QWidget *follow = findByText(hub, QStringLiteral("Subscribe Kestovar Academy"));
        clickWidget(follow);
        // If nothing was opened, value(0) gives an empty address and the comparison fails instead
        // of reading past the list.
        QCOMPARE(m_opened.value(0), QUrl(SocialChannels::videoRows()[0].url));
    }

    // Pictures of the hub on each tab and with a story chosen, light and dark (KESTOVAR_GRAB_DIR).
    void grabs()
    {
        // Makes pictures for a person to look at, so it is skipped unless a folder is given.
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        QByteArray feed = "<feed>";
        for (int i = 1; i <= 8; ++i)
            feed += entry(QStringLiteral("v%1").arg(i), QStringLiteral("Lesson %1: how to plan a week of revision").arg(i),
                QStringLiteral("<published>%1</published><media:statistics views=\"%2\"/>")
                    .arg(kNow.addSecs(-i * 20000).toUTC().toString(Qt::ISODate))
                    .arg(i * 1234));
        m_backend->on("GET", QStringLiteral("/video/feeds/videos.xml"), FakeResponse::text(feed + "</feed>"));
        Json posts = Json::array();
        for (int i = 1; i <= 5; ++i)
            posts.push_back({ { "title", QStringLiteral("Reel %1 of the week").arg(i).toStdString() },
                { "post_url", m_backend->url(QStringLiteral("/image/reel/%1/").arg(i)).toStdString() },
                { "channel_key", i % 2 ? "academy" : "tamil" },
                { "published_at", kNow.addSecs(-i * 30000).toUTC().toString(Qt::ISODate).toStdString() } });
        m_backend->onJson("GET", QStringLiteral("/api/social-posts"), Json { { "data", { { "instagram", posts } } } });
        // Only the first reel has a page, and that page points to the picture routed below; the
        // other reels show how a card looks without one.
        m_backend->onHandler("GET", QStringLiteral("/image/reel/1/"), [this](const RecordedRequest &) {
            return FakeResponse::text("<meta property=\"og:image\" content=\"" + m_backend->url(QStringLiteral("/thumbs/p1.png")).toUtf8() + "\">", 200, "text/html");
        });
        m_backend->on("GET", QStringLiteral("/thumbs/p1.png"),
            FakeResponse { 200, gradientPng(QSize(360, 640), QColor(0x22, 0x55, 0xaa), QColor(0xdd, 0x2a, 0x7b)), "image/png" });
        for (int i = 1; i <= 8; ++i)
            m_backend->on("GET", QStringLiteral("/thumbs/vi/v%1/hqdefault.jpg").arg(i),
                FakeResponse { 200, gradientPng(QSize(480, 270), QColor::fromHsv(i * 40, 150, 140), QColor(0x10, 0x18, 0x40)), "image/png" });
        FakeClock clock;
        clock.install();
        clock.setNow(kNow);
        ScreenScale::instance().setScreenSize(QSize(375, 812));
        for (const bool dark : { false, true }) {
            // The theme is set before the hub is built, and root is created anew in each round, so
            // no widget carries over from the light pictures to the dark ones.
            LmsTheme::setActive(dark ? LmsTheme::dark() : LmsTheme::light());
            QWidget root;
            LmsTheme::applyTo(&root, dark ? LmsTheme::dark() : LmsTheme::light());
            root.resize(375, 812);
            auto *hub = new SocialHubScreen(&root);
            hub->resize(root.size());
            root.show();
            QTRY_VERIFY_WITH_TIMEOUT(!hub->_loading, 10000);
            // The wait lets pictures load and movement settle before the grab. QVERIFY returns
            // from this lambda alone, so a picture that cannot be saved is reported while the
            // remaining ones are still tried.
            const auto save = [&](const QString &name) {
                QTest::qWait(1500);
                QVERIFY(root.grab().save(grabFolder() + QStringLiteral("/social_") + name + (dark ? "_dark.png" : "_light.png")));
            };
            save(QStringLiteral("latest"));
            hub->selectTab(1);
            save(QStringLiteral("videos"));
            hub->selectTab(2);
            save(QStringLiteral("reels"));
            // The story is chosen before going back to the first tab, so the last picture shows
            // that tab filtered to one account.
            hub->selectStory(QStringLiteral("ig:tamil"));
            hub->selectTab(0);
            save(QStringLiteral("story"));
        }
        // The active theme is shared by the whole process, so later tests get the light one back.
        LmsTheme::setActive(LmsTheme::light());
    }
};

KESTOVAR_TEST(SocialTest)
#include "social_test.moc"
