/*
 * Shows the community's channels beside the posts of the selected one, and lets the student join
 * or leave a channel, reload and open attachments. A coroutine asks CommunityService and stores
 * the answer or the failure text in members; a rebuild function then makes new widgets from those
 * members and swaps them into a host widget. _rebuild replaces the whole body, while
 * _rebuildChannels and _rebuildPosts replace one list and do nothing while their host is null.
 * After a wait, the page must be known to exist before its members are touched.
 */
#include "desktop_community.h"

#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/widget/load_failed_state.h"
#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/services/community_service.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/rich_text_view.h"
#include "platform/launcher/external_opener.h"
#include "platform/display/plain_tool_tip.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QDebug>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor rowFill(0xF8, 0xF9, 0xFC);
const QColor rowBorder(0xE3, 0xE6, 0xEE);

// A post body: the backend's HTML shown as rich text, as tall as its text. Nothing is fetched for it
// (no images, no style sheets, no local files) and links go only to the browser through the opener.
KitRichTextView *postBody(const QString &html)
{
    auto *body = new KitRichTextView(QStringLiteral("body { color: #3A4057; line-height: 150%; } a { color: #31328F; }"
                                                    "p { margin-top: 0px; margin-bottom: 8px; }"),
        [](const QUrl &url) { ExternalOpener::openUrl(url); }, Qt::TextBrowserInteraction);
    body->setObjectName(QStringLiteral("communityPostBody"));
    QFont font = DesktopText::body().font();
    font.setPixelSize(14);
    body->document()->setDefaultFont(font);
    body->setHtml(html);
    // Taken from the document after setHtml, so a screen reader gets the words of the post without
    // its tags.
    body->setAccessibleName(body->document()->toPlainText());
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    return body;
}

// A channel row: tinted and outlined in brand when selected; a press selects it. A button, so a
// screen reader's activation opens the channel rather than reaching the join toggle inside it.
class ChannelRow : public QAbstractButton
{
public:
    ChannelRow(bool selected, std::function<void()> onPress)
        : m_selected(selected)
        , m_onPress(std::move(onPress))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (m_onPress)
                m_onPress();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor fill = m_selected ? QColor::fromRgba(DesktopColors::brandTint) : rowFill;
        const QColor border = m_selected ? QColor::fromRgba(DesktopColors::brand) : rowBorder;
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        // A 1 px pen is centred on its path, so the rectangle is pulled in by half a pixel: on a
        // row 100 px wide the left stroke covers 0 to 1 and the right one 99 to 100. Without the
        // inset, half of the stroke would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Enter opens the channel as Space does.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            click();
        else
            QAbstractButton::keyPressEvent(event);
    }

private:
    // Fixed for the life of the row: a new selection shows because _rebuildChannels builds new
    // rows.
    bool m_selected;
    std::function<void()> m_onPress;
};

// The "Pinned" pill of a post.
class PinnedPill : public QWidget
{
public:
    PinnedPill()
    {
        setObjectName(QStringLiteral("communityPinned"));
        setAccessibleName(QStringLiteral("Pinned"));
        const QFontMetrics metrics(font());
        // Measured with the font that paintEvent draws with, plus 10 px on each side: a 44 px word
        // gives a 64 px pill. The height of 24 is twice the corner radius used there, which makes
        // the ends half circles.
        setFixedSize(QFontMetrics(pillFont()).horizontalAdvance(QStringLiteral("Pinned")) + 20, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(DesktopColors::withOpacity(DesktopColors::accentYellow, 0.32));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        painter.setFont(pillFont());
        painter.setPen(QColor::fromRgba(DesktopColors::brand));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Pinned"));
    }

private:
    static QFont pillFont() { return DesktopText::small().withWeight(700).withSize(12).font(); }
};

// Takes a layout that has no parent yet: setLayout hands it to the card and makes the widgets
// already in it children of the card.
QWidget *panelCard(QLayout *content)
{
    auto *card = new DesktopDecoratedBox(_cardDecoration());
    card->setLayout(content);
    content->setContentsMargins(20, 20, 20, 20);
    return card;
}

QWidget *centredText(const QString &text)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->addStretch();
    auto *label
        = new KitLabel(text, DesktopText::bodyStrong().withColor(QColor::fromRgba(DesktopColors::mutedText)));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch();
    return box;
}

