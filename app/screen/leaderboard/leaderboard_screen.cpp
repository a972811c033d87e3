/*
 * Shows one package's ranking as a column of cards that is rebuilt from scratch whenever the load
 * state changes. The constructor draws the spinner and starts _load, which awaits the backend,
 * stores the board or the failure text and calls _render again. _render reads m_loading, m_failure
 * and m_data in that order and picks the spinner, the failure panel, or the hero card, own rank
 * and list. The static metric functions turn a row into display text, so the cards share one set
 * of rules for course and test-series boards. The small widgets in the unnamed namespace only
 * paint shapes, and sizes given in design units pass through the screen scale.
 */
#include "app/screen/leaderboard/leaderboard_screen.h"

#include "app/restapi/api_leaderboard_load.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/image_loader.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/load_failed_state.h"
#include "platform/json/json.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Medal colours shared by the podium and the student's own rank card. MedalBadge compares its
// colour with kBronze to choose the ink, so a bronze place has to be built from this very
// constant.
const QColor kSilver = PhonePalette::slateLine;
const QColor kGold = PhonePalette::gold;
const QColor kBronze = PhonePalette::amberDark;

// The scale is asked for at each use and not stored, so a rebuilt view takes the value current at
// that moment.
double s()
{
    return learnScale();
}

// Layout margins and fixed sizes need whole pixels. A size of 10 at scale 1.25 is 12.5 and becomes
// 13; font sizes multiply by s() directly and keep their fraction.
int sc(double value)
{
    return int(std::round(value * s()));
}

// Hands the same label back so that the builders can align it inside an addWidget call.
KitLabel *aligned(KitLabel *label, Qt::Alignment alignment)
{
    label->setAlignment(alignment);
    return label;
}

// The tile, the podium and the avatar's accessible name all take the name from here, so a row
// without one reads the same in each place.
QString nameOf(const PackageLeaderboardRow &row)
{
    return row.name.value_or(QStringLiteral("Student"));
}

// A widget painting a navy gradient card with a faint trophy behind its content.
class HeroCard : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 18, 18);
        // The clip has to be set before anything is painted: it rounds the gradient's corners and
        // also cuts off the part of the trophy that hangs over the edge.
        painter.setClipPath(path);
        LearnAppBar::paintGradient(painter, QRectF(rect()));
        // The trophy is sized from the height and pushed past the lower right corner. On a card
        // 100 high it is 95 wide, starts 80.75 from the right edge and runs from 14.5 to 109.5, so
        // its last 9.5 fall outside the card.
        const qreal side = height() * 0.95;
        KitIcon(IconName::emojiEvents, true)
            .paint(painter, QRectF(width() - side * 0.85, height() - side * 0.9, side, side), side,
                QColor(255, 255, 255, 22));
    }
};

// A rounded box of one colour (the statistics of the hero card, the podium blocks, the rank badge).
class FillBox : public QWidget
{
public:
    // With topCornersOnly the lower edge stays square, as a podium block needs to stand flat.
    // Passing the same colour twice gives a plain fill, as the rank badge does.
    FillBox(const QColor &top, const QColor &bottom, qreal radius, bool topCornersOnly = false)
        : m_top(top)
        , m_bottom(bottom)
        , m_radius(radius)
        , m_topOnly(topCornersOnly)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The gradient spans the widget's visible height, even when the box below is made taller,
        // so the bottom colour is reached at the real lower edge.
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, m_top);
        gradient.setColorAt(1, m_bottom);
        QPainterPath path;
        QRectF box(rect());
        // Moves the lower rounded corners out of sight instead of building a special path. At
        // height 44 and radius 12 the box is 56 high, so its lower curves begin at 44, just where
        // the widget ends and the clip cuts.
        if (m_topOnly)
            box.adjust(0, 0, 0, m_radius);
        path.addRoundedRect(box, m_radius, m_radius);
        painter.setClipRect(rect());
        painter.fillPath(path, gradient);
    }

private:
    QColor m_top;
    QColor m_bottom;
    qreal m_radius;
    bool m_topOnly;
};

