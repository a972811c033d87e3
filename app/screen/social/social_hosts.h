#pragma once

#include <QString>
#include <QUrl>

// Where the outside sites of the social hub live. Build settings name their hosts; for development
// and tests an environment variable replaces each base address (https, or http to a loopback host).
namespace SocialHosts {

// Base addresses without a trailing slash: the video site, its thumbnail host, the image-sharing site.
QString videoBase();
QString thumbnailBase();
QString imageBase();

// Whether an address is on the site of a base address (same scheme, host and port): the hub fetches
// pages only there.
bool isOn(const QUrl &url, const QString &base);

} // namespace SocialHosts
