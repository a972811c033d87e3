#pragma once

#include "app/models/purchase/purchasesmodel.h"
#include "app/screen/profile/account_list_widgets.h"
#include "app/screen/purchases_course_list/purchase_dates.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// How the My Purchase screen judges one purchase: item counts, progress, the status filter, days of
// validity left, the card's chip and call to action, and the tabs. Nothing here draws.
namespace PurchaseRules {

// Lessons the device has recorded for a package: completed and total.
struct LocalCount {
    int completed = 0;
    int total = 0;
    bool operator==(const LocalCount &) const = default;
};
using LocalCounts = QHash<qint64, LocalCount>;

enum StatusFilter { all = 0, inProgress = 1, notStarted = 2, completed = 3 };

// "Video course", "Test series", "Test batch" or "E-book".
QString _typeLabel(const std::optional<QString> &purchaseType);
// The number of items the purchase holds (0 when none can be found).
int _totalCount(const PurchasesModel &purchase, const LocalCounts &localCounts);
int _completedCount(const PurchasesModel &purchase, const LocalCounts &localCounts);
// Percent done: 0..100 with a total; the backend's own figure, unclamped, without one.
double _getProgress(const PurchasesModel &purchase, const LocalCounts &localCounts);
// "3/10 videos completed", or "Progress" without a total.
QString _progressText(const PurchasesModel &purchase, const LocalCounts &localCounts);
bool _matchesStatusFilter(const PurchasesModel &purchase, int statusFilter, const LocalCounts &localCounts);
// Calendar days from today to the expiry date; the backend's day_diff when the date is unreadable.
std::optional<qint64> _actualDaysLeft(const PurchasesModel &purchase, const QDate &today);
// Lesson counts from the device's progress store for every video package and test batch.
QCoro::Task<LocalCounts> _loadLocalProgress(QList<PurchasesModel> purchases);

// The validity chip, or none.
struct DaysChipLook {
    QString text;
    DaysKind kind = DaysKind::ok;
    bool operator==(const DaysChipLook &) const = default;
};
std::optional<DaysChipLook> daysChip(std::optional<qint64> daysLeft, const std::optional<QString> &expiryDate);
bool isExpired(std::optional<qint64> daysLeft);
bool isEbook(const PurchasesModel &purchase);
// "Renew", "Open files", "Review", "Continue" or "Start".
QString callToAction(bool expired, bool ebook, double progress);

// Tab 0 video courses, 1 test series and test batches, 2 e-books.
bool inTab(const PurchasesModel &purchase, int tab);
int _countForTab(const QList<PurchasesModel> &purchases, int tab);
// Tab, then search text (title or kind), then status, in list order.
QList<PurchasesModel> _getFilteredList(const QList<PurchasesModel> &purchases, int tab, const QString &search,
    int statusFilter, const LocalCounts &localCounts);
// The purchase the continue strip shows: the first course or test in progress, else the first one.
std::optional<qsizetype> continueCandidate(const QList<PurchasesModel> &purchases, const LocalCounts &localCounts);
// "3 items in your library".
QString libraryText(qsizetype count);
// The progress and call-to-action colour of a purchase card: navy, or a light indigo on the dark
// theme, where navy text on the cards is hard to read.
QColor cardInk(const QWidget *context);

} // namespace PurchaseRules
