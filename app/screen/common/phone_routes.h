#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <functional>

// Arguments of the routes that one phone feature opens in another by name, written and read here so
// each map has one writer and one reader (the route table in app/app reads them).

// "LeaderboardScreen": the leaderboard of a course ("course") or a test series (any other kind).
struct LeaderboardArguments {
    qint64 packageId = 0;
    QString title;
    QString kind;
    bool embedded = true;

    QVariantMap toArguments() const;
    static LeaderboardArguments fromArguments(const QVariantMap &arguments);
};

// "AttendTestFree": an attempt at a test.
struct AttemptArguments {
    qint64 testId = 0;
    int duration = 0;
    QString negativeMark;
    double perQuestionMark = 0;
    QString language;
    qint64 packageId = 0;
    QString title;

    QVariantMap toArguments() const;
    static AttemptArguments fromArguments(const QVariantMap &arguments);
};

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
