#include "app/restapi/service_support.h"

#include "app/restapi/stored_token.h"

#include <QDebug>

#include <exception>

namespace ServiceSupport {

QCoro::Task<std::optional<QString>> storedToken()
{
    try {
        auto pending0 = StoredToken::read();
        auto result0 = co_await std::move(pending0);
        co_return std::move(result0);
    } catch (const std::exception &error) {
        // Treated like a signed-out student: the request goes out without a usable token.
        qDebug() << "[ApiServices] token could not be read:" << error.what();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> readStoredToken()
{
    auto pending1 = StoredToken::read();
    auto result1 = co_await std::move(pending1);
    co_return std::move(result1);
}

void showErrorNotice(const QString &message)
{
    qDebug().noquote() << "[Notice] " + message;
}

} // namespace ServiceSupport
