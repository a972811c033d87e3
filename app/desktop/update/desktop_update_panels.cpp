/*
 * Shows the state of the shared DesktopUpdater in two places, a card on the profile page and a
 * panel in the sidebar. Both watch that state and, when it changes, drop their content and build
 * new widgets from a fresh copy of it instead of editing the old ones. Clicks go back to the
 * updater, either to start a check or to open the restart prompt; nothing is installed from here.
 * The small helpers at the top supply the row and the painted surfaces that the two views are made
 * of.
 */
#include "desktop_update_panels.h"

#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_paint.h"
#include "app/desktop/update/desktop_update_parts.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "platform/display/plain_tool_tip.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using DesktopUpdateParts::glyph;
using DesktopUpdateParts::hairline;

// Returns a row without a parent, which the caller must add to a layout. The row's own layout
// takes over the tile and the trailing widget, so pass newly made ones.
QWidget *infoRow(QWidget *tile, const QString &title, const QString &subtitle, QWidget *trailing)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Top alignment keeps the tile level with the title when the subtitle wraps to its second
    // line.
    layout->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new KitLabel(title, DesktopText::bodyStrong()));
    if (!subtitle.isEmpty()) {
        auto *second = new KitLabel(subtitle, DesktopText::small());
        second->setMaxLines(2);
        texts->addWidget(second);
    }
    // Takes up spare height, so the texts stay at the top when the tile or the trailing widget is
    // taller than they are.
    texts->addStretch();
    layout->addLayout(texts, 1);
    // Null is a normal value here: _status() returns it for the idle stage, and the row then ends
    // with the texts.
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

// A click target on the dark sidebar; its child does the drawing.
class PanelButton : public QAbstractButton
{
public:
    explicit PanelButton(QWidget *child)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(child, 0, Qt::AlignCenter);
        // Lets the mouse through to the button, so a press on the drawing counts as a press on the
        // button.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(44, 44);
    }

protected:
    // QAbstractButton leaves painting to its subclasses. Just the rounded background is drawn
    // here; the child paints itself on top.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, underMouse() ? 36 : 20));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

// The translucent box of the wide panel.
class GlassBox : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(255, 255, 255, 30));
        painter.setBrush(QColor(255, 255, 255, 20));
        // The outline is centred on its path, so half a pixel is taken off each side. For a width
        // of 100 the path runs from 0.5 to 99.5 and the stroke fills whole pixels from 0 to 100
        // instead of being cut at the edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

} // namespace

// ---- profile card ----

DesktopAppUpdateCard::DesktopAppUpdateCard(QWidget *parent)
    : DesktopDecoratedBox(desktopCard(), parent)
    , m_updater(DesktopUpdater::instance())
{
    setObjectName(QStringLiteral("desktopAppUpdateCard"));
    setAccessibleName(QStringLiteral("Version and updates"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(4);
    column->addWidget(new KitLabel(QStringLiteral("App"), DesktopText::cardTitle().withSize(16).withWeight(600)));
    column->addWidget(new KitLabel(QStringLiteral("Version and updates"), DesktopText::small()));
    column->addSpacing(10);
    // Holds the part that _rebuild() replaces. Everything else in the card is built once, and the
    // slot keeps the changing part in its place between the heading and the line.
    m_dynamicSlot = new QVBoxLayout;
    m_dynamicSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_dynamicSlot);
    column->addSpacing(12);
    column->addWidget(hairline());
    column->addSpacing(12);
    column->addWidget(infoRow(new DesktopIconBox(KitIcon(IconName::systemUpdate), DesktopTone::success, 36),
        QStringLiteral("Automatic updates"), QStringLiteral("New versions download when you open the app"),
        new DesktopBadge(QStringLiteral("On"), DesktopTone::success)));
    column->addStretch();
    m_updater.state.watch(this, [this] { _rebuild(); });
    // Fills the slot for the state the updater is already in, without waiting for a change.
    _rebuild();
    // The version is kept in the updater, so a card made once it is known skips the load.
    if (m_updater.appVersion.isEmpty())
        _loadVersion();
}

// The caller drops the returned task, so the card does not wait for it and may be destroyed while
// the load is still running.
QCoro::Task<> DesktopAppUpdateCard::_loadVersion()
{
    // Taken before the first suspension. After the co_await, `this` may be gone, and only this
    // pointer can tell.
    QPointer<DesktopAppUpdateCard> self(this);
    try {
        auto loadVersionTask = DesktopUpdater::instance().loadVersion();
        co_await std::move(loadVersionTask);
    } catch (...) {
        // A failed load leaves the card as it is, with no version line, and no exception leaves
        // the dropped task.
        co_return;
    }
    if (self)
        self->_rebuild();
}

// Makes a new widget without a parent for the end of the version row, or returns null when there
// is nothing to report.
QWidget *DesktopAppUpdateCard::_status(const DesktopUpdateState &state) const
{
    switch (state.stage) {
    case DesktopUpdateStage::idle:
        return nullptr;
    case DesktopUpdateStage::checking: {
        auto *box = new QWidget;
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new Spinner(QColor::fromRgba(DesktopColors::brand), 2, 14));
        row->addWidget(new KitLabel(QStringLiteral("Checking…"), DesktopText::small()));
        return box;
    }
    case DesktopUpdateStage::upToDate:
        return new DesktopBadge(QStringLiteral("Up to date"), DesktopTone::success, KitIcon(IconName::check));
    case DesktopUpdateStage::downloading:
        return new DesktopBadge(
            QStringLiteral("Downloading ") + QString::number(desktopUpdatePercent(state)) + QStringLiteral("%"),
            DesktopTone::info, KitIcon(IconName::download));
    case DesktopUpdateStage::ready:
    // Installing keeps the badge of the ready stage, so for version 2.4.0 both read "2.4.0 ready".
    case DesktopUpdateStage::installing:
        return new DesktopBadge(
            state.version + QStringLiteral(" ready"), DesktopTone::success, KitIcon(IconName::systemUpdate));
    case DesktopUpdateStage::failed:
        return new DesktopBadge(QStringLiteral("Not updated"), DesktopTone::warning, KitIcon(IconName::info));
    }
    return nullptr;
}

