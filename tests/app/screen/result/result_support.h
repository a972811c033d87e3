#pragma once

// The phone result screens against the recording fake: a signed-in student at the phone screen size,
// the rank, solution and submission routes, and records to fill them.

#include "shell_fixture.h"

#include <QStringList>

class ResultPage;
class ViewSolution;

struct ResultFixture : ShellFixture {
    explicit ResultFixture(QSize screen = QSize(375, 812));
    ~ResultFixture();

    // A solved question: id, subject (none when empty), the student's answer, the right one, the time.
    static Json question(qint64 id, const QString &subject, const QString &chosen, const QString &right,
        const QString &time = QStringLiteral("30"), const QString &marks = QStringLiteral("1"));
    // Eight questions over two subjects: three right, two wrong, three skipped.
    static Json questions();
    // A rank record: the student (user 42) at rank 4 of `rows` ranked rows, with marks and counts.
    static Json rank(int rows = 6, const QString &marks = QStringLiteral("45.5"),
        const QString &negative = QStringLiteral("2.5"), int correct = 159, int attempted = 200);

    void routeRank(const Json &data, int status = 200);
    void routeSolution(const Json &list);
    void routeSubmit(const Json &reply);
    QList<RecordedRequest> submissions() const;

    // Pushes the page and waits until both loads have ended; animations run to their end.
    ResultPage *openResult(qint64 testId, const QString &title = QStringLiteral("Mock 5"));
    ViewSolution *openSolutions(qint64 testId, bool reattempt);
    // Clicks the visible widget showing text (waits for it up to 3 s).
    bool clickText(const QString &text);
    QString texts() const;
};
