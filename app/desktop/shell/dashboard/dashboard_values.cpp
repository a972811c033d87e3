/*
 * Turns purchases, reviews and home lists into the numbers, texts and order a dashboard shows. The
 * functions work from their arguments and keep no results between calls. Missing counts are read
 * as 0, so a purchase without numbers gets the "not started" wording. CourseSummary::of gathers
 * its figures in one walk over the purchases, while planRails first records the groups worth
 * showing and then sorts them.
 */
#include "dashboard_values.h"

#include "app/desktop/shell/package_cards.h"
#include "app/desktop/shell/components/catalog_values.h"
#include "app/desktop/shell/components/purchase_routing.h"
#include "app/desktop/shell/components/shell_page_components.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace DesktopDashboard {

namespace {

// Shared by the column count and the item width, which must use the same gap for a row to fill its
// width exactly.
constexpr qreal rowGap = 16;

qint64 count(const std::optional<qint64> &value)
{
    return value.value_or(0);
}

} // namespace

bool isWide(qreal pageWidth)
{
    return pageWidth >= wideWidth;
}

int responsiveColumns(qreal width, int count, qreal minItemWidth)
{
    if (count < 1)
        return 1;
    // N columns need only N - 1 gaps, so one gap is added to the width before dividing. At width
    // 900 and minimum 200 this is 916 / 216, so 4 columns; 8 items keep them, while 5 or 6 fall
    // back to 2.
    int columns = int(std::floor((width + rowGap) / (minItemWidth + rowGap)));
    // The clamp needs an upper bound of at least 1, which the early return for an empty count
    // ensures.
    columns = std::clamp(columns, 1, count);
    // Three tiles over one would leave a lonely tile: fall back to two even columns.
    if (columns > 2 && count % columns != 0)
        columns = 2;
    return columns;
}

qreal responsiveItemWidth(qreal width, int columns)
{
    // Expects at least one column. Width 900 in 4 columns gives (900 - 48) / 4 = 213.
    return (width - (columns - 1) * rowGap) / columns;
}

// Halves round up, so 1 of 8 is 12.5 and gives 13. The result is not capped: more done than the
// total gives over 100.
int progressPercent(qint64 done, qint64 total)
{
    if (total < 1)
        return 0;
    // A quotient ending in .5 is exact in binary, so llround sees the true half.
    return int(std::llround(double(done) * 100.0 / double(total)));
}

QString noticeText(const std::optional<Announcement> &announcement)
{
    return announcement ? DesktopCatalog::plainText(announcement->name.value_or(QString())) : QString();
}

QString firstName(const std::optional<QString> &name)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    const QString trimmed = name.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return QString();
    // Any run of white space separates names, tabs included: " Mary  Ann " gives "Mary".
    return trimmed.split(whiteSpace, Qt::SkipEmptyParts).value(0);
}

namespace {

bool isComplete(const PurchasesModel &course)
{
    // Goes by the progress field, not by completed against total items.
    return ShellPage::normalizeProgress(course.progress) >= 1;
}

} // namespace

// The index is a place in the full list, with blank reviews counted; there is none when every
// review is blank.
std::optional<int> featuredReviewIndex(const QList<StudentReview> &reviews)
{
    for (int i = 0; i < reviews.size(); ++i) {
        if (!reviews[i].review.value_or(QString()).trimmed().isEmpty())
            return i;
    }
    return std::nullopt;
}

int filledStars(qint64 rating)
{
    // Clamped while still 64 bits wide, so a huge rating cannot wrap when narrowed to int.
    return int(std::clamp<qint64>(rating, 0, 5));
}

QString progressText(const PurchasesModel &purchase)
{
    const QString kind = ShellPage::purchaseKindLabel(purchase.purchase_type);
    const qint64 total = count(purchase.total_items);
    // The total decides the wording: 0 completed of 12 reads "0 of 12 done", and only a missing or
    // zero total reads as not started.
    if (total > 0)
        return kind + QStringLiteral(" · %1 of %2 done").arg(count(purchase.completed_items)).arg(total);
    return kind + QStringLiteral(" · not started yet");
}