// Replaces the version row, the button and the error text together. m_button changes as well, so a
// pointer taken from actionButton() is good only until the next rebuild.
void DesktopAppUpdateCard::_rebuild()
{
    if (m_dynamic) {
        // Later: the press that led here may still be delivered to its button.
        m_dynamic->hide();
        m_dynamic->deleteLater();
    }
    // A copy, so that the badge, the button and the error text all describe the same moment.
    const DesktopUpdateState state = m_updater.state();
    m_dynamic = new QWidget;
    auto *column = new QVBoxLayout(m_dynamic);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QString versionLine;
    if (!m_updater.appVersion.isEmpty()) {
        versionLine = QStringLiteral("Version ") + m_updater.appVersion;
        // A build number below 1 is left out: version 2.4.0 with build 57 gives "Version 2.4.0
        // (build 57)", with build 0 just "Version 2.4.0".
        if (m_updater.build >= 1)
            versionLine += QStringLiteral(" (build ") + QString::number(m_updater.build) + QStringLiteral(")");
    }
    column->addWidget(infoRow(new DesktopIconBox(KitIcon(IconName::info), DesktopTone::brand, 36),
        QStringLiteral("Kestovar for Windows"), versionLine, _status(state)));

    const bool ready = state.stage == DesktopUpdateStage::ready;
    if (ready) {
        m_button = DesktopUpdateParts::button(QStringLiteral("Restart to update"), true, IconName::restartAlt);
        connect(m_button, &QPushButton::clicked, this, [] { DesktopUpdater::instance().openPrompt(); });
    } else {
        m_button = DesktopUpdateParts::button(QStringLiteral("Check for updates"), false, IconName::refresh);
        // Stages in which a check or an update is already under way. After a failure the button
        // stays enabled, so the user can try again.
        const bool busy = state.stage == DesktopUpdateStage::checking || state.stage == DesktopUpdateStage::downloading
            || state.stage == DesktopUpdateStage::installing;
        m_button->setEnabled(!busy);
        connect(m_button, &QPushButton::clicked, this, [] { DesktopUpdater::instance().check(true); });
    }
    m_button->setObjectName(QStringLiteral("appUpdateButton"));
    column->addWidget(m_button, 0, Qt::AlignRight);
    // A failure without a text shows only the "Not updated" badge.
    if (state.stage == DesktopUpdateStage::failed && !state.error.isEmpty()) {
        auto *error = new KitLabel(
            state.error, DesktopText::small().withColor(desktopToneForeground(DesktopTone::warning)));
        error->setObjectName(QStringLiteral("appUpdateError"));
        error->setMaxLines(3);
        column->addWidget(error);
    }
    // Must come before show(): the slot gives the widget its parent, and showing it without one
    // would open a separate window.
    m_dynamicSlot->addWidget(m_dynamic);
    m_dynamic->show();
}

// ---- sidebar panel ----

DesktopUpdateSidebarPanel::DesktopUpdateSidebarPanel(bool compact, QWidget *parent)
    : QWidget(parent)
    , compact(compact)
{
    setObjectName(QStringLiteral("desktopUpdateSidebarPanel"));
    auto *layout = new QVBoxLayout(this);
    // Apart from the entry above it; while hidden its fixed height of 0 overrides the margin.
    layout->setContentsMargins(compact ? 0 : 12, 12, compact ? 0 : 12, 0);
    // The panel stays in the sidebar for as long as it lives; changes of state only fill or empty
    // it.
    DesktopUpdater::instance().state.watch(this, [this] { _rebuild(); });
    _rebuild();
}

