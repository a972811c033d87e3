#pragma once

#include "api_test_support.h"

// The REST tests' fixture: the shared one, plus the analytics reports it sent.
struct RestFixture : ApiFixture {
    QList<RecordedRequest> analyticsEvents() const
    {
        return backend.requestsTo(QStringLiteral("/api/app-analytics/heartbeat"));
    }
};
