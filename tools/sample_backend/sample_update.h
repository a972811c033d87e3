#pragma once

// The update policy of the sample academy. Without an offer the policy says "no update"; with one it
// offers a newer build whose installer is a small stand-in script served under /storage/updates/, so
// the client's download, ready card and "Restart now" can be tried end to end.

#include "route_server.h"

#include <QString>

namespace SampleUpdate {

enum class Offer { none, reminder, required };

// The stand-in installer: a shell script that appends its arguments to the log the client names.
QByteArray installerScript();

// Routes POST /api/app-update-policy and the installer on the server whose base address is given.
void install(RouteServer &server, const QString &baseUrl, Offer offer);

} // namespace SampleUpdate