// Swaps a panel's scrolling list, keeping how far it was scrolled.
QWidget *swapKeepingScroll(QWidget *host, QWidget *current, QWidget *fresh)
{
    int scrolled = 0;
    // Read before the swap, while the old list is at hand. Null or a plain widget, such as the
    // empty-list text, fails the cast and leaves the offset at 0.
    if (auto *scroll = qobject_cast<QScrollArea *>(current))
        scrolled = scroll->verticalScrollBar()->value();
    QWidget *result = swapLayoutChild(host, current, fresh);
    if (auto *scroll = qobject_cast<QScrollArea *>(fresh)) {
        // A scroll bar clamps its value to its range, which follows the size of the content, so
        // the new list is sized first or the offset could be cut to 0. With a saved offset of 300
        // and a new maximum of 120, the list ends at 120.
        scroll->widget()->adjustSize();
        scroll->verticalScrollBar()->setValue(scrolled);
    }
    return result;
}

QWidget *hostWidget()
{
    auto *host = new QWidget;
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    return host;
}

} // namespace

KitDecoration _cardDecoration()
{
    KitDecoration decoration;
    decoration.fill = Qt::white;
    decoration.radius = 16;
    // fromRgba reads the alpha from the top byte, so the leading FF is needed for an opaque line;
    // the rest is the same colour as rowBorder.
    decoration.borderColor = QColor::fromRgba(0xFFE3E6EE);
    decoration.borderWidth = 1;
    // The alpha works out as qRound(10.2), which is 10 of 255.
    decoration.shadow = { KitShadowLayer { QColor(0, 0, 0, qRound(0.04 * 255)), QPointF(0, 10), 18 } };
    return decoration;
}

DesktopCommunityPage::DesktopCommunityPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("desktopCommunityPage"));
    auto *content = new QWidget;
    auto *column = desktopPageColumn(content);
    m_bodyHost = hostWidget();
    column->addWidget(m_bodyHost, 1);
    desktopPageScope(this, content);
    _rebuild();
    // Not awaited: a QCoro task starts at once and runs on after its handle is dropped.
    _load();
}

// Only a CommunityServiceError gets the prefix: its message "offline" reads "Exception: offline",
// while the text of another exception is passed on unchanged. Casting the pointer gives null on a
// mismatch, where casting the reference would throw.
QString DesktopCommunityPage::failureText(const std::exception &error)
{
    const QString text = QString::fromUtf8(error.what());
    if (dynamic_cast<const CommunityServiceError *>(&error))
        return QStringLiteral("Exception: ") + text;
    return text;
}

// Loads the channels and then the posts of the selected one. m_loading stays set across both
// waits, so the page shows one spinner, and the _rebuildPosts calls made by _loadPosts find no
// host and return; the last _rebuild draws both panels from the stored results. When the channels
// fail, the posts are not requested.
QCoro::Task<> DesktopCommunityPage::_load()
{
    // The coroutine can outlive the page, so self is tested after a wait before members are used
    // again.
    QPointer<DesktopCommunityPage> self(this);
    m_loading = true;
    _rebuild();
    bool loaded = false;
    try {
        auto request = CommunityService::channels();
        QList<CommunityChannel> channels = co_await std::move(request);
        if (!self)
            co_return;
        m_channels = std::move(channels);
        // A reload keeps the channel the student chose while it is still listed.
        const bool stillListed = m_selected
            && std::any_of(m_channels.cbegin(), m_channels.cend(),
                [id = *m_selected](const CommunityChannel &channel) { return channel.id == id; });
        // With channel 7 selected and a new list of 3 and 5, the selection moves to 3; an empty
        // list leaves none. This must be settled before _loadPosts, which asks for the posts of
        // m_selected.
        if (!stillListed)
            m_selected = m_channels.isEmpty() ? std::nullopt : std::optional<qint64>(m_channels.first().id);
        m_channelsFailure.reset();
        loaded = true;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        desktopSnack(QStringLiteral("Community unavailable"), failureText(error));
        // The channels of an earlier load stay; with none, the page says it could not load them.
        m_channelsFailure = QString::fromUtf8(error.what());
    }
    if (loaded) {
        auto loadPostsTask = _loadPosts();
        co_await std::move(loadPostsTask);
        if (!self)
            co_return;
    }
    m_loading = false;
    _rebuild();
}

