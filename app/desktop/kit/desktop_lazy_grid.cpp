/*
 * Holds tile widgets in an index-ordered map and keeps that map in step with the part of the grid
 * that can be seen. Resizes, new counts and events the view tracker picks out lead to _sync, which
 * measures the layout, drops tiles out of range, makes those in view and leaves the rows around
 * them to time slices that call _sync again. Making, hiding and showing tiles can cause events
 * that lead back into _sync, so m_syncing blocks nested runs. Tab and the arrow keys make a
 * missing tile on demand before focus moves to it.
 */
#include "desktop_lazy_grid.h"

#include "app/widget/kit/shadow_underlay.h"
#include "app/widget/plain_accessibility.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

namespace {

// The widgets of a tile that Tab stops at, in the order Tab visits them. A tile just made sits in one
// piece at the end of its window's focus chain, itself first.
QList<QPointer<QWidget>> tabStopsOf(QWidget *tile)
{
    // Must run before any setTabOrder on the tile's widgets: the walk stops at the first widget
    // outside the tile, so it finds all the stops while they still sit together. Click-only
    // widgets lack the TabFocus bit and are left out.
    QList<QPointer<QWidget>> stops;
    if (tile->focusPolicy() & Qt::TabFocus)
        stops << tile;
    for (QWidget *widget = tile->nextInFocusChain(); widget != tile && tile->isAncestorOf(widget);
        widget = widget->nextInFocusChain()) {
        if (widget->focusPolicy() & Qt::TabFocus)
            stops << widget;
    }
    return stops;
}

// Where the tile at index lies when the tiles lie as given.
QRect placeOf(const DesktopLazyGrid::Tiles &tiles, int index)
{
    // At least one column, since the index is divided by it. With 3 columns, tiles of 100 by 80
    // and a gap of 10, index 4 is in column 1 of row 1, at x 110 and y 90.
    const int columns = std::max(1, tiles.columns);
    const qreal x = (index % columns) * (tiles.size.width() + tiles.gap);
    const qreal y = (index / columns) * (tiles.size.height() + tiles.gap);
    // Rounding happens once, on the final position, so fractions do not add up over many rows.
    return QRectF(QPointF(x, y), tiles.size).toRect();
}

} // namespace

