#include "app/desktop/media/downloads/downloaded_courses_controller.h"
#include "app/desktop/media/downloads/downloads_ledger.h"
#include "test_helpers.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "platform/storage/standard_folders.h"
#include "test_registry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

QStringList acknowledged(QProcess &process)
{
    QStringList ids;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("ack "))
            ids << QString::fromUtf8(line.mid(4));
    }
    return ids;
}

std::optional<Json> readLedger(const QString &root)
{
    QFile file(root + "/documents/downloads_metadata.json");
    if (!file.exists())
        return Json::object();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<Json> parsed = parseJson(file.readAll());
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return parsed;
}

// Sidecars that do not parse as one whole object.
int unreadableSidecars(const QString &root)
{
    int count = 0;
    QDirIterator it(root + "/documents/video_courses", { "*.meta.json" }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        const std::optional<Json> parsed = file.open(QIODevice::ReadOnly) ? parseJson(file.readAll()) : std::nullopt;
        if (!parsed || !parsed->is_object() || !parsed->contains("downloadedAt"))
            ++count;
    }
    return count;
}

int backups(const QString &root)
{
    return QDir(root + "/documents").entryList({ "downloads_metadata.json.corrupt-*" }, QDir::Files).size();
}

} // namespace

// A writer killed at random moments: every acknowledged ledger entry survives and no file is left
// half-written.
class LedgerKillTest : public QObject
{
    Q_OBJECT
private slots:
    void killedWriterLosesNothing()
    {
        const int trials = qEnvironmentVariableIntValue("KESTOVAR_RELIABILITY_TRIALS") > 0
            ? qEnvironmentVariableIntValue("KESTOVAR_RELIABILITY_TRIALS")
            : 20;
        QTemporaryDir dir;
        int lost = 0;
        int unreadable = 0;
        QStringList all;
        for (int trial = 0; trial < trials; ++trial) {
            QProcess writer;
            writer.start(KESTOVAR_LEDGER_WRITER, { dir.path(), QStringLiteral("t%1").arg(trial) });
            QVERIFY(writer.waitForStarted());
            // Kill at a random moment once writing has begun (its first acknowledgement): on a busy
            // machine start-up alone can take longer than the random wait, or than any fixed one.
            writer.waitForReadyRead(-1);
            QTest::qWait(QRandomGenerator::global()->bounded(200));
            // A writer that stopped by itself has failed a write: that is a finding, not a kill trial.
            if (writer.state() != QProcess::Running)
                QFAIL(qPrintable(QStringLiteral("writer %1 stopped by itself: %2")
                                     .arg(trial)
                                     .arg(QString::fromUtf8(writer.readAllStandardError()))));
            writer.kill(); // SIGKILL
            QVERIFY(writer.waitForFinished());
            all << acknowledged(writer);

            const std::optional<Json> ledger = readLedger(dir.path());
            if (!ledger) {
                ++unreadable;
                continue;
            }
            for (const QString &id : std::as_const(all)) {
                if (!ledger->contains(id.toStdString()))
                    ++lost;
            }
            unreadable += unreadableSidecars(dir.path()) + backups(dir.path());
        }
        std::printf("%d trials, %d lost, %d unreadable\n", trials, lost, unreadable);
        std::fflush(stdout);
        QVERIFY(!all.isEmpty());
        QCOMPARE(lost, 0);
        QCOMPARE(unreadable, 0);
    }
};

// Two windows of the app writing the ledger at once never reset each other's entries.
class TwoWritersTest : public QObject
{
    Q_OBJECT
private slots:
    void twoProcessesForTenSeconds()
    {
        QTemporaryDir dir;
        QProcess first;
        QProcess second;
        first.start(KESTOVAR_LEDGER_WRITER, { dir.path(), "A", "10" });
        second.start(KESTOVAR_LEDGER_WRITER, { dir.path(), "B", "10" });
        QVERIFY(first.waitForFinished(60000) && second.waitForFinished(60000));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);
        const QStringList a = acknowledged(first);
        const QStringList b = acknowledged(second);
        const std::optional<Json> ledger = readLedger(dir.path());
        QVERIFY(ledger);
        int lost = 0;
        for (const QString &id : a + b) {
            if (!ledger->contains(id.toStdString()))
                ++lost;
        }
        const int resets = backups(dir.path());
        std::printf("two writers for 10 s: %lld + %lld entries, %d resets, %d lost\n", static_cast<long long>(a.size()),
            static_cast<long long>(b.size()), resets, lost);
        std::fflush(stdout);
        QVERIFY(a.size() > 10 && b.size() > 10);
        QCOMPARE(resets, 0);
        QCOMPARE(lost, 0);
    }
};

