#pragma once

// The few calls through which the catalogue and the test submission reach the REST transport, the
// response cache, the endpoint addresses, the token store and the notices.

#include "platform/json/json.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace ApiTransport {

using Headers = QList<QPair<QString, QString>>;

struct Cache {
    int ttlSeconds = 0;
    bool forceRefresh = false;
    bool allowExpiredCache = false;
    bool refreshInBackground = false;
    std::function<void(const Json &)> onBackgroundRefresh;
};

// The stored bearer token; none when absent or when the store cannot be read.
QCoro::Task<std::optional<QString>> storedToken();
// The same, but a store that cannot be read throws its error.
QCoro::Task<std::optional<QString>> readStoredToken();

// Shows a red error notice.
void showErrorNotice(const QString &message);

// The full address of a path under the API base ("https://host/api/" + path).
QString address(const QString &path);

QCoro::Task<Json> get(QString url, Headers headers);
QCoro::Task<Json> post(QString url, Headers headers, std::optional<QString> body);
QCoro::Task<Json> getCached(QString url, Headers headers, Cache cache);
QCoro::Task<Json> postCached(QString url, std::optional<QString> body, Headers headers, Cache cache);

} // namespace ApiTransport
