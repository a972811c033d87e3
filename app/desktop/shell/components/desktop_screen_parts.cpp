/*
 * Builds the widgets the desktop screens share and shows notices through the app-wide scaffold
 * messenger. A notice given a page is tied to it by a watch object, a child of that page, which
 * filters the page's events and remembers the messenger's shown count. When the page leaves, the
 * watch closes the notice if that count is unchanged. A notice must therefore be shown before it
 * is tied.
 */
#include "desktop_screen_parts.h"

#include "app/desktop/kit/desktop_theme.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/spinner.h"
#include "platform/navigation/navigator.h"
#include "platform/display/plain_tool_tip.h"
#include "platform/navigation/scaffold_messenger.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <chrono>

DesktopScreenHeader::DesktopScreenHeader(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(barHeight);
    m_row = new QHBoxLayout(this);
    // The bottom margin of 1 px keeps the row's widgets off the hairline that paintEvent draws in
    // the last pixel row.
    m_row->setContentsMargins(24, 0, 24, 1);
    m_row->setSpacing(14);
}

void DesktopScreenHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(DesktopColors::hairline));
}

QToolButton *desktopHeaderButton(IconName glyph, const QString &name)
{
    auto *button = new QToolButton;
    button->setIcon(KitIcon(glyph).toQIcon(QColor::fromRgba(DesktopColors::ink), 20));
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(40, 40);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    setPlainToolTip(button, name);
    button->setAccessibleName(name);
    button->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid #E3E6EE; border-radius: 12px;"
                                         " background: #F8F9FC; } QToolButton:hover { background: #EEF0F4; }"));
    return button;
}

DesktopBusyButton::DesktopBusyButton(const KitIcon &glyph, const QString &label, const QString &busyLabel,
    const QColor &glyphColor, const DesktopButtonStyle &style, QWidget *parent)
    : QPushButton(label, parent)
    , m_glyph(glyph)
    , m_label(label)
    , m_busyLabel(busyLabel)
    , m_glyphColor(glyphColor)
    , m_spin(new QVariantAnimation(this))
{
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setIcon(m_glyph.toQIcon(m_glyphColor, 18));
    setIconSize(QSize(16, 16));
    style.applyTo(this);
    // The phase runs from 0 to 1 in one second and repeats until stopped; every step swaps the
    // button's icon for a new spinner frame.
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(1.0);
    m_spin->setDuration(1000);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &phase) { setIcon(Spinner::frameIcon(phase.toReal(), m_glyphColor, 16)); });
}

void DesktopBusyButton::setBusy(bool busy)
{
    m_busy = busy;
    setText(busy ? m_busyLabel : m_label);
    setAccessibleName(text());
    setEnabled(!busy);
    if (busy) {
        // Set by hand so the glyph gives way at once, without waiting for the animation's next
        // value.
        setIcon(Spinner::frameIcon(0, m_glyphColor, 16));
        m_spin->start();
    } else {
        // Stopped before the glyph returns, since a later animation step would paint a spinner
        // frame over it.
        m_spin->stop();
        setIcon(m_glyph.toQIcon(m_glyphColor, 18));
    }
}

void desktopSnack(const QString &title, const QString &message, const DesktopSnackOptions &options)
{
    ScaffoldMessenger *messenger = scaffoldMessengerKey.currentState();
    if (!messenger) {
        qDebug().noquote() << "[DesktopNotice]" << title << "-" << message;
        return;
    }
    SnackBarSpec details;
    details.title = title;
    details.text = message;
    details.background = Qt::white;
    details.textColor = QColor::fromRgba(DesktopColors::ink);
    details.borderColor = QColor::fromRgba(DesktopColors::hairline);
    details.font = DesktopText::body().font();
    details.maxWidth = options.maxWidth;
    details.margin = 16;
    details.duration = options.duration;
    details.atTop = options.place == DesktopSnackPlace::top;
    details.actionLabel = options.actionLabel;
    details.onAction = options.onAction;
    details.toolTip = options.toolTip;
    if (options.replaceCurrent)
        messenger->hideCurrentSnackBar();
    messenger->showSnackBar(details);
    // Comes after showSnackBar, because tying does nothing unless a notice is showing.
    if (options.page)
        desktopNoticeBelongsTo(options.page);
}

namespace {

// Watches a page for its leaving and closes the last notice it showed, unless another came since.
class PageNoticeWatch : public QObject
{
public:
    // The page is the parent, so the watch is deleted along with it.
    explicit PageNoticeWatch(QWidget *page)
        : QObject(page)
        , m_page(page)
    {
        setObjectName(QStringLiteral("desktopPageNoticeWatch"));
        page->installEventFilter(this);
    }
    // Covers a page destroyed without a closing hide event. It runs while the page deletes its
    // children, so _close uses the messenger and leaves the page alone.
    ~PageNoticeWatch() override { _close(); }

