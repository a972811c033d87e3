/*
 * Supplies a pull-to-refresh list, a tile grid, and helpers for notices and page changes.
 * RefreshList watches mouse events on its viewport and runs its action when a pull from the top is
 * long enough. CatalogueGrid either lays out ready tiles or, given a maker function, keeps tiles
 * near the visible part, with _sync() deciding what to build and drop as the view moves, the size
 * changes or a time slice comes. The PhonePages functions work through the current Navigator or
 * messenger and return quietly when there is none.
 */
#include "app/screen/common/phone_pages.h"

#include "app/context/app_routes.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/spinner.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/scaffold_messenger.h"

#include <QDebug>
#include <QEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// ---- Refresh list ----

RefreshList::RefreshList(Refresh refresh, QWidget *parent)
    : QScrollArea(parent)
    , m_refresh(std::move(refresh))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Phone lists scroll by drag and wheel without a bar at the side.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    setWidget(m_content);
    // setWidget turns the content's fill on; the screen's own ground shows through instead.
    m_content->setAutoFillBackground(false);
    // The indicator and the event filter exist only with an action; code that uses m_indicator
    // unchecked relies on m_refresh being set.
    if (m_refresh) {
        m_indicator = new Spinner(PhonePalette::brand, 2.5, 28, this);
        m_indicator->hide();
        viewport()->installEventFilter(this);
        viewport()->setAttribute(Qt::WA_Hover);
    }
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { emit scrolled(remaining()); });
}

void RefreshList::addItem(QWidget *item, int stretch, Qt::Alignment alignment)
{
    m_column->addWidget(item, stretch, alignment);
}

void RefreshList::addStretch()
{
    m_column->addStretch(1);
}

// Empties the column at once but lets the widgets live until the event loop deletes them, so a
// handler of one of the items may call this. Hiding takes them off the screen meanwhile.
void RefreshList::clear()
{
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void RefreshList::setMargins(int left, int top, int right, int bottom)
{
    m_column->setContentsMargins(left, top, right, bottom);
}

void RefreshList::setSpacing(int spacing)
{
    m_column->setSpacing(spacing);
}

int RefreshList::remaining() const
{
    const QScrollBar *bar = verticalScrollBar();
    return qMax(0, bar->maximum() - bar->value());
}

void RefreshList::_placeIndicator()
{
    if (!m_indicator)
        return;
    // The spinner follows at half the pull and stops at the threshold: a pull of 20, if below the
    // threshold, puts it at y = 8 + 10 = 18.
    const int top = int(std::lround(qMin<qreal>(m_pull, pullThreshold) / 2));
    m_indicator->move((width() - m_indicator->width()) / 2, 8 + top);
    m_indicator->raise();
}

void RefreshList::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    _placeIndicator();
}

bool RefreshList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != viewport() || !m_refresh)
        return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A pull starts only at the top of the list.
        m_dragging = mouse->button() == Qt::LeftButton && verticalScrollBar()->value() == 0;
        m_pressY = mouse->position().y();
        m_pull = 0;
        break;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        m_pull = qMax<qreal>(0, mouse->position().y() - m_pressY);
        // The first 8 pixels show nothing, so a tap does not flash the spinner. A running refresh
        // keeps it visible whatever the pull.
        m_indicator->setVisible(m_pull > 8 || m_refreshing);
        _placeIndicator();
        break;
    }
    case QEvent::MouseButtonRelease: {
        // Read before the two resets. They come before refresh(), which places the indicator from
        // m_pull and so puts it at its resting height.
        const bool pulled = m_dragging && m_pull >= pullThreshold;
        m_dragging = false;
        m_pull = 0;
        if (pulled)
            refresh();
        else if (!m_refreshing)
            m_indicator->hide();
        _placeIndicator();
        break;
    }
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

// Runs the action; calls during a run return immediately. The event filter starts this without
// awaiting it, so the action's exceptions are caught here, and the flag and spinner are reset
// after a failure too.
QCoro::Task<> RefreshList::refresh()
{
    if (m_refreshing || !m_refresh)
        co_return;
    m_refreshing = true;
    m_indicator->show();
    _placeIndicator();
    QPointer<RefreshList> self(this);
    // The action may replace this list: keep it alive in the frame, not in the widget.
    Refresh action = m_refresh;
    try {
        auto actionTask = action();
        co_await std::move(actionTask);
    } catch (...) {
        // The screen's own refresh reports its failures.
    }
    if (!self)
        co_return;
    self->m_refreshing = false;
    self->m_indicator->hide();
}

// ---- Grid ----

