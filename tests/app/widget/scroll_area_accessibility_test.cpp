#include "test_registry.h"

#include "app/widget/scroll_area_accessibility.h"

#include <QAccessible>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

// A reader counts a scroll area's children, then the page is covered (its scroll bar hides) before
// it asks for the last one: the answer is "none", never a read past the end of the list.
class ScrollAreaAccessibilityTest : public QObject
{
    Q_OBJECT
private slots:
    void childrenCountedBeforeTheScrollBarHid()
    {
        installScrollAreaAccessibility();
        QWidget window;
        window.resize(300, 200);
        auto *area = new QScrollArea(&window);
        area->resize(300, 200);
        auto *content = new QLabel(QStringLiteral("Tall content"));
        content->setMinimumSize(280, 2000);
        area->setWidget(content);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(area->verticalScrollBar()->isVisible());

        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(area);
        QVERIFY(iface);
        const int counted = iface->childCount();
        QCOMPARE(counted, 2); // the viewport and the vertical scroll bar
        QAccessibleInterface *bar = iface->child(1);
        QVERIFY(bar);
        QCOMPARE(iface->indexOfChild(bar), 1);
        QCOMPARE(iface->child(0)->object(), area->viewport());

        window.hide(); // covered: its scroll bars are no longer visible
        QCOMPARE(iface->childCount(), 1);
        QCOMPARE(iface->child(counted - 1), nullptr);
        QCOMPARE(iface->child(-1), nullptr);
    }
};

KESTOVAR_TEST(ScrollAreaAccessibilityTest)
#include "scroll_area_accessibility_test.moc"
