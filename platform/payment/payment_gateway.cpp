/*
 * Decides which gateway a caller gets: create() asks the maker stored by setFactory(), and builds
 * a WebCheckoutGateway when none is stored.
 */
#include "platform/payment/payment_gateway.h"

#include "platform/payment/web_checkout_gateway.h"

namespace {

PaymentGateway::Factory &factory()
{
    static PaymentGateway::Factory maker;
    return maker;
}

} // namespace

std::unique_ptr<PaymentGateway> PaymentGateway::create()
{
    if (factory())
        return factory()();
    return std::make_unique<WebCheckoutGateway>();
}

void PaymentGateway::setFactory(Factory factory_)
{
    factory() = std::move(factory_);
}
