/*
 * Shows the notification list, grouped by day, with read marks, paging, refresh and retry. The
 * controller holds the records; its changed signal leads to _rebuild, which picks placeholders, an
 * empty or failed state, or the rows. For rows, _regroup starts _group, which runs _grouped on a
 * pool thread over shared copies, and _showGrouped puts the result in m_shown and remakes only the
 * rows that differ. _entryWidget then builds single rows from m_shown on demand. Reads made here
 * live in m_localRead, so a tap need not copy the list. Widgets and members are touched on the
 * window's thread only.
 */
#include "app/screen/notification/notification_page.h"

#include "app/controller/cmscontroller.h"
#include "app/restapi/api_services.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/profile/account_list_widgets.h"
#include "app/services/notification_service.h"
#include "app/theme/app_color.h"
#include "app/theme/home_scale.h"
#include "app/theme/phone_palette.h"
#include "app/widget/empty_state.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/rich_text_view.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/lazy_column.h"
#include "app/widget/shimmer_box.h"
#include "app/widget/load_failed_state.h"
#include "platform/async/clock.h"
#include "platform/async/off_thread.h"
#include "platform/state/controller_registry.h"

#include <QHBoxLayout>
#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// _onScrolled asks for the next page once the remaining scroll distance is no more than this.
constexpr int kNextPageDistance = 200;

// Rounds a scaled size to whole pixels, halves away from zero: 14 * 1.25 is 17.5 and gives 18.
int px(double value)
{
    return int(std::lround(value));
}

// The local day by the app's Clock, which both the grouping and the cards' time labels use, so the
// two agree on what today is.
QDate today()
{
    return Clock::instance().now().toLocalTime().date();
}

// A group heading in small spaced capitals (the kit label has no letter spacing).
class GroupHeading : public QWidget
{
public:
    GroupHeading(const QString &text, const KitTextStyle &style, const QMargins &margins)
        : m_text(text)
        , m_ink(style.color)
    {
        setObjectName(QStringLiteral("notificationGroup"));
        setAccessibleName(text);
        // The spacing is part of the widget's font, so sizeHint measures the text with the same
        // gaps that paintEvent draws.
        QFont font = style.font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        setFont(font);
        setContentsMargins(margins);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        const QMargins m = contentsMargins();
        // The margins are counted in, since the text is drawn inside contentsRect; the extra pixel
        // leaves a little room at the end of the line.
        return { metrics.horizontalAdvance(m_text) + m.left() + m.right() + 1, metrics.height() + m.top() + m.bottom() };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(m_ink);
        painter.setFont(font());
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
    QColor m_ink;
};

// The body of a card: backend HTML laid out once for the card's width and drawn cut after a few
// lines. A rich-text label lays its text out again for each size it is asked (the hint, the least
// size, the height for the width): with thousands of cards those layouts were most of a row's cost.
class NotificationBody : public QWidget
{
public:
    NotificationBody(const QString &html, const QFont &font, int maxLines)
    {
        setObjectName(QStringLiteral("notificationBody"));
        // Presses pass through the text to the tile around it, so a tap on the body opens the card
        // too.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(font);
        m_doc.setDocumentMargin(0);
        m_doc.setDefaultFont(font);
        m_doc.setHtml(html);
        // The tallest the body may become. With a line spacing of 17.6 and three lines, 52.8 is
        // rounded up to 53 and 2 pixels are added, which gives 55.
        m_maxHeight = int(std::ceil(QFontMetricsF(font).lineSpacing() * maxLines)) + 2;
        setAccessibleName(m_doc.toPlainText().trimmed());
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        _layOut(width);
        return m_height;
    }
    QSize sizeHint() const override
    {
        // No layout for a hint: the height for the width is what the card's column uses.
        const QFontMetrics metrics(font());
        // Until a width has been laid out, the hint answers the tallest height, so a short body
        // may be given too much room at first but never too little.
        return { metrics.averageCharWidth() * 24, m_width > 0 ? m_height : m_maxHeight };
    }
    QSize minimumSizeHint() const override { return { 0, QFontMetrics(font()).height() }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Usually costs nothing, as the layout has already asked heightForWidth for this width; it
        // matters when the widget was given a width nobody measured.
        _layOut(width());
        QPainter painter(this);
        // The document is laid out in full, so the clip is what cuts off the lines below the
        // widget's height.
        painter.setClipRect(rect());
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette();
        // Text without a colour of its own takes this one. That is why stripColours removes the
        // colours from the HTML first.
        context.palette.setColor(QPalette::Text, AppColor::textSecondaryColor(this));
        context.clip = QRectF(rect());
        m_doc.documentLayout()->draw(&painter, context);
    }

private:
    // The text engine may only read what the HTML carries in itself (pictures and sheets are gone).
    class InertDocument : public QTextDocument
    {
    protected:
        QVariant loadResource(int type, const QUrl &) override { return KitRichTextView::inertResource(type); }
    };

    // Lays the document out for a width and remembers the result, so asking again for the same
    // width does no work: heightForWidth(300) followed by a paint at 300 makes one layout. The
    // members are mutable because the const size methods come through here. A width below 1 is
    // raised to 1.
    void _layOut(int width) const
    {
        width = std::max(width, 1);
        if (width == m_width)
            return;
        m_width = width;
        m_doc.setTextWidth(width);
        m_height = std::min(int(std::ceil(m_doc.size().height())), m_maxHeight);
    }

