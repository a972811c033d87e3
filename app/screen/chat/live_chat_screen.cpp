/*
 * Runs one student's support conversation over polled Firestore reads. While the screen is shown
 * it polls the conversation document; when that document moves, or a full reading is due, message
 * queries run one at a time and pass through _applyMessages to _render, which fills the list,
 * marks admin messages as seen and scrolls down. Text and uploaded pictures both end in
 * _writeMessage, which commits the message together with the conversation's summary. A coroutine
 * may resume after the screen is destroyed, so it tests a QPointer before touching members again.
 * A failed set-up leaves a single card instead.
 */
#include "app/screen/chat/live_chat_screen.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/screen/chat/chat_text.h"
#include "app/screen/chat/live_chat_list.h"
#include "app/screen/chat/live_chat_rules.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/profile/account_chat_widgets.h"
#include "app/theme/app_color.h"
#include "app/widget/kit/image_loader.h"
#include "app/widget/kit/label.h"
#include "platform/async/clock.h"
#include "platform/cloud/cloud_file_store.h"
#include "platform/cloud/firestore_client.h"
#include "platform/launcher/external_opener.h"
#include "platform/pickers/file_picker.h"
#include "platform/state/controller_registry.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

using namespace LiveChatRules;

namespace {

constexpr QRgb kPresenceGreen = 0xFF16A34A;

int scaled(double value)
{
    // Rounded to the nearest pixel, halves away from zero: 14 at a scale of 1.25 is 17.5 and gives
    // 18.
    return int(std::round(value * learnScale()));
}

// A CloudError brings its own message; another exception gives its what(), read as UTF-8.
QString errorText(const std::exception &error)
{
    if (const auto *cloud = dynamic_cast<const CloudError *>(&error))
        return cloud->message();
    return QString::fromUtf8(error.what());
}

// Read afresh for each write, so the name, e-mail and mobile sent are those of that moment, while
// m_userId keeps the value worked out in the constructor. Without a registered UserController the
// result is empty and find is not called.
std::optional<Profile> currentProfile()
{
    ControllerRegistry &registry = ControllerRegistry::instance();
    if (!registry.isRegistered<UserController>())
        return std::nullopt;
    return registry.find<UserController>()->userProfile.value();
}

// The student's fields of the conversation document.
QVariantMap studentFields(const QString &userId, const std::optional<Profile> &profile, const QString &token)
{
    // Every key is filled even without a profile: the name falls back to "Student", the e-mail and
    // mobile to empty text.
    return {
        { QStringLiteral("user_id"), userId },
        { QStringLiteral("user_name"),
            profile && profile->name ? *profile->name : QStringLiteral("Student") },
        { QStringLiteral("user_email"), profile && profile->email ? *profile->email : QString() },
        { QStringLiteral("user_mobile"), profile && profile->mobile ? *profile->mobile : QString() },
        { QStringLiteral("user_fcm_token"), token },
    };
}

FirestoreClient &database()
{
    return FirestoreClient::require();
}

// Runs a write nobody waits for; its failure is not reported.
QCoro::Task<> quietly(QCoro::Task<> task)
{
    // The task is a by-value parameter and so lives in this coroutine's frame. The caller may be
    // gone before the write ends, as happens when the destructor starts one.
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("[LiveChatScreen] presence write failed: %1").arg(errorText(error));
    }
}

// The embedded frame's strip above the messages: the admin avatar, who answers and their presence.
class PresenceStrip : public LearnCardBox
{
public:
    PresenceStrip()
        : LearnCardBox(14)
    {
        setObjectName(QStringLiteral("liveChatStatusStrip"));
        const double s = learnScale();
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(scaled(12), scaled(10), scaled(14), scaled(10));
        row->setSpacing(scaled(10));
        row->addWidget(new InitialsAvatar(QStringLiteral("Admin"), 32, true));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(scaled(2));
        texts->addWidget(
            new KitLabel(QStringLiteral("Kestovar support"), homeFont(700, AppColor::textPrimaryColor(), 14 * s)));
        m_line = new KitLabel(QString(), homeFont(500, AppColor::textMutedColor(), 12 * s));
        texts->addWidget(m_line);
        row->addLayout(texts, 1);
        m_dot = new QWidget;
        m_dot->setObjectName(QStringLiteral("liveChatPresenceDot"));
        m_dot->setFixedSize(scaled(10), scaled(10));
        row->addWidget(m_dot, 0, Qt::AlignVCenter);
        // The dot is a plain QWidget without a paintEvent of its own; its painting is done in
        // eventFilter below.
        m_dot->installEventFilter(this);
        // Comes last because setPresence touches both m_line and m_dot; it also gives m_colour its
        // first value.
        setPresence({});
    }

