#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

// The access-form gate of a package, reached from the catalogue features without including the forms'
// folder: app/app installs the gate. Without one installed nothing opens.
namespace PhoneGates {
using AccessFormGateFn = std::function<QCoro::Task<>(
    std::function<void()> onAllowed, qint64 packageId, QString packageType, QString triggerScope)>;
void installAccessFormGate(AccessFormGateFn gate);
// Calls onAllowed at most once, when the gate lets the student through.
QCoro::Task<> openAccessFormsIfAllowed(std::function<void()> onAllowed, qint64 packageId, QString packageType,
    QString triggerScope = QStringLiteral("package"));
} // namespace PhoneGates
