// The phone's keyboard place: after a page change focus stands on a named control of the new page, and
// from it the page's main action is a few Tabs away; a key press that rebuilds the page, and a dialog
// opened and closed over it, leave focus where it was; a page left returns focus to what opened it.

#include "lesson_list_fixture.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/test_attempt_controller.h"
#include "app/screen/auth/login.h"
#include "app/screen/buy/buy_page.h"
#include "app/screen/freetest/attend_test_free.h"
#include "app/screen/paid_courses/details_courses.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/subject_list_details/subject_wise_video_list_paid_courses.h"
#include "app/screen/paid_test_series_list/test_series_details.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "app/screen/paid_courses/learn_widgets_lessons.h"
#include "app/theme/app_fonts.h"
#include "platform/json/json.h"
#include "platform/state/controller_registry.h"
#include "platform/state/screen_scale.h"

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

QWidget *openLogin(ShellFixture &f)
{
    auto *page = new Login;
    f.show(page, QStringLiteral("Login"));
    return page;
}

QWidget *openExamPlayer(ShellFixture &f)
{
    Json list = Json::array();
    for (int i = 1; i <= 3; ++i) {
        Json q { { "id", i }, { "question_english", "<p>Question " + std::to_string(i) + "</p>" }, { "hindi_ans", "a" },
            { "marks", "1" }, { "subject_name", "Maths" } };
        for (const char *letter : { "a", "b", "c", "d" })
            q[std::string("option_english_") + letter] = std::to_string(30 + (letter[0] - 'a') * 2);
        list.push_back(q);
    }
    f.backend.onJson("POST", QStringLiteral("/api/question-list-get"), ok(list));
    auto *player = new AttendTestFree(AttemptArguments {
        21, 10, QStringLiteral("0.25"), 1, QStringLiteral("English"), 7, QStringLiteral("Mock 21") });
    f.show(player, QStringLiteral("AttendTestFree"));
    return QTest::qWaitFor([player] { return player->isReady(); }, 5000) ? player : nullptr;
}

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

QWidget *openCourseDetails(ShellFixture &f)
{
    f.backend.onJson("*", QStringLiteral("/api/topic-get"),
        ok(Json::array({ Json { { "id", 21 }, { "title", "Quantitative Aptitude" }, { "status", "active" },
            { "total_video", 12 }, { "total_pdf", 3 } } })));
    f.backend.onJson("*", QStringLiteral("/api/review-get"), ok(Json::array()));
    PackageDetailsInputs in;
    in.id = 11;
    in.title = QStringLiteral("SBI PO Complete Course");
    in.price = QStringLiteral("1000");
    in.offerPrice = QStringLiteral("750");
    in.showPrice = 1;
    in.purchased = false;
    in.desc = QStringLiteral("<p>Recorded lessons and notes.</p>");
    auto *details = new DetailsCourses(in);
    f.show(details, QStringLiteral("DetailsCourses"));
    return QTest::qWaitFor([details] { return details->findChild<QWidget *>(QStringLiteral("priceBar")); }, 5000)
            && f.backend.waitForRequests(1)
        ? details
        : nullptr;
}

