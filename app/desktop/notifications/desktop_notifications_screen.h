#pragma once

#include "app/models/noti/notificationmodel.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <QWidget>

class LazyColumn;
class QScrollArea;
class QVBoxLayout;

// The student's notifications, page by page as the backend sends them, with "Load more". A
// notification with an action address opens it in the browser.
class DesktopNotificationsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopNotificationsScreen(QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_loadingMore; }
    int page() const { return m_page; }
    bool hasMorePages() const { return m_hasMore; }
    const QList<NotifyModel> &notifications() const { return m_items; }
    const std::optional<QString> &loadFailure() const { return m_failure; }

    QCoro::Task<> _load(bool reset);
    static void _open(const NotifyModel &notification);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *_header();
    QWidget *_notificationTile(const NotifyModel &notification);
    // Brings the body up to the list: further pages add their tiles under the ones shown, only a
    // change between loading, empty and the list builds it again.
    void _rebuildBody();
    QWidget *_moreRow();
    void _showMoreRow();

    bool m_loading = true;
    bool m_loadingMore = false;
    int m_page = 1;
    bool m_hasMore = true;
    QList<NotifyModel> m_items;
    std::optional<QString> m_failure;
    bool m_started = false;
    // Replies for a superseded load are dropped.
    quint64 m_generation = 0;
    QVBoxLayout *m_bodySlot = nullptr;
    QWidget *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    // The list's column, the tiles in it, and the row under them (load-more button or "Loading...").
    QVBoxLayout *m_listColumn = nullptr;
    // The tiles, made as they come into view.
    LazyColumn *m_rows = nullptr;
    qsizetype m_tileCount = 0;
    QWidget *m_more = nullptr;
    QWidget *m_moreButton = nullptr;
    QWidget *m_moreLoading = nullptr;
};
