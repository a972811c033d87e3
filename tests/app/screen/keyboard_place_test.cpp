// The phone's keyboard place: after a page change focus stands on a named control of the new page, and
// from it the page's main action is a few Tabs away; a page left returns focus to what opened it; a key
// press, a rebuild and a sheet closed keep the place; a reader's press survives the page building
// itself again.

#include "keyboard_walk.h"
#include "layout_checks.h"
#include "phone_screens_support.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/context/app_layout.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/screen/auth/auth_profile/auth_profile.h"
#include "app/screen/chat/chat_detail_screen.h"
#include "app/screen/doubts/doubt_thread_screen.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_test_series_list/test_series_details.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "app/screen/review/write_review_screen.h"
#include "app/theme/app_fonts.h"
#include "app/widget/focus_mark.h"
#include "app/widget/keyboard_keys.h"
#include "platform/json/json.h"
#include "platform/state/controller_registry.h"
#include "platform/display/screen_scale.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <functional>

namespace {

Json ok(const Json &data)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", "ok" }, { "data", data } };
}

// What a reader calls the control.
QString nameOf(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("(nothing)");
    if (QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(widget)))
        return accessible->text(QAccessible::Name);
    return widget->accessibleName();
}

QWidget *focused()
{
    return QApplication::focusWidget();
}

// Presses Tab until the focused control's name starts with `name`; answers the count, or -1 after `most`.
int tabsTo(const QString &name, int most, QStringList *seen)
{
    for (int tabs = 0; tabs <= most; ++tabs) {
        const QString now = nameOf(focused());
        if (seen)
            *seen << now;
        if (now.startsWith(name))
            return tabs;
        QTest::keyClick(focused() ? focused() : QApplication::activeWindow(), Qt::Key_Tab);
    }
    return -1;
}

// ---- The screens ----

struct Screen {
    const char *row;
    std::function<QWidget *(ShellFixture &)> open; // answers the page once it shows what it holds
    QString primary; // the name its main action starts with
};

QWidget *openSeriesDetails(ShellFixture &f)
{
    QWidget *details = PhoneScreens::seriesDetails(f, false);
    // The page's later replies (topics, reviews) rebuild it; the table starts once they are in.
    QTest::qWait(100);
    return details;
}

const QList<Screen> &screens()
{
    using namespace PhoneScreens;
    static const QList<Screen> table {
        { "sign-in", signIn, QStringLiteral("Sign in") },
        { "code", code, QStringLiteral("Verification code") },
        { "home", home, QStringLiteral("My Courses") },
        { "course details", [](ShellFixture &f) { return courseDetails(f, 0); }, QStringLiteral("Buy now") },
        { "lesson list", [](ShellFixture &f) { return lessonList(f); }, QStringLiteral("Save for offline") },
        { "lesson list late", [](ShellFixture &f) { return lessonList(f, std::chrono::milliseconds(400)); },
            QStringLiteral("Save for offline") },
        { "series details", openSeriesDetails, QStringLiteral("Start") },
        { "exam player", examPlayer, QStringLiteral("Save & next") },
        { "result", result, QStringLiteral("Check solutions") },
        { "checkout", checkout, QStringLiteral("Pay") },
        { "downloads", downloads, QStringLiteral("Search downloaded") },
        { "profile", profile, QStringLiteral("Save changes") },
        { "search", search, QStringLiteral("Search for courses or tests") },
    };
    return table;
}

// The screens holding a multi-line text box, each opened with what it shows.
struct BoxScreen {
    const char *row;
    std::function<QWidget *(ShellFixture &)> open;
};

template<typename Loaded>
QWidget *shown(ShellFixture &f, QWidget *page, Loaded loaded)
{
    f.show(page, QString::fromLatin1(page->metaObject()->className()));
    return QTest::qWaitFor(loaded, 5000) ? page : nullptr;
}

