// The program's keyboard rules on the controls both layouts build on: Enter and Space press a button
// once per press, check boxes keep their own keys, a scroll area is no Tab stop over controls, and a
// menu button pressed any way but by the mouse opens its menu on an entry.

#include "test_registry.h"

#include "app/desktop/kit/desktop_buttons.h"
#include "app/widget/focus_mark.h"
#include "app/widget/keyboard_keys.h"
#include "app/widget/pressable_accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

enum class Kind { pushButton, desktopButton, toolButton, pressable, checkBox };

// A window with a field before the control, so focus has somewhere to come from.
struct KeyWindow {
    QWidget window;
    QWidget *control = nullptr;
    int presses = 0;

    explicit KeyWindow(Kind kind)
    {
        auto *column = new QVBoxLayout(&window);
        column->addWidget(new QPushButton(QStringLiteral("Before")));
        switch (kind) {
        case Kind::pushButton:
        case Kind::desktopButton:
        case Kind::toolButton: {
            QAbstractButton *button = kind == Kind::toolButton ? static_cast<QAbstractButton *>(new QToolButton)
                : kind == Kind::pushButton
                ? new QPushButton(QStringLiteral("Save"))
                : DesktopButtons::make(QStringLiteral("Save"), DesktopButtonStyle::themed(DesktopButtonKind::outlined));
            button->setFocusPolicy(Qt::StrongFocus);
            QObject::connect(button, &QAbstractButton::clicked, [this] { ++presses; });
            control = button;
            break;
        }
        case Kind::pressable:
            control = new QWidget;
            control->setFocusPolicy(Qt::StrongFocus);
            makePressable(control, [this] { ++presses; });
            break;
        case Kind::checkBox: {
            auto *box = new QCheckBox(QStringLiteral("Remember me"));
            QObject::connect(box, &QAbstractButton::clicked, [this] { ++presses; });
            control = box;
            break;
        }
        }
        control->setAccessibleName(QStringLiteral("Control"));
        column->addWidget(control);
        window.resize(300, 200);
        window.show();
    }
};

} // namespace

class KeyboardRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { installKeyboardKeys(); }

    void pressKeysPressOnce_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("presses");
        const struct {
            const char *name;
            Kind kind;
        } kinds[] = { { "push button", Kind::pushButton }, { "desktop button", Kind::desktopButton },
            { "tool button", Kind::toolButton }, { "pressable", Kind::pressable } };
        for (const auto &kind : kinds) {
            const QByteArray name(kind.name);
            QTest::newRow(name + " Enter") << int(kind.kind) << int(Qt::Key_Enter) << false << 1;
            QTest::newRow(name + " Return") << int(kind.kind) << int(Qt::Key_Return) << false << 1;
            QTest::newRow(name + " Space") << int(kind.kind) << int(Qt::Key_Space) << false << 1;
            QTest::newRow(name + " held Return") << int(kind.kind) << int(Qt::Key_Return) << true << 1;
        }
        // A check box keeps its own keys: Space checks it, Enter does not.
        QTest::newRow("check box Space") << int(Kind::checkBox) << int(Qt::Key_Space) << false << 1;
        QTest::newRow("check box Enter") << int(Kind::checkBox) << int(Qt::Key_Return) << false << 0;
    }
    void pressKeysPressOnce()
    {
        QFETCH(int, kind);
        QFETCH(int, key);
        QFETCH(bool, held);
        QFETCH(int, presses);
        KeyWindow w(static_cast<Kind>(kind));
        QApplication::setActiveWindow(&w.window);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.control->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), w.control);
        const auto k = static_cast<Qt::Key>(key);
        if (held) {
            // A held key: one press, two repeats, one release.
            QTest::sendKeyEvent(QTest::Press, w.control, k, QString(), Qt::NoModifier);
            for (int i = 0; i < 2; ++i) {
                QKeyEvent repeat(QEvent::KeyPress, k, Qt::NoModifier, QString(), true);
                QApplication::sendEvent(w.control, &repeat);
            }
            QTest::sendKeyEvent(QTest::Release, w.control, k, QString(), Qt::NoModifier);
        } else {
            QTest::keyClick(w.control, k);
        }
        QCOMPARE(w.presses, presses);
    }

    // A scroll area over controls is no stop: Tab goes from the control before it to the first inside.
    // One holding only text stays a stop, so the keys scroll it, named after its first text.
    void scrollAreasOverControlsAreNoStops()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *before = new QPushButton(QStringLiteral("Back"));
        column->addWidget(before);
        auto *controls = new QScrollArea;
        auto *inside = new QWidget;
        auto *list = new QVBoxLayout(inside);
        auto *first = new QPushButton(QStringLiteral("First lesson"));
        list->addWidget(first);
        list->addWidget(new QPushButton(QStringLiteral("Second lesson")));
        controls->setWidget(inside);
        controls->setWidgetResizable(true);
        column->addWidget(controls);
        auto *reading = new QScrollArea;
        auto *text = new QWidget;
        auto *lines = new QVBoxLayout(text);
        lines->addWidget(new QLabel(QStringLiteral("Terms of use")));
        lines->addWidget(new QLabel(QStringLiteral("You may watch the lessons you bought.")));
        reading->setWidget(text);
        reading->setWidgetResizable(true);
        column->addWidget(reading);
        window.resize(300, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), first);
        QVERIFY(!(controls->focusPolicy() & Qt::TabFocus));
        QTest::keyClick(first, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), before);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), reading);
        QCOMPARE(reading->accessibleName(), QStringLiteral("Terms of use"));
    }

    // A menu button: a mouse click pops the menu up; Enter, or a click that came with no mouse press (a
    // reader's Press), opens it on its first entry, which a reader then hears.
    void menuButtonOpensOnAnEntryWithoutTheMouse_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("onEntry");
        QTest::newRow("mouse") << QStringLiteral("mouse") << false;
        QTest::newRow("Enter") << QStringLiteral("enter") << true;
        QTest::newRow("reader's Press") << QStringLiteral("press") << true;
    }
    void menuButtonOpensOnAnEntryWithoutTheMouse()
    {
        QFETCH(QString, how);
        QFETCH(bool, onEntry);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *button = DesktopButtons::make(QStringLiteral("Analysis PDF"), DesktopButtonStyle::themed(DesktopButtonKind::outlined));
        column->addWidget(button);
        auto *menu = new QMenu(button);
        QAction *open = menu->addAction(QStringLiteral("Open"));
        menu->addAction(QStringLiteral("Save"));
        attachDesktopMenu(button, menu);
        window.resize(300, 200);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        button->setFocus(Qt::TabFocusReason);
        if (how == QLatin1String("mouse"))
            QTest::mouseClick(button, Qt::LeftButton);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(button, Qt::Key_Return);
        else
            QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->activeAction(), onEntry ? open : nullptr);
        menu->close();
    }
};

KESTOVAR_TEST(KeyboardRulesTest)
#include "keyboard_rules_test.moc"
