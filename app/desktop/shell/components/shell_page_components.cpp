/*
 * Supplies the building blocks of the shell's pages: a scroll bar that floats over its area,
 * titled cards, empty and failed states, and a grid of package cards. The grid derives its columns
 * from its width, and from these the number of cards shown, their size and its own height. It
 * either receives finished cards or makes them through a callback when the width calls for them.
 * Placement runs again on resize, append and replace, and hides the cards beyond the row limit.
 * The failure panel is an empty state whose action is the retry.
 */
#include "shell_page_components.h"

#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_tiles.h"
#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "app/widget/kit/empty_state_base.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/wrap_layout.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ShellPage {

namespace {

// Mirrors the area's own (hidden) vertical bar and sits over the area's right edge.
class FloatingScrollBar : public QScrollBar
{
public:
    explicit FloatingScrollBar(QScrollArea *area)
        : QScrollBar(Qt::Vertical, area)
        , m_area(area)
    {
        setObjectName(QStringLiteral("pageScrollBar"));
        hide();
        QScrollBar *inner = area->verticalScrollBar();
        // The inner bar's range follows the content's height, so this also decides visibility: a
        // range of 0 to 0 has nothing to scroll and hides the bar.
        connect(inner, &QScrollBar::rangeChanged, this, [this, inner](int min, int max) {
            setRange(min, max);
            setPageStep(inner->pageStep());
            setSingleStep(inner->singleStep());
            setVisible(max > min);
            raise();
        });
        connect(inner, &QScrollBar::valueChanged, this, &QScrollBar::setValue);
        // The two bars drive each other without looping, because setValue emits valueChanged only
        // when the value really changes.
        connect(this, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // After the area has laid itself out, so the page step is the new one.
        if (watched == m_area && event->type() == QEvent::Resize)
            QMetaObject::invokeMethod(
                this, [this] { _place(); }, Qt::QueuedConnection);
        return QScrollBar::eventFilter(watched, event);
    }

private:
    // Lays the bar along the right edge: in an area 800 px wide, a bar 12 px thick starts at x =
    // 788. Raising it keeps it above the viewport, which is its sibling.
    void _place()
    {
        const int thickness = sizeHint().width();
        setGeometry(m_area->width() - thickness, 0, thickness, m_area->height());
        setPageStep(m_area->verticalScrollBar()->pageStep());
        raise();
    }

    QScrollArea *m_area;
};

} // namespace

void floatScrollBar(QScrollArea *scroll)
{
    // Switching the area's own bar off only hides it. It still holds the range and position that
    // the floating bar mirrors.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area is the parent and deletes the bar, so no pointer is kept.
    new FloatingScrollBar(scroll);
}

QScrollArea *plainScroll(QWidget *content)
{
    QScrollArea *scroll = desktopColumnScroll(content);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    return scroll;
}

void clearLayout(QLayout *layout)
{
    // takeAt passes the item to the caller, hence the delete below. Deleting an item does not
    // delete its widget, which is handled separately.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deletion waits for the event loop, so without hiding, the old widget would stay
            // visible among its replacements for a moment. The delay also lets a widget's own
            // signal handler clear the layout it sits in.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

SectionCard::SectionCard(
    const QString &title, const QString &subtitle, QWidget *content, bool expand, QWidget *trailing, QWidget *parent)
    : DesktopDecoratedBox(desktopCard(), parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    m_title = new KitLabel(title, DesktopText::cardTitle().withSize(16).withWeight(600), this);
    // The stretch gives the title all spare width, which pushes the trailing widget to the right
    // edge.
    head->addWidget(m_title, 1);
    if (trailing)
        head->addWidget(trailing, 0, Qt::AlignVCenter);
    column->addLayout(head);
    if (!subtitle.isEmpty()) {
        column->addSpacing(2);
        m_subtitle = new KitLabel(subtitle, DesktopText::small(), this);
        m_subtitle->setMaxLines(3);
        m_subtitle->setSizePolicy(wrappingPolicy());
        column->addWidget(m_subtitle);
    }
    column->addSpacing(14);
    if (content)
        column->addWidget(content, expand ? 1 : 0);
    // Takes up spare height at the foot when the content is not meant to grow, for instance in a
    // card stretched to match a taller neighbour.
    if (!expand)
        column->addStretch(0);
    setAccessibleName(title);
}

namespace {

KitDecoration emptyDecoration()
{
    KitDecoration decoration;
    decoration.fill = Qt::white;
    decoration.radius = 16;
    decoration.borderColor = QColor::fromRgba(DesktopColors::hairline);
    decoration.borderWidth = 1;
    return decoration;
}

} // namespace

EmptyState::EmptyState(const QString &title, const QString &message, const QString &actionLabel,
    std::function<void()> action, QWidget *parent)
    : EmptyState(title, message, actionLabel, std::move(action), KitIcon(IconName::inbox), DesktopTone::brand, parent)
{
}

EmptyState::EmptyState(const QString &title, const QString &message, const QString &actionLabel,
    std::function<void()> action, const KitIcon &icon, DesktopTone tone, QWidget *parent)
    : DesktopDecoratedBox(emptyDecoration(), parent)
{
    EmptyStateLayout layout;
    layout.margins = QMargins(28, 36, 28, 36);
    layout.tileGap = 14;
    layout.titleStyle = DesktopText::cardTitle().withSize(16).withWeight(600);
    layout.titleGap = 6;
    layout.messageStyle = DesktopText::small();
    layout.messageMaxWidth = 520;
    layout.messageCentred = true;
    layout.textAlignment = Qt::AlignCenter;
    layout.textPolicy = wrappingPolicy();
    layout.actionGap = 16;
    auto *tile = new DesktopIconBox(icon, tone, 56, this);
    QPushButton *button = nullptr;
    // A button needs both a label and a callable action. With either one missing, the layout below
    // gets a null button.
    if (!actionLabel.isEmpty() && action) {
        button = DesktopButtons::make(actionLabel, DesktopButtonStyle::themed(DesktopButtonKind::outlined), this);
        button->setAccessibleName(actionLabel);
        connect(button, &QPushButton::clicked, this, [action] { action(); });
    }
    layOutEmptyState(this, layout, tile, title, message, button);
    setAccessibleName(title);
}

LoadFailedPanel::LoadFailedPanel(const QString &title, const QString &reason, DeferredRetry retry, QWidget *parent)
    : LoadFailedPanel(title, reason, QStringLiteral("Retry"), std::move(retry), parent)
{ }

LoadFailedPanel::LoadFailedPanel(
    const QString &title, const QString &reason, const QString &actionLabel, DeferredRetry retry, QWidget *parent)
    : EmptyState(title, reason, actionLabel, std::move(retry), KitIcon(IconName::cloudOff), DesktopTone::danger, parent)
{
    setObjectName(QStringLiteral("loadFailed"));
    setProperty("loadFailure", true);
    // Replaces the name set by the base constructor, which is the title alone, so that the reason
    // is read out too.
    setAccessibleName(title + QStringLiteral(". ") + reason);
}

namespace {

KitDecoration stripDecoration()
{
    KitDecoration decoration;
    decoration.fill = desktopToneBackground(DesktopTone::danger);
    decoration.radius = 12;
    decoration.borderColor = desktopToneForeground(DesktopTone::danger);
    decoration.borderWidth = 1;
    return decoration;
}

} // namespace

LoadFailedStrip::LoadFailedStrip(const QString &reason, DeferredRetry retry, QWidget *parent)
    : DesktopDecoratedBox(stripDecoration(), parent)
{
    setObjectName(QStringLiteral("loadFailedStrip"));
    // The same mark as on LoadFailedPanel, so both forms of failure carry one property.
    setProperty("loadFailure", true);
    setAccessibleName(reason);
    setCastsShadow(false);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 10, 8);
    row->setSpacing(10);
    row->addWidget(new DesktopIconBox(KitIcon(IconName::cloudOff), DesktopTone::danger, 28, this), 0, Qt::AlignVCenter);
    auto *text = new KitLabel(reason, DesktopText::body().withColor(desktopToneForeground(DesktopTone::danger)), this);
    text->setMaxLines(3);
    text->setSizePolicy(wrappingPolicy());
    row->addWidget(text, 1);
    auto *button = DesktopButtons::make(QStringLiteral("Retry"), DesktopButtonStyle::themed(DesktopButtonKind::outlined), this);
    button->setObjectName(QStringLiteral("loadFailedRetry"));
    button->setAccessibleName(QStringLiteral("Retry"));
    connect(button, &QPushButton::clicked, this, std::move(retry));
    row->addWidget(button, 0, Qt::AlignVCenter);
}

CardGrid::CardGrid(const QList<QWidget *> &children, std::optional<int> rowLimit, qreal minTileWidth, QWidget *parent)
    : QWidget(parent)
    , m_children(children)
    , m_rowLimit(rowLimit)
    , m_minTileWidth(minTileWidth)
{
    for (QWidget *child : m_children)
        child->setParent(this);
    // Height for width makes the parent layout ask heightForWidth, as the grid's height depends on
    // how many columns fit.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Makes only the cards that fit the expected width at once; later placements add more if the grid
// turns out wider. A negative count is treated as 0.
CardGrid::CardGrid(int count, Make make, int rowLimit, qreal minTileWidth, int width, QWidget *parent)
    : QWidget(parent)
    , m_make(std::move(make))
    , m_count(std::max(0, count))
    , m_rowLimit(rowLimit)
    , m_minTileWidth(minTileWidth)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _makeShown(width);
}

void CardGrid::_makeShown(int width)
{
    if (!m_make)
        return;
    // With 20 cards, three columns and a limit of two rows, 6 cards are wanted. Without a limit
    // the product is at least the count, so all of them are.
    const int wanted = std::min(m_count, columnsFor(width, m_minTileWidth) * m_rowLimit.value_or(m_count));
    // The list only grows here. Cards made for a wide grid are kept when it narrows, and _place
    // hides them.
    while (m_children.size() < wanted) {
        QWidget *card = m_make(int(m_children.size()), this);
        // A null card ends the supply. Lowering the count to the cards that exist keeps the height
        // right and stops further requests for the missing one.
        if (!card) {
            m_count = int(m_children.size());
            break;
        }
        card->setParent(this);
        m_children << card;
    }
}

int CardGrid::columnsFor(qreal width, qreal minTileWidth)
{
    // n tiles need n widths but only n - 1 gaps, so one gap is added to the width before dividing.
    // With a gap of 16 and tiles of 260, a width of 812 gives 828 / 276 = 3 columns. The clamp
    // keeps one column even at width 0, so callers can divide by the result.
    const int columns = int(std::floor((width + gap) / (minTileWidth + gap)));
    return std::clamp(columns, 1, maxColumns);
}

// Shares the width left after the gaps equally. The height is a 16:9 part plus a fixed 178 px, so
// a tile 320 px wide is 180 + 178 = 358 px high.
QSizeF CardGrid::tileSize(qreal width, int columns)
{
    const qreal tileWidth = (width - gap * (columns - 1)) / columns;
    return QSizeF(tileWidth, tileWidth * 9.0 / 16.0 + 178.0);
}

int CardGrid::_visibleCount(int columns) const
{
    const int all = count();
    // Ten cards in three columns with a limit of two rows show 6; the limit counts rows, so a
    // wider grid shows more cards.
    return m_rowLimit ? std::min(all, columns * *m_rowLimit) : all;
}

int CardGrid::shownCount() const
{
    return _visibleCount(columnsFor(width(), m_minTileWidth));
}

void CardGrid::append(const QList<QWidget *> &cards)
{
    if (cards.isEmpty())
        return;
    const int first = int(m_children.size());
    for (QWidget *card : cards) {
        card->setParent(this);
        m_children << card;
    }
    // The cards already there keep their positions at an unchanged width, so placing starts at the
    // first new one. updateGeometry then makes the parent layout ask for the new height.
    _place(first);
    updateGeometry();
}

// Swaps one card in its slot and takes over the new one. With an index out of range nothing
// happens and the card stays with the caller.
void CardGrid::replace(int index, QWidget *card)
{
    if (index < 0 || index >= m_children.size())
        return;
    QWidget *old = std::exchange(m_children[index], card);
    card->setParent(this);
    old->hide();
    // Deleted later, so the old card may itself have triggered the replacement from one of its
    // signals.
    old->deleteLater();
    _place(index);
}

int CardGrid::heightForWidth(int width) const
{
    const int columns = columnsFor(width, m_minTileWidth);
    const int count = _visibleCount(columns);
    if (count == 0)
        return 0;
    // Rounds up: 7 cards in three columns give (7 + 2) / 3 = 3 rows, with two gaps between them.
    const int rows = (count + columns - 1) / columns;
    const qreal tileHeight = tileSize(width, columns).height();
    return int(std::ceil(rows * tileHeight + (rows - 1) * gap));
}

QSize CardGrid::sizeHint() const
{
    // A grid not yet laid out may be narrower than a tile, so the hint assumes at least one tile's
    // least width.
    const int w = std::max(width(), int(m_minTileWidth));
    return QSize(w, heightForWidth(w));
}

void CardGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _place();
}

