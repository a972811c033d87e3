/*
 * Shows one text notice at a time along the bottom of a host widget, as a child of that host. Each
 * new notice replaces the last, is placed and raised, and starts a timer that hides it. A
 * generation number shared by showing, hiding and the timers tells a stale timer from the current
 * one. An event filter on the host re-places the notice on resize.
 */
#include "scaffold_messenger.h"

#include "platform/async/clock.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

ScaffoldMessenger::ScaffoldMessenger(QWidget *host)
    : QWidget(host)
    , m_host(host)
{
    setObjectName(QStringLiteral("scaffoldMessenger"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("snackBarText"));
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
    hide();
    if (host)
        host->installEventFilter(this);
}

ScaffoldMessenger::~ScaffoldMessenger()
{
    // Another messenger may have attached itself since, and its registration must survive this
    // one's end.
    if (scaffoldMessengerKey.currentState() == this)
        scaffoldMessengerKey.attach(nullptr);
}

void ScaffoldMessenger::showSnackBar(const SnackBarSpec &details)
{
    m_spec = details;
    ++m_generation;
    ++m_shownCount;
    m_label->setText(details.text);
    m_label->setFont(details.font);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, details.textColor);
    m_label->setPalette(palette);
    setAccessibleName(details.text);
    setAccessibleDescription(QStringLiteral("notice"));
    place();
    show();
    raise();
    update();
    // If a second notice raises the generation from 1 to 2, the first one's timer still holds 1
    // and leaves the second up.
    const quint64 generation = m_generation;
    callLater(details.duration, this, [this, generation] {
        if (generation == m_generation)
            hideCurrentSnackBar();
    });
}

void ScaffoldMessenger::hideCurrentSnackBar()
{
    // Makes the pending timer stale, so it does nothing when it fires.
    ++m_generation;
    hide();
    m_label->clear();
}

bool ScaffoldMessenger::isShowing() const
{
    // A notice shown while the host is itself not visible counts too.
    return isVisible() || (!isHidden() && m_host && !m_host->isVisible());
}

QString ScaffoldMessenger::currentText() const
{
    return isShowing() ? m_label->text() : QString();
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
    const int width = std::max(0, m_host->width() - 2 * margin);
    // Wrapped text grows the notice upwards from the bottom margin: with a 400x600 host, margin 16
    // and one short line, it is 368 wide, 48 high, at y 536.
    const int height = std::max(48, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    setGeometry(margin, m_host->height() - margin - height, width, height);
}

bool ScaffoldMessenger::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host) {
        if (event->type() == QEvent::Resize)
            place();
        // New pages are raised over everything: stay on top of them.
        if (event->type() == QEvent::ChildAdded && !isHidden())
            raise();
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
}
