/*
 * Draws the review and teacher parts of a course page: star rows, a grid of teacher cards, the
 * rating summary, single reviews, and the cards that invite a rating or a doubt. Static helpers
 * first turn raw values into texts, star counts, initials and colours, coping with blank, missing
 * or out-of-range input. The constructors then build their whole layout from those results. Both
 * tinted cards share one painted ground and one icon square, and the star row serves the summary,
 * the rate card and the review tile alike.
 */
#include "app/screen/paid_courses/learn_widgets_reviews.h"

#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_avatar.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/shadow_underlay.h"
#include "platform/display/screen_scale.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

using namespace LearnParts;

namespace {

const QColor kIndigoTint = PhonePalette::brandTint;
const QColor kHalo = PhonePalette::brandHalo;

// A navy rounded square holding a white icon (rate and doubt cards).
QWidget *navySquare(const KitIcon &icon)
{
    // The button class is used only for its look here. Disabled, it takes no click or focus of its
    // own, and the empty accessible name leaves the card's name to speak for it.
    auto *square = new LearnIconButton(icon, QString(), scaled(42), scaled(21));
    square->setFill(LearnColors::navyAction, 12);
    square->setIconColor(Qt::white);
    square->setEnabled(false);
    square->setAccessibleName(QString());
    return square;
}

// The tinted card ground of the rate and doubt cards.
LearnTapCard::Background tintedGround(bool gradient)
{
    // The flag is captured by value because the returned function outlives this call. The theme is
    // read inside, at each paint, so a repaint after a theme switch picks up the right colours.
    return [gradient](QPainter &painter, const QRectF &rect) {
        const bool dark = AppColor::isDark();
        // Only the flat card in the light theme gets the 1.5 line; in the dark theme both variants
        // look the same.
        const qreal width = dark || gradient ? 1 : 1.5;
        // A pen is centred on its path, so the box moves in by half the line width (0.75 for a 1.5
        // line) to keep the whole border inside the rectangle.
        const QRectF box = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
        QPainterPath shape;
        shape.addRoundedRect(box, 16, 16);
        if (dark) {
            painter.fillPath(shape, QColor::fromRgba(0xFF1E2A4A));
        } else if (gradient) {
            // Both end points share the same y, so the colour runs purely from left to right and
            // fades to white.
            QLinearGradient ground(box.topLeft(), box.topRight());
            ground.setColorAt(0, kIndigoTint);
            ground.setColorAt(1, Qt::white);
            painter.fillPath(shape, ground);
        } else {
            painter.fillPath(shape, PhonePalette::brandWash);
        }
        QColor border = QColor::fromRgba(0xFF334155);
        if (!dark)
            border = gradient ? kHalo : PhonePalette::brandPale;
        painter.strokePath(shape, QPen(border, width));
    };
}

// The round teacher photo: the picture or a person icon, a ring in the surface colour and a halo,
// both drawn over the picture's edge.
class FacultyPhoto : public QWidget
{
public:
    // The widget is the picture plus 4 on each side, the room the two rings need. The layout of
    // the parts is done by hand, which works because the size is fixed.
    explicit FacultyPhoto(const QString &image)
    {
        const int photo = scaled(56);
        const int ring = 4;
        setFixedSize(photo + 2 * ring, photo + 2 * ring);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *picture = new LearnPicture(image,
            learnPlaceholder(KitIcon(IconName::person, true), scaled(30), AppColor::textMutedColor()),
            HomeImageFit::cover, QSize(photo, photo), photo / 2.0, AppColor::surfaceMutedColor(),
            AppColor::surfaceColor());
        picture->setCircle(true);
        picture->setParent(this);
        picture->move(ring, ring);
        auto *rings = new Rings(this);
        // The fixed size set above has already been applied, so rect() is final here and the
        // overlay needs no resize handling.
        rings->setGeometry(rect());
        rings->raise();
        new KitShadowUnderlay(
            this, { KitShadowLayer { AppColor::shadowColor(nullptr, 0.10), QPointF(0, 2), 8 } }, width() / 2.0);
    }

private:
    class Rings : public QWidget
    {
    public:
        explicit Rings(QWidget *parent)
            : QWidget(parent)
        {
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(Qt::NoBrush);
            const QRectF box(rect());
            // The surface ring covers 2.5 over the photo's edge; the halo lies outside it.
            painter.setPen(QPen(AppColor::surfaceColor(this), 2.5));
            // The pen is centred 2.75 in from the edge and so covers 1.5 to 4, ending where the
            // picture starts. This inset depends on the ring width of 4 in the constructor.
            painter.drawEllipse(box.adjusted(2.75, 2.75, -2.75, -2.75));
            painter.setPen(QPen(kHalo, 1.5));
            // Centred 0.75 in, this line covers 0 to 1.5: it stays inside the widget and meets the
            // surface ring without a gap.
            painter.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
        }
    };
};

// A filled box with rounded corners behind a label (the subject tag).
class TagBox : public QWidget
{
public:
    explicit TagBox(const QColor &fill)
        : m_fill(fill)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    QColor m_fill;
};

} // namespace

