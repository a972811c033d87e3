#pragma once

#include "app/models/noti/notificationmodel.h"
#include "app/screen/common/home_icons.h"
#include "app/screen/common/phone_pages.h"
#include "app/widget/kit/kit_icon.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class CmsController;
class LazyColumn;
class RefreshList;
class QVBoxLayout;

// Dates, labels and looks of the notification list.
namespace NotificationRules {

// A backend time: ISO 8601 (also with a space for the "T"), or day-first "d-m-yyyy[ h:mm]" with
// out-of-range values rolled over. Zoned times come back in local time.
std::optional<QDateTime> parse(const QString &text);
// "Today", "Yesterday", "This week" or "Earlier", by whole days before today.
QString groupLabel(const std::optional<QDateTime> &time, const QDate &today);
// The calendar day of a backend time as parse() reads it, and its label as groupLabel() gives it.
std::optional<QDate> dayOf(const QString &text);
QString dayLabel(const std::optional<QDate> &day, const QDate &today);
// The clock alone for today, else "5 Mar, 1:07 PM"; the raw text when unreadable.
QString timeLabel(const std::optional<QString> &raw, const QDate &today);

struct KindLook {
    IconName icon;
    QColor accent;
    QColor background;
    QString action;
    // A painted picture in place of the kit icon, when the kit has none for the kind.
    HomeGlyph glyph = HomeGlyph::none;
    KitIcon kitIcon() const { return glyph == HomeGlyph::none ? KitIcon(icon) : homeGlyph(glyph); }
};
KindLook lookFor(const std::optional<QString> &kind);

// The body without colour declarations in its style attributes (visible text is never touched).
QString stripColours(const QString &html);

} // namespace NotificationRules

// The student's notifications by day, paged as the list nears its end, with "Mark all read".
class NotificationPage : public QWidget
{
    Q_OBJECT
public:
    explicit NotificationPage(QWidget *parent = nullptr);

    bool _isRead(const NotifyModel &notification) const;
    QCoro::Task<> _markAllRead();
    // Asks for the next page when the end is near, one page at a time.
    void _onScrolled(int remaining);
    bool nextPageInFlight() const { return m_nextInFlight; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _firstLoad();
    QCoro::Task<> _nextPage(int page);
    QCoro::Task<> _refresh();
    void _rebuild();
    QWidget *_appBar();
    QWidget *_buildShimmer();
    // One row of the list: a day heading (or the gap in its place) or a notification.
    struct Entry {
        enum class Kind { heading, gap, card } kind = Kind::card;
        QString label;
        NotifyModel notification;
        bool unread = false;
        bool operator==(const Entry &) const = default;
    };
    QList<Entry> _groupedEntries() const;
    QWidget *_entryWidget(int index);
    QWidget *_notificationCard(const NotifyModel &notification);
    void _tap(const NotifyModel &notification);

    QPointer<CmsController> m_cms;
    QSet<qint64> m_localRead;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_bar;
    QPointer<QWidget> m_body;
    bool m_nextInFlight = false;
    // The rows shown: made as they come near the view; a page adds only its own.
    QList<Entry> m_entries;
    QPointer<LazyColumn> m_rows;
    QPointer<QWidget> m_moreSpinner;
};
