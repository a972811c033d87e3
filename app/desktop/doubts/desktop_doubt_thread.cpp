/*
 * Shows one doubt thread as a chat: a context panel on the left, the message list and a composer
 * on the right. Loading replaces the whole message list, either as a full load (opening, Refresh,
 * Retry, after a send) or as a silent poll. Loads may overlap, so each takes a rising ticket, and
 * a reply is applied only if it is newer than the last applied one and than the last successful
 * send. The widgets must be built before the first load, which already uses the spinner and the
 * message host.
 */
#include "desktop_doubt_thread.h"

#include "app/desktop/community/desktop_community.h"
#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/policy/desktop_back.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/restapi/api_services.h"
#include "app/widget/load_failed_state.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int bubbleMaxWidth = 620;
// Space on each side of the bubble for its shadow. The size methods add it and paintEvent takes it
// off again, so both must use the same value.
constexpr int shadowRoom = 4;

// One message: a rounded bubble whose corner at the sender's side is tighter, the text in semi-bold
// and the time line below.
class Bubble : public QWidget
{
public:
    // The text is painted rather than held in a label, so the accessible name and description are
    // what a screen reader gets.
    Bubble(const QString &text, const QString &time, bool academy)
        : m_text(text)
        , m_time(time)
        , m_academy(academy)
    {
        setObjectName(academy ? QStringLiteral("doubtAcademyBubble") : QStringLiteral("doubtStudentBubble"));
        setAccessibleName(text);
        if (!time.isEmpty())
            setAccessibleDescription(time);
        // Maximum lets a bubble shrink below its hint but not grow beyond it, so a short message
        // stays narrow. Layouts ask for heightForWidth only when the policy says so.
        QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool isAcademy() const { return m_academy; }
    QSize sizeHint() const override
    {
        // The wider of text and time decides, up to the cap. With a widest line of 100 px the
        // widget is 100 + 32 + 8 = 140 px wide, and heightForWidth(140) comes back to the same 100
        // px for wrapping.
        const int inner = std::min(
            bubbleMaxWidth - 2 * padX, std::max(naturalWidth(m_text, textFont()), naturalWidth(m_time, timeFont())));
        const int width = inner + 2 * padX + 2 * shadowRoom;
        return QSize(width, heightForWidth(width));
    }
    // The column sizes rows by height for width; a narrow minimum must not make the list tall.
    QSize minimumSizeHint() const override { return QSize(80, 40); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The floor of 10 keeps the wrapping width positive when a layout asks about a very small
        // width.
        const int inner = std::max(10, std::min(width, bubbleMaxWidth) - 2 * padX - 2 * shadowRoom);
        int height = textHeight(m_text, textFont(), inner);
        // The gap of 6 px is repeated in paintEvent; changing one without the other would cut off
        // the time line or leave a hole.
        if (!m_time.isEmpty())
            height += 6 + textHeight(m_time, timeFont(), inner);
        return height + 2 * padY + 2 * shadowRoom;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(shadowRoom, shadowRoom, -shadowRoom, -shadowRoom);
        KitShadowPainter::paint(painter, box, 18, DesktopShadows::soft());
        const QPainterPath shape = bubblePath(box);
        painter.fillPath(shape, m_academy ? QColor(Qt::white) : QColor::fromRgba(DesktopColors::brand));
        if (m_academy) {
            painter.setPen(QPen(QColor::fromRgba(DesktopColors::hairline), 1));
            // Moved in by half a pixel so that the 1 px outline covers whole pixels instead of
            // blurring across two. The brand-coloured student bubble gets no outline.
            painter.drawPath(bubblePath(box.adjusted(0.5, 0.5, -0.5, -0.5)));
        }
        const QRectF inner = box.adjusted(padX, padY, -padX, -padY);
        const Qt::Alignment side = m_academy ? Qt::AlignLeft : Qt::AlignRight;
        painter.setFont(textFont());
        painter.setPen(m_academy ? QColor::fromRgba(DesktopColors::ink) : QColor(Qt::white));
        // Measured with the same helper as heightForWidth, so the time line starts right under the
        // wrapped text.
        const int textHigh = textHeight(m_text, textFont(), int(inner.width()));
        painter.drawText(QRectF(inner.left(), inner.top(), inner.width(), textHigh), side | Qt::TextWordWrap, m_text);
        if (!m_time.isEmpty()) {
            painter.setFont(timeFont());
            painter.setPen(m_academy ? QColor::fromRgba(DesktopColors::mutedText)
                                     : DesktopColors::withOpacity(DesktopColors::white, 0.7));
            painter.drawText(QRectF(inner.left(), inner.top() + textHigh + 6, inner.width(), inner.height()),
                side | Qt::TextWordWrap, m_time);
        }
    }

private:
    static constexpr int padX = 16;
    static constexpr int padY = 12;

    static QFont textFont() { return DesktopText::bodyStrong().withWeight(600).font(); }
    static QFont timeFont() { return DesktopText::small().withSize(12).font(); }
    // Width of the longest line when only explicit line breaks apply. The 2 extra pixels keep a
    // line from wrapping because of rounding.
    static int naturalWidth(const QString &text, const QFont &font)
    {
        const QFontMetrics metrics(font);
        int widest = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        return widest + 2;
    }
    // An empty text still counts as one line. The 100000 is merely a height large enough not to
    // limit the wrapped text.
    static int textHeight(const QString &text, const QFont &font, int width)
    {
        const QFontMetrics metrics(font);
        if (text.isEmpty())
            return metrics.height();
        return metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
    }
    // Walks clockwise from the top edge. Three corners have radius 18 and the bottom one at the
    // sender's side has 6: left for the academy, right for the student. Each arc starts at the
    // angle where the previous edge ends (90, 0, 270, 180) and sweeps -90, which is clockwise in
    // Qt.
    QPainterPath bubblePath(const QRectF &box) const
    {
        const qreal big = 18;
        const qreal small = 6;
        const qreal bottomLeft = m_academy ? small : big;
        const qreal bottomRight = m_academy ? big : small;
        QPainterPath path;
        path.moveTo(box.left() + big, box.top());
        path.lineTo(box.right() - big, box.top());
        path.arcTo(QRectF(box.right() - 2 * big, box.top(), 2 * big, 2 * big), 90, -90);
        path.lineTo(box.right(), box.bottom() - bottomRight);
        path.arcTo(
            QRectF(box.right() - 2 * bottomRight, box.bottom() - 2 * bottomRight, 2 * bottomRight, 2 * bottomRight), 0,
            -90);
        path.lineTo(box.left() + bottomLeft, box.bottom());
        path.arcTo(QRectF(box.left(), box.bottom() - 2 * bottomLeft, 2 * bottomLeft, 2 * bottomLeft), 270, -90);
        path.lineTo(box.left(), box.top() + big);
        path.arcTo(QRectF(box.left(), box.top(), 2 * big, 2 * big), 180, -90);
        path.closeSubpath();
        return path;
    }

    QString m_text;
    QString m_time;
    bool m_academy;
};

// A plain QWidget paints its palette's Window colour only with autoFillBackground on; both
// settings are needed for the white. The layout makes the panel the child's parent.
QWidget *whitePanel(QWidget *child)
{
    auto *panel = new QWidget;
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    return panel;
}

// A white bar with a hairline along its top edge.
class ComposerBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.fillRect(QRect(0, 0, width(), 1), QColor::fromRgba(DesktopColors::hairline));
    }
};

