/*
 * Turns a purchase record, together with the lesson counts kept on the device, into what the
 * purchase screen shows: item counts, percent done, validity chip, button text and tab. The counts
 * feed _getProgress, and that percentage in turn drives the status filter and the choice of the
 * continue strip. Figures in the record come first; the device's counts fill in where it has none.
 * _loadLocalProgress gathers those counts into a map keyed by test_video_id, which the caller
 * keeps and passes back in, so nothing is remembered here between calls.
 */
#include "app/screen/purchases_course_list/purchase_rules.h"

#include "app/screen/paid_courses/learn_widgets.h"
#include "app/services/video_progress_service.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "platform/json/json.h"

#include <algorithm>

namespace PurchaseRules {

namespace {

// Kinds are compared with these texts exactly, case included; a purchase with any other kind
// belongs to no tab.
const QString kVideoPackage = QStringLiteral("Video Package");
const QString kTestPackage = QStringLiteral("Test Package");
const QString kTestBatch = QStringLiteral("Test Batch");
const QString kEbook = QStringLiteral("Ebook");

QString typeOf(const PurchasesModel &purchase)
{
    return purchase.purchase_type.value_or(QString());
}

// Keeps a negative count from lowering a sum: 5, -2 and a missing value add up to 5.
qint64 positive(const std::optional<qint64> &value)
{
    return std::max<qint64>(0, value.value_or(0));
}

std::optional<LocalCount> localOf(const PurchasesModel &purchase, const LocalCounts &localCounts)
{
    // A missing id looks up 0, a key _loadLocalProgress does not insert, so such a purchase has no
    // local count.
    const auto found = localCounts.constFind(purchase.test_video_id.value_or(0));
    if (found == localCounts.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace

QString _typeLabel(const std::optional<QString> &purchaseType)
{
    const QString type = purchaseType.value_or(QString());
    if (type == kTestBatch)
        return QStringLiteral("Test batch");
    if (type == kTestPackage)
        return QStringLiteral("Test series");
    if (type == kEbook)
        return QStringLiteral("E-book");
    // Any other kind, a missing one included, is labelled as a video course.
    return QStringLiteral("Video course");
}

int _totalCount(const PurchasesModel &purchase, const LocalCounts &localCounts)
{
    const QString type = typeOf(purchase);
    const qint64 videos = purchase.total_assign_video.value_or(0);
    const qint64 tests = purchase.total_assign_test.value_or(0);
    const qint64 pdfs = purchase.total_assign_pdf.value_or(0);
    // The count of the purchase's own kind wins over total_items: a Video Package with 12 videos
    // and total_items 20 gives 12. A missing or zero count falls through to the sums below. A test
    // batch is counted by its videos.
    if ((type == kVideoPackage || type == kTestBatch) && videos > 0)
        return int(videos);
    if (type == kTestPackage && tests > 0)
        return int(tests);
    if (type == kEbook && pdfs > 0)
        return int(pdfs);
    // total_items replaces the sum whenever it is present, even as 0; the device's total is then
    // the next choice.
    const qint64 t = purchase.total_items ? *purchase.total_items : positive(purchase.total_assign_video)
            + positive(purchase.total_assign_test) + positive(purchase.total_assign_pdf);
    if (t > 0)
        return int(t);
    if (const auto local = localOf(purchase, localCounts))
        return local->total;
    return 0;
}

int _completedCount(const PurchasesModel &purchase, const LocalCounts &localCounts)
{
    // A completed count in the record wins even when it is 0; the device's count serves only when
    // the field is missing.
    if (purchase.completed_items)
        return int(*purchase.completed_items);
    if (const auto local = localOf(purchase, localCounts))
        return local->completed;
    return 0;
}

namespace {

int clampedDone(const PurchasesModel &purchase, const LocalCounts &localCounts, int total)
{
    // The total must not be negative, since std::clamp needs its lower bound no greater than its
    // upper; both callers check it first. 12 completed of 10 becomes 10.
    return std::clamp(_completedCount(purchase, localCounts), 0, total);
}

} // namespace

double _getProgress(const PurchasesModel &purchase, const LocalCounts &localCounts)
{
    // With a total, 3 of 10 gives 30.0, and a full count gives exactly 100.0 because total / total
    // is 1.0, so the >= 100 tests elsewhere hold without a tolerance.
    const int total = _totalCount(purchase, localCounts);
    if (total >= 1)
        return double(clampedDone(purchase, localCounts, total)) / double(total) * 100.0;
    return purchase.progress.value_or(0.0);
}

QString _progressText(const PurchasesModel &purchase, const LocalCounts &localCounts)
{
    const int total = _totalCount(purchase, localCounts);
    if (total <= 0)
        return QStringLiteral("Progress");
    const QString type = typeOf(purchase);
    // Test batches take the videos wording because _totalCount counts their videos.
    const QString noun = type == kTestPackage ? QStringLiteral(" tests completed")
        : type == kEbook                      ? QStringLiteral(" files completed")
                                              : QStringLiteral(" videos completed");
    return QStringLiteral("%1/%2").arg(clampedDone(purchase, localCounts, total)).arg(total) + noun;
}

bool _matchesStatusFilter(const PurchasesModel &purchase, int statusFilter, const LocalCounts &localCounts)
{
    const double p = _getProgress(purchase, localCounts);
    // The three ranges meet without overlapping: 0 is not started, 0.5 and 99.9 are in progress,
    // 100 is completed. Any other filter value lets the purchase through.
    switch (statusFilter) {
    case inProgress:
        return p > 0 && p < 100;
    case notStarted:
        return p <= 0;
    case completed:
        return p >= 100;
    default:
        return true;
    }
}

std::optional<qint64> _actualDaysLeft(const PurchasesModel &purchase, const QDate &today)
{
    // A missing date is read as empty text, which _parseDate answers with nothing, so it takes the
    // same path as an unreadable one. An expiry date of today gives 0 and yesterday's gives -1.
    const std::optional<QDate> expiry = _parseDate(purchase.expiry_date.value_or(QString()));
    if (!expiry)
        return purchase.day_diff;
    // Calendar days, so a day shortened by a clock change still counts as one.
    return today.daysTo(*expiry);
}

// The list is taken by value so that the coroutine owns the copy it loops over; the caller's list
// may change during the waits.
QCoro::Task<LocalCounts> _loadLocalProgress(QList<PurchasesModel> purchases)
{
    LocalCounts counts;
    for (const PurchasesModel &purchase : purchases) {
        const QString type = typeOf(purchase);
        if (type != kVideoPackage && type != kTestBatch)
            continue;
        const qint64 id = purchase.test_video_id.value_or(0);
        if (id == 0)
            continue;
        auto getAllForPackageTask = VideoProgressService::getAllForPackage(id);
        const QMap<qint64, Json> records = co_await std::move(getAllForPackageTask);
        // No entry is made for a package without records, so it counts as unknown rather than as 0
        // done.
        if (records.isEmpty())
            continue;
        int done = 0;
        for (const Json &record : records) {
            // A record counts as done only if it is an object whose "complete" is the boolean
            // true. Others are still part of records.size() below.
            const auto complete = record.is_object() ? record.find("complete") : record.end();
            if (record.is_object() && complete != record.end() && complete->is_boolean() && complete->get<bool>())
                ++done;
        }
        auto getStoredCourseTotalTask = VideoProgressService::getStoredCourseTotal(id);
        const qint64 stored = co_await std::move(getStoredCourseTotalTask);
        const qint64 videos = purchase.total_assign_video.value_or(0);
        // The assigned videos come first, then the stored course total, then the number of
        // records: 0 assigned, 8 stored and 5 records give 8. The done count may exceed this;
        // clampedDone limits it later.
        const qint64 total = videos >= 1 ? videos : stored >= 1 ? stored : qint64(records.size());
        counts.insert(id, LocalCount { done, int(total) });
    }
    co_return counts;
}

std::optional<DaysChipLook> daysChip(std::optional<qint64> daysLeft, const std::optional<QString> &expiryDate)
{
    if (daysLeft) {
        const qint64 days = *daysLeft;
        // The limits fall so: 0 is expired, 1 reads "1 day left", 30 still warns and 31 is ok.
        if (days <= 0)
            return DaysChipLook { QStringLiteral("Expired"), DaysKind::expired };
        const QString text = days == 1 ? QStringLiteral("1 day left") : QStringLiteral("%1 days left").arg(days);
        return DaysChipLook { text, days <= 30 ? DaysKind::warn : DaysKind::ok };
    }
    // Without a day count the date is shown as the backend wrote it; trimming only decides whether
    // there is any text.
    const QString expiry = expiryDate.value_or(QString());
    if (!expiry.trimmed().isEmpty())
        return DaysChipLook { QStringLiteral("Valid till ") + expiry, DaysKind::ok };
    return std::nullopt;
}

bool isExpired(std::optional<qint64> daysLeft)
{
    // An unknown number of days does not count as expired.
    return daysLeft && *daysLeft <= 0;
}

bool isEbook(const PurchasesModel &purchase)
{
    return typeOf(purchase) == kEbook;
}

QString callToAction(bool expired, bool ebook, double progress)
{
    // The order decides: an expired course at 100 percent says "Renew", and an e-book's progress
    // is not looked at.
    if (expired)
        return QStringLiteral("Renew");
    if (ebook)
        return QStringLiteral("Open files");
    if (progress >= 100)
        return QStringLiteral("Review");
    if (progress > 0)
        return QStringLiteral("Continue");
    return QStringLiteral("Start");
}

bool inTab(const PurchasesModel &purchase, int tab)
{
    const QString type = typeOf(purchase);
    switch (tab) {
    case 0:
        return type == kVideoPackage;
    case 1:
        return type == kTestPackage || type == kTestBatch;
    case 2:
        return type == kEbook;
    default:
        return false;
    }
}

int _countForTab(const QList<PurchasesModel> &purchases, int tab)
{
    return int(std::count_if(
        purchases.cbegin(), purchases.cend(), [tab](const PurchasesModel &p) { return inTab(p, tab); }));
}

QList<PurchasesModel> _getFilteredList(const QList<PurchasesModel> &purchases, int tab, const QString &search,
    int statusFilter, const LocalCounts &localCounts)
{
    // Both sides are lowercased, so case does not matter, and a search of blanks alone lets
    // everything through.
    const QString query = search.trimmed().toLower();
    QList<PurchasesModel> kept;
    for (const PurchasesModel &purchase : purchases) {
        if (!inTab(purchase, tab))
            continue;
        // The kind searched is the record's own text, so "package" finds a Test Package whose
        // title lacks the word.
        if (!query.isEmpty() && !purchase.title.value_or(QString()).toLower().contains(query)
            && !typeOf(purchase).toLower().contains(query))
            continue;
        if (statusFilter != all && !_matchesStatusFilter(purchase, statusFilter, localCounts))
            continue;
        kept.append(purchase);
    }
    return kept;
}

std::optional<qsizetype> continueCandidate(const QList<PurchasesModel> &purchases, const LocalCounts &localCounts)
{
    // Percentages of 100, 0 and 40 give index 2; 100 and 0 give index 0, as nothing is in
    // progress. E-books are passed over. The index refers to the list given and holds only while
    // that list is unchanged.
    std::optional<qsizetype> first;
    for (qsizetype i = 0; i < purchases.size(); ++i) {
        const QString type = typeOf(purchases.at(i));
        if (type != kVideoPackage && type != kTestBatch && type != kTestPackage)
            continue;
        const double p = _getProgress(purchases.at(i), localCounts);
        if (p > 0 && p < 100)
            return i;
        if (!first)
            first = i;
    }
    return first;
}

QString libraryText(qsizetype count)
{
    return QStringLiteral("%1 item%2 in your library").arg(count).arg(count == 1 ? "" : "s");
}

QColor cardInk(const QWidget *context)
{
    return AppColor::isDark(context) ? PhonePalette::brandLight : LearnColors::navyAction;
}

} // namespace PurchaseRules
