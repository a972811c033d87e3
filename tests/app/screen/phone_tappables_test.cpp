// What a student taps on the phone screens, used the way a screen reader does: each tappable is a
// focusable object with a Press action and a name, and pressing it does what the tap does.

#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/auth/auth_widgets.h"
#include "app/screen/home/home_components.h"
#include "app/screen/home/home_top_bar.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_test_series_list/test_widgets_attempt.h"
#include "app/screen/paid_test_series_list/test_widgets_result.h"
#include "app/screen/profile/account_list_widgets.h"
#include "app/screen/profile/account_widgets.h"
#include <QLabel>

#include <QAccessible>
#include <QTest>

#include <functional>

namespace {

using Tapped = std::function<void(const QString &)>;

// One row drives a full run of pressedLikeATap: `make` builds the widget around the reporter it is
// handed, `name` and `role` are what the accessibility tree must show, and `tap` is the exact
// string the widget's callback must report. `make` is a factory because the table is built before
// a fixture exists, so no widget is constructed until the test asks for it.
struct Tappable {
    const char *row;
    std::function<QWidget *(Tapped)> make;
    QString name; // the accessible name, or a part of it
    QAccessible::Role role;
    QString tap; // what the tap reports
};

const QList<Tappable> &tappables()
{
    // Adapts the string reporter to callbacks that pass an index: choosing the second tab calls it
    // with 1, which is reported as "1".
    const auto index = [](Tapped tapped) { return [tapped](int i) { tapped(QString::number(i)); }; };
    static const QList<Tappable> table {
        { "home avatar",
            [](Tapped t) {
                // Each callback reports a different word, so pressing the search or notifications
                // control by mistake would fail the comparison with "profile".
                return new HomeTopBar(QStringLiteral("Asha Verma"), QString(), 2, [t] { t(QStringLiteral("profile")); },
                    [t] { t(QStringLiteral("search")); }, [t] { t(QStringLiteral("notifications")); }, {});
            },
            QStringLiteral("Profile"), QAccessible::Button, QStringLiteral("profile") },
        { "home greeting, named by its texts",
            [](Tapped t) {
                return new HomeTopBar(QStringLiteral("Asha Verma"), QString(), 0, [t] { t(QStringLiteral("profile")); },
                    {}, {}, {});
            },
            QStringLiteral("Asha Verma"), QAccessible::Button, QStringLiteral("profile") },
        { "course tab strip",
            [index](Tapped t) {
                // The strip starts on index 0 and the row presses index 1, so the press is a real
                // change and the check that the tab is not yet selected holds beforehand.
                return new LearnTabs(
                    { QStringLiteral("Overview"), QStringLiteral("Content"), QStringLiteral("Faculty") }, 0, index(t));
            },
            QStringLiteral("Content"), QAccessible::PageTab, QStringLiteral("1") },
        { "free course segment",
            [index](Tapped t) {
                return new LearnSegment({ QStringLiteral("Overview"), QStringLiteral("Content") }, 0, index(t));
            },
            QStringLiteral("Content"), QAccessible::PageTab, QStringLiteral("1") },
        { "account count tabs",
            [index](Tapped t) {
                // The pressed tab has a count of 0, so the row also shows that an empty tab can
                // still be pressed.
                return new CountTabs({ QStringLiteral("Videos"), QStringLiteral("Tests") }, { 3, 0 }, 0, index(t));
            },
            QStringLiteral("Tests"), QAccessible::PageTab, QStringLiteral("1") },
        { "sign-in switch",
            [index](Tapped t) {
                return new AuthSegmented({ QStringLiteral("Email"), QStringLiteral("Mobile") }, 0, index(t), 1.0);
            },
            QStringLiteral("Mobile"), QAccessible::PageTab, QStringLiteral("1") },
        { "answer option",
            [](Tapped t) {
                auto *option = new ExamOption(QStringLiteral("B"), new QLabel(QStringLiteral("36")),
                    ExamOptionState::none, [t] { t(QStringLiteral("B")); });
                // The name is set from the option's letter and its HTML: "B" and "<p>36</p>" are
                // expected to be spoken as "B. 36", without the tags.
                option->setAccessibleName(ExamOption::spokenName(QStringLiteral("B"), QStringLiteral("<p>36</p>")));
                return option;
            },
            QStringLiteral("B. 36"), QAccessible::RadioButton, QStringLiteral("B") },
        { "next test card",
            [](Tapped t) {
                return new TestNextUpCard(QStringLiteral("Full Mock Test 1"), QStringLiteral("10 Q"),
                    [t] { t(QStringLiteral("start")); }, QStringLiteral("NEXT UP"));
            },
            QStringLiteral("Full Mock Test 1"), QAccessible::Button, QStringLiteral("start") },
        { "section header link",
            [](Tapped t) {
                return new SectionHeader(QStringLiteral("Recent"), QStringLiteral("View all"),
                    [t] { t(QStringLiteral("all")); });
            },
            QStringLiteral("View all"), QAccessible::Button, QStringLiteral("all") },
    };
    return table;
}

// The pressable object below (or at) root whose name holds `name`.
QAccessibleInterface *pressable(QWidget *root, const QString &name)
{
    // The root goes in first because findChildren returns only descendants, and the root may
    // itself be the tappable.
    QList<QWidget *> widgets { root };
    widgets += root->findChildren<QWidget *>();
    for (QWidget *widget : std::as_const(widgets)) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible || !accessible->text(QAccessible::Name).contains(name))
            continue;
        QAccessibleActionInterface *actions = accessible->actionInterface();
        // A matching name is not enough: a plain label with the same text offers no press action,
        // so the search moves on to the next widget.
        if (actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
            return accessible;
    }
    return nullptr;
}

} // namespace