// A card with the card look but a border of its own colour (the student's own rank).
class BorderedCard : public LearnCardBox
{
public:
    explicit BorderedCard(const QColor &border)
        : LearnCardBox(16)
        , m_border(border)
    { }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base class paints the card first; the border then goes over it. The painter has no
        // brush by default, so the rounded rectangle leaves the card's fill visible.
        LearnCardBox::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_border, 1.5));
        // A stroke lies half on each side of its path. Moving the path in by 0.75, half of the 1.5
        // pen, keeps the whole border inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 16, 16);
    }

private:
    QColor m_border;
};

// The round badge carrying a podium place, in the medal colour.
class MedalBadge : public QWidget
{
public:
    MedalBadge(const QColor &medal, const QString &place, QWidget *parent)
        : QWidget(parent)
        , m_medal(medal)
        , m_place(place)
    {
        // A fixed size that does not follow the screen scale. PodiumAvatar counts on it: its
        // offset of 11 is half of this height.
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_medal);
        painter.drawEllipse(QRectF(rect()));
        painter.setFont(homeFont(800, LearnColors::accentInk, 11, 1).font());
        // Bronze takes white text and the other medals the dark ink.
        painter.setPen(m_medal == kBronze ? QColor(Qt::white) : LearnColors::accentInk);
        painter.drawText(rect(), Qt::AlignCenter, m_place);
    }

private:
    QColor m_medal;
    QString m_place;
};

// An avatar inside a ring of width 3 in a medal colour, the place badge at its lower edge.
class PodiumAvatar : public QWidget
{
public:
    // The avatar and the badge are children placed by hand, without a layout, and are freed with
    // this widget. The diameter arrives already scaled, while the ring and the badge keep their
    // pixel sizes.
    PodiumAvatar(const PackageLeaderboardRow &row, qreal diameter, const QColor &medal, const QString &place)
        : m_medal(medal)
    {
        const int ring = 3;
        // Rounding up keeps a fractional diameter from being cut off. A diameter of 64 gives a
        // side of 70 and a height of 81, the extra 11 being room for the lower half of the badge.
        const int side = int(std::ceil(diameter)) + 2 * ring;
        setFixedSize(side, side + 11);
        auto *avatar = new LeaderAvatar(row, diameter, this);
        avatar->move(ring, ring);
        auto *badge = new MedalBadge(medal, place, this);
        // Centres the badge on the ring's lower edge. With a side of 70 it sits at x 24 and y 59
        // and ends at 81, the widget's full height.
        badge->move((side - badge->width()) / 2, side - 11);
        badge->raise();
        setAccessibleName(QStringLiteral("Place ") + place);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The width alone gives the circle, because the widget is 11 taller than the ring. Inset
        // by 1.5, the 3 wide pen covers exactly the 3 pixels left around the avatar.
        const qreal side = width();
        painter.setPen(QPen(m_medal, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(1.5, 1.5, side - 3, side - 3));
    }

private:
    QColor m_medal;
};

} // namespace

// ---- Avatar ----

LeaderAvatar::LeaderAvatar(const PackageLeaderboardRow &row, qreal diameter, QWidget *parent)
    : PhoneAvatar(
          diameter,
          [diameter](const QWidget *self) {
              // The look is worked out from the widget handed in, so the ground and the ink follow
              // that widget's theme. The letter grows with the circle: a diameter of 36 gives a
              // font size of 12.96.
              PhoneAvatar::Look look;
              look.ground = AppColor::surfaceMutedColor(self);
              look.groundUnderPhoto = true;
              look.fallbackForPhoto = false;
              look.font = homeFont(800, LearnColors::navyAction, 0.36 * diameter, 1).font();
              look.ink = AppColor::isDark(self) ? PhonePalette::brandPale : LearnColors::navyAction;
              return look;
          },
          parent)
{
    setLetters(LeaderboardScreen::_initial(row.name));
    setPhoto(row.profile_image);
    setAccessibleName(nameOf(row));
}

// ---- Metrics ----

qint64 LeaderboardScreen::_totalFor(const PackageLeaderboardRow &row, const PackageLeaderboard &board)
{
    // A row's own total wins over the board's, so two students on one board can be measured
    // against different totals.
    return row.total_videos.value_or(board.total_videos);
}

// The share of lessons done, from 0 to 1, used for both the percentage and the progress bar.
double LeaderboardScreen::_completion(const PackageLeaderboardRow &row, const PackageLeaderboard &board)
{
    const qint64 total = _totalFor(row, board);
    // Without a known total there is nothing to divide by, so the share is 0.
    if (total <= 0)
        return 0;
    // The clamp keeps a count above the total from passing the end of the bar: 12 of 10 gives 1.0
    // and not 1.2.
    return std::clamp(row.completed_videos / double(total), 0.0, 1.0);
}

