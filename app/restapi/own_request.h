#pragma once

#include "app/restapi/http_reply.h"

#include <QCoroTask>
#include <QNetworkRequest>

#include <chrono>
#include <optional>
#include <stdexcept>

class QHttpMultiPart;
class QNetworkAccessManager;

// No reply arrived for a request sent beside the REST transport (refused, time-out, TLS, aborted).
class OwnRequestError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Requests that operations send themselves (uploads, the public PIN-code service, the test
// submission): no cache, no session check, no analytics report.
class OwnRequest
{
public:
    struct Limits {
        // Ends the request when no byte moves for this long (uploads on slow links keep going).
        std::optional<std::chrono::milliseconds> inactivity;
        // Ends the request when the whole exchange takes longer (on the app clock).
        std::optional<std::chrono::milliseconds> exchange;
    };

    // Sends and waits for the whole reply; any HTTP status counts as a reply. Throws OwnRequestError
    // when none arrived. The multipart body is taken over.
    static QCoro::Task<HttpReply> get(QNetworkRequest request, Limits limits = {});
    static QCoro::Task<HttpReply> post(QNetworkRequest request, QByteArray body, Limits limits = {});
    static QCoro::Task<HttpReply> post(QNetworkRequest request, QHttpMultiPart *multiPart, Limits limits = {});

    // The one network client these requests share for the whole process.
    static QNetworkAccessManager &network();
};
