#include "platform/async/capped_reply.h"

QNetworkReply *startRequest(
    QNetworkAccessManager &manager, const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body)
{
    if (verb == "GET")
        return manager.get(request);
    if (verb == "POST")
        return manager.post(request, body);
    return manager.sendCustomRequest(request, verb, body);
}

void capReplyBody(QNetworkReply *reply, std::shared_ptr<CappedReplyState> state, qsizetype maxBodyBytes)
{
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [state, reply, maxBodyBytes] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid())
            return;
        const qint64 announced = length.toLongLong();
        if (announced > maxBodyBytes) {
            state->tooLarge = true;
            reply->abort();
            return;
        }
        // The whole body in one buffer from the start: a long list of tens of megabytes is never
        // copied into a buffer twice its size on the way. (A compressed body may still outgrow it.)
        if (announced > state->body.size())
            state->body.reserve(qsizetype(announced));
    });
    reply->setReadBufferSize(kCappedReplyReadBufferBytes);
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
        [state, reply, maxBodyBytes] { takeArrivedBytes(*state, reply, maxBodyBytes); });
}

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
    // Read straight into the body's free room, without a buffer of its own on the way.
    const qsizetype held = state.body.size();
    state.body.resize(held + qsizetype(available));
    const qint64 read = reply->read(state.body.data() + held, available);
    state.body.resize(held + qsizetype(qMax<qint64>(0, read)));
}

bool isHttpLevelError(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    const bool brokenExchange
        = (code >= 1 && code <= 99) || (code >= 101 && code <= 104) || error == QNetworkReply::ProtocolFailure;
    return !brokenExchange;
}
