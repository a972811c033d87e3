// The phone screens a student reads first, opened in the 430 x 900 window and then resized to 320, 375
// and 430 wide, in both themes: no text a student must read is cut or drawn over another part, and
// nothing reaches past the window's sides. Pictures for a look by eye go to KESTOVAR_GRAB_DIR.

#include "home_support.h"
#include "layout_checks.h"

#include "app/controller/app_theme_controller.h"
#include "app/screen/auth/auth_profile/auth_profile.h"
#include "app/screen/auth/auth_widgets.h"
#include "app/screen/auth/createpassword.h"
#include "app/screen/auth/login.h"
#include "app/screen/auth/register.h"
#include "app/screen/auth/verifyotp.h"
#include "app/screen/home/drawer_page.h"
#include "app/screen/home/home_popup.h"
#include "app/screen/home/home_screen.h"
#include "app/screen/paid_test_series_list/test_details_data_page.h"
#include "app/screen/profile/profile.h"
#include "app/theme/app_fonts.h"
#include "app/theme/lms_theme.h"
#include "platform/state/controller_registry.h"
#include "platform/display/screen_scale.h"
#include "test_registry.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace {

// The feed's announcement and the list of texts allowed to be cut both read this constant, so a
// new wording stays excused by the cut check without a second edit.
const char kNotice[] = "The SBI PO 2026 live batch starts on 5 January.";
const char kLongCategory[] = "Teaching Eligibility Tests";
// The program's phone window as it opens.
const QSize kOpening(430, 900);

Json homeFeed()
{
    Json categories = Json::array();
    const char *titles[] = { "Banking Exams", "SSC Exams", "Railway Recruitment", kLongCategory,
        "E Books", "TNPSC Group 4", "Buy Books" };
    // The bound is the length of titles written by hand, so a title added or removed needs it
    // changed too; the ids run from 1 to 7.
    for (int i = 0; i < 7; ++i)
        categories.push_back(Json { { "id", i + 1 }, { "title", titles[i] } });
    return Json { { "banner", Json::array({ Json { { "image", "" } } }) }, { "home_page_category", categories },
        { "announcement", Json { { "name", kNotice } } } };
}

Json withPopup(Json feed)
{
    feed["home_popup"] = Json { { "image", "assets/popup.png" }, { "link_type", "external" }, { "link_id", 0 },
        { "link_url", "https://x.test/offer" } };
    return feed;
}

// Both tests answer the profile request with this record, and the second compares against its name
// and PIN code, so a value changed here must be changed there as well.
Json profileRecord()
{
    return Json { { "id", 7 }, { "name", "Asha Verma" }, { "mobile", "9876543210" }, { "email", "asha@kestovar.test" },
        { "father_name", "Ramesh Verma" }, { "dob", "5-3-2004" }, { "gender", "female" },
        { "address", "12 Gandhi Street, Anna Nagar, near the Government Higher Secondary School" },
        { "city", "Madurai" }, { "pin_code", "625001" }, { "state", "Tamil Nadu" } };
}

} // namespace

// The first test opens pages at 430 x 900, narrows the window and gathers layout findings into one
// list that is asserted at the end, so one run reports several screens together. The second checks
// state instead of geometry: it fills pages in, narrows the window to 320 and reads the values
// back from the rebuilt controls.
class PhoneWidthsGrabTest : public QObject
{
    Q_OBJECT
private:
    // The window's findings for one screen: cut texts, texts over other parts, parts past the sides.
    static QStringList findings(const QWidget *root)
    {
        // The notice strip shows one line and opens the whole text on a tap; a category tile cuts its
        // title after two lines (the tile's name reads it whole).
        QStringList found = LayoutChecks::cutTexts(root, { QString::fromLatin1(kNotice), QString::fromLatin1(kLongCategory) });
        found += LayoutChecks::overlappingTexts(root);
        found += LayoutChecks::partsPastSides(root);
        return found;
    }

