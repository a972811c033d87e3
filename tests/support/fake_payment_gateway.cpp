/*
 * Stands in for a payment gateway in tests: opening one records its options as JSON text, or
 * throws when told to fail, and the latest instance can be looked up.
 */
#include "fake_payment_gateway.h"

#include "platform/json/json.h"

namespace {

FakePaymentGateway *g_last = nullptr;

} // namespace

QStringList FakePaymentGateway::allOpenedOptions;

FakePaymentGateway::FakePaymentGateway()
{
    g_last = this;
}

FakePaymentGateway::~FakePaymentGateway()
{
    // An older gateway destroyed late must not clear the pointer to a newer one.
    if (g_last == this)
        g_last = nullptr;
}

QCoro::Task<> FakePaymentGateway::open(Json options)
{
    if (failToOpen)
        throw OpenError("scripted failure");
    openedOptions.append(QString::fromStdString(options.dump()));
    allOpenedOptions.append(openedOptions.last());
    co_return;
}

FakePaymentGateway *FakePaymentGateway::last()
{
    return g_last;
}

FakePaymentGateway::Install::Install()
{
    allOpenedOptions.clear();
    PaymentGateway::setFactory([] { return std::make_unique<FakePaymentGateway>(); });
}

FakePaymentGateway::Install::~Install()
{
    PaymentGateway::setFactory({});
}
