#include "app/screen/common/phone_routes.h"

#include <QDebug>

QVariantMap LeaderboardArguments::toArguments() const
{
    return { { QStringLiteral("packageId"), packageId }, { QStringLiteral("title"), title },
        { QStringLiteral("kind"), kind }, { QStringLiteral("embedded"), embedded } };
}

LeaderboardArguments LeaderboardArguments::fromArguments(const QVariantMap &arguments)
{
    return { arguments.value(QStringLiteral("packageId")).toLongLong(), arguments.value(QStringLiteral("title")).toString(),
        arguments.value(QStringLiteral("kind")).toString(), arguments.value(QStringLiteral("embedded"), true).toBool() };
}

QVariantMap AttemptArguments::toArguments() const
{
    return { { QStringLiteral("testId"), testId }, { QStringLiteral("duration"), duration },
        { QStringLiteral("negativeMark"), negativeMark }, { QStringLiteral("perQuestionMark"), perQuestionMark },
        { QStringLiteral("language"), language }, { QStringLiteral("packageId"), packageId },
        { QStringLiteral("title"), title } };
}

AttemptArguments AttemptArguments::fromArguments(const QVariantMap &arguments)
{
    return { arguments.value(QStringLiteral("testId")).toLongLong(), arguments.value(QStringLiteral("duration")).toInt(),
        arguments.value(QStringLiteral("negativeMark")).toString(),
        arguments.value(QStringLiteral("perQuestionMark")).toDouble(), arguments.value(QStringLiteral("language")).toString(),
        arguments.value(QStringLiteral("packageId")).toLongLong(), arguments.value(QStringLiteral("title")).toString() };
}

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
