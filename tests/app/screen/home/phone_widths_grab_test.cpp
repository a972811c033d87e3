// The phone screens a student reads first, opened in the 430 x 900 window and then resized to 320, 375
// and 430 wide, in both themes: no text a student must read is cut or drawn over another part, and
// nothing reaches past the window's sides. Pictures for a look by eye go to KESTOVAR_GRAB_DIR.

#include "home_support.h"
#include "layout_checks.h"

#include "app/controller/app_theme_controller.h"
#include "app/screen/auth/login.h"
#include "app/screen/home/home_screen.h"
#include "app/screen/paid_test_series_list/test_details_data_page.h"
#include "app/screen/profile/profile.h"
#include "app/theme/lms_theme.h"
#include "platform/state/controller_registry.h"
#include "platform/state/screen_scale.h"
#include "test_registry.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

const char kNotice[] = "The SBI PO 2026 live batch starts on 5 January.";
const char kLongCategory[] = "Teaching Eligibility Tests";
// The program's phone window as it opens.
const QSize kOpening(430, 900);

Json homeFeed()
{
    Json categories = Json::array();
    const char *titles[] = { "Banking Exams", "SSC Exams", "Railway Recruitment", kLongCategory,
        "E Books", "TNPSC Group 4", "Buy Books" };
    for (int i = 0; i < 7; ++i)
        categories.push_back(Json { { "id", i + 1 }, { "title", titles[i] } });
    return Json { { "banner", Json::array({ Json { { "image", "" } } }) }, { "home_page_category", categories },
        { "announcement", Json { { "name", kNotice } } } };
}

Json profileRecord()
{
    return Json { { "id", 7 }, { "name", "Asha Verma" }, { "mobile", "9876543210" }, { "email", "asha@kestovar.test" },
        { "father_name", "Ramesh Verma" }, { "dob", "5-3-2004" }, { "gender", "female" },
        { "address", "12 Gandhi Street, Anna Nagar, near the Government Higher Secondary School" },
        { "city", "Madurai" }, { "pin_code", "625001" }, { "state", "Tamil Nadu" } };
}

} // namespace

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

    static bool grab(QWidget *root, const QString &name)
    {
        const QString folder = grabFolder();
        if (folder.isEmpty())
            return true;
        return root->grab().save(folder + QStringLiteral("/widths_") + name + QStringLiteral(".png"));
    }

private slots:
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
        PhoneShellFixture f(kOpening);
        const QSize previousScreen = ScreenScale::instance().screenSize();
        LmsTheme::applyTo(f.root.get(), dark ? LmsTheme::dark() : LmsTheme::light());
        finishOrThrow(ControllerRegistry::instance().find<AppThemeController>()->setDarkMode(dark));
        f.root->show();
        f.backend.onJson("*", "/api/profile-get", envelope(200, profileRecord()));
        f.backend.onJson("*", "/api/home-page", envelope(200, homeFeed()));

        // Each screen opens in the program's phone window, which the student then resizes.
        QStringList found;
        auto atOpening = [&] {
            f.root->resize(kOpening);
            ScreenScale::instance().setScreenSize(kOpening);
        };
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
        QTRY_VERIFY(shownChild(home, QStringLiteral("homeCategoryGrid")));
        check(QStringLiteral("home"));

        atOpening();
        f.nav->replaceAll(new phone::Profile, QStringLiteral("Profile"), Navigator::Transition::None);
        QTRY_VERIFY(f.root->findChild<QLineEdit *>(QStringLiteral("profileName"))
            && !f.root->findChild<QLineEdit *>(QStringLiteral("profileName"))->text().isEmpty());
        check(QStringLiteral("profile"));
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

        ScreenScale::instance().setScreenSize(previousScreen);
        finishOrThrow(ControllerRegistry::instance().find<AppThemeController>()->setDarkMode(false));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

KESTOVAR_TEST(PhoneWidthsGrabTest)
#include "phone_widths_grab_test.moc"
