/*
 * Shows one doubt thread under a context card, with a composer for text and photos as its footer.
 * _send and _sendAttachment post a message and, once it is accepted, run _load, which replaces the
 * message list and has _render rebuild the thread area. _render reads only the loading flag, the
 * last failure, whether a load ever succeeded and the list, so these are set before it is called.
 * The network and picker work runs in coroutines that outlast a single event, and the screen may
 * be gone when they resume; each checks a QPointer to itself before it touches a member again.
 */
#include "app/screen/doubts/doubt_thread_screen.h"

#include "app/restapi/api_services.h"
#include "app/screen/chat/chat_text.h"
#include "app/screen/chat/support_thread_parts.h"
#include "app/screen/common/home_style.h"
#include "app/screen/doubts/doubt_thread_rules.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_test_series_list/test_widgets_cards.h"
#include "app/screen/profile/account_chat_widgets.h"
#include "app/screen/profile/account_list_widgets.h"
#include "app/theme/app_color.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/load_failed_state.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "platform/pickers/image_picker.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/preferences.h"

#include <QEasingCurve>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

// Created in the constructor and deleted in the destructor. messages() returns a reference into
// it, whose content the next successful _load replaces.
struct DoubtThreadScreen::Messages {
    QList<DoubtMessage> list;
};

namespace {

// Rounds to the nearest pixel: at a learnScale() of 1.1, 16 becomes 17.6 and so 18.
int scaled(double value)
{
    return int(std::round(value * learnScale()));
}

// A tinted square with the thread's icon.
class ContextTile : public QWidget
{
public:
    explicit ContextTile(const KitIcon &icon)
        : m_icon(icon)
    {
        setFixedSize(scaled(44), scaled(44));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Both colours are looked up on each paint and not kept, so a repaint takes whatever
        // AppColor gives at that moment.
        painter.setBrush(AppColor::softTint(this, LearnColors::navyAction));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        const QColor ink = AppColor::brandText(this);
        m_icon.paint(painter, QRectF(rect()), scaled(22), ink);
    }

private:
    KitIcon m_icon;
};

} // namespace

// Builds the frame from top to bottom, then starts the loading. m_thread, m_attachButton and
// m_composer have to exist before the first _render or _setSending, since neither checks them for
// null.
DoubtThreadScreen::DoubtThreadScreen(qint64 reference, QString type, QString threadTitle, QWidget *parent)
    : QWidget(parent)
    , refId(reference)
    , doubtType(std::move(type))
    , title(std::move(threadTitle))
    , m_messages(new Messages)
    , m_text(new QTextDocument(this))
    , m_frame(new CatalogueFrame(this))
{
    setObjectName(QStringLiteral("doubtThreadScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    m_frame->setAppBar(new LearnAppBar(
        QStringLiteral("Ask a doubt"), _isTest() ? QStringLiteral("Test series doubt") : QStringLiteral("Course doubt")));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *cardHolder = new QWidget;
    auto *cardRow = new QVBoxLayout(cardHolder);
    cardRow->setContentsMargins(scaled(16), scaled(12), scaled(16), scaled(4));
    cardRow->addWidget(_contextCard());
    column->addWidget(cardHolder);
    m_thread = new QWidget;
    auto *threadLayout = new QVBoxLayout(m_thread);
    threadLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_thread, 1);
    m_frame->setBody(body);

    // The button and composer handlers hold this guarded pointer and not a bare this, so a call
    // after the screen is destroyed does nothing.
    QPointer<DoubtThreadScreen> self(this);
    m_attachButton = new RoundIconButton(KitIcon(IconName::image), QStringLiteral("Attach image"), [self] {
        if (self)
            auto picking = self->_pickAttachment();
    });
    m_composer = new ChatComposer(
        m_text, QStringLiteral("Type your doubt\u2026"),
        [self] {
            if (self)
                auto sending = self->_send();
        },
        { m_attachButton }, false, false, {}, 1, 4);
    m_frame->setFooter(m_composer);
    // m_loading starts as true, so this first call shows the spinner before any request has begun.
    _render();

    // The three start tasks run side by side.
    _rememberContextTitle();
    // A QCoro task runs at once up to its first wait, and dropping the task object does not cancel
    // it. The locals therefore only take the return value; the work goes on after the constructor
    // ends.
    auto loading = _load();
    auto recovering = _recoverLostAttachment();
}

DoubtThreadScreen::~DoubtThreadScreen()
{
    // Coroutines still waiting at this point find their QPointer null when they resume and leave
    // without touching the list.
    delete m_messages;
}

