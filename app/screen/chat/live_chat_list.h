#pragma once

#include "app/screen/chat/live_chat_records.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>

class KitLabel;
class QTextDocument;

// The conversation as a list: one row a message, oldest first, carrying the label of its day and
// whether that label stands above it (a new day starts there).
class LiveChatModel : public QAbstractListModel
{
    Q_OBJECT
public:
    struct Row {
        LiveChatMessage message;
        QString dayLabel; // empty without a time
        bool divider = false;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    // The display and accessible text is the message's content ("Image", the video's name, or the
    // text); the accessible description is the day label above it, the meta line and the tick.
    QVariant data(const QModelIndex &index, int role) const override;

    const QList<Row> &rows() const { return m_rows; }
    // Takes a new reading: rows added at the end are inserted, rows drawn differently report a change
    // (their size is reckoned again), other changes of a row are taken quietly; a conversation whose
    // earlier messages went or moved is reset.
    void setRows(const QList<Row> &rows);
    // Whether two readings of a row draw the same.
    static bool sameLook(const Row &a, const Row &b);

private:
    QList<Row> m_rows;
};

// Paints a row as the chat bubbles look (the kit's ChatBubble, DayDivider and ChatStatusIcon lay
// out and draw each piece) and answers its size from a cache kept per message and width: a long
// conversation is measured once, and afterwards only rows that change are measured again.
class LiveChatDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit LiveChatDelegate(QListView *view);
    ~LiveChatDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // What a press at a point of a row (in the row's coordinates) would open.
    struct Target {
        enum Kind { none, link, media } kind = none;
        QString address;
        bool operator==(const Target &other) const = default;
    };
    Target targetAt(const QModelIndex &index, const QRect &rowRect, const QPoint &point) const;
    // The first thing a row opens (for the keyboard).
    Target firstTarget(const QModelIndex &index) const;

    // Forgets what was reckoned for a message (it is drawn differently now), or for every message.
    void forget(const QString &messageId);
    void forgetAll();

private:
    struct Layout;
    struct Measure;
    struct Cache;

    const Layout &_layout(const LiveChatModel::Row &row, int rowWidth, bool first, bool last) const;
    Layout _reckon(const LiveChatModel::Row &row, int rowWidth, bool first, bool last) const;
    Measure &_measure(const LiveChatModel::Row &row) const;
    QTextDocument *_document(const LiveChatModel::Row &row) const;
    // The row's text document laid out at width.
    QTextDocument *_documentAt(const LiveChatModel::Row &row, int width) const;
    QSize _metaSize(const QString &meta, bool mine) const;
    QPixmap _metaPixmap(const QString &meta, bool mine, const QSize &size, qreal ratio) const;
    int _screenWidth() const;
    void _requestPicture(const QString &url) const;
    void _pictureArrived(const QString &url, const QPixmap &pixmap);

    QListView *m_view;
    KitLabel *m_metaStamp;
    std::unique_ptr<Cache> m_cache;
};

// The list of messages: a pixel-scrolled list view over the model, links and media opened by a
// click (or Return on the current row), the row at the top of the view kept in place when rows
// above it change size.
class LiveChatView : public QListView
{
    Q_OBJECT
public:
    explicit LiveChatView(QWidget *parent = nullptr);
    LiveChatDelegate *chatDelegate() const { return m_delegate; }
    void doItemsLayout() override;
    void reset() override;

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    LiveChatDelegate::Target _targetAt(const QPoint &point) const;
    void _open(const LiveChatDelegate::Target &target);

    LiveChatDelegate *m_delegate;
    LiveChatDelegate::Target m_pressed;
};
