/*
 * Builds the social hub page from one gathering of videos and posts and from the channel tables.
 * _loadAll fetches and stores a gathering, selectStory and selectTab change the selection, and
 * each of them calls _rebuild, which makes the whole list of widgets anew from the stored state.
 * Filtering happens while building, so _videos and _posts keep the full gathering and another
 * story or tab needs no new one. Taps on stories, tabs and "See all" come back through a zero
 * timer; taps on cards and follow buttons hand an address to ExternalOpener.
 */
#include "app/screen/social/social_hub_screen.h"

#include "app/screen/cms/info_parts.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/common/phone_parts.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/home_scale.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/spinner.h"
#include "platform/async/clock.h"
#include "platform/launcher/external_opener.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using InfoParts::px;

const QColor navy = PhonePalette::brandDeep;
const QColor navyAction = PhonePalette::brand;
const QColor red = PhonePalette::youTubeRed;
const QColor yellow = PhonePalette::gold;
const QList<QColor> imageGradient { PhonePalette::instagramOrange, PhonePalette::instagramPink,
    PhonePalette::instagramPurple };

// A box keeping a width-to-height ratio; its children are stacked in one grid cell.
class RatioBox : public QWidget
{
public:
    RatioBox(qreal ratio, qreal radius)
        : m_ratio(ratio)
        , m_radius(radius)
    {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        m_stack = new QGridLayout(this);
        m_stack->setContentsMargins(0, 0, 0, 0);
    }
    // Every child goes into cell 0,0, so the order of the calls is the painting order: a widget
    // stacked later lies above the earlier ones.
    void stack(QWidget *widget, Qt::Alignment alignment = {}) { m_stack->addWidget(widget, 0, 0, alignment); }
    bool hasHeightForWidth() const override { return true; }
    // The ratio is width over height and the result is cut to whole pixels: 320 wide at 16:9 gives
    // 180 high.
    int heightForWidth(int width) const override { return int(width / m_ratio); }
    QSize sizeHint() const override { return QSize(320, int(320 / m_ratio)); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Inside cards the layout does not ask for the height for a width: keep the ratio here.
        const int wanted = int(width() / m_ratio);
        // setFixedHeight brings another resize event; the comparison ends that round, because the
        // second event finds the height already right. Without it each resize would set the height
        // again.
        if (height() != wanted)
            setFixedHeight(wanted);
        // The children paint over the whole rectangle, so rounding the background alone would not
        // show. The mask cuts the box and its children to the rounded shape and has to follow each
        // new size.
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(0xFF0B1020));
    }

private:
    qreal m_ratio;
    qreal m_radius;
    QGridLayout *m_stack;
};

// Darkens the lower part of a picture so the white text on it reads.
class Shade : public QWidget
{
public:
    // The argument is the fraction of the height at which the shade reaches its first faint step.
    // With 0.3 on a box 180 high, the black goes from alpha 0 at the top to 20 at 54 pixels and
    // then climbs to 200 at the bottom edge.
    explicit Shade(qreal from = 0.35)
        : m_from(from)
    {
        // The shade covers the whole picture, so without this it would take the clicks meant for
        // the card below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, Qt::transparent);
        gradient.setColorAt(m_from, QColor(0, 0, 0, 20));
        gradient.setColorAt(1, QColor(0, 0, 0, 200));
        painter.fillRect(rect(), gradient);
    }

private:
    qreal m_from;
};

// A tappable card of the hub: runs its action on a click.
InfoParts::Box *tapCard(const QColor &fill, qreal radius, const QString &name, const QString &address)
{
    auto *card = new InfoParts::Box(fill, radius);
    // The address is captured by value, so the card does not depend on the video or post it was
    // made from, which the next gathering may replace.
    card->setAction([address] { SocialHubScreen::open(address); }, name);
    return card;
}

QWidget *playButton(int size)
{
    return InfoParts::iconCircle(IconName::playArrow, size, { QColor(0, 0, 0, 140) }, Qt::white);
}

KitLabel *badge(const QString &text)
{
    auto *label = InfoParts::text(text, homeFont(800, PhonePalette::goldInk, 10.5 * InfoParts::s()));
    return label;
}

