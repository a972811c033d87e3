/*
 * Builds the visible pieces of the dashboard page out of plain values and callbacks handed to
 * their constructors. Texts such as progress, counts and percentages come ready-made from the
 * dashboard_values helpers, so the widgets here only arrange and paint them. Press callbacks are
 * copied into signal connections and checked before the call, so an empty one makes the press do
 * nothing. Static builders return holders without a parent, and the constructor that asked for one
 * puts it into its own layout. ResponsiveRow is the exception to the use of Qt layouts: it
 * measures and places its children itself, with one shared height calculation for both.
 */
#include "dashboard_widgets.h"

#include "dashboard_values.h"

#include "app/desktop/kit/desktop_style.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_net_image.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/wrap_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace DesktopDashboard {

namespace {

// Text over the line limit is cut by the label, so a long name or notice cannot stretch its card
// without bound. The wrapping size policy comes from ShellPage, so that wrapped text here behaves
// in layouts as it does on other shell pages.
KitLabel *wrappingLabel(const QString &text, const KitTextStyle &style, int maxLines, QWidget *parent = nullptr)
{
    auto *label = new KitLabel(text, style, parent);
    label->setMaxLines(maxLines);
    label->setSizePolicy(ShellPage::wrappingPolicy());
    return label;
}

// One line cut with an ellipsis that never widens its column.
KitLabel *lineLabel(const QString &text, const KitTextStyle &style, QWidget *parent = nullptr)
{
    auto *label = new KitLabel(text, style, parent);
    // Ignored tells the layout to disregard the text's own width hint. With a preferred width
    // instead, a long course title would push the picture and the buttons of its row aside.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

// The button has no parent yet, so the caller must add it to a layout or set one. The callback is
// copied into the connection, which ends with the button because the button is also the context
// object.
QPushButton *iconButton(const QString &text, const DesktopButtonStyle &style, IconName glyph, const QColor &iconColor,
    std::function<void()> onPressed)
{
    auto *button = DesktopButtons::make(text, style);
    button->setIcon(KitIcon(glyph).toQIcon(iconColor, 18));
    button->setIconSize(QSize(18, 18));
    QObject::connect(button, &QPushButton::clicked, button, [onPressed] {
        if (onPressed)
            onPressed();
    });
    return button;
}

// A missing title and an empty one both give "Course", so the resume box and the course rows share
// one fallback.
QString courseTitle(const PurchasesModel &purchase)
{
    const QString title = purchase.title.value_or(QString());
    return title.isEmpty() ? QStringLiteral("Course") : title;
}

} // namespace

// --- SmallTextButton ---

SmallTextButton::SmallTextButton(const QString &label, std::function<void()> onPressed, QWidget *parent)
    : QPushButton(label, parent)
{
    // The themed text style is taken as a base and only the differing values are overwritten. They
    // must all be set before applyTo, which receives the finished style.
    DesktopButtonStyle style = DesktopButtonStyle::themed(DesktopButtonKind::text);
    style.minHeight = 34;
    style.sideInset = 8;
    style.foreground = QColor::fromRgba(DesktopColors::brand);
    style.textStyle = DesktopText::bodyStrong().withSize(13.5).withWeight(600);
    style.applyTo(this);
    setIcon(KitIcon(IconName::chevronRight).toQIcon(QColor::fromRgba(DesktopColors::brand), 18));
    setIconSize(QSize(18, 18));
    // The chevron follows the label.
    setProperty(DesktopStyle::iconAfterTextProperty, true);
    setAccessibleName(label);
    connect(this, &QPushButton::clicked, this, [onPressed] {
        if (onPressed)
            onPressed();
    });
}

// --- ResponsiveRow ---

ResponsiveRow::ResponsiveRow(const QList<QWidget *> &children, qreal minItemWidth, QWidget *parent)
    : QWidget(parent)
    , m_children(children)
    , m_minItemWidth(minItemWidth)
{
    // The row becomes the owner of its children. They are taken over in the constructor, before
    // the row is shown, so they appear together with it and need no show() of their own.
    for (QWidget *child : m_children)
        child->setParent(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag a parent layout would use the plain size hint and not ask for the height
    // at the real width, so a row that wraps onto more lines would not get the room for them.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Computed from the current width on each call and not stored, so it cannot go stale after a
// resize. Without children the result has no meaning for placing, which is why _place returns
// early then.
int ResponsiveRow::columns() const
{
    return responsiveColumns(width(), int(m_children.size()), m_minItemWidth);
}

// Walks the children in order and keeps the tallest of each line: a new entry starts whenever i is
// a multiple of columns. With five children in two columns, items 0, 2 and 4 start lines, giving
// three heights. columns must be at least 1, since it is a divisor.
QList<int> ResponsiveRow::_lineHeights(int width, int columns) const
{
    QList<int> heights;
    // Rounded down because _place can give a child either the floor or the ceiling of the exact
    // width. Measuring at the smaller one keeps wrapped text from needing more lines than were
    // counted. The max with 0 covers widths too small for the gaps.
    const int itemWidth = std::max(0, int(std::floor(responsiveItemWidth(width, columns))));
    for (int i = 0; i < m_children.size(); ++i) {
        const QWidget *child = m_children[i];
        // Children that wrap are asked for their height at the column width; the others have one
        // height whatever the width, taken from their size hint.
        const int height = child->hasHeightForWidth() ? child->heightForWidth(itemWidth) : child->sizeHint().height();
        if (i % columns == 0)
            heights << height;
        else
            heights.last() = std::max(heights.last(), height);
    }
    return heights;
}

// Works from the width the layout proposes, not the current one, and must follow the same rules as
// _place, or the last line would be cut off or leave empty space below. Two lines of 120 and 90 px
// give 120 + 90 + 16 = 226.
int ResponsiveRow::heightForWidth(int width) const
{
    const QList<int> heights = _lineHeights(width, responsiveColumns(width, int(m_children.size()), m_minItemWidth));
    int total = 0;
    for (int height : heights)
        total += height;
    // There is one gap fewer than lines. The max keeps the count at 0 for a row without children,
    // whose height is then 0 and not -16.
    return total + std::max<int>(0, int(heights.size()) - 1) * gap;
}

QSize ResponsiveRow::sizeHint() const
{
    // Never hints at less than one item's minimum width, so the height is not measured in a column
    // too narrow to be used.
    const int w = std::max(width(), int(m_minItemWidth));
    return QSize(w, heightForWidth(w));
}

void ResponsiveRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _place();
}

bool ResponsiveRow::event(QEvent *event)
{
    // Qt sends this event when a child's size hint changes, for example after its text changed, as
    // the row has no QLayout to handle it. updateGeometry makes the parent ask for the height
    // again; _place is called directly because no resize follows when the row's own size stays the
    // same.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        _place();
    }
    return QWidget::event(event);
}

void ResponsiveRow::_place()
{
    if (m_children.isEmpty())
        return;
    // The column count is read once and used for both measuring and placing, so the line index
    // below always matches an entry of heights.
    const int columns = this->columns();
    const qreal itemWidth = responsiveItemWidth(width(), columns);
    const QList<int> heights = _lineHeights(width(), columns);
    int y = 0;
    for (int i = 0; i < m_children.size(); ++i) {
        const int line = i / columns;
        // At the first child of each later line, y moves past the line above and its gap. With
        // heights of 120 and 90, the second line starts at 136 and a third at 136 + 90 + 16 = 242.
        if (i > 0 && i % columns == 0)
            y += heights[line - 1] + gap;
        const int column = i % columns;
        // Both edges are rounded from the exact position, instead of adding up rounded widths, so
        // errors do not pile up along a line. With an item width of 322.67 the columns span 0 to
        // 323, 339 to 661 and 677 to 1000, each gap still 16 px.
        const int left = int(std::lround(column * (itemWidth + gap)));
        const int right = int(std::lround(column * (itemWidth + gap) + itemWidth));
        m_children[i]->setGeometry(left, y, right - left, heights[line]);
    }
}

// --- WelcomeHero ---

WelcomeHero::WelcomeHero(const Details &details, QWidget *parent)
    : DesktopBrandPanel(nullptr, QMargins(32, 28, 32, 28), parent)
{
    setObjectName(QStringLiteral("welcomeHero"));
    // Relies on the base panel having installed a QVBoxLayout during its own construction; the
    // cast itself checks nothing.
    auto *column = static_cast<QVBoxLayout *>(layout());
    const QString greeting = details.firstName.isEmpty() ? QStringLiteral("Welcome back")
                                                         : QStringLiteral("Welcome back, ") + details.firstName;
    column->addWidget(wrappingLabel(greeting, DesktopText::pageTitle().withSize(26).withColor(Qt::white), 2, this));
    column->addSpacing(6);
    const QString line = details.hasProgress
        ? QStringLiteral("You're %1% through your courses. Keep going today.").arg(details.percent)
        : QStringLiteral("Your courses, tests and study material in one place.");
    column->addWidget(
        wrappingLabel(line, DesktopText::body().withColor(QColor::fromRgba(DesktopColors::heroText)), 3, this));
    column->addSpacing(20);
    // This test guards _resumeBox, which reads the purchase without checking that there is one.
    // Keep the two together if the choice is ever moved.
    QWidget *actions = details.resume ? _resumeBox(details) : _shortcuts(details);
    actions->setParent(this);
    column->addWidget(actions);
    // Takes up spare height, so the text and actions stay at the top when the panel is stretched
    // to match a taller neighbour.
    column->addStretch(1);
}

QWidget *WelcomeHero::_shortcuts(const Details &details)
{
    // The shortcuts sit in a wrapping layout, so on a narrow panel the second button moves below
    // the first instead of being squeezed.
    auto *holder = new QWidget;
    holder->setSizePolicy(ShellPage::wrappingPolicy());
    auto *wrap = new KitWrapLayout(10, 10, holder);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->addWidget(iconButton(QStringLiteral("Zudevu tests"), DesktopButtons::accent(), IconName::factCheck,
        QColor::fromRgba(DesktopColors::onAccent), details.showOnlineTests));
    wrap->addWidget(iconButton(QStringLiteral("Video courses"), DesktopButtons::glass(), IconName::playArrow, Qt::white,
        details.showVideoCourses));
    return holder;
}

// Needs details.resume to be set. The box is capped at 660 px and wrapped in a holder that fills
// the panel, so the result is the holder and not the box itself.
QWidget *WelcomeHero::_resumeBox(const Details &details)
{
    const PurchasesModel &purchase = *details.resume;
    KitDecoration look;
    look.fill = DesktopColors::withOpacity(DesktopColors::white, 0.10);
    look.radius = 14;
    look.borderColor = DesktopColors::withOpacity(DesktopColors::white, 0.16);
    look.borderWidth = 1;
    auto *box = new DesktopDecoratedBox(look);
    box->setObjectName(QStringLiteral("resumeBox"));
    box->setMaximumWidth(660);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 14, 12);
    row->setSpacing(14);
    // The picture gets the school icon along with its address, and an absent image is passed as an
    // empty address. Its size is fixed, so the texts beside it do not move when a picture arrives.
    auto *picture = new DesktopNetImage(purchase.image.value_or(QString()), KitIcon(IconName::school), box);
    picture->setFixedSize(104, 64);
    picture->setCornerRadius(10);
    row->addWidget(picture, 0, Qt::AlignVCenter);

