// The phone profile screen against the recording fake: the father's-name block on leaving, the
// e-mail badge rule, the save's required marks and the eleven parts in order after the photo, an
// unknown gender sent unchanged, and its picture.

#include "auth_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/screen/auth/auth_profile/auth_profile.h"
#include "app/screen/profile/profile.h"
#include "platform/pickers/fake_pickers.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"

#include <QAccessible>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

namespace {

// Drives the phone profile page through its widgets and compares what it shows, what it sends and
// which route it leads to. A test shapes a stored record, and the host answers the profile load
// with it before the page exists, so the page fills its form from that reply. Fields are then
// found by object name, edited or pressed, and a save is run to its end before the recorded
// requests are read. Replies arrive through the event loop, so the order is register, open, wait,
// act, and results that come later are polled.
Json record(const Json &overrides = Json::object())
{
    // The default is a complete record that a save accepts, so a test overrides just the value it
    // is about. Dates are day-month-year without leading zeros: 5-3-2004 is 5 March 2004.
    Json profile { { "id", 7 }, { "name", "Asha Verma" }, { "email", "asha@kestovar.test" }, { "mobile", "9876543210" },
        { "email_is_verified", false }, { "email_verified_at", nullptr }, { "gender", "female" }, { "dob", "5-3-2004" },
        { "state", "Tamil Nadu" }, { "city", "Madurai" }, { "pin_code", "625001" }, { "address", "12 Main St" },
        { "father_name", "Ramesh" } };
    // An override replaces the value under its key or adds the key; the other defaults stay as
    // they are.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        profile[it.key()] = it.value();
    return profile;
}

// The names of a multipart body's parts, in order.
QStringList partNames(const RecordedRequest &request)
{
    QStringList names;
    // The capture runs up to the next quote, so name="dob" gives dob. The pattern would also match
    // inside filename="...", so a body with a file part would list the file's name too.
    static const QRegularExpression name(QString::fromLatin1("name=\x22([^\x22]+)\x22"));
    auto it = name.globalMatch(QString::fromUtf8(request.body));
    while (it.hasNext())
        names << it.next().captured(1);
    return names;
}

// Ties one record to a signed-in shell. The open() below takes no arguments and hides the base
// fixture's open(page, name), so a test that needs the base one must call it by its qualified
// name.
struct ProfileHost : PhoneAuthFixture {
    explicit ProfileHost(const Json &profile, bool dark = false)
        : PhoneAuthFixture(QSize(375, 812), dark)
    {
        storeToken(QStringLiteral("tok-7"));
        // The token and this reply are set before any page is built, because the page's own load
        // is what fills the form.
        backend.onJson("*", "/api/profile-get", envelope(200, profile));
        // A plain page lies beneath the profile so that leaving has somewhere to go; tests compare
        // this route name letter for letter.
        show(new QWidget, QStringLiteral("Dashborad"));
    }
    phone::Profile *open()
    {
        auto *screen = new phone::Profile;
        show(screen, QStringLiteral("Profile"));
        // Until the record fills the form.
        QElapsedTimer timer;
        timer.start();
        // A name that is no longer empty is the sign that the record has arrived. A record with an
        // empty name would therefore use up the whole wait.
        auto filled = [screen] {
            auto *name = screen->findChild<QLineEdit *>(QStringLiteral("profileName"));
            return name && !name->text().isEmpty();
        };
        // Waiting in 10 ms turns keeps the event loop running so the reply can be delivered. After
        // 5 seconds the page is returned even if it is unfilled, and the caller's own checks must
        // notice.
        while (!filled() && timer.elapsed() < 5000)
            QTest::qWait(10);
        // The form is shown on the next turn of the event loop.
        QTest::qWait(50);
        return screen;
    }
    QLineEdit *edit(phone::Profile *screen, const char *name) const
    {
        return screen->findChild<QLineEdit *>(QString::fromLatin1(name));
    }
};

} // namespace

