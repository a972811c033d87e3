/*
 * Draws a single notice over a host widget, with optional title, action button and dismiss button.
 * showSnackBar fills the labels from the spec and marks the notice active; place then computes its
 * geometry, and shows it or holds it back when an open dialog leaves no room. An event filter on
 * the host and its child widgets triggers placement again as pages and dialogs come and go. The
 * generation counter ties each timeout to the notice that started it, and the active flag lets a
 * held-back notice return later.
 */
#include "platform/navigation/scaffold_messenger.h"

#include "platform/async/clock.h"
#include "platform/display/plain_tool_tip.h"

#include <QChildEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ScaffoldMessenger::ScaffoldMessenger(QWidget *host)
    : QWidget(host)
    , m_host(host)
{
    setObjectName(QStringLiteral("scaffoldMessenger"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    row->addLayout(layout, 1);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("snackBarTitle"));
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    m_title->hide();
    layout->addWidget(m_title);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("snackBarText"));
    m_label->setWordWrap(true);
    // Notices carry the server's messages: never markup, which could load pictures from any path.
    m_label->setTextFormat(Qt::PlainText);
    layout->addWidget(m_label);
    m_action = new QPushButton(this);
    m_action->setObjectName(QStringLiteral("snackBarAction"));
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setFlat(true);
    m_action->hide();
    row->addWidget(m_action, 0, Qt::AlignVCenter);
    // The callback is copied first because hideCurrentSnackBar clears it in the spec. Hiding
    // before calling it means a notice shown by the action itself stays up.
    connect(m_action, &QPushButton::clicked, this, [this] {
        const std::function<void()> action = m_spec.onAction;
        hideCurrentSnackBar();
        if (action)
            action();
    });
    m_dismiss = new QToolButton(this);
    m_dismiss->setObjectName(QStringLiteral("snackBarDismiss"));
    m_dismiss->setText(QStringLiteral("\u2715"));
    m_dismiss->setToolTip(QStringLiteral("Dismiss"));
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    m_dismiss->setAutoRaise(true);
    m_dismiss->setCursor(Qt::PointingHandCursor);
    m_dismiss->hide();
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    connect(m_dismiss, &QToolButton::clicked, this, &ScaffoldMessenger::hideCurrentSnackBar);
    // An explicit hide keeps the empty notice from appearing together with the host when the host
    // is first shown.
    hide();
    if (host)
        host->installEventFilter(this);
}

ScaffoldMessenger::~ScaffoldMessenger()
{
    // Detaches only while this instance is still the registered one, so destroying an older
    // messenger leaves a newer registration in place.
    if (scaffoldMessengerKey.currentState() == this)
        scaffoldMessengerKey.attach(nullptr);
}

void ScaffoldMessenger::showSnackBar(const SnackBarSpec &details)
{
    // A muted text returns before anything changes: the notice already up keeps its content and
    // its timeout.
    if (!m_mutedText.isEmpty() && details.text.trimmed() == m_mutedText)
        return;
    m_spec = details;
    ++m_generation;
    ++m_shownCount;
    m_label->setText(details.text);
    setPlainToolTip(m_label, details.toolTip);
    m_label->setFont(details.font);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, details.textColor);
    m_label->setPalette(palette);
    QFont titleFont = details.font;
    titleFont.setWeight(QFont::Bold);
    m_title->setText(details.title);
    m_title->setFont(titleFont);
    m_title->setPalette(palette);
    m_title->setVisible(!details.title.isEmpty());
    // A notice with an action label stays until it is acted on, dismissed, hidden or replaced; no
    // timeout is started for it below.
    const bool sticky = !details.actionLabel.isEmpty();
    m_action->setText(details.actionLabel);
    m_action->setAccessibleName(details.actionLabel);
    QFont actionFont = titleFont;
    m_action->setFont(actionFont);
    m_action->setVisible(sticky);
    m_dismiss->setPalette(palette);
    m_dismiss->setVisible(sticky);
    setAccessibleName(details.title.isEmpty() ? details.text : details.title + QStringLiteral(": ") + details.text);
    setAccessibleDescription(QStringLiteral("notice"));
    // Must be set before place, which returns without showing anything while the notice is
    // inactive.
    m_active = true;
    place();
    update();
    emit snackBarShown(details.text);
    if (sticky)
        return;
    // The timeout remembers its own notice. If A starts at generation 1 and B replaces it at 2,
    // A's timeout finds 2 instead of 1 and leaves B alone.
    const quint64 generation = m_generation;
    callLater(details.duration, this, [this, generation] {
        if (generation == m_generation)
            hideCurrentSnackBar();
    });
}

void ScaffoldMessenger::hideCurrentSnackBar()
{
    // Makes the pending timeout stale, so it cannot hide a notice shown after this one.
    ++m_generation;
    m_active = false;
    hide();
    m_title->clear();
    m_label->clear();
    m_action->hide();
    m_dismiss->hide();
    m_spec.onAction = nullptr;
}

void ScaffoldMessenger::setMutedText(const QString &text)
{
    m_mutedText = text.trimmed();
    if (!m_mutedText.isEmpty() && currentText().trimmed() == m_mutedText)
        hideCurrentSnackBar();
}