QWidget *badgeBox(const QString &text)
{
    auto *box = new InfoParts::Box(yellow, 8);
    box->setObjectName(QStringLiteral("newBadge"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(px(7), px(3), px(7), px(3));
    row->addWidget(badge(text));
    // The fixed policy keeps the badge at the size of its text when the layout around it has room
    // to spare.
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

} // namespace

SocialHubScreen::SocialHubScreen(QWidget *parent)
    : CatalogueFrame(parent)
{
    setObjectName(QStringLiteral("socialHub"));
    setAccessibleName(QStringLiteral("Kestovar Social"));
    QPointer<SocialHubScreen> self(this);
    auto *refresh = new LearnBarIcon(IconName::refresh, QStringLiteral("Refresh"), [self] {
        // The result is dropped on purpose of the call's design: _loadAll stores what it finds and
        // rebuilds the page itself, so nobody has to wait for it here.
        if (self)
            self->_loadAll();
    });
    setAppBar(new LearnAppBar(QStringLiteral("Kestovar Social"), QStringLiteral("Newest videos, shorts and reels"), { refresh }));
    _rebuild();
    _loadAll();
}

QCoro::Task<> SocialHubScreen::_loadAll()
{
    // The screen can be destroyed while the gathering is awaited. This guard lives in the
    // coroutine and is tested before any member is read after the wait, m_generation included.
    QPointer<SocialHubScreen> self(this);
    // Each call takes its own number. If a refresh starts during load 1, m_generation becomes 2;
    // load 1 then finds 1 != 2 and leaves without storing anything or clearing _loading, so the
    // spinner stays until load 2 ends.
    const quint64 generation = ++m_generation;
    // Set before the rebuild so that the spinner appears. The old _videos and _posts are kept
    // meanwhile, which lets the story circles go on showing their pictures during a refresh.
    _loading = true;
    _rebuild();
    auto loadAllTask = _SocialFeed::_loadAll();
    SocialGathering gathering = co_await std::move(loadAllTask);
    // A gathering started later (a refresh during this one) decides what is shown.
    if (!self || generation != m_generation)
        co_return;
    // The lists, the time and the flag are all set before _rebuild, which reads them together.
    // There is no error path here: a source that cannot be read arrives as its fallback entries.
    _videos = std::move(gathering.videos);
    _posts = std::move(gathering.posts);
    _updatedAt = Clock::instance().now();
    _loading = false;
    _rebuild();
}

void SocialHubScreen::selectStory(const QString &key)
{
    // A second tap on the selected story goes back to "all"; a tap on "all" while it is selected
    // leaves it as it is.
    _selected = _selected == key ? QStringLiteral("all") : key;
    _rebuild();
}

void SocialHubScreen::selectTab(int tab)
{
    // Tabs are 0 for the latest, 1 for videos and 2 for reels and shorts. Numbers outside are
    // pulled in: -1 becomes 0 and 5 becomes 2.
    _tab = std::clamp(tab, 0, 2);
    _rebuild();
}

// The prefix of _selected decides: an "ig:" story has no videos, a "yt:" story keeps one channel,
// and another key such as "all" passes the full list. The order of _videos is kept, so the first
// result is still the newest and can serve as the spotlight.
QList<_SocialVideo> SocialHubScreen::_filteredVideos() const
{
    if (_selected.startsWith(QLatin1String("ig:")))
        return {};
    if (!_selected.startsWith(QLatin1String("yt:")))
        return _videos;
    QList<_SocialVideo> out;
    // The comparison is exact, capitals included, so a video's channel must be spelled like the
    // row name from which storyKeys makes its key.
    for (const _SocialVideo &video : _videos)
        if (QStringLiteral("yt:") + video.channel == _selected)
            out << video;
    return out;
}

// The mirror of _filteredVideos: a "yt:" story has no posts. An "ig:" story is matched by
// channelKey, which has to equal the row's filterKey, or its name where the row has no filterKey.
QList<_SocialPost> SocialHubScreen::_filteredPosts() const
{
    if (_selected.startsWith(QLatin1String("yt:")))
        return {};
    if (!_selected.startsWith(QLatin1String("ig:")))
        return _posts;
    QList<_SocialPost> out;
    for (const _SocialPost &post : _posts)
        if (QStringLiteral("ig:") + post.channelKey == _selected)
            out << post;
    return out;
}

// The result points into the list behind videoRows(), so it is for immediate use and not to be
// deleted. It is null for a channel name that is not in the table, and callers have to allow for
// that.
const _SocialChannel *SocialHubScreen::_ytChannelOf(const _SocialVideo &video)
{
    for (const _SocialChannel &row : SocialChannels::videoRows())
        if (row.name == video.channel)
            return &row;
    return nullptr;
}

QString SocialHubScreen::videoStoryLabel(const QString &name)
{
    // The spaces are part of what is removed: "Kestovar Physics Academy" becomes "Physics", while
    // "Kestovar Academy" becomes "Academy", since no space is left before that word. If nothing
    // remains, the full name is used so that a story is not left without a caption.
    QString label = name;
    label.remove(QStringLiteral("Kestovar "));
    label.remove(QStringLiteral(" Academy"));
    label = label.trimmed();
    return label.isEmpty() ? name : label;
}

QString SocialHubScreen::imageStoryLabel(const _SocialChannel &row)
{
    // An absent or empty username falls back to the shortened channel name.
    QString label = row.username && !row.username->isEmpty() ? *row.username : videoStoryLabel(row.name);
    // Only the first lower-case match is shortened, its 8 letters giving way to "k.":
    // "kestovarmaths" becomes "k.maths". A label without it stays as it is.
    const qsizetype at = label.indexOf(QStringLiteral("kestovar"));
    if (at >= 0)
        label.replace(at, 8, QStringLiteral("k."));
    return label;
}

// The order is a contract with _story, which tells the kind of a story from its position: "all"
// first, then the video rows, then the image rows, both in table order. The prefixes keep a video
// channel and an image account of the same name apart.
QList<SocialHubScreen::Story> SocialHubScreen::storyKeys()
{
    QList<Story> stories { { QStringLiteral("all"), QStringLiteral("All") } };
    for (const _SocialChannel &row : SocialChannels::videoRows())
        stories.append({ QStringLiteral("yt:") + row.name, videoStoryLabel(row.name) });
    for (const _SocialChannel &row : SocialChannels::imageRows())
        stories.append({ QStringLiteral("ig:") + row.filterKey.value_or(row.name), imageStoryLabel(row) });
    return stories;
}

// Works down through ever larger units, each cut to a whole number, so 119 seconds read as "1 min
// ago". Without a time the text is empty, and callers use that to leave the part out.
QString SocialHubScreen::_ago(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time)
        return {};
    const qint64 seconds = time->toLocalTime().secsTo(now.toLocalTime());
    // This also catches a time slightly ahead of now, for which the difference is negative.
    if (seconds < 60)
        return QStringLiteral("Just now");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" min ago");
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + QStringLiteral(" h ago");
    const qint64 days = hours / 24;
    // This means 24 to 47 full hours, not the calendar day: 30 hours give 30 / 24 = 1 and so
    // "Yesterday".
    if (days == 1)
        return QStringLiteral("Yesterday");
    if (days < 7)
        return QString::number(days) + QStringLiteral(" days ago");
    // Months are counted as 30 days and tested before weeks: 45 days give "1 month ago" and 60
    // give "2 months ago". What reaches the last line is 7 to 29 days, so 13 days read "1 week
    // ago" and 29 read "4 weeks ago".
    if (days >= 30) {
        const qint64 months = days / 30;
        return months == 1 ? QStringLiteral("1 month ago") : QString::number(months) + QStringLiteral(" months ago");
    }
    return QString::number(days / 7) + (days >= 14 ? QStringLiteral(" weeks ago") : QStringLiteral(" week ago"));
}