    // One colour serves the line and the dot. The label takes it at once, the dot when the paint
    // requested by update() reaches eventFilter, which reads m_colour then.
    void setPresence(const LiveChatPresence &presence)
    {
        m_colour = presence.active() ? QColor::fromRgba(kPresenceGreen) : AppColor::textMutedColor();
        m_line->setText(presence.stripText());
        m_line->setTextStyle(m_line->textStyle().withColor(m_colour));
        m_dot->update();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dot && event->type() == QEvent::Paint) {
            QPainter painter(m_dot);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_colour);
            painter.drawEllipse(QRectF(m_dot->rect()));
            // Returning true ends the event here, so the dot's own handler does not run after this
            // drawing.
            return true;
        }
        return LearnCardBox::eventFilter(watched, event);
    }

private:
    KitLabel *m_line;
    QWidget *m_dot;
    QColor m_colour;
};

} // namespace

// What a message write needs from the screen, copied before the first suspension. _writeMessage
// reads only this and its other arguments, never the screen's data members, which is what lets a
// picture's message be written after the screen has closed. Keep it that way when adding to it.
struct LiveChatScreen::WriteContext {
    QString chatPath;
    QString userId;
    std::optional<Profile> profile;
};

// ---- Set-up ----

LiveChatScreen::LiveChatScreen(bool isEmbedded, QWidget *parent)
    : QWidget(parent)
    , embedded(isEmbedded)
{
    setObjectName(QStringLiteral("LiveChatScreen"));
    // Worked out once and kept: without a mobile or e-mail the id comes from the clock, and a
    // second call would name another conversation. A mobile of "+1 555" becomes "_1_555", then the
    // chat id "user__1_555" and the path "chats/user__1_555".
    m_userId = LiveChatRules::userId(currentProfile(), Clock::instance().nowMs());
    m_chatId = LiveChatRules::chatId(m_userId);
    m_chatPath = QStringLiteral("chats/") + m_chatId;
    // These calls are made for what they throw; their results are not kept. A failure selects the
    // error card, and the constructor returns before the list, the composer and the timer exist,
    // hence the later tests of _setupError and m_pollTimer.
    try {
        FirestoreClient &db = FirestoreClient::require();
        CloudFileStore::require();
        db.documentName(m_chatPath);
    } catch (const std::exception &error) {
        _setupError = errorText(error);
        qDebug().noquote() << QStringLiteral("[LiveChatScreen] chat unavailable: %1").arg(*_setupError);
    }

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    if (_setupError) {
        _buildSetupErrorUi();
        return;
    }
    _buildUi();
    m_pollTimer = Clock::instance().createTimer(this);
    // The timer is only wired here: showEvent starts it and hideEvent stops it. The task object is
    // dropped at once and the coroutine runs on without it; m_polling keeps a slow poll from
    // overlapping the next.
    connect(m_pollTimer, &ClockTimer::timeout, this, [this] { auto poll = _pollDocument(); });
    auto load = _loadExistingChat();
}

LiveChatScreen::~LiveChatScreen()
{
    if (m_pollTimer)
        m_pollTimer->stop();
    // A chat that has not started has no presence to withdraw, since user_zudevu is set to true
    // only for a started chat or together with a message.
    if (_chatStarted && !_setupError) {
        // instance() is tested for null here where other places use require(), which can throw; an
        // exception must not leave a destructor.
        if (FirestoreClient *db = FirestoreClient::instance()) {
            auto leave = db->mergeDocument(m_chatPath,
                { { QStringLiteral("user_zudevu"), false }, { QStringLiteral("user_typing"), false } });
            // The write is handed over to quietly, which uses nothing of this screen, so it can
            // finish after the destructor has returned.
            auto detached = quietly(std::move(leave));
        }
    }
}

void LiveChatScreen::_buildSetupErrorUi()
{
    if (!embedded)
        m_column->addWidget(new LearnAppBar(QStringLiteral("Admin support")));
    auto *holder = new QWidget;
    auto *centre = new QVBoxLayout(holder);
    centre->setContentsMargins(scaled(16), scaled(16), scaled(16), scaled(16));
    centre->addStretch(1);
    centre->addWidget(new LearnEmptyCard(KitIcon(IconName::cloudOff), QStringLiteral("Live chat unavailable"),
        QStringLiteral("Chat needs Firebase, which is not set up in this build. Please try again later.")));
    centre->addStretch(1);
    m_column->addWidget(holder, 1);
}

