/*
 * Checks the HTML pages and addresses generated for hosted video players as plain strings, with no
 * web view or server involved. The provider tests pair a table of addresses with one test body: Qt
 * Test runs the body once per row and passes the row in through QFETCH. A row's address goes both
 * to the function that derives an id or player address and to the page builder, and frameSrc reads
 * the frame address back out of the built page. That way a row covers the parsing step and what
 * ends up in the markup.
 */
#include "test_registry.h"

#include "app/widget/hosted_player_pages.h"
#include "platform/async/fake_clock.h"

#include <QRegularExpression>
#include <QTest>

using Pages = HostedPlayerPages;

namespace {

// The src attribute of the first frame element of a page.
QString frameSrc(const QString &html)
{
    // "[^>]*" keeps the match inside the iframe tag, so the src of a script element is not picked
    // up. The capture stops at the first plain quote, so a quote left unescaped in the address
    // would show up as a shortened value.
    static const QRegularExpression src(QStringLiteral("<iframe[^>]* src=\"([^\"]*)\""));
    // The text comes back as written in the page, with entities such as &amp; not decoded. A page
    // without a matching frame gives an empty string.
    return src.match(html).captured(1);
}

} // namespace

class WebPlayerPagesTest : public QObject
{
    Q_OBJECT

private slots:
    void htmlAttrEscapesInOrder()
    {
        QCOMPARE(Pages::_htmlAttr(QStringLiteral("a&b\"c'd<e>f")), QStringLiteral("a&amp;b&quot;c&#39;d&lt;e&gt;f"));
        // "&" first, so an entity in the text is escaped once, not twice.
        QCOMPARE(Pages::_htmlAttr(QStringLiteral("&lt;")), QStringLiteral("&amp;lt;"));
    }

    void genericPageIsExact()
    {
        // The whole page is compared, so a change of spacing or attribute order in the builder
        // fails here too. In the address, & becomes &amp; and the quotes become &quot;, which
        // keeps the src attribute from ending early.
        const QString expected = QStringLiteral(
            "<!DOCTYPE html>\n<html>\n<head>\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n<style>\n"
            "html, body { margin:0; padding:0; width:100%; height:100%; overflow:hidden; background:#000; }\n"
            "iframe, video { position:fixed; inset:0; width:100%; height:100%; border:0; background:#000; }\n"
            "</style>\n</head>\n<body>\n"
            "<iframe src=\"https://embed.example/v?a=1&amp;b=&quot;2&quot;\" "
            "allow=\"autoplay; encrypted-media; fullscreen; picture-in-picture\" allowfullscreen></iframe>\n"
            "</body>\n</html>\n");
        QCOMPARE(Pages::_buildGenericHtml(QStringLiteral("https://embed.example/v?a=1&b=\"2\"")), expected);
        // Reached only when the built page equals the expected text, so this also holds for the
        // page itself.
        QVERIFY(!expected.contains(QStringLiteral("<script")));
    }

