/*
 * Runs the two requests of a checkout as coroutines and keeps their results in public fields.
 * paymentGet either fills all five order fields from one reply or resets them; fetchCouponApply
 * leaves an amount with an empty message, or a message that says why there is none. The two write
 * separate fields, so a failed order leaves the coupon alone and the reverse. Both emit changed()
 * only once their fields are settled.
 */
#include "app/controller/paymentgatway_controller.h"

#include "app/controller/controller_support.h"
#include "app/models/json_value_readers.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/reply_rules.h"

#include <QDebug>
#include <QPointer>

#include <cmath>

namespace {

// The text form of a value; none for null or a missing key.
std::optional<QString> textOf(const Json &value)
{
    return JsonValueReaders::textOrAbsent(value);
}

} // namespace

PaymentGatWayController::PaymentGatWayController(QObject *parent)
    : Controller(parent)
{ }

void PaymentGatWayController::_resetPaymentState()
{
    purchaseTransactionId = 0;
    razorPayOrderId.clear();
    isFreeCheckout = false;
    orderId.clear();
    paymentId.clear();
}

QCoro::Task<> PaymentGatWayController::paymentGet(
    qint64 packageId, QString purchaseType, QString couponCode, QString totalAmount)
{
    QPointer<PaymentGatWayController> self(this);
    // purchaseTransactionId and razorPayOrderId keep the previous order's values until the reply
    // is handled, and no signal announces this interim state.
    isFreeCheckout = false;
    orderId.clear();
    paymentId.clear();
    try {
        auto paymentGetWayTask = ApiServices::paymentGetWay(packageId, purchaseType, couponCode, totalAmount);
        const EnvelopeReply reply = co_await std::move(paymentGetWayTask);
        // The controller can be destroyed while the reply is awaited; self is null then, and no
        // member may be touched.
        if (!self)
            co_return;
        const Json envelope = ControllerSupport::decodeEnvelope(reply);
        if (ReplyRules::statusCodeIs200(envelope)) {
            Json order = JsonRecord::field(envelope, "data");
            // A null data counts as an empty order, whereas a list or a string is thrown to the
            // catch below and resets the state.
            if (order.is_null())
                order = Json::object();
            if (!order.is_object())
                throw RecordReadError("the order reply is not an object");
            // Read whole before anything is stored, so a failure never leaves half an order.
            const qint64 transactionId = JsonValueReaders::paymentToInt(JsonRecord::field(order, "id"));
            const QString gatewayOrder = textOf(JsonRecord::field(order, "razorPayOrderId")).value_or(QString());
            // Either key is enough, but it must hold the JSON boolean: the string "true" does not
            // make a checkout free.
            const bool freeCheckout = JsonRecord::field(order, "free_checkout") == Json(true)
                || JsonRecord::field(order, "is_free_checkout") == Json(true);
            // The ids fall back in a chain: with only razorPayOrderId "A1" all three become "A1";
            // with order_id "B2" as well, paymentId becomes "B2".
            const QString order_id = textOf(JsonRecord::field(order, "order_id")).value_or(gatewayOrder);
            const QString payment_id = textOf(JsonRecord::field(order, "payment_id")).value_or(order_id);
            purchaseTransactionId = transactionId;
            razorPayOrderId = gatewayOrder;
            isFreeCheckout = freeCheckout;
            orderId = order_id;
            paymentId = payment_id;
        } else {
            _resetPaymentState();
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        qDebug().noquote() << "[PaymentGatWay] order not generated:" << error.what();
        _resetPaymentState();
    }
    if (!self)
        co_return;
    emit changed();
}

QCoro::Task<> PaymentGatWayController::fetchCouponApply(
    QString couponCode, QString totalAmount, qint64 packageId, QString purchaseType)
{
    QPointer<PaymentGatWayController> self(this);
    // The last coupon is dropped before the request, so an earlier discount does not survive a
    // refusal or an error.
    couponMessage.clear();
    couponAmount = 0;
    try {
        auto couponApplyTask = ApiServices::couponApply(couponCode, totalAmount, packageId, purchaseType);
        const EnvelopeReply reply = co_await std::move(couponApplyTask);
        if (!self)
            co_return;
        const Json envelope = ControllerSupport::decodeEnvelope(reply);
        if (ReplyRules::statusCodeIs200(envelope)) {
            const Json &data = JsonRecord::field(envelope, "data");
            if (!data.is_object())
                throw RecordReadError("the coupon reply has no data object");
            // Without a readable amount the coupon is refused: reading it as 0 would make the item free.
            const Json &amount = JsonRecord::field(data, "amount");
            const std::optional<double> readable = JsonValueReaders::doubleValue(amount);
            // The double serves only this test; the amount stored is read from the same field by
            // paymentToInt.
            if (readable && std::isfinite(*readable))
                couponAmount = JsonValueReaders::paymentToInt(amount);
            else
                couponMessage = QStringLiteral("Invalid coupon code");
        } else {
            couponMessage = ReplyRules::messageTextOr(envelope, QStringLiteral("Invalid coupon code"));
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        couponMessage = ControllerSupport::describeFailure("PaymentGatWay", error);
    }
    if (!self)
        co_return;
    emit changed();
}
