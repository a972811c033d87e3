/*
 * Shows one package's live classes as a column of strips and lets the student join one. The first
 * show event starts the load, whose reply sets either the classes or the failure, and the content
 * is then built anew from the panel's members. Joining, retrying and showing all work the same
 * way: a member changes first, then _rebuild runs. A reply can arrive after the panel is gone, so
 * both coroutines check a QPointer before they write members again. The small widgets at the top
 * only paint what their constructors were given.
 */
#include "desktop_live_classes.h"

#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/widget/load_failed_state.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/kit_icon.h"
#include "platform/launcher/external_opener.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadialGradient>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor liveRed(0xE5, 0x39, 0x35);
const QColor paleRed(0xFD, 0xEC, 0xEC);
const QColor paleRedBorder(0xF6, 0xC4, 0xC4);
const QColor stripBorder(0xE3, 0xE6, 0xEE);

// The row's line: segments in their own fonts and colours, cut with an ellipsis where it stops fitting.
class StripText : public QWidget
{
public:
    struct Segment {
        QString text;
        QFont font;
        QColor color;
    };

    explicit StripText(const QList<Segment> &segments)
        : m_segments(segments)
    {
        // The accessible name joins the whole text, so a screen reader still gets the full title
        // when painting cuts it short.
        QString whole;
        for (const Segment &segment : segments)
            whole += segment.text;
        setAccessibleName(whole);
        setObjectName(QStringLiteral("liveClassText"));
        // The Ignored width lets the layout squeeze the text below its size hint. Without it a
        // long title would hold the row wide and the ellipsis would not come into play.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        int height = 0;
        for (const Segment &segment : segments)
            height = std::max(height, QFontMetrics(segment.font).height());
        setFixedHeight(height + 2);
    }

    QSize sizeHint() const override
    {
        // This is the width of the uncut line. A layout does not hold the widget to it, because of
        // the Ignored policy.
        int width = 0;
        for (const Segment &segment : m_segments)
            width += QFontMetrics(segment.font).horizontalAdvance(segment.text);
        return QSize(width, height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        int x = 0;
        // Segments are drawn left to right until one does not fit. With a width of 200 and
        // segments of 80, 150 and 90, the first is drawn whole, the second is cut to the remaining
        // 120, and the third is not drawn.
        for (const Segment &segment : m_segments) {
            const QFontMetrics metrics(segment.font);
            const int room = width() - x;
            if (room <= 0)
                break;
            const int wide = metrics.horizontalAdvance(segment.text);
            const QString shown = wide <= room ? segment.text : metrics.elidedText(segment.text, Qt::ElideRight, room);
            painter.setFont(segment.font);
            painter.setPen(segment.color);
            // Centres the segment's ascent and descent in the row. With a height of 22, an ascent
            // of 15 and a descent of 5 the baseline is 16, so the text spans 1 to 21.
            const int baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
            painter.drawText(x, baseline, shown);
            if (wide > room)
                break;
            x += wide;
        }
    }

private:
    QList<Segment> m_segments;
};

// The mark at a row's start: a red dot with a soft glow for a live class, else a camera.
class StripMark : public QWidget
{
public:
    explicit StripMark(bool live)
        : m_live(live)
    {
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        if (m_live) {
            // The radius of 11 just fits the fixed 22 pixel square. The glow keeps its full
            // strength out to 0.3 of that, 3.3 pixels, which the dot of radius 5 drawn afterwards
            // covers, so only the fading part shows.
            QRadialGradient glow(centre, 11);
            QColor inner = liveRed;
            inner.setAlphaF(0.35);
            QColor outer = liveRed;
            outer.setAlphaF(0);
            glow.setColorAt(0.3, inner);
            glow.setColorAt(1, outer);
            painter.setPen(Qt::NoPen);
            painter.setBrush(glow);
            painter.drawEllipse(centre, 11, 11);
            painter.setBrush(liveRed);
            painter.drawEllipse(centre, 5, 5);
        } else {
            KitIcon(IconName::videocam).paint(painter, QRectF(rect()), 20, QColor::fromRgba(DesktopColors::brand));
        }
    }

private:
    bool m_live;
};

// A row's surface: a pale red to white gradient for a live class, else white; rounded and outlined.
class StripSurface : public QWidget
{
public:
    explicit StripSurface(bool live)
        : m_live(live)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A one pixel pen is centred on the outline. The half pixel inset keeps the whole line
        // inside the widget, where its outer half would otherwise be clipped.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_live) {
            QLinearGradient fill(box.topLeft(), box.topRight());
            fill.setColorAt(0, paleRed);
            fill.setColorAt(1, Qt::white);
            painter.setBrush(fill);
            painter.setPen(QPen(paleRedBorder, 1));
        } else {
            painter.setBrush(Qt::white);
            painter.setPen(QPen(stripBorder, 1));
        }
        painter.drawRoundedRect(box, 12, 12);
    }

private:
    bool m_live;
};

} // namespace

