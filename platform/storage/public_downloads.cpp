/*
 * Works out the folder for public copies, makes it on request and tells whether a path names an
 * entry directly in it. A process-wide override, while not empty, replaces the default.
 */
#include "public_downloads.h"

#include "safe_path.h"
#include "standard_folders.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString &overrideFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString PublicDownloads::path()
{
    return !overrideFolder().isEmpty() ? overrideFolder()
                                       : QDir(StandardFolders::downloads()).filePath(QLatin1String(kFolderName));
}

QString PublicDownloads::folder()
{
    const QString target = path();
    return QDir().mkpath(target) ? target : QString();
}

void PublicDownloads::setFolder(const QString &folderPath)
{
    overrideFolder() = folderPath;
}

bool PublicDownloads::holds(const QString &path)
{
    // Asking creates the folder when missing; if that fails, nothing counts as held.
    const QString root = folder();
    return !root.isEmpty() && SafePath::isInside(root, path)
        && QFileInfo(SafePath::resolved(path)).dir() == QDir(SafePath::resolved(root));
}