    mutable InertDocument m_doc;
    // The width of the last layout; -1 means none yet, and as _layOut works with widths of at
    // least 1, the first call never matches it.
    mutable int m_width = -1;
    mutable int m_height = 0;
    int m_maxHeight = 0;
};

} // namespace

namespace NotificationRules {

namespace {

struct PlainParts {
    QDate date;
    QTime time;
};

// The backend's usual form, "yyyy-MM-dd hh:mm:ss" (or with a "T", or without seconds, or a bare day),
// read without the general readers: a list of thousands reads one per row. Anything else, or a date
// or time that does not exist, answers nullopt and goes to the general readers.
std::optional<PlainParts> plainParts(QStringView text)
{
    const qsizetype n = text.size();
    // 10 characters are a bare day, 16 add a separator and "hh:mm", 19 add ":ss". The check also
    // keeps the fixed positions read below inside the text.
    if (n != 10 && n != 16 && n != 19)
        return std::nullopt;
    // Reads a run of ASCII digits as a number and answers -1 at the first other character, so "2a"
    // is -1 and not 2.
    const auto digits = [text](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + int(c - u'0');
        }
        return value;
    };
    if (text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    const QDate date(digits(0, 4), digits(5, 2), digits(8, 2));
    // A bad month or day already makes the date invalid, but QDate accepts negative years, so a
    // year that read as -1 has to be turned away here.
    if (!date.isValid() || digits(0, 4) < 0)
        return std::nullopt;
    if (n == 10)
        return PlainParts { date, QTime(0, 0) };
    // Must come after the return for a bare day, since a text of 10 characters has nothing at
    // position 10.
    if ((text[10] != u' ' && text[10] != u'T') || text[13] != u':' || (n == 19 && text[16] != u':'))
        return std::nullopt;
    const int hour = digits(11, 2);
    const int minute = digits(14, 2);
    const int second = n == 19 ? digits(17, 2) : 0;
    if (hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return std::nullopt;
    return PlainParts { date, time };
}

} // namespace

// Reads a backend time as local time, trying the cheap fixed form first, then ISO, then day-first.
// "2024-03-05T10:15:00Z" has 20 characters, so it skips the fixed form and is converted from UTC
// by the ISO reader; "31/12/2023 18:30" fails both and is read by the last pattern. Blank text, or
// text that no reader takes, answers nullopt.
std::optional<QDateTime> parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (const std::optional<PlainParts> plain = plainParts(trimmed))
        return QDateTime(plain->date, plain->time);
    // The text is tried as it stands and then with its first space turned into a "T", the
    // separator of the ISO form.
    QStringList candidates { trimmed };
    if (const qsizetype space = trimmed.indexOf(QLatin1Char(' ')); space >= 0)
        candidates.append(QString(trimmed).replace(space, 1, QStringLiteral("T")));
    // The ISO reader takes year-month-day only, with or without the dashes.
    static const QRegularExpression isoStart(QStringLiteral("^[+-]?\\d{4,6}-?\\d\\d-?\\d\\d(?:$|[T ])"));
    for (const QString &candidate : candidates) {
        if (!isoStart.match(candidate).hasMatch())
            continue;
        const QDateTime iso = QDateTime::fromString(candidate, Qt::ISODateWithMs);
        // A time without a zone is already local and is kept; one with "Z" or an offset is moved
        // to local time, which can change its day.
        if (iso.isValid())
            return iso.timeSpec() == Qt::LocalTime ? iso : iso.toLocalTime();
        const QDate date = QDate::fromString(candidate, Qt::ISODate);
        if (date.isValid())
            return QDateTime(date, QTime(0, 0));
    }
    // Day, month and a four-digit year, with an optional time. The pattern has no end anchor, so
    // anything after the part it knows, such as seconds, is ignored.
    static const QRegularExpression dayFirst(
        QStringLiteral("^(\\d{1,2})[-/](\\d{1,2})[-/](\\d{4})(?:[ T](\\d{1,2}):(\\d{2}))?"));
    const QRegularExpressionMatch match = dayFirst.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    const int day = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int year = match.captured(3).toInt();
    const int hour = match.captured(4).isEmpty() ? 0 : match.captured(4).toInt();
    const int minute = match.captured(5).isEmpty() ? 0 : match.captured(5).toInt();
    // Out-of-range parts roll over as calendar arithmetic does: month 13 is January of the next year.
    const QDate date = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
    return QDateTime(date, QTime(0, 0)).addSecs(qint64(hour) * 3600 + qint64(minute) * 60);
}

// The calendar day of a notification, for grouping. It agrees with parse() on the usual form,
// which carries no zone, and falls back to it for the rest, so a text with an offset is grouped
// under its local day.
std::optional<QDate> dayOf(const QString &text)
{
    // The usual form's day needs no local time made (the zone rules cost more than the reading).
    if (const std::optional<PlainParts> plain = plainParts(QStringView(text).trimmed()))
        return plain->date;
    if (const std::optional<QDateTime> time = parse(text))
        return time->date();
    return std::nullopt;
}

QString groupLabel(const std::optional<QDateTime> &time, const QDate &today)
{
    return dayLabel(time ? std::optional<QDate>(time->date()) : std::nullopt, today);
}

// Sorts a day into one of four labels by its distance from today. With today on the 10th, the 9th
// is "Yesterday", the 4th to the 8th are "This week" and the 3rd is "Earlier". A date in the
// future gives a negative distance and counts as "Today"; no date at all counts as "Earlier".
QString dayLabel(const std::optional<QDate> &day, const QDate &today)
{
    if (!day)
        return QStringLiteral("Earlier");
    const qint64 days = day->daysTo(today);
    if (days < 1)
        return QStringLiteral("Today");
    if (days == 1)
        return QStringLiteral("Yesterday");
    if (days <= 6)
        return QStringLiteral("This week");
    return QStringLiteral("Earlier");
}

// The time shown on a card: the clock alone for today, otherwise with day and month, as in "5 Mar,
// 1:05 PM". Text that cannot be read is shown as it came, and a null value gives an empty string.
QString timeLabel(const std::optional<QString> &raw, const QDate &today)
{
    const std::optional<QDateTime> time = parse(raw.value_or(QString()));
    if (!time)
        return raw.value_or(QString());
    const int hour = time->time().hour();
    // Turns 0 to 23 into a twelve-hour dial: 0 and 12 both show 12, and 13 shows 1.
    const int dial = hour % 12 == 0 ? 12 : hour % 12;
    const QString clock = QStringLiteral("%1:%2 %3")
                              .arg(dial)
                              .arg(time->time().minute(), 2, 10, QLatin1Char('0'))
                              .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    if (time->date() == today)
        return clock;
    static const char *const months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    return QStringLiteral("%1 %2, %3").arg(time->date().day()).arg(QLatin1String(months[time->date().month() - 1]), clock);
}

// Picks the icon, colours and link text for an action type, ignoring case. Entries with
// IconName::none name a HomeGlyph instead. An unknown or null type gets the plain bell look with
// an empty action text.
KindLook lookFor(const std::optional<QString> &kind)
{
    const QString k = kind.value_or(QString()).toLower();
    const QColor violet = PhonePalette::violet, violetBg = PhonePalette::violetTint;
    const QColor navy = PhonePalette::brand, navyBg = PhonePalette::brandTint;
    if (k == QLatin1String("test_series"))
        return { IconName::taskAlt, violet, violetBg, QStringLiteral("Open test series") };
    if (k == QLatin1String("test_batch"))
        return { IconName::taskAlt, violet, violetBg, QStringLiteral("Open test batch") };
    if (k == QLatin1String("chat"))
        return { IconName::forum, PhonePalette::skyDeep, PhonePalette::skyTint, QStringLiteral("Open chat") };
    if (k == QLatin1String("community"))
        return { IconName::campaign, PhonePalette::amberDark, PhonePalette::amberTint,
            QStringLiteral("Open community") };
    if (k == QLatin1String("url") || k == QLatin1String("link") || k == QLatin1String("external_link")
        || k == QLatin1String("app_update"))
        return { IconName::none, PhonePalette::rose, PhonePalette::errorTint,
            QStringLiteral("Open link"), HomeGlyph::localOffer };
    if (k == QLatin1String("my_courses"))
        return { IconName::school, navy, navyBg, QStringLiteral("Open My Courses") };
    if (k == QLatin1String("video_course"))
        return { IconName::school, navy, navyBg, QStringLiteral("View video courses") };
    return { IconName::none, navy, navyBg, QString(), HomeGlyph::notificationsActive };
}

// Removes text and background colours from style attributes and copies everything else unchanged,
// so style="color:red;font-size:12px" becomes style="font-size:12px". Colours set in other ways,
// such as a color attribute, are left alone.
QString stripColours(const QString &html)
{
    static const QRegularExpression style(QStringLiteral("(style\\s*=\\s*)(\"[^\"]*\"|'[^']*')"),
        QRegularExpression::CaseInsensitiveOption);
    // The value stops before a quote or semicolon, so a last declaration without a semicolon does
    // not take the attribute's closing quote with it.
    static const QRegularExpression colour(QStringLiteral("color\\s*:\\s*[^;\"']+;?"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression background(QStringLiteral("background(?:-color)?\\s*:\\s*[^;\"']+;?"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = style.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString value = m.captured(2);
        // Background first, so that a background colour is not left as a stray "background-".
        value.remove(background);
        value.remove(colour);
        // Copies the text between the previous match and this one, then the attribute name and its
        // shortened value; the quotes are still part of the value.
        out += html.mid(at, m.capturedStart(0) - at) + m.captured(1) + value;
        at = m.capturedEnd(0);
    }
    out += html.mid(at);
    return out;
}

} // namespace NotificationRules

NotificationPage::NotificationPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("NotificationPage"));
    ControllerRegistry &registry = ControllerRegistry::instance();
    // Without a registered controller the page stays on its placeholders, and the methods that
    // need one return early.
    m_cms = registry.isRegistered<CmsController>() ? registry.find<CmsController>() : nullptr;
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    if (m_cms)
        connect(m_cms, &Controller::changed, this, [this] { _rebuild(); });
    _firstLoad();
}

// Coroutines still waiting will find their QPointer to the page null and release their own copies,
// so only what the members hold is handed over here.
NotificationPage::~NotificationPage()
{
    // The rows' index and the list it shares may be the last holders of thousands of records.
    freeOffThread(std::move(m_shown.list), std::move(m_shown.entries), std::move(m_groupingList));
}

void NotificationPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppColor::screenBackground(this));
}