// ---- Stars ----

LearnStars::LearnStars(int filled, qreal size, const QColor &empty, bool outlined, QWidget *parent)
    : QWidget(parent)
    , m_filled(std::clamp(filled, 0, 5))
    , m_size(size)
    , m_empty(empty)
    , m_outlined(outlined)
{
    // Mouse events pass through to the parent, so a press on the stars of a tappable card counts
    // as a press on the card.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Uses the clamped member rather than the argument, so a rating of 7 is read aloud as "5 of 5
    // stars", matching what is painted.
    setAccessibleName(QStringLiteral("%1 of 5 stars").arg(m_filled));
}

QSize LearnStars::sizeHint() const
{
    // Five squares and four gaps of 1, rounded up so that a fractional size is not cut off: 16.5
    // gives 86.5 by 16.5, hence 87 by 17. The gap must stay equal to the one in paintEvent.
    return QSize(int(std::ceil(m_size * 5 + 4 * 1)), int(std::ceil(m_size)));
}

void LearnStars::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 5; ++i) {
        // Each star starts one size plus the gap of 1 after the last: at size 16 they begin at 0,
        // 17, 34, 51 and 68 and end at 84. Vertically the row is centred in whatever height the
        // widget has.
        const QRectF box(i * (m_size + 1), (height() - m_size) / 2, m_size, m_size);
        // Stars past the filled count take the empty colour, either as an outline or as a solid
        // star, depending on m_outlined.
        if (i < m_filled)
            KitIcon(IconName::star, true).paint(painter, box, m_size, LearnReviewColors::star);
        else
            KitIcon(m_outlined ? IconName::starBorder : IconName::star, !m_outlined)
                .paint(painter, box, m_size, m_empty);
    }
}

// ---- Faculty grid ----

int LearnFacultyGrid::columns(int screenWidth)
{
    return screenWidth >= 600 ? 5 : 3;
}

