// The result page's leaderboard view: the podium of the first three, the student's own card and the
// further rows, from the same rank record as the result view.

#include "app/screen/result/result_page.h"

#include "app/screen/result/result_parts.h"

#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "app/theme/app_color.h"
#include "app/widget/kit/kit_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

using namespace ResultParts;

// Sizes are in unscaled design units: _podCol multiplies picture (the avatar's side) and pedestal
// (the block's height) by testScale(), so changing them here changes the podium on every screen
// size. The colour is used as it is, for both the ring and the badge.
struct Medal {
    QColor color;
    qreal picture;
    qreal pedestal;
};

// Each place other than 1 and 2 takes the third-place look, so no input is left without a medal.
// Place 1 gets the larger picture (70 against 56), and the pedestals step down 46, 34, 26.
Medal medalOf(int place)
{
    switch (place) {
    case 1:
        return { QColor::fromRgba(0xFFF6B100), 70, 46 };
    case 2:
        return { QColor::fromRgba(0xFF9AA7B8), 56, 34 };
    default:
        return { QColor::fromRgba(0xFFC97A3D), 56, 26 };
    }
}

// The place number on a medal-coloured disc.
class PlaceBadge : public QWidget
{
public:
    // The side is already scaled by the caller. The widget is a fixed square, and paintEvent
    // derives everything from that size.
    PlaceBadge(const QColor &color, int place, qreal side, QWidget *parent)
        : QWidget(parent)
        , m_color(color)
        , m_place(place)
    {
        setFixedSize(px(side), px(side));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(m_color);
        painter.setPen(QPen(Qt::white, 1.5));
        // The outline is 1.5 wide and centred on the ellipse's edge, so 0.75 falls outside it; the
        // inset of 1 keeps the widget's border from clipping it.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.drawEllipse(box);
        painter.setPen(Qt::white);
        // The digit's size follows the disc: a badge 20 high gets a font size of 11.
        painter.setFont(homeFont(800, Qt::white, height() * 0.55, 1).font());
        painter.drawText(box, Qt::AlignCenter, QString::number(m_place));
    }

private:
    QColor m_color;
    int m_place;
};

// A picture in a medal-coloured ring with the place badge over the ring's foot.
class MedalPicture : public QWidget
{
public:
    // Lays out three layers by hand: the disc from paintEvent, the avatar inset by the ring's
    // width, and the badge centred on the disc's bottom edge. At scale 1 a picture of 70 gives a
    // disc of 76 and a widget 76 wide and 86 high; the badge sits at x 28, y 66 and ends exactly
    // at the bottom.
    MedalPicture(const QString &image, int place, qreal side, qreal scale)
        : m_color(medalOf(place).color)
    {
        const qreal ring = 3 * scale;
        const qreal badge = 20 * scale;
        const int outer = px(side + 2 * ring);
        // The extra half badge of height is room for the part that hangs below the disc; child
        // widgets are clipped to their parent, so without it the badge would be cut in half.
        setFixedSize(outer, outer + px(badge / 2));
        auto *avatar = new ResultAvatar(image, side, this);
        avatar->move(px(ring), px(ring));
        // Made after the avatar on purpose: later siblings stack on top, so the badge stays in
        // front of the picture.
        auto *number = new PlaceBadge(m_color, place, badge, this);
        number->move(px((outer - badge) / 2), px(outer - badge / 2));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        // Width is used for both sides because the widget is taller than the disc. A parent paints
        // before its children, so the avatar covers the middle and only the rim shows as a ring.
        painter.drawEllipse(QRectF(0, 0, width(), width()));
    }

private:
    QColor m_color;
};

} // namespace

