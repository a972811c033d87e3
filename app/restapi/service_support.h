#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// What the catalogue and the test submission need beside the REST client: the token and notices.
namespace ServiceSupport {

// The stored bearer token; none when absent or when the store cannot be read (logged).
QCoro::Task<std::optional<QString>> storedToken();
// The same, but a store that cannot be read throws its error.
QCoro::Task<std::optional<QString>> readStoredToken();

// Shows a red error notice.
void showErrorNotice(const QString &message);

} // namespace ServiceSupport