QWidget *openLessonList(ShellFixture &f)
{
    Json items = Json::array();
    for (int i = 0; i < 3; ++i)
        items.push_back(Json { { "id", 7 + i }, { "title", "Lesson " + std::to_string(7 + i) },
            { "video_link", "https://vimeo.com/1" }, { "video_platform", "vimeo" }, { "time", "PT2M" },
            { "purchase_or_not", true } });
    f.backend.onJson("POST", QStringLiteral("/api/video-package-detail-get"),
        ok(Json { { "package_detail", Json { { "id", 1 } } }, { "playlist", Json { { "data", items }, { "total", 3 } } } }));
    auto *screen = new SubjectWiseVideoListPaidCourses(sampleLessonListInputs());
    f.show(screen, QStringLiteral("SubjectWiseVideoListPaidCourses"));
    return QTest::qWaitFor([screen] { return screen->rows().size() == 3; }, 5000) ? screen : nullptr;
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
        { "sign-in", openLogin, QStringLiteral("Get OTP") },
        { "course details", openCourseDetails, QStringLiteral("Overview") },
        { "lesson list", openLessonList, QStringLiteral("Save for offline: Lesson 7") },
        { "series details", openSeriesDetails, QStringLiteral("Start") },
        { "exam player", openExamPlayer, QStringLiteral("Save & next") },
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

    // Space on a course-details tab shows that tab and leaves focus on it (the page is built again).
    void courseDetailsTabKeepsTheKeyboard()
    {
        PhoneFixture f;
        QWidget *page = openCourseDetails(f);
        QVERIFY(page);
        QVERIFY(tabsTo(QStringLiteral("Faculty"), 30, nullptr) >= 0);
        const QPointer<QWidget> before = focused();
        QTest::keyClick(before, Qt::Key_Space);
        QTRY_VERIFY(!before || !before->isVisible());
        QCOMPARE(nameOf(focused()), QStringLiteral("Faculty"));
        QVERIFY(page->isAncestorOf(focused()));
        QAccessibleInterface *tab = QAccessible::queryAccessibleInterface(focused());
        QVERIFY(tab->state().selected);
    }

    // Space on an answer records it and keeps focus on the answer, a checked radio named by its text;
    // "Save & next" keeps focus through the next question's rebuild.
    void examAnswerKeepsTheKeyboard()
    {
        PhoneFixture f;
        auto *player = qobject_cast<AttendTestFree *>(openExamPlayer(f));
        QVERIFY(player);
        QVERIFY(tabsTo(QStringLiteral("B. 32"), 15, nullptr) >= 0);
        QAccessibleInterface *option = QAccessible::queryAccessibleInterface(focused());
        QCOMPARE(option->role(), QAccessible::RadioButton);
        QVERIFY(!option->state().checked);
        QTest::keyClick(focused(), Qt::Key_Space);
        QTRY_COMPARE(ControllerRegistry::instance().find<TestQuestionController>()->getSelectedOption(1),
            std::optional<QString>(QStringLiteral("B")));
        QTRY_VERIFY(focused() && focused()->objectName() == QStringLiteral("optionB"));
        option = QAccessible::queryAccessibleInterface(focused());
        QCOMPARE(option->text(QAccessible::Name), QStringLiteral("B. 32"));
        QVERIFY(option->state().checked);

        QVERIFY(tabsTo(QStringLiteral("Save & next"), 15, nullptr) >= 0);
        QTest::keyClick(focused(), Qt::Key_Space);
        QTRY_COMPARE(ControllerRegistry::instance().find<TestQuestionController>()->getCurrentQuestion()->id,
            std::optional<qint64>(2));
        QTRY_COMPARE(nameOf(focused()), QStringLiteral("Save & next"));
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

    // A dialog opened from a control and closed again gives focus back to it, found again by its key
    // when the page rebuilt it meanwhile.
    void dialogRoundTripKeepsThePlace()
    {
        PhoneFixture f;
        auto *details = qobject_cast<DetailsCourses *>(openCourseDetails(f));
        QVERIFY(details);
        QVERIFY(tabsTo(QStringLiteral("Reviews"), 30, nullptr) >= 0);
        const QPointer<QWidget> opener = focused();
        auto *dialog = new QPushButton(QStringLiteral("Close"));
        f.nav->openDialog(dialog, {}, QStringLiteral("dialog"));
        dialog->setFocus();
        QTRY_COMPARE(focused(), dialog);
        details->setFreeDemo(false); // builds the page again under the dialog
        QTRY_VERIFY(!opener || !opener->isVisible());
        QVERIFY(f.nav->closeDialog(dialog));
        QTRY_COMPARE(nameOf(focused()), QStringLiteral("Reviews"));
        QVERIFY(details->isAncestorOf(focused()));
    }
};

KESTOVAR_TEST(KeyboardPlaceTest)
#include "keyboard_place_test.moc"
