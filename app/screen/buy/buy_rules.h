#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

class EnvelopeReply;
struct Profile;

// The checkout's sums and the formats it hands on, kept apart from the screen so each is checked alone.
namespace BuyRules {

// A price text read as rupees: surrounding blanks allowed; none when empty or not a finite number.
std::optional<double> readAmount(const QString &text);

// The offer the student pays without a coupon: the offer price, or the list price when the offer is
// empty or unreadable (a paid item never turns free by a missing offer), else 0.
double offerAmount(const QString &price, const QString &offerPrice);

// What is charged: the coupon amount while a coupon is applied, else the offer.
double effectivePrice(const QString &price, const QString &offerPrice, bool couponApplied, qint64 couponAmount);

// Rupees to paise, rounded to the nearest paisa (19.99 gives 1999).
qint64 paise(double rupees);

// Rupees with exactly two decimals ("499.00").
QString twoDecimals(double rupees);

// The amount in whole rupees in the app's money form ("₹12,34,567").
QString money(double rupees);

// "Video course", "Test series", "Test batch", "E-book", or the type text itself.
QString kindLabel(const QString &purchaseType);

// a trimmed when it has text, else the fallback.
QString firstText(const std::optional<QString> &text, const QString &fallback);

// What the price card and the pay bar show.
struct Breakdown {
    double list = 0;
    double offer = 0;
    bool hasDiscount = false;
    qint64 discountPercent = 0;
    double couponSaving = 0;
    double pay = 0;
    bool free = false;
};
Breakdown breakdown(const QString &price, const QString &offerPrice, bool couponApplied, qint64 couponAmount);

// The options handed to the gateway's checkout, in the gateway's key order.
Json checkoutOptions(const QString &key, double payable, const QString &purchaseType, const QString &gatewayOrderId,
    const QString &description, const std::optional<Profile> &profile);

// The backend's answer to a payment check: verified, else its message (empty when it gives none).
// Unanswered when the academy's answer never came (no connection, a web page, a server error): the
// payment may have gone through, so it is neither verified nor refused.
// Throws RecordReadError when the message is there but is not text.
struct PaymentCheck {
    bool verified = false;
    bool unanswered = false;
    QString message;
};
PaymentCheck readPaymentCheck(const EnvelopeReply &reply);

} // namespace BuyRules