void LiveChatScreen::_buildUi()
{
    // Either m_appBar or m_strip is built, depending on embedded, and _showPresence updates
    // whichever there is.
    if (!embedded) {
        m_appBar = new LearnAppBar(QStringLiteral("Admin support"), m_presence.appBarText());
        m_column->addWidget(m_appBar);
    } else {
        auto *stripHolder = new QWidget;
        auto *stripRow = new QVBoxLayout(stripHolder);
        stripRow->setContentsMargins(scaled(12), scaled(12), scaled(12), scaled(4));
        m_strip = new PresenceStrip;
        stripRow->addWidget(m_strip);
        m_column->addWidget(stripHolder);
    }

    m_listArea = new QStackedWidget;
    m_listArea->setObjectName(QStringLiteral("liveChatListArea"));
    auto *emptyHolder = new QWidget;
    auto *emptyColumn = new QVBoxLayout(emptyHolder);
    emptyColumn->setContentsMargins(scaled(16), scaled(16), scaled(16), scaled(16));
    emptyColumn->addStretch(1);
    m_emptyCard = new LearnEmptyCard(KitIcon(IconName::supportAgent), QStringLiteral("Start a conversation"),
        QStringLiteral("Ask about courses, payments or anything else. The admin team replies here."));
    emptyColumn->addWidget(m_emptyCard);
    emptyColumn->addStretch(1);
    m_listArea->addWidget(emptyHolder);
    // From here on m_emptyCard means the page holding the card. _render passes it to
    // setCurrentWidget, which accepts only a widget that was itself added to the stack.
    m_emptyCard = emptyHolder;

    _scrollController = new LiveChatView;
    // The view owns the model, and the stack takes over the view when it is added as a page.
    m_model = new LiveChatModel(_scrollController);
    _scrollController->setModel(m_model);
    m_listArea->addWidget(_scrollController);
    m_column->addWidget(m_listArea, 1);

    // Shared with the composer: the student types into this document, while _sendMessage reads,
    // clears and refills it directly.
    _messageController = new QTextDocument(this);
    m_pictureButton = new RoundIconButton(KitIcon(IconName::image), QStringLiteral("Send image"));
    m_composer = new ChatComposer(
        _messageController, QStringLiteral("Type your message…"), [this] { _sendMessage(); }, { m_pictureButton },
        _sending, true, [this](const QString &text) { _onTextChanged(text); }, 1, 4);
    m_column->addWidget(m_composer);
    // Gives the picture button its tap handler, which it does not have until this call.
    _setSending(false);
}

void LiveChatScreen::_showPresence()
{
    // On a page of its own there is no strip; the cast then yields null and only the app bar is
    // renewed.
    if (auto *strip = dynamic_cast<PresenceStrip *>(m_strip))
        strip->setPresence(m_presence);
    if (m_appBar) {
        auto *bar = new LearnAppBar(QStringLiteral("Admin support"), m_presence.appBarText());
        // The subtitle is given to the bar's constructor, so a new bar takes the old one's place
        // in the column. replaceWidget hands back the old layout item, which the caller must
        // delete; that does not delete the widget, so the old bar goes separately through
        // deleteLater.
        delete m_column->replaceWidget(m_appBar, bar);
        m_appBar->deleteLater();
        m_appBar = bar;
    }
}

// One flag covers text and pictures, so a single send runs at a time. The button loses its handler
// meanwhile and gets it back afterwards; every path that sets the flag must clear it again if the
// screen still exists, or sending stays blocked.
void LiveChatScreen::_setSending(bool sending)
{
    _sending = sending;
    if (m_composer)
        m_composer->setSending(sending);
    if (m_pictureButton) {
        if (sending) {
            m_pictureButton->setOnTap({});
        } else {
            m_pictureButton->setOnTap([this] { auto pick = _pickAndSendImage(); });
        }
    }
}

void LiveChatScreen::_showError(const QString &message)
{
    qDebug().noquote() << QStringLiteral("[LiveChatScreen] %1").arg(message);
    // A hidden screen only logs the message.
    if (isVisible())
        showChatErrorBar(message);
}

QAbstractScrollArea *LiveChatScreen::scrollArea() const
{
    return _scrollController;
}

// ---- Opening and presence ----

QCoro::Task<QString> LiveChatScreen::_getMessagingToken()
{
    // This client registers for no push messages.
    co_return QString();
}

// Announces the student in a conversation that already exists, and writes nothing if it has not
// started. The path, id and profile are copied into locals first, so the work between suspensions
// does not read them from a screen that may be gone.
QCoro::Task<> LiveChatScreen::_loadExistingChat()
{
    QPointer<LiveChatScreen> self(this);
    const QString chatPath = m_chatPath;
    const QString user = m_userId;
    const std::optional<Profile> profile = currentProfile();
    try {
        auto read = database().getDocument(chatPath);
        const std::optional<FirestoreDocument> document = co_await std::move(read);
        if (!_hasStartedChat(document ? std::optional(document->fields) : std::nullopt))
            co_return;
        if (!self)
            co_return;
        // Set before the merge is sent: from here _onTextChanged may write, and a screen closed
        // during the merge still writes its leaving.
        _chatStarted = true;
        auto tokenTask = _getMessagingToken();
        const QString token = co_await std::move(tokenTask);
        // A screen closed meanwhile has already written its leaving.
        if (!self)
            co_return;
        QVariantMap fields = studentFields(user, profile, token);
        fields.insert(QStringLiteral("user_zudevu"), true);
        fields.insert(QStringLiteral("user_typing"), false);
        auto merge = database().mergeDocument(chatPath, fields);
        co_await std::move(merge);
    } catch (const std::exception &error) {
        if (self)
            _showError(QStringLiteral("Firebase chat is not ready: ") + errorText(error));
    }
}

