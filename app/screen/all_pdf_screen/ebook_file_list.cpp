/*
 * Lists a book's files as rows that open the PDF viewer and offer a download and a save to the
 * device. The page travels as a route argument map: arguments() packs the files and the title, and
 * fromArguments() unpacks them into a new page, so the two have to agree on the keys. Rows are
 * made on demand by _row(), where openable() decides whether a file gets its actions or is shown
 * as not available.
 */
#include "app/screen/all_pdf_screen/ebook_file_list.h"

#include "app/controller/ebook_controller.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/common/phone_routes.h"
#include "app/screen/common/download_helper.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_test_series_list/test_widgets_cards.h"
#include "app/screen/profile/account_list_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/lazy_column.h"
#include "platform/state/controller_registry.h"

#include <QHBoxLayout>
#include <QPointer>

namespace {

using PhoneParts::scaled;

const QColor kPdfTone = PhonePalette::errorDeep;
const QColor kPdfTint = PhonePalette::errorTint;

// Navy icon actions, lightened on the dark theme where navy would not show.
QColor actionInk(bool dark)
{
    return dark ? PhonePalette::brandLight : LearnColors::navyAction;
}

} // namespace

EbookFileList::EbookFileList(
    const QList<FileList> &files, const QString &title, EbookController *controller, QWidget *parent)
    : CatalogueFrame(parent)
    , files(files)
    , title(title)
    , m_controller(controller)
{
    setAccessibleName(title);
    setAppBar(new LearnAppBar(title, countText(files.size())));
    auto *list = new RefreshList({});
    list->setObjectName(QStringLiteral("ebookFiles"));
    if (files.isEmpty()) {
        list->setMargins(scaled(20), scaled(20), scaled(20), scaled(20));
        list->addItem(new LearnEmptyCard(KitIcon(IconName::description), QStringLiteral("No files yet"),
            QStringLiteral("Files for this book will appear here.")));
    } else {
        list->setMargins(scaled(14), scaled(14), scaled(14), scaled(20));
        list->setSpacing(scaled(10));
        // A book can hold hundreds of chapters: only the rows near the view are made.
        const QPointer<EbookFileList> self(this);
        auto *rows = new LazyColumn(
            [self](int index) -> QWidget * {
                // The callback is handed to the column for later calls, so it holds a QPointer and
                // makes no row once the page is gone or when the index lies past the last file.
                return self && index < self->files.size() ? self->_row(self->files.at(index), index) : nullptr;
            },
            scaled(10), scaled(72));
        rows->setObjectName(QStringLiteral("ebookFileRows"));
        rows->reset(int(files.size()));
        list->addItem(rows);
    }
    list->addStretch();
    setBody(list);
}

// Missing keys do not fail: without "files" the page shows its empty card. An entry with a title
// but no "file" becomes a named row that cannot be opened.
EbookFileList *EbookFileList::fromArguments(const QVariantMap &arguments)
{
    QList<FileList> files;
    for (const QVariant &entry : arguments.value(QStringLiteral("files")).toList()) {
        const QVariantMap map = entry.toMap();
        FileList file;
        // contains() keeps an absent title apart from an empty one: absent leaves the optional
        // unset, so nameOf() falls back to a chapter number, while an empty title is used as it
        // is.
        if (map.contains(QStringLiteral("title")))
            file.title = map.value(QStringLiteral("title")).toString();
        if (map.contains(QStringLiteral("file")))
            file.file = map.value(QStringLiteral("file")).toString();
        files.append(file);
    }
    return new EbookFileList(files, arguments.value(QStringLiteral("title")).toString(),
        ControllerRegistry::instance().find<EbookController>());
}

// Unset fields are left out of the map instead of being stored as empty text, so fromArguments()
// gets them back as unset. An empty page title is replaced here, not in the constructor, which
// takes its title as given.
QVariantMap EbookFileList::arguments(const QList<FileList> &files, const QString &title)
{
    QVariantList list;
    for (const FileList &file : files) {
        QVariantMap map;
        if (file.title)
            map.insert(QStringLiteral("title"), *file.title);
        if (file.file)
            map.insert(QStringLiteral("file"), *file.file);
        list.append(map);
    }
    return { { QStringLiteral("files"), list },
        { QStringLiteral("title"), title.isEmpty() ? QStringLiteral("Ebook Files") : title } };
}

// Gives "0 files", "1 file" and "2 files": only a count of exactly 1 drops the s.
QString EbookFileList::countText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" file") + (count == 1 ? QString() : QStringLiteral("s"));
}

// The index starts at 0 and counts titled files too, so an untitled file in third place, index 2,
// is named "Chapter 3" even if the two before it have titles.
QString EbookFileList::nameOf(const FileList &file, qsizetype index)
{
    return file.title ? *file.title : QStringLiteral("Chapter ") + QString::number(index + 1);
}

// An unset address and an empty one both count as nothing to open.
bool EbookFileList::openable(const FileList &file)
{
    return file.file && !file.file->isEmpty();
}

QWidget *EbookFileList::_row(const FileList &file, qsizetype index)
{
    const QString name = nameOf(file, index);
    const bool canOpen = openable(file);
    const QString url = file.file.value_or(QString());
    const auto [fill, ink] = learnTintedColors(kPdfTint, kPdfTone, AppColor::isDark());
    // Both this and onTap stay empty for a file that cannot be opened, so its row has no buttons
    // and no tap action.
    QWidget *trailing = nullptr;
    std::function<void()> onTap;
    if (canOpen) {
        // The actions below capture copies of the texts and the controller pointer instead of
        // this, so they depend neither on the page nor on the FileList reference after this call
        // returns.
        const QString bookTitle = title;
        EbookController *controller = m_controller;
        trailing = new QWidget;
        auto *buttons = new QHBoxLayout(trailing);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(scaled(6));
        auto *download = new TestIconButton(KitIcon(IconName::download), QStringLiteral("Download"),
            [controller, url, name, bookTitle] { controller->startDownload(url, name, bookTitle); },
            actionInk(AppColor::isDark()));
        download->setObjectName(QStringLiteral("fileDownload"));
        download->setAccessibleName(QStringLiteral("Download"));
        // Takes the name first and the address second, the reverse of startDownload() above; both
        // are plain QStrings, so the compiler would not notice a swap.
        auto *save = new TestIconButton(KitIcon(IconName::save), QStringLiteral("Save to device"),
            [url, name] { DownloadHelper::downloadToPublicStorage(name, url); }, LearnColors::green);
        save->setObjectName(QStringLiteral("fileSave"));
        save->setAccessibleName(QStringLiteral("Save to device"));
        buttons->addWidget(download);
        buttons->addWidget(save);
        onTap = [url, name] {
            PhonePages::pushRoute(QStringLiteral("PDFViewerPage"), PdfViewerArguments { url, name }.toArguments());
        };
    }
    auto *row = new FileRow(new FileKind(KitIcon(IconName::description), ink, fill), name,
        canOpen ? QStringLiteral("PDF · tap to open") : QStringLiteral("Not available"), trailing, std::move(onTap));
    row->setObjectName(QStringLiteral("ebookFileRow"));
    return row;
}