LearnFacultyGrid::LearnFacultyGrid(const QList<LearnFaculty> &faculty, QWidget *parent)
    : QWidget(parent)
{
    const double s = learnScale();
    // The column count is taken from the screen width once; a later change of width does not
    // rearrange the cards of an existing grid.
    const int count = columns(ScreenScale::instance().screenSize().width());
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(scaled(8));
    if (faculty.isEmpty())
        return;
    // Columns without a card get the same stretch, so two teachers in a three-column grid still
    // take a third each instead of half.
    for (int c = 0; c < count; ++c)
        grid->setColumnStretch(c, 1);
    const bool dark = AppColor::isDark();
    for (int i = 0; i < faculty.size(); ++i) {
        const LearnFaculty &teacher = faculty[i];
        auto *card = new LearnCardBox(16);
        card->setAccessibleName(teacher.name);
        // Ignoring the width hint leaves the column widths to the equal stretches; otherwise a
        // long name could widen its own column at the cost of the others.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // A newly made policy has this flag off. It is set so that the height may follow the
        // width, as wrapping text needs.
        policy.setHeightForWidth(true);
        card->setSizePolicy(policy);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(scaled(8), scaled(12), scaled(8), scaled(10));
        column->setSpacing(scaled(8));
        column->addWidget(new FacultyPhoto(teacher.image), 0, Qt::AlignHCenter);
        auto *name = kitLabel(teacher.name, homeFont(700, AppColor::textPrimaryColor(), 12.5 * s, 1.25), 2);
        name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(name);
        // The spare height goes between name and tag, so in a row of cards of equal height the
        // tags line up at the bottom even when the names differ in length.
        column->addStretch(1);
        // A subject of nothing but blanks counts as none, and the card then gets no tag.
        const QString subject = teacher.subject.trimmed();
        if (!subject.isEmpty()) {
            auto *tag = new TagBox(dark ? withAlpha(LearnColors::navyAction, 0.20) : kIndigoTint);
            auto *inside = new QVBoxLayout(tag);
            inside->setContentsMargins(scaled(6), scaled(4), scaled(6), scaled(4));
            auto *text = kitLabel(subject,
                homeFont(700, dark ? PhonePalette::brandPale : LearnColors::navyAction, 10.5 * s, 1.25), 4);
            text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            inside->addWidget(text);
            column->addWidget(tag);
        }
        m_cards.append(card);
        // Fills row by row: with three columns the fifth teacher (i = 4) lands in row 1, column 1,
        // both counted from 0.
        grid->addWidget(card, i / count, i % count);
    }
}

// ---- Review summary ----

QString LearnReviewSummary::averageText(double average)
{
    // One decimal, so 4.26 becomes "4.3"; NaN and infinity show as "0.0".
    return QString::number(std::isfinite(average) ? average : 0.0, 'f', 1);
}

int LearnReviewSummary::filledStars(double average)
{
    // This test must come before the conversion: std::clamp lets NaN through, and converting NaN
    // to int is undefined.
    if (!std::isfinite(average))
        return 0;
    // Halves round away from zero, so 4.5 fills five stars and 4.4 fills four.
    return int(std::clamp(std::round(average), 0.0, 5.0));
}

int LearnReviewSummary::total(const QMap<int, int> &counts)
{
    int sum = 0;
    // Adds up the values whatever their keys; the summary uses this sum both for its text and as
    // the divisor of its bars.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        sum += it.value();
    return sum;
}

QString LearnReviewSummary::totalText(int total)
{
    return QStringLiteral("%1 review%2").arg(total).arg(total == 1 ? "" : "s");
}

LearnReviewSummary::LearnReviewSummary(double average, const QMap<int, int> &counts, QWidget *parent)
    : LearnCardBox(16, parent)
{
    const double s = learnScale();
    const int sum = total(counts);
    setAccessibleName(averageText(average) + QStringLiteral(", ") + totalText(sum));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(scaled(16), scaled(14), scaled(16), scaled(14));
    row->setSpacing(scaled(18));
    auto *left = new QVBoxLayout;
    left->setSpacing(scaled(4));
    // Together with the stretch at the end of this column, it centres the figure, stars and total
    // vertically beside the bars.
    left->addStretch(1);
    auto *figure = kitLabel(averageText(average), homeFont(900, AppColor::textPrimaryColor(), 34 * s, 1.1));
    figure->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    left->addWidget(figure);
    left->addWidget(new LearnStars(filledStars(average), 15 * s, AppColor::borderColor()), 0, Qt::AlignHCenter);
    auto *totalLabel = kitLabel(totalText(sum), homeFont(500, AppColor::textMutedColor(), 11.5 * s));
    totalLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    left->addWidget(totalLabel);
    left->addStretch(1);
    row->addLayout(left);
    auto *right = new QGridLayout;
    right->setHorizontalSpacing(scaled(8));
    right->setVerticalSpacing(scaled(5));
    right->setColumnStretch(1, 1);
    for (int star = 5; star >= 1; --star) {
        const int count = counts.value(star, 0);
        const int line = 5 - star;
        right->addWidget(kitLabel(QString::number(star), homeFont(600, AppColor::textSecondaryColor(), 12 * s)), line, 0);
        // Each bar shows the share of all reviews, not of the largest group: 6 of 10 fills 0.6.
        // Without reviews the bars stay empty and the division is skipped; the cast to double
        // prevents an integer division.
        right->addWidget(
            new LearnBar(sum > 0 ? double(count) / sum : 0, 7, LearnReviewColors::star), line, 1, Qt::AlignVCenter);
        auto *countLabel = kitLabel(QString::number(count), homeFont(500, AppColor::textMutedColor(), 11.5 * s));
        countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        countLabel->setMinimumWidth(scaled(24));
        right->addWidget(countLabel, line, 2);
    }
    row->addLayout(right, 1);
}