// The figure at the right of a row: the score text unchanged for a test series, a whole percentage
// for a course. 7 of 8 lessons is 87.5 and shows as 88%; since it rounds to nearest, 399 of 400
// already shows 100%.
QString LeaderboardScreen::_rightValue(bool course, const PackageLeaderboardRow &row, const PackageLeaderboard &board)
{
    if (!course)
        return row.total_score;
    return QString::number(qint64(std::round(_completion(row, board) * 100))) + QLatin1Char('%');
}

// The second line of a tile, such as "7/8 lessons completed" or "3/10 tests · 82% accuracy". It
// leaves out the marks, which the tile shows at its right.
QString LeaderboardScreen::_tileSubtitle(bool course, const PackageLeaderboardRow &row, const PackageLeaderboard &board)
{
    if (course)
        return row.completed_videos_text + QLatin1Char('/') + QString::number(_totalFor(row, board))
            + QStringLiteral(" lessons completed");
    return row.tests_attempted + QLatin1Char('/') + row.total_tests + QStringLiteral(" tests · ") + row.accuracy
        + QStringLiteral("% accuracy");
}

// The longer line on the student's own card, which for a test series starts with the marks,
// because that card has no "marks" caption under its figure.
QString LeaderboardScreen::_subtitle(bool course, const PackageLeaderboardRow &row, const PackageLeaderboard &board)
{
    if (course)
        return row.completed_videos_text + QLatin1Char('/') + QString::number(_totalFor(row, board))
            + QStringLiteral(" videos completed");
    return row.total_score + QStringLiteral(" marks • ") + row.tests_attempted + QLatin1Char('/') + row.total_tests
        + QStringLiteral(" tests • ") + row.accuracy + QStringLiteral("% accuracy");
}

// The podium shows the plain count without the total; the percentage or score goes into the block
// below it.
QString LeaderboardScreen::_podiumMetric(bool course, const PackageLeaderboardRow &row)
{
    return course ? row.completed_videos_text + QStringLiteral(" lessons") : row.total_score + QStringLiteral(" marks");
}

// The avatar letter: "  lee" gives "L". A missing name and one made only of spaces both give "S",
// so the circle has a letter in either case.
QString LeaderboardScreen::_initial(const std::optional<QString> &name)
{
    const QString trimmed = name.value_or(QStringLiteral("S")).trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("S");
    return trimmed.left(1).toUpper();
}

// ---- View ----

