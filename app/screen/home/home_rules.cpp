/*
 * Turns the home page's data into what the screen displays and where each tap leads. Missing
 * optional values are first reduced to plain defaults, then formatted into prices, badges, card
 * data and reminder text, or matched against known words and ids to pick a destination. A
 * destination is either a named route with arguments or a link, and a default-constructed one
 * means that nothing matched. The functions keep no state between calls, and the backend host is
 * passed in by the caller. The connectivity host is the one value that can also come from the
 * environment at run time.
 */
#include "app/screen/home/home_rules.h"
#include "app/screen/common/phone_routes.h"
#include "platform/launcher/loopback_host.h"

#include <QDebug>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cmath>

#ifndef KESTOVAR_WEB_SITE_URL
// A build may define this and the two values below itself. Each is wrapped in QStringLiteral, so a
// replacement has to be a quoted string literal.
#define KESTOVAR_WEB_SITE_URL "https://www.kestovar.example"
#endif
#ifndef KESTOVAR_BOOK_SHOP_URL
#define KESTOVAR_BOOK_SHOP_URL "https://books.kestovar.example/"
#endif
#ifndef KESTOVAR_CONNECTIVITY_HOST
#define KESTOVAR_CONNECTIVITY_HOST "www.google.com"
#endif

namespace {

// From here on a missing value and an empty one are the same.
QString textOf(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

QString lowered(const std::optional<QString> &value)
{
    return textOf(value).trimmed().toLower();
}

// Compares whole strings and minds case, so callers pass lowered() text and the word lists must be
// written in lower case.
bool oneOf(const QString &value, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char *word) { return value == QLatin1String(word); });
}