// The table test gives each row its own fixture and widget, so no tap or selection carries over.
// The two tests after it cover what a row can't express: a selection that moves, and a press that
// opens a dialog.
class PhoneTappablesTest : public QObject
{
    Q_OBJECT
private slots:
    void pressedLikeATap_data()
    {
        // Only the index travels through the test data, which spares Tappable a metatype
        // declaration; the test looks the row up again in the same static table.
        QTest::addColumn<int>("at");
        for (int i = 0; i < tappables().size(); ++i)
            QTest::newRow(tappables()[i].row) << i;
    }
    void pressedLikeATap()
    {
        QFETCH(int, at);
        const Tappable &row = tappables()[at];
        ShellFixture f;
        QStringList taps;
        // `taps` is captured by reference, so it has to outlive every press made on the widget.
        QWidget *host = row.make([&taps](const QString &tap) { taps << tap; });
        // The height comes from the widget's own hint at a width of 375, before it is shown.
        host->resize(375, host->sizeHint().height());
        f.show(host, QStringLiteral("tappables"));
        QAccessibleInterface *accessible = pressable(host, row.name);
        QVERIFY2(accessible, qPrintable(QStringLiteral("nothing pressable named ") + row.name));
        QCOMPARE(accessible->role(), row.role);
        QVERIFY(accessible->state().focusable);
        QVERIFY(!accessible->rect().isEmpty());
        // Both state checks come before the press, while the widget still has the state `make`
        // gave it.
        if (row.role == QAccessible::PageTab)
            QVERIFY(!accessible->state().selected);
        if (row.role == QAccessible::RadioButton)
            QVERIFY(accessible->state().checkable && !accessible->state().checked);
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Comparing the whole list catches a wrong report and also a press that fires twice.
        QCOMPARE(taps, QStringList { row.tap });

        // Space on the focused tappable is a tap too.
        auto *widget = qobject_cast<QWidget *>(accessible->object());
        widget->setFocus();
        // Focus may arrive only after the window is activated through the event loop, so the test
        // waits for it before sending the key.
        QTRY_VERIFY(widget->hasFocus());
        QTest::keyClick(widget, Qt::Key_Space);
        // One report from the press action plus one from Space makes two; a key that did nothing
        // would leave one.
        QCOMPARE(taps.size(), 2);
    }

    // A tab says which one is selected, and follows the selection.
    void tabsTellTheSelection()
    {
        ShellFixture f;
        auto *tabs = new LearnTabs({ QStringLiteral("Overview"), QStringLiteral("Content") }, 0, {});
        f.show(tabs, QStringLiteral("tabs"));
        QVERIFY(pressable(tabs, QStringLiteral("Overview"))->state().selected);
        // The selection is moved from code, with no tap callback set, so the states read next must
        // come from the tabs themselves. Both are checked, since the old tab has to lose the
        // selection as the new one gains it.
        tabs->setSelectedIndex(1);
        QVERIFY(!pressable(tabs, QStringLiteral("Overview"))->state().selected);
        QVERIFY(pressable(tabs, QStringLiteral("Content"))->state().selected);
    }

    // The notice strip's whole text opens in a sheet, pressed as tapped.
    void noticeStripOpensItsSheet()
    {
        ShellFixture f;
        auto *strip = new HomeNoticeStrip(QStringLiteral("Doubt sessions run on Saturdays."), true);
        f.show(strip, QStringLiteral("strip"));
        // The first words are enough, because pressable matches any part of the name.
        QAccessibleInterface *accessible = pressable(strip, QStringLiteral("Doubt sessions"));
        QVERIFY(accessible);
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Waits rather than checking once, so a sheet that opens a little after the press still
        // counts.
        QTRY_VERIFY(f.nav->isDialogOpen());
    }
};

KESTOVAR_TEST(PhoneTappablesTest)
#include "phone_tappables_test.moc"
