/*
 * Shows one support thread and sends text or pictures into it. The messages, the loading flag and
 * the last failure live in the shared ChatController; its changed signal drives _render, which
 * rebuilds the body from that state. Loading and sending are coroutines that can outlast the
 * screen, so they hold a QPointer to it and test that after each wait before touching members. The
 * _sending flag ties the two send paths together: while it is set, neither starts another message.
 */
#include "app/screen/chat/chat_detail_screen.h"

#include "app/context/app_engine.h"
#include "app/controller/chat_controller.h"
#include "app/restapi/api_url.h"
#include "app/screen/chat/chat_text.h"
#include "app/screen/chat/support_thread_parts.h"
#include "app/screen/chat/support_thread_rules.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/profile/account_chat_widgets.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/load_failed_state.h"
#include "platform/async/clock.h"
#include "platform/pickers/image_picker.h"
#include "platform/state/controller_registry.h"

#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

using namespace SupportThreadRules;

namespace {

int scaled(double value)
{
    // Rounds to the nearest pixel where a cast would drop the fraction: 16 at a scale of 1.1 is
    // 17.6 and gives 18.
    return int(std::round(value * learnScale()));
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// The shared thread controller, when the app has registered it.
ChatController *threadController()
{
    ControllerRegistry &registry = ControllerRegistry::instance();
    // Registration is checked first, so callers get null when there is no controller and must test
    // for it.
    return registry.isRegistered<ChatController>() ? registry.find<ChatController>() : nullptr;
}

} // namespace

ChatDetailScreen::ChatDetailScreen(
    QString reference, QString threadType, QString threadTitle, std::function<void()> refresh, QWidget *parent)
    : QWidget(parent)
    , refId(std::move(reference))
    , type(std::move(threadType))
    , title(std::move(threadTitle))
    , onRefreshUnread(std::move(refresh))
    , m_controller(threadController())
    , _messageController(new QTextDocument(this))
    , m_frame(new CatalogueFrame(this))
{
    setObjectName(QStringLiteral("chatDetailScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    m_frame->setAppBar(new LearnAppBar(title, _typeLabel()));

    QPointer<ChatDetailScreen> self(this);
    m_pictureButton = new RoundIconButton(KitIcon(IconName::image), QStringLiteral("Attach image"), [self] {
        // The returned task is held only until the lambda ends. Destroying a QCoro task does not
        // cancel its coroutine, so the picking carries on by itself.
        if (self)
            auto picking = self->_pickAndSendImage();
    });
    m_composer = new ChatComposer(
        _messageController, QStringLiteral("Write your message\u2026"),
        [self] {
            if (self && !self->_sending)
                auto sending = self->_sendTextMessage();
        },
        { m_pictureButton }, false, false, {}, 1, 4);
    m_frame->setFooter(m_composer);

    if (m_controller)
        connect(m_controller, &ChatController::changed, this, &ChatDetailScreen::_render);
    // Draws the controller's present state at once; the fetch waits until after the next frame, so
    // the page appears without waiting for the request.
    _render();
    afterNextFrame([self] {
        if (self)
            auto loading = self->_loadMessages();
    });
}

QString ChatDetailScreen::_typeLabel() const
{
    return threadSubtitle(type);
}

QCoro::Task<> ChatDetailScreen::_loadMessages()
{
    QPointer<ChatDetailScreen> self(this);
    if (!m_controller)
        co_return;
    auto fetchChatDetailsTask = m_controller->fetchChatDetails(refId, type);
    co_await std::move(fetchChatDetailsTask);
    // The pointer is tested first because onRefreshUnread is a member and may be gone after the
    // wait.
    if (self && onRefreshUnread)
        onRefreshUnread();
}

void ChatDetailScreen::_render()
{
    // The cases are tested in order: loading, failure with nothing to show, empty thread, then
    // messages. Each branch without messages clears m_scroll, so it never refers to the body being
    // replaced.
    if (!m_controller || m_controller->isDetailLoading) {
        m_scroll = nullptr;
        m_frame->setBody(centredSpinner());
        return;
    }
    // Only this thread's messages: a message naming another thread is not shown here.
    QList<const ChatDetailModel *> shown;
    // With refId "12", a message whose ref_id is 12 or absent is kept and one with 15 is skipped.
    // The pointers lead into the controller's list, so they must not be kept beyond this call.
    for (const ChatDetailModel &message : std::as_const(m_controller->chatDetailList))
        if (!message.ref_id || QString::number(*message.ref_id) == refId)
            shown.append(&message);
    QPointer<ChatDetailScreen> self(this);
    // A retry can lead _render to replace the very body that holds the pressed button, so the load
    // goes through afterClick and not straight from the tap.
    const auto retry = afterClick(this, [self] {
        if (self)
            auto loading = self->_loadMessages();
    });
    const std::optional<QString> &failure = m_controller->detailFailure;
    // A failure takes the whole body only when there are no messages; otherwise it becomes the
    // strip further down and the thread stays readable.
    if (shown.isEmpty() && failure) {
        m_scroll = nullptr;
        m_frame->setBody(LoadFailedState::asBody(QStringLiteral("Could not load the messages"), *failure, retry));
        return;
    }
    if (shown.isEmpty()) {
        m_scroll = nullptr;
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(scaled(16), scaled(16), scaled(16), scaled(16));
        column->addWidget(new LearnEmptyCard(KitIcon(IconName::chat), QStringLiteral("No messages yet"),
            QStringLiteral("Type your doubt below. The team replies here.")));
        column->addStretch(1);
        m_frame->setBody(holder);
        return;
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(scaled(12), scaled(12), scaled(12), scaled(12));
    column->setSpacing(0);
    // Anchored at the bottom: a short thread sits above the composer, the newest message last.
    column->addStretch(1);
    for (const ChatDetailModel *message : shown)
        column->addWidget(_buildMessageItem(*message));
    m_scroll = threadScrollArea(QStringLiteral("threadMessages"), content);
    if (failure) {
        // The messages shown before stay under the strip.
        auto *body = new QWidget;
        auto *stack = new QVBoxLayout(body);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        auto *strip = new PhoneLoadFailedStrip(*failure, retry);
        stack->addWidget(strip);
        stack->addWidget(m_scroll, 1);
        m_frame->setBody(body);
    } else {
        m_frame->setBody(m_scroll);
    }
    _scrollToBottom();
}

QWidget *ChatDetailScreen::_buildMessageItem(const ChatDetailModel &message)
{
    const bool mine = message.is_mine;
    const QString time = threadTime(message.created_at.value_or(QString()), Clock::instance().now());
    // A blank attachment_url counts as missing and attachment_path is used instead. Wrapping the
    // url in an optional gives both branches the same type.
    const QString media = ApiUrl::resolveMediaUrl(
        message.attachment_url.trimmed().isEmpty() ? message.attachment_path : std::optional(message.attachment_url));
    QWidget *content = threadMessageContent(message.message.value_or(QString()), media,
        message.attachment_type.value_or(QString()), mine,
        [mine](const QString &label) { return attachmentLabel(label, mine); });
    auto *bubble = new ChatBubble(mine, content, time, nullptr, mine ? QString() : QStringLiteral("Admin"));
    bubble->setObjectName(mine ? QStringLiteral("ownMessage") : QStringLiteral("staffMessage"));
    return bubble;
}

void ChatDetailScreen::_scrollToBottom()
{
    // The area is copied into a guarded pointer because another _render may replace it before the
    // timer fires.
    QPointer<QScrollArea> scroll = m_scroll;
    // The scroll bar's maximum is not yet right for content that has just been added, so the jump
    // waits for the next turn of the event loop, when the layout can have run.
    QTimer::singleShot(0, this, [scroll] {
        if (scroll)
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    });
}

void ChatDetailScreen::_setSending(bool sending)
{
    _sending = sending;
    m_composer->setSending(sending);
    QPointer<ChatDetailScreen> self(this);
    // An empty handler disables picture taps while a message is on its way. Each path that sets
    // the flag must clear it again, or both buttons stay dead.
    m_pictureButton->setOnTap(sending ? std::function<void()>() : std::function<void()>([self] {
        if (self)
            auto picking = self->_pickAndSendImage();
    }));
}

QCoro::Task<> ChatDetailScreen::_sendTextMessage()
{
    const QString text = _messageController->toPlainText().trimmed();
    // Tested and set with no wait in between, so a second tap during the request ends here and the
    // message is not sent twice.
    if (text.isEmpty() || _sending || !m_controller)
        co_return;
    QPointer<ChatDetailScreen> self(this);
    _setSending(true);
    auto sendMessageTask = m_controller->sendMessage(refId, type, text, title);
    const bool sent = co_await std::move(sendMessageTask);
    if (!self)
        co_return;
    // A failed send skips this block, so the text stays in the composer for another try.
    if (sent) {
        // Only the sent text goes: anything typed meanwhile stays in the composer.
        if (_messageController->toPlainText().trimmed() == text)
            _messageController->clear();
        if (onRefreshUnread)
            onRefreshUnread();
    }
    _setSending(false);
}

QCoro::Task<> ChatDetailScreen::_pickAndSendImage()
{
    if (_sending || !m_controller)
        co_return;
    QPointer<ChatDetailScreen> self(this);
    std::optional<QString> picked;
    // Covers only the picking and the file checks; the upload below runs outside it.
    try {
        auto picking = ImagePicker::instance()->pickImageFrom(ImageSource::gallery, 78, 0);
        picked = co_await std::move(picking);
        // No picture means the student backed out of the picker, so nothing is shown.
        if (!self || !picked)
            co_return;
        const QFileInfo file(*picked);
        // Caught just below, so a vanished file shows "Upload failed: The picked file cannot be
        // read."
        if (!file.exists())
            throw std::runtime_error("The picked file cannot be read.");
        if (file.size() > maxPictureBytes) {
            if (isVisible())
                showChatErrorBar(QStringLiteral("Image size must be less than 5 MB."), kThreadErrorRed);
            co_return;
        }
    } catch (const std::exception &error) {
        // The picker can also fail after the screen has gone, so the pointer is tested before
        // isVisible is called on it.
        if (self && isVisible())
            showChatErrorBar(QStringLiteral("Upload failed: ") + errorText(error), kThreadErrorRed);
        co_return;
    }
    // Set only now, so cancelling the picker or choosing an oversized file never locks the
    // composer. A typed draft is left alone, since only _sendTextMessage clears it.
    _setSending(true);
    auto sendMessageTask = m_controller->sendMessage(refId, type, QStringLiteral("Image"), title, *picked);
    const bool sent = co_await std::move(sendMessageTask);
    if (!self)
        co_return;
    if (sent && onRefreshUnread)
        onRefreshUnread();
    _setSending(false);
}