// Empty parts are dropped, so "/library//maths/" gives "library" and "maths", and a trailing slash
// adds no segment.
QStringList segmentsOf(const QUrl &url)
{
    return url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

HomeDestination HomeDestination::route(const QString &name, const QVariantMap &arguments)
{
    HomeDestination d;
    d.kind = Kind::route;
    d.name = name;
    d.arguments = arguments;
    return d;
}

HomeDestination HomeDestination::link(const QString &url)
{
    HomeDestination d;
    d.kind = Kind::link;
    d.url = url;
    return d;
}

namespace HomeRules {

// Groups digits the Indian way: the last three together, then pairs. 1234567 splits into "567" and
// "1234"; the loop takes "34", leaves "12", and the result is "12,34,567". Fractions are rounded
// to the nearest whole first, halves away from zero.
QString formatAmount(double amount)
{
    const qint64 whole = std::llround(amount);
    QString digits = QString::number(std::llabs(whole));
    // The sign is kept apart from the digits so that it isn't counted as one: -500 has three
    // digits and gets no comma.
    const QString sign = whole < 0 ? QStringLiteral("-") : QString();
    if (digits.size() <= 3)
        return sign + digits;
    const QString last = digits.right(3);
    QString head = digits.left(digits.size() - 3);
    QStringList groups;
    while (head.size() > 2) {
        groups.prepend(head.right(2));
        head.chop(2);
    }
    if (!head.isEmpty())
        groups.prepend(head);
    groups.append(last);
    return sign + groups.join(QLatin1Char(','));
}

// Text that doesn't parse as a plain number counts as 0, including blank text and text with a
// currency sign or a comma.
double priceValue(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // "nan" and "inf" parse successfully, so the finite check is what keeps them out of later sums
    // and comparisons.
    return ok && std::isfinite(value) ? value : 0.0;
}

// An offer above 0 is the price shown; otherwise the list price is. A price of "2000" with an
// offer of "1500" shows ₹1,500, strikes ₹2,000 and gives 500 / 2000 = 25 percent. An offer equal
// to or above the list price is shown alone.
HomePriceParts priceParts(const QString &price, const QString &offerPrice)
{
    const double list = priceValue(price);
    const double offer = priceValue(offerPrice);
    HomePriceParts parts;
    parts.shown = QStringLiteral("₹") + formatAmount(offer > 0 ? offer : list);
    // This also guarantees that the list price is above 0 before it is used as a divisor.
    if (offer > 0 && list > offer) {
        parts.struck = QStringLiteral("₹") + formatAmount(list);
        parts.discount = int(std::lround((list - offer) / list * 100));
    }
    return parts;
}

// A rating that is missing, unreadable, zero or negative gives no value rather than "0.0". "4.56"
// becomes "4.6".
std::optional<QString> cardRating(const QString &rating)
{
    const double value = priceValue(rating);
    if (value <= 0)
        return std::nullopt;
    return QString::number(value, 'f', 1);
}

// Being enrolled outranks the kind. The switch has no default label, so compilers that check enums
// can point out a newly added kind; until it is handled it would read as a test batch.
QString badgeText(HomeCourseKind kind, bool purchased)
{
    if (purchased)
        return QStringLiteral("Enrolled");
    switch (kind) {
    case HomeCourseKind::video:
        return QStringLiteral("Video course");
    case HomeCourseKind::test:
        return QStringLiteral("Test series");
    case HomeCourseKind::batch:
        break;
    }
    return QStringLiteral("Test batch");
}

// A phone card takes 53 % of the screen: 375 gives 198.75. The lower bound applies below about 351
// and the upper one above about 415; from 600 on the width is fixed.
double cardWidth(double screenWidth)
{
    if (screenWidth >= 600)
        return 230;
    return std::clamp(screenWidth * 0.53, 186.0, 220.0);
}

// An unknown or empty size gives no ratio, which also avoids a division by zero. 1200 x 400 gives
// 3.0, a square picture is held at 1.8 and 4000 x 1000 at 3.2.
std::optional<double> bannerRatio(int width, int height)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return std::clamp(double(width) / double(height), 1.8, 3.2);
}

// True for raster pictures from the network. Asset paths and SVG files are left out.
bool measuresBanner(const QString &firstImage)
{
    const QString image = firstImage.trimmed();
    return image.startsWith(QLatin1String("http")) && !image.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

// One matching field is enough, whatever the other two hold. The spellings differ by field:
// underscores in redirects, hyphens in slugs, spaces in titles.
bool isCommunityCategory(const HomePageCategory &category)
{
    return oneOf(lowered(category.redirectUrl), { "community", "community_tab", "app://community", "kestovar_community" })
        || oneOf(lowered(category.slug), { "community", "community-tab", "kestovar-community" })
        || oneOf(lowered(category.title), { "community", "kestovar community" });
}

bool isSocialCategory(const HomePageCategory &category)
{
    return oneOf(lowered(category.redirectUrl), { "kestovar_social", "social_hub", "app://kestovar-social" })
        || oneOf(lowered(category.slug), { "kestovar-social", "social-hub" })
        || oneOf(lowered(category.title), { "kestovar social", "social channels", "kestovar updates" });
}

// Keeps the incoming order and drops the community entries.
QList<HomePageCategory> visibleCategories(const QList<HomePageCategory> &categories)
{
    QList<HomePageCategory> visible;
    for (const HomePageCategory &category : categories) {
        if (!isCommunityCategory(category))
            visible.append(category);
    }
    return visible;
}

// True for an empty list too. When the data already brings a social category, no second tile is
// wanted.
bool addsSocialTile(const QList<HomePageCategory> &visible)
{
    return std::none_of(visible.begin(), visible.end(), isSocialCategory);
}

// An explicit column count wins over the screen width and is returned unchanged.
int gridColumns(double screenWidth, std::optional<int> columns)
{
    if (columns)
        return *columns;
    return screenWidth >= 600 ? 7 : 4;
}

// Goes by the column count alone, so a wide screen set to 4 columns gets the phone ratio.
double tileRatio(int columns)
{
    return columns == 4 ? 0.9 : 0.74;
}

std::optional<QString> contentLibrarySlug(const QString &url, const QString &backendHost)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || url.isEmpty())
        return std::nullopt;
    const QStringList segments = segmentsOf(parsed);
    const QString host = parsed.host().toLower();
    if (parsed.scheme() == QLatin1String("app") && host == QLatin1String("library") && !segments.isEmpty())
        return segments.first();
    const QString backend = backendHost.toLower();
    // The check for an empty backend matters: a relative link has an empty host, which would
    // otherwise equal an unset backend.
    if (!backend.isEmpty() && (host == backend || host == QStringLiteral("www.") + backend) && segments.size() >= 2
        && segments.first() == QLatin1String("library"))
        return segments.at(1);
    return std::nullopt;
}