LeaderboardScreen::LeaderboardScreen(qint64 packageId, const QString &title, const QString &kind, bool, QWidget *parent)
    : QWidget(parent)
    , m_packageId(packageId)
    , m_title(title)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("LeaderboardScreen"));
    setAccessibleName(QStringLiteral("Leaderboard"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // m_loading starts out true, so this first pass draws the spinner before the request begins.
    // _load then finds the flag set and does not draw it a second time.
    _render();
    _load();
}

// Runs from the constructor and from Retry. It runs as a coroutine on this thread, so the screen
// can be closed or another load started while it waits.
QCoro::Task<> LeaderboardScreen::_load()
{
    // The coroutine can outlive the widget; this pointer turns null when the screen is destroyed
    // and is the first thing tested after the wait.
    QPointer<LeaderboardScreen> self(this);
    // Each call takes a new number. When two loads overlap, only the one holding the latest number
    // may store its answer.
    const quint64 generation = ++m_generation;
    // On a retry the flag is false, so the failure is replaced by the spinner before the request
    // goes out.
    if (!m_loading) {
        m_loading = true;
        _render();
    }
    auto loading = _isCourse() ? ApiLeaderboards::course(m_packageId) : ApiLeaderboards::testSeries(m_packageId);
    const LeaderboardLoad answer = co_await std::move(loading);
    // The order matters: m_generation may be read only once the screen is known to exist. An
    // outdated load leaves without clearing m_loading, which now belongs to the newer one.
    if (!self || generation != m_generation)
        co_return;
    // An answer without a board leaves the earlier m_data in place, so a failed load does not wipe
    // a ranking already held.
    if (answer.board)
        m_data = PackageLeaderboard::fromJson(*answer.board);
    m_failure = answer.failure;
    // The flag has to be cleared before _render, which would otherwise draw the spinner again.
    m_loading = false;
    _render();
    // Sent last, when the accessors and the view already hold the new state; no member is used
    // after it.
    emit loaded();
}

// Empties the column and fills it again from the current state. Pointers to widgets from an
// earlier pass must not be kept.
void LeaderboardScreen::_render()
{
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // deleteLater frees the widget only when control returns to the event loop, so hiding
            // it stops the old view from showing beside the new one until then.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt passes ownership of the item to the caller. Spacings are items without a widget
        // and are freed here too.
        delete item;
    }
    if (m_loading) {
        auto *spinner = new Spinner(LearnColors::navyAction, 3, sc(32));
        spinner->setFixedSize(sc(32), sc(32));
        m_column->addSpacing(sc(40));
        m_column->addWidget(spinner, 0, Qt::AlignHCenter);
        m_column->addSpacing(sc(40));
        return;
    }
    if (m_failure) {
        QPointer<LeaderboardScreen> self(this);
        // The click may be handled after the screen is gone, hence the guarded pointer. The
        // returned task is held only inside the handler; letting it go does not stop the
        // coroutine.
        const auto retry = afterClick(this, [self] {
            if (self)
                auto loading = self->_load();
        });
        // Nothing shown yet: the failure stands in place of the board (never "No test ranks yet").
        if (!m_data) {
            m_column->addSpacing(sc(12));
            m_column->addWidget(new LoadFailedState(QStringLiteral("Could not load the leaderboard"), *m_failure, retry));
            m_column->addSpacing(sc(12));
            // The panel keeps its own height in a tall host.
            m_column->addStretch(1);
            return;
        }
        // A board is held as well, so it stays visible and the failure takes only a strip above
        // it.
        m_column->addWidget(new PhoneLoadFailedStrip(*m_failure, retry));
        m_column->addSpacing(sc(10));
    }
    m_column->addWidget(_buildHeroCard());
    m_column->addSpacing(sc(10));
    m_column->addWidget(_buildMyRank());
    m_column->addSpacing(sc(16));
    m_column->addWidget(_buildLeaderboard());
}

