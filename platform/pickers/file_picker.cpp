/*
 * Opens a Qt file dialog without blocking and turns its signals into one awaited answer. The
 * dialog deletes itself on closing, and a Completer shared by its signal handlers carries the path
 * back to the suspended coroutine. Callers reach the picker through instance(), which prefers an
 * installed one over the built-in dialog.
 */
#include "platform/pickers/file_picker.h"

#include "platform/async/completer.h"
#include "platform/navigation/navigator.h"

#include <QApplication>
#include <QDebug>
#include <QFileDialog>

namespace {

// Not owned: whoever installs a picker must reset this before the picker dies.
FilePicker *g_filePicker = nullptr;

// The window the dialog belongs to: the root view's, else whichever is active.
QWidget *dialogParent()
{
    if (Navigator *navigator = Navigator::instance(); navigator && navigator->host())
        return navigator->host()->window();
    // May be null when no window is active; the dialog then has no parent.
    return QApplication::activeWindow();
}

} // namespace

FilePicker *FilePicker::instance()
{
    static QtFilePicker system;
    return g_filePicker ? g_filePicker : &system;
}

void FilePicker::setInstance(FilePicker *picker)
{
    g_filePicker = picker;
}

// Trims each entry, drops its dots and skips what is left blank: ".jpg", " png " and "" give
// "Files (*.jpg *.png)". A list of blanks alone counts as empty and allows every file.
QString FilePicker::nameFilter(const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions) {
        const QString clean = extension.trimmed().remove(QLatin1Char('.'));
        if (!clean.isEmpty())
            patterns << QStringLiteral("*.") + clean;
    }
    if (patterns.isEmpty())
        return QStringLiteral("All files (*)");
    return QStringLiteral("Files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

QCoro::Task<std::optional<QString>> QtFilePicker::pickFile(QString title, QStringList extensions, QString folder)
{
    auto *dialog = new QFileDialog(dialogParent(), title, folder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(nameFilter(extensions));
    dialog->setAccessibleName(title);

    Completer<std::optional<QString>> answer;
    // The result code decides, because a cancelled dialog can still report a selected path. After
    // this handler WA_DeleteOnClose also leads to destroyed, which completes again with nothing,
    // so the first answer has to stand.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty())
            answer.complete(files.first());
        else
            answer.complete(std::nullopt);
    });
    // A dialog closed with its window never finishes; the caller still gets its answer.
    QObject::connect(dialog, &QObject::destroyed, [answer] { answer.complete(std::nullopt); });
    // Returns at once, so both handlers must be connected before it.
    dialog->open();
    auto waiting = answer.future();
    co_return co_await std::move(waiting);
}
