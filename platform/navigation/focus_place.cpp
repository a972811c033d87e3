/*
 * Remembers which control holds focus in a widget subtree and finds its counterpart later, even
 * when the widgets were rebuilt. FocusPlace::of() records a pointer, two names and three positions
 * counted along the focus chain; findIn() counts through the new subtree the same way and picks
 * the best match, which restoreIn() focuses. handFocusOver() and FocusKeeper build on this for a
 * swapped widget and for a scope whose parts change. The place has to be taken while the old
 * control still has focus.
 */
#include "platform/navigation/focus_place.h"

#include <QAbstractButton>
#include <QApplication>

namespace {

bool inside(const QWidget *widget, const QWidget *scope)
{
    return widget && scope && (widget == scope || scope->isAncestorOf(widget));
}

bool takesFocus(const QWidget *widget, const QWidget *scope)
{
    // A widget with a focus proxy passes focus on, so it does not count as a control. Visibility
    // is judged relative to the scope, so the controls of a scope that is itself still hidden are
    // found too.
    return widget->focusPolicy() != Qt::NoFocus && !widget->focusProxy() && widget->isEnabled()
        && (widget == scope || widget->isVisibleTo(scope));
}

bool takesTab(const QWidget *widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// The controls under `scope` in the order Tab visits them (the scope's part of its window's chain).
QList<QWidget *> controlsOf(const QWidget *scope)
{
    QList<QWidget *> controls;
    if (!scope)
        return controls;
    auto *start = const_cast<QWidget *>(scope);
    QWidget *at = start;
    // The focus chain is a ring through the whole window: the walk also passes widgets outside the
    // scope and ends when it is back at the start.
    do {
        if (inside(at, scope) && takesFocus(at, scope))
            controls.append(at);
        at = at->nextInFocusChain();
    } while (at && at != start);
    return controls;
}

QString kindOf(const QWidget *control)
{
    return QString::fromLatin1(control->metaObject()->className()) + QLatin1Char('#') + control->objectName();
}

} // namespace

QString FocusPlace::keyOf(const QWidget *control)
{
    if (!control)
        return {};
    const QString own = control->property(keyProperty).toString();
    if (!own.isEmpty())
        return own;
    QString name = control->accessibleName();
    if (name.isEmpty()) {
        if (const auto *button = qobject_cast<const QAbstractButton *>(control))
            name = button->text();
    }
    return kindOf(control) + QLatin1Char('|') + name;
}

FocusPlace FocusPlace::inside(const QWidget *scope)
{
    QWidget *focus = QApplication::focusWidget();
    if (!::inside(focus, scope))
        return {};
    return of(focus, scope);
}

FocusPlace FocusPlace::of(QWidget *control, const QWidget *scope)
{
    FocusPlace place;
    if (!control)
        return place;
    place.m_control = control;
    place.m_key = keyOf(control);
    place.m_kind = kindOf(control);
    int stop = 0;
    for (QWidget *other : controlsOf(scope)) {
        if (other == control) {
            // This is the number of Tab stops before the control, so one that takes focus by click
            // alone gets the number of the stop after it. A control the walk never meets keeps -1,
            // which turns off the search by Tab position in findIn().
            place.m_stop = stop;
            break;
        }
        if (keyOf(other) == place.m_key)
            ++place.m_nth;
        if (kindOf(other) == place.m_kind)
            ++place.m_kindNth;
        if (takesTab(other))
            ++stop;
    }
    return place;
}

QWidget *FocusPlace::findIn(const QWidget *scope) const
{
    if (!scope)
        return nullptr;
    // The same control wins while it is still usable here. A deleted one reads as null through the
    // QPointer, and the search by name starts.
    if (m_control && ::inside(m_control, scope) && m_control->isVisibleTo(scope) && m_control->isEnabled())
        return m_control;
    if (m_key.isEmpty())
        return nullptr;
    const QList<QWidget *> controls = controlsOf(scope);
    QWidget *sameKey = nullptr;
    QWidget *firstSameKey = nullptr;
    QWidget *sameKind = nullptr;
    QWidget *sameStop = nullptr;
    int keyCount = 0;
    int kindCount = 0;
    int stop = 0;
    for (QWidget *control : controls) {
        if (keyOf(control) == m_key) {
            if (!firstSameKey)
                firstSameKey = control;
            // If three rows share a key and the second had focus, m_nth is 1 and the second match
            // is taken. If one row is left, the count never gets there and firstSameKey steps in.
            if (keyCount++ == m_nth)
                sameKey = control;
        }
        if (kindOf(control) == m_kind && kindCount++ == m_kindNth)
            sameKind = control;
        if (takesTab(control)) {
            if (stop == m_stop)
                sameStop = control;
            ++stop;
        }
    }
    // A control's own key names it wherever it went; a derived one may repeat.
    if (sameKey)
        return sameKey;
    if (firstSameKey)
        return firstSameKey;
    if (sameKind)
        return sameKind;
    if (sameStop)
        return sameStop;
    // Past the last stop (rows went away): the last one there is.
    for (qsizetype i = controls.size() - 1; m_stop >= 0 && i >= 0; --i) {
        if (takesTab(controls[i]))
            return controls[i];
    }
    return nullptr;
}

bool FocusPlace::restoreIn(QWidget *scope) const
{
    QWidget *target = findIn(scope);
    // findIn() may return a control whose scope is still hidden; the caller then hears false and
    // can choose another place for focus.
    if (!target || !target->isVisible())
        return false;
    if (target != QApplication::focusWidget())
        target->setFocus(Qt::OtherFocusReason);
    return true;
}

void handFocusOver(QWidget *old, QWidget *fresh, QWidget *fallback)
{
    if (!old || !::inside(QApplication::focusWidget(), old))
        return;
    const FocusPlace place = FocusPlace::inside(old);
    // A widget just added to a layout is shown by the layout later; focus needs it shown now.
    if (fresh && fresh->isHidden() && !fresh->testAttribute(Qt::WA_WState_ExplicitShowHide) && fresh->parentWidget()
        && fresh->parentWidget()->isVisible())
        fresh->show();
    if (fresh && fresh != old && fresh->isVisible() && place.restoreIn(fresh))
        return;
    // A fallback inside `old` would go away with it, so the parent of `old` stands in.
    QWidget *stand = fallback && !::inside(fallback, old) ? fallback : old->parentWidget();
    if (stand && stand->isVisible())
        stand->setFocus(Qt::OtherFocusReason);
    else
        QApplication::focusWidget()->clearFocus();
}

QWidget *firstTabStop(const QWidget *scope)
{
    for (QWidget *control : controlsOf(scope)) {
        // controlsOf() lists the scope itself when it takes focus, so it is skipped here.
        if (control != scope && takesTab(control) && control->isVisible())
            return control;
    }
    return nullptr;
}

FocusKeeper::FocusKeeper(QWidget *scope)
    : m_scope(scope)
    , m_place(FocusPlace::inside(scope))
{
    // The place is already recorded, so clearing loses nothing. A scope that holds focus itself
    // keeps it, and the destructor leaves matters alone if focus is still set then.
    if (QWidget *focus = m_place.control(); focus && focus != scope)
        focus->clearFocus();
}

FocusKeeper::~FocusKeeper()
{
    // Focus someone gave meanwhile (a field the rebuild focuses itself) stays where it was given.
    if (m_place.isEmpty() || !m_scope || QApplication::focusWidget() || !m_scope->isVisible())
        return;
    if (!m_place.restoreIn(m_scope))
        m_scope->setFocus(Qt::OtherFocusReason);
}
