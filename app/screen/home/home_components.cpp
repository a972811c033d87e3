/*
 * Builds the pieces of the phone's home screen: a notice strip that opens its whole text in a
 * sheet, section headings, category tiles, course cards, the sideways rail holding those cards,
 * and a profile reminder. Constructors multiply design sizes by a scale read from the widget and
 * round them for the layouts. A card settles its badge, title lines, chips and footer once, from
 * the data it is given. The rail fixes its height from titles before it makes a card, makes one
 * screen of cards at once and adds others in time slices as scrolling raises the number wanted.
 * Its height formula and the card's layout therefore have to change together.
 */
#include "app/screen/home/home_components.h"

#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_parts.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_test_series_list/test_widgets_cards.h"
#include "app/theme/app_color.h"
#include "app/theme/home_scale.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/paint.h"
#include "app/widget/kit/text_lines.h"
#include "app/widget/kit/wrap_layout.h"
#include "app/widget/pressable_accessibility.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QColor kIndigo = PhonePalette::indigo;
const QColor kGreen = PhonePalette::success;
const QColor kAmberInk = PhonePalette::amberInk;
const QColor kAmberLine = PhonePalette::amber;
const QColor kAmberFill = PhonePalette::amberWash;

double scaleOf(const QWidget *context)
{
    return HomeScale::of(context);
}

// Halves round away from zero, so 4.5 becomes 5. Layout margins and fixed sizes need whole pixels,
// while painting code and fonts keep the fraction.
int px(double value)
{
    return int(std::lround(value));
}

// A painted icon of a fixed size.
class IconBox : public QWidget
{
public:
    IconBox(const KitIcon &icon, int side, const QColor &color, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_icon(icon)
        , m_color(color)
    {
        setFixedSize(side, side);
        // A tap on the icon has to reach the strip, tile or card around it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_icon.paint(painter, rect(), width(), m_color);
    }

private:
    KitIcon m_icon;
    QColor m_color;
};

// A thin line in the border colour.
class Divider : public QWidget
{
public:
    explicit Divider(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), AppColor::borderColor(this)); }
};

// The ink colours the text and icon; light and dark are the fills behind them in the two themes.
struct Tones {
    QColor ink;
    QColor light;
    QColor dark;
};

// Matches the exact text that HomeRules::badgeText returns, so a changed wording there must be
// changed here too, or the badge falls through to violet. For "Test series" the ink itself depends
// on the theme; the other inks are the same in both.
Tones badgeTones(const QString &badge, bool dark)
{
    if (badge == QLatin1String("Enrolled"))
        return { PhonePalette::success, PhonePalette::successTint, QColor::fromRgba(0xFF12321F) };
    if (badge == QLatin1String("Video course"))
        return { PhonePalette::sky, PhonePalette::skyTint, QColor::fromRgba(0xFF0C2A3D) };
    if (badge == QLatin1String("Test series"))
        return { QColor::fromRgba(dark ? 0xFFFBBF24 : 0xFF92400E), PhonePalette::amberTint,
            QColor::fromRgba(0xFF3A2A0C) };
    return { PhonePalette::violetDeep, PhonePalette::violetTint, QColor::fromRgba(0xFF2A1F45) };
}

// A count chip of a card (_Stat).
KitPill *stat(const KitIcon &icon, const QString &text, const Tones &tones, bool dark, double s)
{
    // The inks are picked for the light fill; on the dark fill they are mixed with white to stay
    // readable.
    const QColor ink = dark ? kitMix(tones.ink, Qt::white, 0.45) : tones.ink;
    auto *pill = new KitPill(text, homeFont(600, ink, 10.5 * s), dark ? tones.dark : tones.light, 8 * s, icon);
    pill->setPadding(6 * s, 3 * s);
    return pill;
}

// The note that ends a card: an icon and a short text (_FooterNote).
QWidget *footerNote(const KitIcon &icon, const QString &text, const QColor &color, double s)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(px(5 * s));
    line->addWidget(new IconBox(icon, px(15 * s), color));
    line->addWidget(new KitLabel(text, homeFont(600, color, 12 * s)), 1);
    return row;
}

