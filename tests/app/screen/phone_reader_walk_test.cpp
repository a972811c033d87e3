// The phone's main screens walked the way a screen reader walks them: no pressable without a name or
// an action, no picture or text that is a button, over what shows.

#include "a11y_walk.h"
#include "keyboard_walk.h"
#include "phone_grab_scope.h"
#include "phone_screens_support.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/context/app_layout.h"
#include "app/theme/app_fonts.h"
#include "platform/display/screen_scale.h"

#include <QAccessible>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

struct Screen {
    const char *row;
    // Opens the screen on the fixture and answers its page once it has what it shows.
    std::function<QWidget *(ShellFixture &)> open;
    // Pressables of the page under an overlay the screen opens: none may reach a reader.
    QStringList behind = {};
};

// The names of the pressables a reader meets below root.
QStringList pressableNames(QAccessibleInterface *accessible, int depth = 0)
{
    if (!accessible || !accessible->isValid() || accessible->state().invisible || depth > 200)
        return {};
    QStringList names;
    if (QAccessibleActionInterface *actions = accessible->actionInterface();
        actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        names << accessible->text(QAccessible::Name);
    for (int i = 0; i < accessible->childCount(); ++i)
        names += pressableNames(accessible->child(i), depth + 1);
    return names;
}

const QList<Screen> &screens()
{
    using namespace PhoneScreens;
    static const QList<Screen> table {
        { "sign-in", signIn },
        { "code", code },
        { "home", home },
        { "drawer", drawer,
            { QStringLiteral("Menu"), QStringLiteral("Search"), QStringLiteral("Notifications"), QStringLiteral("SBI PO") } },
        { "course details", [](ShellFixture &f) { return courseDetails(f, 0); } },
        { "course content", [](ShellFixture &f) { return courseDetails(f, 1); } },
        { "course reviews", [](ShellFixture &f) { return courseDetails(f, 6); } },
        { "lesson list", [](ShellFixture &f) { return lessonList(f); } },
        { "exam player", examPlayer },
        { "result", result },
        { "profile", profile },
        { "series details", [](ShellFixture &f) { return seriesDetails(f); } },
        { "checkout", checkout },
        { "downloads", downloads },
        { "search", search },
    };
    return table;
}

// A control that is off (a code not complete yet) has no action by right: it is not a fault.
QStringList withoutDisabled(QWidget *root, QStringList faults)
{
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *widget : std::as_const(widgets)) {
        if (widget->isEnabled() || !widget->isVisible())
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible)
            continue;
        const QString quote(QLatin1Char('"'));
        const QString line = QStringLiteral("no action: %1 %2%3%2 %4")
                                 .arg(qAccessibleRoleString(accessible->role()), quote, accessible->text(QAccessible::Name),
                                     QString::fromLatin1(widget->metaObject()->className()));
        faults.erase(std::remove_if(faults.begin(), faults.end(), [&line](const QString &fault) { return fault.startsWith(line); }),
            faults.end());
    }
    return faults;
}

} // namespace

class PhoneReaderWalkTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { AppFonts::load(); }

    void noFaultsOnTheMainScreens_data()
    {
        QTest::addColumn<int>("at");
        for (int i = 0; i < screens().size(); ++i)
            QTest::newRow(screens()[i].row) << i;
    }
    void noFaultsOnTheMainScreens()
    {
        QFETCH(int, at);
        // The phone layout, put back however the row ends.
        setDesktopLayoutForTest(false);
        const std::unique_ptr<void, void (*)(void *)> desktopAgain(
            reinterpret_cast<void *>(1), [](void *) { setDesktopLayoutForTest(true); });
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        ScreenScale::instance().setScreenSize(QSize(430, 900));
        f.root->resize(430, 900);
        QVERIFY(screens()[at].open(f));
        QTest::qWait(50);
        QStringList faults = withoutDisabled(f.root.get(), a11yFaults(f.root.get()));
        const QStringList reached = pressableNames(QAccessible::queryAccessibleInterface(f.root.get()));
        for (const QString &name : screens()[at].behind) {
            if (reached.contains(name))
                faults << QStringLiteral("reachable behind the overlay: ") + name;
        }
        ScreenScale::instance().setScreenSize(QSize(375, 812));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The same screens by keyboard, in the light and the dark theme: every Tab stop is named and wears
    // the one focus mark (clearly, on its ground), no stop keeps Tab, and a tap takes the mark away.
    void keyboardOnTheMainScreens_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("dark");
        for (int i = 0; i < screens().size(); ++i) {
            QTest::newRow(qPrintable(QString::fromLatin1(screens()[i].row) + QStringLiteral(" light"))) << i << false;
            QTest::newRow(qPrintable(QString::fromLatin1(screens()[i].row) + QStringLiteral(" dark"))) << i << true;
        }
    }
    void keyboardOnTheMainScreens()
    {
        QFETCH(int, at);
        QFETCH(bool, dark);
        setDesktopLayoutForTest(false);
        const std::unique_ptr<void, void (*)(void *)> desktopAgain(
            reinterpret_cast<void *>(1), [](void *) { setDesktopLayoutForTest(true); });
        ShellFixture f;
        PhoneGrabScope phone(f.root.get(), dark);
        f.storeToken(QStringLiteral("tok-1"));
        ScreenScale::instance().setScreenSize(QSize(430, 900));
        f.root->resize(430, 900);
        QVERIFY(screens()[at].open(f));
        QTest::qWait(50);
        const QString row = QString::fromLatin1(screens()[at].row).replace(QLatin1Char(' '), QLatin1Char('_'));
        const KeyboardWalk walk = walkByKeyboard(
            f.root.get(), 60, QStringLiteral("phone_mark_") + row + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
        ScreenScale::instance().setScreenSize(QSize(375, 812));
        QVERIFY2(walk.faults.isEmpty(), qPrintable(QLatin1Char('\n') + walk.faults.join(QLatin1Char('\n'))));
        QVERIFY(!walk.stops.isEmpty());
        qInfo().noquote() << QStringLiteral("%1 stops, weakest ring %2 : 1").arg(walk.stops.size()).arg(walk.weakestContrast, 0, 'f', 2);
    }
};

KESTOVAR_TEST(PhoneReaderWalkTest)
#include "phone_reader_walk_test.moc"
