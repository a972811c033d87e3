/*
 * Shows the updater's state in layers over a page. DesktopUpdateOverlay watches that state; _apply
 * picks at most one layer from its stage and flags: a corner card for a ready update, a barrier
 * for a required one, or the installing screen. It creates the layer when first needed, updates it
 * while it stays and discards it afterwards, and _place sets the geometry by hand. The buttons
 * call the DesktopUpdater singleton, and the state changes that follow come back through _apply.
 */
#include "desktop_update_overlay.h"

#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_paint.h"
#include "app/desktop/update/desktop_update_parts.h"
#include "app/desktop/update/desktop_updating_app.h"
#include "app/widget/deferred_retry.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "platform/navigation/modal_block.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Alpha comes first in these values, and FF is opaque. They go through QColor::fromRgba, which
// keeps the alpha that QColor's own QRgb constructor ignores.
constexpr QRgb kAmber = 0xFFB45309;
constexpr QRgb kPaleAmber = 0xFFFEF3C7;
constexpr QRgb kRed = 0xFFBE2530;
constexpr QRgb kPaleRed = 0xFFFDE8E8;

using DesktopUpdateParts::button;
using DesktopUpdateParts::glyph;
using DesktopUpdateParts::hairline;

// A circle in a pale colour with a glyph in the strong one.
class RoundBadge : public QWidget
{
public:
    RoundBadge(IconName icon, QRgb color, QRgb background, int size)
        : m_icon(icon)
        , m_color(QColor::fromRgba(color))
        , m_background(QColor::fromRgba(background))
    {
        // Width and height must be equal for the ellipse to come out as a circle.
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_background);
        painter.drawEllipse(rect());
        // A badge of 58 px gets a glyph of 29 px, drawn at (58 - 29) / 2 = 14 from the left and
        // the top.
        const int glyphSize = width() / 2;
        const QPixmap pixmap = KitIcon(m_icon).toQIcon(m_color, glyphSize).pixmap(glyphSize, glyphSize);
        painter.drawPixmap((width() - glyphSize) / 2, (height() - glyphSize) / 2, pixmap);
    }

private:
    IconName m_icon;
    QColor m_color;
    QColor m_background;
};

// A desktop theme for one layer that leaves what lies under the layer visible.
class LayerScope : public DesktopThemeScope
{
public:
    LayerScope(QWidget *child, QWidget *parent, int margin)
        : DesktopThemeScope(child, parent)
    {
        // Without this the scope would paint over the page, which has to show around the card and
        // through the barrier.
        setFillsPage(false);
        layout()->setContentsMargins(margin, margin, margin, margin);
    }
};

// Room around the ready card for its shadow.
constexpr int kShadowRoom = 16;

} // namespace

// ---- ready card ----

_UpdateReadyCard::_UpdateReadyCard(const DesktopUpdateState &state, QWidget *parent)
    : DesktopDecoratedBox(desktopCard(), parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("updateReadyCard"));
    // The width is fixed so that the wrapped texts give a definite height, which the overlay reads
    // in _place.
    setFixedWidth(cardWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 14);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new DesktopIconBox(KitIcon(IconName::systemUpdate), DesktopTone::success, 36));
    m_title = new KitLabel(QString(), DesktopText::cardTitle().withSize(15).withWeight(600));
    m_title->setMaxLines(1);
    header->addWidget(m_title, 1);
    m_close = new QToolButton;
    m_close->setObjectName(QStringLiteral("updateReadyClose"));
    m_close->setIcon(KitIcon(IconName::close).toQIcon(QColor::fromRgba(DesktopColors::mutedText), 18));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    // Always postpones. _refresh hides this button during the download warning, where the choice
    // is only to wait or to restart.
    connect(m_close, &QToolButton::clicked, this, [] { DesktopUpdater::instance().later(); });
    header->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(header);

    m_body = new KitLabel(QString(), DesktopText::body());
    m_body->setMaxLines(4);
    // 36 is the column's left and right margin, 18 each.
    m_body->setMaximumTextWidth(cardWidth - 36);
    column->addWidget(m_body);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    m_later = button(QStringLiteral("Later"), false);
    m_later->setObjectName(QStringLiteral("updateReadyLater"));
    // During the warning this button reads "Wait" and only takes the warning back, leaving the
    // card open. Otherwise it postpones the update.
    connect(m_later, &QPushButton::clicked, this, [this] {
        if (_warnedDownloads > 0) {
            _warnedDownloads = 0;
            _refresh();
        } else {
            DesktopUpdater::instance().later();
        }
    });
    m_restart = button(QStringLiteral("Restart now"), true, IconName::restartAlt);
    m_restart->setObjectName(QStringLiteral("updateReadyRestart"));
    connect(m_restart, &QPushButton::clicked, this, &_UpdateReadyCard::_restart);
    buttons->addWidget(m_later);
    buttons->addWidget(m_restart);
    column->addLayout(buttons);

    column->addWidget(hairline());
    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(glyph(IconName::shield, QColor::fromRgba(DesktopColors::mutedText), 16), 0, Qt::AlignTop);
    // Its text width is the card's less 60 px: 36 for the column's margins, 16 for the shield and
    // 8 for the spacing between them.
    auto *note = new KitLabel(QStringLiteral("Takes about 20 seconds. Your sign-in and downloads are kept. Choose "
                                                 "Later and it installs the next time you open the app."),
        DesktopText::small());
    note->setMaxLines(3);
    // Its wrapped height is what the card asks for (the card's width is fixed).
    note->setMaximumTextWidth(cardWidth - 36 - 16 - 8);
    footer->addWidget(note, 1);
    column->addLayout(footer);
    // Fills the title and body, which were created empty.
    _refresh();
}

