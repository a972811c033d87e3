#pragma once

#include "app/widget/kit/time_slices.h"
#include "app/widget/kit/view_tracker.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

// A column of rows of their own heights for long lists inside a scroll area. It makes the widgets of
// only the rows in view at once, and of those a view's height either side in the following turns of
// the event loop; the others are made when scrolled to and dropped again when far out of view. A row
// not made yet counts with the height it last had (or the mean of the rows measured), so the column
// settles to its true height as rows are seen. A row holding the keyboard focus stays made, and Tab
// goes through the rows made in list order.
class LazyColumn : public QWidget
{
    Q_OBJECT
public:
    // Makes the widget of the row at an index; the column takes ownership.
    using Make = std::function<QWidget *(int index)>;

    // estimate: the height of a row before any row was measured.
    LazyColumn(Make make, int spacing, int estimate, QWidget *parent = nullptr);

    int count() const { return int(m_heights.size()); }
    // Starts over with a list of count rows: every row made so far goes. The heights measured stay
    // as the first guesses for the rows at the same indexes (a list redrawn for a change of one row
    // keeps its length and its scroll position).
    void reset(int count);
    // Keeps the rows before first as they are and starts over from there with count rows in all:
    // a page added to a list makes only its own rows (and the row that changed at the seam).
    void resetFrom(int first, int count);

    // The row at index, or null while it is not made.
    QWidget *row(int index) const;
    // The rows made, in index order.
    QList<QWidget *> rows() const;
    // Where the row at index lies now, made or not.
    QRect rowRect(int index) const;
    // How many rows were made over the column's life.
    int madeCount() const { return m_made; }
    // Makes even the rows in view a slice a turn while a column that has no row yet fills (rows of
    // rich text cost enough that a screenful at once overruns a frame); off by default.
    void setFirstRowsInSlices(bool on) { m_firstRowsInSlices = on; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

signals:
    // Rows were made (and put in list order for Tab): a screen that orders its other parts around
    // the column for Tab does it again.
    void rowsMade();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Makes the rows in view, drops those far out of it, places the ones made and asks for a later
    // turn to make those around the view.
    void _sync();
    QWidget *_make(int index);
    // The rows just made were painted (or a frame passed): the next slice may come.
    void _painted();
    // Puts the made rows into the tab order in list order.
    void _orderForTab();
    // The height a row not measured counts with: the mean of those measured, else the estimate.
    int _guess() const;
    // The height a row counts with now.
    int _heightOf(int index, int guess) const;
    // The height of all rows as they count now.
    int _total() const;
    // Where the row at index starts, for a guess: sums kept per block, so a long list costs its log.
    int _top(int index, int guess) const;
    // The last row starting at or above y (0 above the first).
    int _indexAt(int y, int guess) const;
    // Records a row's height (-1: not known) in the row and in the sums.
    void _setHeight(int index, int height);
    // Builds the sums anew from the heights.
    void _resum();

    Make m_make;
    int m_spacing;
    int m_estimate;
    int m_made = 0;
    int m_width = -1; // the width the measured heights hold for
    bool m_syncing = false;
    bool m_firstRowsInSlices = false;
    bool m_filling = false; // the first rows come in slices until all in view are made
    // While the first rows fill, the next slice waits for the rows just made to be painted, so the
    // first of them show a turn sooner; a frame's time at most, for a window that does not paint.
    bool m_awaitPaint = false;
    QTimer m_paintWait;
    KitTimeSlices m_slices; // the rows around the view, made in later turns
    std::vector<int> m_heights; // -1 while a row's height is not known
    // Fenwick sums over the rows: of the heights known, and of how many are known, so that a row's
    // top and the row at a height cost a few steps however long the list is.
    std::vector<qint64> m_sumTree;
    std::vector<int> m_knownTree;
    qint64 m_knownSum = 0;
    int m_known = 0;
    std::vector<bool> m_measured; // whether the height was measured at m_width
    std::map<int, QPointer<QWidget>> m_rows;
    KitViewTracker m_view; // the view it is seen through, and the widgets on the way
};

// Makes the content of a scroll area holding a long column opaque, painted with the ground of the
// screen behind it (which the content would otherwise let show through). A scroll then moves the
// pixels already drawn and paints only the strip that comes into view; a see-through content is
// painted whole, every card of the view, at each step. The filter lives as long as the content.
class OpaqueScrollGround : public QObject
{
public:
    using Ground = std::function<QColor(const QWidget *content)>;
    static void apply(QWidget *content, Ground ground);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OpaqueScrollGround(QWidget *content, Ground ground);
    Ground m_ground;
};
