#pragma once

#include "platform/payment/payment_gateway.h"

#include <QList>
#include <QString>

// A payment gateway that records what it was opened with (the options as JSON text, key order kept)
// and sends the events a test scripts. Install it with FakePaymentGateway::Install for a test's span:
// every gateway the app creates meanwhile is a fake, reachable as last().
class FakePaymentGateway : public PaymentGateway
{
public:
    FakePaymentGateway();
    ~FakePaymentGateway() override;

    QCoro::Task<> open(Json options) override;

    // The options of each open() of this gateway, in order.
    QStringList openedOptions;
    // The options of every open() of any fake since the last Install (a gateway goes with its screen).
    static QStringList allOpenedOptions;
    // When set, open() throws instead of showing the checkout.
    bool failToOpen = false;

    void succeed(const Success &event) { emitSuccess(event); }
    void fail(const Failure &event) { emitFailure(event); }
    void wallet(const QString &name) { emitExternalWallet(ExternalWallet { name }); }

    // The gateway created last and still alive, or null.
    static FakePaymentGateway *last();

    struct Install {
        Install();
        ~Install();
    };
};