// Loads from the first page and drops what is shown, at the start and for the retry of the empty
// failed state. The loading flag is raised before the request so that a list still empty is not
// taken for one with no notifications. Nothing waits for the request here; the page follows the
// controller's changed signal.
void NotificationPage::_firstLoad()
{
    if (m_cms) {
        m_cms->isLoading = true;
        m_cms->page = 1;
        m_cms->hasMoreNotifications = true;
        m_cms->getNotification(1);
    }
    _rebuild();
}

bool NotificationPage::_isRead(const NotifyModel &notification) const
{
    return notification.isRead || (notification.id && m_localRead.contains(*notification.id));
}

// Asks for the next page when the end is near. Scroll reports keep coming while a page is on its
// way, so m_nextInFlight lets only one request run at a time; without it the page number would
// climb with each report.
void NotificationPage::_onScrolled(int remaining)
{
    if (!m_cms || remaining > kNextPageDistance || m_cms->isLoading || !m_cms->hasMoreNotifications || m_nextInFlight)
        return;
    m_cms->page += 1;
    _nextPage(m_cms->page);
}

// Fetches one more page and shows the spinner meanwhile. It must be called with a controller
// present, which _onScrolled checks. After the wait both the page and the controller may be gone,
// so both are checked again before use.
QCoro::Task<> NotificationPage::_nextPage(int page)
{
    QPointer<NotificationPage> self(this);
    QPointer<CmsController> cms = m_cms;
    m_nextInFlight = true;
    _updateMoreSpinner();
    const qsizetype before = cms->notifications.size();
    auto getNotificationTask = cms->getNotification(page);
    co_await std::move(getNotificationTask);
    if (!self)
        co_return;
    m_nextInFlight = false;
    // A failed page leaves the list and the more-pages flag as they were: ask for it again next time.
    if (cms && cms->page == page && cms->notifications.size() == before && cms->hasMoreNotifications)
        cms->page = page - 1;
    _rebuild();
}

