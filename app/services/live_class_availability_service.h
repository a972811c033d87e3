#pragma once

#include <QCoroTask>
#include <QString>

// Whether a course or test-series page has live classes to show.
class LiveClassAvailabilityService
{
public:
    LiveClassAvailabilityService() = delete;

    // True exactly when the live-class list of the package is a non-empty list; false on any error.
    static QCoro::Task<bool> hasVisibleClasses(qint64 packageId, QString packageType);
};