DesktopLiveClassesPanel::DesktopLiveClassesPanel(
    const QMargins &insets, const QString &packageType, qint64 packageId, QWidget *parent)
    : QWidget(parent)
    , m_insets(insets)
    , m_packageType(packageType)
    , m_packageId(packageId)
{
    setObjectName(QStringLiteral("desktopLiveClassesPanel"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // m_loading starts as true, so this first call leaves the panel without content.
    _rebuild();
}

void DesktopLiveClassesPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    // Set before the load, so that hiding and showing the page again sends no second request.
    // After a failure the Retry action loads again by itself.
    m_started = true;
    // Without a package there is nothing to ask about: the panel stays empty and takes no space.
    if (m_packageId > 0)
        _load();
}

void DesktopLiveClassesPanel::setShowAll(bool showAll)
{
    // Needs no request: m_classes already holds every class, and only the number of strips
    // changes.
    m_showAll = showAll;
    _rebuild();
}

QList<_LiveClass> DesktopLiveClassesPanel::sorted(const QList<_LiveClass> &classes)
{
    // A class without a start is compared as if it began on this far-off date, which puts it
    // behind the dated ones.
    static const QDateTime never(QDate(9999, 1, 1), QTime(0, 0));
    QList<_LiveClass> result = classes;
    // The live flag is compared before the time, so a live class without a start still leads: A at
    // 10:00, B live and undated, C at 9:00 gives B, C, A. The stable sort keeps the backend's
    // order among equals, such as two undated classes.
    std::stable_sort(result.begin(), result.end(), [](const _LiveClass &a, const _LiveClass &b) {
        if (a.liveNow != b.liveNow)
            return a.liveNow;
        return a.startsAt.value_or(never) < b.startsAt.value_or(never);
    });
    return result;
}

QString DesktopLiveClassesPanel::_when(const _LiveClass &liveClass)
{
    if (!liveClass.startsAt)
        return QStringLiteral("Time to be announced");
    static const char *months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    // A start that is set must be a valid date: month() is 1 to 12 only then, and the array index
    // is one less.
    const QDateTime &at = *liveClass.startsAt;
    const int hour = at.time().hour();
    // Midnight and noon both show as 12: hour 0 gives 12 AM, hour 12 gives 12 PM and hour 15 gives
    // 3 PM.
    const int clockHour = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1 %2, %3:%4 %5 · %6 min")
        .arg(at.date().day())
        .arg(QLatin1String(months[at.date().month() - 1]))
        .arg(clockHour)
        .arg(at.time().minute(), 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"))
        .arg(liveClass.durationMinutes);
}

QCoro::Task<> DesktopLiveClassesPanel::_load()
{
    // Taken before the first co_await, since the panel can be destroyed while the request runs.
    // The outcome stays in locals until this pointer has been checked.
    QPointer<DesktopLiveClassesPanel> self(this);
    QList<_LiveClass> classes;
    std::optional<QString> failure;
    try {
        auto request = ApiServices::getLiveClasses(m_packageId, m_packageType);
        const EnvelopeReply reply = co_await std::move(request);
        // No connection, a server error or a web page is said as such; a backend refusal still
        // hides the panel.
        DesktopLiveClassReplies::ClassList read = DesktopLiveClassReplies::readClasses(reply);
        failure = read.failure;
        classes = std::move(read.classes);
    } catch (const std::exception &error) {
        // Nobody awaits this task, so an exception must end here. It becomes a failure text, which
        // gives the student the strip with Retry.
        qDebug().noquote() << "[DesktopLiveClasses] not loaded:" << error.what();
        classes.clear();
        failure = LoadReplies::unreadableText();
    }
    if (!self)
        co_return;
    // Overwritten on success too, which clears the failure of an earlier try. On failure the old
    // classes stay in m_classes, but _rebuild shows the failure ahead of them.
    m_failure = failure;
    if (!failure)
        m_classes = classes;
    m_loading = false;
    _rebuild();
}

QCoro::Task<> DesktopLiveClassesPanel::_join(qint64 classId)
{
    // One join at a time for the whole panel. The buttons are disabled meanwhile, but this method
    // is public and can be called without them.
    if (m_joining)
        co_return;
    QPointer<DesktopLiveClassesPanel> self(this);
    m_joining = classId;
    // Shows "Opening..." on the chosen row and disables the join buttons before the request is
    // sent.
    _rebuild();
    try {
        auto request = ApiServices::joinLiveClass(classId);
        const EnvelopeReply reply = co_await std::move(request);
        const DesktopLiveClassReplies::Join join
            = DesktopLiveClassReplies::readJoin(reply, QStringLiteral("You cannot join this class right now."));
        if (join.accepted && !join.address.isEmpty()) {
            // StrictMode reports a malformed address as invalid where the tolerant mode would try
            // to repair it. The throw lands in the catch below, so the joining state is still
            // cleared.
            const QUrl url(join.address, QUrl::StrictMode);
            if (!url.isValid())
                throw std::runtime_error("join address does not parse");
            // Only web addresses leave the app; what the browser does with it is not awaited.
            ExternalOpener::openUrl(url);
        } else {
            _say(join.message);
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "[DesktopLiveClasses] join failed:" << error.what();
        _say(QStringLiteral("Could not reach the server. Check your internet connection."));
    }
    if (!self)
        co_return;
    // Reached after a success, a refusal and a caught failure alike, so the join buttons come back
    // in each case.
    m_joining.reset();
    _rebuild();
}

void DesktopLiveClassesPanel::_say(const QString &message)
{
    desktopSnack(QStringLiteral("Live class"), message);
}

// Picks the content from the members: loading comes before a failure, and a failure before the
// classes. When none of them gives something to show, fresh stays null and the old content is
// swapped for nothing.
void DesktopLiveClassesPanel::_rebuild()
{
    QWidget *fresh = nullptr;
    if (!m_loading && m_failure) {
        fresh = new QWidget;
        auto *column = new QVBoxLayout(fresh);
        column->setContentsMargins(m_insets);
        column->addWidget(new ShellPage::LoadFailedStrip(QStringLiteral("Could not load live classes. ") + *m_failure,
            afterClick(this, [this] {
                // m_loading must be set before the rebuild. The old failure text stays in
                // m_failure until the reply comes, and only the loading flag hides it.
                m_loading = true;
                _rebuild();
                _load();
            })));
    } else if (!m_loading && !m_classes.isEmpty()) {
        fresh = new QWidget;
        auto *column = new QVBoxLayout(fresh);
        column->setContentsMargins(m_insets);
        column->setSpacing(8);
        const QList<_LiveClass> ordered = sorted(m_classes);
        // With five classes two strips show above "Show all 5 live classes"; after the click all
        // five show above "Show fewer live classes". With two classes or fewer there is no toggle.
        const int shown = m_showAll ? int(ordered.size()) : std::min<int>(shownByDefault, int(ordered.size()));
        for (int index = 0; index < shown; ++index)
            column->addWidget(_strip(ordered[index]));
        if (ordered.size() > shownByDefault) {
            const QString label = m_showAll
                ? QStringLiteral("Show fewer live classes")
                : QStringLiteral("Show all ") + QString::number(ordered.size()) + QStringLiteral(" live classes");
            auto *toggle = DesktopButtons::make(label, DesktopButtonStyle::themed(DesktopButtonKind::text));
            toggle->setObjectName(QStringLiteral("liveClassesShowAll"));
            connect(toggle, &QPushButton::clicked, this, [this] { setShowAll(!m_showAll); });
            auto *row = new QHBoxLayout;
            row->addStretch();
            row->addWidget(toggle);
            column->addLayout(row);
        }
    }
    m_content = swapLayoutChild(this, m_content, fresh);
    // The panel's height is fixed to its size hint, so the parent layout has to be told that the
    // hint changed.
    updateGeometry();
}

QWidget *DesktopLiveClassesPanel::_strip(const _LiveClass &liveClass)
{
    const bool live = liveClass.liveNow;
    auto *strip = new StripSurface(live);
    strip->setObjectName(QStringLiteral("liveClassStrip"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(14, 8, 10, 8);
    row->setSpacing(10);
    row->addWidget(new StripMark(live));
    const QColor leadColour = live ? liveRed : QColor::fromRgba(DesktopColors::brand);
    const KitTextStyle strong = DesktopText::bodyStrong();
    const KitTextStyle small = DesktopText::small();
    // A live class gives only its length, as in "60 min"; another gives its start as well, as in
    // "5 Mar, 4:05 PM · 60 min".
    const QString tail = live ? QString::number(liveClass.durationMinutes) + QStringLiteral(" min") : _when(liveClass);
    row->addWidget(new StripText({
                       { live ? QStringLiteral("Live now: ") : QStringLiteral("Live class: "),
                           strong.withWeight(700).font(), leadColour },
                       { liveClass.title, strong.withWeight(600).font(), strong.color },
                       { QStringLiteral("  ·  ") + tail, small.font(), small.color },
                   }),
        1);
    // A live class gets the button even when canJoin is false. The backend's answer then decides,
    // and a refusal is shown as its message.
    if (liveClass.canJoin || live) {
        const bool opening = m_joining && *m_joining == liveClass.id;
        auto *join = DesktopButtons::make(
            opening ? QStringLiteral("Opening...") : QStringLiteral("Join class"), DesktopButtons::small(true));
        join->setObjectName(QStringLiteral("liveClassJoin"));
        join->setIcon(KitIcon(IconName::videocam).toQIcon(Qt::white, 16));
        // Disabled while a join of any class is under way, not just this one.
        join->setEnabled(!m_joining);
        // The id is copied for the click, because liveClass refers into a list that ends with
        // _rebuild.
        const qint64 id = liveClass.id;
        connect(join, &QPushButton::clicked, this, [this, id] { _join(id); });
        row->addWidget(join);
    }
    return strip;
}
