#pragma once

#include "app/screen/home/home_rules.h"
#include "app/screen/paid_courses/learn_widgets_tap.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/time_slices.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;
class QScrollArea;

// The one-line announcement; a tap shows the whole notice in a bottom sheet.
class HomeNoticeStrip : public QWidget
{
    Q_OBJECT
public:
    HomeNoticeStrip(const QString &text, bool framed, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    void _showFull();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_text;
    bool m_framed;
};

// A bold section title with an optional text action at the row's end.
class HomeSectionHeader : public QWidget
{
    Q_OBJECT
public:
    HomeSectionHeader(const QString &title, const QString &actionLabel = {}, std::function<void()> onAction = {},
        QWidget *parent = nullptr);
};

// A category of the grid: a round picture (or icon) over the title.
class HomeCategoryTile : public LearnTapCard
{
    Q_OBJECT
public:
    HomeCategoryTile(const QString &title, const QString &imageUrl, const KitIcon &icon, std::function<void()> onTap,
        QWidget *parent = nullptr);
    QString title() const { return m_title; }

private:
    QString m_title;
};

// A course, test series or test batch of a rail.
class HomeCourseCard : public LearnTapCard
{
    Q_OBJECT
public:
    HomeCourseCard(const HomeCardData &data, std::function<void()> onTap, QWidget *parent = nullptr);
    const HomeCardData &data() const { return m_data; }
    // The card width on that screen.
    static double width(const QWidget *context);
    // What the footer shows: "Continue", "Open tests", "Admin enroll only", the price row, "Free", or nothing.
    enum class Footer { continueLesson, openTests, restricted, price, free, none };
    static Footer footerOf(const HomeCardData &data);
    // The title style of a card at a scale.
    static KitTextStyle titleStyle(double scale);
    // The fonts a rail and its cards draw with at a scale, so they can be opened before the first rail.
    static QList<QFont> fonts(double scale);

private:
    HomeCardData m_data;
};

// A titled horizontal list of course cards with "See all". The cards that fit across the screen are
// made at once, a screen more one slice per later turn of the event loop, so a rail never costs a
// frame; the others as the rail is scrolled towards them, a screen ahead of the view. A rail of
// thousands costs what the student has scrolled through.
class HomeCourseRail : public QWidget
{
    Q_OBJECT
public:
    // A card to make: made straight under the rail's strip when it joins.
    struct Card {
        HomeCardData data;
        std::function<void()> onTap;
    };
    // The titles a rail measures at once for its height: a later card whose title takes two lines
    // makes the rail one line taller when it joins.
    static constexpr qsizetype measuredTitles = 64;

    // count cards, each asked of cardAt when it is made.
    HomeCourseRail(const QString &title, int count, std::function<Card(int index)> cardAt,
        std::function<void()> onSeeAll, QWidget *parent = nullptr);
    // The height of the card list: a two-line title anywhere makes every card one line taller.
    static double heightFor(const QWidget *context, const QList<QWidget *> &cards);
    // The same from titles at a screen width and scale (text size setting ignored).
    static double heightFor(double screenWidth, double scale, const QStringList &titles);
    // Whether the cards wanted so far (those across the screen and a screen ahead of the view) have
    // joined the rail.
    bool complete() const { return m_made >= m_wanted; }
    // How many cards the rail has made, and holds.
    int madeCount() const { return int(m_made); }

signals:
    // Cards joined the rail (at the end of the focus chain): a screen that orders its parts for Tab
    // does it again.
    void cardsAdded();

private:
    void _addCard(int index);
    void _addWaiting();
    // Wants the cards up to a screen past the view's right edge.
    void _wantAhead();

    QHBoxLayout *m_row = nullptr;
    QScrollArea *m_scroll = nullptr;
    int m_height = 0;
    bool m_twoLines = false;
    double m_across = 375;
    double m_scale = 1;
    double m_step = 1;
    qsizetype m_ahead = 1; // cards across the screen and one more
    qsizetype m_count = 0;
    std::function<Card(int index)> m_cardAt;
    qsizetype m_made = 0;
    qsizetype m_wanted = 0;
    std::unique_ptr<KitTimeSlices> m_slices;
};

// The profile-completion card: a ring with the percentage, the title, what is missing and "Complete".
class HomeProfileReminder : public LearnTapCard
{
    Q_OBJECT
public:
    HomeProfileReminder(int percent, const QString &text, std::function<void()> onTap, QWidget *parent = nullptr);
};
