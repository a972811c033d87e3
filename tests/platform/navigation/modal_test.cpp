// Dialogs and sheets are modal for every input: what lies below the top route is out of a screen
// reader's reach (from the root and through objects it found before) and out of the Tab chain, keeps
// its look, and gets focus back when it is uncovered; notices stay reachable.

#include "test_helpers.h"
#include "a11y_walk.h"
#include "test_registry.h"

#include "platform/navigation/modal_block.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/scaffold_messenger.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A page or dialog of a line edit and a button that counts its presses.
struct Part {
    QWidget *widget = new QWidget;
    QLineEdit *field = new QLineEdit(widget);
    QPushButton *button;
    int presses = 0;

    explicit Part(const QString &name)
        : button(new QPushButton(name, widget))
    {
        widget->setObjectName(name);
        auto *column = new QVBoxLayout(widget);
        column->addWidget(field);
        column->addWidget(button);
        field->setAccessibleName(name + QStringLiteral(" field"));
        QObject::connect(button, &QPushButton::clicked, [this] { ++presses; });
    }
};

// Focus goes forward `steps` times: whether it ever lands inside `part`.
bool tabReaches(QWidget *part, int steps = 12)
{
    for (int i = 0; i < steps; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return false;
        QTest::keyClick(focus, Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (now && (now == part || part->isAncestorOf(now)))
            return true;
    }
    return false;
}

} // namespace

class ModalTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { QAccessible::setActive(true); }
    void cleanup() { QAccessible::setActive(false); }

    void dialogsCoverEverythingBelowThem()
    {
        QWidget host;
        host.resize(400, 700);
        Navigator nav(&host);
        ScaffoldMessenger messenger(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        Part page(QStringLiteral("Page"));
        nav.push(page.widget, QStringLiteral("page"));
        QTest::qWait(5);
        // The page's look without focus in it: what a mouse user sees under a dialog.
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
        const QImage pageLook = page.widget->grab().toImage();
        page.field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), page.field);
        QVERIFY(a11yReaches(&host, page.button));
        const QAccessible::Id held = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(page.button));

        Part dialog(QStringLiteral("Dialog"));
        nav.openDialog(dialog.widget);
        QVERIFY(!a11yReaches(&host, page.widget));
        QVERIFY(a11yReaches(&host, dialog.button));
        // What a reader found before is gone, and the page is not pressed through it.
        QAccessibleInterface *old = QAccessible::accessibleInterface(held);
        if (old && old->actionInterface())
            old->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTest::qWait(150);
        QCOMPARE(page.presses, 0);
        // Focus went into the dialog, and Tab stays out of the page.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus && !page.widget->isAncestorOf(focus));
        QVERIFY(!tabReaches(page.widget));
        QVERIFY(tabReaches(dialog.widget));
        // Focus given to the page by other means goes back into the dialog.
        page.field->setFocus();
        QVERIFY(!page.widget->isAncestorOf(QApplication::focusWidget()));
        // A mouse user sees the page as before (no disabled palette).
        QCOMPARE(page.widget->grab().toImage(), pageLook);
        // Notices stay reachable over it.
        SnackBarSpec notice;
        notice.text = QStringLiteral("Saved for offline");
        notice.actionLabel = QStringLiteral("View");
        messenger.showSnackBar(notice);
        QTRY_VERIFY(a11yReaches(&host, &messenger));

        // A dialog over a dialog covers the lower one too; closing it uncovers that one only.
        Part upper(QStringLiteral("Upper"));
        nav.openDialog(upper.widget);
        QVERIFY(!a11yReaches(&host, dialog.widget));
        QVERIFY(a11yReaches(&host, upper.button));
        QVERIFY(nav.closeDialog(upper.widget));
        QVERIFY(a11yReaches(&host, dialog.button));
        QVERIFY(!a11yReaches(&host, page.widget));

        // Closed, the page is back for a reader, and focus is where it was.
        QVERIFY(nav.closeDialog(dialog.widget));
        QVERIFY(a11yReaches(&host, page.button));
        QCOMPARE(QApplication::focusWidget(), page.field);
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(page.button);
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(page.presses, 1);
    }

    // A dialog opens on its first control, titled for a reader: the layer behind it is no Tab stop,
    // carries the dialog's name and still takes Escape from inside. One without controls opens on that
    // layer.
    void dialogsOpenOnANamedControl()
    {
        QWidget host;
        host.resize(400, 700);
        Navigator nav(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        Part page(QStringLiteral("Page"));
        nav.push(page.widget, QStringLiteral("page"));
        page.button->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), page.button);

        auto *dialog = new QWidget;
        auto *column = new QVBoxLayout(dialog);
        column->addWidget(new QLabel(QStringLiteral("Sign out?")));
        auto *cancel = new QPushButton(QStringLiteral("Cancel"));
        column->addWidget(cancel);
        column->addWidget(new QPushButton(QStringLiteral("Sign out")));
        nav.openDialog(dialog);
        QCOMPARE(QApplication::focusWidget(), cancel);
        QWidget *barrier = dialog->parentWidget();
        QVERIFY(!(barrier->focusPolicy() & Qt::TabFocus));
        QCOMPARE(barrier->accessibleName(), QStringLiteral("Sign out?"));
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != barrier);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!nav.isDialogOpen());
        QTRY_COMPARE(QApplication::focusWidget(), page.button);

        auto *waiting = new QWidget;
        waiting->setAccessibleName(QStringLiteral("Loading"));
        waiting->setFixedSize(80, 80);
        nav.openDialog(waiting);
        QWidget *layer = waiting->parentWidget();
        QCOMPARE(QApplication::focusWidget(), layer);
        QCOMPARE(layer->accessibleName(), QStringLiteral("Loading"));
        QTest::keyClick(layer, Qt::Key_Escape);
        QVERIFY(!nav.isDialogOpen());
    }

    // An overlay drawn inside a screen covers the rest of the screen while it shows.
    void overlayInsideAScreenCoversItsSiblings()
    {
        QWidget screen;
        screen.resize(400, 700);
        Part body(QStringLiteral("Body"));
        body.widget->setParent(&screen);
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        body.field->setFocus();
        Part panel(QStringLiteral("Panel"));
        panel.widget->setParent(&screen);
        ModalBlock::coverSiblingsWhileShown(panel.widget);
        panel.widget->show();
        QVERIFY(!a11yReaches(&screen, body.widget));
        QVERIFY(a11yReaches(&screen, panel.button));
        QVERIFY(panel.widget->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(!tabReaches(body.widget));
        panel.widget->hide();
        QVERIFY(a11yReaches(&screen, body.button));
        QCOMPARE(QApplication::focusWidget(), body.field);
    }
};

KESTOVAR_TEST(ModalTest)
#include "modal_test.moc"
