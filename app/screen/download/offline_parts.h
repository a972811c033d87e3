#pragma once

#include "app/screen/download/offline_items.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_icon.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class KitLabel;
class LazyColumn;
class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

// The parts the Downloads screen and its folder screens share.
namespace OfflineParts {

// A refresh run by a pulled list; completes when the lists are reloaded.
using Refresh = std::function<QCoro::Task<>()>;

inline const QColor navy = PhonePalette::brandDeep;
inline const QColor red = PhonePalette::error;
inline const QColor sky = PhonePalette::sky;

// Navy on the light theme, a light indigo on the dark one (text and icons).
QColor ink(const QWidget *context = nullptr);
// A text in the phone font (line height 1.3), cut after `lines` lines.
KitLabel *text(const QString &value, int weight, const QColor &color, qreal size, int lines = 1);
// The widgets stacked without margins.
QWidget *column(const QList<QWidget *> &children, int spacing = 3);
// The screen colour behind a screen.
void dressScreen(QWidget *screen);

// The thumbnail tile of an item (a saved picture under a veil with a play badge, a video icon, or
// the red PDF tile).
QWidget *itemThumb(const OfflineItem &item, int side = 56);
// A circular action button (tooltip and accessible name given).
QAbstractButton *roundAction(const KitIcon &icon, const QColor &color, const QString &tooltip,
    std::function<void()> onTap, const QString &objectName = {});
// A square tile with an icon on a pale ground of its colour.
QWidget *iconTile(const KitIcon &icon, const QColor &color, int side = 48);
// A small chip: icon and text in one colour.
QWidget *metaChip(const KitIcon &icon, const QString &text, const QColor &color);
// A card that runs onTap when clicked (inert without it), holding a row of content.
QWidget *offlineCard(QWidget *content, std::function<void()> onTap = {}, const QString &objectName = {});
// A vertical list in a scroll area on the screen colour; the column takes the cards.
QScrollArea *listArea(QVBoxLayout **column);
// The rows of a long list for a list area's column, made as they scroll into view, spaced as the
// column spaces its cards. Not yet in the column: the caller places it.
LazyColumn *lazyRows(QVBoxLayout *column, std::function<QWidget *(int index)> make);

// A saved file's card: its thumbnail, the info, an open and a delete button; a tap opens the file.
QWidget *itemCard(const OfflineItem &item, QWidget *info, std::function<void()> onDelete, const QString &objectName);

// Opens a saved file: a video in the local player, a PDF in the file viewer.
void openItem(const OfflineItem &item);
// Asks "Delete video?" / "Delete PDF?"; answers whether the student chose Delete.
QCoro::Task<bool> confirmDelete(OfflineItemType type, QString title);
// Deletes through the controller after the confirmation; answers whether the delete ran.
QCoro::Task<bool> deleteItem(DownloadsController *controller, OfflineItem item);

// Runs a refresh when the list is dragged down from its top by more than a thumb's length, or on
// F5 pressed inside keyScope (the screen). Only one refresh runs at a time.
class PullToRefresh : public QObject
{
    Q_OBJECT
public:
    static constexpr int pullDistance = 80;

    PullToRefresh(QScrollArea *area, QWidget *keyScope, Refresh refresh);
    // Whether a refresh runs now.
    bool isRefreshing() const { return m_running; }
    // Runs the refresh now (as a pull would).
    void trigger();

signals:
    void refreshed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> _run();

    QPointer<QScrollArea> m_area;
    QPointer<QWidget> m_keyScope;
    Refresh m_refresh;
    bool m_running = false;
    bool m_pressed = false;
    int m_startY = 0;
};

} // namespace OfflineParts
