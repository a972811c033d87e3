/*
 * Answers each folder from one of two sources, chosen at every call by g_root: a subfolder of the
 * root when one is set, the system's location otherwise. Nothing is cached, so setRoot shows in
 * the next call, while paths handed out earlier stay as they were.
 */
#include "standard_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString g_root;

// The folder, created when missing so callers can write into it at once.
QString ensure(const QString &path)
{
    // An empty path passes through untouched, and the result of mkpath is dropped, so a returned
    // path does not prove that the folder exists.
    if (!path.isEmpty())
        QDir().mkpath(path);
    return path;
}

QString underRoot(const char *name)
{
    // With the root "/tmp/t", the name "cache" gives "/tmp/t/cache".
    return ensure(QDir(g_root).filePath(QLatin1String(name)));
}

} // namespace

QString StandardFolders::documents()
{
    if (!g_root.isEmpty())
        return underRoot("documents");
    QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (path.isEmpty())
        path = QDir::home().filePath(QStringLiteral("Documents"));
    return ensure(path);
}

QString StandardFolders::appSupport()
{
    if (!g_root.isEmpty())
        return underRoot("support");
    // No fallback under home here, unlike documents and downloads: without a system location the
    // answer is empty.
    return ensure(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString StandardFolders::temporary()
{
    if (!g_root.isEmpty())
        return underRoot("tmp");
    return ensure(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
}

QString StandardFolders::pictures()
{
    if (!g_root.isEmpty())
        return underRoot("pictures");
    const QString path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !path.isEmpty() && QDir(path).exists() ? path : QDir::homePath();
}

QString StandardFolders::cache()
{
    if (!g_root.isEmpty())
        return underRoot("cache");
    return ensure(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

QString StandardFolders::downloads()
{
    if (!g_root.isEmpty())
        return underRoot("downloads");
    QString path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (path.isEmpty())
        path = QDir::home().filePath(QStringLiteral("Downloads"));
    return ensure(path);
}

void StandardFolders::setRoot(const QString &root)
{
    g_root = root;
}
