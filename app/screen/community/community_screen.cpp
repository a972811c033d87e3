/*
 * Shows the community feed: a header, a strip of channel chips, a card for joining the selected
 * channel, and the posts. _load fetches channels and posts together, stores them only if both
 * arrive, and _rebuild redraws the page from the stored state. Tapping a chip stores the channel
 * and starts a new load; holding a chip or pressing the card's button goes to _toggleChannel,
 * which joins or leaves and changes the flag in place. Loads may overlap, so each takes a number
 * from m_loadGeneration and only the latest may store its result. Code that runs after a wait
 * checks a QPointer first, as the screen may be gone.
 */
#include "app/screen/community/community_screen.h"

#include "app/screen/community/community_parts.h"
#include "app/screen/community/community_post_detail_screen.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_tap.h"
#include "app/screen/profile/account_widgets.h"
#include "app/services/app_analytics_service.h"
#include "app/services/community_service.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/lazy_column.h"
#include "app/widget/load_failed_state.h"
#include "platform/navigation/navigator.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

using LearnParts::glyph;
using PhoneParts::scaled;
using PhoneParts::withAlpha;

namespace {

const QColor kRed = PhonePalette::error;

// The brand gradient behind the feed's header.
class GradientBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Uses the app bar's own gradient painter, so this header and the bars of other screens look
    // alike.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        LearnAppBar::paintGradient(painter, QRectF(rect()));
    }
};

// The pointer is a by-value parameter so that it lives in the coroutine's frame for the whole
// wait. If the screen is already gone, the task ends at once.
QCoro::Task<> loadOf(QPointer<CommunityScreen> screen)
{
    if (screen) {
        auto loadTask = screen->_load();
        co_await std::move(loadTask);
    }
}

} // namespace

// ---- Feed ----

CommunityScreen::CommunityScreen(QWidget *parent)
    : QWidget(parent)
    , m_headerHolder(new QWidget)
{
    setObjectName(QStringLiteral("communityScreen"));
    auto *frame = new CatalogueFrame;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *headerLayout = new QVBoxLayout(m_headerHolder);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    // The holder stays for the life of the screen, and _rebuildHeader swaps only what is inside
    // it. It sits outside the list, so the header does not scroll away.
    column->addWidget(m_headerHolder);
    QPointer<CommunityScreen> self(this);
    m_list = new RefreshList([self] { return loadOf(self); });
    m_list->setObjectName(QStringLiteral("communityList"));
    m_list->setMargins(scaled(16), scaled(14), scaled(16), scaled(24));
    m_list->setSpacing(scaled(12));
    column->addWidget(m_list, 1);
    frame->setBody(body);

    // Reported once for each screen created, not each time it is shown again.
    AppAnalyticsService::instance().trackScreen(QStringLiteral("Community"));
    // Must come last: _load runs up to its first wait right here and calls _rebuild, which needs
    // the holder's layout and the list to exist.
    auto loading = _load();
}

// Decided on showing rather than in the constructor, because the navigator can contain this screen
// only after it has been created and handed over. The header is rebuilt only when the answer
// changes; without a navigator there is no back button.
void CommunityScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Opened as a screen of its own (the drawer, a notification) rather than as the shell's tab: the
    // header offers the way back, as this window has no system back button.
    const Navigator *navigator = Navigator::instance();
    const bool own = navigator && navigator->contains(this);
    if (own != m_showBack) {
        m_showBack = own;
        _rebuildHeader();
    }
}

// Loads the channels and the posts of the selected channel. While it runs the page shows
// placeholders, but the earlier lists stay in memory and come back if the load fails.
QCoro::Task<> CommunityScreen::_load()
{
    QPointer<CommunityScreen> self(this);
    // With the feed loading as number 1, a tap on a channel starts number 2. When 1 finishes it
    // finds m_loadGeneration at 2 and stops without storing, redrawing or showing a message;
    // m_loading stays raised until 2 lowers it.
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    _rebuild();
    // Both requests start at once; each is awaited to its end before the outcome is judged.
    auto channelsRequest = CommunityService::channels();
    auto postsRequest = CommunityService::posts(m_selectedChannelId);
    QList<CommunityChannel> channels;
    QList<CommunityPost> posts;
    // Each request has its own try block, so a failure of the first does not skip the wait for the
    // second. Only the first failure is kept, which gives one message even when both fail.
    std::optional<QString> failure;
    try {
        channels = co_await std::move(channelsRequest);
    } catch (const std::exception &error) {
        failure = CommunityParts::failureText(error);
    }
    try {
        posts = co_await std::move(postsRequest);
    } catch (const std::exception &error) {
        if (!failure)
            failure = CommunityParts::failureText(error);
    }
    // A load overtaken by a newer one (a quick change of channel) leaves the lists to it.
    if (!self || generation != m_loadGeneration)
        co_return;
    // Both lists are replaced or neither, so the chips and the posts on screen come from the same
    // load. m_loaded then tells _rebuild that there is something to show under a later failure.
    if (!failure) {
        m_channels = channels;
        m_posts = posts;
        m_loaded = true;
    }
    // Assigned on success too, where it is empty and clears the failure of an earlier load.
    m_failure = failure;
    m_loading = false;
    _rebuild();
    if (failure)
        _snack(*failure);
}