// The order of the checks is the rule: social first, then a library link, another redirect, the
// title and last the numeric id. A category with id 1 titled "Buy Books" and no redirect therefore
// opens the book shop, not the paid courses.
HomeDestination categoryDestination(const HomePageCategory &category, const QString &backendHost)
{
    if (isSocialCategory(category))
        return HomeDestination::route(QStringLiteral("SocialHubScreen"));
    const QString redirect = textOf(category.redirectUrl).trimmed();
    if (const std::optional<QString> slug = contentLibrarySlug(redirect, backendHost)) {
        QVariantMap arguments { { QStringLiteral("slug"), *slug } };
        // The title is passed on only when the category has one, so the library screen can tell a
        // missing title from an empty one.
        if (category.title)
            arguments.insert(QStringLiteral("title"), *category.title);
        return HomeDestination::route(QStringLiteral("ContentLibraryScreen"), arguments);
    }
    if (!redirect.isEmpty())
        return HomeDestination::link(redirect);
    const QString title = lowered(category.title);
    if (title == QLatin1String("buy books"))
        return HomeDestination::link(bookShopUrl());
    if (title == QLatin1String("test batch"))
        return HomeDestination::route(QStringLiteral("TestBatchCategory"));
    if (oneOf(title, { "ebook", "e-book", "e book", "ebooks", "e books" }))
        return HomeDestination::route(QStringLiteral("EbookCategory"));
    // A missing id becomes 0, which has no case here, so it ends in the empty destination like
    // other unlisted ids.
    switch (category.id.value_or(0)) {
    case 1:
        return HomeDestination::route(QStringLiteral("PaidCourses"));
    case 2:
        return HomeDestination::route(QStringLiteral("FreeAllCourses"));
    case 3:
        return HomeDestination::route(QStringLiteral("TestCategory"));
    case 4:
        return HomeDestination::route(QStringLiteral("FreeTestCategory"));
    case 5:
        return HomeDestination::link(webSitePage(QStringLiteral("/study-materials/")));
    case 6:
        return HomeDestination::route(QStringLiteral("TestBatchCategory"));
    case 7:
        return HomeDestination::link(webSitePage(QStringLiteral("/jobs")));
    case 8:
        return HomeDestination::link(webSitePage(QStringLiteral("/student-reviews")));
    case 9:
        return HomeDestination::route(QStringLiteral("EbookCategory"));
    case 11:
        return HomeDestination::link(bookShopUrl());
    default:
        return {};
    }
}

// An id of at least 1 opens that item; a missing, zero or negative one falls back to the list for
// its type. "test_series" with 42 opens TestSeriesDetails, without an id TestCategory. The type is
// trimmed but has to match in case, and an unknown type leads nowhere.
HomeDestination destinationFor(
    const std::optional<qint64> &linkId, const std::optional<QString> &linkType, const std::optional<QString> &linkUrl)
{
    const qint64 id = linkId.value_or(0);
    const QString type = textOf(linkType).trimmed();
    const QVariantMap byId = PackageDetailsInputs::byId(id).toArguments();
    if (type == QLatin1String("video_course"))
        return id >= 1 ? HomeDestination::route(QStringLiteral("DetailsCourses"), byId)
                       : HomeDestination::route(QStringLiteral("PaidCourses"));
    if (type == QLatin1String("test_series"))
        return id >= 1 ? HomeDestination::route(
                             QStringLiteral("TestSeriesDetails"), TestSeriesDetailsArguments { id, std::nullopt, false }.toArguments())
                       : HomeDestination::route(QStringLiteral("TestCategory"));
    if (type == QLatin1String("test_batch"))
        return id >= 1 ? HomeDestination::route(QStringLiteral("DetailsTestBatch"), byId)
                       : HomeDestination::route(QStringLiteral("TestBatchCategory"));
    // The id plays no part here: only the link counts, and a blank one gives the empty
    // destination.
    if (type == QLatin1String("external")) {
        const QString url = textOf(linkUrl).trimmed();
        return url.isEmpty() ? HomeDestination {} : HomeDestination::link(url);
    }
    return {};
}

