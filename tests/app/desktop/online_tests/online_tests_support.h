#pragma once

#include "shell_fixture.h"

#include "app/services/attempt_draft.h"
#include "app/models/allfreetestmodel/freetestdetailsmodel.h"
#include "platform/async/fake_clock.h"

#include <QStringList>

class DesktopTestAttemptScreen;

// The shell fixture, dressed as the program dresses its window, with a fake clock, a signed-in student (profile id 42) and helpers for tests of
// the online tests: questions, drafts, the top notices the attempt shows.
struct OnlineTestsFixture : ShellFixture {
    FakeClock clock;
    QStringList notices; // "title|text" of the attempt's top notices

    OnlineTestsFixture();
    ~OnlineTestsFixture();

    // Questions with ids 1..count (right answer "a"), English and Tamil texts, subjects as given.
    static Json questions(int count, const QStringList &subjects = {});
    // Answers question-list-get with an envelope of these questions.
    void routeQuestions(const Json &list);
    // A test record of the detail reply.
    static TestSeries test(qint64 id, std::optional<qint64> minutes, bool practiceDone = false);
    // Pushes an attempt screen and waits until its questions loaded and it started or restored.
    DesktopTestAttemptScreen *openAttempt(const TestSeries &test, bool practice = false, bool waitForStart = true);
    // The draft on disk now (loaded the way the screen loads it).
    std::optional<AttemptDraft> draft(qint64 testId, bool practice = false);
    // Saves a draft for the student with answers to questions 1..answered.
    void saveDraft(qint64 testId, bool practice, const QDateTime &startedAt, std::optional<qint64> duration,
        int answered, const QList<qint64> &extraAnswerIds = {});
    // Moves the fake clock on; every tick that falls due fires in order, with posted events run after each.
    void advanceSeconds(int seconds);
    // Clicks the visible button with that text in the open dialog.
    bool clickDialogButton(const QString &text);
};
