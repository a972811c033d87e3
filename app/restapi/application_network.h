#pragma once

#include <QPointer>

#include <functional>

class QNetworkAccessManager;

// A network client shared for the program's life. It is a child of the application object, so it and its
// transfer thread end with the application: a client kept past it would leave that thread running while the
// process exits. `slot` holds the caller's client; a new one is made when there is none (`setUp` configures it).
QNetworkAccessManager &applicationNetwork(QPointer<QNetworkAccessManager> &slot,
    const std::function<void(QNetworkAccessManager &)> &setUp = {});

// Ends every client made above while the event loop can still run: the requests still out end as
// cancelled on the next turns of the loop, so what waits for them finishes instead of being dropped
// with the application. A later request makes a new client.
void endApplicationNetworks();
