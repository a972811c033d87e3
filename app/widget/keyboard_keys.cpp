#include "app/widget/keyboard_keys.h"

#include "app/widget/pressable_accessibility.h"
#include "platform/navigation/modal_block.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>

namespace {

bool takesTabFocus(const QWidget *widget, const QWidget *window)
{
    return widget->window() == window && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
        && !widget->focusProxy() && widget->isVisibleTo(window) && widget->isEnabled()
        && !ModalBlock::isBlocked(widget);
}

// A widget makePressable made presses itself on Space and Enter.
bool isPressable(const QWidget *widget)
{
    return widget->findChild<QObject *>(QStringLiteral("pressHook"), Qt::FindDirectChildrenOnly) != nullptr;
}

bool holdsTabStop(const QScrollArea *area)
{
    const QWidget *content = area->widget();
    if (!content)
        return false;
    const auto parts = content->findChildren<QWidget *>();
    return std::any_of(parts.cbegin(), parts.cend(), [area](const QWidget *part) {
        return (part->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !part->focusProxy() && part->isEnabled()
            && part->isVisibleTo(area);
    });
}

// The first text a reader meets inside the area: mostly the page's title.
QString firstText(const QScrollArea *area)
{
    const QWidget *content = area->widget();
    if (!content)
        return {};
    for (QWidget *part : content->findChildren<QWidget *>()) {
        if (!part->isVisibleTo(area))
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(part);
        if (!accessible || accessible->role() != QAccessible::StaticText)
            continue;
        const QString name = accessible->text(QAccessible::Name).simplified();
        if (!name.isEmpty())
            return name.left(120);
    }
    return {};
}

bool holdsLink(const QTextDocument *document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().charFormat().isAnchor())
                return true;
        }
    }
    return false;
}

// Text that can only be read and selected (a description, an address shown as text, an about page)
// is no Tab stop: a click still selects it. Text holding a link stays one, and so does a text box.
void settleText(QWidget *widget)
{
    if (!(widget->focusPolicy() & Qt::TabFocus))
        return;
    bool selectOnly = false;
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        const bool links = label->textInteractionFlags() & (Qt::LinksAccessibleByKeyboard | Qt::LinksAccessibleByMouse)
            && label->text().contains(QLatin1String("href"), Qt::CaseInsensitive);
        selectOnly = !links;
    } else if (auto *text = qobject_cast<QTextEdit *>(widget)) {
        selectOnly = text->isReadOnly() && !holdsLink(text->document());
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        selectOnly = plain->isReadOnly();
    }
    if (selectOnly)
        widget->setFocusPolicy(Qt::ClickFocus);
}

// Room kept round a control scrolled into view: the focus mark's ring and a little more.
constexpr int kViewRoom = 8;

// A control Tab reaches inside scrolled parts (a tab strip, a chip row, a list of cards) is scrolled
// into each one's view, the innermost first. Qt does it only when Tab is pressed inside the area, not
// when focus comes in from outside it (a Tab wrapping round to the strip's first tab).
void bringIntoView(QWidget *control)
{
    for (QWidget *at = control->parentWidget(); at && !at->isWindow(); at = at->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(at);
        if (area && area->widget() && area->widget()->isAncestorOf(control))
            area->ensureWidgetVisible(control, kViewRoom, kViewRoom);
    }
}

class KeyboardKeys : public QObject
{
public:
    explicit KeyboardKeys(QObject *parent)
        : QObject(parent)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            return pressKey(watched, static_cast<QKeyEvent *>(event));
        case QEvent::Show:
            if (auto *area = qobject_cast<QScrollArea *>(watched))
                settleStop(area);
            else if (watched->isWidgetType())
                settleText(static_cast<QWidget *>(watched));
            break;
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (auto *area = qobject_cast<QScrollArea *>(watched)) {
                if (passOver(area, reason))
                    return true;
            }
            if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && watched->isWidgetType())
                bringIntoView(static_cast<QWidget *>(watched));
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    static bool pressKey(QObject *watched, QKeyEvent *key)
    {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || button != QApplication::focusWidget() || !isPressKey(key)
            || qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button) || isPressable(button))
            return false;
        // A held key repeats its press: the button was pressed once already.
        if (key->isAutoRepeat())
            return true;
        if (key->key() == Qt::Key_Space)
            return false; // the button's own: pressed on the key's release
        if (button->isEnabled())
            button->click();
        return true;
    }

    static void settleStop(QScrollArea *area)
    {
        if (holdsTabStop(area)) {
            if (area->focusPolicy() & Qt::TabFocus)
                area->setFocusPolicy(Qt::ClickFocus);
        }
    }

    static bool passOver(QScrollArea *area, Qt::FocusReason reason)
    {
        settleStop(area);
        if (area->focusPolicy() & Qt::TabFocus) {
            if (area->accessibleName().isEmpty())
                area->setAccessibleName(firstText(area));
            // One that shows no text either (an empty list) has nothing to read or scroll: no stop.
            if (!area->accessibleName().isEmpty())
                return false;
            area->setFocusPolicy(Qt::ClickFocus);
        }
        // Focus the program gave (a page starting on its first stop, a place found again) goes on as a
        // Tab would: to the area's first control, else to the next one after it.
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::OtherFocusReason)
            return false;
        const bool forward = reason != Qt::BacktabFocusReason;
        QWidget *next = area;
        for (int step = 0; step < 100000; ++step) {
            next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
            if (!next || next == area)
                break;
            if (takesTabFocus(next, area->window())) {
                next->setFocus(reason);
                return true;
            }
        }
        return false;
    }
};

} // namespace

void installKeyboardKeys()
{
    static QPointer<KeyboardKeys> keys;
    if (!keys && qApp)
        keys = new KeyboardKeys(qApp);
}
