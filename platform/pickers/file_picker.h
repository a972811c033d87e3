#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// The system's file-open dialog for one existing file. The dialog opens without a nested event loop
// and the caller awaits the answer, so the window keeps painting while it is up.
class FilePicker
{
public:
    virtual ~FilePicker() = default;

    // The picked file's path, or nothing when the student cancels. extensions without dots
    // ("jpg", "png"); an empty list allows every file. The dialog opens in folder when it is given.
    virtual QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList extensions, QString folder) = 0;

    // The picker in use: the one set last, else the Qt file dialog.
    static FilePicker *instance();
    // Tests install a fake; null restores the Qt file dialog.
    static void setInstance(FilePicker *picker);

    // The dialog's name filter for extensions, e.g. "Files (*.jpg *.png)".
    static QString nameFilter(const QStringList &extensions);
};

// QFileDialog opened with open() over the app's window.
class QtFilePicker : public FilePicker
{
public:
    QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList extensions, QString folder) override;
};