DesktopLazyGrid::DesktopLazyGrid(Measure measure, Make make, int hintWidth, QWidget *parent)
    : QWidget(parent)
    , m_measure(std::move(measure))
    , m_make(std::move(make))
    , m_hintWidth(hintWidth)
    , m_slices(this, [this] { _sync(); })
{
    // The measured columns and tile size depend on the width, and so does the height; the policy
    // tells layouts to ask heightForWidth.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DesktopLazyGrid::setTileShadow(const KitShadow &shadow, qreal radius, const QMargins &insets, bool middleCovered)
{
    if (!m_shadows) {
        m_shadows = new KitShadowUnderlay(this, shadow, radius);
        // The function reads m_tiles when it is called, so the underlay holds no list of its own;
        // the code that adds, moves or drops tiles calls update() on it.
        m_shadows->setBoxes([this] {
            QList<QRect> boxes;
            for (const auto &[index, made] : m_tiles) {
                // isHidden() asks about the tile itself: a tile counts even while the grid around
                // it is not on screen, but not before its own show().
                if (made.tile && !made.tile->isHidden())
                    boxes << made.tile->geometry();
            }
            return boxes;
        });
    } else {
        m_shadows->setShadow(shadow);
    }
    m_shadows->setCardInsets(insets);
    m_shadows->setMiddleCovered(middleCovered);
}

void DesktopLazyGrid::setArrowList(const QString &name)
{
    m_arrowList = true;
    setAccessibleName(name);
    presentAs(this, QAccessible::List);
    // The filter is what brings a tile's focus and key events to eventFilter, and from there to
    // _makeCurrent and _arrowKey. Tiles made from now on get it in _make.
    for (const auto &[index, made] : m_tiles) {
        if (made.tile)
            made.tile->installEventFilter(this);
    }
}

void DesktopLazyGrid::setCount(int count)
{
    count = std::max(0, count);
    if (count == m_count)
        return;
    m_count = count;
    // The Tab stop must be an index in the list, so it falls back to the first tile when its own
    // is cut off.
    if (m_current >= count)
        m_current = 0;
    // Going from 10 to 6 takes out indexes 6 to 9. The entries leave the map before _drop hides
    // the widgets, so whatever the hiding sets off no longer finds them there.
    QList<QPointer<QWidget>> gone;
    for (auto it = m_tiles.lower_bound(count); it != m_tiles.end(); it = m_tiles.erase(it))
        gone << it->second.tile;
    _drop(gone);
    updateGeometry();
    _sync();
}

void DesktopLazyGrid::reset(int count)
{
    QList<QPointer<QWidget>> gone;
    for (const auto &[index, made] : m_tiles)
        gone << made.tile;
    m_tiles.clear();
    _drop(gone);
    m_current = 0;
    // No clamped count equals -1, so setCount goes through in full even when the new list is as
    // long as the old one.
    m_count = -1;
    setCount(count);
}

void DesktopLazyGrid::remake(int index)
{
    const auto it = m_tiles.find(index);
    if (it == m_tiles.end())
        return;
    // The widget is remembered before its entry is erased, and _sync then decides by its usual
    // rules whether and when the index gets a new tile.
    const QList<QPointer<QWidget>> gone = { it->second.tile };
    m_tiles.erase(it);
    _drop(gone);
    _sync();
}

QWidget *DesktopLazyGrid::tile(int index) const
{
    const auto it = m_tiles.find(index);
    // Also null when the entry exists but its widget was destroyed elsewhere, as the QPointer has
    // cleared itself.
    return it == m_tiles.end() ? nullptr : it->second.tile.data();
}

QList<QWidget *> DesktopLazyGrid::tiles() const
{
    QList<QWidget *> made;
    for (const auto &[index, tile] : m_tiles) {
        if (tile.tile)
            made << tile.tile;
    }
    return made;
}

QRect DesktopLazyGrid::tileRect(int index) const
{
    return placeOf(m_measure(width()), index);
}

int DesktopLazyGrid::heightForWidth(int width) const
{
    // Zero rows would otherwise give a height of minus one gap.
    if (m_count <= 0)
        return 0;
    const Tiles tiles = m_measure(width);
    const int columns = std::max(1, tiles.columns);
    // Rounds up to whole rows: 7 tiles in 3 columns make (7 + 2) / 3 = 3 rows, and with tiles 80
    // high and a gap of 10 the height is 3 * 80 + 2 * 10 = 260.
    const int rows = (m_count + columns - 1) / columns;
    return int(std::ceil(rows * tiles.size.height() + (rows - 1) * tiles.gap));
}

QSize DesktopLazyGrid::sizeHint() const
{
    const int w = std::max(width(), m_hintWidth);
    return QSize(w, heightForWidth(w));
}

bool DesktopLazyGrid::event(QEvent *event)
{
    if (m_view.changesSight(this, event))
        _sync();
    return QWidget::event(event);
}

bool DesktopLazyGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Focus and key events of an arrow list's tiles are settled here; everything else goes on to
    // the tracker's test below.
    if (m_arrowList && watched->parent() == this
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::KeyPress)) {
        for (const auto &[index, made] : m_tiles) {
            if (made.tile != watched)
                continue;
            // FocusIn still reaches the tile, while a key that was used is kept from it. The loop
            // ends after the match, since handling the event may add or drop tiles.
            if (event->type() == QEvent::FocusIn)
                _makeCurrent(index);
            else if (_arrowKey(index, static_cast<QKeyEvent *>(event)))
                return true;
            break;
        }
        return false;
    }
    if (KitViewTracker::movesSight(event))
        _sync();
    return QWidget::eventFilter(watched, event);
}

void DesktopLazyGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _sync();
}

void DesktopLazyGrid::_sync()
{
    // A nested call is ignored, not queued, so code that holds m_syncing has to leave the tiles
    // placed and shown itself.
    if (m_syncing || !isVisible() || m_count <= 0)
        return;
    // The rollback restores the earlier value rather than false, so the flag stays set when the
    // nested guard in _drop ends.
    const QScopedValueRollback<bool> guard(m_syncing, true);
    const Tiles tiles = m_measure(width());
    const int columns = std::max(1, tiles.columns);
    // At least 1, as the row numbers are found by dividing by it.
    const qreal pitch = std::max<qreal>(1, tiles.size.height() + tiles.gap);
    const QRect view = KitViewTracker::visibleRect(this);
    // The tiles of the rows within margin of the view.
    const auto range = [&](int margin) {
        // With 3 columns, a pitch of 90 and a view from 200 to 499, rows 2 to 5 are touched, which
        // gives first 6 and end 18. A margin of 300 widens that to rows 0 to 8, or 0 to 27, and
        // the count cuts the end off.
        const int firstRow = std::max(0, int(std::floor((view.top() - margin) / pitch)));
        // Row -1 stands for no row: a view wholly above the grid gives an end of 0 and so an empty
        // range. Capping first at the count keeps the bounds of the clamp in order.
        const int lastRow = std::max(-1, int(std::floor((view.bottom() + margin) / pitch)));
        const int first = std::min(m_count, firstRow * columns);
        return std::pair<int, int>(first, std::clamp((lastRow + 1) * columns, first, m_count));
    };
    const auto [viewFirst, viewEnd] = range(0);
    // Tiles are kept, and made while the thread is idle, a view's height either side, so a scroll
    // step finds its tiles made.
    const auto [first, end] = range(std::max(view.height(), 1));

    // The window's own focus widget stays set while another window is active, so the focused tile
    // is kept then too.
    QWidget *focus = window()->focusWidget();
    QList<QPointer<QWidget>> gone;
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        QWidget *tile = it->second.tile;
        const bool inRange = it->first >= first && it->first < end;
        const bool focused = tile && focus && (tile == focus || tile->isAncestorOf(focus));
        // An arrow list keeps its one Tab stop made wherever the view is.
        const bool stop = m_arrowList && it->first == m_current;
        // An entry whose widget is already gone is erased as well, which lets the index be made
        // again.
        if (tile && (inRange || focused || stop)) {
            ++it;
            continue;
        }
        gone << tile;
        it = m_tiles.erase(it);
    }
    _drop(gone);

    // Those in view now; around it, the nearest rows first, one slice of time per turn of the event loop.
    QList<int> wanted;
    // Made at once although out of view, because Tab needs it to enter the list. When it is in
    // view, the loop below adds it.
    if (m_arrowList && m_current < m_count && !m_tiles.count(m_current) && (m_current < viewFirst || m_current >= viewEnd))
        wanted << m_current;
    for (int index = viewFirst; index < viewEnd; ++index) {
        if (!m_tiles.count(index))
            wanted << index;
    }
    QList<int> around;
    for (int index = viewEnd; index < end; ++index) {
        if (!m_tiles.count(index))
            around << index;
    }
    // Counts backwards so the row next to the view comes first: with 6 to 17 in view and 0 to 26
    // in range, the order is 18 to 26, then 5 down to 0.
    for (int index = viewFirst - 1; index >= first; --index) {
        if (!m_tiles.count(index))
            around << index;
    }
    QList<QWidget *> fresh;
    for (int index : std::as_const(wanted)) {
        if (QWidget *tile = _make(index))
            fresh << tile;
    }
    // Kept tiles are placed again too, since a new width may have moved them. New ones are shown
    // after this, so they appear in their final place.
    for (const auto &[index, made] : m_tiles) {
        if (made.tile)
            made.tile->setGeometry(placeOf(tiles, index));
    }
    for (QWidget *tile : std::as_const(fresh))
        tile->show();
    // A call from a scroll or resize skips this and just asks for a slice below, which keeps such
    // calls down to the tiles in view.
    if (m_slices.inSlice()) {
        // Around the view, as many tiles as one slice of the thread's time allows.
        around = KitTimeSlices::take(around, [&](int index) {
            if (QWidget *tile = _make(index)) {
                tile->setGeometry(placeOf(tiles, index));
                tile->show();
            }
        });
    }
    if (!around.isEmpty())
        m_slices.next();
    if (m_shadows)
        m_shadows->update();
}

