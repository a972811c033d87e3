#include "package_cards.h"

#include "app/desktop/shell/catalog_values.h"
#include "app/desktop/shell/purchase_routing.h"
#include "app/desktop/shell/shell_glyphs.h"

namespace ShellPage {

namespace {

void addCount(PackageCardSpec &spec, ShellGlyph glyph, std::optional<qint64> count, const char *unit)
{
    if (count.value_or(0) > 0)
        spec.meta.append({ shellIcon(glyph), QString::number(*count) + QLatin1String(unit) });
}

} // namespace

PackageCardSpec videoPackageCardSpec(
    const VideoPackageList &package, std::function<void()> onTap, bool free, const std::optional<QString> &tag)
{
    PackageCardSpec spec;
    spec.title = package.title.value_or(QStringLiteral("Video course"));
    spec.imageUrl = package.image.value_or(QString());
    spec.fallbackIcon = shellIcon(ShellGlyph::video);
    addCount(spec, ShellGlyph::video, package.totalAssignVideo, " videos");
    addCount(spec, ShellGlyph::pdf, package.totalPdf, " PDFs");
    spec.tag = tag ? *tag : DesktopCatalog::cleanCategoryName(package.categoryName, QString());
    spec.locked = !free && package.purchaseOrNot != true;
    spec.free = free;
    spec.rating = package.avgRating;
    spec.reviewCount = int(package.totalReview);
    spec.actionLabel = free ? QStringLiteral("Start free") : QStringLiteral("Open course");
    spec.onTap = std::move(onTap);
    return spec;
}

PackageCardSpec testPackageCardSpec(const TestPackageList &package, std::function<void()> onTap, const QString &action,
    bool free, const std::optional<QString> &tag)
{
    PackageCardSpec spec;
    spec.title = package.title.value_or(QStringLiteral("Test series"));
    spec.imageUrl = package.image.value_or(QString());
    spec.fallbackIcon = shellIcon(ShellGlyph::tests);
    addCount(spec, ShellGlyph::tests, package.totalAssignTest, " tests");
    addCount(spec, ShellGlyph::pdf, package.totalPdf, " PDFs");
    spec.tag = tag ? *tag : DesktopCatalog::cleanCategoryName(package.categoryName, QString());
    spec.locked = !free && package.purchaseOrNot != true;
    spec.free = free;
    spec.rating = package.avgRating;
    spec.reviewCount = int(package.totalReview);
    spec.actionLabel = action;
    spec.onTap = std::move(onTap);
    return spec;
}

PackageCardSpec testBatchPackageCardSpec(const VideoPackageList &package, std::function<void()> onTap)
{
    PackageCardSpec spec = videoPackageCardSpec(package, std::move(onTap));
    spec.title = package.title.value_or(QStringLiteral("Test batch"));
    spec.fallbackIcon = shellIcon(ShellGlyph::layers);
    spec.actionLabel = QStringLiteral("Open batch");
    return spec;
}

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
    const QString trimmed = name.value_or(QString()).trimmed();
    return !trimmed.isEmpty() && trimmed.toLower() != QLatin1String("null");
}

QString purchaseKindLabel(const std::optional<QString> &purchaseType)
{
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
