#pragma once

#include <QString>

#include <optional>

// One finished request as the transport reports it (addresses and error texts already cleaned).
struct FinishedRequest {
    qint64 durationMs = 0;
    std::optional<QString> errorText;
    QString method;
    std::optional<int> statusCode;
    bool success = false;
    QString url;
};

// Told of every request the transport finishes (the app's usage reports). The app installs it at
// start-up; without one nothing is reported.
class RequestObserver
{
public:
    virtual ~RequestObserver() = default;
    virtual void requestFinished(const FinishedRequest &request) = 0;

    // Not owned; nullptr removes the observer.
    static void install(RequestObserver *observer);
    static void report(const FinishedRequest &request);
};