// Merges the three lists into one order by sequence. Each entry holds a kind and an index into
// that kind's original list, so the result is valid only as long as those lists keep their order
// and contents.
QList<HomeRailRef> railOrder(const QList<home_model::VideoPackage> &videos, const QList<TestPackage> &tests,
    const QList<home_model::VideoPackage> &batches)
{
    struct Record {
        qint64 sequence;
        HomeRailRef ref;
    };
    QList<Record> records;
    const auto collect = [&records](const QList<home_model::VideoPackage> &groups, HomeCourseKind kind) {
        for (int i = 0; i < groups.size(); ++i) {
            const auto &group = groups.at(i);
            // Groups without a showCase text or without rows get no rail. The index still counts
            // them, so it stays correct for the unfiltered list.
            if (textOf(group.showCase).isEmpty() || !group.videoPackage || group.videoPackage->isEmpty())
                continue;
            records.append({ group.sequence, { kind, i } });
        }
    };
    collect(videos, HomeCourseKind::video);
    for (int i = 0; i < tests.size(); ++i) {
        const TestPackage &group = tests.at(i);
        if (textOf(group.showCase).isEmpty() || !group.testPackage || group.testPackage->isEmpty())
            continue;
        records.append({ group.sequence, { HomeCourseKind::test, i } });
    }
    collect(batches, HomeCourseKind::batch);
    // The stable sort settles ties by the order of collection: videos, then tests, then batches.
    // Videos with 2 and 5, a test with 2 and a batch with 1 come out as batch, first video, test,
    // second video.
    std::stable_sort(
        records.begin(), records.end(), [](const Record &a, const Record &b) { return a.sequence < b.sequence; });
    QList<HomeRailRef> order;
    for (const Record &record : records)
        order.append(record.ref);
    return order;
}

HomeCardData videoCard(const VideoPackageList &row)
{
    HomeCardData card;
    card.kind = HomeCourseKind::video;
    card.title = textOf(row.title);
    card.imageUrl = textOf(row.image);
    card.rating = textOf(row.avgRating);
    card.reviewCount = row.totalReview;
    card.videoCount = row.totalAssignVideo.value_or(0);
    card.pdfCount = row.totalPdf;
    card.price = textOf(row.price);
    card.offerPrice = textOf(row.offerPrice);
    // A missing flag hides the price here, while testCard() reads a missing flag as 1 and shows
    // it.
    card.showPrice = row.showPrice.value_or(0) == 1;
    card.purchased = row.purchaseOrNot.value_or(false);
    card.restricted = row.purchaseRestricted;
    return card;
}

HomeCardData testCard(const TestPackageList &row)
{
    HomeCardData card;
    card.kind = HomeCourseKind::test;
    card.title = textOf(row.title);
    card.imageUrl = textOf(row.image);
    card.rating = textOf(row.avgRating);
    card.reviewCount = row.totalReview;
    card.testCount = row.totalAssignTest.value_or(0);
    card.pdfCount = row.totalPdf;
    card.price = textOf(row.price);
    card.offerPrice = textOf(row.offerPrice);
    card.showPrice = row.showPrice.value_or(1) == 1;
    card.purchased = row.purchaseOrNot.value_or(false);
    card.restricted = row.purchaseRestricted;
    return card;
}

// Batches arrive in the same row type as videos, so the video mapping is reused and only the kind
// is replaced.
HomeCardData batchCard(const VideoPackageList &row)
{
    HomeCardData card = videoCard(row);
    card.kind = HomeCourseKind::batch;
    return card;
}

