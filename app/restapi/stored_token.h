#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

// The bearer token as the REST layer reads it (SecureStorageService), and the clearing of the secure
// store at a session end.
// Errors of the store are passed on.
namespace StoredToken {

QCoro::Task<std::optional<QString>> read();
QCoro::Task<> clearSecureStore();

} // namespace StoredToken