// Leaves _warnedDownloads alone, so a state change during the warning does not dismiss it.
void _UpdateReadyCard::setState(const DesktopUpdateState &state)
{
    m_state = state;
    _refresh();
}

// Derives all the changing texts from m_state and _warnedDownloads, where a count above 0 means
// the warning is showing. Call it after changing either of them.
void _UpdateReadyCard::_refresh()
{
    m_title->setText(QStringLiteral("Update ready · ") + m_state.version);
    const bool warning = _warnedDownloads > 0;
    QString body;
    if (_warnedDownloads == 1)
        body = QStringLiteral("A video is still downloading. It stops if you restart now.");
    else if (warning)
        body = QString::number(_warnedDownloads)
            + QStringLiteral(" videos are still downloading. They stop if you restart now.");
    else
        body = m_state.message.isEmpty() ? QStringLiteral("A new version of Kestovar is ready to install.")
                                         : m_state.message;
    m_body->setText(body);
    m_body->setTextStyle(warning ? DesktopText::body().withColor(QColor::fromRgba(kAmber)) : DesktopText::body());
    m_body->setAccessibleName(body);
    m_close->setVisible(!warning);
    m_later->setText(warning ? QStringLiteral("Wait") : QStringLiteral("Later"));
    m_later->setAccessibleName(m_later->text());
    m_restart->setText(warning ? QStringLiteral("Restart anyway") : QStringLiteral("Restart now"));
    m_restart->setAccessibleName(m_restart->text());
    // The body may now wrap to another number of lines. The layout request this causes leads the
    // overlay to place the card again.
    adjustSize();
}

// Takes two presses while videos are downloading. With 2 active, the first press stores 2 and
// shows the warning; the second installs, whatever the count is by then. With none active the
// first press installs.
void _UpdateReadyCard::_restart()
{
    DesktopUpdater &updater = DesktopUpdater::instance();
    const int active = updater.activeVideoDownloads();
    if (active < 1 || _warnedDownloads > 0) {
        updater.installNow();
        return;
    }
    _warnedDownloads = active;
    _refresh();
}

// ---- required update ----

_RequiredUpdate::_RequiredUpdate(const DesktopUpdateState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("requiredUpdate"));
    // Lets the barrier itself hold the keyboard focus, even when its card has no button.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Update required"));
    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    _rebuild();
}

void _RequiredUpdate::setState(const DesktopUpdateState &state)
{
    m_state = state;
    _rebuild();
}