// An empty id stands for "All". The choice is stored first because _load reads it when it makes
// its request. Tapping the chip already selected is not filtered out and so reloads the feed.
void CommunityScreen::_selectChannel(std::optional<qint64> channelId)
{
    m_selectedChannelId = channelId;
    _rebuild();
    auto loading = _load();
}

// Leaves a joined channel and joins any other. The lists are not loaded again: one flag changes
// and the page is redrawn. An id that is not in m_channels does nothing.
QCoro::Task<> CommunityScreen::_toggleChannel(qint64 channelId)
{
    QPointer<CommunityScreen> self(this);
    const auto found = std::find_if(
        m_channels.cbegin(), m_channels.cend(), [channelId](const CommunityChannel &c) { return c.id == channelId; });
    if (found == m_channels.cend())
        co_return;
    // Copied before the wait: a load finishing meanwhile may replace m_channels, and found would
    // then point into a list that is gone.
    const bool wasJoined = found->is_joined;
    QString message;
    try {
        auto call = wasJoined ? CommunityService::leave(channelId) : CommunityService::join(channelId);
        message = co_await std::move(call);
    } catch (const std::exception &error) {
        // The flag has not been touched yet, so a failed call has nothing to undo.
        if (self)
            _snack(CommunityParts::failureText(error));
        co_return;
    }
    if (!self)
        co_return;
    // The flag becomes what the reply confirmed, even if a reload replaced the list meanwhile.
    for (CommunityChannel &channel : m_channels) {
        // Set from the remembered state instead of being flipped. If the student joins and a
        // reload already brought the flag as true, !wasJoined is still true, while a flip would
        // turn it back to false.
        if (channel.id == channelId)
            channel.is_joined = !wasJoined;
    }
    _rebuild();
    _snack(message);
}

// Null for "All" and for an id the loaded channels do not contain, such as before the first load.
// The pointer leads into m_channels, so it must not be kept across a load or a wait.
const CommunityChannel *CommunityScreen::_selectedChannel() const
{
    if (!m_selectedChannelId)
        return nullptr;
    for (const CommunityChannel &channel : m_channels) {
        if (channel.id == *m_selectedChannelId)
            return &channel;
    }
    return nullptr;
}

// Counted from the flags each time, so a join or leave shows in the header at the next rebuild
// without a second number to keep in step.
int CommunityScreen::joinedCount() const
{
    return int(std::count_if(
        m_channels.cbegin(), m_channels.cend(), [](const CommunityChannel &c) { return c.is_joined; }));
}

// Only exactly one is singular: "0 posts", "1 post", "2 posts".
QString CommunityScreen::postCountText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" post") + (count == 1 ? QString() : QStringLiteral("s"));
}

void CommunityScreen::_snack(const QString &text)
{
    CommunityParts::snack(text);
}

// Replaces the header inside its holder; _header reads m_showBack and the joined count, so call
// this after either changes.
void CommunityScreen::_rebuildHeader()
{
    QLayout *layout = m_headerHolder->layout();
    // takeAt hands over the layout item but not its widget, so both are disposed of. The widget
    // goes through deleteLater because it may still be handling an event, and it is hidden so that
    // it does not show beside the new header until then.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    layout->addWidget(_header());
}

