#pragma once

#include "app/widget/kit/time_slices.h"
#include "app/widget/kit/view_tracker.h"
#include "platform/navigation/scaffold_messenger.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QVBoxLayout;
class Spinner;

// A vertical list that can always be pulled down to refresh, even when its content fits, and that
// reports when its end comes near (paging).
class RefreshList : public QScrollArea
{
    Q_OBJECT
public:
    using Refresh = std::function<QCoro::Task<>()>;
    static constexpr int pullThreshold = 80;

    // A null refresh leaves the list without pull-to-refresh.
    explicit RefreshList(Refresh refresh, QWidget *parent = nullptr);

    QVBoxLayout *column() const { return m_column; }
    QWidget *content() const { return m_content; }
    void addItem(QWidget *item, int stretch = 0, Qt::Alignment alignment = {});
    void addStretch();
    // Removes every item (widgets are deleted later: a tap inside one may have started this).
    void clear();
    void setMargins(int left, int top, int right, int bottom);
    void setSpacing(int spacing);

    // Runs the refresh (a pull past the threshold ends here); one at a time.
    QCoro::Task<> refresh();
    bool refreshing() const { return m_refreshing; }
    bool canRefresh() const { return bool(m_refresh); }
    // Space left below the visible part, in pixels (0 at the end).
    int remaining() const;

signals:
    // After every change of the scroll position.
    void scrolled(int remaining);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _placeIndicator();

    Refresh m_refresh;
    QWidget *m_content;
    QVBoxLayout *m_column;
    Spinner *m_indicator = nullptr;
    bool m_refreshing = false;
    bool m_dragging = false;
    qreal m_pressY = 0;
    qreal m_pull = 0;
};

// Tiles in rows of equal cells, each cell `ratio` times as wide as high, between a margin and gaps.
class CatalogueGrid : public QWidget
{
    Q_OBJECT
public:
    using Make = std::function<QWidget *(int index)>;

    CatalogueGrid(const QList<QWidget *> &tiles, int columns, qreal ratio, int gap, int margin,
        QWidget *parent = nullptr);
    // A grid of count cells whose tiles are made when near the view: those in view at once, those a
    // view's height either side in later turns; tiles far out of view are dropped again. A grid of
    // thousands of tiles costs what its screenful costs.
    CatalogueGrid(int count, Make make, int columns, qreal ratio, int gap, int margin, QWidget *parent = nullptr);
    ~CatalogueGrid() override;
    // 4 columns from a screen 600 logical pixels wide, else 2.
    static int columnsFor(int screenWidth);
    int columns() const { return m_columns; }
    int count() const { return m_make ? m_count : int(m_tiles.size()); }
    // The tiles made, in cell order.
    QList<QWidget *> tiles() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // Tiles were made (lazy grids): a screen that orders its parts for Tab does it again.
    void tilesMade();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSizeF _cell(int width) const;
    QRect _cellRect(int index, const QSizeF &cell) const;
    void _sync();

    QList<QWidget *> m_tiles;
    int m_columns;
    qreal m_ratio;
    int m_gap;
    int m_margin;
    // Lazy grids only.
    int m_count = 0;
    Make m_make;
    std::map<int, QPointer<QWidget>> m_made;
    std::unique_ptr<KitTimeSlices> m_slices;
    std::unique_ptr<KitViewTracker> m_view;
    bool m_syncing = false;
};

// Whether a list holds what the one on screen holds: the same shared list, else the same items in the
// same order. A background refresh brings an equal copy of a list shown: what is shown stays, scrolled
// where it was (the copy is compared once, when it arrives; lists that differ mostly differ early).
template <class T> bool sameItems(const QList<T> &list, const QList<T> &shown)
{
    return list.size() == shown.size() && (list.isSharedWith(shown) || list == shown);
}

// How a phone notice looks and behaves; the defaults are the notice host's own.
struct PhoneSnackOptions {
    QString title = SnackBarSpec().title;
    QColor background = SnackBarSpec().background;
    QColor textColor = SnackBarSpec().textColor;
    // A thin outline; none when invalid.
    QColor borderColor = SnackBarSpec().borderColor;
    QFont font = SnackBarSpec().font;
    int margin = SnackBarSpec().margin;
    std::chrono::milliseconds duration = SnackBarSpec().duration;
    bool atTop = SnackBarSpec().atTop;
    // A notice with an action stays until the student acts on it or closes it.
    QString actionLabel {};
    std::function<void()> onAction {};
    // Takes the place of the notice on screen instead of waiting behind it.
    bool replaceCurrent = true;
};

// A floating notice of the phone layout; nothing when there is no notice host.
void phoneSnack(const QString &text, const PhoneSnackOptions &options = {});

namespace PhonePages {

// Pushes a page by name; answers the route id (0 when there is no navigator).
int push(QWidget *page, const QString &name);
// Pushes the named route's page from the route table (screens another area builds).
int pushRoute(const QString &name, const QVariantMap &arguments = {});
// Whether the navigator still holds the screen: a popped screen lives until its queued delete.
bool isHeld(const QWidget *screen);
// Completes when the route goes (at once for 0).
QCoro::Task<> routeClosed(int routeId);
// A floating red (red 700) snack bar.
void redSnackBar(const QString &text);
// A floating snack bar in a colour, with an optional action.
void snackBar(const QString &text, const QColor &background, const QString &actionLabel = {},
    std::function<void()> onAction = {}, std::chrono::milliseconds duration = std::chrono::milliseconds(3000));

} // namespace PhonePages
