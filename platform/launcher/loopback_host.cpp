/*
 * Judges from the host text alone, with no DNS lookup, whether it means this machine, and accepts
 * plain http only for such hosts.
 */
#include "platform/launcher/loopback_host.h"

#include <QHostAddress>

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isHttpsOrLoopbackHttp(const QUrl &url)
{
    const QString scheme = url.scheme();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}