// Replaces the whole card on every state, progress updates included, so nothing may keep a pointer
// to a widget inside it across calls.
void _RequiredUpdate::_rebuild()
{
    // Has to be read before the old card is hidden, because hiding a widget takes the focus away
    // from it.
    const bool hadFocus = m_card && m_card->isAncestorOf(QApplication::focusWidget());
    if (m_card) {
        // Later: the press that led here may still be delivered to one of its buttons.
        m_card->hide();
        m_card->deleteLater();
    }
    const bool failed = m_state.stage == DesktopUpdateStage::failed;
    auto *card = new DesktopDecoratedBox(desktopCard());
    m_card = card;
    card->setObjectName(QStringLiteral("requiredUpdateCard"));
    card->setFixedWidth(cardWidth);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(28, 28, 28, 22);
    column->setSpacing(10);
    column->addWidget(failed ? new RoundBadge(IconName::wifiOff, kRed, kPaleRed, 58)
                             : new RoundBadge(IconName::systemUpdate, kAmber, kPaleAmber, 58),
        0, Qt::AlignHCenter);
    auto *title = new KitLabel(QStringLiteral("Update required"), DesktopText::sectionTitle());
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    const QString message = m_state.message.isEmpty()
        ? QStringLiteral("This version of Kestovar is no longer supported.")
        : m_state.message;
    auto *messageLabel = new KitLabel(message, DesktopText::body());
    messageLabel->setAlignment(Qt::AlignHCenter);
    messageLabel->setMaxLines(6);
    messageLabel->setMaximumTextWidth(cardWidth - 56);
    column->addWidget(messageLabel);
    column->addSpacing(6);
    if (failed) {
        auto *error = new KitLabel(m_state.error, DesktopText::body().withColor(QColor::fromRgba(kRed)));
        error->setObjectName(QStringLiteral("requiredUpdateError"));
        error->setAlignment(Qt::AlignHCenter);
        error->setMaxLines(3);
        error->setMaximumTextWidth(cardWidth - 56);
        column->addWidget(error);
        QPushButton *retry = button(QStringLiteral("Try again"), true, IconName::refresh);
        retry->setObjectName(QStringLiteral("requiredUpdateRetry"));
        // A check can change the updater's state, and a new state replaces the card this button
        // sits in.
        connect(retry, &QPushButton::clicked, this, afterClick(this, [] { DesktopUpdater::instance().check(true); }));
        column->addWidget(retry, 0, Qt::AlignHCenter);
    } else {
        // The overlay shows this widget only for the downloading, ready and failed stages, so
        // besides ready this branch means downloading.
        const QString doing = m_state.stage == DesktopUpdateStage::ready ? QStringLiteral("Installing ")
                                                                         : QStringLiteral("Downloading ");
        column->addWidget(new KitLabel(doing + m_state.version + QStringLiteral("…"), DesktopText::bodyStrong()));
        auto *bar = new DesktopProgressBar(m_state.progress(), 8);
        bar->setObjectName(QStringLiteral("requiredUpdateProgress"));
        column->addWidget(bar);
        auto *figures = new QHBoxLayout;
        figures->addWidget(new KitLabel(
            _mb(m_state.received) + QStringLiteral(" of ") + _mb(m_state.total) + QStringLiteral(" MB"),
            DesktopText::small()));
        figures->addStretch();
        figures->addWidget(new KitLabel(
            QString::number(desktopUpdatePercent(m_state)) + QStringLiteral("%"), DesktopText::small()));
        column->addLayout(figures);
    }
    column->addSpacing(6);
    column->addWidget(hairline());
    auto *keep = new QHBoxLayout;
    keep->setSpacing(8);
    keep->addWidget(glyph(IconName::wifi, QColor::fromRgba(DesktopColors::mutedText), 16));
    keep->addWidget(
        new KitLabel(QStringLiteral("Keep the app open. It restarts by itself when ready."), DesktopText::small()),
        1);
    column->addLayout(keep);
    layout()->addWidget(card);
    card->show();
    // Keeps the keyboard on this layer. The barrier takes the focus if the replaced card had it,
    // if no widget has it, or if it lies outside the barrier; only a focused widget still inside
    // is left alone.
    if (hadFocus || hasFocus() || !QApplication::focusWidget() || !isAncestorOf(QApplication::focusWidget()))
        setFocus();
}

void _RequiredUpdate::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // An alpha of 150 out of 255 covers about 59 percent, so the page stays visible but dimmed.
    painter.fillRect(rect(), QColor(10, 12, 30, 150));
}

void _RequiredUpdate::mousePressEvent(QMouseEvent *event)
{
    // The barrier takes the click; nothing behind it is reached and nothing closes.
    event->accept();
}

// ---- overlay ----

DesktopUpdateOverlay::DesktopUpdateOverlay(QWidget *page, QWidget *parent)
    : QWidget(parent)
    , m_page(page ? page : new QWidget)
{
    setObjectName(QStringLiteral("desktopUpdateOverlay"));
    // The page is never null here, since an empty widget stands in for a missing one, so _apply
    // and _place use it unchecked. Setting a parent hides a widget, hence the show() that follows.
    m_page->setParent(this);
    m_page->show();
    DesktopUpdater::instance().state.watch(this, [this] { _apply(); });
    // Brings up the layer for a state that was already there before the overlay existed.
    _apply();
}

