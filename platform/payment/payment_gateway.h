#pragma once

#include "platform/json/json_fwd.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// The payment gateway's checkout as the store sees it: open it with the order's options, then hear
// how it ended through one of three events. Closing or cancelling the checkout arrives as a failure.
class PaymentGateway
{
public:
    struct Success {
        std::optional<QString> paymentId;
        std::optional<QString> orderId;
        std::optional<QString> signature;
    };
    struct Failure {
        std::optional<int> code;
        std::optional<QString> message;
    };
    struct ExternalWallet {
        QString walletName;
    };

    // The code of a failure that is the student closing or cancelling the checkout.
    static constexpr int cancelledCode = 2;

    // Thrown by open() when the checkout cannot be shown.
    class OpenError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    virtual ~PaymentGateway() = default;

    // Shows the checkout with the options as given (key order kept). Completes once it is shown;
    // throws OpenError when it cannot be.
    virtual QCoro::Task<> open(Json options) = 0;

    void onSuccess(std::function<void(const Success &)> handler) { m_onSuccess = std::move(handler); }
    void onFailure(std::function<void(const Failure &)> handler) { m_onFailure = std::move(handler); }
    void onExternalWallet(std::function<void(const ExternalWallet &)> handler) { m_onWallet = std::move(handler); }
    // Removes every handler: events that arrive later change nothing.
    void clear()
    {
        m_onSuccess = nullptr;
        m_onFailure = nullptr;
        m_onWallet = nullptr;
    }

    // The gateway the store uses: the web checkout unless a test installed another maker.
    static std::unique_ptr<PaymentGateway> create();
    using Factory = std::function<std::unique_ptr<PaymentGateway>()>;
    // Tests: makes every later create() use this maker; an empty one restores the web checkout.
    static void setFactory(Factory factory);

protected:
    // Each copies its handler before calling it, so a handler may clear the gateway.
    void emitSuccess(const Success &event)
    {
        if (auto handler = m_onSuccess)
            handler(event);
    }
    void emitFailure(const Failure &event)
    {
        if (auto handler = m_onFailure)
            handler(event);
    }
    void emitExternalWallet(const ExternalWallet &event)
    {
        if (auto handler = m_onWallet)
            handler(event);
    }

private:
    std::function<void(const Success &)> m_onSuccess;
    std::function<void(const Failure &)> m_onFailure;
    std::function<void(const ExternalWallet &)> m_onWallet;
};