// Asks for the first page again without raising the loading flag itself. It touches no member of
// the page after the wait, so it needs no guard for the page.
QCoro::Task<> NotificationPage::_refresh()
{
    QPointer<CmsController> cms = m_cms;
    if (!cms)
        co_return;
    cms->page = 1;
    cms->hasMoreNotifications = true;
    auto getNotificationTask = cms->getNotification(1);
    co_await std::move(getNotificationTask);
}

// Makes a new bar for the present state; the caller puts it in place of the old one. The subtitle
// stays out while loading and until the first grouping has counted the unread records, since
// m_unread has no value before that. "Mark all read" appears only when there are records.
QWidget *NotificationPage::_appBar()
{
    std::optional<QString> subtitle;
    QList<QWidget *> actions;
    if (m_cms && !m_cms->isLoading && m_unread) {
        subtitle = *m_unread == 0 ? QStringLiteral("All caught up") : QString::number(*m_unread) + QStringLiteral(" unread");
    } else if (m_cms && !m_cms->isLoading && m_cms->notifications.isEmpty()) {
        subtitle = QStringLiteral("All caught up");
    }
    if (m_cms && !m_cms->notifications.isEmpty()) {
        QPointer<NotificationPage> self(this);
        auto *mark = new LearnBarIcon(KitIcon(IconName::doneAll), QStringLiteral("Mark all read"), [self] {
            if (self)
                self->_markAllRead();
        });
        mark->setObjectName(QStringLiteral("markAllRead"));
        actions.append(mark);
    }
    auto *bar = new LearnAppBar(QStringLiteral("Notifications"), subtitle, actions);
    bar->setObjectName(QStringLiteral("notificationBar"));
    return bar;
}

// Drops everything known about the shown rows when the list is loading or empty. The row widgets
// are not deleted here: they go when _rebuild clears or replaces the body.
void NotificationPage::_forgetRows()
{
    // Raised even when there are no rows to drop, so that a grouping still under way sees that its
    // result is no longer wanted.
    ++m_generation;
    if (!m_rows && m_shown.entries.isEmpty() && !m_unread)
        return;
    m_rows = nullptr;
    m_moreSpinner = nullptr;
    m_unread.reset();
    freeOffThread(std::move(m_shown.list), std::move(m_shown.entries));
    m_shown = Shown {};
}