// Computes three conditions that exclude one another, then brings each layer in line with its own.
// Running it again with the same state creates nothing new.
void DesktopUpdateOverlay::_apply()
{
    const DesktopUpdateState state = DesktopUpdater::instance().state();
    const DesktopUpdateStage stage = state.stage;
    const bool installing = stage == DesktopUpdateStage::installing;
    // A required update that is ready gets the barrier, never the card. An optional one that is
    // downloading or failed gets no layer at all.
    const bool requiredShown = !installing && state.required
        && (stage == DesktopUpdateStage::downloading || stage == DesktopUpdateStage::ready
            || stage == DesktopUpdateStage::failed);
    const bool cardShown = !installing && !state.required && stage == DesktopUpdateStage::ready && state.showPrompt;

    // The page keeps its own enabled states; disabling it only takes the keyboard and clicks away.
    m_page->setEnabled(!(requiredShown || installing));

    if (cardShown && !m_card) {
        // The card and its scope are created and cleared together; _place relies on this when it
        // uses the card after testing only the scope.
        m_card = new _UpdateReadyCard(state);
        auto *scope = new LayerScope(m_card, this, kShadowRoom);
        scope->setObjectName(QStringLiteral("updateReadyScope"));
        m_cardScope = scope;
        // Lets eventFilter notice when the card's content needs another size.
        m_card->installEventFilter(this);
        scope->show();
    } else if (cardShown) {
        m_card->setState(state);
    } else if (m_cardScope) {
        _discard(m_cardScope);
        // The card sits inside the scope and goes with it. Clearing the pointer lets the next
        // ready state build a new card.
        m_card = nullptr;
    }

    if (requiredShown && !m_required) {
        m_required = new _RequiredUpdate(state);
        auto *scope = new LayerScope(m_required, this, 0);
        scope->setObjectName(QStringLiteral("requiredUpdateScope"));
        m_requiredScope = scope;
        // The page under it is out of reach for the keyboard and a reader too.
        ModalBlock::coverSiblingsWhileShown(scope);
        scope->show();
        // Moves the keyboard from the page to the barrier.
        m_required->setFocus();
    } else if (requiredShown) {
        m_required->setState(state);
    } else if (m_requiredScope) {
        _discard(m_requiredScope);
        m_required = nullptr;
    }

    if (installing && !m_updating) {
        m_updating = new DesktopUpdatingScreen(state.version, this);
        ModalBlock::coverSiblingsWhileShown(m_updating);
        m_updating->show();
        m_updating->setFocus();
    } else if (installing) {
        // The member is a plain QWidget pointer, but only a DesktopUpdatingScreen is ever stored
        // in it, so the cast holds.
        static_cast<DesktopUpdatingScreen *>(m_updating.data())->setVersion(state.version);
    } else if (m_updating) {
        _discard(m_updating);
    }
    // Comes last because a layer created above has no geometry yet.
    _place();
}

// Takes the pointer by reference and clears it at once, although the widget lives until the event
// loop deletes it. _place then skips the old layer, and _apply can create a new one without
// waiting.
void DesktopUpdateOverlay::_discard(QPointer<QWidget> &layer)
{
    // Later: the press that closed the layer may still be delivered to one of its buttons.
    layer->hide();
    layer->deleteLater();
    layer = nullptr;
}

// Sets all geometry, as no layout manages the overlay's children. The layers are raised in order,
// which would leave the installing screen on top.
void DesktopUpdateOverlay::_place()
{
    m_page->setGeometry(rect());
    if (m_cardScope) {
        // Wrapped labels have a height that depends on their width, so the layout is asked for the
        // height at the card's real width; sizeHint serves only when no item depends on it.
        const int cardHeight = m_card->layout()->hasHeightForWidth()
            ? m_card->layout()->totalHeightForWidth(_UpdateReadyCard::cardWidth)
            : m_card->sizeHint().height();
        // Anchored to the bottom right corner. If the inset were 20 and the card 360 wide, an
        // overlay of 1000 px would put its left edge at 620.
        const QRect card(width() - cardInset - _UpdateReadyCard::cardWidth, height() - cardInset - cardHeight,
            _UpdateReadyCard::cardWidth, cardHeight);
        // The scope is 16 px larger on each side, and its own margins of 16 put the card back
        // exactly on the rectangle computed above.
        m_cardScope->setGeometry(card.adjusted(-kShadowRoom, -kShadowRoom, kShadowRoom, kShadowRoom));
        m_cardScope->raise();
    }
    if (m_requiredScope) {
        m_requiredScope->setGeometry(rect());
        m_requiredScope->raise();
    }
    if (m_updating) {
        m_updating->setGeometry(rect());
        m_updating->raise();
    }
}

// Only observes: the event still reaches the card. The placing is queued so that it runs after the
// card has dealt with the request, and it is dropped if the overlay is destroyed first.
bool DesktopUpdateOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // The card grows or shrinks with its text (the download warning); it stays in its corner.
    if (watched == m_card && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(
            this, [this] { _place(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void DesktopUpdateOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The page and the layers do not follow the overlay's size by themselves.
    _place();
}
