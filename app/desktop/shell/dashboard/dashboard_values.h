#pragma once

#include "app/models/home/home_model.h"
#include "app/models/purchase/purchasesmodel.h"

#include <QList>
#include <QString>

#include <optional>

// The values the dashboard derives from the controllers at every rebuild, and its layout sums.
namespace DesktopDashboard {

// The page is wide (hero and side column in one row) from this width on.
inline constexpr qreal wideWidth = 1040;
// A showcase rail takes at most this many packages.
inline constexpr int railPackageLimit = 8;

bool isWide(qreal pageWidth);

// Columns of a responsive row: as many items of the minimum width as fit with 16 px gaps, 1 to count;
// more than two columns only when every line is full.
int responsiveColumns(qreal width, int count, qreal minItemWidth = 230);
qreal responsiveItemWidth(qreal width, int columns);

// done / total as a whole percentage, halves away from zero; 0 without a total. Not clamped.
int progressPercent(qint64 done, qint64 total);

// The first word of a profile name; empty for none.
QString firstName(const std::optional<QString> &name);

// The announcement's text as the notice card shows it: its words without the HTML the backend writes
// in it; empty without an announcement.
QString noticeText(const std::optional<Announcement> &announcement);


// The first review with a non-blank text.
std::optional<int> featuredReviewIndex(const QList<StudentReview> &reviews);

// The filled stars of a rating (0 to 5).
int filledStars(qint64 rating);

// "Video course · 3 of 10 done", or "Video course · not started yet" without items.
QString progressText(const PurchasesModel &purchase);
// The kind and the video, PDF and test counts of a purchase, joined by " · ".
QString purchaseDetailsLine(const PurchasesModel &purchase);
// The right-hand column of a course row: "40%" over "4 of 10" (or "Not started").
QString rowPercentText(const PurchasesModel &purchase);
QString rowCountText(const PurchasesModel &purchase);

// What the dashboard reads off the purchases.
struct CourseSummary {
    // The first purchases but e-books, in order, as many as the dashboard lists (a student can own
    // thousands: the summary copies only what is shown).
    QList<PurchasesModel> firstCourses;
    qsizetype courseCount = 0; // every purchase but e-books
    // The course to resume: the first one not complete, else the first; none without courses.
    std::optional<PurchasesModel> resume;
    int ebookCount = 0;
    qint64 done = 0;
    qint64 total = 0;

    int percent() const { return progressPercent(done, total); }
    bool hasProgress() const { return total > 0; }
    // done / total for the ring; 0 without a total.
    qreal fraction() const { return total < 1 ? 0.0 : qreal(done) / qreal(total); }

    static CourseSummary of(const QList<PurchasesModel> &purchases, int listed = 5);
};

// One showcase rail: which feed list it comes from and where in it.
struct RailPlan {
    enum class Kind { tests, videos, batches };
    Kind kind = Kind::tests;
    int group = 0; // index in its feed list
    QString title;
    qint64 sequence = 0;
    int count = 0; // packages shown, at most railPackageLimit

    bool operator==(const RailPlan &other) const = default;
};

// The shown rails in order: by sequence, ties as recorded (test showcases, video showcases, then
// test-batch groups, each in feed order). Unnamed and empty groups are left out.
QList<RailPlan> planRails(const QList<TestPackage> &tests, const QList<home_model::VideoPackage> &videos,
    const QList<home_model::VideoPackage> &batches);

} // namespace DesktopDashboard