    const QColor soft = QColor::fromRgba(DesktopColors::heroText);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->addWidget(
        lineLabel(QStringLiteral("Continue your course"), DesktopText::small().withSize(12.5).withColor(soft), box));
    lines->addWidget(
        lineLabel(courseTitle(purchase), DesktopText::bodyStrong().withSize(15).withColor(Qt::white), box));
    lines->addWidget(lineLabel(progressText(purchase), DesktopText::small().withSize(12.5).withColor(soft), box));
    lines->addSpacing(8);
    auto *bar = new DesktopProgressBar(ShellPage::normalizeProgress(purchase.progress), 6,
        QColor::fromRgba(DesktopColors::accentYellow), DesktopColors::withOpacity(DesktopColors::white, 0.18), box);
    bar->setMaximumWidth(260);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->setAccessibleName(rowPercentText(purchase));
    // In a row of its own, so its 260 px cap does not cap the text column too.
    auto *barLine = new QHBoxLayout;
    barLine->setSpacing(0);
    barLine->addWidget(bar, 1);
    barLine->addStretch(0);
    lines->addLayout(barLine);
    row->addLayout(lines, 1);

    auto *resume = iconButton(QStringLiteral("Resume"), DesktopButtons::accent(), IconName::playArrow,
        QColor::fromRgba(DesktopColors::onAccent), details.onResume);
    resume->setParent(box);
    row->addWidget(resume, 0, Qt::AlignVCenter);

