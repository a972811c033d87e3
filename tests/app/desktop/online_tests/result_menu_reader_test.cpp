// The report language menu heard over the accessibility bus: a reader learns of a menu only through the
// entry that takes the focus, so opening it by key must send that entry's focus to the reader. The test
// runs itself again inside a session with a display, a session bus and the accessibility bus.

#include "focus_listener.h"
#include "online_tests_support.h"
#include "polling_reader.h"
#include "reader_session.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/kit/desktop_bars.h"
#include "app/desktop/online_tests/result/desktop_test_result_screen.h"
#include "layout_checks.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>

class ResultMenuReaderTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (ReaderSession::inside())
            return;
        if (const QString missing = ReaderSession::missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
    }

    void menuEntryFocusReachesTheReader()
    {
        if (!ReaderSession::inside()) {
            const ReaderSession::Outcome run = ReaderSession::runClass(
                QStringLiteral("ResultMenuReaderTest"), QStringLiteral("1600x1000"), QProcessEnvironment::systemEnvironment());
            QVERIFY2(run.ended, run.output.right(4000).constData());
            QVERIFY2(run.passed, run.output.right(4000).constData());
            return;
        }

        const QString address = PollingReader::busAddress();
        QVERIFY2(!address.isEmpty(), "no accessibility bus in this session");
        OnlineTestsFixture f;
        f.backend.onJson("POST", QStringLiteral("/api/student-attend-test-series-rank-get"),
            envelope(200,
                Json { { "my_detail",
                           Json { { "marks", "2" }, { "negative_mark", 0 }, { "my_rank", 1 }, { "total_students", 4 } } },
                    { "test_detail", Json { { "marks", 3 }, { "title", "Mock 377" } } },
                    { "leaderboard", Json::array() } }));
        f.backend.onJson("POST", QStringLiteral("/api/student-attend-test-series-question-solution"),
            envelope(200, Json { { "attend_detail", Json::object() }, { "all_question_list", Json::array() } }));
        QVERIFY(QTest::qWaitForWindowExposed(f.root.get()));
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20000);
        FocusListener reader(address);
        QVERIFY(reader.isListening());

        auto *result = new DesktopTestResultScreen(377, QStringLiteral("Mock 377"));
        f.show(result, QStringLiteral("/DesktopTestResultScreen"));
        // The page rebuilds as each of its two answers arrives: the button is looked up once both did.
        QTRY_VERIFY(!result->isLoading());
        QTRY_VERIFY(!f.backend.requestsTo(QStringLiteral("/api/student-attend-test-series-question-solution")).isEmpty());
        QVERIFY(LayoutChecks::settle(f.root.get()));
        QPointer<QWidget> button;
        QTRY_VERIFY((button = result->findChild<QWidget *>(QStringLiteral("resultPdfMenu"))) && button->isVisible());
        // A desktop activates a window it shows; this display has no window manager to do it.
        f.root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.root.get()));
        // Tab from the page's first control, as a student does. The bridge hands each key to the reader's
        // registry and delivers it when the registry answers, later: a press waits for the focus to move
        // before the next, or two presses in flight step over a stop between two looks.
        auto *back = result->findChild<DesktopBackButton *>();
        QVERIFY(back);
        back->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(back->hasFocus());
        QStringList passed;
        for (int i = 0; i < 20 && button && !button->hasFocus(); ++i) {
            QWidget *from = QApplication::focusWidget();
            QVERIFY(from);
            QTest::keyClick(from, Qt::Key_Tab);
            QTRY_VERIFY2(QApplication::focusWidget() != from, qPrintable(passed.join(QStringLiteral(" > "))));
            QWidget *at = QApplication::focusWidget();
            // What a reader is told of the stop: its name, or a button's text.
            passed << QAccessible::queryAccessibleInterface(at)->text(QAccessible::Name);
        }
        QVERIFY2(button && button->hasFocus(), qPrintable(passed.join(QStringLiteral(" > "))));
        QVERIFY2(passed.contains(QStringLiteral("Review solutions")), qPrintable(passed.join(QStringLiteral(" > "))));

        const int before = reader.heard();
        QTest::keyClick(button.data(), Qt::Key_Space);
        auto *menu = button->findChild<QMenu *>();
        QTRY_VERIFY(menu && menu->isVisible());
        QStringList heard;
        const bool told = QTest::qWaitFor(
            [&] {
                heard = reader.namesSince(before);
                return heard.contains(QStringLiteral("Analysis PDF in English"));
            },
            10000);
        QVERIFY2(told, qPrintable(QStringLiteral("the reader heard: ") + heard.join(QStringLiteral(" | "))));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
    }
};

KESTOVAR_TEST(ResultMenuReaderTest)
#include "result_menu_reader_test.moc"
