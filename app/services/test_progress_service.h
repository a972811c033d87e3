#pragma once

#include <QString>

// A local record of the tests the student has completed.
class TestProgressService
{
public:
    TestProgressService() = delete;

    // Writes the record under "tp_<package>_<test>" and "tp_last_<package>"; false when the store failed.
    static bool recordCompletion(qint64 packageId, qint64 testId, const QString &title);
};
