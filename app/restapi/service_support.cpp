/*
 * Offers the secure store's token read in two forms that differ in how an error ends, and passes
 * error notices on to errorToast.
 */
#include "app/restapi/service_support.h"

#include "app/services/secure_storage_service.h"
#include "app/widget/notices.h"

#include <QDebug>

#include <exception>

namespace ServiceSupport {

QCoro::Task<std::optional<QString>> storedToken()
{
    // The co_await must stay inside the try, since a failed read throws where it is awaited.
    try {
        auto sending = SecureStorageService::getToken();
        auto result = co_await std::move(sending);
        co_return std::move(result);
    } catch (const std::exception &error) {
        // Treated like a signed-out student: the request goes out without a usable token.
        qDebug() << "[ApiServices] token could not be read:" << error.what();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> readStoredToken()
{
    auto sending = SecureStorageService::getToken();
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

void showErrorNotice(const QString &message)
{
    errorToast(message);
}

} // namespace ServiceSupport
