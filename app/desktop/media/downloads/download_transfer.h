#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

// How one transfer ended.
struct DownloadTransferResult {
    enum class Outcome { complete, failed, cancelled };
    Outcome outcome = Outcome::failed;
    // Why it failed, in words a log or the ledger may keep (never the address).
    QString error;
    // The saved file's length (complete only).
    qint64 bytes = 0;
};

Q_DECLARE_METATYPE(DownloadTransferResult)

class DownloadTransferWorker;

// Cancels one running transfer. Used on the window's thread.
class DownloadCancelToken
{
public:
    void cancel(const QString &reason);
    bool isCancelled() const { return m_cancelled; }
    QString reason() const { return m_reason; }

private:
    friend class DownloadTransfer;
    bool m_cancelled = false;
    QString m_reason;
    QPointer<DownloadTransferWorker> m_worker;
};

// Streams one file over HTTP into "<final>.part" on a thread of its own (the window never waits
// on the network or the disk) and renames it to the final path only when the transfer is whole:
// status 200, not empty, first bytes of the file's kind (not a web page, whatever the Content-Type),
// and the announced length received in full; without a length, the end proven as
// BodyChecks::judge says (a server that takes ranges asked past the end first: 416 keeps the file,
// 206 refuses it; without its answer, the file's structure). Redirects are
// followed for at most 5 hops and never from https to http. No bytes for the inactivity limit
// end it as failed. Any failure or cancellation deletes the ".part" file.
class DownloadTransfer
{
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;

    static QCoro::Task<DownloadTransferResult> run(
        QUrl url, QString finalPath, std::shared_ptr<DownloadCancelToken> token, Progress onProgress);

    static constexpr std::chrono::milliseconds kInactivityLimit { 60000 };
    static constexpr int kMaxRedirects = 5;
    // Tests shorten the inactivity limit; zero restores it.
    static void setInactivityLimitForTests(std::chrono::milliseconds limit);
};

// The part of a transfer that lives on its worker thread.
class DownloadTransferWorker : public QObject
{
    Q_OBJECT
public:
    DownloadTransferWorker(QUrl url, QString finalPath, std::chrono::milliseconds inactivityLimit);
    ~DownloadTransferWorker() override;

public slots:
    void start();
    void abortTransfer();

signals:
    void progress(qint64 received, qint64 total);
    void finished(const DownloadTransferResult &result);

private:
    void drain();
    void onFinished();
    void askForRangePastEnd();
    void onRangeAnswered();
    void publish();
    void fail(const QString &error);
    void finish(DownloadTransferResult result);

    struct Private;
    std::unique_ptr<Private> d;
};
