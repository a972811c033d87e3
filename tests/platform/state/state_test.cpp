/*
 * Drives the controller registry, the navigator, observable values, screen scaling and the snack
 * bar messenger through their public calls, on real widgets inside a plain host QWidget. Results
 * are judged by what the host then holds: visibility, geometry, recorded callbacks or pixels
 * grabbed from it. The registry is one object shared by the whole process, so the registry and
 * navigator suites reset it before each case. Hosts are declared before the navigator or messenger
 * built on them, so those are destroyed while the host still lives. Fades, barriers and deferred
 * deletions advance with the event loop, hence the waits between steps; the notice duration case
 * uses a fake clock instead.
 */
#include "test_helpers.h"
#include "test_registry.h"

#include "platform/async/fake_clock.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"
#include "platform/state/observable.h"
#include "platform/navigation/scaffold_messenger.h"
#include "platform/display/screen_scale.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>

namespace {

// Counts constructions of KeptController and ScopedController together, so 2 means one of each in
// the lifetime case.
int g_built = 0;
// Raised by ScopedController alone; the release of another controller does not show here.
int g_closed = 0;

// The list tells a surviving instance from a rebuilt one: a fresh controller starts with it empty.
class KeptController : public Controller
{
public:
    KeptController() { ++g_built; }
    QStringList data;
};

class ScopedController : public Controller
{
public:
    ScopedController() { ++g_built; }
    void onClose() override { ++g_closed; }
    QStringList messages;
};

// Records whether onInit ran, which the lifetime case checks straight after put() returns.
class PermanentController : public Controller
{
public:
    void onInit() override { inited = true; }
    bool inited = false;
};

// Gives find() a type that no case registers, for the failing lookup.
class NeverRegistered : public Controller
{
};

// The label has no parent when returned and is handed straight to the navigator. Its object name
// equals its text, so one string serves both to show and to identify it.
QWidget *page(const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(text);
    return label;
}

// A shown 200 x 300 host whose ground is its style sheet's colour, as the app dresses its root.
void dressHost(QWidget &host, const QString &colour)
{
    // The style sheet selects by this name, so the colour applies to the host alone and does not
    // cascade into the pages placed on it.
    host.setObjectName(QStringLiteral("styledHost"));
    host.setStyleSheet(QStringLiteral("QWidget#styledHost { background: %1; }").arg(colour));
    host.setAttribute(Qt::WA_StyledBackground);
    host.resize(200, 300);
    // Showing does not wait for the window to appear; callers that grab pixels wait for exposure
    // themselves.
    host.show();
}

} // namespace

