#include "platform/navigation/page_fade.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QVariantAnimation>

PageFade::PageFade(QWidget *page, int durationMs)
    : QWidget(page->parentWidget())
    , m_page(page)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("pageFade"));
    // Opaque: the page under it is not painted while covered.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(page->geometry());
    if (QWidget *host = parentWidget())
        host->installEventFilter(this);
    page->installEventFilter(this);
    connect(page, &QObject::destroyed, this, &PageFade::finish);
    m_animation->setDuration(durationMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toReal();
        // At 0 nothing of the page shows yet; from the first frame on, the page as it is then.
        if (m_opacity > 0 && !m_taken)
            _take();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &PageFade::finish);
    show();
    raise();
    m_animation->start();
}

PageFade::~PageFade() = default;

void PageFade::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_animation->stop();
    hide();
    deleteLater();
    emit finished(m_page);
}

void PageFade::_paintGround(QPainter &painter) const
{
    // What shows behind the page: the host's own ground, without its children, painted as the toolkit
    // paints a widget's background. Painted at every frame rather than kept: a picture of the page's
    // size is a large first allocation in the turn that makes the page (and rendering the host would
    // lay out every widget of the incoming page in that turn).
    QWidget *host = parentWidget();
    painter.fillRect(rect(), host ? host->palette().color(QPalette::Window) : QColor(Qt::white));
    if (!host)
        return;
    painter.save();
    painter.translate(-geometry().topLeft());
    if (host->autoFillBackground() || host->isWindow())
        painter.fillRect(host->rect(), host->palette().brush(host->backgroundRole()));
    if (host->testAttribute(Qt::WA_StyledBackground)) {
        QStyleOption option;
        option.initFrom(host);
        host->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, host);
    }
    painter.restore();
}

void PageFade::_take()
{
    m_taken = true;
    if (m_page)
        m_picture = m_page->grab();
}

bool PageFade::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page && (event->type() == QEvent::Hide || event->type() == QEvent::DeferredDelete))
        finish();
    else if (watched == parentWidget() && event->type() == QEvent::Resize)
        finish();
    return QWidget::eventFilter(watched, event);
}

void PageFade::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    _paintGround(painter);
    if (m_picture.isNull())
        return;
    painter.setOpacity(m_opacity);
    painter.drawPixmap(0, 0, m_picture);
}
