// Pictures of the phone test road for a look by eye (KESTOVAR_GRAB_DIR), light and dark at 375 x 812:
// the page before a test in both languages, the player with images, a review mark and low time, the
// palette sheet, the side panel at 1024 x 640, the submit sheet, the close dialog, the password sheet
// and the image preview.

#include "freetest_support.h"
#include "layout_checks.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/test_attempt_controller.h"
#include "app/screen/freetest/attend_test_free.h"
#include "app/screen/paid_test_series_list/question_content.h"
#include "app/screen/paid_test_series_list/test_details_data_page.h"
#include "app/screen/paid_test_series_list/test_password_gate.h"
#include "app/theme/lms_theme.h"
#include "app/widget/kit/spinner.h"
#include "platform/state/controller_registry.h"

#include <QLineEdit>
#include <QTest>

#include <algorithm>

namespace {

QString suffix(bool dark)
{
    return dark ? QStringLiteral("_dark") : QStringLiteral("_light");
}

// Dresses, settles and writes one picture, and returns false when any step fails, so each caller's
// QVERIFY stops the test at the picture that went wrong. The theme is applied to the root again
// here, which also reaches widgets such as sheets and dialogs that were opened after the page was
// built.
bool save(QWidget *root, const QString &name, bool dark)
{
    // Dressed as the program dresses its window, in the theme the test chose.
    LmsTheme::applyTo(root, dark ? LmsTheme::dark() : LmsTheme::light());
    // Once the question's pictures have come (or failed) and the page stands still.
    const bool imagesIn = QTest::qWaitFor([root] {
        // The images are looked up again on every poll, since a language switch or a jump may
        // replace them. Only visible images that are still loading hold the picture back: hidden
        // ones can't block it, and a page without images passes at once, because none_of over an
        // empty list is true.
        const QList<QuestionImage *> images = root->findChildren<QuestionImage *>();
        return std::none_of(images.cbegin(), images.cend(),
            [](const QuestionImage *image) { return image->isVisible() && image->state() == QuestionImage::State::loading; });
    });
    // The order matters: a picture that arrives late can change the layout, so settling starts
    // only when no image is loading.
    if (!imagesIn || !LayoutChecks::settleForPicture(root))
        return false;
    // For example, name "player_question" with dark set gives player_question_dark.png in the grab
    // folder. A file that can't be written makes save return false.
    return root->grab().save(grabFolder() + QLatin1Char('/') + name + suffix(dark) + QStringLiteral(".png"));
}

// Builds twelve questions, the first with pictures in the text and in an option, and routes the
// two picture files on the fixture's backend. The caller still has to route the returned list as
// the question reply, as answeredPlayer does.
Json pictureQuestions(FreeTestFixture &f)
{
    f.backend.on("GET", QStringLiteral("/img/wide.png"),
        FakeResponse::text(gradientPng(QSize(640, 300), QColor(0x2E3B8D), QColor(0xFACD12)), 200, "image/png"));
    f.backend.on("GET", QStringLiteral("/img/small.png"),
        FakeResponse::text(gradientPng(QSize(200, 120), QColor(0x16A34A), QColor(0xDCFCE7)), 200, "image/png"));
    // The questions need full addresses of the fake backend, so these are taken from it and not
    // written out as paths.
    const QString wide = f.backend.url(QStringLiteral("/img/wide.png"));
    const QString small = f.backend.url(QStringLiteral("/img/small.png"));
    Json list = Json::array();
    Json first = FreeTestFixture::question(1, QStringLiteral("Quantitative Aptitude"), QStringLiteral("b"), QStringLiteral("2"));
    first["question_english"] = (QStringLiteral("<p>The chart shows the sales of four months. In which month were the "
                                               "sales <b>highest</b>?</p><p><img src=\"")
        + wide + QStringLiteral("\" width=\"600\" style=\"border:1px\"></p><p>Choose the closest answer.</p>"))
                                    .toStdString();
    // The hindi field carries Tamil script, which is what the player shows after the language
    // toggle. This image tag has no width, unlike the English one with width 600, so both ways of
    // sizing the same 640 x 300 picture are seen.
    first["question_hindi"] = (QStringLiteral("<p>\u0BA8\u0BBE\u0BA9\u0BCD\u0B95\u0BC1 \u0BAE\u0BBE\u0BA4 "
                                              "\u0BB5\u0BBF\u0BB1\u0BCD\u0BAA\u0BA9\u0BC8 \u0BB5\u0BB0\u0BC8\u0BAA\u0B9F\u0BAE\u0BCD</p><p><img src=\"")
        + wide + QStringLiteral("\"></p>"))
                                  .toStdString();
    first["option_english_a"] = "January";
    first["option_english_b"] = (QStringLiteral("March <img src=\"") + small + QStringLiteral("\">")).toStdString();
    // Option C has markup and a colour but no text or image, to show how an option with nothing to
    // read is drawn.
    first["option_english_c"] = "<p><span style=\"color:#f00\"></span></p>";
    first["option_english_d"] = "December";
    list.push_back(first);
    // Ids 3, 6, 9 and 12 get Reasoning and the others Quantitative Aptitude, so with the first
    // question the subjects split 4 to 8 and alternate through the list.
    for (int i = 2; i <= 12; ++i)
        list.push_back(FreeTestFixture::question(
            i, i % 3 == 0 ? QStringLiteral("Reasoning") : QStringLiteral("Quantitative Aptitude")));
    return list;
}

// Opens a player whose questions are in mixed states, so that the palette and the submit sheet
// have something to show. The questions are routed before the player opens, because openPlayer
// waits for them to load.
AttendTestFree *answeredPlayer(FreeTestFixture &f, int duration = 10)
{
    f.routeQuestions(pictureQuestions(f));
    AttendTestFree *player = f.openPlayer(61, duration, QStringLiteral("0.25"), 2);
    // The lookup result is dereferenced without a check, so it has to stay after openPlayer, once
    // the attempt is running.
    TestQuestionController &c = *find<TestQuestionController>();
    for (qint64 id : { 2, 4, 5 })
        c.submitAnswer(id, QStringLiteral("a"));
    // Question 7 is marked without an answer. It is the one the low time picture jumps to later,
    // with index 6, so changing this list changes that picture.
    for (qint64 id : { 1, 7 })
        c.toggleMarkForReview(id);
    c.markAsVisited(8);
    // This goes through the player's own tap handler, unlike the answers above, which are handed
    // to the controller directly.
    player->_onOptionTap(QStringLiteral("B"));
    return player;
}

} // namespace

