/*
 * Checks the profile page's date and validation rules as plain functions, then the page itself
 * against a fake backend: layout, editing, saving, photo upload, help links and sign-out. Slots
 * that need a student route a record and load it into the shared UserController before they show
 * the page. They then click controls found by their visible text and compare what is shown, stored
 * or sent. Held answers stop a request midway, so the busy state can be checked before the result
 * arrives.
 */
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/cmscontroller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/desktop/kit/desktop_choosers.h"
#include "app/desktop/policy/desktop_policy_screen.h"
#include "app/desktop/profile/desktop_profile_page.h"
#include "app/widget/kit/label.h"
#include "platform/launcher/external_opener.h"
#include "platform/pickers/fake_pickers.h"
#include "platform/state/controller_registry.h"
#include "platform/storage/standard_folders.h"

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

using Field = DesktopProfilePage::Field;

// The record has no "profile" entry, so the student starts without a photo. It is returned by
// value, and a slot can change its copy freely.
Json studentProfile()
{
    return Json { { "id", 7 }, { "name", "Asha Raman" }, { "father_name", "Raman K" }, { "dob", "2004-03-05" },
        { "gender", "female" }, { "address", "12 Lake Road" }, { "city", "Chennai" }, { "state", "Tamil Nadu" },
        { "pin_code", "600001" }, { "mobile", "9876543210" }, { "email", "asha@example.com" } };
}

// Runs a task without a value to its end; false when it took too long.
bool finish(QCoro::Task<> task)
{
    // The task is handed over as a parameter, so the coroutine's own frame keeps it alive while
    // suspended. The true it returns marks completion; a run without a value becomes false below.
    auto wrapped = [](QCoro::Task<> task) -> QCoro::Task<bool> {
        co_await std::move(task);
        co_return true;
    };
    return runTask(wrapped(std::move(task))).value_or(false);
}

UserController *users()
{
    return ControllerRegistry::instance().find<UserController>();
}

// Answers the profile with this record and loads it into the user controller.
void loadProfile(ShellFixture &f, const Json &profile)
{
    // The answer has to be routed before the fetch starts. A failed check here ordinarily returns
    // from this helper alone, and the calling slot goes on with the failure recorded.
    f.backend.onJson("*", "/api/profile-get", envelope(200, profile));
    QVERIFY(finish(users()->fetchProfile(true)));
}

// The parts of a multipart body in order: name and text value (file parts give their filename).
QList<QPair<QString, QString>> formParts(const QByteArray &body)
{
    QList<QPair<QString, QString>> parts;
    // A match runs from the name through the rest of that line and any further headers to the
    // blank line, so it ends where the value starts. The filename group is optional and is empty
    // for a text part.
    static const QRegularExpression part(
        QStringLiteral("name=\"([^\"]+)\"(?:; filename=\"([^\"]*)\")?[^\\n]*\\r\\n(?:[^\\r\\n]+\\r\\n)*\\r\\n"));
    const QString text = QString::fromUtf8(body);
    auto matches = part.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        // A file's bytes are not text worth comparing, so its filename stands for them.
        if (!match.captured(2).isEmpty()) {
            parts.append({ match.captured(1), match.captured(2) });
            continue;
        }
        // The value ends at the line break before the next boundary: for name="city", a blank
        // line, then Chennai and a boundary, the pair is city and Chennai. Blanks inside the value
        // are kept, so untrimmed input would show up.
        const qsizetype start = match.capturedEnd();
        const qsizetype end = text.indexOf(QStringLiteral("\r\n--"), start);
        parts.append({ match.captured(1), text.mid(start, end - start) });
    }
    return parts;
}

// The sign-out callback does nothing here; the slot that checks sign-out builds its own page.
DesktopProfilePage *showPage(ShellFixture &f)
{
    auto *page = new DesktopProfilePage([] {});
    f.show(page, QStringLiteral("/Profile"));
    return page;
}

