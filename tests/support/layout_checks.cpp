/*
 * Waits for a window to come to rest and then reports layout faults as readable lines, where an
 * empty list means none were found. The settle functions build on one another: settle() watches
 * geometry, settleForPicture() adds running animations, and settleForPictureOnceArrived() adds a
 * condition of the caller. The checks read positions at the moment of the call and wait for
 * nothing, so a test settles the window first. They look at visible widgets only.
 */
#include "layout_checks.h"

#include "app/desktop/kit/desktop_tiles.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"

#include <algorithm>

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace LayoutChecks {

namespace {

QString nameOf(const QWidget *widget)
{
    const QString name = widget->objectName();
    return name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : name;
}

// Whether a layout (or one nested in it) places the widget.
bool placedBy(const QLayout *layout, const QWidget *widget)
{
    if (!layout)
        return false;
    // An item holds a widget, a nested layout or a spacer. For an item that is no layout, layout()
    // is null and the recursion ends at the check above.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget || placedBy(item->layout(), widget))
            return true;
    }
    return false;
}

// Inside a strip below root that scrolls sideways (chips, rails): its parts may lie past the sides.
bool inSidewaysStrip(const QWidget *widget, const QWidget *root)
{
    // The search starts at the parent and stops before root, so a scroll area used as root does
    // not excuse its own content. A strip is known by its vertical scroll bar being switched off.
    for (const QWidget *up = widget->parentWidget(); up && up != root; up = up->parentWidget()) {
        const auto *scroll = qobject_cast<const QAbstractScrollArea *>(up);
        if (scroll && scroll->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            return true;
    }
    return false;
}

} // namespace

QList<QSize> desktopWindowSizes()
{
    return { QSize(1024, 640), QSize(1280, 720), QSize(2560, 1440) };
}

QString sizeName(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

bool settle(const QWidget *root, int timeoutMs)
{
    // Positions are mapped to root, so a moved container shows in its children too. Hidden widgets
    // are left out, which makes showing or hiding one count as movement.
    const auto geometries = [root] {
        QList<QRect> all;
        for (const QWidget *widget : root->findChildren<QWidget *>()) {
            if (widget->isVisible())
                all << QRect(widget->mapTo(root, QPoint()), widget->size());
        }
        return all;
    };
    // Only movement counts against the time: on a busy machine one pass (a restyle, a rebuild at a new
    // size) may take most of it, and a page that stands still is then seen still before answering.
    // Each pass either moves, which ends the wait once the time is over, or does not, which ends it
    // after the second still pass.
    const QDeadlineTimer deadline(timeoutMs);
    QList<QRect> before;
    int still = 0;
    for (;;) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QList<QRect> now = geometries();
        // Two still passes in a row are needed: snapshots A, B, B, B give 0, 0, 1, 2. With no
        // visible children the empty list matches from the start, and the second pass answers
        // true.
        still = now == before ? still + 1 : 0;
        if (still >= 2)
            return true;
        if (still == 0 && deadline.hasExpired())
            return false;
        before = now;
        // Timers (a layout waiting for the next turn, a section added later) get their turn too.
        QTest::qWait(10);
    }
}

bool settleForPicture(const QWidget *root, int timeoutMs)
{
    const auto animating = [root] {
        for (const QAbstractAnimation *animation : root->findChildren<QAbstractAnimation *>()) {
            // A negative loop count means an endless animation, such as a busy indicator, and
            // waiting for its end would always time out.
            if (animation->state() == QAbstractAnimation::Running && animation->loopCount() >= 0)
                return true;
        }
        return false;
    };
    // Settles again after the animations, since their end can set off another layout. Each of the
    // three waits gets the full timeoutMs, so the call can take about three times as long.
    return settle(root, timeoutMs) && QTest::qWaitFor([&] { return !animating(); }, timeoutMs)
        && settle(root, timeoutMs);
}

bool settleForPictureOnceArrived(const QWidget *root, const std::function<bool()> &arrived, int timeoutMs)
{
    // One deadline covers all rounds, and each wait gets only what is left of it.
    const QDeadlineTimer deadline(timeoutMs);
    while (settleForPicture(root, int(deadline.remainingTime()))) {
        if (arrived())
            return true;
        // At rest but not arrived yet: wait for the condition, then go round again, because what
        // arrives usually moves the page.
        if (!QTest::qWaitFor(arrived, int(deadline.remainingTime())))
            return false;
    }
    return false;
}

bool spinnerShown(const QWidget *root)
{
    const QList<Spinner *> spinners = root->findChildren<Spinner *>();
    return std::any_of(spinners.begin(), spinners.end(), [](const Spinner *spinner) { return spinner->isVisible(); });
}

QStringList cutTexts(const QWidget *root, const QStringList &mayBeCut)
{
    QStringList cut;
    for (const KitLabel *label : root->findChildren<KitLabel *>()) {
        // mayBeCut is matched against the whole text, not the shortened one on screen.
        if (label->isVisible() && label->isElided() && !mayBeCut.contains(label->text()))
            cut << nameOf(label) + QStringLiteral(": ") + label->text();
    }
    for (const DesktopFigureLine *figure : root->findChildren<DesktopFigureLine *>()) {
        if (figure->isVisible() && figure->isElided() && !mayBeCut.contains(figure->text()))
            cut << nameOf(figure) + QStringLiteral(": ") + figure->text();
    }
    return cut;
}

QStringList partsOutside(const QWidget *box, const QList<QWidget *> &parts)
{
    QStringList outside;
    for (const QWidget *part : parts) {
        if (!part->isVisible())
            continue;
        // mapTo() needs box to be an ancestor of part. Touching the edge is still inside: in a box
        // 100 wide, a part at x 90 may be 10 wide but not 11.
        const QRect shown(part->mapTo(box, QPoint(0, 0)), part->size());
        if (!box->rect().contains(shown)) {
            outside << QStringLiteral("%1 at %2,%3 %4x%5 outside %6 %7x%8")
                           .arg(nameOf(part))
                           .arg(shown.x())
                           .arg(shown.y())
                           .arg(shown.width())
                           .arg(shown.height())
                           .arg(nameOf(box))
                           .arg(box->width())
                           .arg(box->height());
        }
    }
    return outside;
}

QStringList overlappingTexts(const QWidget *root)
{
    QStringList found;
    for (const KitLabel *label : root->findChildren<KitLabel *>()) {
        const QWidget *parent = label->parentWidget();
        // Only siblings placed by the parent's layout are compared, so parts laid over others on
        // purpose, outside the layout, are not reported. Siblings share a coordinate system, which
        // lets geometry() be used without mapping. Two labels that overlap appear twice, once from
        // each side.
        if (!label->isVisible() || !parent || !placedBy(parent->layout(), label))
            continue;
        for (const QObject *object : parent->children()) {
            const auto *other = qobject_cast<const QWidget *>(object);
            if (!other || other == label || !other->isVisible() || other->isWindow()
                || !placedBy(parent->layout(), other))
                continue;
            const QRect shared = label->geometry().intersected(other->geometry());
            // A pixel of rounding between neighbours is not a text drawn over a part.
            if (shared.width() > 1 && shared.height() > 1)
                found << QStringLiteral("%1 \"%2\" over %3").arg(nameOf(label), label->text(), nameOf(other));
        }
    }
    return found;
}

QStringList partsPastSides(const QWidget *root)
{
    QStringList found;
    for (const QWidget *part : root->findChildren<QWidget *>()) {
        // Limited to parts a user reads or operates; plain containers may reach past the sides
        // without a report.
        const bool read = qobject_cast<const KitLabel *>(part) || qobject_cast<const QAbstractButton *>(part)
            || qobject_cast<const QLineEdit *>(part) || qobject_cast<const QPlainTextEdit *>(part);
        if (!read || !part->isVisible() || part->window() != root->window() || inSidewaysStrip(part, root))
            continue;
        const int left = part->mapTo(root, QPoint(0, 0)).x();
        // With root 300 wide, a part at 280 that is 20 wide just fits, and one 21 wide is
        // reported.
        if (left < 0 || left + part->width() > root->width()) {
            const auto *label = qobject_cast<const KitLabel *>(part);
            found << QStringLiteral("%1%2 spans x %3..%4 of %5")
                         .arg(nameOf(part), label ? QStringLiteral(" \"") + label->text() + QLatin1Char('"') : QString())
                         .arg(left)
                         .arg(left + part->width())
                         .arg(root->width());
        }
    }
    return found;
}

QStringList unnamedButtons(const QWidget *root)
{
    QStringList unnamed;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!button->isVisible())
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        // A name of spaces alone counts as missing. A button without an accessible interface is
        // passed over.
        if (accessible && accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << nameOf(button) + QStringLiteral(" in ") + nameOf(button->parentWidget());
    }
    return unnamed;
}

} // namespace LayoutChecks