void LiveChatScreen::_onTextChanged(const QString &text)
{
    // Three cases write nothing: text changed by the screen itself, a chat that has not started,
    // and a failed set-up.
    if (m_restoringText || !_chatStarted || _setupError)
        return;
    FirestoreClient *db = FirestoreClient::instance();
    if (!db)
        return;
    // Blank text does not count as typing: "  " writes false, " h" writes true.
    auto merge = db->mergeDocument(m_chatPath, { { QStringLiteral("user_typing"), !text.trimmed().isEmpty() } });
    auto detached = quietly(std::move(merge));
}

// ---- Sending ----

void LiveChatScreen::_sendMessage()
{
    if (!_messageController)
        return;
    // Both forms are kept: the trimmed one is sent, the typed one goes back into the composer on
    // failure. Typing " hi " sends "hi" but would restore " hi ".
    const QString typed = _messageController->toPlainText();
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return;
    // Clearing after a send is no change of the text: no typing write.
    m_restoringText = true;
    _messageController->clear();
    m_restoringText = false;
    // The lambda captures nothing and takes its values as parameters on purpose. Parameters are
    // copied into the coroutine's frame, whereas captures would stay in the closure object, which
    // is destroyed when _sendMessage returns while the send is still waiting.
    auto send = [](QPointer<LiveChatScreen> self, QString text, QString typed) -> QCoro::Task<> {
        auto payload = self->_sendPayload(
            { { QStringLiteral("type"), QStringLiteral("text") }, { QStringLiteral("text"), text } }, text);
        // False also comes back when another send was already running, so that text returns to the
        // composer too. If the student has typed something new meanwhile, the composer is not
        // empty and the new text is left alone.
        const bool sent = co_await std::move(payload);
        // Nothing typed is lost: a message that did not go out returns to an empty composer.
        if (!sent && self && self->_messageController && self->_messageController->isEmpty()) {
            self->m_restoringText = true;
            self->_messageController->setPlainText(typed);
            self->m_restoringText = false;
            if (self->m_composer)
                self->m_composer->field()->moveCursor(QTextCursor::End);
        }
    };
    auto running = send(QPointer<LiveChatScreen>(this), text, typed);
}

// Writes one message under the sending flag and reports whether it went out. A call made while
// another send runs returns false at once and changes nothing.
QCoro::Task<bool> LiveChatScreen::_sendPayload(QVariantMap payload, QString preview)
{
    if (_sending)
        co_return false;
    _setSending(true);
    QPointer<LiveChatScreen> self(this);
    // Taken before the first co_await, while the screen certainly exists.
    const WriteContext context { m_chatPath, m_userId, currentProfile() };
    bool sent = false;
    try {
        auto write = _writeMessage(context, payload, preview);
        co_await std::move(write);
        sent = true;
    } catch (const std::exception &error) {
        if (self)
            _showError(QStringLiteral("Message not sent: ") + errorText(error));
    }
    // Without the screen there is no state left to update, but the caller still learns the
    // outcome.
    if (!self)
        co_return sent;
    if (sent) {
        _chatStarted = true;
        _scrollToBottom();
        // The sent message is not added to m_messages here; it appears once this query reads it
        // back. An incremental query is enough, as the new message is the latest.
        _requestMessages(false);
    }
    // Reached after success and failure alike, so a failed send can be tried again.
    _setSending(false);
    co_return sent;
}

