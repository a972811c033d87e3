/*
 * Shows one community post with its comments and lets the student send a new one. The constructor
 * draws the spinner and starts _load, which fetches the post by its id and ends in _rebuild.
 * _rebuild picks the page from m_loading, m_post and m_failure, in that order of use: spinner,
 * failed load, missing post, or the post itself with a composer as footer. The draft lives in
 * m_text, which belongs to the screen rather than to the composer, and _submitComment reads it
 * from there. Loads and sends can outlast the screen, so after each wait they check a QPointer
 * before touching a member.
 */
#include "app/screen/community/community_post_detail_screen.h"

#include "app/screen/community/community_parts.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_tap.h"
#include "app/screen/profile/account_chat_widgets.h"
#include "app/screen/profile/account_list_widgets.h"
#include "app/screen/profile/account_widgets.h"
#include "app/services/community_service.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/rich_text_view.h"
#include "app/widget/load_failed_state.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

using LearnParts::glyph;
using PhoneParts::scaled;

namespace {

const QColor kIndigoTint = PhonePalette::brandTint;
const QColor kRed = PhonePalette::error;
const QColor kRedTint = PhonePalette::errorTint;

// A comment's bubble on the muted surface, its top-left corner tighter than the others (it points at
// the avatar).
class CommentBubble : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Walks clockwise from the top left; each curve uses the true corner as its control point and
    // so bends towards it. The radius is 14 at three corners and 4 at the top left, before
    // scaling. The colour is looked up at each paint, not stored.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        const qreal big = scaled(14);
        const qreal small = scaled(4);
        QPainterPath path;
        path.moveTo(box.left() + small, box.top());
        path.lineTo(box.right() - big, box.top());
        path.quadTo(box.topRight(), QPointF(box.right(), box.top() + big));
        path.lineTo(box.right(), box.bottom() - big);
        path.quadTo(box.bottomRight(), QPointF(box.right() - big, box.bottom()));
        path.lineTo(box.left() + big, box.bottom());
        path.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - big));
        path.lineTo(box.left(), box.top() + small);
        path.quadTo(box.topLeft(), QPointF(box.left() + small, box.top()));
        painter.fillPath(path, AppColor::surfaceMutedColor(this));
    }
};

// A free function that takes the pointer by value: parameters are kept in the coroutine's own
// frame across waits, while the captures of a lambda coroutine would die with the lambda. The task
// ends when the load does, or at once if the screen is gone.
QCoro::Task<> loadOf(QPointer<CommunityPostDetailScreen> screen)
{
    if (screen) {
        auto loadTask = screen->_load();
        co_await std::move(loadTask);
    }
}

} // namespace