// Loads the posts of the channel that is selected when the call is made. Calls can overlap, as
// when two channels are pressed in quick succession, and only the latest may write its result.
QCoro::Task<> DesktopCommunityPage::_loadPosts()
{
    QPointer<DesktopCommunityPage> self(this);
    // If channel 3 is pressed as generation 4 and channel 5 as generation 5, the reply for 3 finds
    // 5 in the member and is dropped, whichever reply comes first.
    const quint64 generation = ++m_postsGeneration;
    // A copy, because m_selected may change during the wait and the result belongs to the channel
    // that was asked for.
    const std::optional<qint64> channel = m_selected;
    m_postsLoading = true;
    _rebuildPosts();
    QList<CommunityPost> posts;
    std::optional<QString> failure;
    try {
        auto request = CommunityService::posts(channel);
        posts = co_await std::move(request);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[DesktopCommunity] posts not loaded:" << error.what();
        failure = QString::fromUtf8(error.what());
    }
    // An overtaken call leaves m_postsLoading alone; the newer call clears it.
    if (!self || generation != m_postsGeneration)
        co_return;
    // A failure never reads as "No posts found": the posts of this channel shown before stay under a
    // strip, or the panel says the posts could not be loaded.
    m_postsFailure = failure;
    // After a failure the local list is empty, so assigning it clears m_posts. With posts of
    // channel 3 held, a failed refresh of 3 keeps them, while a failed load of 5 clears them, so
    // they never appear under the wrong channel. m_postsChannel must still hold the old channel
    // here and is updated afterwards.
    if (!failure || m_postsChannel != channel)
        m_posts = std::move(posts);
    m_postsChannel = channel;
    m_postsLoading = false;
    _rebuildPosts();
}

// Rebuilds the channel rows before the request, so the new selection shows without waiting for the
// posts. Pressing the selected channel again reloads its posts.
QCoro::Task<> DesktopCommunityPage::_select(qint64 channelId)
{
    m_selected = channelId;
    _rebuildChannels();
    auto loadPostsTask = _loadPosts();
    co_await std::move(loadPostsTask);
}

QCoro::Task<> DesktopCommunityPage::_toggleJoin(qint64 channelId)
{
    QPointer<DesktopCommunityPage> self(this);
    bool joined = false;
    // The stored flag decides between leaving and joining; an id that is not listed counts as not
    // joined.
    for (const CommunityChannel &channel : std::as_const(m_channels)) {
        if (channel.id == channelId)
            joined = channel.is_joined;
    }
    try {
        auto request = joined ? CommunityService::leave(channelId) : CommunityService::join(channelId);
        const QString message = co_await std::move(request);
        if (self) {
            // Changed only after the service call succeeded, so a failure leaves the row as it
            // was. The channel is looked up again by id because a reload may have replaced the
            // list during the wait.
            for (CommunityChannel &channel : m_channels) {
                if (channel.id == channelId)
                    channel.is_joined = !joined;
            }
            _rebuildChannels();
        }
        desktopSnack(QStringLiteral("Community"), message);
    } catch (const std::exception &error) {
        desktopSnack(QStringLiteral("Community"), failureText(error));
    }
}

void DesktopCommunityPage::_openAttachment(const QString &address)
{
    // Tolerant mode corrects small mistakes in an address, such as a stray percent sign. A blank
    // or still invalid address is ignored without a notice.
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || address.trimmed().isEmpty())
        return;
    // Only web addresses leave the app.
    ExternalOpener::openUrl(url);
}

void DesktopCommunityPage::_rebuild()
{
    // These point into the body about to be replaced. Clearing them makes _rebuildChannels and
    // _rebuildPosts return early while the spinner or the failure panel is up; _channelsPanel and
    // _postsPanel set the hosts again.
    m_channelsHost = nullptr;
    m_channelsBody = nullptr;
    m_postsHost = nullptr;
    m_postsBody = nullptr;
    QWidget *fresh = nullptr;
    if (m_loading) {
        fresh = desktopCentredSpinner();
        fresh->setObjectName(QStringLiteral("communityLoading"));
    } else if (m_channelsFailure && m_channels.isEmpty()) {
        fresh = new QWidget;
        auto *column = new QVBoxLayout(fresh);
        column->setContentsMargins(24, 24, 24, 24);
        column->addWidget(new ShellPage::LoadFailedPanel(QStringLiteral("Could not load the community"),
            *m_channelsFailure, afterClick(this, [this] { _load(); })));
        column->addStretch();
    } else {
        fresh = new QWidget;
        auto *outer = new QVBoxLayout(fresh);
        outer->setContentsMargins(24, 24, 24, 24);
        outer->setSpacing(14);
        if (m_channelsFailure)
            outer->addWidget(new ShellPage::LoadFailedStrip(*m_channelsFailure, afterClick(this, [this] { _load(); })));
        auto *row = new QHBoxLayout;
        row->setSpacing(18);
        row->addWidget(_channelsPanel());
        row->addWidget(_postsPanel(), 1);
        outer->addLayout(row, 1);
    }
    m_body = swapLayoutChild(m_bodyHost, m_body, fresh);
}

