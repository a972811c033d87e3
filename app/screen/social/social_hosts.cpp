#include "app/screen/social/social_hosts.h"

#include "platform/launcher/loopback_host.h"

#include <QDebug>

#ifndef KESTOVAR_SOCIAL_VIDEO_HOST
#define KESTOVAR_SOCIAL_VIDEO_HOST "www.youtube.com"
#endif
#ifndef KESTOVAR_SOCIAL_THUMBNAIL_HOST
#define KESTOVAR_SOCIAL_THUMBNAIL_HOST "i.ytimg.com"
#endif
#ifndef KESTOVAR_SOCIAL_IMAGE_HOST
#define KESTOVAR_SOCIAL_IMAGE_HOST "www.instagram.com"
#endif

namespace {

QString baseOf(const char *variable, const char *host)
{
    const QString value = qEnvironmentVariable(variable).trimmed();
    if (!value.isEmpty()) {
        const QUrl url(value, QUrl::StrictMode);
        // An https value is ignored too unless its host is a loopback one, so the variable cannot
        // send the hub to another outside site.
        if (url.isValid() && isLoopbackHost(url.host()) && isHttpsOrLoopbackHttp(url)) {
            QString base = value;
            while (base.endsWith(QLatin1Char('/')))
                base.chop(1);
            return base;
        }
        qDebug().noquote() << QStringLiteral("[SocialHosts] %1 ignored: a loopback host only")
                                  .arg(QString::fromLatin1(variable));
    }
    return QStringLiteral("https://") + QString::fromLatin1(host);
}

} // namespace

namespace SocialHosts {

QString videoBase()
{
    return baseOf("KESTOVAR_SOCIAL_VIDEO_BASE", KESTOVAR_SOCIAL_VIDEO_HOST);
}

QString thumbnailBase()
{
    return baseOf("KESTOVAR_SOCIAL_THUMBNAIL_BASE", KESTOVAR_SOCIAL_THUMBNAIL_HOST);
}

QString imageBase()
{
    return baseOf("KESTOVAR_SOCIAL_IMAGE_BASE", KESTOVAR_SOCIAL_IMAGE_HOST);
}

bool isOn(const QUrl &url, const QString &base)
{
    const QUrl site(base);
    // A missing port counts as the scheme's default: an https address with port 443 matches an
    // https base without a port. An address carrying a user name or password is refused.
    return url.isValid() && url.scheme().toLower() == site.scheme() && url.host().compare(site.host(), Qt::CaseInsensitive) == 0
        && url.port(url.scheme().toLower() == QLatin1String("https") ? 443 : 80)
        == site.port(site.scheme() == QLatin1String("https") ? 443 : 80)
        && url.userInfo().isEmpty();
}

} // namespace SocialHosts
