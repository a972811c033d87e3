#pragma once

// The test kit's attempt parts: the exam bar with its countdown ring, section pills, progress line,
// chips, question card, answer option, footer, the palette parts and the summary grid.

#include "app/screen/paid_test_series_list/test_widgets_base.h"

#include <QList>
#include <QStringList>

class LearnBarIcon;

enum class ExamChipKind { number, plus, minus, subject, review, time };
enum class ExamOptionState { none, selected, correct, wrong };

// "ExamChipKind.plus", "ExamOptionState.correct".
QString toString(ExamChipKind kind);
QString toString(ExamOptionState state);
// What a screen reader says of a chip's kind or an option's state.
QString spokenText(ExamChipKind kind);
QString spokenText(ExamOptionState state);

struct PaletteKey {
    QColor color;
    QString label;
    int count = 0;
    bool hollow = false;
};

// The ring of the timer: a track circle and the arc of the time left from 12 o'clock, clockwise.
struct TimerRingPainter {
    double fraction = 0;
    QColor progress;
    QColor track;

    void paint(QPainter &painter, const QSizeF &size) const;
    // Repaints for a new fraction (not-a-number always counts as new) or progress colour; a new track
    // colour alone does not.
    bool shouldRepaint(const TimerRingPainter &old) const;
};

// The exam player's top bar: close, timer pill, language, palette and submit.
class ExamBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 58;

    struct Inputs {
        int remaining = 0;
        int total = 0;
        std::function<void()> onClose;
        QString languageBadge;
        std::function<void()> onLanguage;
        std::function<void()> onPalette; // none: no palette button
        bool paletteOpen = false;
        std::function<void()> onSubmit;
        int lowThreshold = 300;
        QString submitLabel;
    };

    explicit ExamBar(const Inputs &inputs, QWidget *parent = nullptr);

    // 00:00, 59:59, 1:00:00 (negative counts as 0).
    static QString format(int seconds);
    static bool isLow(int remaining, int threshold);
    static double ringFraction(int remaining, int total);

    // The clock moved on: the pill and ring follow in place.
    void setRemaining(int remaining);
    int remaining() const { return m_in.remaining; }
    bool low() const { return isLow(m_in.remaining, m_in.lowThreshold); }
    LearnBarIcon *paletteButton() const { return m_palette; }
    QWidget *timerPill() const { return m_timer; }
    int ringRepaints() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Inputs m_in;
    QWidget *m_timer;
    LearnBarIcon *m_palette = nullptr;
};

// A scrolling row of section pills with their answered-count badges.
class ExamSectionPills : public QWidget
{
    Q_OBJECT
public:
    ExamSectionPills(const QStringList &names, const QStringList &badges, int selected,
        std::function<void(int)> onSelect, QWidget *parent = nullptr);
    static TestKitButton::Look pillLook(bool selected, bool dark);
    void setSelectedIndex(int index);
    QList<TestKitButton *> pills() const { return m_pills; }

private:
    QList<TestKitButton *> m_pills;
};

// "Question 3 of 20", a progress bar and the time on the question.
class ExamProgress : public QWidget
{
    Q_OBJECT
public:
    ExamProgress(int number, int count, const KitIcon &timeIcon, const QString &timeText, QWidget *parent = nullptr);
    static double value(int number, int count);
    void setTimeText(const QString &text);

private:
    TestIconText *m_time = nullptr;
};

// A small rounded chip coloured by kind.
class ExamChip : public TestIconText
{
    Q_OBJECT
public:
    ExamChip(const QString &text, ExamChipKind kind, const KitIcon &icon = {}, QWidget *parent = nullptr);
    // The kind's tint and ink (light theme: tint fill, ink content; dark: ink at 20 %, white content).
    static std::pair<QColor, QColor> kindColors(ExamChipKind kind);
    static std::pair<QColor, QColor> shownColors(ExamChipKind kind, bool dark);
};

// The card of one question: chips, then the body.
class ExamQuestionCard : public QWidget
{
    Q_OBJECT
public:
    ExamQuestionCard(const QList<QWidget *> &chips, QWidget *body, QWidget *parent = nullptr);
};

// One answer option: letter disc, content and a round mark, coloured by state. One that takes taps is a
// choice: a radio button to a reader, checked while selected, named by spokenName() where the caller
// knows the option's text. One shown without taps (a solution) tells its state in its description.
class ExamOption : public PhoneTapCard
{
    Q_OBJECT
public:
    struct Look {
        QColor fill;
        QColor stateColor; // border, disc and mark
        QColor border;
        QColor disc;
        QColor label;
    };
    ExamOption(const QString &label, QWidget *content, ExamOptionState state, std::function<void()> onTap,
        QWidget *parent = nullptr);
    static Look look(ExamOptionState state, bool dark);
    ExamOptionState state() const { return m_state; }
    // "B. 36": the letter and the option's text (HTML) as plain words.
    static QString spokenName(const QString &letter, const QString &html);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    ExamOptionState m_state;
};

// The exam player's footer: review, clear and the wide next button.
class ExamFooter : public TestFootBar
{
    Q_OBJECT
public:
    ExamFooter(bool marked, std::function<void()> onReview, std::function<void()> onClear, const QString &nextLabel,
        std::function<void()> onNext, const QString &reviewLabel, const QString &clearLabel, QWidget *parent = nullptr);
    static TestKitButton::Look reviewLook(bool marked, bool dark);
    TestKitButton *reviewButton() const { return m_review; }
    TestKitButton *clearButton() const { return m_clear; }
    TestKitButton *nextButton() const { return m_next; }

private:
    TestKitButton *m_review;
    TestKitButton *m_clear;
    TestKitButton *m_next;
};

// One numbered circle of the palette. Its widget keeps room around the circle for the current ring.
class PaletteBadge : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr qreal ringRoom = 4.5;

    PaletteBadge(const QString &text, const QColor &color, bool hollow, bool current, std::function<void()> onTap,
        QWidget *parent = nullptr);
    bool isCurrent() const { return m_current; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    QColor m_color;
    bool m_hollow;
    bool m_current;
    std::function<void()> m_onTap;
};

// A collapsible palette section: head row and, while expanded, a grid of badges.
class PaletteSection : public QWidget
{
    Q_OBJECT
public:
    PaletteSection(const QString &title, const QString &subtitle, bool expanded, std::function<void()> onToggle,
        const QList<QWidget *> &badges, int columns, QWidget *parent = nullptr);
    QWidget *grid() const { return m_grid; }
    QWidget *headRow() const { return m_head; }

private:
    QWidget *m_head;
    QWidget *m_grid = nullptr;
};

// The legend of the palette, two keys a row.
class PaletteLegend : public QWidget
{
    Q_OBJECT
public:
    explicit PaletteLegend(const QList<PaletteKey> &keys, QWidget *parent = nullptr);
    // "Answered · 12".
    static QString keyText(const PaletteKey &key);
    int rowCount() const { return m_rows; }

private:
    int m_rows = 0;
};

// Four counts before submitting: total, attempted, not attempted, marked.
class TestSummaryGrid : public QWidget
{
    Q_OBJECT
public:
    TestSummaryGrid(int total, int attempted, int notAttempted, int marked, QWidget *parent = nullptr);
};