// Brings the whole page in line with the controller and may be called at any time, any number of
// times. The order matters: stale rows are forgotten before the bar is made, since the bar reads
// m_unread, and the bar is placed before the strip, which is inserted right below it.
void NotificationPage::_rebuild()
{
    const bool loading = !m_cms || m_cms->isLoading;
    const bool empty = !loading && m_cms->notifications.isEmpty();
    if (loading || empty)
        _forgetRows();
    QWidget *bar = _appBar();
    if (m_bar) {
        delete m_column->replaceWidget(m_bar, bar);
        m_bar->hide();
        m_bar->deleteLater();
    } else {
        m_column->insertWidget(0, bar);
    }
    m_bar = bar;
    // The strip is for a failure while older rows are still on screen. While loading, or with an
    // empty list, it is taken away; an empty list shows its error in the body instead.
    _showStaleStrip(!loading && !empty ? m_cms->notificationError : std::nullopt);

    if (loading) {
        // Placeholders already on screen are kept, so repeated changes while loading do not build
        // them anew.
        if (!m_body || m_body->objectName() != QLatin1String("notificationShimmer"))
            _setBody(_buildShimmer());
        return;
    }
    if (!empty) {
        // The records are grouped on a pool thread; what is on screen (the placeholders at first)
        // stays until they are. A list already grouped, or being grouped, is not grouped again.
        const QList<NotifyModel> &list = m_cms->notifications;
        // Sharing storage stands in for comparing records: as a copy is held here, any write to
        // the controller's list makes that list detach. Local reads do not show in this test,
        // which is why _tap calls _regroup itself.
        const bool grouped = m_rows && list.isSharedWith(m_shown.list) && list.size() == m_shown.list.size();
        const bool inHand = m_grouping && list.isSharedWith(m_groupingList) && list.size() == m_groupingList.size();
        if (!grouped && !inHand)
            _regroup();
        _updateMoreSpinner();
        return;
    }
    const double s = HomeScale::of(this);
    QPointer<NotificationPage> self(this);
    RefreshList *list = _listBody();
    const int scroll = list->verticalScrollBar()->value();
    list->clear();
    list->setMargins(px(14 * s), 0, px(14 * s), px(16 * s));
    auto *spacer = new QWidget;
    spacer->setFixedHeight(px(120 * s));
    list->addItem(spacer);
    if (m_cms->notificationError) {
        auto *failed = new LoadFailedState(QStringLiteral("Could not load notifications"), *m_cms->notificationError,
            afterClick(this, [self] {
                if (self)
                    self->_firstLoad();
            }));
        failed->setObjectName(QStringLiteral("notificationError"));
        list->addItem(failed);
    } else {
        list->addItem(new LearnEmptyCard(KitIcon(IconName::notifications), QStringLiteral("No notifications yet"),
            QStringLiteral("Test updates, results and replies will appear here.")));
    }
    list->addStretch();
    list->widget()->adjustSize();
    // Restored last because a scroll bar limits its value to its range, and the range depends on
    // the size of the new content.
    list->verticalScrollBar()->setValue(scroll);
}

// Shows, changes or removes the failure strip under the bar. The same message as before leaves the
// strip as it is; a different one replaces it, and nullopt removes it.
void NotificationPage::_showStaleStrip(const std::optional<QString> &failure)
{
    if (m_staleStrip && failure && *failure == m_staleText)
        return;
    if (m_staleStrip) {
        m_column->removeWidget(m_staleStrip);
        m_staleStrip->hide();
        m_staleStrip->deleteLater();
        m_staleStrip = nullptr;
    }
    m_staleText.clear();
    if (!failure)
        return;
    QPointer<NotificationPage> self(this);
    // Retry asks for the first page again and keeps the list until the answer replaces it.
    auto *strip = new PhoneLoadFailedStrip(*failure, afterClick(this, [self] {
        if (self)
            auto refreshing = self->_refresh();
    }), this);
    strip->setObjectName(QStringLiteral("notificationStale"));
    // Inset as the cards below it are, with room between the two.
    auto *holder = new QWidget(this);
    auto *line = new QVBoxLayout(holder);
    const double s = HomeScale::of(this);
    line->setContentsMargins(px(14 * s), px(8 * s), px(14 * s), px(6 * s));
    strip->setParent(holder);
    line->addWidget(strip);
    m_column->insertWidget(m_column->indexOf(m_bar) + 1, holder);
    holder->show();
    // The inset holder is remembered rather than the strip, because the holder is what sits in the
    // page's column and must be removed as a whole.
    m_staleStrip = holder;
    m_staleText = *failure;
}

// Answers the list now in the body, or puts a new one there in place of whatever was shown.
// Callers clear it before filling it, as a list in use keeps its old items.
RefreshList *NotificationPage::_listBody()
{
    if (auto *list = qobject_cast<RefreshList *>(m_body.data()))
        return list;
    QPointer<NotificationPage> self(this);
    auto *list = new RefreshList([self]() -> QCoro::Task<> {
        if (self) {
            auto refreshTask = self->_refresh();
            co_await std::move(refreshTask);
        }
    });
    list->setObjectName(QStringLiteral("notificationList"));
    OpaqueScrollGround::apply(list->content(), [](const QWidget *content) {
        return AppColor::screenBackground(content);
    });
    connect(list, &RefreshList::scrolled, this, [this](int remaining) { _onScrolled(remaining); });
    _setBody(list);
    return list;
}

void NotificationPage::_setBody(QWidget *body)
{
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->hide();
        // Deleted later rather than now: the retry button in the empty state sits inside the very
        // body that its handler leads to replacing.
        m_body->deleteLater();
    }
    m_body = body;
    m_column->addWidget(body, 1);
}

