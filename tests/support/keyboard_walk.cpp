/*
 * Drives a window with real Tab presses and records what a keyboard user would meet: stops without
 * a name, traps, and focus marks that are missing or too faint. walkByKeyboard() installs the key
 * rules and the mark, walks until focus returns to the first stop, and ends with a mouse press and
 * a programmatic focus change. The mark is judged by comparing pictures of the window with and
 * without it, and contrastRatio() rates the colours found. selectOnlyTabStops() is a separate
 * check that presses nothing.
 */
#include "keyboard_walk.h"

#include "test_helpers.h"

#include "app/widget/focus_mark.h"
#include "app/widget/keyboard_keys.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Where the mark's bands lie outside the control's left edge (see widget/focus_mark.cpp): the ring
// 3 px out, the outer band 5 px out.
constexpr int kRingOut = 3;
constexpr int kEdgeOut = 5;
// One pixel beyond the outer band, so that the compared area takes in both bands.
constexpr int kMarkOut = 6;

// Relative luminance, from 0 for black to 1 for white. The channels are turned from sRGB into
// linear light before they are weighted.
double luminance(const QColor &color)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

QString describe(QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    QString name;
    if (QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget))
        name = accessible->text(QAccessible::Name);
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(QString::fromLatin1(widget->metaObject()->className()), name, widget->objectName());
}

// The mark is a direct child of root, so its geometry is in root's coordinates and can be compared
// with mapped positions. Null when there is none.
QWidget *markOf(QWidget *root)
{
    return root->findChild<QWidget *>(QStringLiteral("keyboardFocusMark"), Qt::FindDirectChildrenOnly);
}

} // namespace