QString purchaseDetailsLine(const PurchasesModel &purchase)
{
    QStringList parts { ShellPage::purchaseKindLabel(purchase.purchase_type) };
    // A count above 0 proves the value is present, so reading it directly is allowed here and in
    // the two checks below.
    if (count(purchase.total_assign_video) > 0)
        parts << QString::number(*purchase.total_assign_video) + QStringLiteral(" videos");
    if (count(purchase.total_assign_pdf) > 0)
        parts << QString::number(*purchase.total_assign_pdf) + QStringLiteral(" PDFs");
    if (count(purchase.total_assign_test) > 0)
        parts << QString::number(*purchase.total_assign_test) + QStringLiteral(" tests");
    return parts.join(QStringLiteral(" · "));
}

QString rowPercentText(const PurchasesModel &purchase)
{
    // Taken from the progress field, whereas rowCountText uses the item counts, so the two texts
    // need not match.
    const qreal fraction = ShellPage::normalizeProgress(purchase.progress);
    return QString::number(std::lround(fraction * 100)) + QLatin1Char('%');
}

QString rowCountText(const PurchasesModel &purchase)
{
    const qint64 total = count(purchase.total_items);
    if (total < 1)
        return QStringLiteral("Not started");
    return QStringLiteral("%1 of %2").arg(count(purchase.completed_items)).arg(total);
}

CourseSummary CourseSummary::of(const QList<PurchasesModel> &purchases, int listed)
{
    CourseSummary summary;
    // These point into the caller's list, which does not change during the walk; only the chosen
    // purchase is copied at the end.
    const PurchasesModel *firstCourse = nullptr;
    const PurchasesModel *firstUnfinished = nullptr;
    for (const PurchasesModel &purchase : purchases) {
        // E-books are only counted: they are not listed, add nothing to the totals and are not
        // offered to resume.
        if (purchase.purchase_type == DesktopPurchaseRouting::ebook) {
            ++summary.ebookCount;
            continue;
        }
        if (summary.firstCourses.size() < listed)
            summary.firstCourses << purchase;
        if (!firstCourse)
            firstCourse = &purchase;
        if (!firstUnfinished && !isComplete(purchase))
            firstUnfinished = &purchase;
        ++summary.courseCount;
        summary.done += count(purchase.completed_items);
        summary.total += count(purchase.total_items);
    }
    // When every course is complete the first one is offered again; without courses resume stays
    // as constructed.
    if (const PurchasesModel *resume = firstUnfinished ? firstUnfinished : firstCourse)
        summary.resume = *resume;
    return summary;
}

QList<RailPlan> planRails(const QList<TestPackage> &tests, const QList<home_model::VideoPackage> &videos,
    const QList<home_model::VideoPackage> &batches)
{
    QList<RailPlan> plans;
    auto record = [&plans](RailPlan::Kind kind, int group, const std::optional<QString> &showCase, qint64 sequence,
                      qsizetype packages) {
        if (!ShellPage::isShownShowcase(showCase) || packages < 1)
            return;
        // A plan keeps the kind and the group's index, not the packages, so it must be read
        // against the same lists. Reading showCase relies on the check above having turned down a
        // missing one.
        plans << RailPlan { kind, group, showCase->trimmed(), sequence, int(std::min<qsizetype>(packages, railPackageLimit)) };
    };
    // The order of these three loops settles equal sequences: tests come before videos, and videos
    // before batches.
    for (int i = 0; i < tests.size(); ++i)
        record(RailPlan::Kind::tests, i, tests[i].showCase, tests[i].sequence,
            tests[i].testPackage ? tests[i].testPackage->size() : 0);
    for (int i = 0; i < videos.size(); ++i)
        record(RailPlan::Kind::videos, i, videos[i].showCase, videos[i].sequence,
            videos[i].videoPackage ? videos[i].videoPackage->size() : 0);
    for (int i = 0; i < batches.size(); ++i)
        record(RailPlan::Kind::batches, i, batches[i].showCase, batches[i].sequence,
            batches[i].videoPackage ? batches[i].videoPackage->size() : 0);
    // Recorded order breaks the ties.
    std::stable_sort(plans.begin(), plans.end(),
        [](const RailPlan &a, const RailPlan &b) { return a.sequence < b.sequence; });
    return plans;
}

} // namespace DesktopDashboard
