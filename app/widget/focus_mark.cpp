#include "app/widget/focus_mark.h"

#include "app/context/app_layout.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/plain_accessibility.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace {

constexpr int kRoom = 2; // between the control and the ring
constexpr int kRing = 2;
constexpr int kEdge = 2; // the outer band in the ground's opposite: one of the two stands out on any ground
constexpr int kMargin = kRoom + kRing + kEdge;

bool movesFocus(const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

// The program-wide flag: one watcher on the application sees every key and press before any widget.
class KeyboardUse : public QObject
{
public:
    static KeyboardUse &instance()
    {
        static auto *use = new KeyboardUse(qApp);
        return *use;
    }

    bool inUse() const { return m_inUse; }

    QList<std::function<void()>> listeners;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (movesFocus(static_cast<QKeyEvent *>(event)))
                set(true);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            if (m_inUse && watched->isWidgetType()) {
                // The toolkit's own styles read this attribute, which nothing else clears after Tab.
                if (QWidget *window = static_cast<QWidget *>(watched)->window())
                    window->setAttribute(Qt::WA_KeyboardFocusChange, false);
            }
            set(false);
            break;
        default:
            break;
        }
        return false;
    }

private:
    explicit KeyboardUse(QObject *parent)
        : QObject(parent)
    {
        qApp->installEventFilter(this);
    }

    void set(bool inUse)
    {
        if (inUse == m_inUse)
            return;
        m_inUse = inUse;
        const auto toTell = listeners;
        for (const auto &listener : toTell)
            listener();
    }

    bool m_inUse = false;
};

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
        KeyboardUse &use = KeyboardUse::instance();
        QPointer<KeyboardFocusMark> self(this);
        use.listeners.append([self] {
            if (self)
                self->followFocus();
        });
        connect(qApp, &QApplication::focusChanged, this, [this] { followFocus(); });
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_target || !watched->isWidgetType())
            return false;
        // Another part of the window raised over the mark, or added on top (a page, a notice): the mark
        // goes back on top.
        if (!isHidden() && watched != this
            && ((event->type() == QEvent::ZOrderChange && watched->parent() == m_root)
                || (event->type() == QEvent::ChildAdded && watched == m_root))) {
            raise();
            return false;
        }
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            // The control or one of its holders moved, was resized, shown or hidden (a list scrolled
            // to it, a page went).
            if (isHolder(static_cast<QWidget *>(watched)))
                place();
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
        painter.setBrush(Qt::NoBrush);
        const bool dark = !isDesktopLayout() && AppColor::isDark(this);
        const QColor ring = isDesktopLayout() ? PhonePalette::brand : AppColor::brandAccent(this);
        const QColor edge = dark ? QColor(0x0B, 0x11, 0x20) : QColor(Qt::white);
        const QRectF box(m_ring);
        const qreal radius = std::min<qreal>(10, box.height() / 2);
        const qreal edgeInset = kEdge / 2.0;
        painter.setPen(QPen(edge, kEdge));
        painter.drawRoundedRect(box.adjusted(edgeInset, edgeInset, -edgeInset, -edgeInset), radius, radius);
        const qreal ringInset = kEdge + kRing / 2.0;
        painter.setPen(QPen(ring, kRing));
        painter.drawRoundedRect(box.adjusted(ringInset, ringInset, -ringInset, -ringInset), radius - kEdge,
            radius - kEdge);
    }

private:
    bool isHolder(const QWidget *widget) const
    {
        return widget == m_target || (widget != m_root && widget != this && widget->isAncestorOf(m_target));
    }

    void followFocus()
    {
        QWidget *focus = QApplication::focusWidget();
        if (!keyboardInUse() || !focus || focus == this || !m_root || !m_root->isAncestorOf(focus))
            focus = nullptr;
        m_target = focus;
        place();
    }

    void place()
    {
        if (!m_target || !m_root || !m_target->isVisible()) {
            hide();
            return;
        }
        const QRect control(m_target->mapTo(m_root.data(), QPoint(0, 0)), m_target->size());
        // Cut where a scroll area's view ends, so the ring never runs over what lies around the list.
        QRect visible = m_root->rect();
        for (QWidget *at = m_target; at && at != m_root; at = at->parentWidget()) {
            auto *area = qobject_cast<QAbstractScrollArea *>(at->parentWidget());
            if (area && area->viewport() == at)
                visible &= QRect(at->mapTo(m_root.data(), QPoint(0, 0)), at->size());
        }
        if (!visible.intersects(control)) {
            hide();
            return;
        }
        // The mark is a child of the window and cut at its edges: on a side where the ring would leave
        // the window (a control filling it, one against its edge) it is drawn the same band inside the
        // control's edge instead, so every stop shows the whole ring.
        const QRect window = m_root->rect();
        QRect whole = control.adjusted(-kMargin, -kMargin, kMargin, kMargin);
        if (whole.left() < window.left())
            whole.setLeft(std::max(control.left(), window.left()));
        if (whole.top() < window.top())
            whole.setTop(std::max(control.top(), window.top()));
        if (whole.right() > window.right())
            whole.setRight(std::min(control.right(), window.right()));
        if (whole.bottom() > window.bottom())
            whole.setBottom(std::min(control.bottom(), window.bottom()));
        const QRect shown = whole & visible.adjusted(-kMargin, -kMargin, kMargin, kMargin) & window;
        m_ring = whole.translated(-shown.topLeft());
        setGeometry(shown);
        show();
        raise();
        update();
    }

    QPointer<QWidget> m_root;
    QPointer<QWidget> m_target;
    QRect m_ring;
};

} // namespace

bool keyboardInUse()
{
    return KeyboardUse::instance().inUse();
}

void installKeyboardFocusMark(QWidget *root)
{
    if (!root || root->findChild<QWidget *>(QStringLiteral("keyboardFocusMark"), Qt::FindDirectChildrenOnly))
        return;
    new KeyboardFocusMark(root);
}
