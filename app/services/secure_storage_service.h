#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// The backend's bearer token in the platform's secure store. Errors of the store reach the caller.
class SecureStorageService
{
public:
    static constexpr const char *tokenKey = "currentToken";

    static QCoro::Task<std::optional<QString>> getToken();
    static QCoro::Task<> saveToken(QString token);
    // Deletes every entry the app keeps in the secure store, not only the token.
    static QCoro::Task<> clearAll();
};