QString rowValue(DesktopProfilePage *page, const QString &label)
{
    // The value follows its label in tree order.
    const QStringList texts = visibleTexts(page->detailsCard());
    // The first text equal to the label counts. A missing label, or one with nothing after it,
    // gives an empty string instead of reading past the list.
    const qsizetype at = texts.indexOf(label);
    return at >= 0 && at + 1 < texts.size() ? texts.at(at + 1) : QString();
}

} // namespace

class ProfilePageTest : public QObject
{
    Q_OBJECT
private slots:
    // Dates come year first or day first, with or without a time, which is dropped. Text that is
    // no valid date is shown as it was written, and blank text gives no value.
    void prettyDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown"); // empty: no value
        QTest::newRow("iso") << "2004-03-05"
                             << "5 March 2004";
        QTest::newRow("day-month-year") << "5-3-2004"
                                        << "5 March 2004";
        QTest::newRow("padded day-month-year") << " 05-03-2004 "
                                               << "5 March 2004";
        QTest::newRow("timestamp") << "2004-12-31T00:00:00.000000Z"
                                   << "31 December 2004";
        QTest::newRow("timestamp with blank") << "2004-01-09 10:30:00"
                                              << "9 January 2004";
        QTest::newRow("no date") << "sometime"
                                 << "sometime";
        // The shape is right but February 2004 has 29 days, so the text stays as it is and does
        // not roll over into March.
        QTest::newRow("impossible day") << "31-2-2004"
                                        << "31-2-2004";
        // A two-digit year is not completed to 2004 or 1904; the text is left alone.
        QTest::newRow("two-digit year") << "5-3-04"
                                        << "5-3-04";
        QTest::newRow("blank") << "   "
                               << "";
    }
    void prettyDate()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(DesktopProfile::prettyDate(text).value_or(QString()), shown);
        // The comparison above cannot tell a missing value from an empty string; this one can.
        QCOMPARE(DesktopProfile::prettyDate(text).has_value(), !shown.isEmpty());
    }

    void validation_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error"); // empty: passes
        const QString pin = QStringLiteral("PIN code");
        const QString pinError = QStringLiteral("Enter a 6-digit PIN code");
        QTest::newRow("name given") << "Name"
                                    << "Asha"
                                    << "";
        QTest::newRow("name blank") << "Name"
                                    << "   "
                                    << "Please enter your name";
        QTest::newRow("father's name") << "Father's name"
                                       << ""
                                       << "Please enter your father's name";
        QTest::newRow("date of birth") << "Date of birth"
                                       << ""
                                       << "Please enter your date of birth";
        // Blanks around the code are ignored, as they are trimmed before sending. A blank between
        // digits, tested below, is an error.
        QTest::newRow("pin with blanks") << pin << " 600001 "
                                         << "";
        QTest::newRow("pin five digits") << pin << "60001" << pinError;
        QTest::newRow("pin seven digits") << pin << "6000011" << pinError;
        QTest::newRow("pin with letter") << pin << "60o001" << pinError;
        QTest::newRow("pin inner blank") << pin << "600 001" << pinError;
        // These are the Arabic-Indic digits for 600001. Unicode counts them as digits, so a check
        // by character class could let them through; the rule wants 0 to 9.
        QTest::newRow("pin other digits")
            << pin << QString::fromUtf8("\u0666\u0660\u0660\u0660\u0660\u0661") << pinError;
        QTest::newRow("pin blank") << pin << "" << pinError;
    }
    void validation()
    {
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(QString, error);
        // The PIN code has a rule of its own. The other fields share one, which also words its
        // message from the label.
        const std::optional<QString> message = label == QLatin1String("PIN code")
            ? DesktopProfile::pinCodeError(text)
            : DesktopProfile::requiredError(label, text);
        // A passing field may return no message, which compares equal to the empty text in the
        // table.
        QCOMPARE(message.value_or(QString()), error);
    }

    void layoutFollowsWidthAndEmptyProfile()
    {
        ShellFixture f;
        // 1000 is the narrowest width with two columns; the second half of the slot takes one
        // pixel away to cross the limit.
        f.root->resize(1000, 720);
        auto *page = showPage(f);
        // Nothing loaded yet: the header and every row say so.
        QCOMPARE(findByText(page->headerCard(), QStringLiteral("Student")) != nullptr, true);
        // The details card has eight rows, and with no profile all of them show the placeholder.
        QCOMPARE(visibleTexts(page->detailsCard()).count(QStringLiteral("Not added")), 8);
        // The page fills the window here, so the window's width can stand for the page's in the
        // checks of the limit.
        QCOMPARE(page->width(), 1000);
        QVERIFY(page->isTwoColumn());
        QVERIFY(page->inRightColumn(page->signInCard()));
        QVERIFY(page->inRightColumn(page->helpCard()));
        QVERIFY(!page->inRightColumn(page->detailsCard()));
        // 3 : 2 with the gap between.
        QTRY_VERIFY(page->signInCard()->width() > 0);
        // At 3 : 2, twice the left width equals three times the right: 588 and 392 both give 1176.
        // One pixel of rounding on the left adds 2 and one on the right adds 3, hence the
        // tolerance of 5.
        QVERIFY(qAbs(page->detailsCard()->width() * 2 - page->signInCard()->width() * 3) <= 5);

        f.root->resize(999, 720);
        // The new width reaches the page through the layout, possibly later than resize() returns,
        // so it is waited for before the columns are checked.
        QTRY_COMPARE(page->width(), 999);
        QVERIFY(!page->isTwoColumn());
        QVERIFY(!page->inRightColumn(page->signInCard()));
        QVERIFY(page->signInCard()->isVisibleTo(page));
        // Stacked, the sign-in card moves below the details and takes the same full width.
        QVERIFY(page->signInCard()->y() > page->detailsCard()->y());
        QCOMPARE(page->detailsCard()->width(), page->signInCard()->width());
    }

    void longAddressStaysOnOneLine()
    {
        ShellFixture f;
        f.root->resize(1000, 720);
        Json profile = studentProfile();
        const QString email = QStringLiteral("asha.verma.long.address@kestovar-training-academy.example");
        profile["email"] = email.toStdString();
        loadProfile(f, profile);
        auto *page = showPage(f);
        KitLabel *value = nullptr;
        // The assignment is inside the check so that the search is repeated until the label
        // exists. The label is found by its whole address even though it paints a shortened one.
        QTRY_VERIFY((value = qobject_cast<KitLabel *>(findByText(page->signInCard(), email))));
        // The lines depend on the width, so the label must have been laid out before they are
        // asked for.
        QTRY_VERIFY(value->width() > 0);
        // Cut in the middle, both ends kept, never a second line; the tooltip holds the whole address.
        const QStringList lines = value->shownLines(value->width());
        QCOMPARE(lines.size(), 1);
        QVERIFY(value->isElided());
        QVERIFY(lines.first().startsWith(QStringLiteral("asha")));
        QVERIFY(lines.first().endsWith(QStringLiteral(".example")));
        QCOMPARE(value->toolTip(), email);
    }

    void genderAndCancel()
    {
        ShellFixture f;
        Json profile = studentProfile();
        // Capitals show that the form matches the gender without regard to case, while the row
        // keeps the backend's spelling.
        profile["gender"] = "FEMALE";
        loadProfile(f, profile);
        auto *page = showPage(f);
        QCOMPARE(rowValue(page, QStringLiteral("Gender")), QStringLiteral("FEMALE"));
        QCOMPARE(rowValue(page, QStringLiteral("Date of birth")), QStringLiteral("5 March 2004"));
        QVERIFY(findByText(page->headerCard(), QStringLiteral("Chennai, Tamil Nadu")));

        clickWidget(findByText(page, QStringLiteral("Edit")));
        QVERIFY(page->isEditing());
        QVERIFY(!findByText(page, QStringLiteral("Edit")));
        // Segment 0 is Male and 1 is Female. The form holds the lower-case word that is sent on
        // saving, not the loaded spelling.
        QCOMPARE(page->genderSegments()->selectedIndex(), 1);
        QCOMPARE(page->gender(), QStringLiteral("female"));

        page->field(Field::city)->setText(QStringLiteral("Madurai"));
        QTest::mouseClick(page->genderSegments(), Qt::LeftButton, {}, page->genderSegments()->segmentRect(0).center());
        QCOMPARE(page->gender(), QStringLiteral("male"));
        // A profile change while editing leaves the edits alone.
        users()->userProfile.refresh();
        // Refilling the form on this refresh would bring back Chennai and lose what the user had
        // typed.
        QCOMPARE(page->field(Field::city)->text(), QStringLiteral("Madurai"));

        clickWidget(findByText(page, QStringLiteral("Cancel")));
        QVERIFY(!page->isEditing());
        // Cancel puts the loaded record back into the form, so the next edit does not start from
        // the discarded city and gender.
        QCOMPARE(page->field(Field::city)->text(), QStringLiteral("Chennai"));
        QCOMPARE(page->gender(), QStringLiteral("female"));
        QCOMPARE(rowValue(page, QStringLiteral("City")), QStringLiteral("Chennai"));

        // Any other gender selects Male.
        profile["gender"] = "other";
        // Editing is over, so this load does reach the form, unlike the refresh above. The row
        // shows the word with a capital, although the form has no segment for it.
        loadProfile(f, profile);
        QCOMPARE(page->gender(), QStringLiteral("male"));
        QCOMPARE(rowValue(page, QStringLiteral("Gender")), QStringLiteral("Other"));
    }

    void pickDob()
    {
        ShellFixture f;
        loadProfile(f, studentProfile());
        auto *page = showPage(f);
        clickWidget(findByText(page, QStringLiteral("Edit")));
        // Without an answer set, the picker behaves as if the user had dismissed it.
        FakeDatePicker picker;
        // Calling the method directly lets the slot wait for its end, so the unchanged field below
        // is a finished result and not one still pending.
        QVERIFY(finish(page->_pickDob()));
        QCOMPARE(page->field(Field::dob)->text(), QStringLiteral("2004-03-05")); // dismissed
        picker.answer = QDate(2006, 11, 7);
        QTest::mouseClick(page->field(Field::dob), Qt::LeftButton);
        // A picked date is written day first without padding, so 7 November 2006 becomes
        // 7-11-2006. That is one of the forms prettyDate reads.
        QTRY_COMPARE(page->field(Field::dob)->text(), QStringLiteral("7-11-2006"));
        // The direct call and the click on the field each opened the picker once; index 1 below is
        // the click.
        QCOMPARE(picker.requests.size(), 2);
        const int year = QDate::currentDate().year();
        // The range runs from 70 to 10 years before the current year and opens at 20, on 1
        // January: in 2030 that is 1960, 2020 and 2010. The opening date does not follow the
        // 2004-03-05 already in the field.
        QCOMPARE(picker.requests[1].first, QDate(year - 70, 1, 1));
        QCOMPARE(picker.requests[1].initial, QDate(year - 20, 1, 1));
        QCOMPARE(picker.requests[1].last, QDate(year - 10, 1, 1));
    }

    void saveSendsTrimmedDetails()
    {
        ShellFixture f;
        loadProfile(f, studentProfile());
        auto *page = showPage(f);
        clickWidget(findByText(page, QStringLiteral("Edit")));
        // The blanks around these three values must be gone from the request, which is compared
        // exactly at the end.
        page->field(Field::name)->setText(QStringLiteral("  Asha R  "));
        page->field(Field::pinCode)->setText(QStringLiteral(" 600002 "));
        page->field(Field::address)->setText(QStringLiteral("14 Lake Road "));
        QTest::mouseClick(page->genderSegments(), Qt::LeftButton, {}, page->genderSegments()->segmentRect(0).center());

        Json saved = studentProfile();
        saved["name"] = "Asha R";
        saved["gender"] = "male";
        // The page loads the profile again after a save, so the new record has to be in place
        // before the click.
        f.backend.onJson("*", "/api/profile-get", envelope(200, saved));
        // The status code is text here and a number in other answers; a save must count as
        // successful in this form too.
        FakeResponse held
            = FakeResponse::json(Json { { "status", true }, { "status_code", "200" }, { "message", "Updated" } });
        held.hold = true;
        f.backend.on("POST", QStringLiteral("/api/profile-update"), held);
        // Loads made so far are counted first, so that the save can be shown to cause exactly one
        // more.
        const int profileLoads = int(f.backend.requestsTo(QStringLiteral("/api/profile-get")).size());

        clickWidget(findByText(page, QStringLiteral("Save changes")));
        QTRY_COMPARE(f.backend.heldCount(), 1);
        // The button is found by its changed caption. It and Cancel are disabled while the request
        // is out, so a second save or a cancel cannot cut across it.
        auto *busy = qobject_cast<QPushButton *>(findByText(page, QStringLiteral("Saving...")));
        QVERIFY(busy && !busy->isEnabled());
        QVERIFY(!qobject_cast<QPushButton *>(findByText(page, QStringLiteral("Cancel")))->isEnabled());
        f.backend.releaseHeld();

        QVERIFY(f.waitForNotice(QStringLiteral("Your details have been updated.")));
        QCOMPARE(f.noticeTitle(), QStringLiteral("Profile saved"));
        QVERIFY(!page->isEditing());
        QVERIFY(!page->isSaving());
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/profile-get")).size(), profileLoads + 1);
        // The rows show the reloaded record, in which the gender is lower case; the capital is
        // added for display.
        QCOMPARE(rowValue(page, QStringLiteral("Name")), QStringLiteral("Asha R"));
        QCOMPARE(rowValue(page, QStringLiteral("Gender")), QStringLiteral("Male"));

        const auto sent = f.backend.requestsTo(QStringLiteral("/api/profile-update"));
        QCOMPARE(sent.size(), 1);
        // The list is compared in order, so moving a field fails the test too. The untouched date
        // goes out just as it was loaded, and email and mobile are not sent.
        const QList<QPair<QString, QString>> expected { { "name", "Asha R" }, { "dob", "2004-03-05" },
            { "gender", "male" }, { "state", "Tamil Nadu" }, { "city", "Chennai" }, { "pin_code", "600002" },
            { "address", "14 Lake Road" }, { "father_name", "Raman K" } };
        QCOMPARE(formParts(sent[0].body), expected);
    }

    void saveRefusedOrInvalid()
    {
        ShellFixture f;
        loadProfile(f, studentProfile());
        auto *page = showPage(f);
        clickWidget(findByText(page, QStringLiteral("Edit")));
        // The refusal is routed before the first click, though only the second click should reach
        // it.
        f.backend.onJson("POST", QStringLiteral("/api/profile-update"),
            Json { { "status", false }, { "status_code", 422 }, { "message", "The state field is invalid." } }, 422);

        // An invalid form keeps its messages and sends nothing.
        page->field(Field::pinCode)->setText(QStringLiteral("60001"));
        page->field(Field::fatherName)->setText(QStringLiteral("  "));
        clickWidget(findByText(page, QStringLiteral("Save changes")));
        QCOMPARE(page->fieldError(Field::pinCode), QStringLiteral("Enter a 6-digit PIN code"));
        QCOMPARE(page->fieldError(Field::fatherName), QStringLiteral("Please enter your father's name"));
        QCOMPARE(page->fieldError(Field::name), QString());
        QVERIFY(findByText(page, QStringLiteral("Enter a 6-digit PIN code")));
        // A request that should not happen cannot be waited for, so a short pause gives a wrong
        // one time to arrive.
        QTest::qWait(50);
        QVERIFY(f.backend.requestsTo(QStringLiteral("/api/profile-update")).isEmpty());
        QVERIFY(page->isEditing());

        // With both fields valid the form is sent, and now the backend refuses it. Its own message
        // is shown, and the form stays open so the user can correct the entry.
        page->field(Field::pinCode)->setText(QStringLiteral("600001"));
        page->field(Field::fatherName)->setText(QStringLiteral("Raman K"));
        clickWidget(findByText(page, QStringLiteral("Save changes")));
        QVERIFY(f.waitForNotice(QStringLiteral("The state field is invalid.")));
        QCOMPARE(f.noticeTitle(), QStringLiteral("Not saved"));
        QVERIFY(page->isEditing());
        // The notice may appear before the saving state ends, so the end is waited for before the
        // button is checked.
        QTRY_VERIFY(!page->isSaving());
        QVERIFY(findByText(page, QStringLiteral("Save changes"))->isEnabled());
        // The message from the first attempt has to go once the field passes.
        QCOMPARE(page->fieldError(Field::pinCode), QString());
    }

    void photoCancelDoesNothing()
    {
        ShellFixture f;
        loadProfile(f, studentProfile());
        auto *page = showPage(f);
        // A picker without a path stands for a user who closes the file dialog.
        FakeFilePicker picker;
        clickWidget(findByText(page, QStringLiteral("Change photo")));
        QTRY_COMPARE(picker.requests.size(), 1);
        QCOMPARE(picker.requests[0].title, QStringLiteral("Choose a profile photo"));
        QCOMPARE(picker.requests[0].extensions, (QStringList { "jpg", "jpeg", "png" }));
        // The pause gives an upload started by mistake time to show up in the list of requests.
        QTest::qWait(50);
        QVERIFY(f.backend.requestsTo(QStringLiteral("/api/profile-image-update")).isEmpty());
        QVERIFY(!page->isUploading());
        QCOMPARE(f.notice(), QString());
    }

    void photoUpload()
    {
        ShellFixture f;
        loadProfile(f, studentProfile());
        auto *page = showPage(f);
        const QString path = f.dir.filePath(QStringLiteral("me.png"));
        // A small real image is written to disk, so the picker's path leads to a file that can be
        // read and sent.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(path));
        FakeFilePicker picker(path);
        // The upload's answer carries an empty object, so the new photo's address can come only
        // from the profile loaded afterwards.
        FakeResponse held = FakeResponse::json(envelope(200, Json::object(), QStringLiteral("Saved")));
        held.hold = true;
        f.backend.on("POST", QStringLiteral("/api/profile-image-update"), held);
        Json updated = studentProfile();
        updated["profile"] = f.backend.url(QStringLiteral("storage/me.png")).toStdString();
        f.backend.onJson("*", "/api/profile-get", envelope(200, updated));

        clickWidget(findByText(page, QStringLiteral("Change photo")));
        QTRY_COMPARE(f.backend.heldCount(), 1);
        // With no earlier choice in this slot, the file dialog starts in the user's pictures
        // folder.
        QCOMPARE(picker.requests.last().folder, StandardFolders::pictures());
        QVERIFY(page->isUploading());
        // While the upload is held the button shows its busy caption and is disabled, so a second
        // photo cannot be picked.
        auto *busy = qobject_cast<QPushButton *>(findByText(page, QStringLiteral("Uploading...")));
        QVERIFY(busy && !busy->isEnabled());
        f.backend.releaseHeld();

        QVERIFY(f.waitForNotice(QStringLiteral("Your new profile photo is saved.")));
        QCOMPARE(f.noticeTitle(), QStringLiteral("Photo updated"));
        QVERIFY(!page->isUploading());
        QVERIFY(findByText(page, QStringLiteral("Change photo"))->isEnabled());
        // The address has reached the controller, where other views of the student can read it,
        // and not just this page.
        QCOMPARE(
            users()->userProfile.value()->profile, std::optional<QString>(QString::fromStdString(updated["profile"])));
        const auto sent = f.backend.requestsTo(QStringLiteral("/api/profile-image-update"));
        // The body has one part, named profile, that carries the file under its own name without
        // the folder.
        QCOMPARE(formParts(sent[0].body), (QList<QPair<QString, QString>> { { "profile", "me.png" } }));

        // A refusal without a message explains what the backend accepts.
        f.messenger->hideCurrentSnackBar();
        // With no message in the answer the page must supply its own wording; the save slot above
        // covers the case where the backend's text is shown.
        f.backend.onJson("POST", QStringLiteral("/api/profile-image-update"),
            Json { { "status", false }, { "status_code", 413 } }, 413);
        // The picker still answers with the same file, so this click goes straight to the refused
        // upload.
        clickWidget(findByText(page, QStringLiteral("Change photo")));
        QVERIFY(f.waitForNotice(QStringLiteral("Use a JPG or PNG under 2 MB.")));
        QCOMPARE(f.noticeTitle(), QStringLiteral("Photo not updated"));
    }

    void helpCard()
    {
        ShellFixture f;
        QList<QUrl> opened;
        // Links are recorded instead of opening a browser, and true reports the opening as
        // successful.
        ExternalOpener::setLauncher([&](const QUrl &url) {
            opened << url;
            return true;
        });
        auto *page = showPage(f);
        auto *card = page->helpCard();
        QCOMPARE(card->findChildren<QAbstractButton *>(QStringLiteral("helpLink")).size(), 3);
        // Without contacts in the settings the support part is left out, heading included.
        QVERIFY(!card->showsSupport());
        QVERIFY(!findByText(card, QStringLiteral("Need help? Contact support")));

        clickWidget(findByText(card, QStringLiteral("Refund policy")));
        // The refund policy is opened outside the app, at an address built on the backend's own.
        // The terms open as a page inside the app, so the list of opened links is not the place to
        // look for them.
        QCOMPARE(opened, QList<QUrl> { QUrl(f.backend.url(QStringLiteral("refund-policy"))) });
        clickWidget(findByText(card, QStringLiteral("Terms and conditions")));
        auto *policy = qobject_cast<DesktopPolicyScreen *>(f.nav->currentPage());
        // The cast gives null when another page is on top, so this check must come before the
        // title and slug are read.
        QVERIFY(policy);
        QCOMPARE(policy->title, QStringLiteral("Terms and conditions"));
        QCOMPARE(policy->slug, QStringLiteral("terms-and-condition"));
        // The launcher refers to a local list and must be taken out before the slot ends.
        ExternalOpener::setLauncher({});

        // Settings with contacts show them on the next build of the card.
        f.backend.onJson("*", "/api/comman-setting-get",
            envelope(200, Json { { "support_mobile", "9000000000" }, { "support_email", "help@kestovar.example" } }));
        // The card reads the contacts from the controller when it is built, so the settings must
        // be loaded before the new page is made.
        QVERIFY(finish(ControllerRegistry::instance().find<CmsController>()->fetchAppSetting(true)));
        auto *fresh = new DesktopProfilePage([] {});
        f.show(fresh, QStringLiteral("/Profile2"));
        QVERIFY(findByText(fresh->helpCard(), QStringLiteral("Need help? Contact support")));
        QVERIFY(findByText(fresh->helpCard(), QStringLiteral("9000000000")));
        QVERIFY(findByText(fresh->helpCard(), QStringLiteral("help@kestovar.example")));
    }

    void signOutRunsCallback()
    {
        ShellFixture f;
        int calls = 0;
        // The page does not sign out itself; it runs the callback it was given. Counting the calls
        // shows that one click runs it once, with no question asked by the page first.
        auto *page = new DesktopProfilePage([&calls] { ++calls; });
        f.show(page, QStringLiteral("/Profile"));
        clickWidget(findByText(page, QStringLiteral("Sign out")));
        QCOMPARE(calls, 1);
    }
};

KESTOVAR_TEST(ProfilePageTest)

#include "profile_page_test.moc"