QWidget *DesktopLazyGrid::_make(int index)
{
    QWidget *tile = m_make(index);
    if (!tile)
        return nullptr;
    tile->setParent(this);
    if (m_arrowList) {
        // Set before _fitIn, which collects the Tab stops by focus policy: a click-only tile is
        // not one of them.
        tile->setFocusPolicy(index == m_current ? Qt::StrongFocus : Qt::ClickFocus);
        tile->installEventFilter(this);
    }
    _fitIn(index, tile);
    ++m_made;
    return tile;
}

bool DesktopLazyGrid::focusNextPrevChild(bool next)
{
    // Tab from a tile finds the next one made, also before the rows around the view are.
    QWidget *focus = window()->focusWidget();
    for (const auto &[index, made] : m_tiles) {
        if (!made.tile || !focus || (made.tile != focus && !made.tile->isAncestorOf(focus)))
            continue;
        const int neighbour = next ? index + 1 : index - 1;
        // Only the direct neighbour is needed. _make links it into the tab order, so the base
        // class then finds it like any other widget.
        if (neighbour >= 0 && neighbour < m_count && !m_tiles.count(neighbour)) {
            const QScopedValueRollback<bool> guard(m_syncing, true);
            if (QWidget *tile = _make(neighbour)) {
                tile->setGeometry(tileRect(neighbour));
                tile->show();
                if (m_shadows)
                    m_shadows->update();
            }
        }
        break;
    }
    return QWidget::focusNextPrevChild(next);
}

void DesktopLazyGrid::_drop(const QList<QPointer<QWidget>> &tiles)
{
    // Hiding a tile may move the focus and so scroll the view: the grid settles once afterwards.
    const QScopedValueRollback<bool> guard(m_syncing, true);
    // Hiding one tile can run code that destroys another, so each pointer is checked when its turn
    // comes.
    for (const QPointer<QWidget> &tile : tiles) {
        if (!tile)
            continue;
        tile->hide();
        // Later: a click inside the tile may be what dropped it.
        tile->deleteLater();
    }
    if (m_shadows && !tiles.isEmpty())
        m_shadows->update();
}

void DesktopLazyGrid::_fitIn(int index, QWidget *tile)
{
    // The stops are read first, while the new tile's widgets are still together in the focus
    // chain.
    Made made { tile, tabStopsOf(tile) };
    // The neighbours are the nearest tiles made, not index plus or minus one: with 2 and 9 made, a
    // new 5 goes between those two.
    const auto next = m_tiles.upper_bound(index);
    const auto previous = next == m_tiles.begin() ? m_tiles.end() : std::prev(next);
    // A widget given a new parent lies on top of its siblings, which is right for the highest
    // index; any other goes under the next tile made.
    if (next != m_tiles.end() && next->second.tile)
        tile->stackUnder(next->second.tile);

    QWidget *anchor = nullptr;
    if (previous != m_tiles.end() && !previous->second.stops.isEmpty())
        anchor = previous->second.stops.last();
    if (!anchor && next != m_tiles.end() && !next->second.stops.isEmpty() && next->second.stops.first()) {
        // The stop before the next tile's first one.
        QWidget *first = next->second.stops.first();
        // The focus chain is a ring, so coming back to the start ends the search. The new tile's
        // own widgets are passed over, as they cannot be their own anchor.
        for (QWidget *widget = first->previousInFocusChain(); widget && widget != first;
            widget = widget->previousInFocusChain()) {
            if (widget->focusPolicy() != Qt::NoFocus && widget != tile && !tile->isAncestorOf(widget)) {
                anchor = widget;
                break;
            }
        }
    }
    if (!anchor) // the first tile made: its stops go where the grid stands in the tab order
        anchor = _stopBefore();
    if (anchor) {
        // Each stop becomes the anchor of the following one, so after anchor A the stops x and y
        // end up as A, x, y.
        for (const QPointer<QWidget> &stop : std::as_const(made.stops)) {
            if (!stop)
                continue;
            QWidget::setTabOrder(anchor, stop);
            anchor = stop;
        }
    }
    // An existing entry would be kept by emplace, so the index must not be in the map yet.
    m_tiles.emplace(index, std::move(made));
}

