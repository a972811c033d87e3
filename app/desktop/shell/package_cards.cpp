/*
 * Turns catalogue packages into the specs that PackageCard draws, so that cards for the same kind
 * of package look alike wherever they appear. commonSpec fills what video and test cards share,
 * and the public spec functions add counts and the button text. The card functions just wrap a
 * spec in a new widget. Two small readers at the end decide which showcases are shown and name a
 * purchase's kind.
 */
#include "package_cards.h"

#include "app/desktop/shell/components/catalog_values.h"
#include "app/desktop/shell/components/purchase_routing.h"
#include "app/widget/kit/kit_icon.h"

namespace ShellPage {

namespace {

// Adds one glyph with its count, such as 12 and " videos" giving "12 videos"; the unit brings its
// own leading space. Missing, zero and negative counts add nothing, and passing that test also
// proves that count holds a value.
void addCount(PackageCardSpec &card, IconName glyph, std::optional<qint64> count, const char *unit)
{
    if (count.value_or(0) > 0)
        card.meta.append({ KitIcon(glyph), QString::number(*count) + QLatin1String(unit) });
}

// What video and test cards show alike: cover, tag, lock state and rating.
template <typename Package>
PackageCardSpec commonSpec(const Package &package, const QString &fallbackTitle, IconName icon,
    std::function<void()> onTap, bool free, const std::optional<QString> &tag)
{
    PackageCardSpec card;
    // The fallback replaces a missing title only; a title that is present but empty stays empty.
    card.title = package.title.value_or(fallbackTitle);
    card.imageUrl = package.image.value_or(QString());
    card.fallbackIcon = KitIcon(icon);
    // A tag given by the caller wins even when it is empty, which lets a caller suppress the
    // category name.
    card.tag = tag ? *tag : DesktopCatalog::cleanCategoryName(package.categoryName, QString());
    // Locked unless the package is free or known to be bought; a missing purchase flag therefore
    // locks the card.
    card.locked = !free && package.purchaseOrNot != true;
    card.free = free;
    card.rating = package.avgRating;
    card.reviewCount = int(package.totalReview);
    card.onTap = std::move(onTap);
    return card;
}

} // namespace

PackageCardSpec videoPackageCardSpec(
    const VideoPackageList &package, std::function<void()> onTap, bool free, const std::optional<QString> &tag)
{
    PackageCardSpec card
        = commonSpec(package, QStringLiteral("Video course"), IconName::videocam, std::move(onTap), free, tag);
    addCount(card, IconName::videocam, package.totalAssignVideo, " videos");
    addCount(card, IconName::pictureAsPdf, package.totalPdf, " PDFs");
    // The button text follows the free flag alone, so a locked card also says "Open course".
    card.actionLabel = free ? QStringLiteral("Start free") : QStringLiteral("Open course");
    return card;
}

PackageCardSpec testPackageCardSpec(const TestPackageList &package, std::function<void()> onTap, const QString &action,
    bool free, const std::optional<QString> &tag)
{
    PackageCardSpec card
        = commonSpec(package, QStringLiteral("Test series"), IconName::factCheck, std::move(onTap), free, tag);
    addCount(card, IconName::factCheck, package.totalAssignTest, " tests");
    addCount(card, IconName::pictureAsPdf, package.totalPdf, " PDFs");
    card.actionLabel = action;
    return card;
}

// Starts from the video spec, with its counts and lock rule, and then overrides what differs for a
// batch. Free is left at its default of false.
PackageCardSpec testBatchPackageCardSpec(const VideoPackageList &package, std::function<void()> onTap)
{
    PackageCardSpec card = videoPackageCardSpec(package, std::move(onTap));
    // Read from the package again, because the video spec has already filled a missing title with
    // "Video course".
    card.title = package.title.value_or(QStringLiteral("Test batch"));
    card.fallbackIcon = KitIcon(IconName::layers);
    card.actionLabel = QStringLiteral("Open batch");
    return card;
}

// The card is created without a parent, as in the two functions below, so the caller has to place
// it in a layout or give it an owner.
PackageCard *videoPackageCard(
    const VideoPackageList &package, std::function<void()> onTap, bool free, const std::optional<QString> &tag)
{
    return new PackageCard(videoPackageCardSpec(package, std::move(onTap), free, tag));
}

PackageCard *testPackageCard(const TestPackageList &package, std::function<void()> onTap, const QString &action,
    bool free, const std::optional<QString> &tag)
{
    return new PackageCard(testPackageCardSpec(package, std::move(onTap), action, free, tag));
}

PackageCard *testBatchPackageCard(const VideoPackageList &package, std::function<void()> onTap)
{
    return new PackageCard(testBatchPackageCardSpec(package, std::move(onTap)));
}

bool isShownShowcase(const std::optional<QString> &name)
{
    // A missing name becomes an empty one and is thus hidden, as is " Null " after trimming.
    const QString trimmed = name.value_or(QString()).trimmed();
    return !trimmed.isEmpty() && trimmed.toLower() != QLatin1String("null");
}

QString purchaseKindLabel(const std::optional<QString> &purchaseType)
{
    // The kinds are compared exactly, with case, so a type spelled otherwise ends up as "Course".
    const QString type = purchaseType.value_or(QString());
    if (type == DesktopPurchaseRouting::videoPackage)
        return QStringLiteral("Video course");
    if (type == DesktopPurchaseRouting::testPackage)
        return QStringLiteral("Test series");
    if (type == DesktopPurchaseRouting::testBatch)
        return QStringLiteral("Test batch");
    if (type == DesktopPurchaseRouting::ebook)
        return QStringLiteral("Ebook");
    return QStringLiteral("Course");
}

} // namespace ShellPage