QWidget *CommunityScreen::_header()
{
    const double s = learnScale();
    auto *header = new GradientBox;
    header->setObjectName(QStringLiteral("communityHeader"));
    auto *row = new QHBoxLayout(header);
    // The back button is 38 wide around an arrow of 22, which leaves 8 on each side. A margin of 8
    // therefore puts the arrow at 16, where the tile starts when there is no button.
    row->setContentsMargins(scaled(m_showBack ? 8 : 16), scaled(14), scaled(16), scaled(16));
    row->setSpacing(scaled(12));
    if (m_showBack) {
        auto *back = new LearnIconButton(IconName::arrowBack, QStringLiteral("Back"), scaled(38), scaled(22));
        back->setObjectName(QStringLiteral("communityBack"));
        connect(back, &QAbstractButton::clicked, this, [] { learnGoBack({}); });
        row->addWidget(back);
    }
    auto *tile = glyph(KitIcon(IconName::group, true), scaled(44), scaled(24), Qt::white);
    tile->setFill(withAlpha(Qt::white, 0.16), 12);
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(scaled(2));
    texts->addWidget(kitLabel(QStringLiteral("Community"), homeFont(700, Qt::white, 20 * s)));
    auto *subtitle = kitLabel(QStringLiteral("Updates, guidance and student discussion"),
        homeFont(500, withAlpha(Qt::white, 0.78), 12 * s));
    // With its width ignored, the subtitle gives way on a narrow screen instead of pushing out the
    // joined pill.
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    // No pill for zero. During a reload the count still comes from the earlier channels, so the
    // pill does not flicker.
    if (const int joined = joinedCount(); joined > 0) {
        auto *pill = new KitPill(QString::number(joined) + QStringLiteral(" joined"), homeFont(700, Qt::white, 11.5 * s),
            withAlpha(Qt::white, 0.16), 999);
        pill->setObjectName(QStringLiteral("communityJoinedPill"));
        pill->setAccessibleName(pill->text());
        pill->setPadding(10 * s, 5 * s);
        row->addWidget(pill, 0, Qt::AlignVCenter);
    }
    return header;
}

// Empties the list and fills it again from the stored state. The order of the checks matters:
// loading comes before failure, since m_failure still holds the previous result while a retry
// runs.
void CommunityScreen::_rebuild()
{
    _rebuildHeader();
    // Both positions are read before the list is emptied. There is no strip on the first call or
    // after the placeholders, and its position then counts as 0.
    const int scroll = m_list->verticalScrollBar()->value();
    const int stripScroll = m_strip ? m_strip->horizontalScrollBar()->value() : 0;
    m_list->clear();
    // The strip was one of the items just cleared, so the pointer must not outlive them;
    // _channelStrip sets it again.
    m_strip = nullptr;
    if (m_loading) {
        _loadingList();
        m_list->addStretch();
        return;
    }
    // A failed load never reads as "0 posts": with nothing loaded yet the page says it failed, and
    // over what an earlier load showed a strip does.
    QPointer<CommunityScreen> guard(this);
    const auto retry = afterClick(this, [guard] {
        if (guard)
            auto loading = guard->_load();
    });
    if (m_failure && !m_loaded) {
        m_list->addItem(new LoadFailedState(QStringLiteral("Could not load the community"), *m_failure, retry));
        m_list->addStretch();
        return;
    }
    if (m_failure)
        m_list->addItem(new PhoneLoadFailedStrip(*m_failure, retry));
    m_list->addItem(new SectionHeader(QStringLiteral("Channels"), postCountText(m_posts.size())));
    m_list->addItem(_channelStrip());
    // No card for "All", nor for a selected channel that is missing from the loaded list.
    if (const CommunityChannel *selected = _selectedChannel())
        m_list->addItem(_selectedChannelJoinCard(*selected));
    if (m_posts.isEmpty()) {
        auto *empty = new LearnEmptyCard(KitIcon(IconName::campaign), QStringLiteral("No posts yet"),
            QStringLiteral("Admin announcements and community posts will appear here."));
        empty->setObjectName(QStringLiteral("communityEmpty"));
        m_list->addItem(empty);
    } else {
        // Posts are made as they come near the view: a long feed costs its screenful.
        QPointer<CommunityScreen> self(this);
        // The row builder runs later, as the student scrolls, so it holds its own list: index and
        // post keep matching even if m_posts is replaced. QList shares its data, so the copy is
        // cheap.
        const QList<CommunityPost> posts = m_posts;
        auto *rows = new LazyColumn(
            [self, posts](int index) -> QWidget * {
                return self && index < posts.size() ? self->_postCard(posts.at(index)) : nullptr;
            },
            m_list->column()->spacing(), 160);
        rows->setObjectName(QStringLiteral("communityPosts"));
        // Given the row count only after the builder is in place, since rows are made by calling
        // it.
        rows->reset(int(posts.size()));
        m_list->addItem(rows);
    }
    m_list->addStretch();
    // The list keeps its place across rebuilds (a join, a failed reload).
    QPointer<QScrollArea> list = m_list;
    // The pointers are guarded because another rebuild may delete these widgets before the delayed
    // restore runs.
    QPointer<QScrollArea> strip = m_strip;
    QPointer<QWidget> selectedChip;
    for (CommunityChannelChip *c : m_strip->findChildren<CommunityChannelChip *>())
        if (c->selected())
            selectedChip = c;
    const auto restore = [list, strip, scroll, stripScroll, selectedChip] {
        if (list)
            list->verticalScrollBar()->setValue(scroll);
        if (strip) {
            // The old position comes first, then the strip moves only as far as the selected chip
            // needs, with 16 pixels to spare at the side.
            strip->horizontalScrollBar()->setValue(stripScroll);
            // The selected chip stays in view.
            if (selectedChip)
                strip->ensureWidgetVisible(selectedChip, 16, 0);
        }
    };
    // Done twice, as the new items may not be laid out yet and a scroll bar limits a value to its
    // current range: with a maximum of 300, a position of 900 lands at 300. The call on the next
    // turn of the event loop sets 900 again once the range has grown. Passing this cancels it if
    // the screen is deleted first.
    restore();
    QTimer::singleShot(0, this, restore);
}

