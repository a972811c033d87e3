#pragma once

// The test kit's solution and result parts: the solutions footer, the explanation box and its toggle,
// statistic tiles, the next-up card and the score trend.

#include "app/screen/paid_test_series_list/test_widgets_base.h"

#include <QList>
#include <QStringList>

struct TestStatTile {
    QString value;
    QString label;
    QColor color;
    QString suffix;
};

// Previous, "3 of 20", Next; an optional element above the row.
class SolutionFooter : public TestFootBar
{
    Q_OBJECT
public:
    SolutionFooter(int position, int count, std::function<void()> onPrevious, std::function<void()> onNext,
        QWidget *extra = nullptr, QWidget *parent = nullptr);
    static TestKitButton::Look previousLook(bool enabled);
    static TestKitButton::Look nextLook(bool enabled);
    TestKitButton *previousButton() const { return m_previous; }
    TestKitButton *nextButton() const { return m_next; }

private:
    TestKitButton *m_previous;
    TestKitButton *m_next;
};

// The green box of an explanation: a lightbulb, the title and the content.
class SolutionExplanation : public QWidget
{
    Q_OBJECT
public:
    SolutionExplanation(QWidget *content, const QString &title, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// "See solution" / "Hide solution".
class SolutionToggle : public TestKitButton
{
    Q_OBJECT
public:
    SolutionToggle(bool shown, std::function<void()> onTap, QWidget *parent = nullptr);
    static QString label(bool shown);
};

// A row of equal statistic tiles, 8 apart.
class TestStatTiles : public QWidget
{
    Q_OBJECT
public:
    explicit TestStatTiles(const QList<TestStatTile> &tiles, QWidget *parent = nullptr);
};

// The navy card naming the next test to take, with its start pill.
class TestNextUpCard : public PhoneTapCard
{
    Q_OBJECT
public:
    TestNextUpCard(const QString &title, const QString &subtitle, std::function<void()> onStart, const QString &badge,
        QWidget *parent = nullptr);
    QWidget *startPill() const { return m_start; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_onStart;
    QWidget *m_start;
};

// Bars of the last scores, the last one navy.
class TestScoreTrend : public QWidget
{
    Q_OBJECT
public:
    TestScoreTrend(
        const QStringList &labels, const QList<double> &values, const QString &title, QWidget *parent = nullptr);
    // The drawn fraction: clamped to 0..1, not-a-number drawn full.
    static double barFraction(double value);
    // The height before scaling: 8 for an empty bar up to 54 for a full one.
    static double barHeight(double value);
    static QColor barColor(int index, int count, double value, bool dark);
    // "last 5 tests".
    static QString countText(int count);
    QWidget *chart() const { return m_chart; }

private:
    QWidget *m_chart;
};
