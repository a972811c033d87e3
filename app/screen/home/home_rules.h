#pragma once

#include "app/models/home/home_model.h"
#include "app/models/other/profilemodel.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

enum class HomeCourseKind { video, test, batch };

// Where a tap on the home feed leads: a page by route name, a web link, or nowhere.
struct HomeDestination {
    enum class Kind { none, route, link };
    Kind kind = Kind::none;
    QString name; // route name
    QVariantMap arguments;
    QString url; // link

    static HomeDestination route(const QString &name, const QVariantMap &arguments = {});
    static HomeDestination link(const QString &url);
    bool operator==(const HomeDestination &other) const = default;
};

// What a course card shows.
struct HomeCardData {
    HomeCourseKind kind = HomeCourseKind::video;
    QString title;
    QString imageUrl;
    QString rating;
    qint64 reviewCount = 0;
    qint64 videoCount = 0;
    qint64 testCount = 0;
    qint64 pdfCount = 0;
    QString price;
    QString offerPrice;
    bool showPrice = false;
    bool purchased = false;
    bool restricted = false;
};

// The parts of a price row: the amount shown, the struck list price (empty: none), the discount.
struct HomePriceParts {
    QString shown;
    QString struck;
    int discount = 0;
    bool operator==(const HomePriceParts &other) const = default;
};

// The profile-completion reminder: how complete the profile is and what to add.
struct HomeReminder {
    int percent = 0;
    QString line;
    bool operator==(const HomeReminder &other) const = default;
};

// One rail of the feed in feed order: which list it comes from and its place there.
struct HomeRailRef {
    HomeCourseKind kind;
    int index;
    bool operator==(const HomeRailRef &other) const = default;
};

// The decisions of the phone home, apart from its widgets.
namespace HomeRules {

// An amount rounded to whole rupees with Indian digit grouping, without the sign (1,23,456).
QString formatAmount(double amount);
// A price text trimmed and read as a number; 0 when it is not one.
double priceValue(const QString &text);
HomePriceParts priceParts(const QString &price, const QString &offerPrice);
// The rating shown on a card (one decimal), none when it is not above 0.
std::optional<QString> cardRating(const QString &rating);
// The badge of a card.
QString badgeText(HomeCourseKind kind, bool purchased);

// The width of a course card on a screen that wide.
double cardWidth(double screenWidth);
// The banner shape from a decoded first image; none when the size is unknown.
std::optional<double> bannerRatio(int width, int height);
// Whether the banner's first image is measured at all.
bool measuresBanner(const QString &firstImage);

bool isCommunityCategory(const HomePageCategory &category);
bool isSocialCategory(const HomePageCategory &category);
// The categories that get a tile (community ones never do), and whether "Kestovar Social" is added.
QList<HomePageCategory> visibleCategories(const QList<HomePageCategory> &categories);
bool addsSocialTile(const QList<HomePageCategory> &visible);
int gridColumns(double screenWidth, std::optional<int> columns);
double tileRatio(int columns);

// The library slug of an app://library/<slug> link or of a library page on the backend's own site.
std::optional<QString> contentLibrarySlug(const QString &url, const QString &backendHost);
HomeDestination categoryDestination(const HomePageCategory &category, const QString &backendHost);
// A banner's or the pop-up's destination: the type is compared exactly.
HomeDestination destinationFor(
    const std::optional<qint64> &linkId, const std::optional<QString> &linkType, const std::optional<QString> &linkUrl);

// The rails of the feed: non-empty groups with a title, by sequence, ties in collection order.
QList<HomeRailRef> railOrder(const QList<home_model::VideoPackage> &videos, const QList<TestPackage> &tests,
    const QList<home_model::VideoPackage> &batches);

HomeCardData videoCard(const VideoPackageList &row);
HomeCardData testCard(const TestPackageList &row);
HomeCardData batchCard(const VideoPackageList &row);
HomeDestination videoCardDestination(const VideoPackageList &row);
HomeDestination testCardDestination(const TestPackageList &row);
HomeDestination batchCardDestination(const VideoPackageList &row);

bool hasProfileValue(const std::optional<QString> &text);
// None when the profile is complete.
std::optional<HomeReminder> profileReminder(const Profile &profile);

// The academy's web site page at a path, and its book shop (deployment settings).
QString webSitePage(const QString &path);
QString bookShopUrl();
// The host name the connectivity check resolves (the environment may name another one).
QString connectivityHost();

} // namespace HomeRules