// Builds the row of chips, "All" first and then the channels in their loaded order, and leaves the
// scroll area in m_strip for _rebuild.
QWidget *CommunityScreen::_channelStrip()
{
    auto *row = new QWidget;
    auto *chips = new QHBoxLayout(row);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(scaled(8));
    QPointer<CommunityScreen> self(this);
    // "All" has no count, no joined mark and no long press; it is selected exactly when no channel
    // id is stored.
    auto *all = _channelChip(
        [self] {
            if (self)
                self->_selectChannel(std::nullopt);
        },
        !m_selectedChannelId, QStringLiteral("All"));
    chips->addWidget(all, 0, Qt::AlignVCenter);
    for (const CommunityChannel &channel : std::as_const(m_channels)) {
        // The handlers capture the id and not the channel, whose place in m_channels is lost when
        // a load replaces the list.
        const qint64 id = channel.id;
        chips->addWidget(_channelChip(
                             [self, id] {
                                 if (self)
                                     self->_selectChannel(id);
                             },
                             m_selectedChannelId == id, channel.name, channel.posts_count, channel.is_joined,
                             [self, id] {
                                 if (self)
                                     auto toggling = self->_toggleChannel(id);
                             }),
            0, Qt::AlignVCenter);
    }
    chips->addStretch(1);
    QScrollArea *strip = PhoneParts::chipStrip(row);
    strip->setObjectName(QStringLiteral("communityChannels"));
    // Chips are 34 high before scaling, so 40 leaves 3 above and below them.
    strip->setFixedHeight(scaled(40));
    m_strip = strip;
    return strip;
}

// Takes its arguments in another order than the chip's constructor: the tap and the selection come
// first here.
CommunityChannelChip *CommunityScreen::_channelChip(std::function<void()> onTap, bool selected, const QString &label,
    std::optional<qint64> count, bool joined, std::function<void()> onLongPress)
{
    auto *chip = new CommunityChannelChip(label, count, joined, selected, std::move(onTap), std::move(onLongPress));
    chip->setObjectName(QStringLiteral("communityChip"));
    return chip;
}

