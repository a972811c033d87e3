#pragma once

// The transport under the cloud clients: one exchange with a time limit and a cap on the reply's
// size, failures turned into CloudError. Internal to platform/cloud.

#include "platform/cloud/cloud_error.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QString>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace CloudHttp {

struct Reply {
    int status = 0;
    QByteArray body;
};

// Sends the request and waits for the whole reply, at most `limit` (a real-time limit: a test's fake
// clock must not abort a request in flight). An answer with any HTTP status is a Reply; no answer,
// the time limit and a body above maxBodyBytes throw CloudError (Network, Timeout, BadReply).
// `redact` is applied to every error text before it leaves.
QCoro::Task<Reply> send(QNetworkAccessManager &network, QNetworkRequest request, QByteArray verb, QByteArray body,
    std::chrono::milliseconds limit, qsizetype maxBodyBytes, std::function<QString(QString)> redact);

// The CloudError of an error reply: the message and status of a Google error body
// ({"error": {"code", "message", "status"}}), else the body's text (shortened), else the status.
CloudError errorFromReply(const Reply &reply, const std::function<QString(QString)> &redact);

// The value of a "host:port" environment variable when the host is loopback (127.0.0.0/8, ::1 or
// localhost) and the port a number; a value that is not is refused with one log line under `component`.
// Empty when unset or refused.
QString loopbackHostFromEnvironment(const char *variable, const char *component);

} // namespace CloudHttp
