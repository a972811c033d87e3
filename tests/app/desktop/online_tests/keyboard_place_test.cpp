// The desktop test detail by keyboard: it opens on a named control with "Start test" within 15 Tabs;
// Cancel in a protected test's password dialog gives focus back to the row's "Start test" (the row's
// press built the list again before the dialog opened); "Show all 5 live classes" keeps focus on the
// toggle, now "Show fewer live classes".

#include "online_tests_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/online_tests/desktop_test_detail_screen.h"
#include "app/desktop/online_tests/desktop_test_password_gate.h"
#include "platform/navigation/navigator.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

Json testJson(qint64 id, const char *title)
{
    return Json { { "id", id }, { "title", title }, { "no_of_question", 2 }, { "marks", 2 }, { "time", 10 },
        { "negative_mark", "0.25" }, { "is_start", true }, { "attend", false } };
}

QString nameOf(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("(nothing)");
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(widget));
    return accessible ? accessible->text(QAccessible::Name) : widget->accessibleName();
}

// The row of the test list a control stands in (its accessible name is the test's title).
QString rowOf(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (at->objectName() == QLatin1String("testRow"))
            return at->accessibleName();
    }
    return {};
}

DesktopTestDetailScreen *openDetail(OnlineTestsFixture &f, int liveClasses)
{
    Json tests = Json::array({ testJson(81, "Open Mock"), testJson(82, "Locked Mock") });
    tests[1]["password_required"] = true;
    f.backend.onJson("POST", QStringLiteral("/api/test-package-detail-get"),
        envelope(200,
            Json { { "package_detail", Json { { "id", 8 }, { "title", "Bank Mock Series" }, { "purchase_or_not", 1 } } },
                { "test_series", tests } },
            QStringLiteral("ok")));
    f.backend.onJson("POST", QStringLiteral("/api/leaderboard/test-series"), envelope(200, Json::object()));
    Json classes = Json::array();
    for (int index = 1; index <= liveClasses; ++index)
        classes.push_back(Json { { "id", index }, { "title", "Class " + std::to_string(index) },
            { "starts_at", "2026-03-05T16:05:00" }, { "duration_minutes", 45 }, { "is_live_now", false },
            { "can_join", false } });
    f.backend.onJson("POST", QStringLiteral("/api/live-classes"), envelope(200, classes));
    f.backend.onJson("POST", QStringLiteral("/api/access-form/check"), envelope(200, Json { { "can_continue", true } }));
    f.root->activateWindow();
    if (!QTest::qWaitForWindowActive(f.root.get()))
        return nullptr;
    auto *screen = new DesktopTestDetailScreen(8);
    f.show(screen, QStringLiteral("/DesktopTestDetailScreen"));
    const bool loaded = QTest::qWaitFor(
        [&] {
            return !screen->_loading && (liveClasses == 0 || screen->findChild<QPushButton *>(QStringLiteral("liveClassesShowAll")));
        },
        5000);
    QTest::qWait(30);
    return loaded ? screen : nullptr;
}

// Tab until the focused control's name starts with `name` (inside the row titled `row` when given).
int tabsTo(const QString &name, const QString &row, int most, QStringList *seen = nullptr)
{
    for (int tabs = 0; tabs <= most; ++tabs) {
        QWidget *now = QApplication::focusWidget();
        if (seen)
            *seen << nameOf(now);
        if (now && nameOf(now).startsWith(name) && (row.isEmpty() || rowOf(now) == row))
            return tabs;
        QTest::keyClick(now ? now : QApplication::activeWindow(), Qt::Key_Tab);
    }
    return -1;
}

} // namespace

class DesktopKeyboardPlaceTest : public QObject
{
    Q_OBJECT
private slots:
    // The page opens on a named control of its own, "Start test" a few Tabs on.
    void opensOnANamedControl()
    {
        OnlineTestsFixture f;
        DesktopTestDetailScreen *screen = openDetail(f, 0);
        QVERIFY(screen);
        QWidget *first = QApplication::focusWidget();
        QVERIFY2(first && screen->isAncestorOf(first), qPrintable(nameOf(first)));
        QVERIFY(!nameOf(first).isEmpty());
        QStringList seen;
        QVERIFY2(tabsTo(QStringLiteral("Start test"), QString(), 15, &seen) >= 0, qPrintable(seen.join(QStringLiteral(" → "))));
    }

    // Space on the protected test's "Start test" builds the list again and opens the password dialog;
    // Cancel lands on that "Start test" again, not on the page's first control.
    void passwordCancelKeepsThePlace()
    {
        OnlineTestsFixture f;
        DesktopTestDetailScreen *screen = openDetail(f, 0);
        QVERIFY(screen);
        QVERIFY(tabsTo(QStringLiteral("Start test"), QStringLiteral("Locked Mock"), 40) >= 0);
        const QPointer<QWidget> pressed = QApplication::focusWidget();
        QTest::keyClick(pressed, Qt::Key_Space);
        _DesktopTestPasswordDialog *dialog = nullptr;
        for (int i = 0; i < 100 && !(dialog = f.root->findChild<_DesktopTestPasswordDialog *>()); ++i) {
            f.clock.advance(200);
            QTest::qWait(20);
        }
        QVERIFY(dialog);
        QVERIFY(!pressed); // the row was built again
        dialog->cancelButton()->click();
        QTRY_VERIFY(!f.nav->isDialogOpen());
        QWidget *now = QApplication::focusWidget();
        QCOMPARE(nameOf(now), QStringLiteral("Start test"));
        QCOMPARE(rowOf(now), QStringLiteral("Locked Mock"));
    }

    // The live-class toggle is built again with its new words; focus stays on it.
    void showAllLiveClassesKeepsTheToggle()
    {
        OnlineTestsFixture f;
        DesktopTestDetailScreen *screen = openDetail(f, 5);
        QVERIFY(screen);
        auto *toggle = screen->findChild<QPushButton *>(QStringLiteral("liveClassesShowAll"));
        QCOMPARE(toggle->text(), QStringLiteral("Show all 5 live classes"));
        toggle->setFocus(Qt::TabFocusReason);
        QTest::keyClick(toggle, Qt::Key_Space);
        QTRY_COMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("Show fewer live classes"));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("liveClassesShowAll"));
    }
};

KESTOVAR_TEST(DesktopKeyboardPlaceTest)
#include "keyboard_place_test.moc"
