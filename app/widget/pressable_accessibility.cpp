#include "app/widget/pressable_accessibility.h"

#include "platform/navigation/modal_block.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace {

// Rides on the pressable widget: what a press runs, the role and selection a reader is told, and
// Space or Enter on the focused widget.
class PressHook : public QObject
{
public:
    PressHook(QWidget *widget, std::function<void()> press, QAccessible::Role role)
        : QObject(widget)
        , role(role)
        , m_press(std::move(press))
    {
        // Found by name by the program's key rules: the widget's own Space and Enter press it.
        setObjectName(QStringLiteral("pressHook"));
        widget->installEventFilter(this);
    }

    void press()
    {
        // A copy: the press may delete the widget, and this hook with it.
        const std::function<void()> press = m_press;
        if (press)
            press();
    }

    QAccessible::Role role;
    bool selected = false;
    bool checkable = false;
    bool checked = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || watched != parent() || !isPressKey(static_cast<QKeyEvent *>(event)))
            return false;
        // Once per press: a held key's repeats press nothing more.
        if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
            press();
        return true;
    }

private:
    std::function<void()> m_press;
};

PressHook *hookOf(const QObject *object)
{
    for (QObject *child : object->children()) {
        if (auto *hook = dynamic_cast<PressHook *>(child))
            return hook;
    }
    return nullptr;
}

// The texts a widget shows, for one without a name of its own (a card of labels).
QString shownText(const QWidget *widget)
{
    QStringList texts;
    for (const QWidget *part : widget->findChildren<QWidget *>()) {
        if (!part->isVisibleTo(widget))
            continue;
        const auto *label = qobject_cast<const QLabel *>(part);
        const QString text = (part->accessibleName().isEmpty() && label ? label->text() : part->accessibleName()).trimmed();
        if (!text.isEmpty() && !texts.contains(text))
            texts << text;
    }
    return texts.join(QStringLiteral(", "));
}

class PressableAccessible : public QAccessibleWidget
{
public:
    PressableAccessible(QWidget *widget, PressHook *hook)
        : QAccessibleWidget(widget, hook->role)
        , m_hook(hook)
    { }

    QString text(QAccessible::Text kind) const override
    {
        const QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.trimmed().isEmpty())
            return shownText(widget());
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget()); button && button->isCheckable()) {
            state.checkable = true;
            state.checked = button->isChecked();
        }
        if (m_hook && m_hook->checkable) {
            state.checkable = true;
            state.checked = m_hook->checked;
        }
        if (m_hook && m_hook->role == QAccessible::PageTab) {
            state.selectable = true;
            state.selected = m_hook->selected;
        }
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // Nothing under an open dialog or sheet is pressed.
        if (m_hook && widget()->isEnabled() && !ModalBlock::isBlocked(widget()))
            m_hook->press();
    }

    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (name == pressAction())
            return { QStringLiteral("Space") };
        return QAccessibleWidget::keyBindingsForAction(name);
    }

private:
    QPointer<PressHook> m_hook;
};

// Asked for each class of an object from the most derived one up: answered once, for the first.
QAccessibleInterface *pressableFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    PressHook *hook = hookOf(object);
    return hook ? new PressableAccessible(static_cast<QWidget *>(object), hook) : nullptr;
}

} // namespace

void makePressable(QWidget *widget, std::function<void()> press, QAccessible::Role role)
{
    static const bool installed = [] {
        QAccessible::installFactory(pressableFactory);
        return true;
    }();
    Q_UNUSED(installed);
    if (!widget || hookOf(widget))
        return;
    new PressHook(widget, std::move(press), role);
    if (widget->focusPolicy() == Qt::NoFocus)
        widget->setFocusPolicy(Qt::TabFocus);
    // A name set earlier (a label's own) may already have made the plain interface: the next asker
    // gets ours instead.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    if (accessible && !dynamic_cast<PressableAccessible *>(accessible))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(accessible));
}

void setPressableSelected(QWidget *widget, bool selected)
{
    PressHook *hook = widget ? hookOf(widget) : nullptr;
    if (!hook || hook->selected == selected)
        return;
    hook->selected = selected;
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

void setPressableRole(QWidget *widget, QAccessible::Role role)
{
    PressHook *hook = widget ? hookOf(widget) : nullptr;
    if (!hook || hook->role == role)
        return;
    hook->role = role;
    // The interface holds the role it was made with: the next asker gets one with the new role.
    if (QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(accessible));
}

void setPressableChecked(QWidget *widget, bool checked)
{
    PressHook *hook = widget ? hookOf(widget) : nullptr;
    if (!hook || (hook->checkable && hook->checked == checked))
        return;
    const bool told = hook->checkable;
    hook->checkable = true;
    hook->checked = checked;
    if (!told || !QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

QList<QWidget *> makePressableTabs(
    QWidget *owner, const QStringList &labels, int selected, std::function<void(int)> onPress)
{
    QList<QWidget *> tabs;
    for (int i = 0; i < labels.size(); ++i) {
        auto *tab = new QWidget(owner);
        tab->setAttribute(Qt::WA_TransparentForMouseEvents);
        tab->setAccessibleName(labels[i]);
        makePressable(tab, [onPress, i] {
            if (onPress)
                onPress(i);
        }, QAccessible::PageTab);
        setPressableSelected(tab, i == selected);
        tabs << tab;
    }
    return tabs;
}

bool isPressKey(const QKeyEvent *key)
{
    if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier)
        return false;
    return key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}