// Reads the conversation to learn whether this is its first message, then commits the message and
// the conversation's fields in one batch. The batch is applied whole or not at all, so the unread
// count and last message cannot change without the message itself. Errors pass to the caller.
QCoro::Task<> LiveChatScreen::_writeMessage(WriteContext context, QVariantMap payload, QString preview)
{
    FirestoreClient &db = database();
    auto tokenTask = _getMessagingToken();
    const QString token = co_await std::move(tokenTask);
    auto read = db.getDocument(context.chatPath);
    const std::optional<FirestoreDocument> document = co_await std::move(read);
    const bool first = !_hasStartedChat(document ? std::optional(document->fields) : std::nullopt);

    // A marker the server replaces with its own time on commit, so messages are not ordered by the
    // device's clock.
    const QVariant now = FirestoreFieldValue::serverTimestamp();
    // The payload brings only the content. The fields inserted after it overwrite equal keys, so
    // the caller cannot set the sender or status.
    QVariantMap message = payload;
    message.insert(QStringLiteral("sender"), QStringLiteral("user"));
    message.insert(QStringLiteral("status"), QStringLiteral("sent"));
    message.insert(QStringLiteral("timestamp"), now);
    // A valid variant holding null, unlike an empty QVariant(), which is invalid.
    // _markIncomingAsSeen treats both as not delivered.
    message.insert(QStringLiteral("delivered_at"), QVariant::fromValue(nullptr));
    message.insert(QStringLiteral("seen_at"), QVariant::fromValue(nullptr));
    message.insert(QStringLiteral("read"), false);

    QVariantMap chat = studentFields(context.userId, context.profile, token);
    chat.insert(QStringLiteral("has_messages"), true);
    chat.insert(QStringLiteral("last_message"), preview);
    chat.insert(QStringLiteral("last_sender"), QStringLiteral("user"));
    chat.insert(QStringLiteral("last_message_at"), now);
    chat.insert(QStringLiteral("updated_at"), now);
    chat.insert(QStringLiteral("user_typing"), false);
    chat.insert(QStringLiteral("user_zudevu"), true);
    chat.insert(QStringLiteral("status"), QStringLiteral("active"));
    chat.insert(QStringLiteral("admin_status"), QStringLiteral("active"));
    // The server adds 1 to the count it holds, so 2 becomes 3 without reading it here first, and a
    // change made elsewhere at the same time is not overwritten.
    chat.insert(QStringLiteral("unread_for_admin"), FirestoreFieldValue::increment(qint64(1)));
    // Written only at the start: repeated with later messages, these would reset the admin's
    // presence and the student's unread count, and move the creation time.
    if (first) {
        chat.insert(QStringLiteral("admin_zudevu"), false);
        chat.insert(QStringLiteral("admin_typing"), false);
        chat.insert(QStringLiteral("unread_for_user"), qint64(0));
        chat.insert(QStringLiteral("created_at"), now);
    }

    FirestoreWriteBatch batch;
    batch.set(context.chatPath + QStringLiteral("/messages/") + FirestoreClient::newDocumentId(), message);
    // Merged rather than set, so fields not named here, such as admin_typing in a running chat,
    // keep their values.
    batch.merge(context.chatPath, chat);
    auto commit = db.commit(std::move(batch));
    co_await std::move(commit);
}

// Picks a file, uploads it, then writes a message that points to the upload. The order matters:
// the message needs the address the upload returns, so a failed upload leaves no message behind.
QCoro::Task<> LiveChatScreen::_pickAndSendImage()
{
    if (_sending || _setupError)
        co_return;
    QPointer<LiveChatScreen> self(this);
    // Copied before the picker opens, as the screen may close while the dialog or the upload is
    // still running.
    const WriteContext context { m_chatPath, m_userId, currentProfile() };
    const QString chat = m_chatId;

    std::optional<QString> picked;
    try {
        auto pick = FilePicker::instance()->pickFile(QStringLiteral("Send image"),
            { QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
                QStringLiteral("webp"), QStringLiteral("bmp") },
            QString());
        picked = co_await std::move(pick);
    } catch (const std::exception &error) {
        if (self)
            _showError(QStringLiteral("Upload failed: ") + errorText(error));
        co_return;
    }
    // An empty result means nothing was picked, which is no error and shows none.
    if (!self || !picked)
        co_return;
    // Checked before anything is read: 5,242,880 bytes pass, 5,242,881 are refused.
    if (QFileInfo(*picked).size() > maxPictureBytes) {
        _showError(QStringLiteral("Image size must be less than 5 MB."));
        co_return;
    }
    _setSending(true);
    // For "C:/pics/Cat.JPG", chat "user_42" and time 1700000000000 this gives the object path
    // "chat_uploads/user_42/1700000000000_Cat.JPG" and the type "image/jpg". The time in front
    // keeps a picture of the same name sent later from landing on the same path.
    const PictureUpload upload = pictureUpload(*picked, chat, Clock::instance().nowMs());

    QString url;
    QString failure;
    bool uploaded = false;
    try {
        QFile file(*picked);
        // Thrown so that a file that cannot be opened takes the same way out as a failed upload.
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        // Read one byte past the limit: a file that grew since it was picked is still refused.
        const QByteArray bytes = file.read(maxPictureBytes + 1);
        if (bytes.size() > maxPictureBytes)
            throw std::runtime_error("the picture grew beyond 5 MB");
        auto sending = CloudFileStore::require().upload(upload.objectPath, bytes, upload.contentType);
        url = co_await std::move(sending);
        uploaded = true;
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    // A separate flag decides, not the address, so failure is known even if both texts are empty.
    if (!uploaded) {
        if (self) {
            _setSending(false);
            _showError(QStringLiteral("Upload failed: ") + failure);
        }
        co_return;
    }

    // The text stays empty; the word "Image" passed as the preview goes into the conversation's
    // last_message instead.
    const QVariantMap payload {
        { QStringLiteral("type"), QStringLiteral("image") },
        { QStringLiteral("text"), QString() },
        { QStringLiteral("media_url"), url },
        { QStringLiteral("media_path"), upload.objectPath },
        { QStringLiteral("file_name"), upload.baseName },
    };
    if (self) {
        // The flag must be cleared first, because _sendPayload refuses to run while it is set.
        // Nothing suspends between the two calls, so no other send can slip in.
        _setSending(false);
        auto send = _sendPayload(payload, QStringLiteral("Image"));
        co_await std::move(send);
        co_return;
    }
    // The screen closed during the upload: the picture's message is still written.
    try {
        auto write = _writeMessage(context, payload, QStringLiteral("Image"));
        co_await std::move(write);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("[LiveChatScreen] picture message not written: %1").arg(errorText(error));
    }
}

// ---- Reading ----

void LiveChatScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_setupError || !m_pollTimer)
        return;
    // A further show event while the timer runs must not start its interval afresh.
    if (!m_pollTimer->isActive())
        m_pollTimer->start(std::chrono::milliseconds(documentPollMs), true);
    // Only until a first full reading has begun; on later shows the poll below decides whether one
    // is due.
    if (m_lastFullQueryMs < 0)
        _requestMessages(true);
    // Polls at once instead of waiting for the timer's first interval. A poll still under way from
    // before makes this one return immediately.
    auto poll = _pollDocument();
}

