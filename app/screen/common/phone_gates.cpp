/*
 * Holds one replaceable gate function and forwards access requests to it; while it is empty,
 * requests end without calling onAllowed.
 */
#include "app/screen/common/phone_gates.h"

#include <QDebug>

namespace PhoneGates {

namespace {
AccessFormGateFn &accessFormGate()
{
    static AccessFormGateFn gate;
    return gate;
}
} // namespace

void installAccessFormGate(AccessFormGateFn gate)
{
    // Replaces an earlier gate; installing an empty function closes the way again.
    accessFormGate() = std::move(gate);
}

QCoro::Task<> openAccessFormsIfAllowed(
    std::function<void()> onAllowed, qint64 packageId, QString packageType, QString triggerScope)
{
    if (!accessFormGate()) {
        qDebug().noquote() << QStringLiteral("[PhoneGates] no access-form gate installed: %1 stays closed").arg(packageType);
        co_return;
    }
    auto gateTask = accessFormGate()(std::move(onAllowed), packageId, std::move(packageType), std::move(triggerScope));
    co_await std::move(gateTask);
}

} // namespace PhoneGates