// Qt Test runs the private slots; one ending in _data only supplies rows to its namesake. A host
// is built inside each test and row, so no page or reply carries over from one to the next.
class ProfileScreenTest : public QObject
{
    Q_OBJECT

private slots:
    // Both rows are non-empty text, so a plain test for emptiness would let them through: the word
    // null and a run of blanks must count as missing too.
    void missingFatherNameBlocksLeaving_data()
    {
        QTest::addColumn<QString>("father");
        QTest::newRow("text null") << "null";
        QTest::newRow("blank") << "   ";
    }
    void missingFatherNameBlocksLeaving()
    {
        QFETCH(QString, father);
        ProfileHost f(record(Json { { "father_name", father.toStdString() } }));
        f.backend.onJson("POST", "/api/profile-update", envelope(200, Json::object(), QStringLiteral("Saved")));
        phone::Profile *screen = f.open();
        QVERIFY(screen->leavingBlocked());
        QVERIFY(!f.nav->back());
        QVERIFY(f.waitForNotice(QStringLiteral("Please enter Father's Name to continue")));
        QCOMPARE(f.route(), QStringLiteral("Profile"));
        // Typing a name unblocks nothing until a save succeeds.
        f.edit(screen, "profileFatherName")->setText(QStringLiteral("Ramesh"));
        // The text is already valid here, so a page still blocked shows that the rule follows the
        // saved record and not the field.
        QVERIFY(screen->leavingBlocked());
        // A load from here on brings the default record, whose father's name is Ramesh; the
        // earlier reply would bring the missing name back.
        f.backend.onJson("*", "/api/profile-get", envelope(200, record()));
        finishOrThrow(screen->fetchUpdateProfile());
        QTRY_COMPARE(f.route(), QStringLiteral("Dashborad"));
        // Depth 1 shows that the profile was taken off the stack, not covered by a second page.
        QCOMPARE(f.nav->depth(), 1);
    }

    // The date of birth, on the profile and on the sign-up profile, opens its picker by mouse, by
    // Space or Enter on the field, and by a reader pressing the picker button beside it; a reader
    // still reads the date from the field.
    void dateOfBirthOpensItsPickerEveryWay_data()
    {
        QTest::addColumn<bool>("signUp");
        QTest::addColumn<QString>("way");
        // Two pages times four ways gives eight rows, named like "sign-up press".
        for (const bool signUp : { false, true }) {
            for (const char *way : { "click", "space", "enter", "press" })
                QTest::addRow("%s %s", signUp ? "sign-up" : "profile", way) << signUp << QString::fromLatin1(way);
        }
    }
    void dateOfBirthOpensItsPickerEveryWay()
    {
        QFETCH(bool, signUp);
        QFETCH(QString, way);
        ProfileHost f(record());
        QWidget *screen = nullptr;
        if (signUp) {
            screen = new AuthProfile;
            // The qualified call reaches the base version, which shows a given page; the host's
            // own open() would build the phone profile.
            f.PhoneAuthFixture::open(screen, QStringLiteral("AuthProfile"));
        } else {
            screen = f.open();
        }
        auto *dob = screen->findChild<QLineEdit *>(QStringLiteral("profileDob"));
        QVERIFY(dob);
        // The picker answers with a year other than the record's 2004, so 5-3-2001 in the field
        // can only have come from the picker.
        FakeDatePicker picker(QDate(2001, 3, 5));
        if (way == QLatin1String("click")) {
            QTest::mouseClick(dob, Qt::LeftButton);
        } else if (way == QLatin1String("press")) {
            auto *button = screen->findChild<QWidget *>(QStringLiteral("profileDobPicker"));
            QVERIFY(button);
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
            QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Choose date of birth"));
            QCOMPARE(accessible->role(), QAccessible::Button);
            QVERIFY(accessible->actionInterface());
            // The press goes through the accessibility interface, as a screen reader would do it,
            // so it also covers a button that answers the mouse but offers no action.
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        } else {
            dob->setFocus();
            QTest::keyClick(dob, way == QLatin1String("space") ? Qt::Key_Space : Qt::Key_Return);
        }
        QTRY_COMPARE(dob->text(), QStringLiteral("5-3-2001"));
        // Exactly one request shows that focus and click, or focus and key, do not each open a
        // picker.
        QCOMPARE(picker.requests.size(), 1);
        QCOMPARE(QAccessible::queryAccessibleInterface(dob)->text(QAccessible::Value), QStringLiteral("5-3-2001"));
    }