QString SocialHubScreen::_ago(const std::optional<QDateTime> &time)
{
    return _ago(time, Clock::instance().now());
}

// Turns the raw count text into a short form. A missing count, text that is not a whole number,
// zero and negative counts all give an empty string, so the card leaves the views out.
QString SocialHubScreen::_views(const std::optional<QString> &views)
{
    if (!views)
        return {};
    bool ok = false;
    const qlonglong count = views->toLongLong(&ok);
    if (!ok || count <= 0)
        return {};
    if (count < 1000)
        return QString::number(count) + QStringLiteral(" views");
    // Exact multiples are written without a decimal, others with one: 2000 gives "2K", 1500 gives
    // "1.5K", and 250000 with the larger unit gives "2.5L".
    const auto shortForm = [](qlonglong value, qlonglong unit) {
        return value % unit == 0 ? QString::number(value / unit) : QString::number(double(value) / unit, 'f', 1);
    };
    if (count < 100000)
        return shortForm(count, 1000) + QStringLiteral("K views");
    // From 100000 upwards the unit is the lakh, a hundred thousand, and there is no larger one:
    // 1200000 reads "12L views".
    return shortForm(count, 100000) + QStringLiteral("L views");
}

bool SocialHubScreen::_isNew(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time)
        return false;
    // Whole hours are compared: 86399 seconds give 23 and count as new, 86400 give 24 and do not.
    // A time still ahead of now counts as new.
    return time->toLocalTime().secsTo(now.toLocalTime()) / 3600 < 24;
}

bool SocialHubScreen::_isNew(const std::optional<QDateTime> &time)
{
    return _isNew(time, Clock::instance().now());
}