const QList<DoubtMessage> &DoubtThreadScreen::messages() const
{
    return m_messages->list;
}

bool DoubtThreadScreen::_isTest() const
{
    // The comparison is exact and case-sensitive; any other type gets the wording and icon of a
    // course doubt.
    return doubtType == QLatin1String("Test Series Doubt");
}

// Stores the title under a key made of the type and the id, and the type under the id alone. For
// "Test Series Doubt" and id 42 the keys are chat_context_test_series_doubt_42 and chat_type_42. A
// blank title writes neither, so what an earlier visit stored stays.
void DoubtThreadScreen::_rememberContextTitle()
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return;
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    // Lowercasing comes first because the pattern counts capitals among the characters to replace.
    // A run of such characters becomes a single underscore.
    QString normalised = doubtType.toLower();
    normalised.replace(others, QStringLiteral("_"));
    Preferences &preferences = Preferences::instance();
    preferences.setString(
        QStringLiteral("chat_context_") + normalised + QLatin1Char('_') + QString::number(refId), trimmed);
    preferences.setString(QStringLiteral("chat_type_") + QString::number(refId), doubtType);
}

// Fetches the thread and shows the outcome. It is started on opening, by retry and after an
// accepted message, so two loads can overlap; the generation number decides which of them may
// write to the screen.
QCoro::Task<> DoubtThreadScreen::_load()
{
    QPointer<DoubtThreadScreen> self(this);
    // If load 1 is still waiting when load 2 starts, the member becomes 2, and load 1 later finds
    // its own 1 out of date and stops. The check after the wait tests self first, because reading
    // the member of a destroyed screen would be invalid.
    const quint64 generation = ++m_loadGeneration;
    std::optional<Json> reply;
    // The error is kept as text and handled after the try block, so that success and failure both
    // pass the same check for a newer load.
    std::optional<QString> failure;
    try {
        auto request = ApiServices::loadDoubtThread(refId, doubtType);
        reply = co_await std::move(request);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // A load overtaken by a newer one leaves the list to it.
    if (!self || generation != m_loadGeneration)
        co_return;
    // A failed load never reads as "Ask your doubt": the thread may well exist. What an earlier load
    // showed stays under a strip that says so.
    m_failure = failure;
    // m_loaded and the list are left as they were, which is how _render tells a first failure from
    // a failed refresh.
    if (failure) {
        m_loading = false;
        _render();
        co_return;
    }
    // Set once and not cleared again: from here on a failure appears as a strip and no longer
    // takes the whole thread area.
    m_loaded = true;
    m_messages->list = DoubtThreadRules::messagesOf(reply);
    m_loading = false;
    _render();
    // Has to follow _render, which creates the scroll area this call works on.
    _scrollToBottom();
}

QCoro::Task<> DoubtThreadScreen::_recoverLostAttachment()
{
    QPointer<DoubtThreadScreen> self(this);
    std::optional<QString> lost;
    try {
        auto retrieving = ImagePicker::instance()->retrieveLostImage();
        lost = co_await std::move(retrieving);
    } catch (const std::exception &) {
        // The student did not ask for this step, so a failure ends it without a message.
        co_return;
    }
    // A recovered pick would need the student's consent before it is sent; none is ever recovered here.
    Q_UNUSED(lost);
}

void DoubtThreadScreen::_snack(const QString &text)
{
    // A message for a screen that is not visible at that moment is dropped, not kept for later.
    if (isVisible())
        showChatErrorBar(text, kThreadErrorRed);
}

// Switches the flag, the composer and the attach button together. While a message is on its way
// the button holds an empty handler; afterwards it gets a fresh one that opens the picker. A
// coroutine that sets this to true has to set it back before it ends, or later sends stop at the
// m_sending check.
void DoubtThreadScreen::_setSending(bool sending)
{
    m_sending = sending;
    m_composer->setSending(sending);
    QPointer<DoubtThreadScreen> self(this);
    m_attachButton->setOnTap(sending ? std::function<void()>() : std::function<void()>([self] {
        if (self)
            auto picking = self->_pickAttachment();
    }));
}

QCoro::Task<> DoubtThreadScreen::_send()
{
    // The text is copied before the first wait, because the student can go on editing the document
    // while the request runs.
    const QString text = m_text->toPlainText().trimmed();
    if (text.isEmpty() || m_sending)
        co_return;
    QPointer<DoubtThreadScreen> self(this);
    _setSending(true);
    auto sending = ApiServices::sendDoubt(refId, doubtType, text, { std::nullopt, title });
    const bool accepted = co_await std::move(sending);
    if (!self)
        co_return;
    if (accepted) {
        // Only the sent text goes: anything typed meanwhile stays in the composer.
        if (m_text->toPlainText().trimmed() == text)
            m_text->clear();
        // The sent message is not added to the list by hand; it appears through this reload.
        // Sending stays on until the reload is over, so a second message cannot start in between.
        auto loadTask = _load();
        co_await std::move(loadTask);
        if (!self)
            co_return;
    } else {
        _snack(QStringLiteral("Doubt not sent. Please try again."));
    }
    _setSending(false);
}

// Asks for the source in a sheet, lets the picker fetch the image and passes the file to
// _sendAttachment. The steps wait for each other, and leaving the sheet or the picker without a
// choice ends without a message.
QCoro::Task<> DoubtThreadScreen::_pickAttachment()
{
    if (m_sending)
        co_return;
    QPointer<DoubtThreadScreen> self(this);
    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(scaled(8));
    const auto entry = [](IconName icon, const QString &label, ImageSource source) {
        auto *row = new FileRow(new FileKind(KitIcon(icon, true), LearnColors::navyAction,
                                    QColor::fromRgba(0xFFE0E7FF)),
            label, QString(), nullptr, [source] {
                // The tapped row closes the sheet with its source as a number, which arrives below
                // as the awaited result.
                if (Navigator *navigator = Navigator::instance())
                    navigator->back(QVariant(int(source)));
            });
        row->setAccessibleName(label);
        return row;
    };
    column->addWidget(entry(IconName::image, QStringLiteral("Choose from gallery"), ImageSource::gallery));
    column->addWidget(entry(IconName::photoCamera, QStringLiteral("Take photo"), ImageSource::camera));
    auto sheet = showTestSheet(rows, QStringLiteral("Photos up to 10 MB"), QStringLiteral("Attach an image"));
    const QVariant chosen = co_await std::move(sheet);
    // isValid tells a dismissed sheet from a choice. Testing the number would not do, since a
    // QVariant holding 0 is still a valid choice.
    if (!self || !chosen.isValid())
        co_return;
    try {
        auto picking = ImagePicker::instance()->pickImageFrom(ImageSource(chosen.toInt()), 78, 1600);
        const std::optional<QString> picked = co_await std::move(picking);
        if (self && picked) {
            // Checked here because QFileInfo reports a size of 0 for a missing file, which would
            // pass the size limit in _sendAttachment. The exception is caught just below and shown
            // as "Upload failed: " with this text.
            if (!QFileInfo::exists(*picked))
                throw std::runtime_error("The picked file cannot be read.");
            auto sendAttachmentTask = _sendAttachment(*picked);
            co_await std::move(sendAttachmentTask);
        }
    } catch (const std::exception &error) {
        if (self)
            _snack(QStringLiteral("Upload failed: ") + QString::fromUtf8(error.what()));
    }
    // An exception that comes through _sendAttachment skips that method's own reset, so the
    // sending state is cleared here.
    if (self)
        _setSending(false);
}

// Takes the path by value, so that the coroutine has its own copy across its waits. It follows the
// same course as _send but posts the fixed text "Image" with the file and leaves the composer's
// text alone.
QCoro::Task<> DoubtThreadScreen::_sendAttachment(QString path)
{
    if (path.isEmpty() || m_sending)
        co_return;
    // A file of exactly 10,485,760 bytes passes and one byte more is refused. The test comes
    // before _setSending(true), so this early return has nothing to undo.
    if (QFileInfo(path).size() > maxAttachmentBytes) {
        _snack(QStringLiteral("Image must be less than 10 MB."));
        co_return;
    }
    QPointer<DoubtThreadScreen> self(this);
    _setSending(true);
    auto sending = ApiServices::sendDoubt(refId, doubtType, QStringLiteral("Image"), { path, title });
    const bool accepted = co_await std::move(sending);
    if (!self)
        co_return;
    if (accepted) {
        auto loadTask = _load();
        co_await std::move(loadTask);
        if (!self)
            co_return;
    } else {
        _snack(QStringLiteral("Image not sent. Please try again."));
    }
    _setSending(false);
}

QWidget *DoubtThreadScreen::_contextCard()
{
    auto *card = new LearnCardBox(14);
    card->setObjectName(QStringLiteral("doubtContextCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(scaled(14), scaled(12), scaled(14), scaled(12));
    row->setSpacing(scaled(12));
    row->addWidget(new ContextTile(KitIcon(_isTest() ? IconName::quiz : IconName::playLesson, true)));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(scaled(2));
    auto *caption = new KitLabel(doubtType.toUpper(), homeFont(700, AppColor::textMutedColor(), 10.5 * learnScale()));
    texts->addWidget(caption);
    auto *name = new KitLabel(title, homeFont(700, AppColor::textPrimaryColor(), 15 * learnScale()));
    name->setMaxLines(2);
    texts->addWidget(name);
    row->addLayout(texts, 1);
    return card;
}

QWidget *DoubtThreadScreen::_messageBubble(const DoubtMessage &message)
{
    // The one flag decides the side, the object name and the caption; only messages that are not
    // the student's carry "Admin".
    const bool mine = message.own;
    QWidget *content = threadMessageContent(message.text, message.link, message.kind, mine,
        [mine](const QString &) { return attachmentLabel(QStringLiteral("Attachment"), mine); });
    auto *bubble = new ChatBubble(mine, content, message.time, nullptr, mine ? QString() : QStringLiteral("Admin"));
    bubble->setObjectName(mine ? QStringLiteral("ownMessage") : QStringLiteral("academyMessage"));
    return bubble;
}

// Clears the thread area and builds it anew for the first case that fits: spinner, failure of a
// first load, empty card or message list. The order matters, since a retry sets m_loading while
// the old failure is still stored, and the spinner has to win.
void DoubtThreadScreen::_render()
{
    QLayout *layout = m_thread->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // The removed widget may hold the retry button whose click led here, so it is hidden
            // now and deleted only when control returns to the event loop. Deleting the layout
            // item does not delete its widget.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The old scroll area is on its way to deletion. The pointer stays null unless a message list
    // is built below, and _scrollToBottom then does nothing.
    m_scroll = nullptr;
    if (m_loading) {
        layout->addWidget(centredSpinner());
        return;
    }
    QPointer<DoubtThreadScreen> guard(this);
    // Shows the spinner before the request starts. The stored list is not cleared, so if the retry
    // fails as well, messages loaded earlier come back under the strip.
    const auto retry = afterClick(this, [guard] {
        if (guard) {
            guard->m_loading = true;
            guard->_render();
            auto loading = guard->_load();
        }
    });
    if (m_failure && !m_loaded) {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(scaled(16), scaled(12), scaled(16), scaled(12));
        column->addWidget(new LoadFailedState(QStringLiteral("Could not load your doubt thread"), *m_failure, retry));
        column->addStretch(1);
        layout->addWidget(holder);
        return;
    }
    // Reached only after some load has succeeded. The strip adds to what follows and does not
    // return, so it can stand above the messages or above the empty card.
    if (m_failure) {
        auto *holder = new QWidget;
        auto *row = new QVBoxLayout(holder);
        row->setContentsMargins(scaled(12), scaled(8), scaled(12), 0);
        row->addWidget(new PhoneLoadFailedStrip(*m_failure, retry));
        layout->addWidget(holder);
    }
    if (m_messages->list.isEmpty()) {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(scaled(16), scaled(12), scaled(16), scaled(12));
        column->addWidget(new LearnEmptyCard(KitIcon(IconName::helpOutline), QStringLiteral("Ask your doubt"),
            QStringLiteral("Type your academic doubt below. Our team replies with context from this course or test.")));
        column->addStretch(1);
        layout->addWidget(holder);
        return;
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(scaled(12), scaled(8), scaled(12), scaled(12));
    column->setSpacing(0);
    for (const DoubtMessage &message : std::as_const(m_messages->list))
        column->addWidget(_messageBubble(message));
    // Takes up the spare height, so that a short thread stays at the top.
    column->addStretch(1);
    m_scroll = threadScrollArea(QStringLiteral("doubtMessages"), content);
    layout->addWidget(m_scroll);
}

void DoubtThreadScreen::_scrollToBottom()
{
    QPointer<QScrollArea> scroll = m_scroll;
    // A zero timer runs after the events already waiting, which gives the new content a chance to
    // be laid out; before that the bar's maximum would not yet match it. Another _render may
    // remove the area in the meantime, hence the guarded pointer.
    QTimer::singleShot(0, this, [scroll] {
        if (!scroll || !scroll->isVisible())
            return;
        QScrollBar *bar = scroll->verticalScrollBar();
        // With no start value set, the animation begins at the bar's current position. The bar is
        // its parent, so it cannot outlive the bar it moves.
        auto *animation = new QPropertyAnimation(bar, "value", bar);
        animation->setDuration(250);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setEndValue(bar->maximum());
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}