void LiveChatScreen::paintEvent(QPaintEvent *)
{
    // On its own the screen is a whole page; embedded, the host's card shows through.
    if (embedded)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), AppColor::screenBackground(this));
}

void LiveChatScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_pollTimer)
        m_pollTimer->stop();
}

// Reads only the conversation document and uses it as the signal for everything else: presence
// comes from its fields, and a changed update time means there may be new messages to fetch.
QCoro::Task<> LiveChatScreen::_pollDocument()
{
    if (m_polling || _setupError)
        co_return;
    m_polling = true;
    QPointer<LiveChatScreen> self(this);
    std::optional<FirestoreDocument> document;
    bool read = false;
    try {
        auto get = database().getDocument(m_chatPath);
        document = co_await std::move(get);
        read = true;
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("[LiveChatScreen] conversation not read: %1").arg(errorText(error));
    }
    if (!self)
        co_return;
    // Cleared after a failed read too, otherwise one error would end polling for good.
    m_polling = false;
    ++m_pollCount;
    // A failed read leaves presence and messages as they were and waits for the next tick.
    if (!read)
        co_return;
    const LiveChatPresence presence
        = LiveChatPresence::fromFields(document ? std::optional(document->fields) : std::nullopt);
    // Only a real change is shown, because _showPresence may rebuild the whole app bar.
    if (presence != m_presence) {
        m_presence = presence;
        _showPresence();
    }
    const std::optional<QDateTime> update = document ? std::optional(document->updateTime) : std::nullopt;
    // Each send also writes to the conversation document, so a new message moves its update time.
    // A typing write moves it as well and costs one incremental query. A document that appears or
    // disappears counts as moved.
    const bool moved = update != m_documentUpdate;
    m_documentUpdate = update;
    // A negative value means no full reading has begun. The regular full one is needed because an
    // incremental query sees neither deleted messages nor changes to older ones, such as a new
    // status.
    const bool fullDue
        = m_lastFullQueryMs < 0 || Clock::instance().monotonicMs() - m_lastFullQueryMs >= fullQueryMs;
    if (fullDue)
        _requestMessages(true);
    else if (moved)
        _requestMessages(false);
}

// Records the wish and starts the loop only if it is idle. Several requests made during a query
// merge into one more round, and that round is full if one of them asked for it.
void LiveChatScreen::_requestMessages(bool full)
{
    if (_setupError)
        return;
    m_queryWanted = true;
    m_fullQueryWanted = m_fullQueryWanted || full;
    if (!m_querying)
        auto run = _runMessageQueries();
}

QCoro::Task<> LiveChatScreen::_runMessageQueries()
{
    // Set before the first suspension, so a request arriving while the query waits finds the loop
    // running and only leaves its flags.
    m_querying = true;
    QPointer<LiveChatScreen> self(this);
    while (self && m_queryWanted) {
        // Without a last timestamp there is no point to continue from, so everything is read.
        const bool full = m_fullQueryWanted || !m_lastTimestamp;
        // Both flags are cleared before the query starts. Cleared afterwards, a request made
        // during the wait would be lost.
        m_queryWanted = false;
        m_fullQueryWanted = false;
        FirestoreQuery query;
        query.parentPath = m_chatPath;
        query.collectionId = QStringLiteral("messages");
        query.orderBy = QStringLiteral("timestamp");
        if (!full) {
            // Timestamps come back cut to milliseconds: the last one read is asked for again and kept by id.
            query.after = QVariant(*m_lastTimestamp);
            query.afterInclusive = true;
        } else {
            // Counted from the start of the query, so polls during a slow full reading do not ask
            // for another.
            m_lastFullQueryMs = Clock::instance().monotonicMs();
        }
        QList<FirestoreDocument> documents;
        QString failure;
        bool ok = false;
        try {
            auto run = database().runQuery(query);
            documents = co_await std::move(run);
            ok = true;
        } catch (const std::exception &error) {
            failure = errorText(error);
        }
        if (!self)
            co_return;
        if (!ok) {
            _showListError(failure);
            // A failed query is not repeated by itself; the loop goes round again only if a new
            // request has come in meanwhile.
            continue;
        }
        QList<LiveChatMessage> incoming;
        incoming.reserve(documents.size());
        for (const FirestoreDocument &document : documents)
            incoming << LiveChatMessage::fromFields(document.id(), document.fields);
        _applyMessages(incoming, full);
    }
    if (self)
        m_querying = false;
}

