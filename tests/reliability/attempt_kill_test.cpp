/*
 * Starts a writer program again and again on one data folder, kills it at a random moment and
 * compares the draft on disk with what the writer had acknowledged on its output. The folder and
 * the expectations carry over from trial to trial, so later runs also check that earlier answers
 * survive. Failures are counted and printed as a summary before the checks decide the result.
 */
#include "app/services/attempt_draft.h"
#include "platform/storage/standard_folders.h"
#include "test_helpers.h"
#include "test_registry.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// An attempt whose program is killed at random moments: on restart the draft holds every answer
// whose save was acknowledged, and the clock goes on from the first start.
class AttemptDraftKillTest : public QObject
{
    Q_OBJECT
private slots:
    void killedAttemptKeepsAcknowledgedAnswers()
    {
        // An unset or non-numeric variable reads as 0, so it falls back to 20 trials, as a
        // negative number does.
        const int trials = qEnvironmentVariableIntValue("KESTOVAR_RELIABILITY_TRIALS") > 0
            ? qEnvironmentVariableIntValue("KESTOVAR_RELIABILITY_TRIALS")
            : 20;
        QTemporaryDir dir;
        // The writer gets the same folder as its argument, so the load below reads the files that
        // it left.
        StandardFolders::setRoot(dir.path());
        qint64 highestAcknowledged = 0;
        std::optional<qint64> firstStart;
        int lost = 0;
        int unreadable = 0;
        int restartedClocks = 0;
        for (int trial = 0; trial < trials; ++trial) {
            QProcess writer;
            writer.start(KESTOVAR_ATTEMPT_WRITER, { dir.path() });
            QVERIFY(writer.waitForStarted());
            // Killed at a random moment once it answers (starting the program can take a while here).
            writer.waitForReadyRead(10000);
            // Adds 0 to 199 ms, so that the kill lands at different points of the writer's work.
            QTest::qWait(QRandomGenerator::global()->bounded(200));
            writer.kill(); // SIGKILL
            QVERIFY(writer.waitForFinished());
            for (const QByteArray &line : writer.readAllStandardOutput().split('\n')) {
                const QList<QByteArray> parts = line.split(' ');
                // Takes lines made of ack, an answer id and a start time in milliseconds: "ack 7
                // 1000" means answer 7 is saved in an attempt started at 1000. Other output is
                // skipped, as is the empty piece after the last newline.
                if (parts.size() != 3 || parts.at(0) != "ack")
                    continue;
                highestAcknowledged = std::max(highestAcknowledged, parts.at(1).toLongLong());
                const qint64 start = parts.at(2).toLongLong();
                if (!firstStart)
                    firstStart = start;
                else if (start != *firstStart)
                    ++restartedClocks;
            }
            // Nothing has been promised before the first acknowledgement, so a missing draft is no
            // failure yet. Past this point firstStart is set too, since both come from the same
            // lines.
            if (highestAcknowledged == 0)
                continue;
            const std::optional<AttemptDraft> draft
                = runOrThrow(AttemptDraft::load(QStringLiteral("u1"), 5, false));
            if (!draft) {
                ++unreadable;
                continue;
            }
            // Ids are taken to run from 1 without gaps: a highest acknowledged id of 12 requires
            // answers 1 to 12. An answer that stays missing is counted again in each later trial.
            for (qint64 id = 1; id <= highestAcknowledged; ++id) {
                if (!draft->answers.contains(id))
                    ++lost;
            }
            if (draft->startedAt.toMSecsSinceEpoch() != *firstStart)
                ++restartedClocks;
        }
        // Done before the checks below, because a failing one returns from the function at once.
        StandardFolders::setRoot(QString());
        std::printf("%d trials, %lld answers acknowledged, %d lost, %d unreadable, %d clocks restarted\n", trials,
            static_cast<long long>(highestAcknowledged), lost, unreadable, restartedClocks);
        std::fflush(stdout);
        // Without an acknowledged answer the other counts would be 0 for lack of anything to
        // compare.
        QVERIFY(highestAcknowledged > 0);
        QCOMPARE(lost, 0);
        QCOMPARE(unreadable, 0);
        QCOMPARE(restartedClocks, 0);
    }
};

KESTOVAR_TEST(AttemptDraftKillTest)
#include "attempt_kill_test.moc"