// Text, icon and button all follow is_joined and are fixed when the card is built; a toggle shows
// because _toggleChannel rebuilds the page. "Mute" and "Join" share one handler, so "Mute" leaves
// the channel.
QWidget *CommunityScreen::_selectedChannelJoinCard(const CommunityChannel &channel)
{
    const double s = learnScale();
    const bool joined = channel.is_joined;
    auto *card = new LearnCardBox(14);
    card->setObjectName(QStringLiteral("communityJoinCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(scaled(14), scaled(12), scaled(12), scaled(12));
    row->setSpacing(scaled(12));
    row->addWidget(joined ? glyph(KitIcon(IconName::notifications, true), scaled(24), scaled(24), LearnColors::green)
                          : glyph(KitIcon(IconName::notifications), scaled(24), scaled(24), CommunityParts::navyInk(this)));
    row->addWidget(kitLabel(joined ? QStringLiteral("You joined this channel. New posts can notify you.")
                                   : QStringLiteral("Join this channel to follow updates from admin."),
                       homeFont(500, AppColor::textSecondaryColor(), 12.5 * s, 1.4), 3),
        1);
    QPointer<CommunityScreen> self(this);
    const qint64 id = channel.id;
    const auto toggle = [self, id] {
        if (self)
            auto toggling = self->_toggleChannel(id);
    };
    auto *button = joined ? new LearnMiniButton({}, QStringLiteral("Mute"), Qt::transparent, kRed, kRed, scaled(34), toggle)
                          : new LearnMiniButton({}, QStringLiteral("Join"), LearnColors::navy, Qt::white,
                              LearnColors::navy, scaled(34), toggle);
    button->setObjectName(QStringLiteral("communityJoinButton"));
    row->addWidget(button, 0, Qt::AlignVCenter);
    return card;
}

// Four empty cards of fixed height stand in for the posts during every load, not just the first.
void CommunityScreen::_loadingList()
{
    for (int i = 0; i < 4; ++i) {
        auto *placeholder = new LearnCardBox(16);
        placeholder->setObjectName(QStringLiteral("communityPlaceholder"));
        placeholder->setFixedHeight(scaled(128));
        m_list->addItem(placeholder);
    }
}

QWidget *CommunityScreen::_imageFallback()
{
    return learnPlaceholder(IconName::brokenImage, scaled(32), AppColor::textMutedColor());
}

// Builds one feed card; the lazy column calls it when a row is needed, so it should stay cheap and
// must not rely on the other cards existing.
QWidget *CommunityScreen::_postCard(const CommunityPost &post)
{
    const double s = learnScale();
    const qint64 id = post.id;
    // Only the id goes along: the detail screen loads the post itself. It is created only when
    // there is a navigator to receive it; without one the tap does nothing.
    auto *card = new LearnTapCard(16, [id] {
        if (Navigator *navigator = Navigator::instance())
            navigator->push(new CommunityPostDetailScreen(id), QStringLiteral("CommunityPostDetailScreen"));
    });
    card->setObjectName(QStringLiteral("communityPost"));
    card->setAccessibleName(post.title);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *outer = new QVBoxLayout(card);
    outer->setContentsMargins(1, 1, 1, 0);
    outer->setSpacing(0);
    if (!post.image.isEmpty()) {
        auto *picture = new LearnPicture(post.image, _imageFallback(), HomeImageFit::cover, QSize(), 15,
            AppColor::surfaceMutedColor(), AppColor::surfaceColor());
        picture->setObjectName(QStringLiteral("communityPostImage"));
        picture->setProportion(2);
        picture->setTopCornersOnly(true);
        // Lets presses on the picture through to the card, so a tap there opens the post too.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        outer->addWidget(picture);
    }
    auto *column = new QVBoxLayout;
    column->setContentsMargins(scaled(14), scaled(12), scaled(14), scaled(12));
    column->setSpacing(scaled(6));
    column->addWidget(CommunityParts::postTags(post));
    column->addWidget(kitLabel(post.title, homeFont(700, AppColor::textPrimaryColor(), 15 * s), 2));
    // The body is HTML, so the preview goes through _stripHtml, while the detail screen renders
    // the markup.
    column->addWidget(kitLabel(_stripHtml(post.body), homeFont(400, AppColor::textSecondaryColor(), 12.5 * s, 1.45), 2));
    auto *footer = new QHBoxLayout;
    footer->setSpacing(scaled(4));
    const QColor muted = AppColor::textMutedColor();
    const KitTextStyle small = homeFont(500, muted, 11.5 * s);
    footer->addWidget(glyph(IconName::schedule, scaled(16), scaled(14), muted));
    auto *published = kitLabel(post.published_at, small);
    // The date yields its width first, which keeps the comment count and "Read more" visible on a
    // narrow card.
    published->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    footer->addWidget(published, 1);
    footer->addSpacing(scaled(8));
    footer->addWidget(glyph(IconName::chat, scaled(16), scaled(14), muted));
    // The feed shows the count given with the post; the detail screen counts the comments it
    // received.
    footer->addWidget(kitLabel(QString::number(post.comments_count), small));
    footer->addSpacing(scaled(10));
    footer->addWidget(kitLabel(QStringLiteral("Read more"), homeFont(700, CommunityParts::navyInk(this), 12 * s)));
    footer->addWidget(glyph(IconName::chevronRight, scaled(16), scaled(16), CommunityParts::navyInk(this)));
    column->addLayout(footer);
    outer->addLayout(column);
    return card;
}
