#pragma once

#include "app/models/home/home_model.h"
#include "app/models/purchase/purchasesmodel.h"

#include <QString>

#include <functional>
#include <optional>

// The shell's openers as the pages receive them. The desktop layout never sells: each opener leads
// to the content when the item is on the student's account and to the mobile-purchase notice when not.
using OpenPurchase = std::function<void(const PurchasesModel &)>;
using OpenVideoPackage = std::function<void(const VideoPackageList &, const QString &contentType)>;
using OpenTestPackage = std::function<void(const TestPackageList &)>;
using OpenTestBatch = std::function<void(const VideoPackageList &)>;

namespace DesktopPurchaseRouting {

// The purchase kinds of purchase_type, compared whole and case-sensitively.
inline const QString videoPackage = QStringLiteral("Video Package");
inline const QString testPackage = QStringLiteral("Test Package");
inline const QString testBatch = QStringLiteral("Test Batch");
inline const QString ebook = QStringLiteral("Ebook");

// A purchase record made from a catalogue or showcase card, to open it like a purchase.
PurchasesModel purchaseFromPackage(const VideoPackageList &package, const QString &purchaseType);

// The notice's body for an item title (absent and blank titles read "This course").
QString mobilePurchaseNoticeBody(const std::optional<QString> &title);

// What the routing does with an item, so the shell and its tests agree on one table.
enum class Target { courseDetail, testDetail, ebooksPage, mobileAppSnack };
Target targetOfPurchase(const PurchasesModel &purchase);

} // namespace DesktopPurchaseRouting

// Shows the "Buy in the Kestovar app" dialog and returns at once.
void showMobilePurchaseNotice(const std::optional<QString> &title = std::nullopt);
