#pragma once

#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_tap.h"
#include "app/theme/phone_palette.h"

#include <QList>
#include <QMap>

#include <optional>

// The star colour of ratings and reviews.
namespace LearnReviewColors {
inline const QColor star = PhonePalette::amber;
} // namespace LearnReviewColors

// One teacher of a package.
struct LearnFaculty {
    QString image;
    QString name;
    QString subject;
};

// The teachers of a package in rows of equal cards.
class LearnFacultyGrid : public QWidget
{
    Q_OBJECT
public:
    explicit LearnFacultyGrid(const QList<LearnFaculty> &faculty, QWidget *parent = nullptr);
    // 5 columns from a screen 600 wide, else 3.
    static int columns(int screenWidth);
    QList<QWidget *> cards() const { return m_cards; }

private:
    QList<QWidget *> m_cards;
};

// The average rating with its stars and the spread of the ratings over five bars.
class LearnReviewSummary : public LearnCardBox
{
    Q_OBJECT
public:
    LearnReviewSummary(double average, const QMap<int, int> &counts, QWidget *parent = nullptr);
    static QString averageText(double average);
    // Stars filled for an average: rounded to the nearest whole star, halves up.
    static int filledStars(double average);
    static int total(const QMap<int, int> &counts);
    static QString totalText(int total);
};

// The invitation to rate: an edit square, the prompt over five empty stars, a chevron.
class LearnRateCard : public LearnTapCard
{
    Q_OBJECT
public:
    LearnRateCard(const QString &prompt, std::function<void()> onTap, QWidget *parent = nullptr);
};

// One student's review: avatar with initials, name, stars, date and the text.
class LearnReviewTile : public LearnCardBox
{
    Q_OBJECT
public:
    LearnReviewTile(
        const QString &name, int rating, const QString &text, const QString &date, QWidget *parent = nullptr);
    // "Student" for a blank name.
    static QString shownName(const QString &name);
    // The first letters of the first two words, in capitals; "U" for a blank name.
    static QString initials(const QString &name);
    // The avatar's background and initials colours, chosen by the name.
    static std::pair<QColor, QColor> avatarColors(const QString &name);
    static int filledStars(int rating);
};

// The invitation to ask a doubt; locked for students not enrolled.
class LearnDoubtCard : public LearnTapCard
{
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString subtitle;
        QString action;
        bool operator==(const Texts &other) const = default;
    };
    LearnDoubtCard(bool enrolled, std::function<void()> onTap, const std::optional<QString> &title = std::nullopt,
        const std::optional<QString> &subtitle = std::nullopt, QWidget *parent = nullptr);
    static Texts textsFor(bool enrolled, const std::optional<QString> &title, const std::optional<QString> &subtitle);
};

// A row of five stars, the first `filled` filled in amber, the rest in the empty colour.
class LearnStars : public QWidget
{
    Q_OBJECT
public:
    LearnStars(int filled, qreal size, const QColor &empty, bool outlined = false, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_filled;
    qreal m_size;
    QColor m_empty;
    bool m_outlined;
};