// The registry is emptied on both sides of each case, so neither leftovers from another suite nor
// controllers made here leak across.
class RegistryTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        ControllerRegistry::instance().reset();
        // Zeroed after the reset, because releasing a leftover ScopedController would raise
        // g_closed again.
        g_built = g_closed = 0;
    }
    void cleanup() { ControllerRegistry::instance().reset(); }

    // Follows three lifetimes through one series of route changes. g_built goes 0 after
    // registration, 1 after the kept lookup, 2 after the first chat lookup and 3 when the chat
    // page is opened again. The registry is never handed to the navigator here, yet route changes
    // must still reach it.
    void lazyKeptScopedAndPermanent()
    {
        QWidget host;
        host.resize(400, 800);
        Navigator nav(&host);
        auto &registry = ControllerRegistry::instance();
        registry.lazyPut<KeptController>([] { return new KeptController; });
        registry.lazyPut<ScopedController>(
            [] { return new ScopedController; }, ControllerRegistry::Lifetime::RouteScoped);
        // Unlike lazyPut, put() takes a finished object, so there is something to initialise at
        // once and a pointer to compare with find() at the end.
        auto *permanent = registry.put(new PermanentController);
        QVERIFY(permanent->inited);
        QCOMPARE(g_built, 0); // registration builds nothing

        // The kept controller is first looked up while /splash is on top. The later replaceAll
        // therefore removes the very route it was built under, which makes its survival
        // meaningful.
        nav.push(page("splash"), "/splash");
        KeptController *kept = find<KeptController>();
        QCOMPARE(find<KeptController>(), kept);
        kept->data << "loaded";

        nav.push(page("chat"), "/chat");
        // Built while /chat is on top, which ties this instance to that route; going back must
        // close it.
        ScopedController *chat = find<ScopedController>();
        chat->messages << "hello";
        QCOMPARE(g_built, 2);

        // Leaving the chat page releases its controller; the kept one survives its route too.
        QVERIFY(nav.back());
        QCOMPARE(g_closed, 1);
        QVERIFY(!registry.isBuilt<ScopedController>());
        nav.replaceAll(page("shell"), "/shell");
        QCOMPARE(find<KeptController>()->data, QStringList { "loaded" });

        nav.push(page("chat"), "/chat");
        // The factory outlives the instance it made: a new /chat gets a new controller with no
        // messages, not the closed one.
        QVERIFY(find<ScopedController>()->messages.isEmpty());
        QCOMPARE(g_built, 3);
        QCOMPARE(find<PermanentController>(), permanent);
    }

    void unregisteredLookupFailsLoudly()
    {
        // Must precede the lookup. Qt Test also fails the case if the announced message never
        // arrives, so both the log line and the exception are required.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("unregistered type"));
        QVERIFY_THROWS_EXCEPTION(RegistryError, find<NeverRegistered>());
    }

    void taggedRegistrationIsRemovedWithItsPage()
    {
        auto &registry = ControllerRegistry::instance();
        // The tag is part of the key: the same type without a tag still counts as unregistered,
        // and removal has to name the tag too.
        registry.put(new KeptController, ControllerRegistry::Lifetime::Permanent, "library");
        QVERIFY(registry.isRegistered<KeptController>("library"));
        QVERIFY(!registry.isRegistered<KeptController>());
        registry.remove<KeptController>("library");
        QVERIFY(!registry.isRegistered<KeptController>("library"));
    }
};

class NavigatorTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { ControllerRegistry::instance().reset(); }

    void stackOperationsAndNotifications()
    {
        QStringList changes;
        QList<int> disposed; // outlives the navigator, which disposes its routes when it goes
        QWidget host;
        host.resize(400, 800);
        // isVisible() is true only when the ancestors are shown as well, so the visibility checks
        // below would fail on a hidden host.
        host.show();
        Navigator nav(&host);
        QCOMPARE(Navigator::instance(), &nav);
        nav.setRouteChangeCallback([&](const RouteInfo &info) { changes << info.name; });
        connect(&nav, &Navigator::routeDisposed, this, [&](int id) { disposed << id; });

        const int splash = nav.push(page("splash"), "/");
        // A QPointer turns null when its widget is deleted, so the deletion can be checked later
        // without touching freed memory.
        QPointer<QWidget> splashWidget = nav.currentPage();
        const int a = nav.push(page("a"), "/a");
        QVERIFY(!splashWidget->isVisible());
        // Swaps the top route only: /a is disposed immediately and the depth stays 2, with / still
        // below /b.
        const int b = nav.replace(page("b"), "/b");
        QCOMPARE(disposed, QList<int> { a });
        QCOMPARE(nav.depth(), 2);
        QVERIFY(nav.back());
        QCOMPARE(nav.currentRouteName(), QStringLiteral("/"));
        QVERIFY(splashWidget->isVisible());
        QVERIFY(!nav.back()); // the last route stays

        nav.push(page("c"), "/c");
        // Clears / and /c together; /b was already disposed by the earlier back().
        nav.replaceAll(page("login"), "/login", Navigator::Transition::Fade);
        QCOMPARE(nav.depth(), 1);
        QVERIFY(disposed.contains(splash) && disposed.contains(b));
        QVERIFY(!nav.back()); // the replaced routes are gone
        // One entry for each change of the top route, including the return to / after /b. The two
        // refused back() calls add nothing.
        QCOMPARE(changes, (QStringList { "/", "/a", "/b", "/", "/c", "/login" }));
        QTest::qWait(10);
        QVERIFY(splashWidget.isNull()); // deleted on the next turn of the loop
        QCOMPARE(nav.currentPage()->geometry(), host.rect());
    }

    void dialogsSitOverThePageAndCanRefuseBack()
    {
        QWidget host;
        host.resize(400, 800);
        host.show();
        Navigator nav(&host);
        nav.push(page("home"), "/home");
        auto *spinner = new QLabel("spinner");
        // With these options back, a tap and Escape all leave the dialog open. closeDialog() still
        // removes it, and answers false once it is gone.
        nav.openDialog(spinner, DialogOptions { false, true });
        QVERIFY(nav.isDialogOpen());
        // A pushed route hides the page below it; a dialog must not.
        QVERIFY(nav.currentPage()->isVisible());
        QVERIFY(!nav.back());
        QVERIFY(nav.isDialogOpen());
        // A tap on the barrier does nothing for a dialog that is not dismissible.
        QWidget *barrier = host.findChild<QWidget *>("dialogBarrier");
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(nav.isDialogOpen());
        QTest::keyClick(barrier, Qt::Key_Escape);
        QVERIFY(nav.isDialogOpen());
        QVERIFY(nav.closeDialog(spinner));
        QVERIFY(!nav.isDialogOpen());
        QVERIFY(!nav.closeDialog(spinner));

        auto *plain = new QLabel("plain");
        // Until then the old barrier is still a child of the host under the same name, and
        // findChild could return it instead of the new one.
        QTest::qWait(1); // the closed dialog's barrier is deleted
        nav.openDialog(plain);
        QTest::mouseClick(host.findChild<QWidget *>("dialogBarrier"), Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(!nav.isDialogOpen());

        // Escape pressed anywhere in a dismissible dialog closes it like a tap outside.
        auto *sheet = new QLabel("sheet");
        QTest::qWait(1);
        nav.openDialog(sheet);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!nav.isDialogOpen());
    }

    void routesAnswerTheirResultAndMayRefuseBack()
    {
        QWidget host;
        Navigator nav(&host);
        nav.push(page("home"), "/home");
        auto *form = page("review");
        const int review = nav.push(form, "/review");
        bool mayLeave = false;
        // The guard is asked at each back() and reads mayLeave by reference, so flipping the
        // variable changes the answer without installing a new guard.
        nav.setBackGuard(form, [&] { return mayLeave; });
        // The outer optional means "not answered yet"; an answered but empty result is an invalid
        // QVariant inside it. The dialog part below depends on telling the two apart.
        std::optional<QVariant> answer;
        // Stores a route's result once it arrives. The coroutine keeps references to the navigator
        // and the output, so both must outlive it. The lambda captures nothing, so no closure has
        // to stay alive while it is suspended.
        auto waiter = [](Navigator &n, int id, std::optional<QVariant> &out) -> QCoro::Task<> {
            auto resultTask = n.result(id);
            out = co_await std::move(resultTask);
        };
        // QCoro tasks start at once and keep running when the returned task is dropped, so the
        // result is already being awaited before back() is called.
        waiter(nav, review, answer);
        QVERIFY(!nav.back(true));
        QCOMPARE(nav.currentRouteName(), QStringLiteral("/review"));
        mayLeave = true;
        QVERIFY(nav.back(true));
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, QVariant(true));

        // A dialog removed by a route change answers empty.
        const int dialog = nav.openDialog(page("otp"));
        std::optional<QVariant> dialogAnswer;
        waiter(nav, dialog, dialogAnswer);
        nav.replaceAll(page("shell"), "/shell", Navigator::Transition::None);
        QTRY_VERIFY(dialogAnswer.has_value());
        QVERIFY(!dialogAnswer->isValid());
    }

    void pageWrapperWrapsEveryPage()
    {
        QWidget host;
        Navigator nav(&host);
        int wrapped = 0;
        nav.setPageWrapper([&](QWidget *content) {
            ++wrapped;
            auto *frame = new QWidget;
            content->setParent(frame);
            return frame;
        });
        nav.push(page("x"));
        nav.replaceAll(nullptr); // an empty box stands in
        QCOMPARE(wrapped, 2);
        QVERIFY(nav.currentPage());
    }

    void aFadeShowsThePageAndRendersItOnce()
    {
        // A page that asks for a repaint every few ms, as a filling page does: the fade shows it rising
        // over the host's ground, paints it once for the whole fade, then the page itself shows.
        class Busy : public QWidget
        {
        public:
            Busy()
            {
                setAutoFillBackground(true);
                QPalette palette;
                palette.setColor(QPalette::Window, Qt::red);
                setPalette(palette);
                connect(&ticks, &QTimer::timeout, this, [this] { update(); });
                // Asks for a repaint every 5 ms, far more often than the single paint the fade
                // allows, so a page painted live during the fade would push the count above 1
                // quickly.
                ticks.start(5);
            }
            int paints = 0;
            QTimer ticks;

        protected:
            void paintEvent(QPaintEvent *) override { ++paints; }
        };
        QWidget host;
        QPalette ground;
        ground.setColor(QPalette::Window, Qt::white);
        host.setPalette(ground);
        host.setAutoFillBackground(true);
        host.resize(200, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        Navigator nav(&host);
        nav.push(page("before"));
        auto *busy = new Busy;
        // Created before the fade starts so that the signal cannot be missed.
        QSignalSpy finished(&nav, &Navigator::fadeFinished);
        nav.replaceAll(busy, "/busy", Navigator::Transition::Fade);
        QVERIFY(nav.isFading(busy));
        QTest::qWait(Navigator::fadeDurationMs / 2);
        QVERIFY(nav.isFading(busy));
        // Checked before the grab below, which could itself cause painting.
        QVERIFY2(busy->paints <= 1, qPrintable(QString::number(busy->paints)));
        const QColor middle = host.grab().toImage().pixelColor(100, 150);
        // Red over white keeps the red channel at 255 while green falls from 255 to 0, about 128
        // at half opacity. The limits 20 and 235 accept roughly 8 to 92 percent, leaving room for
        // timer delays.
        QVERIFY2(middle.red() == 255 && middle.green() > 20 && middle.green() < 235, qPrintable(middle.name()));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().value<QWidget *>(), busy);
        QVERIFY(!nav.isFading(busy));
        QTRY_VERIFY(!host.findChild<QWidget *>(QStringLiteral("pageFade")));
        QCOMPARE(host.grab().toImage().pixelColor(100, 150), QColor(Qt::red));
        // Read after the grab, since grabbing paints the page as well; the four further paints
        // must come from its own timer.
        const int before = busy->paints;
        QTRY_VERIFY(busy->paints > before + 3); // painted live again
    }

    // The ground under a fade is the host's as its style sheet draws it (the app dresses its root so).
    void aFadeRisesOverAStyledHost()
    {
        QWidget host;
        dressHost(host, QStringLiteral("#0000ff"));
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        Navigator nav(&host);
        nav.push(page("before"));
        auto *red = new QWidget;
        red->setObjectName(QStringLiteral("redPage"));
        red->setStyleSheet(QStringLiteral("QWidget#redPage { background: #ff0000; }"));
        red->setAttribute(Qt::WA_StyledBackground);
        nav.replaceAll(red, "/red", Navigator::Transition::Fade);
        QTest::qWait(Navigator::fadeDurationMs / 2);
        QVERIFY(nav.isFading(red));
        const QColor middle = host.grab().toImage().pixelColor(100, 150);
        // Halfway, red over blue gives about (128, 0, 128). The limit on green rejects a fade
        // drawn over a white ground, where green would also be near 128.
        QVERIFY2(middle.red() > 20 && middle.red() < 235 && middle.blue() > 20 && middle.blue() < 235
                && middle.green() < 20,
            qPrintable(middle.name()));
    }

    void aDialogsBarrierDimsInItself()
    {
        QWidget host;
        dressHost(host, QStringLiteral("#ffffff"));
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        Navigator nav(&host);
        nav.push(page("below"));
        auto *dialog = new QWidget;
        // Centred in the 200 x 300 host, a dialog this small stays clear of the corner pixel
        // sampled below.
        dialog->setFixedSize(20, 20);
        DialogOptions options;
        // Black at alpha 200 over white leaves 255 - 200 = 55 in each channel, the value awaited
        // at the end with a tolerance of 2.
        options.barrierColor = QColor(0, 0, 0, 200);
        options.barrierFadeInMs = 200;
        nav.openDialog(dialog, options);
        // White dimmed by black stays grey, so one channel is enough to measure the dimming.
        const auto corner = [&host] { return host.grab().toImage().pixelColor(5, 5).red(); };
        // Clear when it opens, without an effect that would render the dialog at every frame...
        QVERIFY2(corner() > 240, qPrintable(QString::number(corner())));
        QWidget *barrier = host.findChild<QWidget *>("dialogBarrier");
        QVERIFY(barrier);
        QCOMPARE(barrier->graphicsEffect(), nullptr);
        // ...and the dialog's own dimming once the time has passed.
        QTRY_VERIFY2(std::abs(corner() - 55) <= 2, qPrintable(QString::number(corner())));
    }
};

