#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QScrollArea;

// The phone page before a test: what it holds, how it is marked, the rules and the question
// language; "Start test" opens the attempt above it.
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
    const QString attemptsLabel;
    const std::optional<qint64> studentsAttended;

    QString language() const { return _language; }
    void setLanguageIndex(int index);
    // The description without inline text or background colours.
    static QString descriptionHtml(const QString &html);
    // The toggle's position for a language ("English" 0, "Tamil" 1, anything else 0).
    static int languageIndex(const QString &language);
    void _start();

private:
    void _build();

    QString _language = QStringLiteral("English");
    QWidget *_content = nullptr;
    QScrollArea *_scroll = nullptr;
};
