#include "test_registry.h"

#include "app/widget/unseen_widget_accessibility.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

// Events about widgets never shown are kept from the reader; once a widget has been on screen every
// event about it goes through, and the reader still reads the name set while it was being built.
class UnseenWidgetAccessibilityTest : public QObject
{
    Q_OBJECT
private slots:
    void onlyWidgetsNeverShownAreQuiet()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *shown = new QLabel(QStringLiteral("Shown"));
        column->addWidget(shown);
        auto *later = new QLabel;
        later->setAccessibleName(QStringLiteral("Built before it was shown"));
        column->addWidget(later);
        later->hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *unseen = new QLabel(&window);

        const auto quiet = [](QWidget *widget, QAccessible::Event kind) {
            QAccessibleEvent event(widget, kind);
            return isUnseenWidgetEvent(&event);
        };
        for (const auto kind : { QAccessible::NameChanged, QAccessible::DescriptionChanged, QAccessible::ObjectHide }) {
            QVERIFY(quiet(unseen, kind));
            QVERIFY(quiet(later, kind));
            QVERIFY(!quiet(shown, kind));
        }
        // Other kinds, and objects that are not widgets, always go through.
        QVERIFY(!quiet(unseen, QAccessible::ObjectShow));
        QVERIFY(!quiet(unseen, QAccessible::Focus));
        QObject plain;
        QAccessibleEvent aboutPlain(&plain, QAccessible::NameChanged);
        QVERIFY(!isUnseenWidgetEvent(&aboutPlain));

        // Shown once, hidden again: the reader knew it, so its hiding and renaming go through.
        later->show();
        QTRY_VERIFY(later->isVisible());
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(later);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Built before it was shown"));
        later->hide();
        QVERIFY(!quiet(later, QAccessible::ObjectHide));
        QVERIFY(!quiet(later, QAccessible::NameChanged));
    }
};

KESTOVAR_TEST(UnseenWidgetAccessibilityTest)
#include "unseen_widget_accessibility_test.moc"