CommunityPostDetailScreen::CommunityPostDetailScreen(qint64 id, QWidget *parent)
    : QWidget(parent)
    , postId(id)
    , m_text(new QTextDocument(this))
    , m_frame(new CatalogueFrame(this))
{
    setObjectName(QStringLiteral("communityPostDetailScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    m_frame->setAppBar(new LearnAppBar(QStringLiteral("Community")));
    // m_loading is true from the start, so the first _load skips its own spinner branch; this call
    // is what draws it.
    _rebuild();
    // The task starts running at once and goes on after this variable is gone, so nothing has to
    // hold it.
    auto loading = _load();
}

// Fetches the post and redraws. On failure m_post is left as it was, so a post loaded earlier
// stays readable under a failure strip.
QCoro::Task<> CommunityPostDetailScreen::_load()
{
    // The loading flag is raised only without a post: a refresh keeps the post on screen until the reply.
    QPointer<CommunityPostDetailScreen> self(this);
    if (!m_post && !m_loading) {
        m_loading = true;
        _rebuild();
    }
    try {
        auto request = CommunityService::postDetail(postId);
        CommunityPost post = co_await std::move(request);
        // The screen may have been closed during the wait; from here on its members exist only if
        // the pointer still holds.
        if (!self)
            co_return;
        m_post = std::move(post);
        m_failure.reset();
        m_loading = false;
        _rebuild();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // The backend's own refusal means the post is gone; anything else is a load that failed.
        const bool refused = dynamic_cast<const CommunityServiceError *>(&error)
            && !dynamic_cast<const CommunityLoadError *>(&error);
        // A refusal leaves m_failure empty, which without a post leads _rebuild to "Post not
        // found" instead of the page with a retry. A CommunityLoadError counts as a failed load
        // even when it is also a CommunityServiceError. The snack bar shows the text in both
        // cases.
        m_failure = refused ? std::nullopt : std::optional<QString>(CommunityParts::failureText(error));
        m_loading = false;
        _rebuild();
        CommunityParts::snack(CommunityParts::failureText(error));
    }
}

// Sends the trimmed draft. The post on screen is not changed or reloaded afterwards; only the
// reply's message is shown.
QCoro::Task<> CommunityPostDetailScreen::_submitComment()
{
    const QString text = m_text->toPlainText().trimmed();
    // Nothing is sent for a blank draft, without a post, or while an earlier send is still on its
    // way; the last keeps a double tap from sending the comment twice.
    if (text.isEmpty() || m_sending || !m_post)
        co_return;
    QPointer<CommunityPostDetailScreen> self(this);
    // Raised before the first wait, so that a second call already meets the guard above.
    _setSending(true);
    try {
        auto call = CommunityService::comment(m_post->id, text);
        const QString message = co_await std::move(call);
        if (self) {
            // Only the sent text goes: anything typed meanwhile stays in the box.
            if (m_text->toPlainText().trimmed() == text)
                m_text->clear();
            CommunityParts::snack(message);
        }
    } catch (const std::exception &error) {
        // The text stays in the box for another try.
        if (self)
            CommunityParts::snack(CommunityParts::failureText(error));
    }
    // Reached after success and failure alike, as both branches end without returning; otherwise a
    // failed send would block the next one.
    if (self)
        _setSending(false);
}

// The flag is kept in the screen as well as in the composer: a composer made during a send
// receives m_sending when it is built.
void CommunityPostDetailScreen::_setSending(bool sending)
{
    m_sending = sending;
    if (m_composer)
        m_composer->setSending(sending);
}

// Redraws the whole screen from the current state. The checks run from the least to the most
// complete state, and everything after the third return may rely on m_post being set.
void CommunityPostDetailScreen::_rebuild()
{
    const QString channel = m_post ? m_post->channel_name.trimmed() : QString();
    // The bar's channel is remembered in a dynamic property, so the bar is replaced only when the
    // channel changes. The constructor's bar has no such property, which reads as an empty text
    // and matches the empty channel while there is no post.
    const QString shownSubtitle = m_frame->appBar() ? m_frame->appBar()->property("subtitle").toString() : QString();
    if (!m_frame->appBar() || shownSubtitle != channel) {
        auto *bar = new LearnAppBar(QStringLiteral("Community"),
            channel.isEmpty() ? std::nullopt : std::optional<QString>(channel));
        bar->setProperty("subtitle", channel);
        m_frame->setAppBar(bar);
    }
    if (m_loading) {
        // Forgotten whenever another body takes the list's place; the next post then gets a new
        // list. The footer needs no clearing here: a composer exists only with a post, and loading
        // is raised only without one.
        m_list = nullptr;
        m_frame->setBody(CatalogueParts::centredSpinner());
        return;
    }
    QPointer<CommunityPostDetailScreen> self(this);
    // Shared by the failure page and the strip above an older post; either way it starts a plain
    // _load.
    const auto retry = afterClick(this, [self] {
        if (self)
            auto loading = self->_load();
    });
    if (!m_post && m_failure) {
        m_list = nullptr;
        m_frame->setBody(LoadFailedState::asBody(QStringLiteral("Could not load the post"), *m_failure, retry));
        m_frame->setFooter(nullptr);
        m_composer = nullptr;
        return;
    }
    if (!m_post) {
        // No pull-to-refresh here: the student leaves and opens the post again.
        m_list = nullptr;
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(scaled(16), scaled(16), scaled(16), scaled(16));
        auto *empty = new LearnEmptyCard(KitIcon(IconName::article), QStringLiteral("Post not found"),
            QStringLiteral("This community post is no longer available."));
        empty->setObjectName(QStringLiteral("communityPostMissing"));
        column->addWidget(empty);
        column->addStretch(1);
        m_frame->setBody(holder);
        m_frame->setFooter(nullptr);
        m_composer = nullptr;
        return;
    }
    int scroll = 0;
    // The list is made once and then refilled. Its position is read before it is emptied and set
    // again after the new items are in; a new list starts at 0.
    if (!m_list) {
        m_list = new RefreshList([self] { return loadOf(self); });
        m_list->setObjectName(QStringLiteral("communityPostList"));
        m_list->setMargins(scaled(16), scaled(14), scaled(16), scaled(20));
        m_list->setSpacing(scaled(12));
        m_frame->setBody(m_list);
    } else {
        scroll = m_list->verticalScrollBar()->value();
        m_list->clear();
    }
    // A failure together with a post means that a refresh failed: the strip goes above the older
    // content.
    if (m_failure)
        m_list->addItem(new PhoneLoadFailedStrip(*m_failure, retry));
    m_list->addItem(_postBody(*m_post));
    m_list->addItem(_comments(*m_post));
    m_list->addStretch();
    m_list->verticalScrollBar()->setValue(scroll);

    // The composer is made once and survives later rebuilds, so a refresh does not disturb someone
    // typing. It is taken away only when a reload says that comments are closed; the draft in
    // m_text remains and is there if they open again.
    if (m_post->allow_comments && !m_composer) {
        m_composer = new ChatComposer(
            m_text, QStringLiteral("Write a comment\u2026"),
            [self] {
                if (self)
                    auto sending = self->_submitComment();
            },
            {}, m_sending, false, {}, 1, 3);
        m_composer->setObjectName(QStringLiteral("communityComposer"));
        m_frame->setFooter(m_composer);
    } else if (!m_post->allow_comments && m_composer) {
        m_frame->setFooter(nullptr);
        m_composer = nullptr;
    }
}

// Builds the card from top to bottom: picture, tags, title, time, text, attachment. Picture and
// attachment are left out when their address is empty. The card has no parent until the list takes
// it.
QWidget *CommunityPostDetailScreen::_postBody(const CommunityPost &post)
{
    const double s = learnScale();
    auto *card = new LearnCardBox(16);
    card->setObjectName(QStringLiteral("communityPostBody"));
    auto *outer = new QVBoxLayout(card);
    // One pixel is left free at the left, top and right, so the picture does not cover the card's
    // edge.
    outer->setContentsMargins(1, 1, 1, 0);
    outer->setSpacing(0);
    if (!post.image.isEmpty()) {
        const QColor ground = AppColor::softTint(this, LearnColors::navyAction, 0.22);
        auto *picture = new LearnPicture(post.image,
            learnPlaceholder(IconName::brokenImage, scaled(32), CommunityParts::navyInk(this)),
            HomeImageFit::cover, QSize(), 15, AppColor::isDark(this) ? ground : kIndigoTint, AppColor::surfaceColor(this));
        picture->setObjectName(QStringLiteral("communityPostImage"));
        picture->setProportion(2);
        picture->setTopCornersOnly(true);
        outer->addWidget(picture);
    }
    auto *column = new QVBoxLayout;
    column->setContentsMargins(scaled(16), scaled(14), scaled(16), scaled(16));
    column->setSpacing(scaled(8));
    column->addWidget(CommunityParts::postTags(post));
    auto *title = kitLabel(post.title, homeFont(700, AppColor::textPrimaryColor(this), 18 * s), 1000);
    title->setObjectName(QStringLiteral("communityPostTitle"));
    column->addWidget(title);
    const QColor muted = AppColor::textMutedColor(this);
    auto *time = new QHBoxLayout;
    time->setSpacing(scaled(4));
    time->addWidget(glyph(IconName::schedule, scaled(16), scaled(14), muted));
    time->addWidget(kitLabel(post.published_at, homeFont(500, muted, 11.5 * s)), 1);
    column->addLayout(time);
    // Backend HTML: no scripts, nothing fetched, links opened only when they are web addresses.
    auto *body = new KitRichTextView(
        CommunityParts::bodyStyle(this), [](const QUrl &url) { CommunityParts::openLink(url.toString()); },
        Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    body->setObjectName(QStringLiteral("communityPostHtml"));
    body->setTextColor(AppColor::textSecondaryColor(this));
    body->setHtml(post.body);
    // Taken from the rendered text and so after setHtml: the first 200 characters without any
    // tags.
    body->setAccessibleName(body->toPlainText().left(200));
    column->addWidget(body);
    if (!post.attachment.isEmpty()) {
        // The tap handler keeps its own copy: post refers to data that a later load overwrites.
        const QString attachment = post.attachment;
        auto *tile = new FileKind(KitIcon(IconName::description, true), kRed,
            AppColor::isDark(this) ? PhoneParts::withAlpha(kRed, 0.18) : kRedTint);
        auto *row = new FileRow(tile, QStringLiteral("Attachment"), QStringLiteral("Tap to open"),
            glyph(IconName::openInNew, scaled(20), scaled(18), muted),
            [attachment] { CommunityParts::openLink(attachment); });
        row->setObjectName(QStringLiteral("communityAttachment"));
        row->setAccessibleName(QStringLiteral("Attachment"));
        column->addWidget(row);
    }
    outer->addLayout(column);
    return card;
}

// The number in the heading is the length of the list that came with the post, so it matches the
// tiles below: three comments give "3", none give "0" and one line of text. That line depends on
// allow_comments, as does the composer in _rebuild. With comments present and commenting closed,
// the tiles are shown without a notice.
QWidget *CommunityPostDetailScreen::_comments(const CommunityPost &post)
{
    const double s = learnScale();
    auto *card = new LearnCardBox(16);
    card->setObjectName(QStringLiteral("communityComments"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(scaled(14), scaled(14), scaled(14), scaled(14));
    column->setSpacing(scaled(8));
    column->addWidget(new SectionHeader(QStringLiteral("Comments"), QString::number(post.comments.size())));
    if (post.comments.isEmpty()) {
        auto *line = kitLabel(post.allow_comments ? QStringLiteral("No approved comments yet. Be the first to comment.")
                                                  : QStringLiteral("Comments are closed for this post."),
            homeFont(500, AppColor::textMutedColor(this), 12.5 * s, 1.4), 3);
        line->setObjectName(QStringLiteral("communityCommentsEmpty"));
        column->addWidget(line);
    } else {
        for (const CommunityComment &comment : post.comments)
            column->addWidget(_commentTile(comment));
    }
    return card;
}

QWidget *CommunityPostDetailScreen::_commentTile(const CommunityComment &comment)
{
    const double s = learnScale();
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("communityComment"));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(scaled(10));
    // Held at the top, so the avatar stays beside the bubble's tighter corner however tall the
    // comment grows.
    row->addWidget(new InitialsAvatar(comment.user_name, 34 * s, false), 0, Qt::AlignTop);
    auto *bubble = new CommentBubble;
    auto *column = new QVBoxLayout(bubble);
    column->setContentsMargins(scaled(12), scaled(9), scaled(12), scaled(10));
    column->setSpacing(scaled(3));
    auto *top = new QHBoxLayout;
    top->setSpacing(scaled(8));
    auto *name = kitLabel(comment.user_name, homeFont(700, AppColor::textPrimaryColor(this), 12.5 * s));
    // With its width ignored, a long name gives way instead of pushing the time out or widening
    // the screen.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(name, 1);
    top->addWidget(kitLabel(comment.created_at, homeFont(500, AppColor::textMutedColor(this), 10.5 * s)));
    column->addLayout(top);
    column->addWidget(kitLabel(comment.comment, homeFont(400, AppColor::textSecondaryColor(this), 12.5 * s, 1.45), 1000));
    row->addWidget(bubble, 1);
    // Name and comment are read as one phrase, such as "Student: Thank you".
    tile->setAccessibleName(comment.user_name + QStringLiteral(": ") + comment.comment);
    return tile;
}
