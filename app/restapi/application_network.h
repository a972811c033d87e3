#pragma once

#include <QPointer>

#include <functional>

class QNetworkAccessManager;

// A network client shared for the program's life. It is a child of the application object, so it and its
// transfer thread end with the application: a client kept past it would leave that thread running while the
// process exits. `slot` holds the caller's client; a new one is made when there is none (`setUp` configures it).
QNetworkAccessManager &applicationNetwork(QPointer<QNetworkAccessManager> &slot,
    const std::function<void(QNetworkAccessManager &)> &setUp = {});