QWidget *DesktopCommunityPage::_channelsPanel()
{
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(new KitLabel(QStringLiteral("Community"), DesktopText::sectionTitle().withSize(20)));
    column->addSpacing(4);
    auto *lead = new KitLabel(QStringLiteral("Join channels and follow academy updates."), DesktopText::small());
    lead->setMaxLines(2);
    lead->setSizePolicy(ShellPage::wrappingPolicy());
    column->addWidget(lead);
    column->addSpacing(16);
    // Set before _rebuildChannels runs below, which would otherwise return early and leave the
    // panel empty.
    m_channelsHost = hostWidget();
    column->addWidget(m_channelsHost, 1);
    auto *card = panelCard(column);
    card->setObjectName(QStringLiteral("communityChannels"));
    card->setFixedWidth(330);
    _rebuildChannels();
    return card;
}

void DesktopCommunityPage::_rebuildChannels()
{
    if (!m_channelsHost)
        return;
    QWidget *fresh = nullptr;
    if (m_channels.isEmpty()) {
        fresh = centredText(QStringLiteral("No channels found"));
    } else {
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 4, 0);
        column->setSpacing(10);
        for (const CommunityChannel &channel : std::as_const(m_channels))
            column->addWidget(_channelRow(channel));
        column->addStretch();
        auto *scroll = desktopColumnScroll(list);
        scroll->setObjectName(QStringLiteral("communityChannelList"));
        fresh = scroll;
    }
    // Selecting or joining a channel rebuilds the rows, so without the carried offset the list
    // would jump back to its top.
    m_channelsBody = swapKeepingScroll(m_channelsHost, m_channelsBody, fresh);
}

QWidget *DesktopCommunityPage::_channelRow(const CommunityChannel &channel)
{
    // The handlers capture this copy, not the channel, which is a reference into a list that a
    // reload replaces.
    const qint64 id = channel.id;
    const bool selected = m_selected && *m_selected == id;
    auto *row = new ChannelRow(selected, [this, id] { _select(id); });
    row->setObjectName(QStringLiteral("communityChannel"));
    row->setAccessibleName(channel.name);
    row->setAccessibleDescription(QStringLiteral("Opens the channel's posts"));
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(14, 10, 8, 12);
    column->setSpacing(4);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    auto *name = new KitLabel(channel.name, DesktopText::bodyStrong().withWeight(700));
    // With its width hint ignored, a long name cannot widen the row; the stretch of 1 gives it the
    // space the join button leaves.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    first->addWidget(name, 1);
    auto *join = new QToolButton;
    join->setObjectName(QStringLiteral("communityJoin"));
    const QString tip = channel.is_joined ? QStringLiteral("Joined") : QStringLiteral("Join");
    const KitIcon glyph = channel.is_joined ? KitIcon(IconName::checkCircle, true) : KitIcon(IconName::addCircle);
    const QColor colour = channel.is_joined ? QColor::fromRgba(DesktopColors::brand) : QColor(0x8A, 0x90, 0xA2);
    join->setIcon(glyph.toQIcon(colour, 22));
    join->setIconSize(QSize(22, 22));
    join->setFixedSize(34, 34);
    join->setAutoRaise(true);
    join->setCursor(Qt::PointingHandCursor);
    setPlainToolTip(join, tip);
    // Named by what a press does, so a screen reader never mutes a channel it meant to open.
    join->setAccessibleName((channel.is_joined ? QStringLiteral("Leave ") : QStringLiteral("Join ")) + channel.name);
    join->setAccessibleDescription(channel.is_joined ? QStringLiteral("Joined") : QStringLiteral("Not joined"));
    join->setProperty("joined", channel.is_joined);
    // The tool button takes the mouse press itself, so joining does not also select the row.
    connect(join, &QToolButton::clicked, this, [this, id] { _toggleJoin(id); });
    first->addWidget(join, 0, Qt::AlignTop);
    column->addLayout(first);
    if (!channel.description.isEmpty()) {
        auto *description = new KitLabel(channel.description, DesktopText::small());
        description->setMaxLines(2);
        description->setSizePolicy(ShellPage::wrappingPolicy());
        column->addWidget(description);
    }
    auto *counts = new KitLabel(QString::number(channel.posts_count) + QStringLiteral(" posts • ")
            + QString::number(channel.members_count) + QStringLiteral(" members"),
        DesktopText::small().withSize(12).withWeight(600));
    column->addWidget(counts);
    return row;
}