QWidget *DesktopLazyGrid::_stopBefore() const
{
    // Walks the ring backwards past the grid's own descendants, and gives null when nothing else
    // in the window takes focus.
    for (QWidget *widget = previousInFocusChain(); widget && widget != this; widget = widget->previousInFocusChain()) {
        if (widget->focusPolicy() != Qt::NoFocus && !isAncestorOf(widget))
            return widget;
    }
    return nullptr;
}

void DesktopLazyGrid::_makeCurrent(int index)
{
    if (index == m_current)
        return;
    const auto fresh = m_tiles.find(index);
    if (fresh == m_tiles.end() || !fresh->second.tile)
        return;
    QWidget *tile = fresh->second.tile;
    tile->setFocusPolicy(Qt::StrongFocus);
    // The tile may have been linked in elsewhere; this puts it where the grid stands, so Tab
    // enters and leaves the list at the same point whichever tile is current.
    if (QWidget *anchor = _stopBefore())
        QWidget::setTabOrder(anchor, tile);
    // The remembered stops change along with the policies, because _fitIn takes its anchors from
    // them.
    fresh->second.stops = { tile };
    if (const auto old = m_tiles.find(m_current); old != m_tiles.end()) {
        if (old->second.tile)
            old->second.tile->setFocusPolicy(Qt::ClickFocus);
        old->second.stops.clear();
    }
    m_current = index;
}

bool DesktopLazyGrid::_arrowKey(int index, const QKeyEvent *key)
{
    // Arrow keys can carry the keypad modifier, as on macOS. Other combinations, such as Shift
    // with Home, are left to the tile.
    if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier)
        return false;
    const int columns = std::max(1, m_measure(width()).columns);
    int target = index;
    switch (key->key()) {
    case Qt::Key_Left:
        target = index - 1;
        break;
    case Qt::Key_Right:
        target = index + 1;
        break;
    case Qt::Key_Up:
        target = index - columns;
        break;
    case Qt::Key_Down:
        target = index + columns;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = m_count - 1;
        break;
    default:
        return false;
    }
    // Moves past an end stop at that end: with 7 tiles in 3 columns, Down from 5 aims at 8 and
    // lands on 6, and Up from 1 aims at -2 and lands on 0.
    target = std::clamp(target, 0, std::max(0, m_count - 1));
    // The key counts as used even when nothing moves, so it does not go on to the tile.
    if (target == index)
        return true;
    QWidget *tile = this->tile(target);
    if (!tile) {
        // The guard ends with this block, before the focus moves, so a scroll caused by the focus
        // can still reach _sync.
        const QScopedValueRollback<bool> guard(m_syncing, true);
        tile = _make(target);
        if (!tile)
            return true;
        tile->setGeometry(tileRect(target));
        tile->show();
        if (m_shadows)
            m_shadows->update();
    }
    // A key moved it: the list scrolls to it and the ring follows, as after Tab.
    tile->setFocus(Qt::TabFocusReason);
    return true;
}