class StateValuesTest : public QObject
{
    Q_OBJECT
private slots:
    // Setting false on a false flag is no change, the first true is one, and the repeated true is
    // none: one notice in total.
    void observableNotifiesOnChangeOnly()
    {
        Observable<bool> flag(false);
        QObject context;
        int notices = 0;
        flag.watch(&context, [&] { ++notices; });
        flag.set(false);
        flag = true;
        flag = true;
        QCOMPARE(notices, 1);
        QVERIFY(flag());
    }

    // Widths scale by 375 and heights by 812, with a height below 700 counted as 700. At 375 x
    // 406, h(100) is 100 * 700 / 812, about 86.2, and the text scale is 700 / 812, about 0.862. In
    // these rows the text scale equals the smaller of the two ratios.
    void screenScale_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("w100");
        QTest::addColumn<double>("h100");
        QTest::addColumn<double>("text");
        QTest::newRow("design") << QSize(375, 812) << 100.0 << 100.0 << 1.0;
        QTest::newRow("wide") << QSize(750, 812) << 200.0 << 100.0 << 1.0;
        QTest::newRow("short window counts as 700") << QSize(375, 406) << 100.0 << 100.0 * 700 / 812 << 700.0 / 812;
    }
    void screenScale()
    {
        QFETCH(QSize, size);
        QFETCH(double, w100);
        QFETCH(double, h100);
        QFETCH(double, text);
        ScreenScale scale;
        scale.setScreenSize(size);
        QCOMPARE(scale.w(100), w100);
        QCOMPARE(scale.h(100), h100);
        QCOMPARE(scale.scaleText(), text);
        // In the wide row sp(10) is 20 although scaleText() stays 1, so the two must not be
        // derived from each other.
        QCOMPARE(scale.sp(10), 10 * size.width() / 375.0); // fonts by width
    }

    void messengerShowsOneNoticeForItsDuration()
    {
        FakeClock clock;
        // Installed before the messenger exists, so the notice timers below run on advance() and
        // not on real time.
        clock.install();
        QWidget host;
        host.resize(400, 800);
        host.show();
        ScaffoldMessenger messenger(&host);
        scaffoldMessengerKey.attach(&messenger);
        QCOMPARE(scaffoldMessengerKey.currentState(), &messenger);
        SnackBarSpec first;
        first.text = QStringLiteral("first");
        first.background = Qt::red;
        first.duration = std::chrono::milliseconds(3000);
        messenger.showSnackBar(first);
        // On the fake clock the first notice would end at 3000. It is hidden at 2000, where the
        // second starts and runs to 4000. The later advance to 3500 passes the first one's end,
        // and the last 500 reaches the second's.
        clock.advance(2000);
        messenger.hideCurrentSnackBar();
        SnackBarSpec second = first;
        second.text = QStringLiteral("second");
        second.background = Qt::green;
        second.duration = std::chrono::milliseconds(2000);
        messenger.showSnackBar(second);
        QCOMPARE(messenger.currentText(), QStringLiteral("second"));
        // A margin of 10 on each side leaves 400 - 20 = 380 of width. QRect::bottom() is the last
        // row inside the rectangle, hence the extra -1 in the expected bottom.
        QCOMPARE(messenger.geometry().left(), 10);
        QCOMPARE(messenger.geometry().width(), 380);
        QCOMPARE(messenger.geometry().bottom(), 800 - 10 - 1);
        clock.advance(1500); // the first notice's timer must not hide the second
        QCOMPARE(messenger.currentText(), QStringLiteral("second"));
        clock.advance(500);
        QVERIFY(!messenger.isShowing());
    }

    // A notice of several lines after a one-line one at the same width is as tall as its text.
    void messengerFitsEveryLineOfTheNextNotice()
    {
        QWidget host;
        host.resize(600, 800);
        host.show();
        ScaffoldMessenger messenger(&host);
        SnackBarSpec one;
        one.text = QStringLiteral("Saved");
        one.maxWidth = 560;
        messenger.showSnackBar(one);
        // Lets the one-line layout settle first, so the next notice has an old height to grow out
        // of.
        QTest::qWait(10);
        messenger.hideCurrentSnackBar();
        SnackBarSpec three = one;
        three.title = QStringLiteral("PDF downloaded");
        three.text = QStringLiteral("/home/student/Documents/pdf_courses/Banking/\nQuantitative Aptitude/Number "
                                    "Series/\nWorked examples 1700000000000.pdf");
        three.toolTip = QStringLiteral("the whole path");
        three.actionLabel = QStringLiteral("Open");
        messenger.showSnackBar(three);
        QTest::qWait(10);
        auto *text = messenger.findChild<QLabel *>(QStringLiteral("snackBarText"));
        QVERIFY(text);
        QCOMPARE(text->toolTip(), QStringLiteral("the whole path"));
        // heightForWidth() is what the text needs at the label's present width; a height kept from
        // the one-line notice would cut off the later lines.
        QVERIFY2(text->height() >= text->heightForWidth(text->width()),
            qPrintable(QStringLiteral("%1 < %2").arg(text->height()).arg(text->heightForWidth(text->width()))));
        // A label tall enough could still stick out of the notice, so the notice itself must have
        // grown too.
        QVERIFY(messenger.rect().contains(text->geometry()));
    }

    // A notice with an action stays until dismissed, but a dialog or sheet opened over it keeps its
    // buttons reachable: the notice moves above the panel, or waits while the panel leaves no room.
    void messengerKeepsClearOfOpenDialogs_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<int>("panelHeight");
        QTest::addColumn<bool>("shownWhileOpen");
        // In the 700 high host this panel starts at 440, which leaves room for the notice above
        // it. The tall sheet starts at 60, too little, so there the notice waits until the sheet
        // closes.
        QTest::newRow("low sheet") << true << 260 << true;
        QTest::newRow("tall sheet") << true << 640 << false;
        QTest::newRow("centred dialog") << false << 200 << true;
    }

    void messengerKeepsClearOfOpenDialogs()
    {
        QFETCH(bool, sheet);
        QFETCH(int, panelHeight);
        QFETCH(bool, shownWhileOpen);
        QWidget host;
        host.resize(375, 700);
        host.show();
        Navigator navigator(&host);
        ScaffoldMessenger messenger(&host);
        navigator.push(new QWidget, QStringLiteral("page"));
        SnackBarSpec sticky;
        sticky.text = QStringLiteral("Download started in background. Track it from Downloads tab.");
        sticky.actionLabel = QStringLiteral("View");
        messenger.showSnackBar(sticky);
        QVERIFY(messenger.isShowing());
        // The resting place over the page, which the notice must return to exactly after the
        // dialog closes.
        const QRect before = messenger.geometry();

        // A sheet covers the view and draws its panel at the bottom, its main button at the foot.
        class Sheet : public QWidget
        {
        public:
            explicit Sheet(int panelHeight)
                : panel(new QWidget(this))
                , save(new QPushButton(QStringLiteral("Save video"), panel))
                , m_height(panelHeight)
            {
            }
            // Declared before save because members are initialised in declaration order and the
            // button takes the panel as its parent.
            QWidget *panel;
            QPushButton *save;

        protected:
            // Keeps the panel at the foot at any size. In the 375 x 700 host with a height of 260,
            // the panel is at y 440 and the button at y 200 within it, 16 above the panel's lower
            // edge.
            void resizeEvent(QResizeEvent *) override
            {
                panel->setGeometry(0, height() - m_height, width(), m_height);
                save->setGeometry(16, m_height - 60, width() - 32, 44);
            }

        private:
            int m_height;
        };
        QWidget *dialog = nullptr;
        QPushButton *button = nullptr;
        if (sheet) {
            auto *content = new Sheet(panelHeight);
            dialog = content;
            button = content->save;
            navigator.openDialog(content);
            // Possible only after openDialog(), which gives the content its parent and layout.
            // Without margins and alignment the layout stretches the sheet over the whole host
            // instead of leaving it at its own size.
            content->parentWidget()->layout()->setContentsMargins(0, 0, 0, 0);
            content->parentWidget()->layout()->setAlignment(content, Qt::Alignment());
        } else {
            dialog = new QWidget;
            dialog->setFixedSize(300, panelHeight);
            button = new QPushButton(QStringLiteral("Done"), dialog);
            button->setGeometry(16, panelHeight - 60, 268, 44);
            navigator.openDialog(dialog);
        }
        // Whatever lies at the button is the button: no notice catches the tap.
        QTRY_COMPARE(host.childAt(button->mapTo(&host, button->rect().center())), button);
        QTRY_COMPARE(messenger.isShowing(), shownWhileOpen);
        if (shownWhileOpen) {
            // The button's parent is the sheet's panel in one form and the dialog itself in the
            // other. The sheet widget would not do, since it covers the host and any visible
            // notice would intersect it.
            const QRect panel(button->parentWidget()->mapTo(&host, QPoint()), button->parentWidget()->size());
            QVERIFY(!messenger.geometry().intersects(panel));
            // The notice has to move, not shrink, and the next check keeps it from being pushed
            // off the top.
            QCOMPARE(messenger.geometry().height(), before.height());
            QVERIFY(messenger.geometry().top() >= 0);
        }

        navigator.closeDialog(dialog);
        // Back where it was, over the page, with its action.
        QTRY_VERIFY(messenger.isShowing());
        QTRY_COMPARE(messenger.geometry(), before);
        QVERIFY(messenger.currentAction());
        // childAt() returns the deepest widget at the point, which may be a label or button inside
        // the notice, so descendants count as well.
        const auto onTop = [&] {
            QWidget *atNotice = host.childAt(before.center());
            return atNotice == &messenger || messenger.isAncestorOf(atNotice);
        };
        // Retried because the closed dialog's barrier may cover the notice until the event loop
        // deletes it.
        QTRY_VERIFY(onTop());
    }
};

// These classes use Q_OBJECT inside a source file, so the moc output included at the end is needed
// for them to link.
KESTOVAR_TEST(RegistryTest)
KESTOVAR_TEST(NavigatorTest)
KESTOVAR_TEST(StateValuesTest)

#include "state_test.moc"