    auto *holder = new QWidget;
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    // The box takes all the width up to its 660 px cap, and the trailing stretch takes the rest.
    // In a holder of 900 px that leaves 240 px empty after the box, instead of the box being
    // centred.
    line->addWidget(box, 1);
    line->addStretch(0);
    return holder;
}

// --- NoticeCard ---

namespace {

// Both colours are read with their alpha byte, so they must be written as 0xAARRGGBB. Without the
// leading FF they would be fully transparent.
KitDecoration tinted(QRgb fill, QRgb border)
{
    KitDecoration look;
    look.fill = QColor::fromRgba(fill);
    look.radius = 16;
    look.borderColor = QColor::fromRgba(border);
    look.borderWidth = 1;
    return look;
}

// A glyph of a fixed size in one colour.
class GlyphBox : public QWidget
{
public:
    GlyphBox(const KitIcon &icon, int size, const QColor &color, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_icon(icon)
        , m_color(color)
    {
        // The fixed size is also the glyph size, as paintEvent passes width() on as the size to
        // draw.
        setFixedSize(size, size);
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

} // namespace

NoticeCard::NoticeCard(const QString &text, QWidget *parent)
    : DesktopDecoratedBox(tinted(DesktopColors::brandTint, 0xFFD9DCF3), parent)
{
    setObjectName(QStringLiteral("noticeCard"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(12);
    // Aligned to the top so the glyph stays beside the first line when the notice runs over
    // several.
    row->addWidget(new GlyphBox(IconName::campaign, 22, QColor::fromRgba(DesktopColors::brand), this), 0, Qt::AlignTop);
    row->addWidget(wrappingLabel(text, DesktopText::bodyStrong().withSize(13.5), 8, this), 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The label cuts the notice after eight lines, while the accessible name keeps the whole text
    // for screen readers.
    setAccessibleName(text);
}

// --- AppPurchaseCard ---

AppPurchaseCard::AppPurchaseCard(QWidget *parent)
    : DesktopDecoratedBox(tinted(0xFFFFF8D6, 0xFFF3E3A0), parent)
{
    setObjectName(QStringLiteral("appPurchaseCard"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(14);
    row->addWidget(
        new DesktopIconBox(KitIcon(IconName::smartphone), DesktopTone::highlight, 44, this), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(wrappingLabel(QStringLiteral("Buying a course?"), DesktopText::cardTitle(), 2, this));
    column->addWidget(
        wrappingLabel(QStringLiteral("Purchases are made in the Kestovar mobile app. Sign in here with the "
                                     "same account and they appear automatically."),
            DesktopText::small(), 6, this));
    row->addLayout(column, 1);
    // Fixed in height, so spare space in the side column does not stretch the card beyond what its
    // text needs.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// --- StarRow / ReviewCard ---

StarRow::StarRow(int filled, QWidget *parent)
    : QWidget(parent)
    , m_filled(std::clamp(filled, 0, 5))
{
    // Uses the clamped value, so the spoken rating agrees with the painted stars: a filled of 7 is
    // read as 5 and one of -1 as 0.
    setAccessibleName(QStringLiteral("Rated %1 out of 5").arg(m_filled));
}

QSize StarRow::sizeHint() const
{
    // Five stars of 16 px and four gaps of 2 px make 88 by 16. paintEvent uses the same constants,
    // so the last star starts at 72 and ends exactly at 88.
    return QSize(5 * starSize + 4 * starGap, starSize);
}

void StarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = QColor::fromRgba(DesktopColors::ratingStar);
    for (int i = 0; i < 5; ++i) {
        const QRectF box(i * (starSize + starGap), 0, starSize, starSize);
        // The second argument picks the filled glyph. With three filled, indexes 0 to 2 are solid
        // and 3 and 4 are drawn as the unfilled form.
        KitIcon(IconName::star, i < m_filled).paint(painter, box, starSize, color);
    }
}

ReviewCard::ReviewCard(const StudentReview &review, QWidget *parent)
    : DesktopCard(nullptr, parent)
{
    setObjectName(QStringLiteral("reviewCard"));
    // Despite its name, this holds the trimmed student name. A missing name and one of only spaces
    // both end up empty and are replaced by "Student", which then serves the avatar and the byline
    // alike.
    const QString blankName = review.studentName.value_or(QString()).trimmed();
    const QString name = blankName.isEmpty() ? QStringLiteral("Student") : blankName;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(lineLabel(QStringLiteral("What students say"), DesktopText::cardTitle().withSize(16)));
    column->addSpacing(14);

    auto *person = new QHBoxLayout;
    person->setSpacing(12);
    person->addWidget(new DesktopAvatar(name, review.studentPhoto.value_or(QString()), 40), 0, Qt::AlignVCenter);
    person->addWidget(new StarRow(filledStars(review.rating)), 0, Qt::AlignVCenter);
    person->addStretch(1);
    column->addLayout(person);
    column->addSpacing(12);

    // The quotes are added after trimming, so they sit tight against the text. The caller should
    // pass a review that has text, such as the one featuredReviewIndex finds, since an empty one
    // would show only the two quotes.
    column->addWidget(wrappingLabel(QLatin1Char('"') + review.review.value_or(QString()).trimmed() + QLatin1Char('"'),
        DesktopText::body().withSize(13.5), 4));
    column->addSpacing(10);
    // Joining a list puts the separator only between parts, so a review without a verified label
    // shows just the name with no dangling dot.
    QStringList byline;
    byline << name;
    const QString verified = review.verifiedLabel.value_or(QString()).trimmed();
    if (!verified.isEmpty())
        byline << verified;
    column->addWidget(lineLabel(byline.join(QStringLiteral(" · ")), DesktopText::label()));
    setChild(body);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("What students say"));
}

// --- ContinueRow ---

ContinueRow::ContinueRow(const PurchasesModel &purchase, std::function<void()> onOpen, QWidget *parent)
    : QAbstractButton(parent)
{
    const QString title = courseTitle(purchase);
    // This text is not painted, because paintEvent draws only the background; the visible title is
    // the label added below. It gives the button a text of its own.
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 12, 8, 12);
    row->setSpacing(14);

    auto *picture = new DesktopNetImage(purchase.image.value_or(QString()), KitIcon(IconName::school), this);
    picture->setFixedSize(88, 56);
    picture->setCornerRadius(10);
    // Lets the mouse pass through the picture to the row, so a click on it opens the course like a
    // click elsewhere.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(picture, 0, Qt::AlignVCenter);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(lineLabel(title, DesktopText::bodyStrong(), this));
    lines->addWidget(lineLabel(purchaseDetailsLine(purchase), DesktopText::small().withSize(12.5), this));
    lines->addSpacing(6);
    const qreal progress = ShellPage::normalizeProgress(purchase.progress);
    auto *bar = new DesktopProgressBar(
        progress, 6, QColor::fromRgba(DesktopColors::brand), QColor::fromRgba(DesktopColors::brandTint), this);
    bar->setAccessibleName(rowPercentText(purchase));
    lines->addWidget(bar);
    row->addLayout(lines, 1);

    auto *figures = new QVBoxLayout;
    figures->setSpacing(2);
    auto *percent = lineLabel(rowPercentText(purchase), DesktopText::cardTitle(), this);
    percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *counts = lineLabel(rowCountText(purchase), DesktopText::small().withSize(12), this);
    counts->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    figures->addStretch(1);
    figures->addWidget(percent);
    figures->addWidget(counts);
    figures->addStretch(1);
    auto *figureColumn = new QWidget(this);
    // One fixed width for the figures makes the progress bars of all rows end at the same place,
    // whether a row reads "5%" or "100%".
    figureColumn->setFixedWidth(76);
    // The two labels were created as children of the row; setting the layout moves them into this
    // column widget.
    figureColumn->setLayout(figures);
    figures->setContentsMargins(0, 0, 0, 0);
    row->addWidget(figureColumn);

    auto *open = DesktopButtons::make(QStringLiteral("Open"), DesktopButtons::small(false), this);
    // The inner button consumes its own mouse clicks, so the row's clicked signal does not fire as
    // well and the course is opened once. That is why the callback is connected to both.
    connect(open, &QPushButton::clicked, this, [onOpen] {
        if (onOpen)
            onOpen();
    });
    row->addWidget(open, 0, Qt::AlignVCenter);
    connect(this, &QAbstractButton::clicked, this, [onOpen] {
        if (onOpen)
            onOpen();
    });
}

QSize ContinueRow::sizeHint() const
{
    // The width is only a starting wish, since the row expands. The height comes from the layout
    // because the base button knows nothing of the widgets inside.
    return QSize(480, layout()->sizeHint().height());
}

QSize ContinueRow::minimumSizeHint() const
{
    // A minimum width of 0 lets the row shrink with a narrow card instead of forcing the page
    // wider; only the height is held to what the layout needs.
    return QSize(0, layout()->minimumSize().height());
}

void ContinueRow::paintEvent(QPaintEvent *)
{
    // At rest nothing is painted, so the card behind shows through. While the row is pressed, the
    // pressed colour wins over the hover colour.
    if (!m_hover && !isDown())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(isDown() ? DesktopColors::brandTint : DesktopColors::backButtonFill));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

void ContinueRow::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hover = true;
    // The background depends on m_hover, so a repaint must be requested whenever the flag changes,
    // here and in leaveEvent.
    update();
}

void ContinueRow::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}

// --- ContinueLearningCard ---

ContinueLearningCard::ContinueLearningCard(const QList<PurchasesModel> &courses, std::function<void()> showMyCourses,
    std::function<void(const PurchasesModel &)> openPurchase, const std::optional<QString> &failure,
    DeferredRetry retry, QWidget *parent)
    : ShellPage::SectionCard(QStringLiteral("Continue learning"), QString(),
        _content(courses, openPurchase, failure, std::move(retry)), false,
        courses.isEmpty() ? nullptr : new SmallTextButton(QStringLiteral("My courses"), std::move(showMyCourses)),
        parent)
{
    setObjectName(QStringLiteral("continueLearningCard"));
}

// Picks one of four views: the failure panel, the empty state, the rows under a failure strip, or
// the rows alone. It is static because its result is an argument to the base constructor, when the
// card itself does not exist yet. At most one branch moves retry away, so it is not used after the
// move.
QWidget *ContinueLearningCard::_content(const QList<PurchasesModel> &courses,
    std::function<void(const PurchasesModel &)> openPurchase, const std::optional<QString> &failure,
    DeferredRetry retry)
{
    // A failed fetch never reads as "Nothing here yet": the rows of an earlier load stay under a strip,
    // or the card says it could not load them.
    if (courses.isEmpty() && failure)
        return new ShellPage::LoadFailedPanel(QStringLiteral("Could not load your courses"), *failure, std::move(retry));
    if (courses.isEmpty()) {
        return new ShellPage::EmptyState(QStringLiteral("Nothing here yet"),
            QStringLiteral("Courses and test series you buy in the Kestovar mobile app appear here automatically."));
    }
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (failure) {
        column->addWidget(new ShellPage::LoadFailedStrip(*failure, std::move(retry)));
        column->addSpacing(8);
    }
    // Guards the limit here too, whatever the caller passes. Seven courses give five rows with
    // four dividers, and three courses give three rows with two.
    const int shown = std::min<int>(rowLimit, int(courses.size()));
    for (int i = 0; i < shown; ++i) {
        if (i > 0)
            column->addWidget(new DesktopDivider);
        // Copied, because the callback below keeps the purchase for as long as the row lives,
        // while the list is only a reference valid during this call.
        const PurchasesModel purchase = courses[i];
        column->addWidget(new ContinueRow(purchase, [openPurchase, purchase] {
            if (openPurchase)
                openPurchase(purchase);
        }));
    }
    return list;
}

// --- PackageRail ---

PackageRail::PackageRail(const QString &title, int count, ShellPage::CardGrid::Make make, std::function<void()> seeAll,
    int width, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("packageRail"));
    setAccessibleName(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *more = DesktopButtons::make(QStringLiteral("See all"), DesktopButtons::small(false));
    connect(more, &QPushButton::clicked, this, [seeAll] {
        if (seeAll)
            seeAll();
    });
    column->addWidget(new DesktopSectionHeader(title, more, this));
    // The width is passed in because the rail has not been laid out yet in its constructor, so its
    // own width() would say nothing about how many cards fit. The grid calls make for the cards it
    // shows.
    m_grid = new ShellPage::CardGrid(count, std::move(make), 1, minTileWidth, width, this);
    column->addWidget(m_grid);
}

} // namespace DesktopDashboard
