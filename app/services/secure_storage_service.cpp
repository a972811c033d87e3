#include "secure_storage_service.h"

#include "app/restapi/token_source.h"
#include "platform/storage/secure_store.h"

namespace {

// A token the student chose not to keep; it lives as long as the process.
std::optional<QString> &runToken()
{
    static std::optional<QString> token;
    return token;
}

class SecureStorageTokenSource : public TokenSource
{
public:
    QCoro::Task<std::optional<QString>> token() override { return SecureStorageService::getToken(); }
    QCoro::Task<> forgetAll() override { return SecureStorageService::clearAll(); }
};

} // namespace

QCoro::Task<std::optional<QString>> SecureStorageService::getToken()
{
    if (runToken()) {
        // A copy: returning the held value itself would move it out of the store.
        std::optional<QString> held = runToken();
        co_return held;
    }
    const QString key = QString::fromLatin1(tokenKey);
    std::optional<QString> token = co_await SecureStore::instance().read(key);
    co_return token;
}

QCoro::Task<> SecureStorageService::saveToken(QString token, bool keep)
{
    const QString key = QString::fromLatin1(tokenKey);
    if (!keep) {
        runToken() = token;
        co_await SecureStore::instance().remove(key);
        co_return;
    }
    runToken().reset();
    co_await SecureStore::instance().write(key, token);
}

QCoro::Task<> SecureStorageService::clearAll()
{
    runToken().reset();
    co_await SecureStore::instance().clearAll();
}

TokenSource &SecureStorageService::tokenSource()
{
    static SecureStorageTokenSource source;
    return source;
}