// The card with the title and two statistics. Without a board it is built from a default one, so
// it does not depend on m_data being set.
QWidget *LeaderboardScreen::_buildHeroCard()
{
    const bool course = _isCourse();
    const PackageLeaderboard board = m_data.value_or(PackageLeaderboard {});
    auto *card = new HeroCard;
    card->setObjectName(QStringLiteral("heroCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(sc(18), sc(18), sc(18), sc(18));
    column->setSpacing(sc(4));
    const QColor lavender = PhonePalette::lavenderSoft;
    column->addWidget(kitLabel(course ? QStringLiteral("Course Champions") : QStringLiteral("Test Series Ranking"),
        homeFont(800, Qt::white, 19 * s())));
    column->addWidget(
        kitLabel(course ? QStringLiteral("Ranked by lessons completed") : QStringLiteral("Ranked by marks scored"),
            homeFont(500, lavender, 12.5 * s())));
    column->addSpacing(sc(10));
    auto *stats = new QHBoxLayout;
    stats->setSpacing(sc(10));
    // Builds one statistic and adds it to the row. Equal stretch gives the boxes the same share of
    // the width, and the translucent white lets the card's gradient show through.
    auto stat = [&](const QString &value, const QString &label) {
        auto *box = new FillBox(QColor(255, 255, 255, 30), QColor(255, 255, 255, 22), 12);
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(sc(12), sc(10), sc(12), sc(10));
        inner->setSpacing(sc(2));
        inner->addWidget(kitLabel(value, homeFont(800, Qt::white, 18 * s())));
        inner->addWidget(kitLabel(label, homeFont(500, lavender, 11.5 * s())));
        stats->addWidget(box, 1);
    };
    // The two kinds of board count people in different fields: those who completed the course, or
    // those who took part in the tests.
    const qint64 participants = course ? board.total_completed_users : board.total_participants;
    stat(QString::number(participants), course ? QStringLiteral("students ranked") : QStringLiteral("participants"));
    if (course)
        stat(QString::number(board.total_videos) + QStringLiteral(" videos"), QStringLiteral("content"));
    else
        stat(QString::number(board.total_tests) + QStringLiteral(" tests"), QStringLiteral("included"));
    column->addLayout(stats);
    return card;
}

// The student's own rank, or a hint on how to get one when the board has no row for them.
QWidget *LeaderboardScreen::_buildMyRank()
{
    const bool course = _isCourse();
    if (!m_data || !m_data->my_rank) {
        return new LearnEmptyCard(KitIcon(IconName::emojiEvents), QStringLiteral("Your rank appears here"),
            course ? QStringLiteral("Complete all videos to enter this leaderboard.")
                   : QStringLiteral("Attempt a test to see your rank here."));
    }
    const PackageLeaderboardRow &mine = *m_data->my_rank;
    auto *card = new BorderedCard(kGold);
    card->setObjectName(QStringLiteral("myRankCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(sc(14), sc(14), sc(16), sc(14));
    row->setSpacing(sc(12));
    auto *badge = new FillBox(kGold, kGold, 12);
    badge->setFixedSize(sc(48), sc(48));
    auto *badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(aligned(kitLabel(QStringLiteral("#") + QString::number(mine.rank),
        homeFont(800, LearnColors::accentInk, 15 * s(), 1)), Qt::AlignCenter));
    row->addWidget(badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(sc(3));
    texts->addWidget(kitLabel(QStringLiteral("Your rank"), homeFont(800, AppColor::textPrimaryColor(), 15 * s())));
    texts->addWidget(
        kitLabel(_subtitle(course, mine, *m_data), homeFont(500, AppColor::textSecondaryColor(), 12 * s()), 2));
    // Only a course has a share of completion to draw; a test series ends with the text line.
    if (course) {
        texts->addSpacing(sc(3));
        texts->addWidget(new LearnBar(_completion(mine, *m_data), 5));
    }
    row->addLayout(texts, 1);
    row->addWidget(kitLabel(_rightValue(course, mine, *m_data),
        homeFont(800, AppColor::isDark() ? QColor(Qt::white) : LearnColors::navy, 20 * s())));
    return card;
}

// The podium, when there are enough rows, above the full list. The first three students appear in
// both.
QWidget *LeaderboardScreen::_buildLeaderboard()
{
    const bool course = _isCourse();
    const QList<PackageLeaderboardRow> rows = m_data ? m_data->leaderboard : QList<PackageLeaderboardRow>();
    if (rows.isEmpty()) {
        return new LearnEmptyCard(KitIcon(IconName::leaderboard),
            course ? QStringLiteral("No course finishers yet") : QStringLiteral("No test ranks yet"),
            course ? QStringLiteral("The first students to finish will appear here.")
                   : QStringLiteral("Ranks appear after the first attempts."));
    }
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // _buildPodium reads rows 0, 1 and 2 without checking, so this test is what keeps it in range.
    // With one or two rows the list stands alone.
    if (rows.size() >= 3) {
        column->addWidget(_buildPodium(rows));
        column->addSpacing(sc(14));
    }
    auto *header = new QHBoxLayout;
    header->addWidget(
        kitLabel(QStringLiteral("Top students"), homeFont(800, AppColor::textPrimaryColor(), 15 * s())), 1);
    // Counts the rows in the list, whereas the hero card shows the total reported by the board, so
    // the two numbers can differ.
    header->addWidget(kitLabel(QString::number(rows.size()) + QStringLiteral(" ranked"),
        homeFont(600, AppColor::textMutedColor(), 12.5 * s())));
    column->addLayout(header);
    column->addSpacing(sc(10));
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0)
            column->addSpacing(sc(7));
        column->addWidget(_leaderTile(rows[i]));
    }
    return list;
}

// Needs at least three rows and a set m_data. Places follow the position in the list and not the
// rank field, and nothing here sorts, so the rows must arrive in ranking order.
QWidget *LeaderboardScreen::_buildPodium(const QList<PackageLeaderboardRow> &rows)
{
    const bool course = _isCourse();
    const bool dark = AppColor::isDark();
    auto *podium = new QWidget;
    podium->setObjectName(QStringLiteral("podium"));
    auto *row = new QHBoxLayout(podium);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(sc(8));
    struct Place {
        int index;
        QString label;
        qreal diameter;
        QColor medal;
        qreal block;
        int stretch;
    };
    // Listed from left to right as drawn: second, first, third. The winner gets the larger avatar,
    // the tallest block and a slightly wider column; 310 pixels without the gaps would split into
    // 100, 110 and 100 where the contents allow it.
    const Place places[3] = {
        { 1, QStringLiteral("2"), 52, kSilver, 44, 10 },
        { 0, QStringLiteral("1"), 64, kGold, 62, 11 },
        { 2, QStringLiteral("3"), 52, kBronze, 34, 10 },
    };
    for (const Place &place : places) {
        const PackageLeaderboardRow &entry = rows[place.index];
        auto *column = new QVBoxLayout;
        column->setSpacing(sc(3));
        // The stretch takes up the spare height at the top, so the three blocks end on one base
        // line and their different heights show as steps.
        column->addStretch(1);
        column->addWidget(new PodiumAvatar(entry, place.diameter * s(), place.medal, place.label), 0, Qt::AlignHCenter);
        column->addSpacing(sc(4));
        column->addWidget(
            aligned(kitLabel(nameOf(entry), homeFont(700, AppColor::textPrimaryColor(), 13 * s())), Qt::AlignCenter));
        column->addWidget(aligned(kitLabel(
            _podiumMetric(course, entry), homeFont(500, AppColor::textMutedColor(), 11.5 * s())), Qt::AlignCenter));
        column->addSpacing(sc(4));
        const bool first = place.index == 0;
        QColor top = first ? PhonePalette::amberTint : PhonePalette::brandTint;
        QColor bottom = first ? PhonePalette::amberPale : QColor::fromRgba(0xFFE0E7FF);
        // In the dark theme the pale tints give way to translucent ones, which let the dark ground
        // through.
        if (dark) {
            top = first ? QColor(250, 205, 18, 70) : QColor(99, 102, 241, 60);
            bottom = first ? QColor(250, 205, 18, 30) : QColor(99, 102, 241, 24);
        }
        auto *block = new FillBox(top, bottom, 12, true);
        block->setFixedHeight(sc(place.block));
        auto *blockLayout = new QVBoxLayout(block);
        blockLayout->setContentsMargins(0, 0, 0, 0);
        blockLayout->addWidget(aligned(kitLabel(_rightValue(course, entry, *m_data),
            homeFont(800, dark ? QColor(Qt::white) : LearnColors::navy, 15 * s(), 1)), Qt::AlignCenter));
        column->addWidget(block);
        row->addLayout(column, place.stretch);
    }
    return podium;
}

// One row of the list. It reads m_data without a test, which holds because tiles are built only
// from rows that came out of it.
QWidget *LeaderboardScreen::_leaderTile(const PackageLeaderboardRow &entry)
{
    const bool course = _isCourse();
    auto *tile = new LearnCardBox(14);
    tile->setObjectName(QStringLiteral("leaderTile"));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(sc(12), sc(10), sc(14), sc(10));
    row->setSpacing(sc(10));
    auto *rank = aligned(kitLabel(QString::number(entry.rank),
        homeFont(800,
            entry.rank <= 3 ? (AppColor::isDark() ? PhonePalette::brandPale : LearnColors::navyAction)
                            : AppColor::textMutedColor(),
            14 * s())), Qt::AlignCenter);
    rank->setObjectName(QStringLiteral("rank"));
    // One width for all ranks keeps the avatars in a straight line whether the number has one
    // digit or two.
    rank->setFixedWidth(sc(26));
    row->addWidget(rank);
    row->addWidget(new LeaderAvatar(entry, 36 * s()));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(sc(2));
    texts->addWidget(kitLabel(nameOf(entry), homeFont(700, AppColor::textPrimaryColor(), 14 * s())));
    texts->addWidget(
        kitLabel(_tileSubtitle(course, entry, *m_data), homeFont(500, AppColor::textSecondaryColor(), 12 * s())));
    row->addLayout(texts, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(aligned(kitLabel(_rightValue(course, entry, *m_data),
        homeFont(800, AppColor::textPrimaryColor(), 15 * s())), Qt::AlignRight | Qt::AlignVCenter));
    // A bare score needs its unit; a course figure already carries its percent sign.
    if (!course)
        right->addWidget(aligned(kitLabel(QStringLiteral("marks"), homeFont(500, AppColor::textMutedColor(), 10.5 * s())), Qt::AlignRight | Qt::AlignVCenter));
    row->addLayout(right);
    return tile;
}
