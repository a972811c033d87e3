#include "platform/navigation/modal_block.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace {

// Both widgets are held by QPointer because either may be deleted while the cover lasts; a null
// one is then passed over.
struct Cover {
    QPointer<QWidget> overlay;
    QPointer<QWidget> returnFocus;
    QMetaObject::Connection gone;
};

// A covered part as a reader meets it: there, but not showing, empty and without actions.
class CoveredAccessible : public QAccessibleWidget
{
public:
    explicit CoveredAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Client)
    { }

    QAccessible::State state() const override
    {
        // Built from an empty state instead of the base class's, so flags such as focusable do not
        // show through.
        QAccessible::State state;
        state.invisible = true;
        state.offscreen = true;
        return state;
    }
    QRect rect() const override { return {}; }
    QString text(QAccessible::Text) const override { return {}; }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QStringList actionNames() const override { return {}; }
    void doAction(const QString &) override { }
};

bool inside(const QWidget *widget, const QWidget *part)
{
    return widget && part && (widget == part || part->isAncestorOf(widget));
}

// Drops the interface a widget has (or would have): the next asker gets a fresh one, and whoever
// held the old one holds nothing.
void dropInterface(QWidget *widget)
{
    if (QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(accessible));
}

void tellReader(QWidget *widget, QAccessible::Event type)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(widget, type);
    QAccessible::updateAccessibility(&event);
}

bool takesTabFocus(const QWidget *widget, const QWidget *window);

class Covers : public QObject
{
public:
    static Covers &instance()
    {
        // The lambda runs once, at the first call, so the factory is registered a single time.
        static auto *covers = [] {
            auto *made = new Covers;
            QAccessible::installFactory(&Covers::factory);
            return made;
        }();
        return *covers;
    }

    QHash<const QWidget *, Cover> covers;

    // Climbs the QObject parents and returns the nearest cover, so with nested covered parts the
    // inner one decides. Objects that are no widgets are stepped over, but their parents still
    // count. The pointer leads into the hash: do not keep it across a block() or unblock().
    const Cover *coverOf(const QObject *object) const
    {
        if (covers.isEmpty())
            return nullptr;
        for (const QObject *at = object; at; at = at->parent()) {
            if (!at->isWidgetType())
                continue;
            const auto found = covers.constFind(static_cast<const QWidget *>(at));
            if (found != covers.constEnd())
                return &*found;
        }
        return nullptr;
    }

    // A filter on the application sees the events of all its objects, so it is installed only
    // while something is covered.
    void watchFocus(bool on)
    {
        if (on == m_watching || !qApp)
            return;
        m_watching = on;
        if (on)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }

    // Focus into the overlay: where it was inside it, or its first stop, or the overlay itself.
    static void focusOverlay(QWidget *overlay, QWidget *current)
    {
        QWidget *target = nullptr;
        if (overlay && overlay->isVisible()) {
            if (QWidget *last = overlay->focusWidget(); inside(last, overlay) && last->isVisible() && last->isEnabled())
                target = last;
            for (QWidget *next = overlay->nextInFocusChain(); !target && next && next != overlay;
                 next = next->nextInFocusChain()) {
                // The search stops at the first widget outside the overlay, so focus cannot be
                // sent to another part of the window from here.
                if (!inside(next, overlay))
                    break;
                if (takesTabFocus(next, overlay->window()))
                    target = next;
            }
            if (!target && overlay->focusPolicy() != Qt::NoFocus)
                target = overlay;
        }
        // With nothing to focus, for instance an overlay not yet visible, the covered control at
        // least loses its focus.
        if (target)
            target->setFocus(Qt::OtherFocusReason);
        else if (current)
            current->clearFocus();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const Cover *cover = coverOf(widget);
        if (!cover || QApplication::focusWidget() != widget)
            return false;
        const QPointer<QWidget> overlay = cover->overlay;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Tab goes on past the covered part in the direction it was going.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            const bool forward = reason == Qt::TabFocusReason;
            QWidget *next = widget;
            // Say A and B are covered, C is not, and Tab lands on A: B is refused by
            // takesTabFocus(), and C gets focus with the same reason. The walk ends when it is
            // back at A; the step limit ends it should the chain never lead there. If no stop is
            // found, focus goes to the overlay.
            for (int step = 0; step < 100000; ++step) {
                next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
                if (!next || next == widget)
                    break;
                if (takesTabFocus(next, widget->window())) {
                    next->setFocus(reason);
                    return true;
                }
            }
        }
        focusOverlay(overlay, widget);
        // Focus has moved on: the covered widget must not act on the focus it no longer has.
        return true;
    }

private:
    static QAccessibleInterface *factory(const QString &, QObject *object)
    {
        // Found by address before the object is touched: the web engine asks about objects it is still
        // making, whose type cannot be read yet.
        const auto &covers = instance().covers;
        for (auto it = covers.cbegin(); object && it != covers.cend(); ++it) {
            if (static_cast<const QObject *>(it.key()) == object)
                return new CoveredAccessible(const_cast<QWidget *>(it.key()));
        }
        return nullptr;
    }

    bool m_watching = false;
};

