#include "secure_storage_service.h"

#include "app/restapi/token_source.h"
#include "platform/storage/secure_store.h"

#include <QDebug>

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
    auto readTask = SecureStore::instance().read(key);
    std::optional<QString> token = co_await std::move(readTask);
    co_return token;
}

QCoro::Task<> SecureStorageService::saveToken(QString token, bool keep)
{
    const QString key = QString::fromLatin1(tokenKey);
    if (!keep) {
        runToken() = token;
        // The token of this run does not need the keyring: a locked one only keeps an older entry,
        // which this run's token overrides.
        try {
            auto removeTask = SecureStore::instance().remove(key);
            co_await std::move(removeTask);
        } catch (const SecureStoreError &error) {
            qDebug().noquote() << "[SecureStorage] an earlier sign-in could not be removed: "
                    + QString::fromUtf8(error.what());
        }
        co_return;
    }
    runToken().reset();
    auto writeTask = SecureStore::instance().write(key, token);
    co_await std::move(writeTask);
}

QCoro::Task<> SecureStorageService::removeToken()
{
    runToken().reset();
    const QString key = QString::fromLatin1(tokenKey);
    auto removeTask = SecureStore::instance().remove(key);
    co_await std::move(removeTask);
}

QCoro::Task<> SecureStorageService::clearAll()
{
    runToken().reset();
    auto clearAllTask = SecureStore::instance().clearAll();
    co_await std::move(clearAllTask);
}

TokenSource &SecureStorageService::tokenSource()
{
    static SecureStorageTokenSource source;
    return source;
}