// Static, so that cards can call it without holding the screen. Surrounding spaces are dropped,
// and an empty or malformed address does nothing.
void SocialHubScreen::open(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (url.isValid())
        ExternalOpener::openUrl(url);
}

void SocialHubScreen::_rebuild()
{
    // Read before the old list is replaced; there is none on the first build, which starts at 0.
    // The value is set again only from the zero timer at the end, because a scroll bar cuts a
    // value to its range and the new list has no full range before it is laid out.
    const int scroll = m_list ? m_list->verticalScrollBar()->value() : 0;
    QPointer<SocialHubScreen> self(this);
    // The callback awaits the whole load, so its task ends when the load does. _loadAll rebuilds
    // the page at once, replacing the list that holds this callback, so nothing captured is used
    // after the wait.
    auto *list = new RefreshList([self]() -> QCoro::Task<> {
        if (self) {
            auto loadAllTask = self->_loadAll();
            co_await std::move(loadAllTask);
        }
    });
    list->setObjectName(QStringLiteral("socialList"));
    list->setMargins(px(16), px(12), px(16), px(24));
    list->setSpacing(px(14));
    // The stories stay on the page during a load. A story tapped then changes _selected and
    // rebuilds the page with the spinner, and the choice applies when the gathering arrives.
    list->addItem(_stories());
    if (_loading) {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(0, px(60), 0, px(60));
        auto *spinner = new Spinner(navyAction, 3, px(36));
        spinner->setObjectName(QStringLiteral("socialLoading"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        list->addItem(holder);
    } else {
        const QList<_SocialVideo> videos = _filteredVideos();
        const QList<_SocialPost> posts = _filteredPosts();
        // The reels tab has no spotlight. The newest video of the selected story is shown here,
        // which is why the "Latest" tab below starts its cards at index 1.
        if (!videos.isEmpty() && _tab != 2)
            list->addItem(_spotlight(videos.first()));
        // selectTab rebuilds the page and so replaces the very control that is reporting the tap.
        // The zero timer lets that control finish first, and self is tested again because the
        // screen may be gone by then.
        list->addItem(new LearnSegment({ QStringLiteral("Latest"), QStringLiteral("Videos"), QStringLiteral("Reels & shorts") },
            _tab, [self](int tab) {
                if (self)
                    QTimer::singleShot(0, self, [self, tab] {
                        if (self)
                            self->selectTab(tab);
                    });
            }));
        // The age is worked out while building and does not advance by itself; it is renewed with
        // the next rebuild.
        if (_updatedAt) {
            auto *line = new QWidget;
            auto *row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(px(6));
            row->addStretch();
            auto *dot = new InfoParts::Box(QColor::fromRgba(0xFF22C55E), 4);
            dot->setCircle(true);
            dot->setFixedSize(px(8), px(8));
            row->addWidget(dot);
            auto *updated = InfoParts::text(QStringLiteral("Updated ") + _ago(_updatedAt),
                homeFont(500, AppColor::textMutedColor(this), 11.5 * InfoParts::s()));
            updated->setObjectName(QStringLiteral("updatedLine"));
            row->addWidget(updated);
            list->addItem(line);
        }
        if (_tab == 0) {
            if (!posts.isEmpty()) {
                list->addItem(_sectionHead(QStringLiteral("Reels & shorts"), [self] {
                    if (self)
                        self->selectTab(2);
                }));
                list->addItem(_reelStrip(posts));
            }
            if (videos.size() > 1) {
                list->addItem(_sectionHead(QStringLiteral("Latest videos"), [self] {
                    if (self)
                        self->selectTab(1);
                }));
                // Index 0 is already the spotlight, and the limit of 7 leaves at most six cards:
                // 10 videos show indices 1 to 6, three videos show 1 and 2.
                for (qsizetype i = 1; i < std::min<qsizetype>(videos.size(), 7); ++i)
                    list->addItem(_videoCard(videos[i]));
            }
            // One kind missing only drops its section; the empty card needs both lists to be
            // empty.
            if (videos.isEmpty() && posts.isEmpty())
                list->addItem(_empty(QStringLiteral("No posts yet"), QStringLiteral("Nothing was published on this account recently.")));
        } else if (_tab == 1) {
            // Unlike the "Latest" tab, this one lists every filtered video, the spotlight's
            // included.
            for (const _SocialVideo &video : videos)
                list->addItem(_videoCard(video));
            if (videos.isEmpty())
                list->addItem(_empty(QStringLiteral("No videos"), QStringLiteral("Pick a YouTube channel above.")));
        } else {
            if (posts.isEmpty())
                list->addItem(_empty(QStringLiteral("No reels yet"), QStringLiteral("Pick an Instagram account above.")));
            else
                list->addItem(_reelGrid(posts));
        }
        // The follow cards come from the channel tables and ignore the selected story and tab, so
        // they also stand below an empty result.
        list->addItem(_sectionHead(QStringLiteral("Follow us")));
        for (const _SocialChannel &row : SocialChannels::videoRows())
            list->addItem(_followCard(row));
        for (const _SocialChannel &row : SocialChannels::imageRows())
            list->addItem(_followCard(row));
    }
    list->addStretch();
    m_list = list;
    setBody(list);
    // The choice of a story or tab keeps the reader where they were.
    QTimer::singleShot(0, list, [list, scroll] { list->verticalScrollBar()->setValue(scroll); });
}

QWidget *SocialHubScreen::_stories()
{
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("storyStrip"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(12));
    const QList<Story> stories = storyKeys();
    // The position goes along with the story because _story chooses ring and picture by it.
    for (int i = 0; i < stories.size(); ++i)
        row->addWidget(_story(stories[i], i));
    row->addStretch();
    auto *scroll = PhoneParts::chipStrip(strip);
    // The app's style sheet fills scroll areas; the strips sit on the screen's own colour.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget "
                                         "{ background: transparent; }"));
    // At scale 1 the circle takes 58 and the gap 4, which leaves 20 of the 82 for the caption.
    scroll->setFixedHeight(px(82));
    return scroll;
}