// Asks for a new grouping, with at most one running. A request made meanwhile only sets
// m_groupAgain, so ten quick taps cost one more pass and not ten.
void NotificationPage::_regroup()
{
    if (!m_cms)
        return;
    if (m_grouping) {
        m_groupAgain = true;
        return;
    }
    m_grouping = true;
    _group();
}

// Groups the controller's list on a pool thread and shows the result, starting over as long as new
// requests came in during the wait. Each pass takes fresh copies of the list and the read set.
// Large results that are not used are released off this thread as well.
QCoro::Task<> NotificationPage::_group()
{
    QPointer<NotificationPage> self(this);
    for (;;) {
        m_groupAgain = false;
        // _forgetRows raises m_generation. If it differs after the wait, the rows that this pass
        // compared itself with have been dropped, and its firstChanged would mean nothing.
        const quint64 generation = m_generation;
        // Kept as a member so that _rebuild can tell that this very list is already being grouped.
        m_groupingList = m_cms->notifications;
        QList<NotifyModel> list = m_groupingList;
        // Copies that share their data: the pool thread reads them while the window goes on.
        auto work = [list, read = m_localRead, day = today(), before = m_shown]() {
            return _grouped(list, read, day, before);
        };
        auto grouping = runOffThread(std::move(work));
        Grouping grouped = co_await std::move(grouping);
        if (!self) {
            freeOffThread(std::move(grouped.entries), std::move(list));
            co_return;
        }
        // Something changed during the wait, for example a tap that added to m_localRead after it
        // was copied. This result is dropped and the next pass reads the new state.
        if (m_groupAgain && m_cms) {
            freeOffThread(std::move(grouped.entries), std::move(list));
            continue;
        }
        m_grouping = false;
        freeOffThread(std::move(m_groupingList));
        m_groupingList = {};
        // A list that went back to loading or empty meanwhile shows no rows of before.
        if (generation != m_generation || !m_cms || m_cms->isLoading || m_cms->notifications.isEmpty()) {
            freeOffThread(std::move(grouped.entries), std::move(list));
            co_return;
        }
        _showGrouped(std::move(grouped), std::move(list));
        co_return;
    }
}

// Turns the records into a flat run of entries, each group's heading (card -1) followed by its
// cards. Days of today, yesterday, today give Today with cards 0 and 2, then Yesterday with card
// 1: five entries in all. Groups stand in the order in which they first appear. It runs on a pool
// thread and so works from its arguments alone, never from the page's members.
NotificationPage::Grouping NotificationPage::_grouped(
    const QList<NotifyModel> &list, const QSet<qint64> &localRead, const QDate &today, const Shown &before)
{
    // At most four groups, looked up in a short list; days read without making local times.
    struct Group {
        QString label;
        QList<qsizetype> members;
    };
    QList<Group> groups;
    QList<bool> unread(list.size(), false);
    Grouping out;
    bool anyDate = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const NotifyModel &notification = list.at(i);
        const std::optional<QDate> date = NotificationRules::dayOf(notification.dateTime.value_or(QString()));
        anyDate = anyDate || date.has_value();
        const QString label = NotificationRules::dayLabel(date, today);
        auto group = std::find_if(groups.begin(), groups.end(), [&label](const Group &g) { return g.label == label; });
        if (group == groups.end()) {
            groups.append(Group { label, {} });
            group = groups.end() - 1;
        }
        group->members.append(i);
        const bool read = notification.isRead || (notification.id && localRead.contains(*notification.id));
        unread[i] = !read;
        out.unread += read ? 0 : 1;
    }
    // If no record has a readable date, all of them fall under "Earlier"; the heading would say
    // nothing, and _entryWidget puts a small gap there instead.
    out.headings = anyDate;
    out.entries.reserve(list.size() + groups.size());
    for (int g = 0; g < groups.size(); ++g) {
        out.labels.append(groups.at(g).label);
        out.entries.append(Entry { -1, g, false });
        for (const qsizetype i : groups.at(g).members)
            out.entries.append(Entry { i, g, unread.at(i) });
    }
    // The rows before the first that differs stay made; a page added makes only its own.
    const bool sameList = list.isSharedWith(before.list);
    // Tells whether a row already made can stay. Labels are compared rather than group numbers, as
    // the same number can stand for another day group in the new list. Cards from the same list
    // with the same index need no comparing of records; otherwise the full records are compared,
    // so that a refresh with equal content keeps its rows.
    const auto same = [&](const Entry &now, const Entry &was) {
        if ((now.card < 0) != (was.card < 0) || now.unread != was.unread
            || out.labels.at(now.group) != before.labels.at(was.group))
            return false;
        if (now.card < 0)
            return out.headings == before.headings;
        return (sameList && now.card == was.card) || list.at(now.card) == before.list.at(was.card);
    };
    const qsizetype common = std::min(out.entries.size(), before.entries.size());
    // With 20 records in one group there are 21 entries. If a page adds 20 more to that group, the
    // first 21 match and firstChanged ends at 21, so only rows 21 to 40 are made.
    while (out.firstChanged < common && same(out.entries.at(out.firstChanged), before.entries.at(out.firstChanged)))
        ++out.firstChanged;
    return out;
}