// What a kill between a download's steps leaves is settled at the next start: the dead window's
// ledger temporary goes, a whole video renamed into place but never recorded is adopted, a cut one
// is deleted; a live window writing the ledger meanwhile loses nothing.
class LeftoversKillTest : public QObject
{
    Q_OBJECT
private slots:
    void killedBetweenStepsIsSettledAtStart()
    {
        QTemporaryDir dir;
        QProcess killed;
        killed.start(KESTOVAR_LEDGER_WRITER, { dir.path(), QStringLiteral("--leave-unrecorded") });
        QVERIFY(killed.waitForStarted());
        QByteArray said;
        while (!said.contains("ready") && killed.waitForReadyRead(30000))
            said += killed.readAllStandardOutput();
        QVERIFY2(said.contains("ready"), killed.readAllStandardError().constData());
        const QString deadTemporary
            = dir.path() + QStringLiteral("/documents/downloads_metadata.json.%1.tmp").arg(killed.processId());
        killed.kill();
        QVERIFY(killed.waitForFinished());
        QVERIFY(QFile::exists(deadTemporary));

        StandardFolders::setRoot(dir.path());
        const QString folder = DesktopOfflineLibrary::videoRootPath() + QStringLiteral("/Course/Topic");
        const QString whole = folder + QStringLiteral("/whole_720p.mp4");
        const QString cut = folder + QStringLiteral("/cut_720p.mp4");
        {
            // Another window is writing the ledger while this one starts.
            QProcess live;
            live.start(KESTOVAR_LEDGER_WRITER, { dir.path(), QStringLiteral("live"), QStringLiteral("3") });
            QVERIFY(live.waitForStarted());
            live.waitForReadyRead(30000);
            DownloadedCoursesController controller;
            while (live.state() == QProcess::Running)
                finishOrThrow(controller.settleLeftovers());
            QCOMPARE(live.exitStatus(), QProcess::NormalExit);
            QVERIFY2(live.exitCode() == 0, live.readAllStandardError().constData());
            const QStringList written = acknowledged(live);
            const std::optional<Json> ledger = readLedger(dir.path());
            QVERIFY(ledger && !written.isEmpty());
            for (const QString &id : written)
                QVERIFY2(ledger->contains(id.toStdString()), qPrintable(id));

            QVERIFY(!QFile::exists(deadTemporary));
            QCOMPARE(QDir(dir.path() + "/documents").entryList({ "downloads_metadata.json*.tmp" }, QDir::Files),
                QStringList());
            const Json &adopted = ledger->at("local_1");
            QCOMPARE(jsonTextForm(adopted.at("status")), QString("complete"));
            QCOMPARE(jsonTextForm(adopted.at("progress")), QString("100"));
            QVERIFY(QFile::exists(whole + ".meta.json"));
            const Json &removed = ledger->at("local_2");
            QCOMPARE(jsonTextForm(removed.at("status")), QString("failed"));
            QVERIFY(!QFile::exists(cut));

            // The two pages agree: the adopted video is listed with its details and has no task row;
            // the removed one has only its failed row.
            finishOrThrow(controller.refreshDownloadTasks());
            QStringList rows;
            for (const DownloadTaskView &row : controller.downloadTasks.value())
                rows << row.taskId;
            QCOMPARE(rows, QStringList { "local_2" });
            QStringList saved;
            for (const DesktopOfflineMediaRecord &file : runOrThrow(DesktopOfflineLibrary::instance().listVideoItems()))
                saved << file.course + " / " + file.title + " / " + file.quality;
            QCOMPARE(saved, QStringList { "Algebra Course / Lesson 1 / 720p" });
        }
        StandardFolders::setRoot(QString());
    }
};

KESTOVAR_TEST(LedgerKillTest)
KESTOVAR_TEST(LeftoversKillTest)
KESTOVAR_TEST(TwoWritersTest)
#include "reliability_test.moc"