// The kind of story follows from the index, which must match the order of storyKeys. With two
// video rows, 1 and 2 are video channels, read as rows 0 and 1, and 3 onwards are image accounts.
QWidget *SocialHubScreen::_story(const Story &story, int index)
{
    const bool selected = story.key == _selected;
    const int videoRows = int(SocialChannels::videoRows().size());
    QList<QColor> ring;
    KitIcon glyph;
    QWidget *inner = nullptr;
    const int side = px(58);
    // What the inner circle leaves free is the visible ring: at scale 1 a selected story has 58 -
    // 8 = 50 inside and a ring of 4, the others 52 and a ring of 3.
    const int innerSide = side - px(selected ? 8 : 6);
    if (index == 0) {
        ring = { PhonePalette::brandNight, PhonePalette::brandDusk };
        inner = InfoParts::iconCircle(IconName::bolt, innerSide, { navy }, yellow);
    } else if (index <= videoRows) {
        ring = { red, QColor::fromRgba(0xFFFF6B6B) };
        inner = _channelThumb(SocialChannels::videoRows()[index - 1], innerSide);
    } else {
        ring = imageGradient;
        inner = InfoParts::iconCircle(IconName::photoCamera, innerSide, { AppColor::surfaceColor(this) },
            PhonePalette::instagramPink);
    }
    auto *cell = new QWidget;
    cell->setObjectName(QStringLiteral("story"));
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(px(4));
    auto *circle = new InfoParts::Box(AppColor::borderColor(this), side / 2.0);
    circle->setCircle(true);
    // Only the selected story gets the coloured ring; the rest keep the plain border colour.
    if (selected)
        circle->setGradient(ring);
    circle->setFixedSize(side, side);
    const QString key = story.key;
    QPointer<SocialHubScreen> self(this);
    circle->setAction(
        [self, key] {
            if (self)
                QTimer::singleShot(0, self, [self, key] {
                    if (self)
                        self->selectStory(key);
                });
        },
        story.label);
    // The inner picture is placed by hand instead of by a layout: the parent gives it an owner,
    // the next call lets clicks fall through to the circle, and the move centres it, by (58 - 50)
    // / 2 = 4 when selected.
    inner->setParent(circle);
    inner->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->move((side - innerSide) / 2, (side - innerSide) / 2);
    column->addWidget(circle, 0, Qt::AlignHCenter);
    auto *label = InfoParts::text(story.label,
        homeFont(selected ? 700 : 500, selected ? navy : AppColor::textSecondaryColor(this), 11 * InfoParts::s()));
    label->setAlignment(Qt::AlignHCenter);
    // A common width, wider than the circle, keeps the stories evenly spaced whatever the length
    // of their captions.
    label->setFixedWidth(px(72));
    label->setObjectName(selected ? QStringLiteral("storySelected") : QStringLiteral("storyLabel"));
    column->addWidget(label, 0, Qt::AlignHCenter);
    return cell;
}

