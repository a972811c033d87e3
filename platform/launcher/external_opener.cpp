#include "platform/launcher/external_opener.h"
#include "platform/launcher/contact_uri.h"

#include "platform/storage/public_downloads.h"
#include "platform/storage/standard_folders.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <cstdio>

namespace {

ExternalOpener::Launcher &launcher()
{
    static ExternalOpener::Launcher instance;
    return instance;
}

// While the system opens an address, Qt's own warnings about it ("Unable to detect a web browser to
// launch '<address>'") would print the whole address, with a meeting password or a signed query.
// Other threads may log meanwhile: the address and the handler to pass on are read under a lock.
QMutex g_lock;
QtMessageHandler g_passOn = nullptr;
QString g_opening;
QString g_openingEncoded;

void withoutAddress(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    QString line = text;
    QtMessageHandler passOn = nullptr;
    {
        const QMutexLocker locked(&g_lock);
        const bool names = (!g_opening.isEmpty() && text.contains(g_opening))
            || (!g_openingEncoded.isEmpty() && text.contains(g_openingEncoded));
        if (names)
            line = QStringLiteral("[ExternalOpener] the system could not open the address");
        passOn = g_passOn;
    }
    if (passOn) {
        passOn(type, context, line);
        return;
    }
    fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, line)));
    fflush(stderr);
}

bool launch(const QUrl &url)
{
    if (launcher())
        return launcher()(url);
    // What follows the host is what must not be shown; a bare host has nothing to hide.
    const auto rest = QUrl::RemoveScheme | QUrl::RemoveAuthority;
    const QString opening = url.toString(rest);
    const QString encoded = QString::fromUtf8(url.toEncoded(rest));
    {
        const QMutexLocker locked(&g_lock);
        g_opening = opening.size() < 2 ? QString() : opening;
        g_openingEncoded = encoded.size() < 2 ? QString() : encoded;
        g_passOn = qInstallMessageHandler(withoutAddress);
    }
    const bool opened = QDesktopServices::openUrl(url);
    const QMutexLocker locked(&g_lock);
    qInstallMessageHandler(g_passOn);
    // Kept until the next opening: a late line of another thread is still filtered, then passed on.
    return opened;
}

// Scheme and host only: the rest of an address may carry a signed query or a token.
QString redacted(const QUrl &url)
{
    if (!url.isValid())
        return QStringLiteral("[invalid address]");
    return url.scheme() + QStringLiteral("://") + url.host() + QStringLiteral("/[redacted]");
}

// The path with links resolved, or the cleaned absolute path when it does not exist.
QString resolved(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool isInside(const QString &path, const QString &root)
{
    if (root.isEmpty())
        return false;
    const QString base = resolved(root);
    return path.startsWith(base + QLatin1Char('/'));
}

} // namespace

bool ExternalOpener::isAllowedUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QStringLiteral("http") || scheme == QStringLiteral("https");
}

bool ExternalOpener::openUrl(const QString &address)
{
    return openUrl(QUrl(address.trimmed(), QUrl::StrictMode));
}

bool openContactUri(const QUrl &url)
{
    static const QRegularExpression phone(QStringLiteral("^\\+?[0-9]{3,15}$"));
    static const QRegularExpression mail(QStringLiteral("^[^@\\s?&]+@[^@\\s?&]+$"));
    const QString scheme = url.scheme().toLower();
    const bool allowed = (scheme == QStringLiteral("tel") && phone.match(url.path()).hasMatch())
        || (scheme == QStringLiteral("mailto") && mail.match(url.path()).hasMatch() && !url.hasQuery());
    if (!allowed) {
        qDebug().noquote() << QStringLiteral("[ExternalOpener] refused contact address scheme=%1")
                                  .arg(scheme.isEmpty() ? QStringLiteral("(none)") : scheme);
        return false;
    }
    return launch(url);
}

bool ExternalOpener::openUrl(const QUrl &url)
{
    if (!isAllowedUrl(url)) {
        qDebug().noquote() << QStringLiteral("[ExternalOpener] refused address scheme=%1")
                                  .arg(url.scheme().isEmpty() ? QStringLiteral("(none)") : url.scheme());
        return false;
    }
    const bool opened = launch(url);
    if (!opened)
        qDebug().noquote() << QStringLiteral("[ExternalOpener] the system did not open %1").arg(redacted(url));
    return opened;
}

QStringList ExternalOpener::allowedRoots()
{
    return { StandardFolders::documents(), StandardFolders::appSupport(), StandardFolders::cache(),
        StandardFolders::temporary(), PublicDownloads::path() };
}

bool ExternalOpener::isAllowedLocalFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    const QString file = resolved(path);
    for (const QString &root : allowedRoots()) {
        if (isInside(file, root))
            return true;
    }
    return false;
}

bool ExternalOpener::openLocalFile(const QString &path)
{
    if (!isAllowedLocalFile(path)) {
        qDebug().noquote() << QStringLiteral("[ExternalOpener] refused local file %1").arg(QFileInfo(path).fileName());
        return false;
    }
    const bool opened = launch(QUrl::fromLocalFile(resolved(path)));
    if (!opened)
        qDebug().noquote()
            << QStringLiteral("[ExternalOpener] the system did not open %1").arg(QFileInfo(path).fileName());
    return opened;
}

void ExternalOpener::setLauncher(Launcher fn)
{
    launcher() = std::move(fn);
}
