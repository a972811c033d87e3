#pragma once

#include "app/models/community/community_models.h"
#include "platform/json/json_fwd.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

// A community request the backend refused; what() is the sentence to show.
class CommunityServiceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A community load that failed before the backend answered in its own words: no JSON object (a web
// page from a proxy) or a server error. A page says it could not load, not that the thing is gone.
class CommunityLoadError : public CommunityServiceError
{
public:
    using CommunityServiceError::CommunityServiceError;
};

// The backend's community endpoints, sent directly (not through the REST client's cache, analytics
// or session check) with their own headers. Failures throw: CommunityServiceError with the backend's
// message, or the transport's error for a time-out or a connection failure.
class CommunityService
{
public:
    static constexpr std::chrono::milliseconds kTimeout { 12000 };

    CommunityService() = delete;

    static QCoro::Task<QList<CommunityChannel>> channels();
    static QCoro::Task<QList<CommunityPost>> posts(std::optional<qint64> channelId = std::nullopt);
    static QCoro::Task<CommunityPost> postDetail(qint64 postId);
    static QCoro::Task<QString> join(qint64 channelId);
    static QCoro::Task<QString> leave(qint64 channelId);
    static QCoro::Task<QString> comment(qint64 postId, QString comment);

    // "accept" and "content-type" JSON, and "authorization" only with a non-empty token.
    static QList<QPair<QByteArray, QByteArray>> _headers(const std::optional<QString> &token);
    // A JSON object body as it is; a non-empty 2xx body that is no JSON the transport's unreadable reply
    // (status_code 500); anything else a reply naming the HTTP status.
    static Json _decode(int httpStatus, const QByteArray &body);

private:
    static QCoro::Task<Json> _get(QString url);
    static QCoro::Task<Json> _post(QString url, Json body);
    static QCoro::Task<QString> _action(QString path, Json body, QString success, QString failure);
};