// A price struck through.
class StruckLabel : public KitLabel
{
public:
    using KitLabel::KitLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        KitLabel::paintEvent(event);
        QPainter painter(this);
        painter.setPen(QPen(textStyle().color, 1));
        // The line covers the text, not the whole label: a price 40 wide in a label of 120 gets a
        // line of 40. A text wider than the label stops the line at the label's edge. It starts at
        // 0, so the label has to stay left-aligned.
        const qreal w = std::min<qreal>(QFontMetricsF(textStyle().font()).horizontalAdvance(text()), width());
        painter.drawLine(QPointF(0, height() / 2.0), QPointF(w, height() / 2.0));
    }
};

// The price, the struck list price and the discount (_PriceRow).
QWidget *priceRow(const QString &price, const QString &offerPrice, bool dark, double s, const QWidget *context)
{
    const HomePriceParts parts = HomeRules::priceParts(price, offerPrice);
    auto *row = new QWidget;
    // The name set here survives in the card, which names only those footers that have none.
    row->setObjectName(QStringLiteral("homePriceRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(px(6 * s));
    line->addWidget(new KitLabel(parts.shown, homeFont(700, AppColor::textPrimaryColor(context), 14 * s)));
    if (!parts.struck.isEmpty()) {
        auto *struck = new StruckLabel(parts.struck, homeFont(400, AppColor::textMutedColor(context), 11.5 * s));
        struck->setObjectName(QStringLiteral("homeStruckPrice"));
        line->addWidget(struck);
    }
    // The stretch is added with or without a discount, so the prices stay together at the left and
    // the discount pill sits at the right edge.
    line->addStretch(1);
    if (parts.discount > 0) {
        auto *pill = new KitPill(QString::number(parts.discount) + QStringLiteral("% off"),
            homeFont(700, kGreen, 10.5 * s), dark ? QColor::fromRgba(0xFF12321F) : PhonePalette::successTint, 8 * s);
        pill->setPadding(6 * s, 2 * s);
        line->addWidget(pill);
    }
    return row;
}

} // namespace

// ---- HomeNoticeStrip ----

HomeNoticeStrip::HomeNoticeStrip(const QString &text, bool framed, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_framed(framed)
{
    setObjectName(QStringLiteral("homeNoticeStrip"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    // This callback and mouseReleaseEvent are two ways into the same sheet; a change to what a tap
    // does belongs in _showFull.
    makePressable(this, [this] { _showFull(); });
    const double s = scaleOf(this);
    auto *outer = new QHBoxLayout(this);
    // With a frame, each margin is the gap outside the frame plus the padding inside it: at scale
    // 1 that is 24 left and right and 18 on top. The bottom has only the padding of 8, because the
    // frame reaches the strip's lower edge. These gaps of 14 and 10 must match the box in
    // paintEvent. Without a frame, the extra pixel at the bottom is for the line drawn there.
    if (framed)
        outer->setContentsMargins(px(14 * s) + px(10 * s), px(10 * s) + px(8 * s), px(14 * s) + px(10 * s), px(8 * s));
    else
        outer->setContentsMargins(px(12 * s), px(8 * s), px(12 * s), px(8 * s) + 1);
    outer->setSpacing(px(8 * s));
    outer->addWidget(new IconBox(KitIcon(IconName::campaign, true), px(18 * s), kAmberInk));
    auto *label = new KitLabel(text, homeFont(500, kAmberInk, 12.5 * s));
    // Without this the label, not the strip, would be the target of the mouse release.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    outer->addWidget(label, 1);
    auto *more = new KitLabel(QStringLiteral("More"), homeFont(700, kAmberInk, 12 * s));
    more->setAttribute(Qt::WA_TransparentForMouseEvents);
    outer->addWidget(more);
}

void HomeNoticeStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = scaleOf(this);
    const QColor fill = AppColor::isDark(this) ? QColor::fromRgba(0xFF3A2A0C) : kAmberFill;
    if (m_framed) {
        // The half pixel puts the middle of the one-pixel pen on a pixel's centre, which keeps
        // straight edges sharp. At scale 1 the box starts at 14.5 across and 10.5 down.
        const QRectF box = QRectF(rect()).adjusted(14 * s + 0.5, 10 * s + 0.5, -14 * s - 0.5, -0.5);
        painter.setPen(QPen(kAmberLine, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 12 * s, 12 * s);
    } else {
        painter.fillRect(rect(), fill);
        painter.fillRect(QRect(0, height() - 1, width(), 1), kAmberLine);
    }
}

void HomeNoticeStrip::mouseReleaseEvent(QMouseEvent *event)
{
    // A finger or mouse that slides off the strip before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        _showFull();
}

namespace {

// The sheet's content: the megaphone with "Notice" above the whole text.
QWidget *noticeBody(const QString &text)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("homeNoticeSheet"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 6);
    column->setSpacing(12);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(new IconBox(KitIcon(IconName::campaign, true), 22, kAmberInk));
    title->addWidget(new KitLabel(QStringLiteral("Notice"), homeFont(700, AppColor::textPrimaryColor(body), 17)), 1);
    column->addLayout(title);
    column->addWidget(kitLabel(text, homeFont(400, AppColor::textPrimaryColor(body), 14, 1.5), 1000));
    return body;
}

} // namespace

void HomeNoticeStrip::_showFull()
{
    showTestSheet(noticeBody(m_text), QString(), QString(), nullptr, 560);
}

// ---- HomeSectionHeader ----

HomeSectionHeader::HomeSectionHeader(
    const QString &title, const QString &actionLabel, std::function<void()> onAction, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homeSectionHeader"));
    const double s = scaleOf(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(px(14 * s), px(14 * s), px(8 * s), px(6 * s));
    row->addWidget(new KitLabel(title, homeFont(700, AppColor::textPrimaryColor(this), 16.5 * s)), 1);
    // The button needs both a label and a callback. HomeCourseRail always passes "See all", so a
    // rail without onSeeAll shows its title alone.
    if (!actionLabel.isEmpty() && onAction) {
        auto *action = new QPushButton(actionLabel);
        action->setObjectName(QStringLiteral("homeSectionAction"));
        action->setAccessibleName(actionLabel);
        action->setCursor(Qt::PointingHandCursor);
        action->setFlat(true);
        action->setFont(homeFont(600, LearnColors::navyAction, 12.5 * s).font());
        PhoneParts::themedStyleSheet(action, [] {
            return QStringLiteral("QPushButton{border:none;padding:2px 6px;color:%1;background:transparent;}")
                .arg(AppColor::brandAccent().name());
        });
        // The lambda keeps its own copy of the callback, since the constructor's argument is gone
        // by the time of a click. With this header as context, the connection ends when the header
        // is destroyed.
        connect(action, &QPushButton::clicked, this, [onAction] { onAction(); });
        row->addWidget(action);
    }
}

// ---- HomeCategoryTile ----

namespace {

// The round picture of a tile.
class TileCircle : public QWidget
{
public:
    TileCircle(const QString &imageUrl, const KitIcon &icon, int side, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_icon(icon)
    {
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The tile has two forms. A given icon wins: the image is never made and m_image stays
        // null. Otherwise the picture is laid inside the circle.
        if (icon.isNull()) {
            auto *layout = new QVBoxLayout(this);
            // Whole-number division: a side of 38 gives 2 and a side of 57 gives 3. Smaller
            // circles keep the minimum of 2.
            const int inset = std::max(2, side / 19);
            layout->setContentsMargins(inset, inset, inset, inset);
            m_image = homeImage(imageUrl, new QWidget, HomeImageFit::contain);
            layout->addWidget(m_image);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = AppColor::isDark(this);
        painter.setPen(Qt::NoPen);
        if (!m_icon.isNull()) {
            painter.setBrush(dark ? PhonePalette::indigoNight : PhonePalette::brandTint);
            painter.drawEllipse(rect());
            m_icon.paint(painter, rect(), width() * 0.58, dark ? PhonePalette::brandLight : kIndigo);
            return;
        }
        // A parent paints before its children, so this white disc lies under the picture and shows
        // round its edges and through its clear parts.
        painter.setBrush(Qt::white);
        painter.drawEllipse(rect());
        // Until the image reports that it is shown, whatever the reason, the grid icon stands in
        // its place.
        if (m_image && m_image->state() != HomeImage::State::shown)
            KitIcon(IconName::gridView).paint(painter, rect(), width() * 0.5, kIndigo);
    }

private:
    KitIcon m_icon;
    HomeImage *m_image = nullptr;
};

} // namespace

// The corner radius takes its scale from the parent because the base class is built first, before
// this widget can be asked for its own.
HomeCategoryTile::HomeCategoryTile(
    const QString &title, const QString &imageUrl, const KitIcon &icon, std::function<void()> onTap, QWidget *parent)
    : LearnTapCard(13 * HomeScale::of(parent), std::move(onTap), parent)
    , m_title(title)
{
    setObjectName(QStringLiteral("homeCategoryTile"));
    setAccessibleName(title);
    const double s = scaleOf(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(px(3 * s), px(7 * s), px(3 * s), px(3 * s));
    column->setSpacing(px(4 * s));
    column->addWidget(new TileCircle(imageUrl, icon, px(38 * s)), 0, Qt::AlignHCenter);
    auto *label = new KitLabel(title, homeFont(600, AppColor::textPrimaryColor(this), 10.2 * s, 1.15));
    label->setMaxLines(2);
    // Aligning to the top starts one-line and two-line titles at the same height, so tiles side by
    // side look even.
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The label takes the height left under the circle, which gives a second title line its room.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(label, 1);
}

// ---- HomeCourseCard ----

double HomeCourseCard::width(const QWidget *context)
{
    // A context without a parent is its own window, so its own width is what counts then. The 375
    // is used only when there is no context at all.
    const QWidget *window = context ? context->window() : nullptr;
    return HomeRules::cardWidth(window ? window->width() : 375);
}

// The order of the tests is the rule: owning a course beats a restriction, and a restriction beats
// a price. A purchased, restricted video course therefore shows "Continue". When a price should be
// shown but both price texts are empty, the card gets no footer, rather than being called free.
HomeCourseCard::Footer HomeCourseCard::footerOf(const HomeCardData &data)
{
    if (data.purchased)
        return data.kind == HomeCourseKind::video ? Footer::continueLesson : Footer::openTests;
    if (data.restricted)
        return Footer::restricted;
    if (data.showPrice)
        return data.price.isEmpty() && data.offerPrice.isEmpty() ? Footer::none : Footer::price;
    return Footer::free;
}

// Shared by the card, which draws the title, and the rail, which measures it, so that both break
// lines alike. Black is only a filler that the card replaces through withColor. One line is 13.2 *
// 1.3 = 17.16 high at scale 1, the figure heightFor subtracts.
KitTextStyle HomeCourseCard::titleStyle(double scale)
{
    return homeFont(700, Qt::black, 13.2 * scale, 1.3);
}

QList<QFont> HomeCourseCard::fonts(double scale)
{
    // Weight and size of the rail's header, the badge, rating, count chips, footer pill and note,
    // and the price row's three texts.
    static constexpr std::pair<int, qreal> faces[] = { { 700, 16.5 }, { 600, 12.5 }, { 700, 10 }, { 600, 11 },
        { 600, 10.5 }, { 700, 12 }, { 600, 12 }, { 700, 14 }, { 400, 11.5 }, { 700, 10.5 } };
    // The title's font comes from titleStyle, but the table repeats by hand the weights and sizes
    // written in the widgets, so a change to one of those must be made here as well.
    QList<QFont> list { titleStyle(scale).font() };
    for (const auto &[weight, size] : faces)
        list << homeFont(weight, Qt::black, size * scale).font();
    return list;
}

namespace {

// The image area of a card: the picture fitted inside on a tint, a school icon when there is none.
class CardCover : public QWidget
{
public:
    CardCover(const QString &imageUrl, int width, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        // The picture area is three wide to two high: a width of 240 gives a height of 160.
        // HomeCourseRail::heightFor counts on the same ratio.
        setFixedSize(width, px(width / 1.5));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_image = homeImage(imageUrl, new QWidget, HomeImageFit::contain);
        layout->addWidget(m_image);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppColor::isDark(this) ? PhonePalette::brandTintDark : PhonePalette::brandTint);
        if (m_image->state() != HomeImage::State::shown)
            KitIcon(IconName::school).paint(painter, rect(), height() * 0.35, LearnColors::navyAction);
    }

private:
    HomeImage *m_image;
};

} // namespace

HomeCourseCard::HomeCourseCard(const HomeCardData &data, std::function<void()> onTap, QWidget *parent)
    : LearnTapCard(16 * HomeScale::of(parent), std::move(onTap), parent)
    , m_data(data)
{
    setObjectName(QStringLiteral("homeCourseCard"));
    setAccessibleName(data.title);
    const double s = scaleOf(this);
    const bool dark = AppColor::isDark(this);
    // Asks the parent, not this card, so that a card made without a parent gets the 375 fallback
    // instead of measuring itself.
    const int w = px(width(parent));
    setFixedWidth(w);
    auto *column = new QVBoxLayout(this);
    // One pixel is left free on each side, which is why the cover is w - 2 wide.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addWidget(new CardCover(data.imageUrl, w - 2));
    column->addWidget(new Divider);

    auto *body = new QWidget;
    // The attribute also covers the children, so taps on the title, chips or footer reach the
    // card.
    body->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *inner = new QVBoxLayout(body);
    // The pixel taken off is the one the outer column already adds, so the text starts exactly
    // px(12 * s) from the card's edge.
    inner->setContentsMargins(px(12 * s) - 1, px(9 * s), px(12 * s) - 1, px(10 * s));
    inner->setSpacing(px(5 * s));

    auto *badgeRow = new QHBoxLayout;
    badgeRow->setSpacing(px(4 * s));
    const QString badge = HomeRules::badgeText(data.kind, data.purchased);
    const Tones tones = badgeTones(badge, dark);
    auto *badgePill = new KitPill(badge, homeFont(700, tones.ink, 10 * s), dark ? tones.dark : tones.light, 6 * s);
    badgePill->setObjectName(QStringLiteral("homeCardBadge"));
    badgePill->setPadding(7 * s, 2 * s);
    badgeRow->addWidget(badgePill);
    badgeRow->addStretch(1);
    if (const std::optional<QString> rating = HomeRules::cardRating(data.rating)) {
        badgeRow->addWidget(new IconBox(KitIcon(IconName::star, true), px(14 * s), PhonePalette::amber));
        QString text = *rating;
        // The number of reviews only ever follows a rating; without a rating neither is shown.
        if (data.reviewCount > 0)
            text += QStringLiteral(" (") + QString::number(data.reviewCount) + QStringLiteral(")");
        badgeRow->addWidget(new KitLabel(text, homeFont(600, AppColor::textSecondaryColor(this), 11 * s)));
    }
    inner->addLayout(badgeRow);

    auto *title = new KitLabel(data.title, titleStyle(s).withColor(AppColor::textPrimaryColor(this)));
    title->setObjectName(QStringLiteral("homeCardTitle"));
    title->setMaxLines(2);
    // The box layout gives a label one line's height: reserve the lines the title takes at this width.
    const int lines = std::max<int>(1, int(fitTextLines(data.title, title->textStyle().font(), w - 24 * s - 2, 2).size()));
    // At scale 1 a card 240 wide gives the title 216, but the lines are counted at 214, so a
    // rounding difference cannot hide a needed second line. Two lines then reserve ceil(34.32) + 1
    // = 36. An empty title still keeps the height of one line.
    title->setFixedHeight(int(std::ceil(lines * title->textStyle().lineHeight())) + 1);
    inner->addWidget(title);

    // A count of zero gives no chip, and with no chips the row is left out, so no empty gap
    // remains.
    QList<QWidget *> stats;
    if (data.videoCount > 0)
        stats.append(stat(KitIcon(IconName::playCircle), QString::number(data.videoCount) + QStringLiteral(" videos"),
            { PhonePalette::skyDeep, PhonePalette::skyTint, QColor::fromRgba(0xFF0C2A3D) }, dark, s));
    if (data.testCount > 0)
        stats.append(stat(KitIcon(IconName::quiz), QString::number(data.testCount) + QStringLiteral(" tests"),
            { PhonePalette::violetDeep, PhonePalette::violetTint, QColor::fromRgba(0xFF2A1F45) }, dark, s));
    if (data.pdfCount > 0)
        stats.append(stat(KitIcon(IconName::description), QString::number(data.pdfCount) + QStringLiteral(" PDFs"),
            { PhonePalette::errorDeep, PhonePalette::errorTint, QColor::fromRgba(0xFF3A1414) }, dark, s));
    if (!stats.isEmpty())
        inner->addWidget(KitWrapLayout::wrapping(stats, px(5 * s)));
    // Takes up the spare height, so that footers line up along a rail whose cards are all equally
    // high.
    inner->addStretch(1);

    const Footer footer = footerOf(data);
    if (footer == Footer::continueLesson || footer == Footer::openTests) {
        const bool video = footer == Footer::continueLesson;
        auto *pill = new KitPill(video ? QStringLiteral("Continue") : QStringLiteral("Open tests"),
            homeFont(700, dark ? PhonePalette::brandLight : LearnColors::navyAction, 12 * s),
            dark ? PhonePalette::brandTintDark : PhonePalette::brandTint, 10 * s,
            video ? KitIcon(IconName::playArrow, true) : KitIcon());
        pill->setObjectName(QStringLiteral("homeCardFooter"));
        // Equal minimum and maximum fix the height, while the size policy lets the pill fill the
        // card's width.
        pill->setMinimumHeight(px(32 * s));
        pill->setMaximumHeight(px(32 * s));
        pill->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        inner->addWidget(pill);
    } else if (footer != Footer::none) {
        inner->addWidget(new Divider);
        QWidget *note = nullptr;
        if (footer == Footer::restricted)
            note = footerNote(KitIcon(IconName::lock), QStringLiteral("Admin enroll only"),
                AppColor::textSecondaryColor(this), s);
        else if (footer == Footer::price)
            note = priceRow(data.price, data.offerPrice, dark, s, this);
        else
            note = footerNote(KitIcon(IconName::cardGiftcard), QStringLiteral("Free"), kGreen, s);
        // The price row already carries its own name and keeps it; the two notes come unnamed and
        // get the general one.
        note->setObjectName(note->objectName().isEmpty() ? QStringLiteral("homeCardFooter") : note->objectName());
        note->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(note);
    }
    column->addWidget(body, 1);
}

// ---- HomeCourseRail ----

double HomeCourseRail::heightFor(double screenWidth, double scale, const QStringList &titles)
{
    const double w = HomeRules::cardWidth(screenWidth);
    const QFont font = HomeCourseCard::titleStyle(scale).font();
    // The cover at 2/3 of the width, plus 153 for all that stands below it with a two-line title.
    // At scale 1 a card 240 wide needs 160 + 153 = 313. The 153 is kept by hand: new spacing or
    // font sizes in the card's body call for a new number.
    const double base = w * 2.0 / 3.0 + 153 * scale;
    // One title of two lines is enough to settle the height for the whole rail, so the search
    // stops there. The font and width must be those the card itself measures with.
    for (const QString &title : titles) {
        if (fitTextLines(title, font, w - 24 * scale - 2, 2).size() >= 2)
            return base;
    }
    // No title needs a second line, or the list is empty: 313 becomes 295.84 in the example.
    return base - 17.16 * scale;
}

double HomeCourseRail::heightFor(const QWidget *context, const QList<QWidget *> &cards)
{
    QStringList titles;
    // Widgets of other types in the list are skipped and do not affect the height.
    for (QWidget *card : cards) {
        if (auto *course = qobject_cast<HomeCourseCard *>(card))
            titles.append(course->data().title);
    }
    const QWidget *window = context ? context->window() : nullptr;
    return heightFor(window ? window->width() : 375, scaleOf(context), titles);
}

// A missing callback or a negative count makes an empty rail. Members are initialised in the order
// of their declaration, so m_count has to be declared before m_cardAt; otherwise the test would
// look at a callback already moved away.
HomeCourseRail::HomeCourseRail(const QString &title, int count, std::function<Card(int index)> cardAt,
    std::function<void()> onSeeAll, QWidget *parent)
    : QWidget(parent)
    , m_count(cardAt ? std::max(0, count) : 0)
    , m_cardAt(std::move(cardAt))
{
    setObjectName(QStringLiteral("homeCourseRail"));
    setAccessibleName(title);
    // An empty rail takes no space and stops here, without a layout, scroll area or time slices.
    // Nothing is connected either, so the methods that use those are not reached.
    if (m_count == 0) {
        setFixedHeight(0);
        return;
    }
    const double s = scaleOf(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HomeSectionHeader(title, QStringLiteral("See all"), std::move(onSeeAll)));
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("homeRailList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // Transparent without a style sheet of its own: one per rail would make every card in it match
    // the rules again.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    auto *strip = new QWidget;
    strip->setAutoFillBackground(false);
    m_row = new QHBoxLayout(strip);
    m_row->setContentsMargins(px(14 * s), 0, px(14 * s), 0);
    m_row->setSpacing(px(10 * s));
    // This stretch must stay the last item: _addCard inserts in front of it, and it keeps a few
    // cards at the left instead of spreading them.
    m_row->addStretch(1);
    m_scale = s;
    const QWidget *window = this->window();
    // A rail without a parent is its own window and has no useful width yet, so the fallback is
    // used.
    m_across = window && window != this ? window->width() : 375;
    // The height from the first titles; a longer rail measures the rest as they join.
    QStringList titles;
    // The callback is asked for these cards now and again when they are made, so it has to give
    // the same card for the same index each time.
    for (qsizetype i = 0; i < std::min(m_count, measuredTitles); ++i)
        titles.append(m_cardAt(int(i)).data.title);
    m_height = px(heightFor(m_across, s, titles));
    // An empty list gives the one-line height, so any difference means a two-line title was found:
    // 313 against 296 in the example above.
    m_twoLines = m_height != px(heightFor(m_across, s, {}));
    scroll->setWidget(strip);
    // setWidget turns the fill on; the screen's ground shows through instead.
    strip->setAutoFillBackground(false);
    scroll->setFixedHeight(m_height);
    column->addWidget(scroll);
    m_scroll = scroll;
    // The cards a screen shows across (and one more, partly shown) now, made under the strip they
    // join (sized for its window, and taken through the style sheet once); a screen more later, and
    // the rest as the rail is scrolled towards them.
    m_step = HomeCourseCard::width(this) + 10 * s;
    // For a window 375 wide and a step of 250 this is ceil(1.5) + 1 = 3 cards, and the first goal
    // is 6. The lower bound of 1.0 keeps the division sound for a tiny step.
    m_ahead = std::max<qsizetype>(1, qsizetype(std::ceil(m_across / std::max(1.0, m_step))) + 1);
    m_wanted = std::min(m_count, 2 * m_ahead);
    // The row, the scroll area, the height and m_twoLines must all be set before this loop,
    // because _addCard uses them.
    for (const qsizetype now = std::min(m_count, m_ahead); m_made < now; ++m_made)
        _addCard(int(m_made));
    m_slices = std::make_unique<KitTimeSlices>(this, [this] { _addWaiting(); });
    if (m_made < m_wanted)
        m_slices->next();
    connect(scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { _wantAhead(); });
}

void HomeCourseRail::_addCard(int index)
{
    const Card card = m_cardAt(index);
    QWidget *strip = m_row->parentWidget();
    // Cards already measured need no second look, and once the rail has room for two lines nothing
    // can make it grow again. It never shrinks.
    if (!m_twoLines && index >= measuredTitles
        && heightFor(m_across, m_scale, { card.data.title }) > heightFor(m_across, m_scale, {})) {
        // A title of two lines past those measured: the rail and its cards grow by a line.
        m_twoLines = true;
        m_height = px(heightFor(m_across, m_scale, { card.data.title }));
        m_scroll->setFixedHeight(m_height);
        // The closing stretch is also an item of the row but has no widget, hence the test. The
        // new card is made after this loop and takes the new height directly.
        for (int i = 0; i < m_row->count(); ++i) {
            if (QWidget *made = m_row->itemAt(i)->widget())
                made->setFixedHeight(m_height);
        }
    }
    auto *widget = new HomeCourseCard(card.data, card.onTap, strip);
    widget->setFixedHeight(m_height);
    // Before the closing stretch.
    m_row->insertWidget(m_row->count() - 1, widget);
    // Shown in this turn: a layout shows a new child only in the next.
    if (strip->isVisible())
        widget->show();
}

void HomeCourseRail::_addWaiting()
{
    QList<int> indexes;
    for (qsizetype i = m_made; i < m_wanted; ++i)
        indexes << int(i);
    // Makes as many cards as the slice allows and hands back the indexes not reached. Moving
    // m_made on after each card lets the next run start at the right index.
    const QList<int> left = KitTimeSlices::take(indexes, [this](int index) {
        _addCard(index);
        m_made = index + 1;
    });
    // Sent once for each run, not for each card.
    emit cardsAdded();
    if (!left.isEmpty())
        m_slices->next();
}

void HomeCourseRail::_wantAhead()
{
    // The card at the view's right edge, and a screen of cards past it.
    const int right = m_scroll->horizontalScrollBar()->value() + m_scroll->viewport()->width();
    // Scrolled by 500 in a view 375 wide with a step of 250, the right edge is at 875, so
    // ceil(3.5) = 4. With 3 cards ahead, 7 are wanted.
    const qsizetype edge = qsizetype(std::ceil(right / std::max(1.0, m_step)));
    const qsizetype wanted = std::min(m_count, edge + m_ahead);
    // The goal only rises. Scrolling back asks for nothing, and cards once made stay.
    if (wanted <= m_wanted)
        return;
    m_wanted = wanted;
    m_slices->next();
}

// ---- HomeProfileReminder ----

namespace {

class PercentRing : public QWidget
{
public:
    PercentRing(int percent, int side, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_percent(percent)
    {
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal stroke = width() / 10.0;
        // The pen is centred on the path, so an inset of a full stroke keeps the ring inside the
        // widget. A side of 44 gives a stroke of 4.4 and leaves 2.2 free outside the ring.
        const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
        painter.setPen(QPen(AppColor::borderColor(this), stroke));
        painter.drawEllipse(box);
        painter.setPen(QPen(kIndigo, stroke, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. The arc
        // starts at the top and the minus sign turns it clockwise: 25 percent is -1440, a quarter
        // turn. The clamp holds it to one full turn at most.
        painter.drawArc(box, 90 * 16, -int(360 * 16 * std::clamp(m_percent, 0, 100) / 100.0));
        painter.setPen(AppColor::textPrimaryColor(this));
        painter.setFont(homeFont(700, Qt::black, width() * 0.25).font());
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_percent) + QStringLiteral("%"));
    }

private:
    int m_percent;
};

} // namespace

HomeProfileReminder::HomeProfileReminder(int percent, const QString &text, std::function<void()> onTap, QWidget *parent)
    : LearnTapCard(14 * HomeScale::of(parent), std::move(onTap), parent)
{
    setObjectName(QStringLiteral("homeProfileReminder"));
    setAccessibleName(QStringLiteral("Complete your profile"));
    setAccessibleDescription(text);
    const double s = scaleOf(this);
    // Colours and radius are read inside the callback, not captured beforehand, so each call uses
    // the theme and scale of that moment.
    setBackground([this](QPainter &painter, const QRectF &box) {
        KitDecoration look;
        look.fill = AppColor::surfaceColor(this);
        look.radius = 14 * scaleOf(this);
        look.borderColor = AppColor::isDark(this) ? QColor::fromRgba(0xFF4338CA) : PhonePalette::brandPale;
        look.borderWidth = 1;
        kitPaintDecoration(painter, box, look, false);
    });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(px(12 * s), px(12 * s), px(12 * s), px(12 * s));
    row->setSpacing(px(12 * s));
    row->addWidget(new PercentRing(percent, px(44 * s)));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(px(2 * s));
    texts->addWidget(new KitLabel(QStringLiteral("Complete your profile"),
        homeFont(700, AppColor::textPrimaryColor(this), 13 * s)));
    auto *line = new KitLabel(text, homeFont(500, AppColor::textSecondaryColor(this), 12 * s));
    line->setObjectName(QStringLiteral("homeReminderLine"));
    texts->addWidget(line);
    row->addLayout(texts, 1);
    auto *pill = new KitPill(QStringLiteral("Complete"), homeFont(700, Qt::white, 11.5 * s), kIndigo, 16 * s);
    pill->setPadding(10 * s, 6 * s);
    row->addWidget(pill);
    // This has to come last: the labels in the inner layout become children only when that layout
    // joins the row, and a widget added later would keep taps from the card.
    for (auto *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}
