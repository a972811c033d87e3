#pragma once

#include "app/models/noti/notificationmodel.h"
#include "app/screen/common/home_icons.h"
#include "app/screen/common/phone_pages.h"
#include "app/widget/kit/kit_icon.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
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

// The student's notifications by day, paged as the list nears its end, with "Mark all read". A list
// of any length is grouped, counted and compared on a pool thread; only the rows near the view are
// made.
class NotificationPage : public QWidget
{
    Q_OBJECT
public:
    explicit NotificationPage(QWidget *parent = nullptr);
    ~NotificationPage() override;

    bool _isRead(const NotifyModel &notification) const;
    QCoro::Task<> _markAllRead();
    // Asks for the next page when the end is near, one page at a time.
    void _onScrolled(int remaining);
    bool nextPageInFlight() const { return m_nextInFlight; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // One row of the list: a day heading (or the gap in its place) when card is negative, else the
    // card of the notification at that index of the list grouped. No copy of a notification: a
    // list of thousands is grouped without copying its records.
    struct Entry {
        qsizetype card = -1;
        int group = 0; // index into the labels
        bool unread = false;
    };
    struct Grouping {
        QList<Entry> entries;
        QStringList labels;
        bool headings = false;
        qsizetype unread = 0;
        // The first row that differs from the rows grouped before: the rows above it stay made.
        qsizetype firstChanged = 0;
    };
    // What was grouped last, for the comparison of the next grouping with it.
    struct Shown {
        QList<NotifyModel> list;
        QList<Entry> entries;
        QStringList labels;
        bool headings = false;
    };
    static Grouping _grouped(const QList<NotifyModel> &list, const QSet<qint64> &localRead, const QDate &today,
        const Shown &before);

    void _firstLoad();
    QCoro::Task<> _nextPage(int page);
    QCoro::Task<> _refresh();
    void _rebuild();
    // Groups the controller's list again off the window's thread (one grouping at a time; a change
    // meanwhile groups once more when it ends) and shows the result.
    void _regroup();
    QCoro::Task<> _group();
    void _showGrouped(Grouping grouping, QList<NotifyModel> list);
    void _forgetRows();
    // The scrolling list the rows or the empty card stand in: the one shown, else a new one.
    RefreshList *_listBody();
    void _setBody(QWidget *body);
    // The strip over kept notifications while their refresh has failed (none: removed).
    void _showStaleStrip(const std::optional<QString> &failure);
    void _updateMoreSpinner();
    QWidget *_appBar();
    QWidget *_buildShimmer();
    QWidget *_entryWidget(int index);
    QWidget *_notificationCard(const NotifyModel &notification, bool unread);
    void _tap(const NotifyModel &notification);

    QPointer<CmsController> m_cms;
    QSet<qint64> m_localRead;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_bar;
    // Above a list a load failed to refresh: says so, with Retry, for as long as the failure stands.
    QPointer<QWidget> m_staleStrip;
    QString m_staleText;
    QPointer<QWidget> m_body;
    bool m_nextInFlight = false;
    bool m_marking = false;
    // Ids read while "Mark all read" built its set on a pool thread.
    QList<qint64> m_readWhileMarking;
    // The rows shown: made as they come near the view; a page adds only its own.
    Shown m_shown;
    std::optional<qsizetype> m_unread; // none until the list was grouped
    quint64 m_generation = 0; // a new list body (loading, empty) makes a grouping under way stale
    bool m_grouping = false;
    bool m_groupAgain = false;
    QList<NotifyModel> m_groupingList; // the list a grouping under way reads
    QPointer<LazyColumn> m_rows;
    QPointer<QWidget> m_moreSpinner;
};