// A hairline along the left edge of the chat side.
class ChatSide : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, 1, height()), QColor::fromRgba(DesktopColors::hairline));
    }
};

} // namespace

DesktopDoubtThreadScreen::DesktopDoubtThreadScreen(
    qint64 referenceId, const QString &doubtType, const QString &contextTitle, QWidget *parent)
    : QWidget(parent)
    , m_referenceId(referenceId)
    , m_doubtType(doubtType)
    , m_contextTitle(contextTitle)
{
    setObjectName(QStringLiteral("desktopDoubtThreadScreen"));
    auto *content = new QWidget;
    auto *column = desktopPageColumn(content);
    column->addWidget(_header());
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(_contextPanel());
    body->addWidget(_chatPanel(), 1);
    column->addLayout(body, 1);
    desktopPageScope(this, content);

    // Parented to the screen, so polling ends with it.
    m_poll = Clock::instance().createTimer(this);
    connect(m_poll, &ClockTimer::timeout, this, [this] { _load(true); });
    // Opening: a full load at once, then a silent one every 12 s while the screen lives.
    _load(false);
    m_poll->start(pollInterval, true);
}

// Fetches the thread and applies the reply if it is still current. A silent load shows just the
// small spinner and rebuilds the list only on a change; a full load rebuilds it at the start and
// at the end.
QCoro::Task<> DesktopDoubtThreadScreen::_load(bool silent)
{
    // The screen may be closed while the request runs. After the wait, no member may be touched
    // before this pointer is tested.
    QPointer<DesktopDoubtThreadScreen> self(this);
    const quint64 ticket = ++m_nextTicket;
    const qint64 referenceId = m_referenceId;
    const QString doubtType = m_doubtType;
    // Counters rather than flags, because loads overlap: one that ends must not clear the loading
    // state of another still running.
    if (silent)
        ++m_silentLoads;
    else
        ++m_fullLoads;
    if (silent)
        m_refreshSpinner->show();
    else
        _rebuildMessages();
    std::optional<Json> thread;
    std::optional<QString> failure;
    try {
        auto request = ApiServices::loadDoubtThread(referenceId, doubtType);
        thread = co_await std::move(request);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[DesktopDoubtThread] not loaded:" << error.what();
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (silent)
        --m_silentLoads;
    else
        --m_fullLoads;
    // A failed load keeps what is shown: a lost connection is not an empty thread.
    const std::optional<QList<DesktopDoubtMessage>> received = DesktopDoubtThreadRules::messagesOf(thread);
    // A full load redrew the body when it started, so it must redraw at the end even if the
    // messages are the same.
    bool changed = !silent;
    // With loads 3 and 4 under way and 4 answering first, m_appliedTicket becomes 4 and the late
    // reply of 3 is dropped, so older messages do not overwrite newer ones.
    if (received && ticket > m_appliedTicket && ticket > m_sendFloor) {
        // A good reply also clears an earlier failure, and that alone is reason to redraw, since
        // the failure strip must go.
        changed = changed || m_messages != *received || m_failure.has_value();
        m_messages = *received;
        m_appliedTicket = ticket;
        m_failure.reset();
    } else if (failure && ticket > m_appliedTicket) {
        // Said in words, never as "Start your doubt thread": the thread may well exist.
        changed = changed || m_failure != failure;
        // The applied ticket is not advanced by a failure, so an earlier load that still succeeds
        // can replace the failure with its messages.
        m_failure = failure;
    }
    // Stays visible while another silent load is running.
    m_refreshSpinner->setVisible(m_silentLoads > 0);
    // A poll that brought nothing new leaves the list as it stands.
    if (changed)
        _rebuildMessages();
    // Left to the next turn of the event loop, after the rebuilt list has been put in place. With
    // the screen as context, the call is dropped if the screen is gone by then.
    QTimer::singleShot(0, this, [this] { _scrollToBottom(); });
}

// Sends the composer's text, then reloads the thread so that the new message shows as the server
// holds it. Enter and the button both end up here; blank text or a send already running is
// ignored.
QCoro::Task<> DesktopDoubtThreadScreen::_send()
{
    const QString text = m_composer->toPlainText().trimmed();
    if (text.isEmpty() || m_sending)
        co_return;
    QPointer<DesktopDoubtThreadScreen> self(this);
    m_sending = true;
    // The busy button takes no focus: the student writes on in the composer, not two Tabs away.
    if (m_send->hasFocus())
        m_composer->setFocus(Qt::OtherFocusReason);
    m_send->setBusy(true);
    // Stays false both when the request throws and when the server answers with a refusal, so the
    // two share one notice and the text stays in the composer.
    bool sent = false;
    try {
        auto request = ApiServices::sendDoubt(m_referenceId, m_doubtType, text);
        sent = co_await std::move(request);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[DesktopDoubtThread] not sent:" << error.what();
    }
    if (!self)
        co_return;
    if (sent) {
        // Only the sent text goes: anything typed since stays in the composer.
        if (m_composer->toPlainText().trimmed() == text)
            m_composer->clear();
        // Replies of loads that started before the send no longer show the whole thread.
        m_sendFloor = m_nextTicket;
        // Awaited, so the button stays busy until the thread has been read again, and a second
        // send cannot slip in between.
        auto loadTask = _load(false);
        co_await std::move(loadTask);
        if (!self)
            co_return;
    } else {
        desktopSnack(QStringLiteral("Doubt not sent"), QStringLiteral("Please check your connection and try again."));
    }
    // Both outcomes come through here, so a failed send can be tried again at once.
    m_sending = false;
    m_send->setBusy(false);
}

void DesktopDoubtThreadScreen::_scrollToBottom()
{
    // There is no list while the spinner, the empty card or the failure panel is shown.
    if (!m_list || !m_list->widget())
        return;
    // Forces the pending layout now; otherwise the bar's maximum could still describe the old
    // content and the scroll would stop short.
    if (QLayout *layout = m_list->widget()->layout())
        layout->activate();
    QScrollBar *bar = m_list->verticalScrollBar();
    // A child of the scroll bar, so an animation still running goes away with a list that is
    // replaced.
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(scrollDurationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(bar->maximum());
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Besides the bar itself this creates m_refreshSpinner, which _load uses without a null test, so
// it must have run before the first load.
QWidget *DesktopDoubtThreadScreen::_header()
{
    auto *bar = new DesktopScreenHeader;
    auto *row = bar->row();
    auto *back = desktopHeaderButton(IconName::arrowBack, QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("doubtBack"));
    connect(back, &QToolButton::clicked, this, [this] { desktopBack(this); });
    row->addWidget(back);
    row->addWidget(new KitLabel(QStringLiteral("Academic Doubts"), DesktopText::pageTitle()), 1);
    m_refreshSpinner = new Spinner(QColor::fromRgba(DesktopColors::brand), 2.5, 20);
    m_refreshSpinner->setObjectName(QStringLiteral("doubtRefreshing"));
    m_refreshSpinner->setAccessibleName(QStringLiteral("Refreshing replies"));
    m_refreshSpinner->hide();
    row->addWidget(m_refreshSpinner);
    auto *refresh = desktopHeaderButton(IconName::refresh, QStringLiteral("Refresh replies"));
    refresh->setObjectName(QStringLiteral("doubtRefresh"));
    // A full load, unlike the poll: the message area is rebuilt as soon as it starts.
    connect(refresh, &QToolButton::clicked, this, [this] { _load(false); });
    row->addWidget(refresh);
    return bar;
}

QWidget *DesktopDoubtThreadScreen::_contextPanel()
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(22, 24, 22, 24);
    layout->setSpacing(16);

    auto *card = new DesktopDecoratedBox(_cardDecoration());
    card->setObjectName(QStringLiteral("doubtContext"));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(18, 18, 18, 18);
    cardColumn->setSpacing(10);
    // Chooses just the icon. The text must match exactly; other doubt types get the lesson icon.
    const bool test = m_doubtType == QLatin1String("Test Series Doubt");
    cardColumn->addWidget(new DesktopIconBox(KitIcon(test ? IconName::quiz : IconName::playLesson)));
    cardColumn->addWidget(new KitLabel(m_doubtType, DesktopText::small()));
    auto *title = new KitLabel(m_contextTitle, DesktopText::cardTitle().withWeight(700).withSize(16));
    title->setMaxLines(4);
    title->setSizePolicy(ShellPage::wrappingPolicy());
    cardColumn->addWidget(title);
    layout->addWidget(card);

    KitDecoration tipLook;
    tipLook.fill = DesktopColors::withOpacity(DesktopColors::accentYellow, 0.18);
    tipLook.radius = 14;
    tipLook.borderColor = DesktopColors::withOpacity(DesktopColors::accentYellow, 0.6);
    tipLook.borderWidth = 1;
    auto *tip = new DesktopDecoratedBox(tipLook);
    tip->setObjectName(QStringLiteral("doubtTip"));
    auto *tipColumn = new QVBoxLayout(tip);
    tipColumn->setContentsMargins(16, 14, 16, 16);
    tipColumn->setSpacing(6);
    tipColumn->addWidget(
        new KitLabel(QStringLiteral("How to ask clearly"), DesktopText::bodyStrong().withWeight(700)));
    auto *tipText = new KitLabel(QStringLiteral("Mention the lesson, question number, or exact doubt. You can keep "
                                                    "this window open; replies refresh automatically."),
        DesktopText::small());
    tipText->setMaxLines(6);
    tipText->setSizePolicy(ShellPage::wrappingPolicy());
    tipColumn->addWidget(tipText);
    layout->addWidget(tip);
    layout->addStretch();

    // In a low window the panel scrolls on its own, apart from the messages.
    auto *scroll = desktopColumnScroll(column);
    auto *panel = whitePanel(scroll);
    panel->setFixedWidth(340);
    panel->setObjectName(QStringLiteral("doubtContextPanel"));
    return panel;
}

QWidget *DesktopDoubtThreadScreen::_chatPanel()
{
    auto *side = new ChatSide;
    auto *column = new QVBoxLayout(side);
    // The 1 px on the left keeps the children off the hairline that ChatSide paints there.
    column->setContentsMargins(1, 0, 0, 0);
    column->setSpacing(0);
    // Holds one body at a time: spinner, failure panel, empty card or message list.
    // _rebuildMessages swaps it, and the composer below keeps its text and focus.
    m_messagesHost = new QWidget;
    auto *slot = new QVBoxLayout(m_messagesHost);
    slot->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_messagesHost, 1);
    column->addWidget(_inputBar());
    return side;
}

// Builds the body for the current state, tested in this order: loading, nothing loaded yet and
// failed, known to be empty, and otherwise the list.
void DesktopDoubtThreadScreen::_rebuildMessages()
{
    QWidget *fresh = nullptr;
    // Read before m_list is reset, because the position belongs to the list about to be replaced.
    const int scrolled = m_list ? m_list->verticalScrollBar()->value() : 0;
    // Stays null unless the last branch builds a list, which is how _scrollToBottom knows there is
    // nothing to scroll.
    m_list = nullptr;
    if (isLoading()) {
        fresh = desktopCentredSpinner();
        fresh->setObjectName(QStringLiteral("doubtLoading"));
    } else if (m_messages.isEmpty() && m_failure && m_appliedTicket == 0) {
        // Tickets count from 1, so an applied ticket of 0 means no reply has been accepted yet.
        // Only then does the failure take the whole area.
        auto *box = new QWidget;
        auto *outer = new QVBoxLayout(box);
        outer->setContentsMargins(24, 20, 24, 20);
        outer->addStretch();
        outer->addWidget(new ShellPage::LoadFailedPanel(QStringLiteral("Could not load your doubt thread"), *m_failure,
            afterClick(this, [this] { _load(false); })));
        outer->addStretch();
        fresh = box;
    } else if (m_messages.isEmpty() && !m_failure) {
        // Reached only without a failure, so the invitation to start a thread is not shown for one
        // that could not be read.
        fresh = _emptyState();
    } else {
        auto *list = new QWidget;
        auto *layout = new QVBoxLayout(list);
        layout->setContentsMargins(24, 20, 24, 20);
        layout->setSpacing(10);
        // A failure after an earlier good load is a strip above the messages already known. If
        // that load was empty, the strip stands alone.
        if (m_failure)
            layout->addWidget(new ShellPage::LoadFailedStrip(*m_failure, afterClick(this, [this] { _load(false); })));
        for (const DesktopDoubtMessage &message : std::as_const(m_messages))
            layout->addWidget(_messageBubble(message));
        // Takes up the spare height, so a few messages stay together at the top instead of
        // spreading out.
        layout->addStretch();
        m_list = desktopColumnScroll(list);
        m_list->setObjectName(QStringLiteral("doubtMessages"));
        ShellPage::floatScrollBar(m_list);
        fresh = m_list;
    }
    // The returned widget is remembered as the one to replace at the next rebuild.
    m_messagesBody = swapLayoutChild(m_messagesHost, m_messagesBody, fresh);
    // The new list starts where the old one was, so the scroll to the end does not jump.
    if (m_list)
        m_list->verticalScrollBar()->setValue(scrolled);
}

// The stretch goes opposite the sender's side: academy bubbles keep to the left, the student's to
// the right, as the tight corner and the text alignment assume.
QWidget *DesktopDoubtThreadScreen::_messageBubble(const DesktopDoubtMessage &message)
{
    const bool academy = message.academy;
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bubble = new Bubble(message.text, message.time, academy);
    if (academy) {
        layout->addWidget(bubble);
        layout->addStretch();
    } else {
        layout->addStretch();
        layout->addWidget(bubble);
    }
    return row;
}

QWidget *DesktopDoubtThreadScreen::_emptyState()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("doubtEmpty"));
    auto *outer = new QVBoxLayout(box);
    outer->addStretch();
    auto *card = new DesktopDecoratedBox(_cardDecoration());
    // A fixed width, so the card keeps its shape and is centred by the alignment and the stretches
    // around it.
    card->setFixedWidth(480);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(10);
    column->addWidget(new DesktopIconBox(KitIcon(IconName::helpOutline), DesktopTone::brand, 52), 0, Qt::AlignHCenter);
    auto *title = new KitLabel(QStringLiteral("Start your doubt thread"), DesktopText::sectionTitle());
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *text = new KitLabel(
        QStringLiteral("Ask a course or test related question. Admin replies will appear in this thread."),
        DesktopText::small());
    text->setAlignment(Qt::AlignCenter);
    text->setMaxLines(4);
    text->setSizePolicy(ShellPage::wrappingPolicy());
    column->addWidget(text);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch();
    return box;
}

