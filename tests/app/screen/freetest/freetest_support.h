#pragma once

// A phone attempt against the recording fake: the fake clock installed, a signed-in student with a
// profile, the phone screen size and the question and submission routes.

#include "shell_fixture.h"

#include "platform/async/fake_clock.h"

#include <QStringList>

class AttendTestFree;

struct FreeTestFixture : ShellFixture {
    FakeClock clock;

    explicit FreeTestFixture(QSize screen = QSize(375, 812));
    ~FreeTestFixture();

    // A question with English and Tamil texts; the right answer, marks and subject as given.
    static Json question(qint64 id, const QString &subject = QString(), const QString &answer = QStringLiteral("a"),
        const QString &marks = QStringLiteral("1"));
    // count questions, subjects taken in turn (none when empty).
    static Json questions(int count, const QStringList &subjects = {});
    void routeQuestions(const Json &list);
    void routeSubmit(const Json &body);
    // Pushes the player over a page below and waits until its questions have loaded.
    AttendTestFree *openPlayer(qint64 testId, int duration, const QString &negativeMark = QStringLiteral("0.25"),
        double perQuestionMark = 1, const QString &language = QStringLiteral("English"));
    void advanceSeconds(int seconds);
    QList<RecordedRequest> submissions() const;
    // Clicks the visible button reading text (waits for it up to 3 s).
    bool clickText(const QString &text);
};
