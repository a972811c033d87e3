/*
 * Loads the e-book catalogue and the student's purchases, and downloads a book's PDF into the
 * documents folder. The catalogue marks its rows against the purchased list, so purchases have to
 * be loaded first, as loadEbooksWithPurchasedStatus does. Loading methods hold a QPointer and test
 * it after a wait before touching members, because the controller may be destroyed meanwhile. A
 * download runs from startDownload, which drives the dialogs, to _download, which fetches, checks
 * and records the file and reports trouble by throwing. The presenter is shared by all instances.
 */
#include "app/controller/ebook_controller.h"

#include "app/controller/controller_support.h"
#include "app/controller/download_records.h"
#include "app/restapi/api_services.h"
#include "app/restapi/api_url.h"
#include "app/restapi/file_fetch.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/storage/safe_path.h"
#include "platform/storage/standard_folders.h"
#include "platform/storage/temporary_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace {

// A failure whose text is the sentence the student reads.
class DownloadFailure : public std::runtime_error
{
public:
    // toStdString yields UTF-8, which startDownload reads back with fromUtf8, so letters outside
    // ASCII survive the trip through what().
    explicit DownloadFailure(const QString &text)
        : std::runtime_error(text.toStdString())
    { }
};

std::shared_ptr<EbookDownloadPresenter> &presenterSlot()
{
    static std::shared_ptr<EbookDownloadPresenter> presenter;
    return presenter;
}

std::function<std::shared_ptr<EbookDownloadPresenter>()> &dialogsFactory()
{
    static std::function<std::shared_ptr<EbookDownloadPresenter>()> make;
    return make;
}

// Without the root view's dialogs a download still saves and records the file.
class SilentDownloadPresenter : public EbookDownloadPresenter
{
public:
    void showProgress() override { }
    void closeProgress() override { }
    void showSuccess(const QString &) override { }
    void showFailure(const QString &) override { }
};

// The nine characters / \ : * ? " < > | and the space become "_".
QString replaceReserved(const QString &name)
{
    QString result = name;
    // Each character is replaced on its own and runs are not merged: "Maths: Part 1/2" becomes
    // "Maths__Part_1_2".
    for (const QChar c : { u'/', u'\\', u':', u'*', u'?', u'"', u'<', u'>', u'|' })
        result.replace(c, QLatin1Char('_'));
    result.replace(QLatin1Char(' '), QLatin1Char('_'));
    return result;
}

// std::filesystem::rename replaces a file already at the target, where QFile::rename would refuse.
// The paths go over as UTF-16, so no 8-bit encoding can damage a title's letters.
void replaceFile(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(
        std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()), error);
    if (error)
        throw DownloadFailure(
            QStringLiteral("The PDF could not be saved: %1").arg(QString::fromStdString(error.message())));
}

} // namespace

EbookController::EbookController(QObject *parent)
    : Controller(parent)
{ }

QString EbookController::sanitizeName(const QString &name)
{
    return SafePath::segment(replaceReserved(name));
}

QString EbookController::sanitizeFolderName(const QString &name)
{
    QString result = replaceReserved(name);
    // A name made only of dots would mean a folder rather than name one: ".." becomes "__", so the
    // path cannot climb to the parent. "Vol.1" has one dot among five characters and is left
    // alone.
    if (!result.isEmpty() && result.count(QLatin1Char('.')) == result.size())
        result.fill(QLatin1Char('_'));
    // A book without a title still gets its own folder level.
    return SafePath::segment(result, QStringLiteral("Untitled"));
}

QString EbookController::downloadRoot()
{
    return StandardFolders::documents() + QStringLiteral("/pdf_courses");
}

void EbookController::setDownloadPresenter(std::shared_ptr<EbookDownloadPresenter> presenter)
{
    presenterSlot() = std::move(presenter);
}

void EbookController::installDownloadDialogs(std::function<std::shared_ptr<EbookDownloadPresenter>()> make)
{
    dialogsFactory() = std::move(make);
}

// The presenter is made on first use and then kept. A factory installed after that has no effect
// until setDownloadPresenter(nullptr) empties the slot. The factory must return a presenter, since
// the slot is dereferenced straight away.
EbookDownloadPresenter &EbookController::downloadPresenter()
{
    if (!presenterSlot()) {
        if (dialogsFactory())
            presenterSlot() = dialogsFactory()();
        else
            presenterSlot() = std::make_shared<SilentDownloadPresenter>();
    }
    return *presenterSlot();
}