// First makes the cards the current width calls for, then positions those from the given index on.
// The caller must be sure that earlier cards have not moved.
void CardGrid::_place(int from)
{
    _makeShown(width());
    const int columns = columnsFor(width(), m_minTileWidth);
    const int count = std::min(_visibleCount(columns), int(m_children.size()));
    const QSizeF tile = tileSize(width(), columns);
    for (int i = from; i < m_children.size(); ++i) {
        QWidget *child = m_children[i];
        if (i >= count) {
            child->hide();
            continue;
        }
        // At three columns, index 4 lands in row 1, column 1, both counted from 0.
        const int row = i / columns;
        const int column = i % columns;
        const qreal x = column * (tile.width() + gap);
        const qreal y = row * (tile.height() + gap);
        child->setGeometry(QRectF(x, y, tile.width(), tile.height()).toRect());
        child->show();
    }
}

std::optional<QString> PackageCard::shownRating(const std::optional<QString> &rating)
{
    if (!rating)
        return std::nullopt;
    bool ok = false;
    const double value = rating->trimmed().toDouble(&ok);
    // Written as a negated comparison so that NaN is rejected too; value <= 0 would let it
    // through. " 4.26 " becomes "4.3", while "0" and "new" give no rating.
    if (!ok || !(value > 0))
        return std::nullopt;
    return QString::number(value, 'f', 1);
}

