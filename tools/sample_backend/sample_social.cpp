/*
 * Registers routes that imitate a video site and an image-sharing site, and the backend's post
 * list that points into the latter. Feeds and the post list are built per request with dates
 * counted back from now, so their ages stay the same however long the server runs. Pictures are
 * drawn on request, while the post pages are put together once in install() with the given origin
 * inside. The list and the pages are tied by their "/reel/" paths, which have to change together.
 */
#include "sample_social.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>

namespace SampleSocial {

namespace {

QByteArray jpeg(const QString &caption, const QColor &fill, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // The text size follows the picture's height: 360 pixels give 40, 640 give 71. The caption
    // wraps inside a margin of 16 pixels.
    font.setPixelSize(size.height() / 9);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, caption);
    // Painting has to be finished before the image is read for saving.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return bytes;
}

// The age is taken off the current time in UTC, so the text ends in "Z" and does not depend on the
// machine's time zone.
QString iso(qint64 secondsAgo)
{
    return QDateTime::currentDateTimeUtc().addSecs(-secondsAgo).toString(Qt::ISODate);
}

// A channel feed: more than eight entries, namespaced elements, entities in titles, view counts and
// one entry without a video id.
QByteArray academyFeed()
{
    struct Entry {
        const char *id;
        const char *title;
        qint64 ago;
        const char *views;
    };
    // Titles are already escaped and go into the XML as they stand; a bare "&" or "<" here would
    // make the whole feed unreadable. Ages are in seconds, newest first.
    const Entry entries[] = {
        { "kstvA1", "Group 4 maths: percentages in 20 minutes", 5 * 3600, "1234" },
        { "kstvA2", "Banking &amp; SSC: the reasoning shortcuts", 30 * 3600, "150000" },
        { "", "An entry without a video id", 40 * 3600, "7" },
        { "kstvA3", "Current affairs &quot;weekly&quot; digest", 3 * 86400, "7" },
        { "kstvA4", "Ask a topper &lt;live&gt;", 9 * 86400, "" },
        { "kstvA5", "Railway exam: the 90-day plan", 16 * 86400, "2000" },
        { "kstvA6", "English grammar marathon", 40 * 86400, "99999" },
        { "kstvA7", "Polity in one shot", 70 * 86400, "0" },
        { "kstvA8", "A ninth entry is never read", 80 * 86400, "5" },
        { "kstvA9", "Nor a tenth", 90 * 86400, "5" },
    };
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<feed xmlns:yt=\"http://www.youtube.com/xml/schemas/2015\" "
                     "xmlns:media=\"http://search.yahoo.com/mrss/\" xmlns=\"http://www.w3.org/2005/Atom\">\n"
                     "<title>Kestovar Academy</title>\n";
    for (const Entry &entry : entries) {
        xml += "<entry>\n";
        // An empty id leaves the element out entirely, so a reader meets an entry with a title and
        // date but no video to link to.
        if (*entry.id)
            xml += QByteArray("  <yt:videoId>") + entry.id + "</yt:videoId>\n";
        xml += QByteArray("  <title>") + entry.title + "</title>\n";
        xml += "  <published>" + iso(entry.ago).toUtf8() + "</published>\n";
        // The same title appears a second time in the media namespace, so a reader that ignores
        // prefixes would meet two titles in one entry.
        xml += QByteArray("  <media:group><media:title>") + entry.title + "</media:title>\n";
        // Only an empty text omits the view count. A count of "0" is still written, which keeps
        // "no views" apart from "views unknown".
        if (*entry.views)
            xml += QByteArray("    <media:community><media:statistics views=\"") + entry.views
                + "\"/></media:community>\n";
        xml += "  </media:group>\n</entry>\n";
    }
    xml += "</feed>\n";
    return xml;
}

QByteArray newsFeed()
{
    // A sparser feed than the academy's: no XML declaration, no default namespace, no feed title
    // and no media group, so a reader cannot count on any of them.
    QByteArray xml = "<feed xmlns:yt=\"http://www.youtube.com/xml/schemas/2015\">\n";
    const char *titles[] = { "Today in 5 minutes", "This week&apos;s government schemes", "Science news roundup" };
    for (int i = 0; i < 3; ++i) {
        // Ids run from kstvN1 to kstvN3. The ages are 1800, 174600 and 347400 seconds: half an
        // hour, then two and four days more.
        xml += "<entry><yt:videoId>kstvN" + QByteArray::number(i + 1) + "</yt:videoId><title>" + titles[i]
            + "</title><published>" + iso(i * 2 * 86400 + 1800).toUtf8() + "</published></entry>\n";
    }
    return xml + "</feed>\n";
}

} // namespace

