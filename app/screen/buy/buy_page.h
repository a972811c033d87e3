#pragma once

#include "app/screen/common/phone_routes.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "platform/payment/payment_gateway.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>

class CmsController;
class KitLabel;
class LearnCardBox;
class PaymentGatWayController;
class PurchaseVideoController;
class QAbstractButton;
class QLineEdit;
class QVBoxLayout;
class UserController;

// The phone checkout of one course, test series, test batch or e-book: the order and its price, a
// coupon, and payment through the gateway (or a free unlock); a verified purchase opens what was bought.
class BuyPage : public CatalogueFrame
{
    Q_OBJECT
public:
    using Item = BuyArguments;

    explicit BuyPage(const Item &item, QWidget *parent = nullptr);
    ~BuyPage() override;

    const Item item;

    // The pay action; finishes when the gateway has been opened or a notice shown.
    QCoro::Task<> initiatePayment();
    // Applies a trimmed, non-empty code (taps while a request is in flight are ignored).
    QCoro::Task<> applyCoupon(QString code);
    void removeCoupon();
    double _effectivePrice() const;

    bool couponApplied() const { return _couponApplied; }
    QString appliedCoupon() const { return _appliedCoupon; }
    bool couponExpanded() const { return _couponExpanded; }
    QLineEdit *couponField() const { return _couponController; }
    PaymentGateway *gateway() const { return _gateway.get(); }

private:
    void _handlePaymentSuccess(const PaymentGateway::Success &event);
    QCoro::Task<> _verifyAndOpenSuccess(PaymentGateway::Success event);
    void _handlePaymentError(const PaymentGateway::Failure &event);
    void _handleExternalWallet(const PaymentGateway::ExternalWallet &event);
    QCoro::Task<> _reportPaymentFailure(PaymentGateway::Failure event);
    void _refreshPurchasesAndOpenCourse(const QString &orderId, const QString &paymentId);
    // The verification never reached the academy: "Payment being checked", with "Check again".
    void _showVerificationPending(const PaymentGateway::Success &event);
    void _showVerificationError(const QString &text);
    void _showPaymentFailedDialog(const QString &message);
    bool _isShown() const;

    QWidget *_buildOrderSummary();
    QWidget *_buildPriceBreakdown();
    QWidget *_buildCouponSection();
    QWidget *_buildTrustBar();
    QWidget *_buildStickyPayBar();
    // Brings the price card, the coupon card and the pay bar up to date (in place: focus and scroll stay).
    void _refresh();
    void _toggleCoupon();

    QLineEdit *_couponController;
    std::unique_ptr<PaymentGateway> _gateway;
    QPointer<PaymentGatWayController> m_payment;
    QPointer<CmsController> m_cms;
    QPointer<UserController> m_user;
    QPointer<PurchaseVideoController> m_purchases;
    bool _couponApplied = false;
    QString _appliedCoupon;
    bool _couponExpanded = true;
    bool m_applying = false;

    QVBoxLayout *m_priceSlot = nullptr;
    QWidget *m_priceCard = nullptr;
    KitLabel *m_couponTitle = nullptr;
    QWidget *m_couponRemove = nullptr;
    QWidget *m_couponChevronUp = nullptr;
    QWidget *m_couponChevronDown = nullptr;
    QWidget *m_couponEntry = nullptr;
    QWidget *m_couponAppliedRow = nullptr;
    KitLabel *m_couponAppliedText = nullptr;
    KitLabel *m_payAmount = nullptr;
    QWidget *m_payStruck = nullptr;
    QAbstractButton *m_payButton = nullptr;
};

// The confirmation after a purchase that opens no details screen (an e-book): the ids and the way on.
class BuySuccess : public CatalogueFrame
{
    Q_OBJECT
public:
    BuySuccess(const QString &paymentId, const QString &orderId, const QString &purchaseType, QWidget *parent = nullptr);

    const QString paymentId;
    const QString orderId;
    const QString purchaseType;
};
