#include "layout_checks.h"

#include "app/desktop/kit/desktop_tiles.h"
#include "app/widget/kit/label.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>

namespace LayoutChecks {

namespace {

QString nameOf(const QWidget *widget)
{
    const QString name = widget->objectName();
    return name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : name;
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
    const auto geometries = [root] {
        QList<QRect> all;
        for (const QWidget *widget : root->findChildren<QWidget *>()) {
            if (widget->isVisible())
                all << QRect(widget->mapTo(root, QPoint()), widget->size());
        }
        return all;
    };
    QList<QRect> before;
    int still = 0;
    return QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            const QList<QRect> now = geometries();
            still = now == before ? still + 1 : 0;
            before = now;
            return still >= 2;
        },
        timeoutMs);
}

QStringList cutTexts(const QWidget *root, const QStringList &mayBeCut)
{
    QStringList cut;
    for (const KitLabel *label : root->findChildren<KitLabel *>()) {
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

QStringList unnamedButtons(const QWidget *root)
{
    QStringList unnamed;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!button->isVisible())
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        if (accessible && accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << nameOf(button) + QStringLiteral(" in ") + nameOf(button->parentWidget());
    }
    return unnamed;
}

} // namespace LayoutChecks
