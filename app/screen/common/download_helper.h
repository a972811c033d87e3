#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

// Saves a copy of a file from an address into the user's Downloads folder (outside the offline
// library) with a progress dialog, a notification and a completion dialog. Failures show the
// "Download Failed" snack bar; nothing is left half-written.
class DownloadHelper
{
public:
    DownloadHelper() = delete;

    static QCoro::Task<> downloadToPublicStorage(QString fileName, QString url,
        QString fileExtension = QStringLiteral("pdf"), QString savedLabel = QStringLiteral("PDF"));

    // The name part of a saved copy: reserved characters and blanks as "_", a trailing "." plus the
    // extension removed (ignoring case), then made a safe file-name segment.
    static QString cleanName(const QString &name, const QString &extension);
    // Letters and digits only, lower case; "pdf" when nothing is left.
    static QString cleanExtension(const QString &extension);
    // <public folder>/KestovarZudevucoaching-<clean name>-<microseconds>.<extension>
    static QString targetPath(
        const QString &folder, const QString &cleanedName, qint64 micros, const QString &extension);
    // The progress line: "Connecting..." until a fraction above 0 is known.
    static QString progressText(double fraction);
    // The failure of a finished reply, or empty when the bytes may be saved: a 2xx status and a body
    // that is not empty, not a web page and starts as a file of that extension does.
    static QString validate(const QString &extension, int status, const QByteArray &head);
    // Removes the app's own partial files in the public folder that no save is writing (left by a
    // save that was killed): none of this run's, and untouched for a few minutes.
    static void removeStaleParts(const QString &folder);

    // What the student sees; tests replace it. Empty: the app's dialogs, notification and snack bar.
    struct Presenter {
        std::function<void()> showProgress;
        std::function<void(double fraction)> setProgress;
        std::function<void()> closeProgress;
        std::function<void(const QString &savedPath, const QString &savedLabel)> showComplete;
        std::function<void(const QString &message)> showFailure;
    };
    static void setPresenter(Presenter presenter);
};