    // A load while a record is held shows the spinner too; the form waits beneath it, as typed.
    void aLoadWithARecordShowsTheSpinner()
    {
        ProfileHost f(record());
        auto *user = ControllerRegistry::instance().find<UserController>();
        const ::Profile held = ::Profile::fromJson(record());
        // The record and the loading flag are set before the page is created, so it starts in the
        // state under test. ::Profile is the model; phone::Profile is the page.
        user->userProfile.update([&held](std::optional<::Profile> &value) { value = held; });
        user->isLoading = true;
        auto *screen = new phone::Profile;
        f.show(screen, QStringLiteral("Profile"));
        QWidget *spinner = nullptr;
        // The lookup is repeated on every try, since the spinner may not exist yet on the first
        // one.
        QTRY_VERIFY((spinner = screen->findChild<QWidget *>(QStringLiteral("profileLoading"))) && spinner->isVisible());
        QLineEdit *name = f.edit(screen, "profileName");
        QVERIFY(name && !name->isVisible());
        // Typed while the form is hidden. Ending with "Asha V" and not the record's "Asha Verma"
        // shows that the end of the load did not fill the form again.
        name->setText(QStringLiteral("Asha V"));
        user->isLoading = false;
        // The flag is cleared before the signal goes out, so a listener that reads it in its slot
        // finds the load finished.
        emit user->changed();
        QTRY_VERIFY(name->isVisible());
        QVERIFY(!spinner->isVisible());
        QCOMPARE(name->text(), QStringLiteral("Asha V"));
    }

