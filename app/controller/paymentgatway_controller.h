#pragma once

#include "platform/state/controller.h"

#include <QCoroTask>
#include <QString>

// The state of one checkout of the phone-layout store: the generated order and the applied coupon.
class PaymentGatWayController : public Controller
{
    Q_OBJECT
public:
    explicit PaymentGatWayController(QObject *parent = nullptr);

    qint64 purchaseTransactionId = 0;
    QString razorPayOrderId;
    qint64 couponAmount = 0;
    QString couponMessage;
    bool isFreeCheckout = false;
    QString orderId;
    QString paymentId;

    QCoro::Task<> paymentGet(qint64 packageId, QString purchaseType, QString couponCode, QString totalAmount);
    QCoro::Task<> fetchCouponApply(QString couponCode, QString totalAmount, qint64 packageId, QString purchaseType);
    // Clears the five order fields (not the coupon); does not notify.
    void _resetPaymentState();
};