// ---- Rate card ----

LearnRateCard::LearnRateCard(const QString &prompt, std::function<void()> onTap, QWidget *parent)
    : LearnTapCard(16, std::move(onTap), parent)
{
    const double s = learnScale();
    setAccessibleName(prompt);
    setBackground(tintedGround(false));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(scaled(14), scaled(12), scaled(10), scaled(12));
    row->setSpacing(scaled(12));
    row->addWidget(navySquare(IconName::edit));
    auto *column = new QVBoxLayout;
    column->setSpacing(scaled(4));
    column->addWidget(kitLabel(prompt, homeFont(700, AppColor::textPrimaryColor(), 14 * s)));
    // These stars are only a picture. A tap on one runs the card's onTap, which takes no argument
    // and so does not learn which star was hit.
    column->addWidget(new LearnStars(0, 16 * s, PhonePalette::slateLine, true), 0, Qt::AlignLeft);
    row->addLayout(column, 1);
    row->addWidget(chevron(), 0, Qt::AlignVCenter);
}

// ---- Review tile ----

QString LearnReviewTile::shownName(const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Student") : trimmed;
}

QString LearnReviewTile::initials(const QString &name)
{
    const QString trimmed = name.trimmed();
    // A blank name gives "U" here although shownName shows "Student", so the letter is not the
    // initial of the shown text.
    if (trimmed.isEmpty())
        return QStringLiteral("U");
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = trimmed.split(blanks, Qt::SkipEmptyParts);
    QString result;
    // Takes the first letter of at most two words, so "ab cd ef" gives "AC" and a single word
    // gives one letter.
    for (qsizetype i = 0; i < qMin<qsizetype>(2, words.size()); ++i) {
        const QString &word = words[i];
        // A letter outside the basic plane keeps both halves of its pair.
        const qsizetype length = (word.size() > 1 && word[0].isHighSurrogate()) ? 2 : 1;
        result += word.left(length);
    }
    return result.toUpper();
}

// Returns the ground first and the ink second. The pair depends on nothing but the trimmed name,
// so a student keeps the same colours in every tile.
std::pair<QColor, QColor> LearnReviewTile::avatarColors(const QString &name)
{
    static const QColor palette[5][2] = {
        { PhonePalette::blueTint, PhonePalette::blue },
        { PhonePalette::pinkTint, PhonePalette::pink },
        { PhonePalette::successTint, PhonePalette::success },
        { PhonePalette::amberTint, PhonePalette::amberDark },
        { PhonePalette::violetTint, PhonePalette::violet },
    };
    // Adds the UTF-16 units and takes the remainder by 5: "Al" is 65 + 108 = 173, which gives
    // index 3, the amber pair. A blank name sums to 0 and gets the blue pair. Adding or reordering
    // palette rows changes the colours of existing names.
    quint64 sum = 0;
    for (const QChar c : name.trimmed())
        sum += c.unicode();
    const int index = int(sum % 5);
    return { palette[index][0], palette[index][1] };
}

int LearnReviewTile::filledStars(int rating)
{
    return std::clamp(rating, 0, 5);
}

