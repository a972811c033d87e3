/*
 * Keeps one network client per caller's slot and lists them all; both hold guarded pointers, so
 * deleting through the list nulls the slots and the next call builds anew.
 */
#include "app/restapi/application_network.h"

#include <QCoreApplication>
#include <QList>
#include <QNetworkAccessManager>

#include <utility>

namespace {

QList<QPointer<QNetworkAccessManager>> &madeClients()
{
    static QList<QPointer<QNetworkAccessManager>> clients;
    return clients;
}

} // namespace

QNetworkAccessManager &applicationNetwork(QPointer<QNetworkAccessManager> &slot,
    const std::function<void(QNetworkAccessManager &)> &setUp)
{
    if (!slot) {
        slot = new QNetworkAccessManager(QCoreApplication::instance());
        if (setUp)
            setUp(*slot);
        QList<QPointer<QNetworkAccessManager>> &clients = madeClients();
        // Entries whose client was destroyed elsewhere have turned null.
        clients.removeAll(nullptr);
        clients.append(slot);
    }
    return *slot;
}

void endApplicationNetworks()
{
    // Emptied before deleting, so a client made during the loop joins a fresh list.
    const QList<QPointer<QNetworkAccessManager>> clients = std::exchange(madeClients(), {});
    for (const QPointer<QNetworkAccessManager> &client : clients)
        delete client.data();
}
