#pragma once

#include "app/models/ebook/ebookmodel.h"
#include "app/models/ebook/ebookpurchasesmodel.h"
#include "platform/state/controller.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// What the student sees of an e-book download: the progress dialog, then a success dialog or a
// failure snack bar. Replaceable so tests can watch the outcome without a window.
class EbookDownloadPresenter
{
public:
    virtual ~EbookDownloadPresenter() = default;
    virtual void showProgress() = 0;
    // Closes the progress dialog when it is open.
    virtual void closeProgress() = 0;
    virtual void showSuccess(const QString &savedPath) = 0;
    virtual void showFailure(const QString &description) = 0;
};

// The e-book catalogue, the purchased e-books with their PDF files, and the download of one e-book
// PDF into the documents folder (recorded in the downloads ledger for the Downloads pages).
class EbookController : public Controller
{
    Q_OBJECT
public:
    // A stalled download ends after this long without a byte (fileFetchInactivityMs of the shared fetch).
    static constexpr std::chrono::milliseconds kDownloadInactivityLimit { 60000 };

    explicit EbookController(QObject *parent = nullptr);

    bool isLoading = true;
    // The catalogue page the screens last asked for; screens set it, this controller never does.
    int page = 1;
    bool hasMore = true;
    QList<EbookModel> ebookList;
    QList<EbookPurchasesModel> purchasedEbookList;
    // The last purchased-list fetch got a reply that could not be read (the screen offers Retry).
    bool purchasedLoadFailed = false;
    // Why, in words; none after a load that arrived.
    std::optional<QString> purchasedLoadFailure;
    // Why the last catalogue fetch failed (no connection, a server error, an unreadable reply); none
    // after one that arrived.
    std::optional<QString> ebookLoadFailure;

    QCoro::Task<> getEbookList(int pageNumber, qint64 categoryId = 0);
    QCoro::Task<> fetchPurchaseEbookList();
    QCoro::Task<> loadEbooksWithPurchasedStatus(qint64 categoryId);
    // Downloads the PDF at url and saves it as <documents>/pdf_courses/<book>/E-book/<file>.pdf;
    // reports to the student through the presenter.
    QCoro::Task<> startDownload(QString url, QString fileTitle, QString bookTitle);

    // The nine characters / \ : * ? " < > | and the space become "_"; then the shared file-name
    // safety (control characters dropped, at most 200 UTF-8 bytes keeping ".pdf").
    static QString sanitizeName(const QString &name);
    // The same, a name of dots only has each dot replaced too, and an empty name is "Untitled".
    static QString sanitizeFolderName(const QString &name);
    // <documents>/pdf_courses
    static QString downloadRoot();

    // Installs the presenter (nullptr: the dialogs of the root view).
    static void setDownloadPresenter(std::shared_ptr<EbookDownloadPresenter> presenter);
    // How the root view's dialogs are made, installed by the app at start-up (they live with the
    // screens); without it a download shows nothing.
    static void installDownloadDialogs(std::function<std::shared_ptr<EbookDownloadPresenter>()> make);
    static EbookDownloadPresenter &downloadPresenter();

private:
    // Saves the PDF and records it; answers the saved path or throws a readable failure.
    QCoro::Task<QString> _download(QString url, QString fileTitle, QString bookTitle);
};
