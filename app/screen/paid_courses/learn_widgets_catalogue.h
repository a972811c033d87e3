#pragma once

#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_tap.h"

#include <QList>

#include <optional>

// The kinds of content the count chips mark.
enum class LearnCount { videos, tests, pdfs, pdfItem };

// "3 videos", "1 test", "2 PDFs"; "PDF" for a PDF item without a count.
QString learnCountLabel(LearnCount kind, int count);
KitPill *learnCountChip(LearnCount kind, int count = 0);
// The count chips of the given counts, in the order videos, tests, PDFs, each only above 0.
QList<QWidget *> learnCountChips(int videos, int tests, int pdfs);

// "Enrolled" and "FREE" on the green pair; a kind label on the indigo pair.
KitPill *learnEnrolledTag();
KitPill *learnFreeTag();
KitPill *learnKindTag(const QString &label);

// One exam category of a grid: the round logo and the title.
class ExamTile : public LearnTapCard
{
    Q_OBJECT
public:
    ExamTile(const QString &title, const QString &image, std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_chevron;
};

// "Free", or the amount to pay with the struck price and the discount pill when an offer applies.
class LearnPriceLine : public QWidget
{
    Q_OBJECT
public:
    struct Choice {
        bool free = false;
        QString amount;
        QString struck; // empty: no struck price
        QString pill; // empty: no discount pill
        bool operator==(const Choice &other) const = default;
    };

    LearnPriceLine(
        const QString &price, const QString &offerPrice, bool showPrice, bool large, QWidget *parent = nullptr);

    // An amount in rupees with Indian digit grouping ("₹1,23,456"); text that is not a number comes back.
    static QString rupees(const QString &amount);
    // The discount of an offer as a whole percentage; 0 when no offer applies.
    static int discount(const QString &price, const QString &offerPrice);
    static Choice choose(const QString &price, const QString &offerPrice, bool showPrice);
};

// One package of a package list: thumbnail, tag and rating, title, count chips and the footer.
class LearnCourseRow : public LearnTapCard
{
    Q_OBJECT
public:
    struct Inputs {
        QString title;
        QString image;
        std::function<void()> onTap;
        QString kindLabel;
        QString rating;
        int reviewCount = 0;
        int videoCount = 0;
        int testCount = 0;
        int pdfCount = 0;
        QString price;
        QString offerPrice;
        bool showPrice = true;
        bool enrolled = false;
        bool restricted = false;
        QString ctaText;
    };
    enum class Footer { cta, restricted, price };

    explicit LearnCourseRow(const Inputs &inputs, QWidget *parent = nullptr);
    static Footer footerOf(bool enrolled, bool restricted);
    QString title() const { return m_title; }

private:
    QWidget *_footer(const Inputs &inputs);
    QString m_title;
};

// One fact of a header's grid.
struct LearnFact {
    KitIcon icon;
    QString label;
    QString value;
};

// The head of a details screen: picture, tags and rating, title, chips, fact grid, notice.
class LearnCourseHeader : public QWidget
{
    Q_OBJECT
public:
    struct Inputs {
        QString image;
        QString title;
        QString kindLabel;
        QString rating;
        int reviewCount = 0;
        QList<QWidget *> chips;
        QList<LearnFact> facts;
        bool enrolled = false;
        QString notice;
    };

    explicit LearnCourseHeader(const Inputs &inputs, QWidget *parent = nullptr);
    // 4 columns on a wide screen, else 3.
    static int factColumns(bool wide);
    // The icon tile's fill and icon colour of the fact at a position.
    static std::pair<QColor, QColor> factColors(int position, bool dark);
    QList<QWidget *> factCells() const { return m_cells; }

private:
    QList<QWidget *> m_cells;
};

// A subject or sub-topic of a content list: numbered badge, title with counts and progress, and
// the optional PDF row and notice.
class LearnSubjectCard : public LearnTapCard
{
    Q_OBJECT
public:
    struct Inputs {
        int index = 0;
        QString title;
        std::function<void()> onTap;
        int videoCount = 0;
        int pdfCount = 0;
        std::optional<int> completed;
        std::optional<int> total;
        bool free = false;
        bool pdfItem = false;
        std::function<void()> onView;
        std::function<void()> onDownload;
        QWidget *notice = nullptr;
    };

    explicit LearnSubjectCard(const Inputs &inputs, QWidget *parent = nullptr);
    static bool progressShown(const Inputs &inputs);
    static bool isDone(const Inputs &inputs);
    // The colour of the completed/total figure.
    static QColor figureColor(const Inputs &inputs);
    QString title() const { return m_title; }

private:
    QString m_title;
};

// The head of a lesson or sub-topic list: a progress ring, title, subtitle and a bar.
class LearnProgressCard : public LearnCardBox
{
    Q_OBJECT
public:
    LearnProgressCard(const QString &title, const QString &subtitle, double fraction, QWidget *parent = nullptr);
    // "13%" for 0.125 (clamped to 0..1 first).
    static QString percentText(double fraction);

protected:
    void paintEvent(QPaintEvent *event) override;
};
