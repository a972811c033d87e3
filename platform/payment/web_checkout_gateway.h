#pragma once

#include "platform/payment/payment_gateway.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>

class QWidget;
class WebView;

// The gateway's standard web checkout in a page of our own: a web view over the screen loads the
// gateway's checkout script, opens it with the options and reports the outcome through the script
// bridge. Only that page can reach the bridge.
//
// The script's address is the build setting KESTOVAR_PAYMENT_CHECKOUT_SCRIPT (https); for development
// the environment variable of the same name replaces it when it names a loopback host.
class WebCheckoutGateway : public PaymentGateway
{
public:
    // How long the script may take to load and open the checkout.
    static constexpr std::chrono::seconds openTimeout { 30 };

    WebCheckoutGateway();
    ~WebCheckoutGateway() override;

    QCoro::Task<> open(Json options) override;

    // The address the checkout script is loaded from; empty when neither the setting nor the
    // environment names an acceptable one.
    static QUrl scriptUrl();
    // Whether an address may serve the checkout: https, or http on a loopback host.
    static bool isAcceptableScriptUrl(const QUrl &url);
    // The checkout page: loads the script and opens it with the options (written into the page as
    // inert JSON data).
    static QString checkoutPage(const QUrl &script, const Json &options);

    // The view of the open checkout, null when none is open (for driving the page in tests).
    WebView *view() const;

private:
    void _onMessage(const QString &argument);
    void _close();

    struct Opening;
    QPointer<QWidget> m_panel;
    WebView *m_view = nullptr;
    std::shared_ptr<Opening> m_opening;
    bool m_settled = true; // no checkout open, or its outcome has been reported
};