QWidget *DesktopCommunityPage::_postsPanel()
{
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->addWidget(new KitLabel(QStringLiteral("Posts"), DesktopText::sectionTitle().withSize(20)), 1);
    auto *refresh = desktopHeaderButton(IconName::refresh, QStringLiteral("Refresh"));
    refresh->setObjectName(QStringLiteral("communityRefresh"));
    // Reloads the posts alone; the channel list and its counts stay as they are.
    connect(refresh, &QToolButton::clicked, this, [this] { _loadPosts(); });
    head->addWidget(refresh);
    column->addLayout(head);
    column->addSpacing(14);
    m_postsHost = hostWidget();
    column->addWidget(m_postsHost, 1);
    auto *card = panelCard(column);
    card->setObjectName(QStringLiteral("communityPosts"));
    _rebuildPosts();
    return card;
}

// The order of the cases matters: the spinner comes first, so posts held from before are hidden
// during a load, and an empty list is reported as a failure before it can be taken for a channel
// without posts.
void DesktopCommunityPage::_rebuildPosts()
{
    if (!m_postsHost)
        return;
    QWidget *fresh = nullptr;
    if (m_postsLoading) {
        fresh = desktopCentredSpinner();
        fresh->setObjectName(QStringLiteral("communityPostsLoading"));
    } else if (m_posts.isEmpty() && m_postsFailure) {
        // Its Retry loads the channels again too: a list that failed beside it comes back with it.
        fresh = new ShellPage::LoadFailedPanel(QStringLiteral("Could not load the posts"), *m_postsFailure,
            afterClick(this, [this] { _load(); }));
    } else if (m_posts.isEmpty()) {
        fresh = centredText(QStringLiteral("No posts found"));
    } else {
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 6, 0);
        column->setSpacing(14);
        // Posts are at hand here, so the failure belongs to a later load of the same channel;
        // _loadPosts clears the list when another channel fails.
        if (m_postsFailure)
            column->addWidget(new ShellPage::LoadFailedStrip(*m_postsFailure, afterClick(this, [this] { _load(); })));
        for (const CommunityPost &post : std::as_const(m_posts))
            column->addWidget(_postCard(post));
        column->addStretch();
        auto *scroll = desktopColumnScroll(list);
        scroll->setObjectName(QStringLiteral("communityPostList"));
        fresh = scroll;
    }
    // A new list starts at its top.
    m_postsBody = swapLayoutChild(m_postsHost, m_postsBody, fresh);
}

QWidget *DesktopCommunityPage::_postCard(const CommunityPost &post)
{
    KitDecoration look;
    look.fill = rowFill;
    look.radius = 12;
    look.borderColor = rowBorder;
    look.borderWidth = 1;
    auto *card = new DesktopDecoratedBox(look);
    card->setObjectName(QStringLiteral("communityPost"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(6);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    if (post.is_pinned)
        first->addWidget(new PinnedPill, 0, Qt::AlignVCenter);
    auto *title = new KitLabel(post.title, DesktopText::cardTitle().withWeight(700));
    title->setMaxLines(3);
    title->setSizePolicy(ShellPage::wrappingPolicy());
    first->addWidget(title, 1);
    column->addLayout(first);
    column->addWidget(new KitLabel(
        post.channel_name + QStringLiteral(" • ") + post.published_at, DesktopText::small().withSize(12)));
    column->addSpacing(4);
    column->addWidget(postBody(post.body));
    if (!post.attachment.isEmpty()) {
        // The click handler keeps its own copy, since the post may be gone from m_posts by the
        // time of the press.
        const QString address = post.attachment;
        auto *open = DesktopButtons::make(QStringLiteral("Open attachment"), DesktopButtons::small(false));
        open->setObjectName(QStringLiteral("communityAttachment"));
        open->setIcon(KitIcon(IconName::attachFile).toQIcon(QColor::fromRgba(DesktopColors::brand), 16));
        connect(open, &QPushButton::clicked, this, [address] { _openAttachment(address); });
        auto *row = new QHBoxLayout;
        row->addWidget(open);
        row->addStretch();
        column->addSpacing(4);
        column->addLayout(row);
    }
    return card;
}
