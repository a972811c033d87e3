#include "app/widget/focus_mark.h"

#include "app/theme/app_color.h"
#include "app/widget/plain_accessibility.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

namespace {

constexpr int kRoom = 3; // between the control and the ring
constexpr qreal kRing = 2;

class KeyboardFocusMark : public QWidget
{
public:
    explicit KeyboardFocusMark(QWidget *root)
        : QWidget(root)
        , m_root(root)
    {
        setObjectName(QStringLiteral("keyboardFocusMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        presentAs(this, QAccessible::Graphic);
        hide();
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn: {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (!widget || widget == this || !m_root || !m_root->isAncestorOf(widget))
                break;
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                follow(widget);
            else
                follow(nullptr);
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            if (m_target)
                follow(nullptr);
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            // The control or one of its holders moved (a list scrolled to it).
            if (m_target && watched->isWidgetType() && isHolder(static_cast<QWidget *>(watched)))
                place();
            break;
        case QEvent::Hide:
        case QEvent::FocusOut:
            if (watched == m_target)
                follow(nullptr);
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(AppColor::brandAccent(this), kRing);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QRectF ring = QRectF(rect()).adjusted(kRing / 2, kRing / 2, -kRing / 2, -kRing / 2);
        painter.drawRoundedRect(ring, 8, 8);
    }

private:
    bool isHolder(const QWidget *widget) const
    {
        return widget == m_target || (widget != m_root && widget->isAncestorOf(m_target));
    }

    void follow(QWidget *target)
    {
        m_target = target;
        if (!target) {
            hide();
            return;
        }
        place();
    }

    void place()
    {
        if (!m_target || !m_root || !m_target->isVisible()) {
            hide();
            return;
        }
        const QRect box(m_target->mapTo(m_root, QPoint(0, 0)), m_target->size());
        setGeometry(box.adjusted(-kRoom - int(kRing), -kRoom - int(kRing), kRoom + int(kRing), kRoom + int(kRing)));
        show();
        raise();
        update();
    }

    QPointer<QWidget> m_root;
    QPointer<QWidget> m_target;
};

} // namespace

void installKeyboardFocusMark(QWidget *root)
{
    if (!root || root->findChild<QWidget *>(QStringLiteral("keyboardFocusMark"), Qt::FindDirectChildrenOnly))
        return;
    new KeyboardFocusMark(root);
}
