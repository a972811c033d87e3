#pragma once

#include "app/models/ebook/ebookpurchasesmodel.h"
#include "app/screen/paid_courses/catalogue_frame.h"

#include <QList>
#include <QString>
#include <QVariantMap>

class EbookController;

// The PDF files of an owned book: a file opens in the viewer, downloads into the app's e-book folder
// or is saved to the public Downloads folder.
class EbookFileList : public CatalogueFrame
{
    Q_OBJECT
public:
    EbookFileList(const QList<FileList> &files, const QString &title, EbookController *controller,
        QWidget *parent = nullptr);

    // Route keys: "files" (a list of maps with the texts "title" and "file", either may be absent) and
    // "title"; the shared e-book controller is looked up.
    static EbookFileList *fromArguments(const QVariantMap &arguments);
    // The route's arguments: "files" (each entry's "title" and "file" when present) and "title"
    // ("Ebook Files" when blank).
    static QVariantMap arguments(const QList<FileList> &files, const QString &title);

    const QList<FileList> files;
    const QString title;

    // "0 files", "1 file", "3 files".
    static QString countText(qsizetype count);
    // A file's name: its title, else "Chapter " and its position counted from 1.
    static QString nameOf(const FileList &file, qsizetype index);
    // Whether the file has an address to open.
    static bool openable(const FileList &file);

private:
    QWidget *_row(const FileList &file, qsizetype index);

    EbookController *m_controller;
};