// Page 1 replaces the rows and later pages are appended. An empty page is what ends paging: if
// pages 1 and 2 hold rows and page 3 holds none, hasMore turns false at page 3 and the earlier
// rows stay.
QCoro::Task<> EbookController::getEbookList(int pageNumber, qint64 categoryId)
{
    QPointer<EbookController> self(this);
    try {
        auto getEbookListTask = ApiServices::getEbookList(pageNumber, categoryId);
        EnvelopeReply reply = co_await std::move(getEbookListTask);
        if (!self)
            co_return;
        // Rows are read before the list is emptied, so a bad page keeps the rows shown.
        auto reading = ControllerSupport::readListOffThread(
            std::move(reply),
            [](const Json &envelope) {
                const Json &data = ControllerSupport::member(envelope, "data");
                QList<EbookModel> rows
                    = ControllerSupport::readList<EbookModel>(ControllerSupport::member(data, "data"), "data.data");
                // The total is not used here, but a reply without an integer one counts as
                // unreadable, and its rows are not shown.
                ControllerSupport::requireIntegerTotal(data);
                return rows;
            },
            "Ebook");
        auto page = co_await std::move(reading);
        if (!self)
            co_return;
        isLoading = false;
        if (page.records) {
            QList<EbookModel> rows = std::move(*page.records);
            if (pageNumber == 1)
                ebookList.clear();
            for (EbookModel &row : rows) {
                // A row without an id matches no purchase.
                const bool purchased = row.id
                    && std::any_of(purchasedEbookList.cbegin(), purchasedEbookList.cend(),
                        [&](const EbookPurchasesModel &bought) { return bought.id == row.id; });
                // The flag is only ever raised, so a row that already arrived marked as purchased
                // keeps its mark even when the purchased list is empty.
                if (purchased)
                    row.purchase_or_not = true;
            }
            if (rows.isEmpty()) {
                hasMore = false;
            } else {
                ebookList.append(rows);
                hasMore = true;
            }
            ebookLoadFailure.reset();
        } else {
            // A reply the backend refused has a message but no failure, so the notice shows while
            // ebookLoadFailure becomes empty. The rows and hasMore stay as they were in both
            // cases.
            ControllerSupport::errorNotice(page.message);
            ebookLoadFailure = page.failure;
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        isLoading = false;
        ebookLoadFailure = ControllerSupport::describeFailure("Ebook", error);
        ControllerSupport::errorNotice(*ebookLoadFailure);
    }
    if (!self)
        co_return;
    emit changed();
}

// Unlike getEbookList this shows no notice; the outcome is left in purchasedLoadFailed and
// purchasedLoadFailure. A refused reply sets neither and keeps the previous purchases.
QCoro::Task<> EbookController::fetchPurchaseEbookList()
{
    QPointer<EbookController> self(this);
    try {
        auto getPurchaseEbookListTask = ApiServices::getPurchaseEbookList();
        EnvelopeReply reply = co_await std::move(getPurchaseEbookListTask);
        if (!self)
            co_return;
        auto reading = ControllerSupport::readListOffThread(
            std::move(reply),
            [](const Json &envelope) {
                const Json &data = ControllerSupport::member(envelope, "data");
                QList<EbookPurchasesModel> rows = ControllerSupport::readList<EbookPurchasesModel>(
                    ControllerSupport::member(data, "data"), "data.data");
                ControllerSupport::requireIntegerTotal(data);
                return rows;
            },
            "Ebook");
        auto page = co_await std::move(reading);
        if (!self)
            co_return;
        if (page.records) {
            purchasedEbookList = std::move(*page.records);
            hasMore = !purchasedEbookList.isEmpty();
        }
        isLoading = false;
        // No connection, a server error or a reply that cannot be read is a failure, never "No books yet".
        purchasedLoadFailed = page.failure.has_value();
        purchasedLoadFailure = page.failure;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        qDebug().noquote() << "[Ebook] purchased e-books not read:" << error.what();
        isLoading = false;
        purchasedLoadFailed = true;
        purchasedLoadFailure = LoadReplies::unreadableText();
    }
    if (!self)
        co_return;
    emit changed();
}

QCoro::Task<> EbookController::loadEbooksWithPurchasedStatus(qint64 categoryId)
{
    QPointer<EbookController> self(this);
    isLoading = true;
    emit changed();
    try {
        auto fetchPurchaseEbookListTask = fetchPurchaseEbookList();
        co_await std::move(fetchPurchaseEbookListTask);
        if (!self)
            co_return;
        // Runs after the purchases so that its rows can be matched against them. A failed purchase
        // load is handled inside its own method, so the catalogue is still requested.
        auto getEbookListTask = getEbookList(1, categoryId);
        co_await std::move(getEbookListTask);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        qDebug().noquote() << "[Ebook] e-books not loaded:" << error.what();
        isLoading = false;
        emit changed();
    }
}

QCoro::Task<> EbookController::startDownload(QString url, QString fileTitle, QString bookTitle)
{
    EbookDownloadPresenter &presenter = downloadPresenter();
    presenter.showProgress();
    try {
        auto downloadTask = _download(url, fileTitle, bookTitle);
        const QString savedPath = co_await std::move(downloadTask);
        // The progress dialog is closed before the result is shown, on this path and in the catch,
        // so the two are not open together.
        presenter.closeProgress();
        presenter.showSuccess(savedPath);
    } catch (const std::exception &error) {
        presenter.closeProgress();
        presenter.showFailure(QString::fromUtf8(error.what()));
    }
}

// Returns the saved path only once the file is in place and recorded; otherwise it throws, mostly
// a DownloadFailure whose text is shown to the student.
QCoro::Task<QString> EbookController::_download(QString url, QString fileTitle, QString bookTitle)
{
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || address.host().isEmpty())
        throw DownloadFailure(QStringLiteral("This PDF address cannot be downloaded."));

    // The extension is added before cleaning, so it is part of the name that is checked. With
    // title "Unit 1" and book "Physics" the target is pdf_courses/Physics/E-book/Unit_1.pdf under
    // the documents folder, provided SafePath::segment leaves the parts unchanged.
    const QString fileName = sanitizeName(fileTitle + QStringLiteral(".pdf"));
    const QString root = downloadRoot();
    const QString bookFolder = root + QLatin1Char('/') + sanitizeFolderName(bookTitle);
    const QString targetFolder = bookFolder + QStringLiteral("/E-book");
    const QString savedPath = targetFolder + QLatin1Char('/') + fileName;
    // Tested before mkpath, so a path outside the root is refused before any folder is created.
    if (!SafePath::isInside(root, savedPath))
        throw DownloadFailure(QStringLiteral("This PDF cannot be saved under that name."));
    if (!QDir().mkpath(targetFolder))
        throw DownloadFailure(QStringLiteral("The download folder could not be created."));
    // Checked again now that the folders exist: a link swapped in meanwhile must not lead outside.
    if (!SafePath::isInside(root, savedPath + QStringLiteral(".part")))
        throw DownloadFailure(QStringLiteral("This PDF cannot be saved under that name."));

    // The body goes to a ".part" file beside the target and replaces it only once it is a valid PDF.
    const QString partPath = savedPath + QStringLiteral(".part");
    auto part = std::make_shared<QFile>(partPath);
    if (QString why; !TemporaryFile::createExclusive(*part, QIODevice::WriteOnly, &why))
        throw DownloadFailure(QStringLiteral("The PDF could not be saved: %1").arg(why));

    // The shared streamed fetch: its inactivity limit and its rule for a body that is whole.
    auto fetching = fetchFileInto(url, part);
    const FileFetchResult fetch = co_await std::move(fetching);
    // Closed before the file is removed or renamed, since Windows refuses both on a file that is
    // open this way.
    part->close();
    try {
        // The order decides which message is shown: a local write error comes first, then no reply
        // at all, then a response that is not an acceptable PDF. The break-off test comes last, so
        // it speaks only of a body that began properly.
        if (!fetch.writeError.isEmpty())
            throw DownloadFailure(QStringLiteral("The PDF could not be saved: %1").arg(fetch.writeError));
        if (fetch.status == 0) {
            // No reply at all; the transport's own error text may carry the signed address.
            qDebug() << "[EbookDownload] no reply" << (fetch.stalled ? "(stalled)" : "");
            throw DownloadFailure(fetch.stalled
                    ? QStringLiteral("The PDF download stalled. Please try again.")
                    : QStringLiteral("The PDF could not be downloaded. Check your connection and try again."));
        }
        if (const auto rejected = pdfResponseError(fetch.status, fetch.head))
            throw DownloadFailure(*rejected);
        if (fetch.brokeOff) {
            // The reply broke off after a valid start, or its end could not be shown.
            qDebug() << "[EbookDownload] reply broke off";
            throw DownloadFailure(QStringLiteral("The PDF download was interrupted. Please try again."));
        }
    } catch (...) {
        // Every rejection above passes here, so no partial file is left behind; the bare throw
        // keeps the exception's type and text.
        QFile::remove(partPath);
        throw;
    }
    // Until this rename a PDF already saved under the same name is untouched, so a failed fetch
    // does not cost the student the earlier copy.
    replaceFile(partPath, savedPath);
    qDebug().noquote() << "[EbookDownload] saved file=" + fileName;

    try {
        // E-books have no topic levels, so the same word fills both the subTopic and the topic
        // argument, while the book's title is passed as the package title.
        const QString kind = QStringLiteral("E-book");
        auto saveTask
            = DownloadRecords::save(fileName, savedPath, fetch.received, bookTitle, url, kind, kind, fileTitle);
        co_await std::move(saveTask);
    } catch (const std::exception &error) {
        // A file the ledger does not know would never show in the Downloads pages.
        qDebug().noquote() << "[EbookDownload] ledger not written:" << error.what();
        QFile::remove(savedPath);
        throw DownloadFailure(QStringLiteral("The PDF could not be added to your downloads. Please try again."));
    }
    co_return savedPath;
}
