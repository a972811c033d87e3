#pragma once

#include "shell_fixture.h"

#include "app/controller/downloads_controller.h"

#include <QSet>
#include <QStringList>

// The downloads controller as the phone screens see it, with lists the test sets. Every call is
// recorded; a delete drops the row unless its path is listed as failing, then reloads the lists.
class FakeDownloads : public DownloadsController
{
    Q_OBJECT
public:
    QStringList calls;
    QSet<QString> failingDeletes;

    QCoro::Task<QString> startVideoDownload(
        QString fileName, QString, QString, QString, QString, QString, QString, QString, QString) override;
    QCoro::Task<> retryDownload(DownloadTaskView row) override;
    QCoro::Task<> cancelDownload(DownloadTaskView row) override;
    QCoro::Task<> removeDownloadTask(DownloadTaskView row) override;
    QCoro::Task<> deleteVideo(QString path) override;
    QCoro::Task<> deletePdf(QString path) override;
    QCoro::Task<> refreshDownloadTasks() override;
    QCoro::Task<> loadDownloadedFiles() override;
    QCoro::Task<> loadAllDownloadedPdfs() override;
    QCoro::Task<> loadCourses() override;
    QCoro::Task<> loadCoursesWithPdfs() override;
    QCoro::Task<> calculateStorageUsed() override;

    int count(const QString &call) const { return int(calls.count(call)); }
};

// A phone-sized root (375 x 812) in the light theme with the fake controller installed.
struct DownloadsFixture : ShellFixture {
    FakeDownloads downloads;
    explicit DownloadsFixture(bool dark = false);
    ~DownloadsFixture();
    // Pushes a page and lets it lay out.
    void open(QWidget *page, const QString &name);
};

OfflineFileMap savedRow(const QString &path, const QString &title, const QString &course, const QString &topic,
    const QString &subTopic, int minutes, const QString &size = QStringLiteral("10.00 MB"));
DownloadTaskView taskRow(const QString &id, DownloadTaskState state, int progress,
    const QString &fileName = QStringLiteral("Sets_and_Logic_720p.mp4"));
