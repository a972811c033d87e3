#include "app/restapi/application_network.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

QNetworkAccessManager &applicationNetwork(QPointer<QNetworkAccessManager> &slot,
    const std::function<void(QNetworkAccessManager &)> &setUp)
{
    if (!slot) {
        slot = new QNetworkAccessManager(QCoreApplication::instance());
        if (setUp)
            setUp(*slot);
    }
    return *slot;
}