// Each slot runs its scenes once per theme with a new fixture for each pass. The checks only prove
// that a picture could be taken and written; how it looks is left to the eye.
class FreeTestGrabTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // QSKIP in init skips the slot that was about to run, so an ordinary test run without the
        // folder opens no pages and writes no files.
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
    }

    void pageBeforeTheTest()
    {
        for (const bool dark : { false, true }) {
            FreeTestFixture f;
            // The theme is set after the fixture is built and before the page is. The previous
            // pass's fixture puts the light theme back when it is destroyed, so the choice has to
            // be made anew in each pass.
            LmsTheme::setActive(dark ? LmsTheme::dark() : LmsTheme::light());
            // The description brings its own red text colour on purpose: the page strips inline
            // colours, and the dark picture shows whether the text stays readable.
            auto *page = new TestDetailsDataPage(61, 30, 1.0, QStringLiteral("0.25"), QStringLiteral("Full Mock Test 1"),
                QStringLiteral("<p style=\"color:#c00\">A full-length mock in English and "
                               "\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD. Read each question <b>carefully</b>.</p>"
                               "<ul><li>10 questions, 30 minutes</li><li>A quarter mark off for a wrong answer</li></ul>"),
                10, 10, 7, QStringLiteral("SBI PO Mock Series 2026"), QStringLiteral("2 of 3 left"), 1284);
            f.show(page, QStringLiteral("TestDetailsDataPage"));
            QVERIFY(save(f.root.get(), QStringLiteral("prestart_english"), dark));
            page->setLanguageIndex(1);
            QVERIFY(save(f.root.get(), QStringLiteral("prestart_tamil"), dark));
        }
    }

    void player()
    {
        for (const bool dark : { false, true }) {
            FreeTestFixture f;
            LmsTheme::setActive(dark ? LmsTheme::dark() : LmsTheme::light());
            AttendTestFree *player = answeredPlayer(f);
            f.advanceSeconds(3);
            QVERIFY(save(f.root.get(), QStringLiteral("player_question"), dark));
            player->_toggleLanguage();
            QVERIFY(save(f.root.get(), QStringLiteral("player_tamil"), dark));
            // Back to English, so the pictures that follow don't depend on the Tamil one.
            player->_toggleLanguage();
            // Low time on a marked question further down.
            f.clock.setNow(f.clock.now().addSecs(600 - 250));
            // The jump is 600 - 250 = 350 s. With the 3 s before it and this 1 s, 354 s of the ten
            // minutes are used and 246 s remain. The extra second lets the player's timer tick, so
            // that the new time is drawn.
            f.advanceSeconds(1);
            player->_jumpTo(6);
            QVERIFY(save(f.root.get(), QStringLiteral("player_marked_low_time"), dark));
            player->_openPalette();
            QVERIFY(save(f.root.get(), QStringLiteral("palette_sheet"), dark));
            // Each sheet is closed and given 50 ms to go before the next one opens, or both could
            // end up in one picture.
            f.nav->back();
            QTest::qWait(50);
            player->showSubmitBottomSheet();
            QVERIFY(save(f.root.get(), QStringLiteral("submit_sheet"), dark));
            f.nav->back();
            QTest::qWait(50);
            player->_confirmCloseTest();
            QVERIFY(save(f.root.get(), QStringLiteral("close_dialog"), dark));
            QVERIFY(f.clickText(QStringLiteral("Continue test")));
            // The first question is the one with pictures, and the preview needs one of them to
            // click.
            player->_jumpTo(0);
            QTest::qWait(300);
            auto *image = f.root->findChild<QuestionImage *>();
            QVERIFY(image);
            QTRY_COMPARE(image->state(), QuestionImage::State::shown);
            image->click();
            // The preview decodes its own, larger picture: its spinner goes once that is in.
            QTRY_VERIFY([&] {
                // The view and its spinner are looked up on each retry, and a missing one counts
                // as not ready. isHidden asks about the spinner itself, while isVisible would also
                // be false when only a parent is off screen.
                const auto *zoom = f.root->findChild<ImageZoomView *>();
                const auto *spinner = zoom ? zoom->findChild<Spinner *>() : nullptr;
                return spinner && spinner->isHidden();
            }());
            QVERIFY(save(f.root.get(), QStringLiteral("zoom_preview"), dark));
        }
    }

    void sidePanelAndEmpty()
    {
        for (const bool dark : { false, true }) {
            {
                // The inner block ends this fixture before the phone-sized one starts. Both set
                // the same global clock, screen size and theme, so a wide fixture that lived on
                // would get in the way of the second.
                FreeTestFixture f(QSize(1024, 640));
                LmsTheme::setActive(dark ? LmsTheme::dark() : LmsTheme::light());
                answeredPlayer(f);
                QVERIFY(save(f.root.get(), QStringLiteral("player_side_panel"), dark));
            }
            FreeTestFixture f;
            LmsTheme::setActive(dark ? LmsTheme::dark() : LmsTheme::light());
            f.routeQuestions(Json::array());
            f.openPlayer(62, 10);
            QVERIFY(save(f.root.get(), QStringLiteral("player_empty"), dark));
        }
    }

    void passwordSheet()
    {
        for (const bool dark : { false, true }) {
            FreeTestFixture f;
            LmsTheme::setActive(dark ? LmsTheme::dark() : LmsTheme::light());
            f.show(new TestDetailsDataPage(61, 30, 1.0, QStringLiteral("0.25"), QStringLiteral("Protected Weekend Mock"),
                       std::nullopt, 10, 20, 7, QStringLiteral("SBI PO Mock Series 2026"), QString()),
                QStringLiteral("TestDetailsDataPage"));
            // The sheet is only photographed: the callback is empty, and the typed password is
            // never sent, so no verification route is needed.
            TestPasswordGate::openIfAllowed([] {}, true, 61, QStringLiteral("Protected Weekend Mock"));
            QTRY_VERIFY(f.root->findChild<_TestPasswordSheet *>());
            QTest::keyClicks(f.root->findChild<_TestPasswordSheet *>()->field(), QStringLiteral("KESTO"));
            QVERIFY(save(f.root.get(), QStringLiteral("password_sheet"), dark));
        }
    }
};

KESTOVAR_TEST(FreeTestGrabTest)
#include "freetest_grab_test.moc"
