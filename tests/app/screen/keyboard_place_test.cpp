// The phone's keyboard place: after a page change focus stands on a named control of the new page, and
// from it the page's main action is a few Tabs away; a page left returns focus to what opened it; a
// reader's press survives the page building itself again.

#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/screen/buy/buy_page.h"
#include "app/screen/paid_courses/details_courses.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_test_series_list/test_series_details.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "app/screen/paid_courses/learn_widgets_lessons.h"
#include "app/theme/app_fonts.h"
#include "platform/json/json.h"
#include "platform/state/controller_registry.h"
#include "platform/display/screen_scale.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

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

QWidget *openCheckout(ShellFixture &f)
{
    f.backend.onJson("GET", QStringLiteral("/api/comman-setting-get"), ok(Json { { "razorpay_key", "rzp_test_k1" } }));
    BuyPage::Item in;
    in.linkId = 601;
    in.description = QStringLiteral("Quantitative Aptitude Notes");
    in.price = QStringLiteral("399");
    in.offerPrice = QStringLiteral("149");
    in.purchaseType = QStringLiteral("Ebook");
    auto *page = new BuyPage(in);
    f.show(page, QStringLiteral("BuyPage"));
    return f.backend.waitForRequests(1) ? page : nullptr;
}

QWidget *openSeriesDetails(ShellFixture &f)
{
    const Json tests = Json::array({ Json { { "id", 4107 }, { "title", "Full Mock 1" }, { "no_of_question", 20 },
        { "marks", 40 }, { "time", 30 }, { "start_date_time", "9:00 am, 1 Jan 2026" } } });
    const Json detail { { "id", 410 }, { "title", "SSC GD Constable Mocks" }, { "purchase_or_not", true },
        { "price", "499" }, { "offer_price", "249" }, { "total_assign_test", 1 } };
    f.backend.onJson("POST", QStringLiteral("/api/test-package-detail-get"),
        ok(Json { { "package_detail", detail }, { "test_series", tests } }));
    f.backend.onJson("POST", QStringLiteral("/api/review-get"), ok(Json::array()));
    f.backend.onJson("GET", QStringLiteral("/api/package/410/topics"), ok(Json::array()));
    auto *details = new TestSeriesDetails(410, 4107);
    f.show(details, QStringLiteral("TestSeriesDetails"));
    const bool shown = QTest::qWaitFor(
        [&f] {
            const auto cards = f.root->findChildren<TestCard *>();
            return std::any_of(cards.begin(), cards.end(), [](const TestCard *card) { return card->isVisible(); });
        },
        5000);
    // The page's later replies (topics, reviews) rebuild it; the table starts once they are in.
    QTest::qWait(100);
    return shown ? details : nullptr;
}

const QList<Screen> &screens()
{
    static const QList<Screen> table {
        { "series details", openSeriesDetails, QStringLiteral("Start") },
        { "checkout", openCheckout, QStringLiteral("Pay") },
    };
    return table;
}

struct PhoneFixture : ShellFixture {
    PhoneFixture()
    {
        storeToken(QStringLiteral("tok-1"));
        Profile profile;
        profile.id = 42;
        profile.name = QStringLiteral("Asha Raman");
        ControllerRegistry::instance().find<UserController>()->userProfile.update(
            [profile](std::optional<Profile> &value) { value = profile; });
        ScreenScale::instance().setScreenSize(QSize(430, 900));
        root->resize(430, 900);
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root.get()));
        show(new QWidget, QStringLiteral("/below"));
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

        QStringList seen;
        const int tabs = tabsTo(screen.primary, 15, &seen);
        QVERIFY2(tabs >= 0, qPrintable(seen.join(QStringLiteral(" → "))));

        QWidget *opener = focused();
        f.show(new QPushButton(QStringLiteral("Next page")), QStringLiteral("next"));
        QCOMPARE(nameOf(focused()), QStringLiteral("Next page"));
        QVERIFY(f.nav->back());
        QTRY_COMPARE(focused(), opener);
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