CatalogueGrid::CatalogueGrid(
    const QList<QWidget *> &tiles, int columns, qreal ratio, int gap, int margin, QWidget *parent)
    : QWidget(parent)
    , m_tiles(tiles)
    , m_columns(qMax(1, columns))
    , m_ratio(ratio)
    , m_gap(gap)
    , m_margin(margin)
{
    for (QWidget *tile : tiles)
        tile->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Builds no tile yet: _sync() calls the maker for cells near the view, and m_slices calls _sync()
// again for the rest. At least one column is kept, since the layout divides by the number.
CatalogueGrid::CatalogueGrid(int count, Make make, int columns, qreal ratio, int gap, int margin, QWidget *parent)
    : QWidget(parent)
    , m_columns(qMax(1, columns))
    , m_ratio(ratio)
    , m_gap(gap)
    , m_margin(margin)
    , m_count(qMax(0, count))
    , m_make(std::move(make))
    , m_slices(std::make_unique<KitTimeSlices>(this, [this] { _sync(); }))
    , m_view(std::make_unique<KitViewTracker>())
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

CatalogueGrid::~CatalogueGrid() = default;

// In maker mode this lists the tiles existing now, so a position in the list is not a cell index.
QList<QWidget *> CatalogueGrid::tiles() const
{
    if (!m_make)
        return m_tiles;
    QList<QWidget *> made;
    for (const auto &[index, tile] : m_made) {
        if (tile)
            made << tile;
    }
    return made;
}

// Cells fill row by row. Index 5 with 2 columns is row 2, column 1; with margin 16, gap 12 and
// cells of 100 x 80 it starts at (128, 200).
QRect CatalogueGrid::_cellRect(int index, const QSizeF &cell) const
{
    const int row = index / m_columns;
    const int col = index % m_columns;
    const qreal x = m_margin + col * (cell.width() + m_gap);
    const qreal y = m_margin + row * (cell.height() + m_gap);
    return QRectF(x, y, cell.width(), cell.height()).toRect();
}

bool CatalogueGrid::event(QEvent *event)
{
    if (m_view && m_view->changesSight(this, event))
        _sync();
    return QWidget::event(event);
}

bool CatalogueGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (m_view && KitViewTracker::movesSight(event))
        _sync();
    return QWidget::eventFilter(watched, event);
}

// Brings the made tiles in line with the visible part: cells in view are made now, tiles more than
// about a view height away are dropped, and the rows between are left to time slices.
void CatalogueGrid::_sync()
{
    // Showing or moving a tile can send events that lead back here; a nested pass would change
    // m_made while this one walks it.
    if (!m_make || m_syncing || !isVisible() || m_count == 0)
        return;
    const QScopedValueRollback<bool> guard(m_syncing, true);
    const QSizeF cell = _cell(width());
    const qreal pitch = cell.height() + m_gap;
    const QRect view = KitViewTracker::visibleRect(this);
    const int reach = qMax(view.height(), 1);
    const int rows = (m_count + m_columns - 1) / m_columns;
    // The rows between two heights, by arithmetic: every cell has the same size.
    const auto rowAt = [&](int y) { return std::clamp(int(std::floor((y - m_margin) / pitch)), 0, rows - 1); };
    // A half-open range of whole rows, cut at the last tile: rows 1 to 2 of 5 tiles in 2 columns
    // give 2 to 5.
    const auto cellsBetween = [&](int top, int bottom) {
        return std::pair<int, int>(rowAt(top) * m_columns, qMin(m_count, (rowAt(bottom) + 1) * m_columns));
    };
    const auto make = [this, &cell](int index) {
        // When the maker returns null nothing is recorded, and a later pass asks for the cell
        // again.
        QWidget *tile = m_make(index);
        if (!tile)
            return false;
        tile->setParent(this);
        tile->setGeometry(_cellRect(index, cell));
        tile->show();
        m_made.emplace(index, tile);
        return true;
    };
    bool fresh = false;
    // rowAt() clamps, so a view wholly past the grid would still yield the last row; this check
    // keeps it from being built.
    if (view.bottom() >= 0 && view.top() <= height()) {
        const auto [first, end] = cellsBetween(view.top(), view.bottom());
        for (int i = first; i < end; ++i) {
            // make(i) stands first in the expression because a true fresh would otherwise skip the
            // call.
            if (!m_made.count(i))
                fresh = make(i) || fresh;
        }
    }
    // Far out of view (and not holding the focus): dropped.
    const auto [nearFirst, nearEnd] = cellsBetween(view.top() - reach, view.bottom() + reach);
    QWidget *focus = window()->focusWidget();
    for (auto it = m_made.begin(); it != m_made.end();) {
        QWidget *tile = it->second;
        // Deleting the tile that holds the focus would take the keyboard position from the user,
        // so it stays however far it scrolls.
        const bool focused = tile && focus && (tile == focus || tile->isAncestorOf(focus));
        if (tile && ((it->first >= nearFirst && it->first < nearEnd) || focused)) {
            ++it;
            continue;
        }
        if (tile) {
            tile->hide();
            tile->deleteLater();
        }
        it = m_made.erase(it);
    }
    QList<int> around;
    if (view.bottom() + reach >= 0 && view.top() - reach <= height()) {
        for (int i = nearFirst; i < nearEnd; ++i) {
            if (!m_made.count(i))
                around << i;
        }
    }
    // Outside a slice the surrounding cells are only listed and left to the next one, so scrolling
    // waits just for visible tiles. take() returns the cells still to do.
    if (m_slices->inSlice()) {
        around = KitTimeSlices::take(around, [&](int index) { fresh = make(index) || fresh; });
    }
    if (fresh) {
        // Tab goes through the tiles made in cell order, whenever each was made.
        QWidget *anchor = nullptr;
        for (const auto &[index, tile] : m_made) {
            if (!tile)
                continue;
            if (anchor)
                QWidget::setTabOrder(anchor, tile);
            anchor = tile;
        }
        emit tilesMade();
    }
    if (!around.isEmpty())
        m_slices->next();
}

