#pragma once

// The client's services pointed at a sample academy, signed in as its student, for as long as the
// session lives; shared by the sample academy's tests.

#include "sample_academy.h"

#include "app/services/app_analytics_service.h"
#include "platform/storage/preferences.h"
#include "platform/storage/secure_store.h"

#include <QCoroTask>
#include <QTemporaryDir>

// A fixture file of the sample academy, parsed; discarded when it cannot be read.
Json readSampleFixture(const QString &name);

// Runs a task to its end on the event loop; false when it did not end in time.
bool runToEnd(QCoro::Task<> task);

class ClientSession
{
public:
    explicit ClientSession(const SampleAcademy &academy);
    ~ClientSession();
    bool signedIn() const;
    // Forgets the token: the next requests go out as a signed-out student's.
    void signOut();

private:
    QTemporaryDir m_dir;
    Preferences m_preferences;
    MemorySecureStore m_secureStore;
    AppAnalyticsService m_analytics;
    QByteArray m_previousBase;
};