// Searches the unfiltered _videos, so the circle keeps its picture whichever story is selected. As
// the list is newest first, the first match is the channel's latest video; without one, as during
// the first load, the placeholder is shown.
QWidget *SocialHubScreen::_channelThumb(const _SocialChannel &row, int size)
{
    // The row is captured by reference, which holds only because the lambda is not used beyond
    // this call.
    const auto placeholder = [&row, size] {
        return InfoParts::iconCircle(IconName::smartDisplay, size, { QColor::fromRgba(0xFFFFFFFF) }, row.accent);
    };
    for (const _SocialVideo &video : _videos) {
        if (video.channel != row.name)
            continue;
        auto *image = homeImage(video.thumbnailUrl(), placeholder());
        image->setFixedSize(size, size);
        image->setMask(QRegion(0, 0, size, size, QRegion::Ellipse));
        return image;
    }
    return placeholder();
}

QWidget *SocialHubScreen::_pill()
{
    auto *pill = new InfoParts::Box(red, 10);
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(px(8), px(4), px(9), px(4));
    row->setSpacing(px(4));
    row->addWidget(InfoParts::icon(IconName::smartDisplay, px(14), Qt::white));
    row->addWidget(InfoParts::text(QStringLiteral("YouTube"), homeFont(700, Qt::white, 11 * InfoParts::s())));
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return pill;
}

QWidget *SocialHubScreen::_spotlight(const _SocialVideo &video)
{
    const double s = InfoParts::s();
    auto *card = tapCard(Qt::transparent, 18, video.title, video.openUrl());
    card->setObjectName(QStringLiteral("spotlight"));
    auto *outer = new QVBoxLayout(card);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new RatioBox(16.0 / 9.0, 18);
    // Set on the box, this covers the layers inside it as well, so a click anywhere on the picture
    // reaches the card.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The order matters: picture, then shade, then the overlay, so that the shade darkens the
    // picture but not the text.
    box->stack(homeImage(video.thumbnailUrl(), new QWidget));
    box->stack(new Shade(0.3));
    auto *overlay = new QWidget;
    auto *column = new QVBoxLayout(overlay);
    column->setContentsMargins(px(12), px(12), px(12), px(12));
    auto *top = new QHBoxLayout;
    top->addWidget(_pill());
    top->addStretch();
    // The badge appears only below 24 hours, so its age text ends at "23 h ago".
    if (_isNew(video.published))
        top->addWidget(badgeBox(QStringLiteral("NEW · ") + _ago(video.published)));
    column->addLayout(top);
    column->addStretch();
    column->addWidget(playButton(px(56)), 0, Qt::AlignHCenter);
    column->addStretch();
    column->addWidget(InfoParts::text(video.title, homeFont(800, Qt::white, 16 * s), 2));
    QString line = video.channel;
    if (const _SocialChannel *row = _ytChannelOf(video))
        line += QStringLiteral(" · ") + row->label;
    column->addWidget(InfoParts::text(line, homeFont(500, QColor(255, 255, 255, 215), 12 * s)));
    box->stack(overlay);
    outer->addWidget(box);
    return card;
}

QWidget *SocialHubScreen::_videoCard(const _SocialVideo &video)
{
    const double s = InfoParts::s();
    auto *card = tapCard(AppColor::surfaceColor(this), 16, video.title, video.openUrl());
    card->setBorder(AppColor::borderColor(this));
    card->setObjectName(QStringLiteral("videoCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, px(12));
    column->setSpacing(px(10));
    auto *box = new RatioBox(16.0 / 9.0, 16);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->stack(homeImage(video.thumbnailUrl(), new QWidget));
    box->stack(playButton(px(46)), Qt::AlignCenter);
    if (_isNew(video.published)) {
        // This wrapper holds the margin that keeps the badge off the rounded corner; the box
        // itself has no margins.
        auto *corner = new QWidget;
        auto *cornerRow = new QVBoxLayout(corner);
        cornerRow->setContentsMargins(px(10), px(10), 0, 0);
        cornerRow->addWidget(badgeBox(QStringLiteral("NEW")), 0, Qt::AlignLeft | Qt::AlignTop);
        box->stack(corner, Qt::AlignLeft | Qt::AlignTop);
    }
    column->addWidget(box);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(px(12), 0, px(12), 0);
    row->setSpacing(px(10));
    const _SocialChannel *channel = _ytChannelOf(video);
    // A video whose channel is not in the table gets the general red in place of an accent.
    row->addWidget(InfoParts::iconCircle(IconName::smartDisplay, px(34), { channel ? channel->accent : red }, Qt::white),
        0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(px(3));
    texts->addWidget(InfoParts::text(video.title, homeFont(700, AppColor::textPrimaryColor(this), 14 * s), 2));
    QStringList meta;
    // Empty parts are left out before joining, so a video without a date reads like "Physics ·
    // 1.5K views" with no doubled separator.
    for (const QString &part : { video.channel, _ago(video.published), _views(video.views) })
        if (!part.isEmpty())
            meta << part;
    auto *metaLine = InfoParts::text(meta.join(QStringLiteral(" · ")), homeFont(500, AppColor::textMutedColor(this), 11.5 * s));
    metaLine->setObjectName(QStringLiteral("videoMeta"));
    texts->addWidget(metaLine);
    row->addLayout(texts, 1);
    row->addWidget(InfoParts::icon(IconName::openInNew, px(18), AppColor::textMutedColor(this)), 0, Qt::AlignTop);
    column->addLayout(row);
    return card;
}

QWidget *SocialHubScreen::_reelStrip(const QList<_SocialPost> &posts)
{
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(8));
    for (const _SocialPost &post : posts) {
        QWidget *tile = _reelTile(post);
        // 118 by 210 is close to 9:16 (118 * 16 / 9 is about 209.8). The strip has the same
        // height, so the tiles fit it exactly.
        tile->setFixedSize(px(118), px(210));
        row->addWidget(tile);
    }
    row->addStretch();
    auto *scroll = PhoneParts::chipStrip(strip);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget "
                                         "{ background: transparent; }"));
    scroll->setObjectName(QStringLiteral("reelStrip"));
    scroll->setFixedHeight(px(210));
    return scroll;
}