// Takes over a finished grouping: m_shown first, then the rows, then the bar's count. The rows
// come after m_shown because the column builds them through _entryWidget, which reads it.
void NotificationPage::_showGrouped(Grouping grouping, QList<NotifyModel> list)
{
    // Has to be worked out before the entries are moved away below. The second test catches a list
    // that only became shorter: 21 entries that all match the first 21 of 41 still leave 20 rows
    // to remove.
    const bool changed = grouping.firstChanged != grouping.entries.size()
        || grouping.entries.size() != m_shown.entries.size();
    const qsizetype firstChanged = grouping.firstChanged;
    m_unread = grouping.unread;
    // The index and list of before may hold the last reference to thousands of records.
    freeOffThread(std::exchange(m_shown.entries, std::move(grouping.entries)), std::exchange(m_shown.list, std::move(list)));
    m_shown.labels = grouping.labels;
    m_shown.headings = grouping.headings;
    const int count = int(m_shown.entries.size());
    if (!m_rows) {
        const double s = HomeScale::of(this);
        RefreshList *list = _listBody();
        list->clear();
        list->setMargins(px(14 * s), 0, px(14 * s), px(16 * s));
        // The first guess of a row's height: a card of three lines.
        auto *rows = new LazyColumn([this](int index) { return _entryWidget(index); }, 0, px(110 * s));
        rows->setObjectName(QStringLiteral("notificationRows"));
        // A card of rich text is costly to make and measure: a screenful comes over a few turns.
        rows->setFirstRowsInSlices(true);
        list->addItem(rows);
        list->addStretch();
        m_rows = rows;
        rows->reset(count);
    } else if (changed) {
        // Rows before firstChanged keep their widgets, and those from there on are made again for
        // the new count.
        m_rows->resetFrom(int(firstChanged), count);
    }
    // The count in the bar.
    QWidget *bar = _appBar();
    delete m_column->replaceWidget(m_bar, bar);
    m_bar->hide();
    m_bar->deleteLater();
    m_bar = bar;
    _updateMoreSpinner();
}

// Brings the spinner in line with m_nextInFlight, adding it right under the rows or taking it
// away. Calling it again without a change does nothing, so each path that may alter the rows or
// the flag can simply call it.
void NotificationPage::_updateMoreSpinner()
{
    auto *list = qobject_cast<RefreshList *>(m_body.data());
    if (!m_rows || !list)
        return;
    if (m_nextInFlight && !m_moreSpinner) {
        auto *holder = new QWidget;
        holder->setObjectName(QStringLiteral("notificationMoreSpinner"));
        auto *line = new QHBoxLayout(holder);
        line->addWidget(new Spinner(LearnColors::navyAction, 2.5, px(24 * HomeScale::of(this))), 0, Qt::AlignHCenter);
        list->column()->insertWidget(list->column()->indexOf(m_rows) + 1, holder);
        m_moreSpinner = holder;
    } else if (!m_nextInFlight && m_moreSpinner) {
        list->column()->removeWidget(m_moreSpinner);
        m_moreSpinner->hide();
        m_moreSpinner->deleteLater();
        m_moreSpinner = nullptr;
    }
}

// Builds the widget for one entry when the lazy column asks for it. An index outside the entries
// answers null; _forgetRows can empty them while the old column still waits to be deleted.
QWidget *NotificationPage::_entryWidget(int index)
{
    if (index < 0 || index >= m_shown.entries.size())
        return nullptr;
    const Entry &entry = m_shown.entries.at(index);
    const double s = HomeScale::of(this);
    if (entry.card < 0 && m_shown.headings) {
        QColor ink = AppColor::textPrimaryColor(this);
        ink.setAlphaF(0.52);
        return new GroupHeading(m_shown.labels.at(entry.group).toUpper(), homeFont(700, ink, 11 * s),
            QMargins(2, px(14 * s), 0, px(8 * s)));
    }
    if (entry.card < 0) {
        auto *gap = new QWidget;
        gap->setFixedHeight(px(8 * s));
        return gap;
    }
    auto *holder = new QWidget;
    auto *line = new QVBoxLayout(holder);
    // The gap between cards is the holder's bottom margin, so it is part of the row's height.
    line->setContentsMargins(0, 0, 0, px(8 * s));
    line->addWidget(_notificationCard(m_shown.list.at(entry.card), entry.unread));
    return holder;
}

// Builds the tile for one record. The unread mark comes from the caller, as the grouping has
// already combined the record's own flag with the reads made on this page.
QWidget *NotificationPage::_notificationCard(const NotifyModel &notification, bool unread)
{
    const double s = HomeScale::of(this);
    const NotificationRules::KindLook look = NotificationRules::lookFor(notification.actionType);
    // Rich text without pictures, scripts or live links: three lines of the body under the title.
    const KitTextStyle bodyStyle = homeFont(500, AppColor::textSecondaryColor(this), 12 * s);
    const QString html = KitRichTextView::inertHtml(
        NotificationRules::stripColours(notification.shortDesc.value_or(QString())), bodyStyle.font());
    auto *body = new NotificationBody(html, bodyStyle.font(), 3);
    NotificationTile::Inputs in;
    in.icon = look.kitIcon();
    in.tone = look.accent;
    in.tint = look.background;
    in.title = notification.title.value_or(QStringLiteral("Notification"));
    in.body = body;
    in.linkLabel = look.action;
    in.time = NotificationRules::timeLabel(notification.dateTime, today());
    in.unread = unread;
    in.imageUrl = notification.image.value_or(QString());
    QPointer<NotificationPage> self(this);
    // The tile keeps its own copy of the record, because the list this reference points into can
    // be replaced before the tap comes.
    const NotifyModel copy = notification;
    in.onTap = [self, copy] {
        if (self)
            self->_tap(copy);
    };
    auto *tile = new NotificationTile(in);
    tile->setObjectName(QStringLiteral("notificationCard"));
    tile->setAccessibleName(in.title);
    return tile;
}

