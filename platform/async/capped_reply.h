#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

// Reading a reply's body under a size cap, shared by the app's transport and the cloud clients.

// Qt's own buffer stops reading from the socket at this size, so the body is taken as it arrives and
// never grows past the caller's cap by more than one such chunk. Set it on each reply.
inline constexpr qint64 kCappedReplyReadBufferBytes = 256 * 1024;

struct CappedReplyState {
    bool timedOut = false;
    bool tooLarge = false;
    QByteArray body;
};

// Sends a request with its verb: GET, POST, or any other as a custom request with the body.
QNetworkReply *startRequest(
    QNetworkAccessManager &manager, const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body);

// Keeps a reply's body under maxBodyBytes: a reply whose announced length is larger is aborted at its
// headers, and the body is taken into the state as it arrives (takeArrivedBytes).
void capReplyBody(QNetworkReply *reply, std::shared_ptr<CappedReplyState> state, qsizetype maxBodyBytes);

// Moves what arrived into the state's body; past the cap the reply is aborted and nothing more is kept.
void takeArrivedBytes(CappedReplyState &state, QNetworkReply *reply, qsizetype maxBodyBytes);

// Qt flags many statuses as errors (404, 418, 500, even 407); those are still complete replies. Only
// failures of the connection or of the protocol itself mean the reply is not whole.
bool isHttpLevelError(QNetworkReply::NetworkError error);