    void youtube_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("src");
        // Written with &amp; because frameSrc returns the attribute still escaped.
        const QString embedQuery
            = QStringLiteral("?autoplay=1&amp;rel=0&amp;modestbranding=1&amp;enablejsapi=1&amp;playsinline=1");
        QTest::newRow("watch with more parameters") << "https://www.youtube.com/watch?v=abc&t=30"
                                                    << "abc"
                                                    << "https://www.youtube.com/embed/abc" + embedQuery;
        QTest::newRow("short link") << "https://youtu.be/xyz9"
                                    << "xyz9"
                                    << "https://www.youtube.com/embed/xyz9" + embedQuery;
        // With no id found, the frame gets the address as it was given, without the embed query.
        QTest::newRow("short link without path") << "https://youtu.be"
                                                 << ""
                                                 << "https://youtu.be";
        // The host has to be youtu.be in full; a host that merely starts with it yields no id.
        QTest::newRow("short link lookalike host") << "https://youtu.be.evil.example/xyz9"
                                                   << ""
                                                   << "https://youtu.be.evil.example/xyz9";
        QTest::newRow("embed form") << "https://www.youtube.com/embed/e1?start=4"
                                    << "e1"
                                    << "https://www.youtube.com/embed/e1" + embedQuery;
        // The id is decoded when extracted (%2F to /, %22 to a quote) and encoded again for the
        // path, so its slashes and dots cannot lead to another path on the host.
        QTest::newRow("id is percent-encoded") << "https://www.youtube.com/watch?v=a%2F..%2F%22b"
                                               << "a/../\"b"
                                               << "https://www.youtube.com/embed/a%2F..%2F%22b" + embedQuery;
        QTest::newRow("not a URI") << "http://[bad"
                                   << ""
                                   << "http://[bad";
    }

    void youtube()
    {
        QFETCH(QString, address);
        QFETCH(QString, id);
        QFETCH(QString, src);
        QCOMPARE(Pages::_extractYoutubeId(address), id);
        QCOMPARE(frameSrc(Pages::_buildYoutubeHtml(address)), src);
    }

    void vimeo_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("srcPath");
        QTest::newRow("player path") << "https://player.vimeo.com/video/987"
                                     << "987"
                                     << "/video/987?";
        QTest::newRow("channel path") << "https://vimeo.com/channels/some-channel/987"
                                      << "987"
                                      << "/video/987?";
        // Both 12 and 34 consist of digits only; the later one wins, and the trailing x is passed
        // over.
        QTest::newRow("last digit-only segment") << "https://vimeo.com/12/showcase/34/x"
                                                 << "34"
                                                 << "/video/34?";
        // The fallback address is encoded as a single path segment, its slashes becoming %2F.
        QTest::newRow("no id: the whole address") << "https://vimeo.com/showcase/abc"
                                                  << "https://vimeo.com/showcase/abc"
                                                  << "/video/https%3A%2F%2Fvimeo.com%2Fshowcase%2Fabc?";
        QTest::newRow("not a URI: the whole address") << "a\"b&c [x"
                                                      << "a\"b&c [x"
                                                      << "/video/a%22b%26c%20%5Bx?";
    }

    void vimeo()
    {
        QFETCH(QString, address);
        QFETCH(QString, id);
        QFETCH(QString, srcPath);
        QCOMPARE(Pages::_extractVimeoId(address), id);
        const QString html = Pages::_buildVimeoHtml(address);
        // The ampersands are plain here, unlike the &amp; in the YouTube rows, since the
        // comparison is with the raw attribute text.
        QCOMPARE(frameSrc(html),
            "https://player.vimeo.com" + srcPath + "autoplay=1&muted=0&title=0&byline=0&portrait=0&dnt=1");
        QVERIFY(html.contains(QStringLiteral("<script src=\"https://player.vimeo.com/api/player.js\"></script>")));
        QVERIFY(html.contains(QStringLiteral("id=\"desktop-player\"")));
    }

    void bunny_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("player");
        QTest::addColumn<QString>("src");
        const QString embed
            = QStringLiteral("https://iframe.mediadelivery.net/embed/123/abc-def?autoplay=false&loop=false"
                             "&muted=false&preload=true&responsive=true&playsinline=true");
        // The embed address carries its own fixed query in place of the one given, which is how
        // the token disappears.
        QTest::newRow("play address, token dropped") << "https://player.mediadelivery.net/play/123/abc-def?token=s3cr3t"
                                                     << embed << embed + "&desktop_session=1767603600000";
        QTest::newRow("play in capitals")
            << "https://PLAYER.mediadelivery.net/PLAY/123/abc-def" << embed << embed + "&desktop_session=1767603600000";
        // The rewrite needs a further segment after 123. The kept address has no query yet, so the
        // session parameter is joined with "?".
        QTest::newRow("two segments kept") << "https://player.mediadelivery.net/play/123"
                                           << "https://player.mediadelivery.net/play/123"
                                           << "https://player.mediadelivery.net/play/123?desktop_session=1767603600000";
        // An existing query makes the session parameter join with "&". The quotes stay plain at
        // this stage.
        QTest::newRow("other host kept, query present")
            << "https://iframe.mediadelivery.net/embed/1/2?x=\"y\""
            << "https://iframe.mediadelivery.net/embed/1/2?x=\"y\""
            << "https://iframe.mediadelivery.net/embed/1/2?x=\"y\"&desktop_session=1767603600000";
    }

    void bunny()
    {
        QFETCH(QString, address);
        QFETCH(QString, player);
        QFETCH(QString, src);
        // The session value is the clock's time in milliseconds, so the clock is fixed at the
        // number the rows expect, and installed before any address is built.
        FakeClock clock(QDateTime::fromMSecsSinceEpoch(1767603600000));
        clock.install();
        QCOMPARE(Pages::_bunnyPlayerUrl(address), player);
        QCOMPARE(Pages::_cacheSafeBunnyUrl(address), src);
        const QString html = Pages::_buildBunnyHtml(address);
        // Escaping happens only when the address is put into the page, so the plain src of the row
        // is escaped here before comparing.
        QCOMPARE(frameSrc(html), Pages::_htmlAttr(src));
        QVERIFY(html.contains(QStringLiteral(
            "<script src=\"https://assets.mediadelivery.net/playerjs/playerjs-latest.min.js\"></script>")));
        Clock::setInstance(nullptr);
    }
};

KESTOVAR_TEST(WebPlayerPagesTest)
#include "web_player_pages_test.moc"
