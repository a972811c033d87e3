#pragma once

#include <QString>
#include <QUrl>

// Whether a host is this machine: "localhost" (any case) or a loopback address. Development overrides
// of outside addresses are accepted only for such hosts.
bool isLoopbackHost(const QString &host);

// https to any host, or plain http to a loopback host.
bool isHttpsOrLoopbackHttp(const QUrl &url);