LearnReviewTile::LearnReviewTile(
    const QString &name, int rating, const QString &text, const QString &date, QWidget *parent)
    : LearnCardBox(16, parent)
{
    const double s = learnScale();
    setAccessibleName(shownName(name));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(scaled(14), scaled(12), scaled(14), scaled(12));
    column->setSpacing(scaled(8));
    auto *header = new QHBoxLayout;
    header->setSpacing(scaled(10));
    const auto [fill, ink] = avatarColors(name);
    // The colours are copied into the function because the avatar may call it after this
    // constructor has returned. For the same reason it asks for learnScale() itself instead of
    // using the local s.
    auto *avatar = new PhoneAvatar(scaled(36), [fill, ink](const QWidget *) {
        PhoneAvatar::Look look;
        look.ground = fill;
        look.ink = ink;
        look.font = homeFont(800, ink, 13 * learnScale(), 1).font();
        return look;
    });
    avatar->setLetters(initials(name));
    header->addWidget(avatar, 0, Qt::AlignVCenter);
    auto *who = new QVBoxLayout;
    who->setSpacing(scaled(2));
    who->addWidget(kitLabel(shownName(name), homeFont(700, AppColor::textPrimaryColor(), 13.5 * s)));
    who->addWidget(new LearnStars(filledStars(rating), 13 * s, AppColor::borderColor()), 0, Qt::AlignLeft);
    header->addLayout(who, 1);
    if (!date.isEmpty())
        header->addWidget(kitLabel(date, homeFont(500, AppColor::textMutedColor(), 11 * s)), 0, Qt::AlignTop);
    column->addLayout(header);
    // A review of blanks only is treated as a rating without text: the tile then ends after its
    // header.
    const QString body = text.trimmed();
    if (!body.isEmpty())
        column->addWidget(kitLabel(body, homeFont(400, AppColor::textSecondaryColor(), 13 * s, 1.55), 10000));
}

// ---- Doubt card ----

LearnDoubtCard::Texts LearnDoubtCard::textsFor(
    bool enrolled, const std::optional<QString> &title, const std::optional<QString> &subtitle)
{
    // For a student who is not enrolled, a title or subtitle passed in is ignored in favour of the
    // fixed texts.
    if (!enrolled)
        return { QStringLiteral("Have a doubt?"), QStringLiteral("Doubt support is for enrolled students"),
            QStringLiteral("Enroll") };
    // The defaults stand in only for an absent value; an empty string that was passed in is kept
    // and shown as empty.
    return { title.value_or(QStringLiteral("Ask a course doubt")),
        subtitle.value_or(QStringLiteral("Get help related to this course")), QStringLiteral("Ask") };
}

LearnDoubtCard::LearnDoubtCard(bool enrolled, std::function<void()> onTap, const std::optional<QString> &title,
    const std::optional<QString> &subtitle, QWidget *parent)
    : LearnTapCard(16, std::move(onTap), parent)
{
    const double s = learnScale();
    // Enrolment selects just the texts and the icon. The same onTap runs in both cases, so the
    // caller has to pass the action that fits, asking or enrolling.
    const Texts texts = textsFor(enrolled, title, subtitle);
    setAccessibleName(texts.title);
    setBackground(tintedGround(true));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(scaled(14), scaled(12), scaled(10), scaled(12));
    row->setSpacing(scaled(12));
    row->addWidget(navySquare(enrolled ? KitIcon(IconName::forum) : KitIcon(IconName::lock, true)));
    auto *column = new QVBoxLayout;
    column->setSpacing(scaled(2));
    column->addWidget(kitLabel(texts.title, homeFont(700, AppColor::textPrimaryColor(), 14 * s)));
    column->addWidget(kitLabel(texts.subtitle, homeFont(500, AppColor::textSecondaryColor(), 12 * s), 2));
    row->addLayout(column, 1);
    // The action word is a plain label rather than a button of its own; the tap handler belongs to
    // the card as a whole.
    row->addWidget(kitLabel(texts.action, homeFont(800, LearnColors::navyAction, 13 * s)), 0, Qt::AlignVCenter);
    row->addWidget(glyph(IconName::chevronRight, scaled(20), scaled(20), LearnColors::navyAction), 0, Qt::AlignVCenter);
}