namespace {
// What a video or batch card hands its details screen: the card's own texts, bought or not.
PackageDetailsInputs cardDetails(const VideoPackageList &row)
{
    // Holds only what both details screens receive. The video and batch destinations add their own
    // fields before turning this into route arguments.
    PackageDetailsInputs details;
    details.id = row.id.value_or(0);
    details.title = textOf(row.title);
    details.image = textOf(row.image);
    details.price = textOf(row.price);
    details.offerPrice = textOf(row.offerPrice);
    details.desc = textOf(row.desc);
    details.purchased = row.purchaseOrNot.value_or(false);
    details.videoCount = row.totalAssignVideo.value_or(0);
    details.showPrice = row.showPrice.value_or(0);
    return details;
}
} // namespace

HomeDestination videoCardDestination(const VideoPackageList &row)
{
    PackageDetailsInputs details = cardDetails(row);
    details.pdfCount = row.totalPdf;
    details.purchaseRestricted = row.purchaseRestricted;
    details.restrictionMessage = row.purchaseRestrictionMessage;
    return HomeDestination::route(QStringLiteral("DetailsCourses"), details.toArguments());
}

// Passes on the id and none of the card's texts, unlike the video and batch destinations.
HomeDestination testCardDestination(const TestPackageList &row)
{
    return HomeDestination::route(
        QStringLiteral("TestSeriesDetails"), TestSeriesDetailsArguments { row.id.value_or(0), std::nullopt, false }.toArguments());
}

HomeDestination batchCardDestination(const VideoPackageList &row)
{
    PackageDetailsInputs details = cardDetails(row);
    details.shortDesc = textOf(row.shortDesc);
    return HomeDestination::route(QStringLiteral("DetailsTestBatch"), details.toArguments());
}

// Blank text counts as missing, and so does the word "null" in any case, so neither raises the
// completion percentage.
bool hasProfileValue(const std::optional<QString> &text)
{
    if (!text)
        return false;
    const QString trimmed = text->trimmed();
    return !trimmed.isEmpty() && trimmed.compare(QLatin1String("null"), Qt::CaseInsensitive) != 0;
}

// With only the photo and address missing, 3 of 5 are present: the percentage is 60 and the text
// "Add your photo and address". A complete profile gives no reminder.
std::optional<HomeReminder> profileReminder(const Profile &profile)
{
    // Holds pointers into the profile, which is fine because the list doesn't outlive the call.
    const QList<std::pair<const std::optional<QString> *, QString>> fields {
        { &profile.name, QStringLiteral("name") }, { &profile.email, QStringLiteral("email") },
        { &profile.mobile, QStringLiteral("mobile number") }, { &profile.profile, QStringLiteral("photo") },
        { &profile.address, QStringLiteral("address") } };
    QStringList missing;
    for (const auto &[value, label] : fields) {
        if (!hasProfileValue(*value))
            missing.append(label);
    }
    const int present = int(fields.size() - missing.size());
    // The divisor has to match the number of fields above. Were a sixth added without changing it,
    // five filled fields would already count as 100. Being a double, it also prevents integer
    // division.
    const int percent = int(std::lround(present / 5.0 * 100));
    if (percent >= 100)
        return std::nullopt;
    // Below 100 percent at least one field is missing, so last() has an element to return.
    QString list = missing.last();
    if (missing.size() > 1)
        list = missing.mid(0, missing.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + missing.last();
    return HomeReminder { percent, QStringLiteral("Add your ") + list };
}

// Trailing slashes are removed from the base, so the path must bring its own leading slash.
QString webSitePage(const QString &path)
{
    QString base = QStringLiteral(KESTOVAR_WEB_SITE_URL);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + path;
}

QString bookShopUrl()
{
    return QStringLiteral(KESTOVAR_BOOK_SHOP_URL);
}

QString connectivityHost()
{
    // A development override names a loopback host only, as every outside-host override does.
    const QString configured = qEnvironmentVariable("KESTOVAR_CONNECTIVITY_HOST").trimmed();
    // A blank variable counts as unset and is passed over silently; another rejected value is
    // logged. Both end with the built-in host.
    if (!configured.isEmpty() && isLoopbackHost(configured))
        return configured;
    if (!configured.isEmpty())
        qDebug().noquote() << "[Connectivity] KESTOVAR_CONNECTIVITY_HOST ignored: a loopback host only";
    return QStringLiteral(KESTOVAR_CONNECTIVITY_HOST);
}

} // namespace HomeRules