// The test for blocked widgets keeps Tab from stepping out of one covered part into another, and
// the window test keeps it in the window where it was pressed.
bool takesTabFocus(const QWidget *widget, const QWidget *window)
{
    return widget->window() == window && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
        && !widget->focusProxy() && widget->isVisibleTo(window) && widget->isEnabled()
        && !ModalBlock::isBlocked(widget);
}

} // namespace

namespace ModalBlock {

void block(QWidget *covered, QWidget *overlay)
{
    if (!covered || !overlay)
        return;
    Covers &state = Covers::instance();
    if (const auto found = state.covers.find(covered); found != state.covers.end()) {
        // Focus is normally in the first overlay by now, so working out returnFocus again would
        // give null and lose the way back.
        found->overlay = overlay;
        return;
    }
    tellReader(covered, QAccessible::ObjectHide);
    QWidget *focus = QApplication::focusWidget();
    const bool focusInside = inside(focus, covered);
    Cover &cover = state.covers[covered];
    cover.overlay = overlay;
    cover.returnFocus = focusInside ? focus : nullptr;
    // When destroyed() fires the QWidget part is already gone, so the pointer serves as a key and
    // nothing more. Without the removal, a new widget at the same address would count as covered.
    cover.gone = QObject::connect(covered, &QObject::destroyed, &state, [covered] {
        Covers &state = Covers::instance();
        state.covers.remove(covered);
        state.watchFocus(!state.covers.isEmpty());
    });
    state.watchFocus(true);
    dropInterface(covered);
    // What a reader may still hold of the part goes too (a reader only ever met widgets once shown).
    for (QWidget *part : covered->findChildren<QWidget *>()) {
        if (part->testAttribute(Qt::WA_WState_Created))
            dropInterface(part);
    }
    if (focusInside)
        Covers::focusOverlay(overlay, focus);
}

void unblock(QWidget *covered, bool returnFocus)
{
    if (!covered)
        return;
    Covers &state = Covers::instance();
    const auto found = state.covers.find(covered);
    if (found == state.covers.end())
        return;
    // A copy, since erase() destroys the entry `found` points to.
    const Cover cover = *found;
    state.covers.erase(found);
    QObject::disconnect(cover.gone);
    state.watchFocus(!state.covers.isEmpty());
    dropInterface(covered);
    tellReader(covered, QAccessible::ObjectShow);
    QWidget *back = cover.returnFocus;
    // The entry was erased above, so isBlocked() is true here only if another covered part still
    // holds the control; focus must not go back under that one.
    if (!returnFocus || !back || !back->isVisible() || isBlocked(back))
        return;
    // Only focus still in the overlay (or nowhere) comes back: one that moved on stays.
    QWidget *now = QApplication::focusWidget();
    // A deleted overlay reads as null and contains nothing, so focus then returns only if no
    // widget has it.
    if (!now || inside(now, cover.overlay))
        back->setFocus(Qt::OtherFocusReason);
}

bool isBlocked(const QObject *object)
{
    return Covers::instance().coverOf(object) != nullptr;
}

namespace {

// Rides on an in-screen overlay: its siblings are covered while it shows.
class SiblingCover : public QObject
{
public:
    explicit SiblingCover(QWidget *overlay)
        : QObject(overlay)
        , m_overlay(overlay)
    {
        overlay->installEventFilter(this);
        // An overlay already on show has had its Show event, so its siblings are covered at once.
        if (overlay->isVisible())
            cover();
    }
    // Runs when the overlay deletes its children, and works from m_covered alone. After a Hide
    // that list is already empty and nothing happens.
    ~SiblingCover() override { uncover(false); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_overlay) {
            if (event->type() == QEvent::Show)
                cover();
            else if (event->type() == QEvent::Hide)
                uncover(true);
        }
        return false;
    }

private:
    void cover()
    {
        QWidget *parent = m_overlay->parentWidget();
        if (!parent)
            return;
        // Undoes what is left of an earlier cover, so that no sibling is listed twice.
        uncover(false);
        for (QObject *child : parent->children()) {
            auto *sibling = qobject_cast<QWidget *>(child);
            // children() also holds layouts and other plain objects, which the cast turns into
            // null. A child that is a window of its own does not lie under the overlay.
            if (!sibling || sibling == m_overlay || sibling->isWindow())
                continue;
            m_covered.append(sibling);
            block(sibling, m_overlay);
        }
    }
    void uncover(bool returnFocus)
    {
        // The member is emptied first, because unblock() may set focus and so run other code that
        // comes back here. A sibling deleted meanwhile is null, which unblock() ignores.
        const auto covered = std::exchange(m_covered, {});
        for (const QPointer<QWidget> &sibling : covered)
            unblock(sibling, returnFocus);
    }

    QWidget *m_overlay;
    QList<QPointer<QWidget>> m_covered;
};

} // namespace

void coverSiblingsWhileShown(QWidget *overlay)
{
    // The overlay is its parent and deletes it, so the pointer is not kept.
    if (overlay)
        new SiblingCover(overlay);
}

} // namespace ModalBlock