const QList<BoxScreen> &boxScreens()
{
    static const QList<BoxScreen> table {
        { "review",
            [](ShellFixture &f) {
                f.backend.onJson("POST", QStringLiteral("/api/my-review-status"), ok(nullptr));
                auto *form = new WriteReviewScreen(31, QStringLiteral("Video Package"));
                return shown(f, form, [form] { return form->reviewField()->isVisible(); });
            } },
        { "doubt composer",
            [](ShellFixture &f) {
                f.backend.onJson("POST", QStringLiteral("/api/doubts/thread"), ok(Json { { "messages", Json::array() } }));
                auto *thread = new DoubtThreadScreen(12, QStringLiteral("Course Doubt"), QStringLiteral("SBI PO Prelims"));
                return shown(f, thread, [thread] { return !thread->loading(); });
            } },
        { "support chat composer",
            [](ShellFixture &f) {
                f.backend.onJson("POST", QStringLiteral("/api/get-support-ticket"), ok(Json::array()));
                auto *thread = new ChatDetailScreen(QStringLiteral("7"), QStringLiteral("Support"), QStringLiteral("Refund"));
                return shown(f, thread, [thread] { return thread->findChild<QPlainTextEdit *>() != nullptr; });
            } },
        { "profile address", PhoneScreens::profile },
        { "first profile address",
            [](ShellFixture &f) {
                auto *form = new AuthProfile;
                return shown(f, form, [form] { return form->findChild<QPlainTextEdit *>() != nullptr; });
            } },
    };
    return table;
}

// Every box that takes typing under `scope`, shown.
QList<QAbstractScrollArea *> textBoxesIn(const QWidget *scope)
{
    QList<QAbstractScrollArea *> boxes;
    for (auto *box : scope->findChildren<QPlainTextEdit *>()) {
        if (box->isVisible() && !box->isReadOnly())
            boxes << box;
    }
    for (auto *box : scope->findChildren<QTextEdit *>()) {
        if (box->isVisible() && !box->isReadOnly())
            boxes << box;
    }
    return boxes;
}

QString boxText(const QAbstractScrollArea *box)
{
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(box))
        return plain->toPlainText();
    return static_cast<const QTextEdit *>(box)->toPlainText();
}

struct PhoneFixture : ShellFixture {
    PhoneFixture()
    {
        setDesktopLayoutForTest(false);
        storeToken(QStringLiteral("tok-1"));
        Profile profile;
        profile.id = 42;
        profile.name = QStringLiteral("Asha Raman");
        auto *user = ControllerRegistry::instance().find<UserController>();
        user->userProfile.update([profile](std::optional<Profile> &value) { value = profile; });
        user->isLoading = false; // loaded, as at start-up
        ScreenScale::instance().setScreenSize(QSize(430, 900));
        root->resize(430, 900);
        // The program's keyboard rules, as start-up installs them.
        installKeyboardKeys();
        installKeyboardFocusMark(root.get());
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root.get()));
        show(new QWidget, QStringLiteral("/below"));
    }
    ~PhoneFixture()
    {
        nav.reset();
        ScreenScale::instance().setScreenSize(QSize(375, 812));
        setDesktopLayoutForTest(true);
    }
};

} // namespace

class KeyboardPlaceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { AppFonts::load(); }

    void pageChanges_data()
    {
        QTest::addColumn<int>("at");
        for (int i = 0; i < screens().size(); ++i)
            QTest::newRow(screens()[i].row) << i;
    }

    // A new page starts on a named control of its own; its main action is within 15 Tabs of it; leaving a
    // page it opened gives focus back to the control that opened it.
    void pageChanges()
    {
        QFETCH(int, at);
        const Screen &screen = screens()[at];
        PhoneFixture f;
        QWidget *page = screen.open(f);
        QVERIFY(page);
        QWidget *first = focused();
        QVERIFY2(first && page->isAncestorOf(first), qPrintable(nameOf(first)));
        QVERIFY2(!nameOf(first).isEmpty(), first->metaObject()->className());

        // Text that can only be selected is no stop on the way.
        const QStringList selectOnly = selectOnlyTabStops(page);
        QVERIFY2(selectOnly.isEmpty(), qPrintable(selectOnly.join(QStringLiteral(", "))));

        QStringList seen;
        const int tabs = tabsTo(screen.primary, 15, &seen);
        QVERIFY2(tabs >= 0, qPrintable(seen.join(QStringLiteral(" → "))));

        // The opener may be built again while the next page covers it: it is found again by its name.
        const QString opener = nameOf(focused());
        f.show(new QPushButton(QStringLiteral("Next page")), QStringLiteral("next"));
        QCOMPARE(nameOf(focused()), QStringLiteral("Next page"));
        QVERIFY(f.nav->back());
        QTRY_COMPARE(nameOf(focused()), opener);
        QVERIFY(page->isAncestorOf(focused()));
    }

    void placeKept_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key"); // pressed on the control; 0 leaves it to the case
        QTest::addColumn<bool>("sheet"); // the press opens one, left by Escape
        QTest::addColumn<QString>("after"); // where focus stands afterwards
        const auto row = [](const char *name) {
            for (int i = 0; i < screens().size(); ++i) {
                if (QLatin1String(screens()[i].row) == QLatin1String(name))
                    return i;
            }
            return -1;
        };
        QTest::newRow("course tab by Space") << row("course details") << QStringLiteral("Content") << int(Qt::Key_Space)
                                             << false << QStringLiteral("Content");
        QTest::newRow("exam option by Space") << row("exam player") << QStringLiteral("B.") << int(Qt::Key_Space)
                                              << false << QStringLiteral("B.");
        QTest::newRow("series rebuilt") << row("series details") << QStringLiteral("Start") << 0 << false
                                        << QStringLiteral("Start");
        QTest::newRow("submit sheet left by Escape")
            << row("exam player") << QStringLiteral("Submit") << int(Qt::Key_Space) << true << QStringLiteral("Submit");
        QTest::newRow("save sheet left by Escape") << row("lesson list") << QStringLiteral("Save for offline")
                                                   << int(Qt::Key_Space) << true
                                                   << QStringLiteral("Save for offline: Lesson 7");
        QTest::newRow("save sheet of late rows") << row("lesson list late") << QStringLiteral("Save for offline")
                                                 << int(Qt::Key_Space) << true
                                                 << QStringLiteral("Save for offline: Lesson 7");
    }

    // The place survives what happens on the page: a key press that builds the page again leaves focus
    // on the same control, so does a rebuild of the page's own, and a sheet or dialog left gives focus
    // back to the control that opened it.
    void placeKept()
    {
        QFETCH(int, at);
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(bool, sheet);
        QFETCH(QString, after);
        PhoneFixture f;
        QWidget *page = screens()[at].open(f);
        QVERIFY(page);
        QStringList seen;
        QVERIFY2(tabsTo(control, 30, &seen) >= 0, qPrintable(seen.join(QStringLiteral(" → "))));
        const QString pressed = nameOf(focused());
        const QPointer<QWidget> before = focused();
        if (key)
            QTest::keyClick(focused(), Qt::Key(key));
        else if (auto *details = qobject_cast<TestSeriesDetails *>(page))
            details->selectTab(details->selectedTab());
        if (sheet) {
            QTRY_VERIFY(f.nav->isDialogOpen());
            QTRY_VERIFY(focused() && !page->isAncestorOf(focused()));
            QTest::keyClick(focused(), Qt::Key_Escape);
            QTRY_VERIFY(!f.nav->isDialogOpen());
        }
        QTest::qWait(50); // what the press set off (a rebuild, a reply) has landed
        QTRY_VERIFY2(focused() && page->isAncestorOf(focused()) && nameOf(focused()).startsWith(after),
            qPrintable(pressed + QStringLiteral(" → ") + nameOf(focused())));
        if (!sheet) // the page was built again: the place was found again on a new control
            QVERIFY(!before || !before->isVisible());
    }

    void tabLeavesEveryTextBox_data()
    {
        QTest::addColumn<int>("at");
        for (int i = 0; i < boxScreens().size(); ++i)
            QTest::newRow(boxScreens()[i].row) << i;
    }

    // Tab leaves a multi-line box for the next control instead of typing a tab character into it.
    void tabLeavesEveryTextBox()
    {
        QFETCH(int, at);
        PhoneFixture f;
        QWidget *page = boxScreens()[at].open(f);
        QVERIFY(page);
        const auto boxes = textBoxesIn(f.root.get());
        QVERIFY(!boxes.isEmpty());
        for (QAbstractScrollArea *box : boxes) {
            box->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(box->hasFocus());
            QTest::keyClicks(box, QStringLiteral("ok"));
            const QString typed = boxText(box);
            QTest::keyClick(box, Qt::Key_Tab);
            QVERIFY2(focused() && focused() != box && !box->isAncestorOf(focused()), qPrintable(nameOf(box)));
            QCOMPARE(boxText(box), typed);
            QTest::keyClick(focused(), Qt::Key_Backtab);
            QCOMPARE(focused(), box);
        }
    }

    void sheetsOpenOnANamedControl_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("title"); // what a reader hears the sheet called
        QTest::newRow("submit sheet") << QStringLiteral("submit sheet") << QStringLiteral("Submit test?");
        QTest::newRow("home pop-up at launch") << QStringLiteral("home pop-up") << QStringLiteral("Offer");
    }

    // A sheet or pop-up opens with focus on a named control inside it, a reader hears the sheet's title
    // first, and the first Escape closes it.
    void sheetsOpenOnANamedControl()
    {
        QFETCH(QString, row);
        QFETCH(QString, title);
        PhoneFixture f;
        QWidget *page = nullptr;
        if (row == QLatin1String("submit sheet")) {
            page = PhoneScreens::examPlayer(f);
            QVERIFY(page);
            QStringList seen;
            QVERIFY2(tabsTo(QStringLiteral("Submit"), 30, &seen) >= 0, qPrintable(seen.join(QStringLiteral(" → "))));
            QTest::keyClick(focused(), Qt::Key_Space);
        } else {
            page = PhoneScreens::homePopup(f);
        }
        QVERIFY(page);
        QTRY_VERIFY(f.nav->isDialogOpen());
        QTRY_VERIFY(focused() && !page->isAncestorOf(focused()));
        QWidget *focus = focused();
        QVERIFY2(!nameOf(focus).isEmpty(), focus->metaObject()->className());
        QString heard;
        for (QAccessibleInterface *at = QAccessible::queryAccessibleInterface(focus); at; at = at->parent()) {
            if (at->role() == QAccessible::Dialog) {
                heard = at->text(QAccessible::Name);
                break;
            }
        }
        QCOMPARE(heard, title);
        QTest::keyClick(focus, Qt::Key_Escape);
        QTRY_VERIFY(!f.nav->isDialogOpen());
    }

    void focusedTabInView_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("forward"); // Tab into the strip's first tab with it scrolled to its end, else
                                           // Shift+Tab into its last with it scrolled to its start
        for (const char *screen : { "course details", "series details" }) {
            QTest::addRow("%s, first tab", screen) << QString::fromLatin1(screen) << true;
            QTest::addRow("%s, last tab", screen) << QString::fromLatin1(screen) << false;
        }
    }

    // A tab that focus comes to from outside its strip is scrolled into the strip's view, ring and all.
    void focusedTabInView()
    {
        QFETCH(QString, screen);
        QFETCH(bool, forward);
        PhoneFixture f;
        const auto found = std::find_if(screens().begin(), screens().end(),
            [&screen](const Screen &row) { return screen == QLatin1String(row.row); });
        QVERIFY(found != screens().end());
        QWidget *page = found->open(f);
        QVERIFY(page);
        const auto shownStrip = [page] {
            LearnTabs *strip = nullptr;
            for (LearnTabs *tabs : page->findChildren<LearnTabs *>())
                strip = tabs->isVisible() ? tabs : strip;
            return strip;
        };
        QPointer<LearnTabs> strip = shownStrip();
        QVERIFY(strip && strip->tabs().size() > 3);
        const int at = forward ? 0 : int(strip->tabs().size()) - 1;
        QTRY_VERIFY(strip->scrollArea()->horizontalScrollBar()->maximum() > 0); // wider than the phone
        // Focus stands on the stop beside the strip (the page may be built again meanwhile: the strip
        // is looked up afresh), then the strip is scrolled away from the tab.
        strip->tabs().at(at)->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(strip->tabs().at(at), forward ? Qt::Key_Backtab : Qt::Key_Tab);
        QVERIFY(LayoutChecks::settleForPicture(f.root.get())); // the strip's own scroll to its selected tab has ended
        strip = shownStrip();
        QVERIFY(strip && focused() && !strip->isAncestorOf(focused()));
        QScrollBar *bar = strip->scrollArea()->horizontalScrollBar();
        bar->setValue(forward ? bar->maximum() : bar->minimum());
        QTest::keyClick(focused(), forward ? Qt::Key_Tab : Qt::Key_Backtab);
        QWidget *tab = strip->tabs().at(at);
        QCOMPARE(focused(), tab);

        QWidget *view = strip->scrollArea()->viewport();
        const QRect shown(tab->mapTo(view, QPoint(0, 0)), tab->size());
        QVERIFY2(view->rect().contains(shown.adjusted(-6, 0, 6, 0)),
            qPrintable(QStringLiteral("%1 at x %2 to %3 of %4")
                           .arg(nameOf(tab))
                           .arg(shown.left())
                           .arg(shown.right())
                           .arg(view->width())));
        QWidget *mark = f.root->findChild<QWidget *>(QStringLiteral("keyboardFocusMark"), Qt::FindDirectChildrenOnly);
        QTRY_VERIFY(mark && mark->isVisible());
        const QRect control(tab->mapTo(f.root.get(), QPoint(0, 0)), tab->size());
        QVERIFY(mark->geometry().contains(control.adjusted(-6, 0, 6, 0)));
        if (!grabFolder().isEmpty())
            QVERIFY(f.root->grab().save(QDir(grabFolder()).filePath(
                QStringLiteral("keyboard_tab_%1_%2.png").arg(screen.replace(QLatin1Char(' '), QLatin1Char('_')), nameOf(tab)))));
    }

    // A reader's Press on a card's button is never lost to the page building itself again right after
    // (its last replies arriving): the press starts the test's checks.
    void readerPressSurvivesARebuild()
    {
        PhoneFixture f;
        f.backend.onJson("POST", QStringLiteral("/api/access-form/check"), ok(Json { { "can_continue", true } }));
        auto *details = qobject_cast<TestSeriesDetails *>(openSeriesDetails(f));
        QVERIFY(details);
        TestCard *card = nullptr;
        for (TestCard *shown : details->findChildren<TestCard *>())
            card = shown->isVisible() ? shown : card;
        QVERIFY(card);
        QAccessibleInterface *start = QAccessible::queryAccessibleInterface(card->primaryButton());
        QVERIFY(start && start->actionInterface());
        f.backend.clearRequests();
        start->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        details->selectTab(2); // the same tab, built again: the pressed button goes
        QVERIFY(f.backend.waitForRequests(1));
        QTRY_COMPARE(f.backend.requestsTo(QStringLiteral("/api/access-form/check")).size(), 1);
    }
};

KESTOVAR_TEST(KeyboardPlaceTest)
#include "keyboard_place_test.moc"
