#include "platform/async/capped_reply.h"

void takeArrivedBytes(CappedReplyState &state, QNetworkReply *reply, qsizetype maxBodyBytes)
{
    if (state.tooLarge)
        return;
    const qint64 available = reply->bytesAvailable();
    if (available <= 0)
        return;
    if (state.body.size() + available > maxBodyBytes) {
        state.tooLarge = true;
        state.body.clear();
        reply->abort();
        return;
    }
    state.body += reply->read(available);
}

bool isHttpLevelError(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    const bool brokenExchange
        = (code >= 1 && code <= 99) || (code >= 101 && code <= 104) || error == QNetworkReply::ProtocolFailure;
    return !brokenExchange;
}
