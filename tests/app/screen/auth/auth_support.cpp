/*
 * Sets up the surroundings a phone sign-in screen needs for a test and takes them down again. The
 * constructor changes settings shared by the whole process (layout, screen size, theme) and gives
 * the fake backend default answers, which a test may replace before it opens a page. Pages then go
 * through the navigator without a transition and can be saved as pictures. The destructor puts the
 * shared settings back, so one fixture should end before the next begins.
 */
#include "auth_support.h"

#include "phone_grab_scope.h"
#include "test_helpers.h"

#include "app/context/app_layout.h"
#include "app/controller/app_theme_controller.h"
#include "app/theme/lms_theme.h"
#include "platform/state/controller_registry.h"
#include "platform/display/screen_scale.h"

#include <QTest>

PhoneAuthFixture::PhoneAuthFixture(QSize window, bool dark)
{
    setDesktopLayoutForTest(false);
    previousScreen = ScreenScale::instance().screenSize();
    ScreenScale::instance().setScreenSize(window);
    // Registered by the first fixture only; it is permanent, so later ones find it there.
    if (!ControllerRegistry::instance().isRegistered<AppThemeController>())
        ControllerRegistry::instance().put(new AppThemeController(false), ControllerRegistry::Lifetime::Permanent);
    LmsTheme::setActive(dark ? LmsTheme::dark() : LmsTheme::light());
    LmsTheme::applyTo(root.get(), dark ? LmsTheme::dark() : LmsTheme::light());
    root->resize(window);
    routePriming();
    // A complete profile: the signed-in root does not turn to the profile screen.
    backend.onJson("*", "/api/profile-get",
        envelope(200, Json { { "id", 7 }, { "name", "Asha Verma" }, { "mobile", "9876543210" }, { "father_name", "Ramesh" } }));
    backend.onJson("*", "/api/app-drawer-menus", envelope(200, Json::array()));
    backend.onJson("*", "/api/category-get-ac-package", envelope(200, Json::array()));
    backend.onJson("*", "/api/notification-unread-summary", envelope(200, Json::object()));
    backend.onJson("GET", "/api/app-signin-stats",
        envelope(200, Json { { "students", 12000 }, { "youtube", "3.2L" }, { "campuses", "8" } }));
}

PhoneAuthFixture::~PhoneAuthFixture()
{
    // A blank page pushes out the tested one while the phone settings still hold, and the short
    // wait runs its deferred deletion before they are put back.
    nav->replaceAll(new QWidget, QStringLiteral("end"), Navigator::Transition::None);
    QTest::qWait(1);
    LmsTheme::setActive(LmsTheme::light());
    ScreenScale::instance().setScreenSize(previousScreen);
    setDesktopLayoutForTest(true);
}

void PhoneAuthFixture::open(QWidget *page, const QString &name)
{
    nav->replaceAll(page, name, Navigator::Transition::None);
    QTest::qWait(30);
}

// True without a folder, so tests can call it in ordinary runs. False means the page never
// finished loading or the file could not be written.
bool PhoneAuthFixture::grab(const QString &name)
{
    const QString folder = grabFolder();
    if (folder.isEmpty())
        return true;
    if (!phoneLoadedForPicture(root.get()))
        return false;
    return root->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// An empty photo makes the profile count as unfinished in the code step.
Json PhoneAuthFixture::userRecord(const QString &photo, const QString &state)
{
    // Keys in another order than the stored one, secrets included.
    return Json { { "password", "hash" }, { "otp", "2468" }, { "id", 7 }, { "name", "Asha Verma" },
        { "slug", "asha" }, { "email", "asha@kestovar.test" }, { "mobile", "9876543210" },
        { "email_verified_at", nullptr }, { "email_is_verified", 0 }, { "show_password", "x" },
        { "remember_token", "r" }, { "fcm_token", nullptr }, { "profile", photo.toStdString() }, { "city", "Madurai" },
        { "state", state.toStdString() }, { "gender", "female" }, { "dob", "5-3-2004" }, { "app_version", "1.0" },
        { "status", "1" }, { "is_staff", 0 }, { "address", "12 Main St" }, { "pin_code", "625001" },
        { "created_at", "2026-01-01" }, { "updated_at", "2026-01-02" }, { "otp_verify", "1" },
        { "father_name", "Ramesh" } };
}
