/*
 * Runs the secure store's token read and clearing as coroutines without a catch, so errors reach
 * the awaiting caller.
 */
#include "app/restapi/stored_token.h"

#include "app/services/secure_storage_service.h"

namespace StoredToken {

QCoro::Task<std::optional<QString>> read()
{
    auto reading = SecureStorageService::getToken();
    co_return co_await std::move(reading);
}

QCoro::Task<> clearSecureStore()
{
    auto clearing = SecureStorageService::clearAll();
    co_await std::move(clearing);
}

} // namespace StoredToken
