#pragma once

#include "app/desktop/kit/desktop_card.h"
#include "app/models/favourite/favouritemodels.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class DesktopLazyGrid;
class DesktopTabs;
class QStackedWidget;
class QVBoxLayout;
class WishController;

// Favourites (page 7): the video courses, test series and e-books saved with the heart.
class DesktopFavoritesPage : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopFavoritesPage(std::function<void()> openEbooks, QWidget *parent = nullptr);

    // The tiles of one tab: equal columns, just enough of them that no tile is wider than 420 px,
    // every tile 170 px high, 16 px apart; a DesktopLazyGrid makes those in view only.
    struct FavoriteGrid {
        static constexpr int tileHeight = 170;
        static constexpr int maxTileWidth = 420;
        static constexpr int gap = 16;

        static int columnsFor(int width);
        // The grid of one tab's items: makeTile(index) makes the tile of the item at index.
        static DesktopLazyGrid *make(int count, std::function<QWidget *(int index)> makeTile);
    };

    // One saved item: picture, label, title, subtitle and an Open button (only the button opens).
    class FavoriteTile : public DesktopDecoratedBox
    {
    public:
        FavoriteTile(const QString &imageUrl, const QString &label, const QString &title, const QString &subtitle,
            std::function<void()> onOpen, QWidget *parent = nullptr);
    };

    // The favourite tile's look: white, 12 px corners, light grey border, soft shadow.
    static KitDecoration _desktopCardDecoration();

    bool isLoading() const { return m_loading; }
    DesktopTabs *tabs() const { return m_tabs; }
    int currentTab() const;

    // Reloads the three lists together, showing the spinner meanwhile.
    QCoro::Task<> _load();
    void _openVideo(const VideoFavModel &video);
    void _openTest(const TestFavData &test);

private:
    void _build();
    QWidget *_buildContent();
    template <class T>
    QWidget *_favoriteGrid(const QString &emptyText, const QList<T> &items, const std::optional<QString> &failure,
        std::function<QString(const T &)> image,
        std::function<QString(const T &)> label, std::function<QString(const T &)> title,
        std::function<QString(const T &)> subtitle, std::function<void(const T &)> open);

    std::function<void()> m_openEbooks;
    QPointer<WishController> m_wishCtrl;
    bool m_loading = true;
    QVBoxLayout *m_root = nullptr;
    QWidget *m_view = nullptr;
    DesktopTabs *m_tabs = nullptr;
    QStackedWidget *m_stack = nullptr;
};
