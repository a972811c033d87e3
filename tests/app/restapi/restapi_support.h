#pragma once

#include "app/services/app_analytics_service.h"
#include "fake_backend.h"
#include "platform/async/fake_clock.h"
#include "platform/storage/preferences.h"
#include "platform/storage/secure_store.h"

#include <QTemporaryDir>

#include <memory>

// Everything a REST test stands on: a fresh preferences file, the in-memory secure store, a fake
// clock, a fresh analytics instance and the recording fake backend as API base. Installed for the
// fixture's lifetime.
struct RestFixture {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> preferences;
    MemorySecureStore secureStore;
    FakeClock clock;
    AppAnalyticsService analytics;
    FakeBackend backend;

    RestFixture()
    {
        preferences = std::make_unique<Preferences>(dir.filePath(QStringLiteral("preferences.sqlite")));
        Preferences::setInstance(preferences.get());
        SecureStore::setInstance(&secureStore);
        clock.install();
        AppAnalyticsService::setInstance(&analytics);
        backend.useAsApiBase();
    }
    ~RestFixture()
    {
        AppAnalyticsService::setInstance(nullptr);
        Clock::setInstance(nullptr);
        SecureStore::setInstance(nullptr);
        Preferences::setInstance(nullptr);
    }
    void signIn(const QString &token = QStringLiteral("tok-1"))
    {
        secureStore.entries.insert(QStringLiteral("currentToken"), token);
    }
    QList<RecordedRequest> analyticsEvents() const
    {
        return backend.requestsTo(QStringLiteral("/api/app-analytics/heartbeat"));
    }
};