QWidget *SocialHubScreen::_reelGrid(const QList<_SocialPost> &posts)
{
    QList<QWidget *> tiles;
    for (const _SocialPost &post : posts)
        tiles << _reelTile(post);
    // Four columns on a wide screen and two otherwise, decided when the grid is built; the tiles
    // keep 9:16.
    auto *grid = new CatalogueGrid(tiles, HomeScale::wide(this) ? 4 : 2, 9.0 / 16.0, px(10), 0);
    grid->setObjectName(QStringLiteral("reelGrid"));
    return grid;
}

QWidget *SocialHubScreen::_reelTile(const _SocialPost &post)
{
    const double s = InfoParts::s();
    auto *tile = tapCard(Qt::transparent, 14, post.title, post.postUrl);
    tile->setObjectName(QStringLiteral("reelTile"));
    auto *stack = new QGridLayout(tile);
    stack->setContentsMargins(0, 0, 0, 0);
    QWidget *picture = _postImage(post);
    // Set on the outermost picture widget, so it also covers an image that _postImage adds later.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(picture, 0, 0);
    stack->addWidget(new Shade(0.45), 0, 0);
    auto *overlay = new QWidget;
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(overlay);
    column->setContentsMargins(px(8), px(8), px(8), px(8));
    auto *top = new QHBoxLayout;
    top->addWidget(InfoParts::iconCircle(IconName::photoCamera, px(22), imageGradient, Qt::white));
    top->addStretch();
    top->addWidget(InfoParts::icon(IconName::playArrow, px(20), Qt::white));
    column->addLayout(top);
    column->addStretch();
    column->addWidget(InfoParts::text(post.title, homeFont(700, Qt::white, 12 * s), 2));
    // A post without a date shows its account here, so the line does not stand empty.
    const QString when = post.published ? _ago(post.published) : post.account;
    auto *whenLine = InfoParts::text(when, homeFont(500, QColor(255, 255, 255, 210), 10.5 * s));
    whenLine->setObjectName(QStringLiteral("reelWhen"));
    column->addWidget(whenLine);
    stack->addWidget(overlay, 0, 0);
    return tile;
}