bool ScaffoldMessenger::isShowing() const
{
    // The second half covers a host that is itself not visible: the notice was shown but cannot be
    // on screen yet, and still counts. One held back by a dialog is explicitly hidden and does not
    // count.
    return isVisible() || (!isHidden() && m_host && !m_host->isVisible());
}

QString ScaffoldMessenger::currentText() const
{
    return isShowing() ? m_label->text() : QString();
}

QString ScaffoldMessenger::currentTitle() const
{
    return isShowing() ? m_title->text() : QString();
}

QPushButton *ScaffoldMessenger::currentAction() const
{
    return isShowing() && !m_action->isHidden() ? m_action : nullptr;
}

QColor ScaffoldMessenger::currentBackground() const
{
    return isShowing() ? m_spec.background : QColor();
}

void ScaffoldMessenger::place()
{
    if (!m_host)
        return;
    const int margin = m_spec.margin;
    // With a host 400 wide and a margin of 16 this gives 368; a maxWidth of 300 lowers it to 300,
    // and the centred left edge becomes 50.
    int width = std::max(0, m_host->width() - 2 * margin);
    if (m_spec.maxWidth > 0)
        width = std::min(width, m_spec.maxWidth);
    // The inner column keeps the heights it measured for the last notice until its layout runs
    // again: run it now, so a longer text gets all its lines.
    if (QLayout *rows = layout()) {
        rows->invalidate();
        rows->activate();
    }
    // heightForWidth is not positive when the layout has no width-dependent height, so the size
    // hint is used then; 48 is the minimum either way.
    const int height = std::max(48, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    const int left = (m_host->width() - width) / 2;
    QRect wanted(left, m_spec.atTop ? margin : m_host->height() - margin - height, width, height);
    // A dialog's buttons stay reachable: the notice goes just above its panel, and when there is no
    // room there it waits until the dialog closes (a tap meant for the dialog must never hit it).
    bool fits = true;
    if (const QRect panel = dialogPanel(); !panel.isEmpty() && wanted.intersects(panel)) {
        // QRect's bottom is its last row, hence the extra 1. With the panel top at 300 and a
        // margin of 16, the bottom lands on 283 and rows 284 to 299 stay free.
        wanted.moveBottom(panel.top() - margin - 1);
        fits = wanted.top() >= margin;
    }
    setGeometry(wanted);
    if (!m_active)
        return;
    // The active flag stays set, so a later place can show the notice once there is room. Its
    // timeout keeps running meanwhile.
    if (!fits) {
        hide();
        return;
    }
    show();
    raise();
}

// Folds a burst of events into one placement, run from the event loop. A child announced by
// ChildAdded is still being constructed, so its name and geometry cannot be read at that point.
void ScaffoldMessenger::schedulePlace()
{
    if (m_placePending)
        return;
    m_placePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before placing, so a change arriving during place can queue another pass.
            m_placePending = false;
            place();
        },
        Qt::QueuedConnection);
}

// Answers the topmost open dialog's panel in host coordinates, or an empty rectangle when there is
// none. Barriers further down are not looked at.
QRect ScaffoldMessenger::dialogPanel() const
{
    if (!m_host)
        return {};
    // Children are kept in stacking order: the last open barrier is the dialog on top.
    const QObjectList children = m_host->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto *barrier = qobject_cast<QWidget *>(*it);
        if (!barrier || barrier == this || barrier->isHidden()
            || barrier->objectName() != QLatin1String("dialogBarrier"))
            continue;
        QRect panel;
        for (QObject *object : barrier->children()) {
            auto *content = qobject_cast<QWidget *>(object);
            if (!content || content->isHidden())
                continue;
            QRect area = content->geometry();
            // A sheet covers the whole view and draws its panel inside: that panel is what to keep clear.
            if (area.size() == barrier->size() && !content->childrenRect().isEmpty())
                area = content->childrenRect().translated(content->pos());
            // Several visible children are united into one rectangle, still in the barrier's
            // coordinates.
            panel |= area;
        }
        return panel.translated(barrier->pos());
    }
    return {};
}

bool ScaffoldMessenger::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host) {
        if (event->type() == QEvent::Resize)
            place();
        // New pages are raised over everything: stay on top of them, and follow the dialogs that
        // open and close among them.
        if (event->type() == QEvent::ChildAdded) {
            auto *child = static_cast<QChildEvent *>(event)->child();
            // Qt keeps a filter object once per watched object, so a child that is added again
            // does not report twice.
            if (child != this && child->isWidgetType())
                child->installEventFilter(this);
            if (m_active)
                schedulePlace();
            if (!isHidden())
                raise();
        }
    } else if (m_active && watched->parent() == m_host) {
        // A page shown again, or a dialog opened, laid out or closed.
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Resize:
        case QEvent::LayoutRequest:
            schedulePlace();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ScaffoldMessenger::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_spec.radius, m_spec.radius);
    painter.fillPath(path, m_spec.background);
    if (m_spec.borderColor.isValid()) {
        QPainterPath outline;
        // Half a pixel of inset puts the centre of the 1-pixel pen at 0.5, so the straight edges
        // cover exactly the outermost pixel row instead of being clipped and blurred.
        outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_spec.radius, m_spec.radius);
        painter.setPen(QPen(m_spec.borderColor, 1));
        painter.drawPath(outline);
    }
}