// Call once per server, with the origin the app will really use, because the pages and the post
// list carry it in absolute addresses.
void install(RouteServer &server, const QString &origin)
{
    const QString video = QString::fromLatin1(videoPrefix);
    server.route("GET", video + QStringLiteral("/feeds/videos.xml"), [](const RouteRequest &request) {
        const QString id = request.queryItem(QStringLiteral("channel_id"));
        if (id == QLatin1String("UCkestovarAcademy0000001"))
            return RouteResponse::bytes(academyFeed(), "application/atom+xml; charset=utf-8");
        if (id == QLatin1String("UCkestovarNews000000003"))
            return RouteResponse::bytes(newsFeed(), "application/atom+xml; charset=utf-8");
        // Any other channel (the Tamil one among them) has no public feed here: the app falls back.
        return RouteResponse::bytes("Not found", "text/plain", 404);
    });
    // The page of the channel that the app knows by its handle only.
    server.route("GET", video + QStringLiteral("/@kestovarnews"), [](const RouteRequest &) {
        // The channel id in this page must equal the one the feed route answers to; otherwise
        // looking up the handle would lead to a feed that is not found.
        return RouteResponse::bytes("<html><head><meta itemprop=\"channelId\" content=\"UCkestovarNews000000003\">"
                                    "</head><body>Kestovar Current Affairs</body></html>",
            "text/html; charset=utf-8");
    });
    server.routePrefix("GET", QString::fromLatin1(thumbnailPrefix) + QStringLiteral("/vi/"), [](const RouteRequest &request) {
        // Split at the slashes, "/social-thumbs/vi/kstvA1/x.jpg" gives an empty part,
        // "social-thumbs", "vi" and then the id at index 3. A prefix with more segments would
        // shift that index.
        const QString id = request.path.section(QLatin1Char('/'), 3, 3);
        // The hue comes from the id, kept within 0 to 359, so each size asked for one video has
        // the same colour and different videos are mostly easy to tell apart.
        const QColor fill = QColor::fromHsv(int(qHash(id) % 360), 160, 150);
        return RouteResponse::bytes(jpeg(id, fill, QSize(480, 360)), "image/jpeg");
    });

    // Post pages carry their picture in one of three forms; the last one carries none.
    const QString image = QString::fromLatin1(imagePrefix);
    const QString pictures = origin + image + QStringLiteral("/pictures/");
    const QList<std::pair<QString, QByteArray>> pages {
        { QStringLiteral("/reel/KstvPost2/"),
            "<html><head><meta property=\"og:image\" content=\"" + (pictures + QStringLiteral("post2.jpg?a=1&amp;b=2")).toUtf8()
                + "\"></head></html>" },
        { QStringLiteral("/reel/KstvPost3/"),
            "<html><head><meta content=\"" + (pictures + QStringLiteral("post3.jpg")).toUtf8()
                + "\" property=\"og:image\"></head></html>" },
        { QStringLiteral("/reel/KstvPost4/"),
            "<script>{\"thumbnail_url\":\"" + (pictures + QStringLiteral("post4.jpg?x=1\\u0026y=2")).toUtf8().replace("/", "\\/")
                + "\"}</script>" },
        { QStringLiteral("/reel/KstvPost5/"), "<html><body>No picture on this page.</body></html>" },
    };
    for (const auto &[path, html] : pages) {
        // The handler runs long after the list of pages is gone, so it captures its own copy. The
        // named copy is also needed because a structured binding cannot be captured before C++20.
        const QByteArray body = html;
        server.route("GET", image + path, [body](const RouteRequest &) { return RouteResponse::bytes(body, "text/html"); });
    }
    server.routePrefix("GET", image + QStringLiteral("/pictures/"), [](const RouteRequest &request) {
        // The file name becomes the caption, so the picture itself shows which address was
        // followed.
        const QString name = request.path.section(QLatin1Char('/'), -1);
        return RouteResponse::bytes(jpeg(name, QColor::fromRgba(0xFFDD2A7B), QSize(360, 640)), "image/jpeg");
    });

    // The backend's post list: public, with and without pictures and dates, one without an address.
    const QString postBase = origin + image;
    // Both strings are captured by value, because the handler outlives this function; the inner
    // helper may use references, as it is only called within one request.
    server.route("GET", QStringLiteral("/api/social-posts"), [postBase, pictures](const RouteRequest &) {
        const auto post = [&](const char *key, const char *name, const char *title, const QString &path,
                              const QString &picture, qint64 ago) {
            Json item { { "channel_key", key }, { "channel_name", name }, { "title", title } };
            if (!path.isEmpty())
                item["post_url"] = (postBase + path).toStdString();
            // An unknown picture is sent as an empty text, whereas an unknown address or date (a
            // negative age) leaves its key out. Clients therefore have to cope with both forms of
            // absence.
            item["thumbnail_url"] = picture.toStdString();
            if (ago >= 0)
                item["published_at"] = iso(ago).toStdString();
            return item;
        };
        // Posts 2 to 5 come without a picture, so one has to be looked for on their pages, and
        // post 5 has none there either. The "jobs" post is the one without a date.
        Json list = Json::array();
        list.push_back(post("academy", "", "How our toppers revise in the last week", QStringLiteral("/reel/KstvPost1/"),
            pictures + QStringLiteral("post1.jpg"), 2 * 3600));
        list.push_back(post("tamil", "Kestovar Tamil", "Tamil grammar: five tricky words", QStringLiteral("/reel/KstvPost2/"),
            QString(), 26 * 3600));
        list.push_back(post("jobs", "", "This week's job notifications", QStringLiteral("/reel/KstvPost3/"), QString(), -1));
        list.push_back(post("academy", "", "Mock test strategy in 60 seconds", QStringLiteral("/reel/KstvPost4/"), QString(),
            5 * 86400));
        list.push_back(post("other", "Guest account", "A post from a guest account", QStringLiteral("/reel/KstvPost5/"),
            QString(), 12 * 86400));
        list.push_back(post("academy", "", "A post without an address is dropped", QString(), QString(), 3600));
        return RouteResponse::json(Json { { "status_code", 200 }, { "data", { { "instagram", list } } } });
    });
}

} // namespace SampleSocial