QWidget *DesktopDoubtThreadScreen::_inputBar()
{
    auto *bar = new ComposerBar;
    bar->setObjectName(QStringLiteral("doubtComposerBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(12);
    m_composer = new DesktopGrowingTextEdit(1, 4, QStringLiteral("Type your doubt..."));
    m_composer->setObjectName(QStringLiteral("doubtComposer"));
    connect(m_composer, &DesktopGrowingTextEdit::submitted, this, [this] { _send(); });
    // Aligned to the bottom like the button, so the two share a lower edge when the text grows
    // over several lines.
    row->addWidget(m_composer, 1, Qt::AlignBottom);
    DesktopButtonStyle accent = DesktopButtons::accent(true);
    accent.foreground = QColor::fromRgba(DesktopColors::brand);
    accent.minHeight = 50;
    m_send = new DesktopBusyButton(KitIcon(IconName::send), QStringLiteral("Send"), QStringLiteral("Sending"),
        QColor::fromRgba(DesktopColors::brand), accent);
    m_send->setObjectName(QStringLiteral("doubtSend"));
    m_send->setFixedHeight(50);
    // The button and the composer's submitted signal may fire close together; m_sending in _send
    // lets just one through.
    connect(m_send, &QPushButton::clicked, this, [this] { _send(); });
    row->addWidget(m_send, 0, Qt::AlignBottom);
    return bar;
}