void NotificationPage::_tap(const NotifyModel &notification)
{
    // Read from now on through the page's read set, which every count and row consults; the
    // controller's list (thousands, shared with the rows) is not copied to set one flag.
    if (notification.id && m_cms) {
        m_localRead.insert(*notification.id);
        // _markAllRead will replace m_localRead with a set built from an earlier copy. Ids noted
        // here are added to that set, or this read would be lost.
        if (m_marking)
            m_readWhileMarking.append(*notification.id);
        _regroup();
    }
    NotificationService::openFromPayload(notification.toNotificationPayload());
}

// Tells the server, then marks every record read on this page. The server's answer decides only
// the message at the end: the local marks are made whether it confirmed, refused or threw.
QCoro::Task<> NotificationPage::_markAllRead()
{
    QPointer<NotificationPage> self(this);
    bool confirmed = false;
    try {
        auto markAllNotificationsReadTask = ApiServices::markAllNotificationsRead();
        confirmed = co_await std::move(markAllNotificationsReadTask);
    } catch (...) {
        confirmed = false;
    }
    if (!self || !m_cms)
        co_return;
    // Every record read and every id in the read set, made on a pool thread: the list can be
    // thousands long. A page that joined the list meanwhile is marked too, as if it had come first.
    m_marking = true;
    m_readWhileMarking.clear();
    for (;;) {
        QList<NotifyModel> list = m_cms->notifications;
        auto work = [list, read = m_localRead]() mutable {
            QSet<qint64> ids = std::move(read);
            // Writing through this copy detaches it, so the list that the window is using stays
            // unchanged until the finished one is swapped in.
            QList<NotifyModel> marked = list;
            for (NotifyModel &n : marked) {
                n.isRead = true;
                if (n.id)
                    ids.insert(*n.id);
            }
            return std::pair(std::move(marked), std::move(ids));
        };
        auto marking = runOffThread(std::move(work));
        auto [marked, ids] = co_await std::move(marking);
        if (!self || !m_cms) {
            freeOffThread(std::move(marked), std::move(ids), std::move(list));
            co_return;
        }
        // The marked list was made from an older copy. If the controller's list has changed since,
        // storing it would throw away a page that arrived meanwhile, so the work is done again
        // from the current list.
        if (!m_cms->notifications.isSharedWith(list) || m_cms->notifications.size() != list.size()) {
            freeOffThread(std::move(marked), std::move(ids), std::move(list));
            continue;
        }
        for (const qint64 id : std::as_const(m_readWhileMarking))
            ids.insert(id);
        freeOffThread(std::exchange(m_cms->notifications, std::move(marked)), std::exchange(m_localRead, std::move(ids)),
            std::move(list));
        break;
    }
    m_marking = false;
    m_readWhileMarking.clear();
    // The list has new storage now, so this starts a grouping. The changed signal below reaches
    // this page too and runs _rebuild once more, which starts no second grouping while one is
    // running.
    _rebuild();
    emit m_cms->changed();
    PhonePages::snackBar(
        confirmed ? QStringLiteral("All marked as read") : QStringLiteral("Unable to sync read status now"),
        PhonePalette::noticeGround);
}

// Builds five placeholder cards, each with a square for the icon and three bars for the text.
// Nothing in it depends on the controller, so it can be shown before any data exists.
QWidget *NotificationPage::_buildShimmer()
{
    const double s = HomeScale::of(this);
    auto *box = new QWidget;
    // _rebuild looks for this very name to see whether the placeholders are already up.
    box->setObjectName(QStringLiteral("notificationShimmer"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(px(14 * s), px(14 * s), px(14 * s), 0);
    column->setSpacing(px(8 * s));
    for (int i = 0; i < 5; ++i) {
        auto *card = new LearnCardBox(16);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(px(12 * s), px(12 * s), px(12 * s), px(12 * s));
        row->setSpacing(px(12 * s));
        row->addWidget(new ShimmerBox(40 * s, 40 * s, 12 * s), 0, Qt::AlignTop);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(px(8 * s));
        auto *first = new ShimmerBox(200 * s, 14 * s);
        // The first two bars stretch with the card, while the third keeps its width and stays at
        // the left, like the short last line of a text.
        first->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *second = new ShimmerBox(200 * s, 11 * s);
        second->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        lines->addWidget(first);
        lines->addWidget(second);
        lines->addWidget(new ShimmerBox(160 * s, 11 * s), 0, Qt::AlignLeft);
        row->addLayout(lines, 1);
        column->addWidget(card);
    }
    column->addStretch(1);
    return box;
}
