#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

// How a request without a usable reply failed.
enum class NetworkErrorKind { Timeout, Connection, Tls, Other };

// One finished HTTP exchange. `arrived` is true when the server answered with a status line and the
// whole body (an error status such as 404 or 500 is still an answer); otherwise `errorKind` and
// `errorText` say why there is no reply.
struct HttpResult {
    bool arrived = false;
    int status = 0;
    QByteArray reasonPhrase;
    QByteArray contentType;
    QByteArray body;
    bool bodyTooLarge = false; // the body passed the size limit and was not kept
    NetworkErrorKind errorKind = NetworkErrorKind::Other;
    QString errorText;
};

// Sends one request and waits for the whole reply, at most `limit` on the installed Clock. Qt's own
// transfer time-out only measures inactivity, so a clock timer aborts the reply when the limit
// passes; nobody uses a late reply, so aborting it is safe. Never throws for network failures.
QCoro::Task<HttpResult> sendHttp(QNetworkAccessManager &manager, QNetworkRequest request, QByteArray verb,
    QByteArray body, std::chrono::milliseconds limit, qsizetype maxBodyBytes);

// Classifies a Qt network error into the kinds the app words differently.
NetworkErrorKind classifyNetworkError(QNetworkReply::NetworkError error);