int CatalogueGrid::columnsFor(int screenWidth)
{
    return screenWidth >= 600 ? 4 : 2;
}

QSizeF CatalogueGrid::_cell(int width) const
{
    // Margins and gaps come off first: 375 wide with margin 16, gap 12 and 2 columns gives (375 -
    // 32 - 12) / 2 = 165.5. The minimum of 1 keeps a very narrow grid from getting a zero or
    // negative cell.
    const qreal cellWidth = qMax<qreal>(1, (width - 2 * m_margin - (m_columns - 1) * m_gap) / qreal(m_columns));
    return QSizeF(cellWidth, cellWidth / m_ratio);
}

int CatalogueGrid::heightForWidth(int width) const
{
    const int rows = int((count() + m_columns - 1) / m_columns);
    if (rows == 0)
        return 2 * m_margin;
    // Gaps lie between rows only. Two rows of that 165.5 width at ratio 0.75 need 32 + 441.33 +
    // 12, rounded up to 486 so the last row is not cut.
    return int(std::ceil(2 * m_margin + rows * _cell(width).height() + (rows - 1) * m_gap));
}

QSize CatalogueGrid::sizeHint() const
{
    const int width = 375;
    return QSize(width, heightForWidth(width));
}

void CatalogueGrid::resizeEvent(QResizeEvent *)
{
    const QSizeF cell = _cell(width());
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setGeometry(_cellRect(i, cell));
    for (const auto &[index, tile] : m_made) {
        if (tile)
            tile->setGeometry(_cellRect(index, cell));
    }
    _sync();
}

// ---- Pages and notices ----

void phoneSnack(const QString &text, const PhoneSnackOptions &options)
{
    ScaffoldMessenger *messenger = scaffoldMessengerKey.currentState();
    if (!messenger)
        return;
    SnackBarSpec details;
    details.text = text;
    details.title = options.title;
    details.background = options.background;
    details.textColor = options.textColor;
    details.borderColor = options.borderColor;
    details.font = options.font;
    details.margin = options.margin;
    details.duration = options.duration;
    details.atTop = options.atTop;
    details.actionLabel = options.actionLabel;
    details.onAction = options.onAction;
    // Comes before showSnackBar(), so the earlier bar is the one removed.
    if (options.replaceCurrent)
        messenger->hideCurrentSnackBar();
    messenger->showSnackBar(details);
}

namespace PhonePages {

// Takes the page over: with no navigator it is deleted here, so the caller must not touch it after
// a result of 0.
int push(QWidget *page, const QString &name)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator) {
        delete page;
        return 0;
    }
    return navigator->push(page, name);
}

int pushRoute(const QString &name, const QVariantMap &arguments)
{
    QWidget *page = AppRoutes::build(name, arguments);
    if (!page) {
        qDebug().noquote() << QStringLiteral("[Catalogue] no page for route %1").arg(name);
        return 0;
    }
    return push(page, name);
}

bool isHeld(const QWidget *screen)
{
    Navigator *navigator = Navigator::instance();
    return screen && navigator && navigator->contains(screen);
}

QCoro::Task<> routeClosed(int routeId)
{
    Navigator *navigator = Navigator::instance();
    // A page that was not opened counts as closed, so a caller can await the 0 of a failed push.
    if (!navigator || routeId == 0)
        co_return;
    auto resultTask = navigator->result(routeId);
    co_await std::move(resultTask);
}

void snackBar(const QString &text, const QColor &background, const QString &actionLabel, std::function<void()> onAction,
    std::chrono::milliseconds duration)
{
    phoneSnack(text,
        { .background = background, .textColor = Qt::white, .duration = duration, .actionLabel = actionLabel,
            .onAction = std::move(onAction) });
}

void redSnackBar(const QString &text)
{
    snackBar(text, PhonePalette::failure);
}

} // namespace PhonePages
