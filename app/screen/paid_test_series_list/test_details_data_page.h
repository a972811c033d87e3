#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QScrollArea;
class TestFactGrid;

// The phone page before a test: what it holds, how it is marked, the rules and the question
// language; "Start test" opens the attempt above it. When a page route above it closes (the attempt
// submitted or left, its result closed) the test is read again, so its attempts are the backend's.
class TestDetailsDataPage : public QWidget
{
    Q_OBJECT
public:
    TestDetailsDataPage(qint64 testId, int duration, double perQuestionMark, const QString &negativeMark,
        const QString &title, const std::optional<QString> &description, int questionCount, int totalMarks,
        qint64 packageId, const QString &packageTitle, const QString &attemptsLabel,
        std::optional<qint64> studentsAttended = std::nullopt, QWidget *parent = nullptr);

    const qint64 testId;
    const int duration;
    const double perQuestionMark;
    const QString negativeMark;
    const QString title;
    const std::optional<QString> description;
    const int questionCount;
    const int totalMarks;
    const qint64 packageId;
    const QString packageTitle;
    // Read again from the backend when a page above this one closes.
    QString attemptsLabel;
    std::optional<qint64> studentsAttended;

    QString language() const { return _language; }
    void setLanguageIndex(int index);
    // The description without inline text or background colours.
    static QString descriptionHtml(const QString &html);
    // The toggle's position for a language ("English" 0, "Tamil" 1, anything else 0).
    static int languageIndex(const QString &language);
    void _start();
    // Reads the package's tests again and shows this test's attempts as the backend now reports them.
    QCoro::Task<> _reloadAttempts();

private:
    void _build();
    TestFactGrid *_factGrid() const;
    void _routesChanged();

    QString _language = QStringLiteral("English");
    QWidget *_content = nullptr;
    QScrollArea *_scroll = nullptr;
    QPointer<TestFactGrid> _facts;
    // This page's route, and the page routes above it when the stack last changed.
    int _routeId = 0;
    QList<int> _routesAbove;
};
