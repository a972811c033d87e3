#include "secure_storage_service.h"

#include "platform/storage/secure_store.h"

QCoro::Task<std::optional<QString>> SecureStorageService::getToken()
{
    const QString key = QString::fromLatin1(tokenKey);
    std::optional<QString> token = co_await SecureStore::instance().read(key);
    co_return token;
}

QCoro::Task<> SecureStorageService::saveToken(QString token)
{
    const QString key = QString::fromLatin1(tokenKey);
    co_await SecureStore::instance().write(key, token);
}

QCoro::Task<> SecureStorageService::clearAll()
{
    co_await SecureStore::instance().clearAll();
}