void DesktopUpdateSidebarPanel::_rebuild()
{
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
        // Needed because the return below may leave the panel without new content. The next
        // rebuild would otherwise touch a widget that has been deleted.
        m_content = nullptr;
    }
    const DesktopUpdateState state = DesktopUpdater::instance().state();
    // Required updates are kept out of the panel in both stages. A ready one also stays out while
    // the prompt shows, since the prompt offers the same restart.
    const bool downloading = state.stage == DesktopUpdateStage::downloading && !state.required;
    const bool ready = state.stage == DesktopUpdateStage::ready && !state.required && !state.showPrompt;
    if (!downloading && !ready) {
        // Sets both the minimum and the maximum height to 0. The end of this method lifts them
        // again once there is content.
        setFixedHeight(0);
        return;
    }
    const QColor white(Qt::white);
    const QColor soft = DesktopColors::withOpacity(DesktopColors::white, 0.72);
    const int percent = desktopUpdatePercent(state);
    const QString line = downloading ? QStringLiteral("Downloading update ") + state.version
                                     : QStringLiteral("Update ") + state.version + QStringLiteral(" ready");
    if (compact) {
        QWidget *icon = glyph(downloading ? IconName::download : IconName::systemUpdate, white, 18);
        QWidget *center = icon;
        // During a download the icon moves inside the ring, and the ring becomes the button's
        // child in its place.
        if (downloading) {
            center = new DesktopProgressRing(state.progress(), 36, 3, QColor::fromRgba(DesktopColors::accentYellow),
                QColor(255, 255, 255, 50), icon);
        }
        auto *button = new PanelButton(center);
        button->setObjectName(QStringLiteral("updatePanelButton"));
        // The compact panel has no room for text, so the tooltip and the accessible name carry it,
        // for example "Downloading update 2.4.0 · 37%".
        const QString tip = downloading ? QStringLiteral("Downloading update ") + state.version + QStringLiteral(" · ")
                + QString::number(percent) + QStringLiteral("%")
                                        : line;
        setPlainToolTip(button, tip);
        button->setAccessibleName(tip);
        // During a download the button only shows progress, and a click does nothing.
        if (ready)
            connect(button, &QAbstractButton::clicked, this, [] { DesktopUpdater::instance().openPrompt(); });
        m_content = button;
        // The cast is needed because QLayout::addWidget() takes no alignment. It holds as long as
        // the constructor installs a QVBoxLayout.
        static_cast<QVBoxLayout *>(layout())->addWidget(button, 0, Qt::AlignHCenter);
        button->show();
    } else {
        auto *box = new GlassBox;
        box->setObjectName(QStringLiteral("updatePanelBox"));
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(6);
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(glyph(downloading ? IconName::download : IconName::systemUpdate,
            QColor::fromRgba(DesktopColors::accentYellow), 18));
        auto *title = new KitLabel(line, DesktopText::bodyStrong().withColor(white).withSize(13));
        title->setMaxLines(1);
        title->setAccessibleName(line);
        head->addWidget(title, 1);
        column->addLayout(head);
        if (downloading) {
            column->addWidget(new DesktopProgressBar(
                state.progress(), 4, QColor::fromRgba(DesktopColors::accentYellow), QColor(255, 255, 255, 40)));
            column->addWidget(new KitLabel(QString::number(percent) + QStringLiteral("% · ") + _mb(state.received)
                    + QStringLiteral(" of ") + _mb(state.total) + QStringLiteral(" MB"),
                DesktopText::small().withColor(soft)));
        } else {
            auto *when = new KitLabel(
                QStringLiteral("Installs next time you open the app"), DesktopText::small().withColor(soft));
            when->setMaxLines(2);
            when->setMaximumTextWidth(180); // about the wide sidebar's inner width
            column->addWidget(when);
            auto *restart = new QPushButton(QStringLiteral("Restart now"));
            restart->setObjectName(QStringLiteral("updatePanelRestart"));
            restart->setAccessibleName(restart->text());
            restart->setFlat(true);
            restart->setCursor(Qt::PointingHandCursor);
            restart->setIcon(KitIcon(IconName::restartAlt).toQIcon(QColor::fromRgba(DesktopColors::accentYellow), 16));
            DesktopButtonStyle style = DesktopButtonStyle::themed(DesktopButtonKind::text);
            style.foreground = QColor::fromRgba(DesktopColors::accentYellow);
            style.minHeight = 30;
            style.sideInset = 6;
            style.applyTo(restart);
            QPalette palette = restart->palette();
            palette.setColor(QPalette::ButtonText, QColor::fromRgba(DesktopColors::accentYellow));
            restart->setPalette(palette);
            // Opens the prompt, as the compact button and the profile card do, so the restart
            // itself is decided there.
            connect(restart, &QPushButton::clicked, this, [] { DesktopUpdater::instance().openPrompt(); });
            column->addWidget(restart, 0, Qt::AlignLeft);
        }
        m_content = box;
        layout()->addWidget(box);
        box->show();
    }
    // Undoes the fixed height of 0 left by an empty state; without both calls the new content
    // would stay invisible.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
}
