/*
 * Turns the price texts of an order into the figures a checkout shows and charges, builds the
 * gateway's options, and sorts the answer to a payment check. Both sums start from readAmount, and
 * breakdown takes its payable figure from effectivePrice instead of working it out again. The
 * functions keep no state and depend only on their arguments.
 */
#include "app/screen/buy/buy_rules.h"

#include "app/models/other/profilemodel.h"
#include "app/restapi/api_envelope.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "platform/json/json.h"

#include <cmath>

namespace BuyRules {

std::optional<double> readAmount(const QString &text)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double offerAmount(const QString &price, const QString &offerPrice)
{
    // A readable offer of "0" wins and makes the item free; only an unreadable one falls back, so
    // price "499" with offer "" gives 499.
    if (const auto offer = readAmount(offerPrice))
        return *offer;
    return readAmount(price).value_or(0);
}

double effectivePrice(const QString &price, const QString &offerPrice, bool couponApplied, qint64 couponAmount)
{
    // The coupon amount is the new total, not a reduction: offer 499 with a coupon amount of 300
    // charges 300.
    return couponApplied ? double(couponAmount) : offerAmount(price, offerPrice);
}

qint64 paise(double rupees)
{
    // 4.35 * 100 is held as slightly less than 435, so a plain cast would give 434 where rounding
    // gives 435.
    return std::llround(rupees * 100);
}

QString twoDecimals(double rupees)
{
    return QString::number(rupees, 'f', 2);
}

QString money(double rupees)
{
    return LearnPriceLine::rupees(QString::number(std::llround(rupees)));
}

QString kindLabel(const QString &purchaseType)
{
    if (purchaseType == QLatin1String("Video Package"))
        return QStringLiteral("Video course");
    if (purchaseType == QLatin1String("Test Package"))
        return QStringLiteral("Test series");
    if (purchaseType == QLatin1String("Test Batch"))
        return QStringLiteral("Test batch");
    if (purchaseType == QLatin1String("Ebook"))
        return QStringLiteral("E-book");
    return purchaseType;
}

QString firstText(const std::optional<QString> &text, const QString &fallback)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

Breakdown breakdown(const QString &price, const QString &offerPrice, bool couponApplied, qint64 couponAmount)
{
    Breakdown b;
    b.list = readAmount(price).value_or(0);
    b.offer = offerAmount(price, offerPrice);
    // Requiring a list price above zero also guards the division below. List 1000 and offer 799
    // give 201 / 1000, shown as 20 percent.
    b.hasDiscount = b.list > 0 && b.offer < b.list;
    if (b.hasDiscount)
        b.discountPercent = std::llround((b.list - b.offer) / b.list * 100);
    if (couponApplied)
        b.couponSaving = b.offer - double(couponAmount);
    b.pay = effectivePrice(price, offerPrice, couponApplied, couponAmount);
    b.free = b.pay <= 0;
    return b;
}

Json checkoutOptions(const QString &key, double payable, const QString &purchaseType, const QString &gatewayOrderId,
    const QString &description, const std::optional<Profile> &profile)
{
    const auto text = [](const std::optional<QString> &value) { return value.value_or(QString()).toStdString(); };
    Json prefill = Json::object();
    prefill["contact"] = profile ? text(profile->mobile) : std::string();
    prefill["email"] = profile ? text(profile->email) : std::string();
    prefill["name"] = profile ? text(profile->name) : std::string();
    Json options = Json::object();
    options["key"] = key.toStdString();
    // Goes out as a whole number of paise: 499 rupees becomes 49900.
    options["amount"] = paise(payable);
    options["name"] = (purchaseType + QStringLiteral(" Purchase")).toStdString();
    options["order_id"] = gatewayOrderId.toStdString();
    options["description"] = description.toStdString();
    options["prefill"] = std::move(prefill);
    return options;
}

PaymentCheck readPaymentCheck(const EnvelopeReply &reply)
{
    const Json &envelope = reply.decodeBody();
    // Must come before the status test, or an answer that never arrived would be reported as a
    // refusal.
    if (LoadReplies::failure(envelope))
        return { false, true, QString() };
    if (ReplyRules::statusCodeIs200(envelope))
        return { true, false, QString() };
    return { false, false, ReplyRules::messageTextOrThrow(envelope) };
}

} // namespace BuyRules