    // The badge needs two things: the typed address equals the stored one apart from case and
    // outer blanks, and the record carries a mark of verification. The default record has neither
    // mark set, so the row's flag is the only one.
    void emailBadgeFollowsTheTypedAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("flag"); // key, value ("true" is the boolean)
        QTest::addColumn<bool>("verified");
        QTest::newRow("case and blanks, flag") << " ASHA@kestovar.test " << QStringList { "email_is_verified", "true" } << true;
        QTest::newRow("other address") << "asha2@kestovar.test" << QStringList { "email_is_verified", "true" } << false;
        QTest::newRow("date text") << "asha@kestovar.test" << QStringList { "email_verified_at", "2026-01-01" } << true;
        QTest::newRow("zero") << "asha@kestovar.test" << QStringList { "email_verified_at", "0" } << false;
        QTest::newRow("null text") << "asha@kestovar.test" << QStringList { "email_verified_at", "null" } << false;
    }
    void emailBadgeFollowsTheTypedAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, flag);
        QFETCH(bool, verified);
        Json overrides = Json::object();
        // Only "true" becomes a boolean; "0" and "null" stay text, which is the form these rows
        // are about.
        overrides[flag[0].toStdString()] = flag[1] == QLatin1String("true") ? Json(true) : Json(flag[1].toStdString());
        ProfileHost f(record(overrides));
        phone::Profile *screen = f.open();
        f.edit(screen, "profileEmail")->setText(typed);
        QCOMPARE(screen->_isEmailVerified(), verified);
        QCOMPARE(findByText(screen, QStringLiteral("Verify email")) != nullptr, !verified);
    }

    // The address reads as a field named for a screen reader, three lines in view, also after it was
    // marked empty and framed anew.
    void addressShowsThreeLinesUnderItsName()
    {
        ProfileHost f(record());
        phone::Profile *screen = f.open();
        auto *address = screen->findChild<QPlainTextEdit *>(QStringLiteral("profileAddress"));
        QCOMPARE(address->accessibleName(), QStringLiteral("Address"));
        const QString threeLines = QStringLiteral("12 Gandhi Street\nAnna Nagar\nMadurai");
        address->setPlainText(threeLines);
        QTest::qWait(50);
        // A scroll range of 0 means the whole text fits; a field one line too short would give a
        // larger maximum. The wait before it lets the layout settle.
        QCOMPARE(address->verticalScrollBar()->maximum(), 0);
        address->clear();
        finishOrThrow(screen->fetchUpdateProfile());
        QVERIFY(screen->hasError(phone::Profile::Field::address));
        address->setPlainText(threeLines);
        QTest::qWait(50);
        QCOMPARE(address->verticalScrollBar()->maximum(), 0);
        QVERIFY(address->isVisible());
    }

    void saveMarksEveryEmptyFieldAndSendsNothing()
    {
        ProfileHost f(record());
        phone::Profile *screen = f.open();
        f.edit(screen, "profileName")->clear();
        screen->findChild<QPlainTextEdit *>(QStringLiteral("profileAddress"))->clear();
        finishOrThrow(screen->fetchUpdateProfile());
        QVERIFY(f.waitForNotice(QStringLiteral("Please fill all required fields")));
        QVERIFY(screen->hasError(phone::Profile::Field::name));
        QVERIFY(screen->hasError(phone::Profile::Field::address));
        // City was left filled, so it shows that the marks go to the empty fields and not to the
        // whole form.
        QVERIFY(!screen->hasError(phone::Profile::Field::city));
        QVERIFY(f.backend.requestsTo(QStringLiteral("/api/profile-update")).isEmpty());
        QVERIFY(f.grab(QStringLiteral("profile_marks_light")));
    }

    void saveSendsThePhotoFirstThenElevenPartsInOrder()
    {
        // The stored value is "Others" with a capital, while the part checked at the end of the
        // test is the lower-case "others".
        ProfileHost f(record(Json { { "gender", "Others" } }));
        const QString photo = f.dir.filePath(QStringLiteral("crop.jpg"));
        QFile file(photo);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pngBytes(QImage(QSize(8, 8), QImage::Format_RGB32)));
        file.close();
        FakeImagePicker picker(photo);
        FakeImageCropper cropper(photo);
        f.backend.onJson("POST", "/api/profile-image-update", envelope(200, Json::object(), QStringLiteral("Photo saved")));
        f.backend.onJson("POST", "/api/profile-update", envelope(200, Json::object(), QStringLiteral("Profile saved")));
        phone::Profile *screen = f.open();
        finishOrThrow(screen->pickImage());
        QCOMPARE(picker.requests, (QList<std::pair<int, int>> { { 80, 800 } }));
        QCOMPARE(cropper.requests.size(), 1);
        QCOMPARE(cropper.requests[0].title, QStringLiteral("Crop Photo"));
        QCOMPARE(screen->pickedPhoto(), photo);
        // Drops the requests made by opening and picking, so the list below holds what the save
        // sent.
        f.backend.clearRequests();
        finishOrThrow(screen->fetchUpdateProfile());
        QTRY_COMPARE(f.route(), QStringLiteral("Dashborad"));
        QStringList paths;
        // Loads of the profile are left out, so a reload around the save cannot disturb the order
        // being compared.
        for (const RecordedRequest &request : f.backend.requests())
            if (request.path.contains(QLatin1String("profile-")) && request.path != QLatin1String("/api/profile-get"))
                paths << request.path;
        QCOMPARE(paths, QStringList({ "/api/profile-image-update", "/api/profile-update" }));
        const RecordedRequest save = f.backend.requestsTo(QStringLiteral("/api/profile-update"))[0];
        // The otp part is expected although no code was typed, and the order of the names counts
        // as well as their presence.
        QCOMPARE(partNames(save),
            QStringList({ "name", "mobile", "otp", "dob", "gender", "email", "state", "city", "pin_code", "address",
                "father_name" }));
        // The untouched toggle shows Male but the stored value goes back as it was.
        QVERIFY(save.body.contains("\r\n\r\nothers\r\n"));
        QVERIFY(f.waitForNotice(QStringLiteral("Profile saved")));
    }

    void grabs_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void grabs()
    {
        QFETCH(bool, dark);
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR is not set");
        ProfileHost f(record(), dark);
        f.open();
        QVERIFY(f.grab(dark ? QStringLiteral("profile_dark") : QStringLiteral("profile_light")));
    }
};

KESTOVAR_TEST(ProfileScreenTest)
#include "profile_screen_test.moc"
