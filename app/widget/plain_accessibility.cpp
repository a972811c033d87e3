/*
 * Makes a widget appear to screen readers as a passive object of a chosen role. presentAs stores
 * the role in a dynamic property and takes keyboard focus away; when an interface is next built,
 * plainFactory reads that property and returns a PlainAccessible, which offers no actions.
 */
#include "app/widget/plain_accessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

const char *const kPlainRole = "kestovarPlainRole";

class PlainAccessible : public QAccessibleWidget
{
public:
    PlainAccessible(QWidget *widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = false;
        // The name read here includes the tooltip fallback of text(), so a picture with only a
        // tooltip stays visible to readers.
        if (role() == QAccessible::Graphic && text(QAccessible::Name).trimmed().isEmpty())
            state.invisible = true;
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return widget()->toolTip();
        return QAccessibleWidget::text(kind);
    }
    // A picture is a single leaf: its child widgets are hidden here and in child(), which must
    // agree.
    int childCount() const override { return role() == QAccessible::Graphic ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int index) const override
    {
        return role() == QAccessible::Graphic ? nullptr : QAccessibleWidget::child(index);
    }
    QStringList actionNames() const override { return {}; }
    void doAction(const QString &) override { }
};

// Asked for each class of an object from the most derived one up: answered for the first.
QAccessibleInterface *plainFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    const QVariant role = object->property(kPlainRole);
    // Null for unmarked widgets lets the toolkit go on to its other factories.
    if (!role.isValid())
        return nullptr;
    return new PlainAccessible(static_cast<QWidget *>(object), static_cast<QAccessible::Role>(role.toInt()));
}

} // namespace

void presentAs(QWidget *widget, QAccessible::Role role)
{
    static const bool installed = [] {
        QAccessible::installFactory(plainFactory);
        return true;
    }();
    Q_UNUSED(installed);
    if (!widget)
        return;
    // Set before the query below, which may build the interface at once through plainFactory and
    // needs the role by then.
    widget->setProperty(kPlainRole, int(role));
    if (widget->focusPolicy() != Qt::NoFocus)
        widget->setFocusPolicy(Qt::NoFocus);
    // An interface made before (a name set earlier) gives way to this one.
    if (QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        accessible && !dynamic_cast<PlainAccessible *>(accessible))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(accessible));
}
