#pragma once

#include <QUrl>

// Opens a telephone number ("tel:" and digits with an optional leading +) or an e-mail address
// ("mailto:" without a query) through the same hand-over as ExternalOpener. Only for the app's own
// fixed contact actions, never for addresses from outside. True when handed to the system.
bool openContactUri(const QUrl &url);
