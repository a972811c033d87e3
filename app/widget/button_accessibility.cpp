#include "app/widget/button_accessibility.h"

#include "platform/navigation/modal_block.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QPushButton>

namespace {

QString withoutMnemonic(QString text)
{
    // "&Save" reads "Save", "&&" reads "&".
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&'))
            text.remove(i, 1);
    }
    return text;
}

class ButtonAccessible : public QAccessibleWidget
{
public:
    explicit ButtonAccessible(QAbstractButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    { }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? withoutMnemonic(button()->text()) : name;
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (button()->isCheckable()) {
            state.checkable = true;
            state.checked = button()->isChecked();
        }
        if (button()->isDown())
            state.pressed = true;
        if (const auto *push = qobject_cast<const QPushButton *>(button()); push && push->isDefault())
            state.defaultButton = true;
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled()) {
            if (button()->isCheckable())
                names << toggleAction();
            names << pressAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (!widget()->isEnabled() || ModalBlock::isBlocked(widget()))
            return;
        // A toggle is a click: the button's own work (showing the password, recording the answer) runs
        // on clicked, which QAbstractButton::toggle() would not emit.
        if (name == pressAction() || name == toggleAction())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (name == pressAction() || name == toggleAction())
            return { QStringLiteral("Space") };
        return QAccessibleWidget::keyBindingsForAction(name);
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

// Asked for each class of an object from the most derived one up. A button class of our own reaches
// "QAbstractButton" (or "QPushButton") without a class the toolkit serves on the way.
QAccessibleInterface *buttonFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QAbstractButton")) {
        auto *button = qobject_cast<QAbstractButton *>(object);
        return button ? new ButtonAccessible(button) : nullptr;
    }
    if (className == QLatin1String("QPushButton")) {
        auto *push = qobject_cast<QPushButton *>(object);
        return push && !push->menu() ? new ButtonAccessible(push) : nullptr;
    }
    return nullptr;
}

} // namespace

void installButtonAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(buttonFactory);
}
