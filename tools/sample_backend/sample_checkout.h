#pragma once

// The sample academy's store: coupons, order generation, and a scripted stand-in of the payment
// gateway's web checkout (a page with Pay, Fail, Cancel and Wallet) whose payments the verify endpoint
// accepts only with a signature this server issued. Each verified or free purchase joins the purchase
// history until the server stops.
//
// Coupons: SAVE10 (10% off), FREE100 (the item becomes free), EXPIRED (refused with a message).

#include "route_server.h"

class SampleAcademy;

class SampleCheckout
{
public:
    // Adds the store routes, the checkout script (GET /checkout/checkout.js) and its pay step
    // (POST /checkout/pay) to the academy's server.
    static void addRoutes(SampleAcademy &academy);

    // The signature of a payment: HMAC-SHA256 of "<order id>|<payment id>" under the server's secret, in hex.
    static QString signature(const QByteArray &secret, const QString &orderId, const QString &paymentId);
};