QStringList selectOnlyTabStops(const QWidget *scope)
{
    // A link is a character format on part of a paragraph, so each fragment of each block has to
    // be looked at.
    const auto holdsLink = [](const QTextDocument *document) {
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
                if (fragment.fragment().charFormat().isAnchor())
                    return true;
            }
        }
        return false;
    };
    QStringList stops;
    for (QWidget *widget : scope->findChildren<QWidget *>()) {
        if (!widget->isVisible() || (widget->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
            continue;
        // A link gives Tab something to do there, so texts with one are not reported. Labels are
        // searched for "href" in their raw text, rich text views by format; a plain text view only
        // has to be read-only.
        bool selectOnly = false;
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            selectOnly = !label->text().contains(QLatin1String("href"), Qt::CaseInsensitive);
        else if (const auto *text = qobject_cast<const QTextEdit *>(widget))
            selectOnly = text->isReadOnly() && !holdsLink(text->document());
        else if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
            selectOnly = plain->isReadOnly();
        if (selectOnly)
            stops << describe(widget);
    }
    return stops;
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double one = luminance(a);
    const double two = luminance(b);
    // White on black gives (1 + 0.05) / (0 + 0.05) = 21 and equal colours give 1. The order of the
    // arguments does not matter.
    return (std::max(one, two) + 0.05) / (std::min(one, two) + 0.05);
}

KeyboardWalk walkByKeyboard(QWidget *root, int presses, const QString &grabPrefix)
{
    KeyboardWalk walk;
    installKeyboardKeys();
    installKeyboardFocusMark(root);
    QWidget *mark = markOf(root);
    root->activateWindow();
    QApplication::setActiveWindow(root->window());
    // Without an active window the key presses would say nothing about focus, so the walk ends
    // here, naming what holds the activation instead.
    if (!QTest::qWaitForWindowActive(root)) {
        walk.faults << QStringLiteral("the window did not become active; active: ") + describe(QApplication::activeWindow())
                + QStringLiteral(", popup: ") + describe(QApplication::activePopupWidget())
                + QStringLiteral(", modal: ") + describe(QApplication::activeModalWidget());
        return walk;
    }
    QSet<QString> kinds;
    QWidget *first = nullptr;
    for (int i = 0; i < presses; ++i) {
        QWidget *from = QApplication::focusWidget();
        QTest::keyClick(from ? from : root, Qt::Key_Tab);
        QWidget *at = QApplication::focusWidget();
        if (!at || at == from) {
            walk.faults << QStringLiteral("trap: Tab left focus on ") + describe(at);
            break;
        }
        // Back at the first stop: the round is complete, and that stop is not listed twice.
        if (at == first)
            break;
        if (!first)
            first = at;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(at);
        const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
        walk.stops << name;
        if (name.trimmed().isEmpty())
            walk.faults << QStringLiteral("unnamed stop: ") + describe(at);
        const QString kind = QString::fromLatin1(at->metaObject()->className());
        // Names are checked at each stop, the picture only once per class. A hidden control does
        // not use up its class, so a later visible one is still examined.
        if (kinds.contains(kind) || !at->isVisible())
            continue;
        kinds.insert(kind);
        // What Tab set off (a list scrolling the control into view, a rebuild arriving) may settle a turn
        // later on a slow machine: the ring is looked for once the window has caught up.
        QTest::qWait(20);
        if (QApplication::focusWidget() != at) { // a rebuild handed focus on: the kind is looked at later
            kinds.remove(kind);
            continue;
        }
        if (!mark || !mark->isVisible()) {
            walk.faults << QStringLiteral("no mark: ") + describe(at);
            continue;
        }
        const QImage with = root->grab().toImage();
        // Hiding the mark between two grabs makes the mark the difference between them. Anything
        // else that repaints in between, such as a blinking caret, would count as well.
        mark->hide();
        const QImage without = root->grab().toImage();
        mark->show();
        const QRect control(at->mapTo(root, QPoint(0, 0)), at->size());
        // Clipped to root, since pixels outside the picture must not be read.
        const QRect around = control.adjusted(-kMarkOut, -kMarkOut, kMarkOut, kMarkOut) & root->rect();
        int changed = 0;
        for (int y = around.top(); y <= around.bottom(); ++y) {
            for (int x = around.left(); x <= around.right(); ++x)
                changed += with.pixel(x, y) != without.pixel(x, y);
        }
        // A handful of changed pixels is not accepted as a ring.
        if (changed < 20) {
            walk.faults << QStringLiteral("no mark: ") + describe(at);
            continue;
        }
        // The better of the two bands against the ground beside the control, where the ring is whole.
        const QRect shownMark = mark->geometry();
        const int y = control.center().y();
        const QPoint ring(control.left() - kRingOut, y);
        const QPoint edge(control.left() - kEdgeOut, y);
        // Both sample points must lie within the mark; otherwise this stop's contrast is not
        // measured. For a control whose left edge is at 40 they are at x 37 and 35, at mid-height.
        if (shownMark.contains(ring) && shownMark.contains(edge)) {
            const double best = std::max(contrastRatio(with.pixelColor(ring), without.pixelColor(ring)),
                contrastRatio(with.pixelColor(edge), without.pixelColor(edge)));
            // 0 stands for nothing measured yet, so the first value is taken as it is instead of
            // being lost to min().
            walk.weakestContrast = walk.weakestContrast == 0 ? best : std::min(walk.weakestContrast, best);
            if (best < 3)
                walk.faults << QStringLiteral("faint mark (%1 : 1): ").arg(best, 0, 'f', 2) + describe(at);
        }
        if (const QString folder = grabFolder(); !folder.isEmpty() && !grabPrefix.isEmpty())
            with.copy(control.adjusted(-40, -24, 40, 24) & root->rect())
                .save(folder + QLatin1Char('/') + grabPrefix + QLatin1Char('_') + kind + QStringLiteral(".png"));
    }
    // A mouse press takes the mark away, and focus the program gives with Tab's reason brings none.
    QWidget *last = QApplication::focusWidget();
    // The focused control is remembered before the click, because the click may move focus.
    QTest::mouseClick(root, Qt::LeftButton, {}, QPoint(1, 1));
    if (mark && mark->isVisible())
        walk.faults << QStringLiteral("mark after a mouse press");
    if (last && last->isVisible()) {
        // Focusing a control that already has focus sends no event, so it is cleared first to make
        // the next line a real change.
        last->clearFocus();
        last->setFocus(Qt::TabFocusReason);
        if (mark && mark->isVisible())
            walk.faults << QStringLiteral("mark after the program's focus");
    }
    return walk;
}
