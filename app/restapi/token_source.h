#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

// Where the REST layer and the services read the student's bearer token. The app installs the secure
// storage's source at start-up; without one every read answers "signed out".
class TokenSource
{
public:
    virtual ~TokenSource() = default;
    // The token, none when signed out. Errors of the store reach the caller.
    virtual QCoro::Task<std::optional<QString>> token() = 0;
    // Forgets the token and everything else the secure store holds for the app (a session end).
    virtual QCoro::Task<> forgetAll() = 0;

    // Not owned; nullptr removes the source.
    static void install(TokenSource *source);
    // The installed source's token; store errors reach the caller.
    static QCoro::Task<std::optional<QString>> read();
    // The same, but a store that cannot be read counts as signed out (logged).
    static QCoro::Task<std::optional<QString>> readOrNone();
    static QCoro::Task<> clearAll();
};
