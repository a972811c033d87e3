#pragma once

#include "app/widget/kit/paint.h"
#include "app/widget/kit/time_slices.h"
#include "app/widget/kit/view_tracker.h"

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <map>

// A grid of equal tiles for long lists inside a scroll area. It takes the height of all its tiles but
// makes the widgets of only those in view at once, and of those a view's height either side in the
// following turns of the event loop; the others are made when scrolled to and dropped again when far
// out of view. A tile holding the keyboard focus stays made, and Tab finds the next tile made.
// Tiles are put into the tab order where the grid stands, in list order whenever they are made, and
// stacked in index order, so the look matches a grid that made every tile at once.
class KitShadowUnderlay;
class QKeyEvent;

class DesktopLazyGrid : public QWidget
{
    Q_OBJECT
public:
    // How the tiles lie at a given width.
    struct Tiles {
        int columns = 1;
        QSizeF size;
        qreal gap = 0; // between columns and between rows
    };
    using Measure = std::function<Tiles(int width)>;
    // Makes the widget of the tile at an index; the grid takes ownership.
    using Make = std::function<QWidget *(int index)>;

    // hintWidth: the narrowest width the grid asks its layout for.
    DesktopLazyGrid(Measure measure, Make make, int hintWidth = 0, QWidget *parent = nullptr);

    int count() const { return m_count; }
    // Grows or shrinks the list; the tiles made for the indexes that remain stay as they are.
    void setCount(int count);
    // Starts over with another list: every tile made so far goes.
    void reset(int count);
    // Makes the tile at index again when it is made (its item changed).
    void remake(int index);

    // The tile at index, or null while it is not made.
    QWidget *tile(int index) const;
    // The tiles made, in index order.
    QList<QWidget *> tiles() const;
    // Where the tile at index lies, made or not.
    QRect tileRect(int index) const;
    // How many tiles were made over the grid's life.
    int madeCount() const { return m_made; }
    // Casts the tiles' resting shadow (the box inside each tile's rectangle by insets) from one
    // underlay for the whole grid, instead of one per tile.
    void setTileShadow(const KitShadow &shadow, qreal radius, const QMargins &insets, bool middleCovered);
    // A list of like items (lesson rows) is one Tab stop: the tile last chosen, the first at the start.
    // The arrows, Home and End move between the tiles; a reader meets the grid as a list named `name`.
    void setArrowList(const QString &name);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Makes the tiles in view, drops those far out of it, places the ones made and asks for a later
    // turn to make those around the view.
    void _sync();
    QWidget *_make(int index);
    void _drop(const QList<QPointer<QWidget>> &tiles);
    // Puts a new tile into the tab order and stacking order among its made neighbours.
    void _fitIn(int index, QWidget *tile);
    // The focusable widget before the grid in the tab order, outside it.
    QWidget *_stopBefore() const;
    // Arrow lists: the tile at index becomes the list's one Tab stop, where the list stands.
    void _makeCurrent(int index);
    // Arrow lists: a key that moves between the tiles, from the tile at index; false for other keys.
    bool _arrowKey(int index, const QKeyEvent *key);

    struct Made {
        QPointer<QWidget> tile;
        // Its Tab stops, remembered: once placed in the tab order they no longer follow the tile.
        QList<QPointer<QWidget>> stops;
    };

    Measure m_measure;
    Make m_make;
    int m_hintWidth;
    int m_count = 0;
    int m_made = 0;
    bool m_syncing = false;
    KitTimeSlices m_slices; // the tiles around the view, made in later turns
    std::map<int, Made> m_tiles;
    KitViewTracker m_view; // the view it is seen through, and the widgets on the way
    QPointer<KitShadowUnderlay> m_shadows;
    bool m_arrowList = false;
    int m_current = 0; // the arrow list's Tab stop
};
