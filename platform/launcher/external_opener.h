#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// The one way the app hands something to the system: an address to the default browser (http and
// https only) or a local file to its default application (only files inside the app's own folders).
// Nothing else is opened; a refused request is logged without its full address.
class ExternalOpener
{
public:
    using Launcher = std::function<bool(const QUrl &)>;

    // True when the address was handed to the system.
    static bool openUrl(const QUrl &url);
    static bool openUrl(const QString &address);
    // True when the file was handed to the system.
    static bool openLocalFile(const QString &path);

    // Whether a request would be accepted.
    static bool isAllowedUrl(const QUrl &url);
    static bool isAllowedLocalFile(const QString &path);

    // The folders local files may come from: the app's documents, support, cache and temporary folders,
    // and its folder in the user's Downloads.
    static QStringList allowedRoots();

    // Tests replace the hand-over to the system (an empty function restores QDesktopServices).
    static void setLauncher(Launcher launcher);
};
