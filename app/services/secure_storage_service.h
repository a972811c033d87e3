#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class TokenSource;

// The backend's bearer token in the platform's secure store. Errors of the store reach the caller.
class SecureStorageService
{
public:
    static constexpr const char *tokenKey = "currentToken";

    // The token of this run when one is held, else the stored one.
    static QCoro::Task<std::optional<QString>> getToken();
    // Stores the token; with keep false it is held for this run only and any stored token is removed,
    // so the next start asks to sign in.
    static QCoro::Task<> saveToken(QString token, bool keep = true);
    // Forgets the token of this run and removes the stored one.
    static QCoro::Task<> removeToken();
    // Deletes every entry the app keeps in the secure store, not only the token.
    static QCoro::Task<> clearAll();

    // The token source the app installs for the REST layer.
    static TokenSource &tokenSource();
};