    // Marks the notice on screen by the messenger's current count. A later call moves the mark to
    // the newer notice.
    void own(ScaffoldMessenger *messenger)
    {
        m_messenger = messenger;
        m_shown = messenger->shownCount();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Hidden on leaving, or only covered by the next page: the navigator tells which.
        if (watched == m_page && event->type() == QEvent::Hide) {
            const Navigator *navigator = Navigator::instance();
            if (!navigator || !navigator->contains(m_page))
                _close();
        }
        // The event is only observed; false lets the page handle it as usual.
        return false;
    }

private:
    void _close()
    {
        // If the notice was taken over at count 5 and the messenger now reports 6, another has
        // come since and stays open.
        if (m_messenger && m_messenger->isShowing() && m_messenger->shownCount() == m_shown)
            m_messenger->hideCurrentSnackBar();
        // Forgotten after the first close, so a hide followed by the page's destruction does not
        // act twice.
        m_messenger = nullptr;
    }

    QWidget *m_page;
    // Becomes null when the messenger is destroyed, which turns a later close into a no-op.
    QPointer<ScaffoldMessenger> m_messenger;
    int m_shown = -1;
};

} // namespace

void desktopNoticeBelongsTo(QWidget *page)
{
    ScaffoldMessenger *messenger = scaffoldMessengerKey.currentState();
    if (!page || !messenger || !messenger->isShowing())
        return;
    // The name is this watch's alone.
    auto *watch = static_cast<PageNoticeWatch *>(
        page->findChild<QObject *>(QStringLiteral("desktopPageNoticeWatch"), Qt::FindDirectChildrenOnly));
    // An existing watch is reused, so a page has one watch whose mark moves on, not one for each
    // notice.
    if (!watch)
        watch = new PageNoticeWatch(page);
    watch->own(messenger);
}

QWidget *desktopCentredSpinner(int size)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->addStretch();
    column->addWidget(new Spinner(QColor::fromRgba(DesktopColors::brand), 4, size), 0, Qt::AlignHCenter);
    column->addStretch();
    return box;
}

QScrollArea *desktopColumnScroll(QWidget *column)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setScrollBody(scroll, column);
    return scroll;
}

DesktopGrowingTextEdit::DesktopGrowingTextEdit(int minLines, int maxLines, const QString &hint, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_minLines(minLines)
    , m_maxLines(maxLines)
{
    setPlaceholderText(hint);
    setAccessibleName(hint);
    setTabChangesFocus(true);
    setFont(DesktopText::body().font());
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: #FFFFFF; color: #1B1F2E; border: 1px solid #CDD2DE;"
                                 " border-radius: 12px; padding: 6px 8px; }"
                                 "QPlainTextEdit:focus { border: 1px solid #31328F; }"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &DesktopGrowingTextEdit::_fit);
    // The connection reacts to changes only, so the empty field needs this first call to get its
    // least height.
    _fit();
}

void DesktopGrowingTextEdit::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Both the main Return key and the keypad Enter submit with Ctrl. Returning early keeps the
    // line break out of the text.
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        emit submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DesktopGrowingTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // The width decides where lines wrap, so the count is taken again once the base class has
    // handled the new size.
    _fit();
}

void DesktopGrowingTextEdit::_fit()
{
    // Visual lines, wrapped ones included.
    int lines = 0;
    // A block without a layout, or one not laid out yet and so reporting 0 lines, still counts as
    // one line.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // Only a text taller than the most lines scrolls.
    setVerticalScrollBarPolicy(lines > m_maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Clamped after the scroll bar is chosen, as the excess is lost here. With limits of 2 and 6,
    // nine lines give a field six lines high that scrolls, and one line gives a field two lines
    // high.
    lines = std::clamp(lines, m_minLines, m_maxLines);
    const int lineHeight = fontMetrics().lineSpacing();
    const QMargins margins = contentsMargins();
    // Three lines of 20 px with a document margin of 4 and no contents margins give 60 + 8 + 0 + 6
    // = 74 px.
    const int height
        = lines * lineHeight + int(2 * document()->documentMargin()) + margins.top() + margins.bottom() + 6;
    // Setting the height causes a resize event, which calls _fit again; this check ends that round
    // once the height is right.
    if (height != this->height())
        setFixedHeight(height);
}