// With a known picture address the placeholder is simply the image's fallback. Without one, a
// holder is returned at once and the picture is added when the lookup ends. Tiles are made anew by
// each rebuild, so the lookup is asked for again each time.
QWidget *SocialHubScreen::_postImage(const _SocialPost &post)
{
    QColor faded = post.accent;
    faded.setAlphaF(0.55);
    auto *placeholder = new InfoParts::Box(post.accent, 14);
    placeholder->setGradient({ post.accent, faded });
    placeholder->setObjectName(QStringLiteral("postPlaceholder"));
    auto *centre = new QVBoxLayout(placeholder);
    centre->addWidget(InfoParts::icon(IconName::videoLibrary, px(30), QColor(255, 255, 255, 220)), 0, Qt::AlignCenter);
    const QString address = post.thumbnailUrl.trimmed();
    if (!address.isEmpty())
        return homeImage(address, placeholder);
    // The picture is looked up on the post's page; the placeholder stands until it answers.
    auto *holder = new QWidget;
    auto *stack = new QGridLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(placeholder, 0, 0);
    QPointer<QWidget> guard(holder);
    // Everything is passed as a parameter, not captured: the lambda object is gone after this
    // statement, while parameters live on in the coroutine. The layout and the placeholder belong
    // to the holder, so the guard has to be tested before either is used after the wait.
    [](QPointer<QWidget> guard, QString postUrl, QGridLayout *stack, QWidget *placeholder) -> QCoro::Task<> {
        auto loadInstagramThumbnailTask = _SocialFeed::_loadInstagramThumbnail(postUrl);
        const std::optional<QString> found = co_await std::move(loadInstagramThumbnailTask);
        if (!guard || !found || found->isEmpty())
            co_return;
        auto *image = homeImage(*found, new QWidget);
        QPointer<QWidget> shown(placeholder);
        // The placeholder gives way only once the picture is really shown. If loading fails, the
        // image hides itself instead and the placeholder below stays in view.
        QObject::connect(image, &HomeImage::stateChanged, image, [shown, image](HomeImage::State state) {
            if (state == HomeImage::State::shown && shown)
                shown->hide();
            if (state == HomeImage::State::fallback)
                image->hide();
        });
        stack->addWidget(image, 0, 0);
    }(guard, post.postUrl, stack, placeholder);
    return holder;
}

QWidget *SocialHubScreen::_sectionHead(const QString &title, std::function<void()> onSeeAll)
{
    auto *head = new QWidget;
    auto *row = new QHBoxLayout(head);
    row->setContentsMargins(0, px(4), 0, 0);
    row->addWidget(InfoParts::text(title, homeFont(800, AppColor::textPrimaryColor(this), 16 * InfoParts::s())), 1);
    // Without a callback the heading has no link, as with "Follow us".
    if (onSeeAll) {
        auto *link = new InfoParts::Box(Qt::transparent, 8);
        link->setObjectName(QStringLiteral("seeAll"));
        QPointer<SocialHubScreen> self(this);
        link->setAction([self, onSeeAll] {
            // The callback is copied into the timer because it switches tabs, which replaces this
            // heading; with the screen as context it does not run once the screen is gone.
            if (self)
                QTimer::singleShot(0, self, onSeeAll);
        }, QStringLiteral("See all"));
        auto *linkRow = new QHBoxLayout(link);
        linkRow->setContentsMargins(px(6), px(2), px(2), px(2));
        linkRow->addWidget(InfoParts::text(QStringLiteral("See all"), homeFont(700, navyAction, 12.5 * InfoParts::s())));
        row->addWidget(link);
    }
    return head;
}

QWidget *SocialHubScreen::_empty(const QString &title, const QString &message)
{
    auto *card = new LearnEmptyCard(IconName::videoLibrary, title, message);
    card->setObjectName(QStringLiteral("socialEmpty"));
    return card;
}

QWidget *SocialHubScreen::_followCard(const _SocialChannel &row)
{
    const double s = InfoParts::s();
    // The platform decides the icon, its colours, the site's name and the word on the button; the
    // rest comes from the row.
    const bool image = row.platform == _SocialPlatform::instagram;
    auto *card = new LearnCardBox(14);
    card->setObjectName(QStringLiteral("followCard"));
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(px(12), px(10), px(12), px(10));
    line->setSpacing(px(12));
    line->addWidget(image ? InfoParts::iconCircle(IconName::photoCamera, px(40), imageGradient, Qt::white)
                          : InfoParts::iconCircle(IconName::smartDisplay, px(40), { red }, Qt::white));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(px(2));
    texts->addWidget(InfoParts::text(row.name, homeFont(700, AppColor::textPrimaryColor(this), 14 * s)));
    texts->addWidget(InfoParts::text((image ? QStringLiteral("Instagram") : QStringLiteral("YouTube"))
            + QStringLiteral(" · ") + row.handle,
        homeFont(500, AppColor::textMutedColor(this), 11.5 * s)));
    line->addLayout(texts, 1);
    const QString label = image ? QStringLiteral("Follow") : QStringLiteral("Subscribe");
    // Only this button opens the channel; the card around it has no action. The spoken name joins
    // word and channel, so that several "Subscribe" buttons can be told apart.
    auto *button = tapCard(navy, 10, label + QLatin1Char(' ') + row.name, row.url);
    button->setObjectName(QStringLiteral("followButton"));
    auto *buttonRow = new QHBoxLayout(button);
    buttonRow->setContentsMargins(px(14), px(8), px(14), px(8));
    buttonRow->addWidget(InfoParts::text(label, homeFont(700, Qt::white, 12.5 * s)));
    line->addWidget(button);
    return card;
}