PackageCard::PackageCard(const PackageCardSpec &details, QWidget *parent)
    : QWidget(parent)
{
    DesktopBadge *badge = nullptr;
    // Free is tested before locked, so a card with both flags carries the Free badge. The caption
    // further down uses the same order and so agrees with it.
    if (details.free) {
        m_badge = QStringLiteral("Free");
        badge = new DesktopBadge(m_badge, DesktopTone::info, KitIcon(IconName::cardGiftcard), false, true);
    } else if (details.locked) {
        m_badge = QStringLiteral("Buy in app");
        badge = new DesktopBadge(m_badge, DesktopTone::warning, KitIcon(IconName::smartphone), false, true);
    } else {
        m_badge = QStringLiteral("Unlocked");
        badge = new DesktopBadge(m_badge, DesktopTone::success, KitIcon(IconName::lockOpen), false, true);
    }
    badge->setAccessibleName(m_badge);

    QList<QWidget *> meta;
    if (!details.meta.isEmpty()) {
        auto *lines = new QWidget;
        auto *wrap = new KitWrapLayout(12, 4, lines);
        for (const auto &line : details.meta) {
            auto *item = new DesktopMeta(line.first, line.second);
            item->setAccessibleName(line.second);
            wrap->addWidget(item);
        }
        meta << lines;
    }
    if (const auto rating = shownRating(details.rating)) {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        // The 6 px gap is only wanted when detail lines stand above the stars.
        column->setContentsMargins(0, details.meta.isEmpty() ? 0 : 6, 0, 0);
        auto *stars = new DesktopRating(*rating, details.reviewCount);
        stars->setAccessibleName(*rating);
        column->addWidget(stars, 0, Qt::AlignLeft);
        meta << holder;
    }

    m_caption = details.free ? QStringLiteral("Free for everyone")
        : details.locked     ? QStringLiteral("Buy in the mobile app")
                             : QStringLiteral("On your account");
    auto *footer = new QWidget;
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    auto *caption = new KitLabel(m_caption, DesktopText::small());
    // Ignoring the caption's preferred width lets it give way in a narrow card, so the button
    // keeps its room.
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(caption, 1);
    m_button = details.locked ? QStringLiteral("Details") : details.actionLabel;
    auto *button = DesktopButtons::make(m_button, DesktopButtons::small(!details.locked));
    button->setAccessibleName(m_button);
    row->addWidget(button);

    auto *card = new DesktopCoverCard(
        details.imageUrl, details.title, badge, details.tag, QString(), meta, footer, details.fallbackIcon, this);
    // Copied because the handlers outlive the details passed in. The check inside is needed, as
    // calling an empty std::function throws.
    const auto onTap = details.onTap;
    auto run = [onTap] {
        if (onTap)
            onTap();
    };
    connect(card, &DesktopCoverCard::tapped, this, run);
    connect(button, &QPushButton::clicked, this, run);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    setAccessibleName(details.title);
}

// For labels that wrap: the ignored width stops a long text from widening its parent, and height
// for width lets the layout reserve the wrapped lines.
QSizePolicy wrappingPolicy()
{
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    return policy;
}

// Accepts a fraction or a percentage and returns 0 to 1. 0.45 stays, 45 becomes 0.45, 250 becomes
// 2.5 and is cut to 1, and -3 gives 0. Exactly 1 counts as complete, not as one percent.
qreal normalizeProgress(std::optional<double> value)
{
    double v = value.value_or(0.0);
    // Handled before the clamp, which would pass NaN through because its comparisons with NaN are
    // all false.
    if (std::isnan(v))
        v = 0;
    if (v > 1)
        v /= 100.0;
    return std::clamp(v, 0.0, 1.0);
}

} // namespace ShellPage