    // Without a picture folder there is nothing to write and the answer is true, so the caller's
    // QVERIFY passes. With one, the answer is whether the PNG was written: the login page at 320
    // dark goes to widths_login_320_dark.png.
    static bool grab(QWidget *root, const QString &name)
    {
        const QString folder = grabFolder();
        if (folder.isEmpty())
            return true;
        return root->grab().save(folder + QStringLiteral("/widths_") + name + QStringLiteral(".png"));
    }

private slots:
    // The program's own fonts: a caption that fits in a fallback font can be cut in Poppins.
    void initTestCase() { AppFonts::load(); }

    // Three sizes by two themes give six rows, 320_light to 430_dark. The last size equals the
    // opening one, so those rows check the pages without a change of width.
    void screensReadInFull_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("dark");
        for (const QSize window : { QSize(320, 640), QSize(375, 812), QSize(430, 900) }) {
            for (const bool dark : { false, true }) {
                const QByteArray name = QByteArray::number(window.width()) + (dark ? "_dark" : "_light");
                QTest::newRow(name.constData()) << window << dark;
            }
        }
    }
    void screensReadInFull()
    {
        QFETCH(QSize, window);
        QFETCH(bool, dark);
        const QString suffix = QString::number(window.width()) + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"));
        // Online, as the program's sample run is: the home shows no offline strip.
        qputenv("KESTOVAR_CONNECTIVITY_HOST", "localhost");
        PhoneShellFixture f(kOpening);
        // ScreenScale is one shared instance that outlives the fixture, so its size is noted
        // before the stages change it.
        const QSize previousScreen = ScreenScale::instance().screenSize();
        LmsTheme::applyTo(f.root.get(), dark ? LmsTheme::dark() : LmsTheme::light());
        finishOrThrow(ControllerRegistry::instance().find<AppThemeController>()->setDarkMode(dark));
        f.root->show();
        f.backend.onJson("*", "/api/profile-get", envelope(200, profileRecord()));
        f.backend.onJson("*", "/api/home-page", envelope(200, homeFeed()));

        // Each screen opens in the program's phone window, which the student then resizes.
        QStringList found;
        // Needed before each stage, because check() leaves the window at the row's width. The
        // window and the scale are set as a pair; with one of them left behind, a page would be
        // built for a size it isn't shown at.
        auto atOpening = [&] {
            f.root->resize(kOpening);
            ScreenScale::instance().setScreenSize(kOpening);
        };
        // Expects a page already opened at the opening size. It waits for that page to be shown,
        // narrows, waits again, then measures and takes the picture. A QVERIFY failing in here
        // returns from the lambda, not from the test function.
        auto check = [&](const QString &screen) {
            QVERIFY(waitUntilShown(f.root.get()));
            f.root->resize(window);
            ScreenScale::instance().setScreenSize(window);
            QVERIFY(waitUntilShown(f.root.get()));
            for (const QString &line : findings(f.root.get()))
                found << screen + QStringLiteral(": ") + line;
            QVERIFY(grab(f.root.get(), screen + QLatin1Char('_') + suffix));
        };

        atOpening();
        f.nav->replaceAll(new Login, QStringLiteral("Login"), Navigator::Transition::None);
        check(QStringLiteral("login"));

        atOpening();
        auto *home = new HomeScreen;
        f.nav->replaceAll(home, QStringLiteral("HomeScreen"), Navigator::Transition::None);
        // The category tiles come from the feed's reply; measuring before the grid is there would
        // check the page without them.
        QTRY_VERIFY(shownChild(home, QStringLiteral("homeCategoryGrid")));
        check(QStringLiteral("home"));

        atOpening();
        f.nav->replaceAll(new phone::Profile, QStringLiteral("Profile"), Navigator::Transition::None);
        // The field may exist before the reply has filled it, so its text is awaited too. It is
        // looked up anew on each try instead of being kept in a pointer.
        QTRY_VERIFY(f.root->findChild<QLineEdit *>(QStringLiteral("profileName"))
            && !f.root->findChild<QLineEdit *>(QStringLiteral("profileName"))->text().isEmpty());
        check(QStringLiteral("profile"));
        // The form scrolls, so its lower end is measured separately, at the width check() has just
        // left. These findings get a prefix of their own to tell them from the top of the form.
        if (auto *scroll = f.nav->currentPage()->findChild<QScrollArea *>()) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QVERIFY(waitUntilShown(f.root.get()));
            for (const QString &line : findings(f.root.get()))
                found << QStringLiteral("profile_address: ") + line;
            QVERIFY(grab(f.root.get(), QStringLiteral("profile_address_") + suffix));
        }

        atOpening();
        f.nav->replaceAll(new TestDetailsDataPage(41, 60, 2, QStringLiteral("0.25"),
                              QStringLiteral("SBI PO Prelims Full Mock 12"), std::nullopt, 100, 200, 9,
                              QStringLiteral("SBI PO 2026 Mock Series"), QStringLiteral("3 of 3 attempts left"), 1250),
            QStringLiteral("TestDetailsDataPage"), Navigator::Transition::None);
        check(QStringLiteral("test_details"));
        atOpening();
        f.nav->replaceAll(new TestDetailsDataPage(42, 0, 1, QStringLiteral("0"), QStringLiteral("Practice set"),
                              std::nullopt, 20, 20, 9, QString(), QStringLiteral("Unlimited attempts")),
            QStringLiteral("TestDetailsDataPage"), Navigator::Transition::None);
        check(QStringLiteral("test_details_unlimited"));

        // The sign-up, code and reset pages, built in the opening window like the sign-in page.
        const QList<std::pair<QString, std::function<QWidget *()>>> authPages {
            { QStringLiteral("register"), [] { return new Register; } },
            { QStringLiteral("verify_otp"), [] { return new VerifyOtp(QStringLiteral("9876543210")); } },
            { QStringLiteral("create_password"), [] { return new CreatePassword; } },
            { QStringLiteral("forgot_password"), [] { return new ForgotPassword; } },
            { QStringLiteral("complete_profile"), [] { return new AuthProfile; } },
        };
        // Narrowed, each is laid out as one opened at that width: its fields and buttons take the same
        // heights (built once at the opening width they keep that width's sizes).
        auto heights = [](const QWidget *page) {
            QList<int> found;
            for (const QWidget *part : page->findChildren<QWidget *>()) {
                if (part->isVisible()
                    && (qobject_cast<const AuthTextField *>(part) || qobject_cast<const AuthPrimaryButton *>(part)
                        || qobject_cast<const QLineEdit *>(part)))
                    found << part->height();
            }
            return found;
        };
        // make is called twice per page: first for a reference built at the row's size, then for
        // the page under test, built at the opening size and narrowed by check(). Without the
        // reference, sizes kept from the wide build would go unnoticed.
        for (const auto &[name, make] : authPages) {
            f.root->resize(window);
            ScreenScale::instance().setScreenSize(window);
            f.nav->replaceAll(make(), name, Navigator::Transition::None);
            QTest::qWait(300);
            const QList<int> opened = heights(f.nav->currentPage());
            atOpening();
            f.nav->replaceAll(make(), name, Navigator::Transition::None);
            check(name);
            const QList<int> narrowed = heights(f.nav->currentPage());
            // Lists of different length are unequal too, so a part lost or gained by the narrowing
            // is reported. With heights 48 48 kept from the wide build against 44 44, the line
            // names both lists.
            if (narrowed != opened) {
                QStringList a, b;
                for (int h : narrowed)
                    a << QString::number(h);
                for (int h : opened)
                    b << QString::number(h);
                found << name + QStringLiteral(": resized, parts of heights ") + a.join(QLatin1Char(' '))
                        + QStringLiteral("; opened at this width ") + b.join(QLatin1Char(' '));
            }
        }

        // The shell's top bar and bottom bar, then the drawer opened over it.
        atOpening();
        Dashborad *shell = f.openShell();
        QTRY_VERIFY(shownChild(shell, QStringLiteral("homeCategoryGrid")));
        check(QStringLiteral("shell"));
        atOpening();
        QTest::qWait(100);
        shell->openDrawer();
        QTRY_VERIFY(shell->drawer());
        check(QStringLiteral("drawer"));
        shell->closeDrawer();

        // The home's pop-up, opened in the opening window, lies inside the narrowed one.
        atOpening();
        // The same path gets a new answer here, after the other stages: set earlier, the pop-up
        // would have come up over the home and the shell as well.
        f.backend.onJson("*", "/api/home-page", envelope(200, withPopup(homeFeed())));
        f.nav->replaceAll(new HomeScreen, QStringLiteral("HomeScreen"), Navigator::Transition::None);
        QTRY_VERIFY(f.root->findChild<HomePopupDialog *>());
        check(QStringLiteral("home_popup"));
        auto *popup = f.root->findChild<HomePopupDialog *>();
        // The pop-up's corner is translated into the window's coordinates before the comparison.
        // In a 320 wide window, x 20 with a width of 280 ends at 299 and fits, while a width of
        // 310 ends at 329 and is reported.
        const QRect inWindow(popup->mapTo(f.root.get(), QPoint()), popup->size());
        if (!f.root->rect().contains(inWindow))
            found << QStringLiteral("home_popup: the pop-up spans %1,%2 %3x%4 of %5 wide")
                         .arg(inWindow.x())
                         .arg(inWindow.y())
                         .arg(inWindow.width())
                         .arg(inWindow.height())
                         .arg(f.root->width());
        f.nav->back();

        // The scale and the light mode are put back before the final QVERIFY2, because a failing
        // one leaves the function and the row's values would stay in these shared objects.
        ScreenScale::instance().setScreenSize(previousScreen);
        finishOrThrow(ControllerRegistry::instance().find<AppThemeController>()->setDarkMode(false));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // A page laid out again for a narrower window keeps what the student put in: typed texts, an error,
    // a password shown by its eye and the focus on the sign-up page; the entries, the chosen gender and
    // the address on the profile form; the typed code and the running countdown on the code page.
    void pagesKeepWhatWasTypedWhenTheWindowNarrows()
    {
        PhoneShellFixture f(kOpening);
        const QSize previousScreen = ScreenScale::instance().screenSize();
        f.backend.onJson("*", "/api/profile-get", envelope(200, profileRecord()));
        f.root->show();
        f.root->activateWindow();
        // A widget reports focus only in the active window, so the focus checks below would fail
        // without this.
        QVERIFY(QTest::qWaitForWindowActive(f.root.get()));
        // Also used to go back to the opening size, so that each page is built wide and the next
        // narrowing is a real change of width.
        auto narrow = [&](const QSize &size) {
            f.root->resize(size);
            ScreenScale::instance().setScreenSize(size);
        };
        narrow(kOpening);

        auto *signUp = new Register;
        f.nav->replaceAll(signUp, QStringLiteral("Register"), Navigator::Transition::None);
        QTest::qWait(100);
        // A QPointer turns null when the field is deleted, so the later comparison can't be misled
        // by a new field at the old address.
        QPointer<AuthTextField> builtName = signUp->nameField();
        signUp->nameField()->setText(QStringLiteral("Asha Verma"));
        signUp->passwordField()->setText(QStringLiteral("secret-pass"));
        signUp->passwordField()->findChild<AuthEyeButton *>()->click();
        signUp->emailField()->setText(QStringLiteral("asha@"));
        signUp->emailField()->setErrorText(QStringLiteral("Enter a valid email"));
        signUp->mobileField()->setText(QStringLiteral("98765"));
        signUp->mobileField()->controller()->setFocus();
        QTRY_VERIFY(signUp->mobileField()->controller()->hasFocus());
        narrow(QSize(320, 640));
        // The page has rebuilt once another name field is returned. The fields are fetched from
        // signUp afresh from here on, since pointers from before would lead to the old ones.
        QTRY_VERIFY(signUp->nameField() != builtName);
        QCOMPARE(signUp->nameField()->text(), QStringLiteral("Asha Verma"));
        QCOMPARE(signUp->passwordField()->text(), QStringLiteral("secret-pass"));
        QCOMPARE(signUp->passwordField()->controller()->echoMode(), QLineEdit::Normal);
        QVERIFY(signUp->passwordField()->findChild<AuthEyeButton *>()->shown());
        QCOMPARE(signUp->emailField()->text(), QStringLiteral("asha@"));
        QCOMPARE(signUp->emailField()->errorText(), std::optional<QString>(QStringLiteral("Enter a valid email")));
        // Showing one password mustn't show the other: this field's eye was never clicked, so it
        // stays masked.
        QCOMPARE(signUp->confirmField()->controller()->echoMode(), QLineEdit::Password);
        QTRY_VERIFY(signUp->mobileField()->controller()->hasFocus());
        QCOMPARE(signUp->mobileField()->text(), QStringLiteral("98765"));

        narrow(kOpening);
        auto *form = new AuthProfile;
        f.nav->replaceAll(form, QStringLiteral("AuthProfile"), Navigator::Transition::None);
        auto field = [form](const char *name) { return form->findChild<QLineEdit *>(QString::fromLatin1(name)); };
        QTRY_VERIFY(field("profileName") && field("profileName")->text() == QStringLiteral("Asha Verma"));
        QPointer<QLineEdit> builtField = field("profileName");
        // The entries differ from the record (another name, Others for female, another address),
        // so a form refilled from the record instead of from the student's input would fail below.
        field("profileName")->setText(QStringLiteral("Asha R. Verma"));
        form->findChild<QAbstractButton *>(QStringLiteral("genderOthers"))->click();
        form->findChild<QPlainTextEdit *>(QStringLiteral("profileAddress"))
            ->setPlainText(QStringLiteral("4 Lake Road"));
        // Filling the form may have caused lookups already, so the count is taken as it stands and
        // compared after the rebuild; it needn't be zero.
        const int lookups = int(f.backend.requestsTo(QStringLiteral("/api/pincode-lookup")).size());
        narrow(QSize(320, 640));
        QTRY_VERIFY(field("profileName") && field("profileName") != builtField);
        QCOMPARE(field("profileName")->text(), QStringLiteral("Asha R. Verma"));
        QCOMPARE(field("profilePinCode")->text(), QStringLiteral("625001"));
        QCOMPARE(form->findChild<QPlainTextEdit *>(QStringLiteral("profileAddress"))->toPlainText(),
            QStringLiteral("4 Lake Road"));
        QCOMPARE(form->selectedGender(), QStringLiteral("Others"));
        QVERIFY(form->findChild<QAbstractButton *>(QStringLiteral("genderOthers"))->isChecked());
        QVERIFY(!form->findChild<QAbstractButton *>(QStringLiteral("genderFemale"))->isChecked());
        // The PIN code put back is no new entry: nothing is looked up.
        QTest::qWait(50);
        QCOMPARE(int(f.backend.requestsTo(QStringLiteral("/api/pincode-lookup")).size()), lookups);

        narrow(kOpening);
        auto *code = new VerifyOtp(QStringLiteral("9876543210"));
        f.nav->replaceAll(code, QStringLiteral("VerifyOtp"), Navigator::Transition::None);
        QTest::qWait(50);
        QPointer<AuthOtpBody> builtBody = code->body();
        code->codeController()->setText(QStringLiteral("12"));
        // Five seconds of the fixture's time leave 55 of the 60 the countdown starts with.
        f.advance(5000);
        QCOMPARE(code->secondsLeft(), 55);
        narrow(QSize(320, 640));
        QTRY_VERIFY(code->body() != builtBody);
        QCOMPARE(code->codeController()->text(), QStringLiteral("12"));
        // The new body must pick up the page's countdown where it stood; a restarted one would be
        // back at the full time.
        QVERIFY(code->body()->resendTexts().join(QLatin1Char(' ')).contains(QStringLiteral("0:55")));
        f.advance(1000);
        // One second later the text has moved on, which shows that the countdown drives the new
        // body and wasn't just copied into it once.
        QVERIFY(code->body()->resendTexts().join(QLatin1Char(' ')).contains(QStringLiteral("0:54")));

        ScreenScale::instance().setScreenSize(previousScreen);
    }
};

KESTOVAR_TEST(PhoneWidthsGrabTest)
#include "phone_widths_grab_test.moc"
