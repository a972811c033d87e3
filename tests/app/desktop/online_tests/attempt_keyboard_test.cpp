// A test taken with the keyboard alone, the way a student without a mouse (or with a screen reader)
// takes it: Tab, the arrows, Space and Enter; nothing clicked, no method of the screen called.

#include "online_tests_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/online_tests/desktop_test_attempt_screen.h"
#include "app/desktop/online_tests/result/desktop_test_result_screen.h"
#include "platform/navigation/navigator.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

QWidget *focused()
{
    return QApplication::focusWidget();
}

QString focusName()
{
    return focused() ? focused()->objectName() : QStringLiteral("(none)");
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = focused() ? focused() : QApplication::activeWindow();
    QTest::keyClick(target, key, modifiers);
    QTest::qWait(5);
}

// Tabs on until the focus reaches the object of that name; answers the names passed on the way.
QStringList tabTo(const QString &name, int limit = 60)
{
    QStringList passed;
    for (int i = 0; i < limit && focusName() != name; ++i) {
        press(Qt::Key_Tab);
        passed << focusName();
    }
    return passed;
}

QAccessibleInterface *focusedAccessible()
{
    return focused() ? QAccessible::queryAccessibleInterface(focused()) : nullptr;
}

} // namespace

class AttemptKeyboardTest : public QObject
{
    Q_OBJECT
private slots:
    void takenByKeyboardAlone()
    {
        OnlineTestsFixture f;
        f.routeQuestions(OnlineTestsFixture::questions(3));
        f.backend.onJson("POST", QStringLiteral("/api/student-attend-test-series-store-data"),
            Json { { "status", true }, { "status_code", 200 }, { "message", "ok" } });
        f.backend.onJson("POST", QStringLiteral("/api/student-attend-test-series-rank-get"),
            envelope(200,
                Json { { "my_detail",
                           Json { { "marks", "2" }, { "negative_mark", 0 }, { "my_rank", 1 }, { "total_students", 4 } } },
                    { "test_detail", Json { { "marks", 3 }, { "title", "Mock 377" } } },
                    { "leaderboard", Json::array() } }));
        f.backend.onJson("POST", QStringLiteral("/api/student-attend-test-series-question-solution"),
            envelope(200, Json { { "attend_detail", Json::object() }, { "all_question_list", Json::array() } }));
        DesktopTestAttemptScreen *screen = f.openAttempt(OnlineTestsFixture::test(377, 10));
        f.root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.root.get()));

        // The Tab order: leave, language, question, options, the bottom bar, then the palette; the
        // texts inside the question and the legend are no stops.
        const QStringList passed = tabTo(QStringLiteral("paletteSubmit"));
        QStringList stops;
        for (const QString &name : passed) {
            if (!name.isEmpty() && (stops.isEmpty() || stops.last() != name))
                stops << name;
        }
        const QStringList expected { QStringLiteral("attemptLeave"), QStringLiteral("attemptLanguage_english"),
            QStringLiteral("attemptLanguage_tamil"), QStringLiteral("attemptQuestion"),
            QStringLiteral("attemptOption_a"), QStringLiteral("attemptOption_b"), QStringLiteral("attemptOption_c"),
            QStringLiteral("attemptOption_d"), QStringLiteral("attemptMarkNext"), QStringLiteral("attemptClear"),
            QStringLiteral("attemptSaveNext"), QStringLiteral("paletteBox"), QStringLiteral("paletteSubmit") };
        const QStringList reached = stops.mid(stops.indexOf(expected.first()));
        QVERIFY2(reached == expected, qPrintable(reached.join(QLatin1Char(' '))));
        QVERIFY2(QAccessible::queryAccessibleInterface(screen->findChild<QWidget *>(QStringLiteral("attemptQuestion")))
                     ->text(QAccessible::Name)
                     .contains(QStringLiteral("Question 1 in English")),
            "the question stop reads its question");

        // Question 1: Down moves to B without choosing; Space chooses it and the focus stays on B.
        tabTo(QStringLiteral("attemptOption_a"));
        press(Qt::Key_Down);
        QCOMPARE(focusName(), QStringLiteral("attemptOption_b"));
        QVERIFY(screen->run()->_answers.isEmpty());
        QCOMPARE(focusedAccessible()->role(), QAccessible::RadioButton);
        QCOMPARE(focusedAccessible()->text(QAccessible::Name), QStringLiteral("B. Option b"));
        QVERIFY(focusedAccessible()->state().checkable && !focusedAccessible()->state().checked);
        QWidget *before = focused();
        press(Qt::Key_Space);
        QVERIFY(screen->run()->_answers.value(1) == std::optional<QString>(QStringLiteral("b")));
        QVERIFY(focused() != before); // the body was built again
        QCOMPARE(focusName(), QStringLiteral("attemptOption_b"));
        QVERIFY(focusedAccessible()->state().checked);
        if (!grabFolder().isEmpty()) {
            QTest::qWait(50);
            QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/test_attempt_keyboard_focus.png")));
        }

        // Marked for review, on to question 2; the focus stays on the button.
        tabTo(QStringLiteral("attemptMarkNext"));
        press(Qt::Key_Space);
        QVERIFY(screen->run()->_marked.contains(1));
        QCOMPARE(screen->run()->_index, 1);
        QCOMPARE(focusName(), QStringLiteral("attemptMarkNext"));

        // Question 2: back to the options, Up to C, Enter chooses it.
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusName(), QStringLiteral("attemptOption_d"));
        press(Qt::Key_Up);
        press(Qt::Key_Return);
        QVERIFY(screen->run()->_answers.value(2) == std::optional<QString>(QStringLiteral("c")));
        QCOMPARE(focusName(), QStringLiteral("attemptOption_c"));

        // The palette is one stop: the arrows walk it, Enter opens a question.
        tabTo(QStringLiteral("paletteBox"));
        QCOMPARE(focusedAccessible()->text(QAccessible::Name), QStringLiteral("Question 2, answered, current"));
        press(Qt::Key_Right);
        QCOMPARE(focusedAccessible()->text(QAccessible::Name), QStringLiteral("Question 3, not visited"));
        press(Qt::Key_Return);
        QCOMPARE(screen->run()->_index, 2);
        QCOMPARE(focusedAccessible()->text(QAccessible::Name), QStringLiteral("Question 3, not answered, current"));
        const QStringList legend = visibleTexts(screen);
        QVERIFY2(legend.contains(QStringLiteral("Answered: 1")), qPrintable(legend.join(QLatin1Char('|'))));

        // Submitted from the palette's button and the dialog's, by Space.
        tabTo(QStringLiteral("paletteSubmit"));
        press(Qt::Key_Space);
        QTRY_VERIFY(screen->openDialog());
        const QStringList toConfirm = tabTo(QStringLiteral("submitConfirm"));
        QVERIFY2(focusName() == QStringLiteral("submitConfirm"), qPrintable(toConfirm.join(QLatin1Char(' '))));
        press(Qt::Key_Space);
        QTRY_VERIFY(qobject_cast<DesktopTestResultScreen *>(f.nav->currentPage()));
        auto *result = qobject_cast<DesktopTestResultScreen *>(f.nav->currentPage());
        QTRY_VERIFY(!result->isLoading());
        QTRY_VERIFY(visibleTexts(result).contains(QStringLiteral("Your rank")));

        // The report language: Space opens the menu with its first entry focused for a reader (the
        // event that tells a reader so needs a bridge, offscreen has none: the entry's state is what
        // the reader is then told); the arrows move, Escape closes.
        tabTo(QStringLiteral("resultPdfMenu"));
        QCOMPARE(focusName(), QStringLiteral("resultPdfMenu"));
        auto *menu = focused()->findChild<QMenu *>();
        QVERIFY(menu);
        press(Qt::Key_Space);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->activeAction(), menu->actions().value(0));
        QAccessibleInterface *entries = QAccessible::queryAccessibleInterface(menu);
        QCOMPARE(entries->child(0)->text(QAccessible::Name), QStringLiteral("Analysis PDF in English"));
        QVERIFY(entries->child(0)->state().focused);
        QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->activeAction(), menu->actions().value(1));
        QVERIFY(entries->child(1)->state().focused && !entries->child(0)->state().focused);
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
    }
};

KESTOVAR_TEST(AttemptKeyboardTest)
#include "attempt_keyboard_test.moc"