// Returns a widget without a parent, so the caller has to place or own it. With no rows the view
// is just a centred glyph and message; otherwise it stacks podium, own card and remaining rows
// from top to bottom.
QWidget *ResultPage::_buildLeaderboardView(const TestRankModel &model)
{
    const double s = testScale();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("leaderboardView"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(px(16 * s), px(12 * s), px(16 * s), px(16 * s));
    layout->setSpacing(px(12 * s));
    // Missing data, a missing list and an empty list all lead to the same empty view. Past that
    // return model.data is known to be set, which the dereferences further down rely on.
    const std::optional<QList<Leaderboard>> rows = model.data ? model.data->leaderboard : std::nullopt;
    if (!rows || rows->isEmpty()) {
        layout->addStretch(1);
        layout->addWidget(new TestGlyph(KitIcon(IconName::leaderboard), 56 * s, AppColor::textSecondaryColor()), 0,
            Qt::AlignHCenter);
        layout->addWidget(text(QStringLiteral("No leaderboard data yet"), 600, AppColor::textSecondaryColor(), 15 * s), 0,
            Qt::AlignHCenter);
        layout->addStretch(1);
        return content;
    }
    const std::optional<MyDetail> detail = model.data->my_detail;
    const QList<Leaderboard> sorted = ResultRules::sortedRows(rows);
    // mid() clips at the end of the list, so one or two rows simply give a shorter list, and
    // _podium leaves the other places blank.
    layout->addWidget(_podium(sorted.mid(0, 3), ResultRules::participants(detail, sorted.size())));
    // A record without the student's own detail still shows the podium and the rows, only without
    // this card.
    if (detail) {
        const qint64 questions
            = model.data->test_detail ? model.data->test_detail->no_of_question.value_or(0) : 0;
        layout->addWidget(_yourRankCard(detail->total_attend_question.value_or(0),
            ResultRules::ownImage(sorted, detail, _profileImage()), detail->my_rank.value_or(0), questions,
            ResultRules::score(detail), ResultRules::accuracyPercent(detail)));
    }
    // The rows start where the podium stopped: with five entries, indexes 3 and 4 are listed here.
    // A student in the first three is therefore not repeated as a row.
    if (sorted.size() > 3) {
        layout->addSpacing(px(4 * s));
        layout->addWidget(text(QStringLiteral("ALL RANKINGS"), 800, AppColor::textSecondaryColor(), 11.5 * s));
        for (qsizetype i = 3; i < sorted.size(); ++i)
            layout->addWidget(_leaderRow(sorted[i], ResultRules::isOwnRow(sorted[i], detail)));
    }
    // Takes up the spare height so that a short list stays packed at the top.
    layout->addStretch(1);
    return content;
}

// Expects at most the first three rows, already sorted. The card has no bottom margin, so the
// pedestals stand directly on its lower edge.
QWidget *ResultPage::_podium(const QList<Leaderboard> &top, qint64 participants)
{
    const double s = testScale();
    auto *card = new ResultGradientBox(20 * s, true);
    card->setObjectName(QStringLiteral("podium"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(px(14 * s), px(16 * s), px(14 * s), 0);
    layout->setSpacing(px(4 * s));
    auto *head = new QHBoxLayout;
    head->setSpacing(px(8 * s));
    head->addWidget(new TestGlyph(KitIcon(IconName::emojiEvents, true), 20 * s, TestColors::accent));
    head->addWidget(text(QStringLiteral("Top Performers"), 800, Qt::white, 16 * s), 1);
    layout->addLayout(head);
    KitLabel *attended = text(QString::number(participants) + QStringLiteral(" students attended this test"), 500,
        QColor(255, 255, 255, 200), 12 * s);
    attended->setObjectName(QStringLiteral("participants"));
    layout->addWidget(attended);
    layout->addSpacing(px(10 * s));
    auto *columns = new QHBoxLayout;
    columns->setSpacing(px(8 * s));
    // Indexes from left to right: second place, first place in the middle, third place. With two
    // rows, index 2 is out of range and the right column gets a null row.
    const int order[] = { 1, 0, 2 };
    for (int index : order)
        columns->addWidget(_podCol(index < top.size() ? &top[index] : nullptr, index + 1), 1, Qt::AlignBottom);
    layout->addLayout(columns);
    return card;
}

// The place comes from the position in the sorted list, not from the row's own rank field. The row
// pointer points into the caller's list and is only read during this call.
QWidget *ResultPage::_podCol(const Leaderboard *row, int place)
{
    const double s = testScale();
    auto *col = new QWidget;
    col->setObjectName(QStringLiteral("podiumPlace%1").arg(place));
    // Wide enough for the largest picture, 70 plus two rings of 3 at scale 1.
    col->setMinimumWidth(px(80 * s));
    // A blank column is still returned, with its name, minimum width and share of the stretch, so
    // first place stays in the middle when others are missing.
    if (!row)
        return col;
    const Medal medal = medalOf(place);
    auto *layout = new QVBoxLayout(col);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(px(4 * s));
    layout->addWidget(new MedalPicture(row->user_image.value_or(QString()), place, medal.picture * s, s), 0,
        Qt::AlignHCenter);
    const QString name = row->user_name.value_or(QStringLiteral("User"));
    KitLabel *nameLabel = text(name, 700, Qt::white, 12.5 * s);
    nameLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(nameLabel);
    KitLabel *points
        = text(ResultRules::formatScoreText(row->marks) + QStringLiteral(" pts"), 800, TestColors::accent, 12 * s);
    points->setAlignment(Qt::AlignCenter);
    layout->addWidget(points, 0, Qt::AlignHCenter);
    auto *pedestal = new TestBox(KitDecoration {
        place == 1 ? testAlpha(TestColors::accent, 0.6) : QColor(255, 255, 255, 40), 10 * s, QColor(), 0, {} });
    pedestal->setFixedHeight(px(medal.pedestal * s));
    auto *pedestalRow = new QVBoxLayout(pedestal);
    pedestalRow->setContentsMargins(0, 0, 0, 0);
    KitLabel *number = text(QString::number(place), 800, Qt::white, 16 * s);
    number->setAlignment(Qt::AlignCenter);
    pedestalRow->addWidget(number, 0, Qt::AlignCenter);
    layout->addWidget(pedestal);
    // The name goes in last: chained arg() calls search the text built so far, so a name
    // containing "%1" would otherwise be taken for a placeholder.
    col->setAccessibleName(QStringLiteral("Place %1: %2").arg(place).arg(name));
    return col;
}

// Shows the values as given and calculates nothing; the caller has already turned absent numbers
// into 0, so a missing rank reads "#0".
QWidget *ResultPage::_yourRankCard(
    qint64 attempted, const QString &image, qint64 rank, qint64 questions, double score, int accuracy)
{
    const double s = testScale();
    const bool dark = AppColor::isDark();
    auto *card = new TestBox(KitDecoration {
        dark ? testAlpha(TestColors::accent, 0.12) : TestColors::amberTint, 16 * s, TestColors::accent, 1.5, {} });
    card->setObjectName(QStringLiteral("yourRankCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(px(12 * s), px(12 * s), px(12 * s), px(12 * s));
    row->setSpacing(px(10 * s));
    auto *badge = new TestBox(KitDecoration { TestColors::accent, 12 * s, QColor(), 0, {} });
    badge->setFixedSize(px(52 * s), px(52 * s));
    auto *badgeColumn = new QVBoxLayout(badge);
    badgeColumn->setContentsMargins(0, px(6 * s), 0, px(6 * s));
    badgeColumn->setSpacing(0);
    KitLabel *rankLabel = text(QStringLiteral("#") + QString::number(rank), 800, TestColors::accentInk, 15 * s);
    rankLabel->setObjectName(QStringLiteral("yourRank"));
    rankLabel->setAlignment(Qt::AlignCenter);
    badgeColumn->addWidget(rankLabel, 0, Qt::AlignHCenter);
    KitLabel *caption = text(QStringLiteral("RANK"), 800, TestColors::accentInk, 9 * s);
    caption->setAlignment(Qt::AlignCenter);
    badgeColumn->addWidget(caption, 0, Qt::AlignHCenter);
    row->addWidget(badge);
    row->addWidget(new ResultAvatar(image, 40 * s));
    auto *middle = new QVBoxLayout;
    middle->setSpacing(px(2 * s));
    middle->addWidget(text(QStringLiteral("You"), 800, AppColor::textPrimaryColor(), 14.5 * s));
    // The percent sign after %3 is literal text: 18 attempted of 20 with accuracy 75 reads "18/20
    // attempted · 75% accuracy".
    KitLabel *detailLine = text(QStringLiteral("%1/%2 attempted \u00B7 %3% accuracy").arg(attempted).arg(questions).arg(accuracy),
        500, AppColor::textSecondaryColor(), 12 * s, 2);
    detailLine->setObjectName(QStringLiteral("yourDetail"));
    middle->addWidget(detailLine);
    row->addLayout(middle, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    KitLabel *scoreLabel = text(ResultRules::formatScore(score), 800, AppColor::textPrimaryColor(), 17 * s);
    scoreLabel->setObjectName(QStringLiteral("yourScore"));
    scoreLabel->setAlignment(Qt::AlignRight);
    right->addWidget(scoreLabel, 0, Qt::AlignRight);
    right->addWidget(text(QStringLiteral("marks"), 600, AppColor::textSecondaryColor(), 11 * s), 0, Qt::AlignRight);
    row->addLayout(right);
    return card;
}

// The student's own row uses the tint and border of the rank card so the two are seen as belonging
// together. Unlike the podium, the number shown is the row's own rank, with a dash when it has
// none.
QWidget *ResultPage::_leaderRow(const Leaderboard &row, bool own)
{
    const double s = testScale();
    const bool dark = AppColor::isDark();
    QWidget *card;
    if (own) {
        card = new TestBox(KitDecoration {
            dark ? testAlpha(TestColors::accent, 0.12) : TestColors::amberTint, 14 * s, TestColors::accent, 1.5, {} });
        card->setObjectName(QStringLiteral("ownRow"));
    } else {
        card = new LearnCardBox(14 * s);
        card->setObjectName(QStringLiteral("leaderRow"));
    }
    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(px(12 * s), px(10 * s), px(12 * s), px(10 * s));
    layout->setSpacing(px(10 * s));
    KitLabel *rank = text(row.rank ? QString::number(*row.rank) : QStringLiteral("-"), 800,
        AppColor::textSecondaryColor(), 14 * s);
    // A minimum, not a fixed width: short ranks share one column so the avatars line up, while a
    // longer number can still widen its row.
    rank->setMinimumWidth(px(26 * s));
    rank->setAlignment(Qt::AlignCenter);
    layout->addWidget(rank);
    layout->addWidget(new ResultAvatar(row.user_image.value_or(QString()), 40 * s));
    // "You" replaces the stored name for the own row, and the same text becomes the card's
    // accessible name.
    const QString name = own ? QStringLiteral("You") : row.user_name.value_or(QStringLiteral("User"));
    layout->addWidget(text(name, 700, AppColor::textPrimaryColor(), 14 * s), 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    KitLabel *marks = text(ResultRules::formatScoreText(row.marks), 800, TestColors::green, 14.5 * s);
    marks->setAlignment(Qt::AlignRight);
    right->addWidget(marks, 0, Qt::AlignRight);
    right->addWidget(text(QStringLiteral("marks"), 600, AppColor::textSecondaryColor(), 10.5 * s), 0, Qt::AlignRight);
    layout->addLayout(right);
    card->setAccessibleName(name);
    return card;
}