// A full reading replaces the list, which is how deleted messages disappear. An incremental one is
// merged by id: with A and B held, a reading of B and C replaces B in its place and appends C. The
// list is then sorted by time.
void LiveChatScreen::_applyMessages(const QList<LiveChatMessage> &incoming, bool full)
{
    QList<LiveChatMessage> next;
    if (full) {
        next = incoming;
    } else {
        next = m_messages;
        QHash<QString, qsizetype> index;
        for (qsizetype i = 0; i < next.size(); ++i)
            index.insert(next[i].id, i);
        for (const LiveChatMessage &message : incoming) {
            if (const auto found = index.constFind(message.id); found != index.constEnd()) {
                next[*found] = message;
            } else {
                // Entered in the index as well, so an id that came twice in one reading would
                // replace itself instead of standing twice.
                index.insert(message.id, next.size());
                next << message;
            }
        }
        // Oldest first; a message without a time stays where it was read.
        std::stable_sort(next.begin(), next.end(), [](const LiveChatMessage &a, const LiveChatMessage &b) {
            if (!a.timestamp || !b.timestamp)
                return false;
            return *a.timestamp < *b.timestamp;
        });
    }
    // Marks already written here stay, even when a reading older than the write reports "sent".
    for (LiveChatMessage &message : next)
        if (message.fromAdmin() && m_markingSeen.contains(message.id))
            message.status = QStringLiteral("seen");
    // Compared before the assignment and after the seen marks are applied, so a reading that
    // differs only by a mark already made here is no change.
    const bool changed = next != m_messages;
    m_messages = next;
    // The starting point only moves forward: a full reading that no longer holds the newest
    // message does not pull it back.
    for (const LiveChatMessage &message : m_messages)
        if (message.timestamp && (!m_lastTimestamp || *message.timestamp > *m_lastTimestamp))
            m_lastTimestamp = message.timestamp;
    ++m_readCount;
    // Called for an unchanged reading too, as it also removes an error card and tries again to
    // mark messages as seen.
    _render(changed);
}

void LiveChatScreen::_showListError(const QString &message)
{
    m_listFailed = true;
    // The card is built anew for each failure, since its text may differ; the old page leaves the
    // stack first, so pages do not pile up. The messages held stay untouched for the next reading
    // that succeeds.
    if (m_errorCard) {
        m_listArea->removeWidget(m_errorCard);
        m_errorCard->deleteLater();
    }
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(scaled(16), scaled(16), scaled(16), scaled(16));
    column->addStretch(1);
    column->addWidget(new LearnEmptyCard(KitIcon(IconName::cloudOff), QStringLiteral("Chat unavailable"), message));
    column->addStretch(1);
    m_errorCard = holder;
    m_listArea->addWidget(holder);
    m_listArea->setCurrentWidget(holder);
}

void LiveChatScreen::_render(bool changed)
{
    if (m_listFailed) {
        m_listFailed = false;
        if (m_errorCard) {
            m_listArea->removeWidget(m_errorCard);
            m_errorCard->deleteLater();
            // Cleared so that a later _showListError does not reach for a deleted page.
            m_errorCard = nullptr;
        }
    }
    m_listArea->setCurrentWidget(m_messages.isEmpty() ? m_emptyCard : static_cast<QWidget *>(_scrollController));

    if (changed) {
        const QDateTime now = Clock::instance().now();
        // A label drawn as "Today" must read "Yesterday" after midnight, so on a new day no drawn
        // label is reused and all are worked out again.
        const bool sameDay = now.date() == m_labelDay;
        m_labelDay = now.date();
        // A reference into the model, not a copy: it shows the old rows until setRows below
        // replaces them, so the labels must be taken over before that call.
        const QList<LiveChatModel::Row> &shown = m_model->rows();
        QList<LiveChatModel::Row> rows;
        rows.reserve(m_messages.size());
        // Labels depend on the day only: those already drawn today stay as they are, and each day is
        // named once.
        QHash<QDate, QString> days;
        for (qsizetype i = 0; i < m_messages.size(); ++i) {
            const LiveChatMessage &message = m_messages[i];
            // Rows are compared by position, so after a message is removed the rows behind it
            // usually fail this test and get their labels anew.
            const bool known = i < shown.size() && sameDay && shown[i].message.id == message.id
                && shown[i].message.timestamp == message.timestamp;
            LiveChatModel::Row row;
            row.message = message;
            if (known) {
                row.dayLabel = shown[i].dayLabel;
            } else if (message.timestamp) {
                const QDate day = message.timestamp->toLocalTime().date();
                auto label = days.find(day);
                if (label == days.end())
                    label = days.insert(day, _dayLabel(*message.timestamp, now));
                row.dayLabel = *label;
            }
            // A message without a time never has a label above it, and the next one with a time
            // always does. For the labels Today, Today, none, Today the dividers are yes, no, no,
            // yes.
            row.divider = message.timestamp
                && (i == 0 || !m_messages[i - 1].timestamp || rows[i - 1].dayLabel != row.dayLabel);
            rows << row;
        }
        m_model->setRows(rows);
    }

    // After the frame: the seen marks of what is now on screen, and the end of the list.
    QPointer<LiveChatScreen> self(this);
    // A copy, because another reading may replace m_messages before the event loop runs the call
    // below.
    const QList<LiveChatMessage> documents = m_messages;
    QTimer::singleShot(0, this, [self, documents, changed] {
        if (!self)
            return;
        auto mark = self->_markIncomingAsSeen(documents);
        if (changed)
            self->_scrollToBottom();
    });
}

