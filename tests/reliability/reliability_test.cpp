#include "app/desktop/media/downloads/downloads_ledger.h"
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

KESTOVAR_TEST(LedgerKillTest)
KESTOVAR_TEST(TwoWritersTest)
#include "reliability_test.moc"