// Marks the admin's messages as seen in one batch, together with the student's unread count. The
// conversation's own messages from the student are passed over, as are those already marked or
// being marked.
QCoro::Task<> LiveChatScreen::_markIncomingAsSeen(QList<LiveChatMessage> documents)
{
    if (_setupError)
        co_return;
    FirestoreWriteBatch batch;
    QStringList marked;
    const QVariant now = FirestoreFieldValue::serverTimestamp();
    for (const LiveChatMessage &message : documents) {
        if (!message.fromAdmin() || message.status == QLatin1String("seen") || m_markingSeen.contains(message.id))
            continue;
        // A delivery time already stored is kept; only a missing one becomes the time of seeing.
        const bool delivered = message.deliveredAt.isValid() && !message.deliveredAt.isNull();
        batch.merge(m_chatPath + QStringLiteral("/messages/") + message.id,
            {
                { QStringLiteral("status"), QStringLiteral("seen") },
                { QStringLiteral("delivered_at"), delivered ? message.deliveredAt : now },
                { QStringLiteral("seen_at"), now },
                { QStringLiteral("read"), true },
            });
        marked << message.id;
    }
    // With nothing to mark, the unread count is not written either, so unchanged readings cause no
    // writes.
    if (marked.isEmpty())
        co_return;
    batch.merge(m_chatPath, { { QStringLiteral("unread_for_user"), qint64(0) } });
    // Entered before the commit is awaited: a render during the wait skips these messages instead
    // of marking them twice, and _applyMessages holds them at "seen" against an older reading.
    for (const QString &id : marked)
        m_markingSeen.insert(id);
    QPointer<LiveChatScreen> self(this);
    bool ok = false;
    try {
        auto commit = database().commit(std::move(batch));
        co_await std::move(commit);
        ok = true;
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("[LiveChatScreen] seen marks not written: %1").arg(errorText(error));
    }
    if (!self)
        co_return;
    // Released after a failure, so the next render tries them again. After success the ids stay in
    // the set.
    if (!ok) {
        for (const QString &id : marked)
            m_markingSeen.remove(id);
        co_return;
    }
    // Goes through the current m_messages, not the copy passed in, since a reading may have
    // replaced the list during the commit. The next reading that reports "seen" then finds the
    // same status here.
    for (LiveChatMessage &message : m_messages)
        if (marked.contains(message.id))
            message.status = QStringLiteral("seen");
}

void LiveChatScreen::_scrollToBottom()
{
    QPointer<LiveChatScreen> self(this);
    callLater(std::chrono::milliseconds(180), this, [self] {
        // Tested after the delay: the screen may be gone by then, or the list hidden behind the
        // empty or error page.
        if (!self || !self->_scrollController || !self->_scrollController->isVisible())
            return;
        QScrollBar *bar = self->_scrollController->verticalScrollBar();
        // A send and the render that follows it can both ask for a scroll; stopping the earlier
        // one keeps two animations from pulling at the same bar.
        if (self->m_scrollAnimation)
            self->m_scrollAnimation->stop();
        auto *animation = new QVariantAnimation(self);
        animation->setStartValue(bar->value());
        // The end is read after the delay, so rows laid out in the meantime count. It is fixed for
        // the run: content that grows during the 250 ms does not move it.
        animation->setEndValue(bar->maximum());
        animation->setDuration(250);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        QPointer<QScrollBar> guard(bar);
        QObject::connect(animation, &QVariantAnimation::valueChanged, bar, [guard](const QVariant &value) {
            if (guard)
                guard->setValue(value.toInt());
        });
        self->m_scrollAnimation = animation;
        // The animation deletes itself when it ends or is stopped; as a child of the screen it
        // also goes when the screen does.
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}
