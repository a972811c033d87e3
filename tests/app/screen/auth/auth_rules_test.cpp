// The sign-in kit's rules and the entry checks of the sign-in screens, as tables: the scale and the
// frame choice, the text family by weight, the shown number, the resend countdown, the password marks,
// the sign-in, registration and new-password checks in their order, the statistics reply, and the
// complete-profile gender and date forms.

#include "test_registry.h"

#include "app/screen/auth/auth_checks.h"
#include "app/screen/auth/auth_profile/auth_profile.h"
#include "app/screen/auth/auth_profile/profile_form_parts.h"
#include "app/screen/auth/auth_widgets.h"
#include "platform/json/json.h"
#include "platform/launcher/external_opener.h"

#include <QTest>
#include <QUrlQuery>

// Checks the rules behind the sign-in screens by calling static functions directly, without
// building a screen or contacting a server. Most tests come in pairs: a _data slot fills a table,
// and the slot of the same name runs once per row, fetching the columns by name, so column names
// and types must agree between the two. Rows sit on both sides of a limit, or break several rules
// at once to show which one is reported. Functions that return an optional error are compared
// through value_or(QString()), so an empty expected text means that the entry is accepted. The
// tests share no state and can run in any order.
class AuthRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void scale_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("twoPanels");
        // The scale follows the width against a 375 design: 320 / 375 is about 0.853, which is
        // raised to the floor of 0.88.
        QTest::newRow("320 narrow") << QSize(320, 640) << 0.88 << false;
        QTest::newRow("375 design") << QSize(375, 812) << 1.0 << false;
        // 414 / 375 = 1.104 lies within the limits and is used as it is.
        QTest::newRow("414") << QSize(414, 896) << 1.104 << false;
        // 500 / 375 is about 1.333, held down to the phone cap of 1.12. The 600-wide row below
        // gets 1.2 instead.
        QTest::newRow("500") << QSize(500, 900) << 1.12 << false;
        QTest::newRow("600 tablet") << QSize(600, 900) << 1.2 << false;
        QTest::newRow("700 landscape below 720") << QSize(700, 500) << 1.2 << false;
        QTest::newRow("719 x 500") << QSize(719, 500) << 1.2 << false;
        // Two panels need a width of at least 720, so 719 x 500 above still has one. The two-panel
        // frame has its own smaller scale, 1.08.
        QTest::newRow("720 x 500 edge") << QSize(720, 500) << 1.08 << true;
        // Being wide enough does not suffice: the width must also exceed the height, so a square
        // keeps the single panel and the 1.2 scale.
        QTest::newRow("720 square") << QSize(720, 720) << 1.2 << false;
        QTest::newRow("800 x 1200 portrait") << QSize(800, 1200) << 1.2 << false;
        QTest::newRow("1280 x 720") << QSize(1280, 720) << 1.08 << true;
    }
    void scale()
    {
        QFETCH(QSize, screen);
        QFETCH(double, scale);
        QFETCH(bool, twoPanels);
        // Quotients such as 414 / 375 have no exact binary form, so the scale is compared within a
        // small tolerance.
        QVERIFY(qAbs(AuthScale::of(screen) - scale) < 1e-9);
        QCOMPARE(AuthScale::twoPanels(screen), twoPanels);
    }

    void fontFamilyFollowsWeight_data()
    {
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("fallback");
        QTest::newRow("400") << 400 << "poppins_regular" << "noto_regular_tamil";
        // Weights below 400 have no family of their own and fall back to the regular one.
        QTest::newRow("100") << 100 << "poppins_regular" << "noto_regular_tamil";
        // Medium exists for the Latin family alone; Tamil text at 500 uses the regular fallback.
        QTest::newRow("500 medium, regular Tamil") << 500 << "poppins_medium" << "noto_regular_tamil";
        QTest::newRow("600") << 600 << "poppins_semibold" << "noto_semibold_tamil";
        QTest::newRow("700") << 700 << "poppins_bold" << "noto_bold_tamil";
        // 900 shares the bold files with 700.
        QTest::newRow("900") << 900 << "poppins_bold" << "noto_bold_tamil";
    }
    void fontFamilyFollowsWeight()
    {
        QFETCH(int, weight);
        QFETCH(QString, family);
        QFETCH(QString, fallback);
        const KitTextStyle style = _font(weight, Qt::red, 14);
        QCOMPARE(style.family, family);
        QCOMPARE(style.fallbacks, QStringList { fallback });
        // The style keeps the weight that was asked for, even where the family stands in for it,
        // as with 100 or 900.
        QCOMPARE(style.weight, weight);
        QCOMPARE(style.height, 1.35);
        // The optional last argument replaces the default line height of 1.35.
        QCOMPARE(_font(weight, Qt::red, 14, 1.2).height, 1.2);
    }

    void shownNumber_data()
    {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("shown");
        // Outer blanks are trimmed before the digits are split after the fifth: 98765 and 43210.
        QTest::newRow("ten digits with blanks") << " 9876543210 " << "+91 98765 43210";
        // With no digits after the fifth there is no second group, and no trailing blank either.
        QTest::newRow("five digits") << "98765" << "+91 98765";
        // The prefix keeps its blank even with no number behind it.
        QTest::newRow("empty") << "" << "+91 ";
    }
    void shownNumber()
    {
        QFETCH(QString, mobile);
        QFETCH(QString, shown);
        QCOMPARE(AuthOtpBody::_pretty(mobile), shown);
    }

    void countdown_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("60") << 60 << "1:00";
        // Seconds are padded to two digits and minutes are not, so 9 gives 0:09. In the last row
        // 75 splits into one minute and 15 seconds.
        QTest::newRow("9") << 9 << "0:09";
        QTest::newRow("5") << 5 << "0:05";
        QTest::newRow("75") << 75 << "1:15";
    }
    void countdown()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(AuthOtpBody::countdownText(seconds), text);
    }

    void passwordMarks_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("longEnough");
        QTest::addColumn<bool>("matching");
        // The two marks are independent: equal entries match even while they are too short.
        QTest::newRow("seven characters") << "abcdefg" << "abcdefg" << false << true;
        // The length is taken without trimming, so blanks count here. Blanks at the edges are
        // refused by the separate checks on submit.
        QTest::newRow("eight spaces count") << "        " << "" << true << false;
        // Two empty entries are equal but do not count as matching, so the mark stays off before
        // anything is typed.
        QTest::newRow("both empty") << "" << "" << false << false;
        QTest::newRow("eight, equal") << "abcdefgh" << "abcdefgh" << true << true;
        QTest::newRow("case differs") << "abcdefgh" << "ABCDEFGH" << true << false;
    }
    void passwordMarks()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(bool, longEnough);
        QFETCH(bool, matching);
        QCOMPARE(AuthPasswordRules::longEnough(password), longEnough);
        QCOMPARE(AuthPasswordRules::matching(password, confirm), matching);
    }

    // An invalid QRegularExpression matches nothing, so a slip in the pattern would turn away good
    // addresses instead of stopping the program.
    void emailPatternIsValidForQt() { QVERIFY(AuthChecks::emailPattern().isValid()); }

    // The help card opens the academy's chat on a web address the opener allows, with the greeting.
    void helpChatLink()
    {
        const QUrl link = AuthChecks::helpChatLink();
        QCOMPARE(link.scheme(), QStringLiteral("https"));
        QCOMPARE(link.host(), QStringLiteral("wa.me"));
        // The path may hold digits alone: a plus sign, blank or dash in the number would fail
        // here.
        QVERIFY(QRegularExpression(QStringLiteral("^/\\d{8,15}$")).match(link.path()).hasMatch());
        QCOMPARE(QUrlQuery(link).queryItemValue(QStringLiteral("text")), QStringLiteral("Hello!"));
        QVERIFY(ExternalOpener::isAllowedUrl(link));
    }

    void signInChecks_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("idError");
        QTest::addColumn<QString>("passwordError");
        const QString none;
        const QString email = QStringLiteral("Please enter a valid email address");
        const QString mobile = QStringLiteral("Please enter a valid 10-digit mobile number");
        QTest::newRow("both empty") << "" << "" << "Please enter email or mobile number" << "Please enter password";
        // The four-letter ending "test" is accepted, while the one-letter and five-letter endings
        // below are refused. A one-character password passes, since signing in asks only that it
        // is not empty.
        QTest::newRow("good e-mail") << "asha.v@kestovar.test" << "x" << none << none;
        QTest::newRow("one-letter end") << "a@b.c" << "x" << email << none;
        QTest::newRow("five-letter end") << "a@b.abcde" << "x" << email << none;
        QTest::newRow("space inside") << "as ha@b.com" << "x" << email << none;
        QTest::newRow("ten digits") << "9876543210" << "x" << none << none;
        QTest::newRow("nine digits") << "987654321" << "x" << mobile << none;
        // The text has ten characters but nine digits, so a check of the length alone would let it
        // through. The dash in the next row makes the same point.
        QTest::newRow("space among digits") << "98765 4321" << "x" << mobile << none;
        QTest::newRow("dash among digits") << "98765-4321" << "x" << mobile << none;
        // Both fields are checked in one go, so two errors can come back together. An entry
        // without an @ is judged as a mobile number, even when it is made of letters.
        QTest::newRow("letters") << "ashaverma" << "" << mobile << "Please enter password";
    }
    void signInChecks()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, password);
        QFETCH(QString, idError);
        QFETCH(QString, passwordError);
        const AuthChecks::LoginErrors errors = AuthChecks::loginErrors(identifier, password);
        // A missing error becomes an empty text, which is what the "none" rows expect.
        QCOMPARE(errors.identifier.value_or(QString()), idError);
        QCOMPARE(errors.password.value_or(QString()), passwordError);
    }

    void registrationChecksInOrder_data()
    {
        QTest::addColumn<QStringList>("entries"); // name, email, mobile, password, confirm
        QTest::addColumn<QString>("error");
        // Blanks alone count as no name. The later entries are empty too, which shows that the
        // name is reported first.
        QTest::newRow("name of spaces") << QStringList { "   ", "", "", "", "" } << "Enter your name";
        QTest::newRow("no e-mail") << QStringList { "Asha", " ", "", "", "" } << "Enter your email";
        QTest::newRow("no mobile") << QStringList { "Asha", "a", "", "", "" } << "Enter your mobile number";
        QTest::newRow("no password") << QStringList { "Asha", "a", "9", "", "" } << "Enter your password";
        // The password is too short and the confirmation is missing; the length is reported, so it
        // is checked first.
        QTest::newRow("short before confirm") << QStringList { "Asha", "a", "9", "1234567", "" }
                                              << "Password must be at least 8 characters";
        QTest::newRow("no confirm") << QStringList { "Asha", "a", "9", "12345678", "" } << "Confirm your password";
        QTest::newRow("mismatch") << QStringList { "Asha", "a", "9", "12345678", "12345679" } << "Passwords do not match";
        // The leading blank makes up the eighth character and both entries are equal, so the
        // earlier rules pass and only the last one can refuse it.
        QTest::newRow("blank edge last") << QStringList { "Asha", "a", "9", " 2345678", " 2345678" }
                                         << "Password cannot start or end with a space";
        // An e-mail without an @ and a nine-digit mobile pass: here these fields need only be
        // filled in.
        QTest::newRow("no format rules") << QStringList { "Asha", "not-an-email", "123456789", "12345678", "12345678" }
                                         << QString();
    }
    void registrationChecksInOrder()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, error);
        // The indexes follow the order noted at the column, so each row must hold exactly five
        // entries.
        QCOMPARE(AuthChecks::registerError(entries[0], entries[1], entries[2], entries[3], entries[4]).value_or(QString()),
            error);
    }

    void newPasswordChecksInOrder_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << "" << "" << "Please enter a new password";
        QTest::newRow("seven") << "1234567" << "1234567" << "Password must be at least 8 characters";
        // Unlike registration, an empty confirmation has no message of its own and is reported as
        // a mismatch.
        QTest::newRow("eight, empty confirm") << "12345678" << "" << "Passwords do not match";
        // Seven digits and a blank make eight characters, so the length rule passes and the blank
        // at the end is what is refused.
        QTest::newRow("blank at end") << "1234567 " << "1234567 " << "Password cannot start or end with a space";
        QTest::newRow("good") << "12345678" << "12345678" << QString();
    }
    void newPasswordChecksInOrder()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, error);
        QCOMPARE(AuthChecks::newPasswordError(password, confirm).value_or(QString()), error);
    }

    void statisticsReply()
    {
        // Numbers and texts are both accepted as values, and a blank one is left out, so three
        // entries give two pairs.
        const Json reply { { "status_code", 200 },
            { "data", Json { { "students", 12000 }, { "youtube", " " }, { "campuses", "8" } } } };
        const auto pairs = AuthStatsCard::readPairs(reply);
        QVERIFY(pairs);
        // QCOMPARE leaves the test on a failure, so the at() calls below are not reached with too
        // short a list.
        QCOMPARE(pairs->size(), 2);
        QCOMPARE(pairs->at(0), AuthStatsCard::Pair(QStringLiteral("12000"), QStringLiteral("Students")));
        QCOMPARE(pairs->at(1), AuthStatsCard::Pair(QStringLiteral("8"), QStringLiteral("Campuses in TN")));
        // All empty: an empty list (the card hides); not 200 or no data object: does not count.
        const Json empty { { "status_code", 200 }, { "data", Json { { "students", nullptr } } } };
        // The optional has a value and its list is empty, which differs from the missing result in
        // the two checks below. A null value is skipped like a blank one.
        QVERIFY(AuthStatsCard::readPairs(empty) && AuthStatsCard::readPairs(empty)->isEmpty());
        QVERIFY(!AuthStatsCard::readPairs(Json { { "status_code", 500 }, { "data", Json::object() } }));
        QVERIFY(!AuthStatsCard::readPairs(Json { { "status_code", 200 }, { "data", Json::array() } }));
    }

    void genderChip_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("chip");
        // Letter case is ignored when the stored value is matched to a chip.
        QTest::newRow("capitals") << "FEMALE" << "Female";
        QTest::newRow("male") << "male" << "Male";
        QTest::newRow("others") << "Others" << "Others";
        // A near miss is not mapped to "Others"; a value that matches no option shows the same
        // prompt as an empty one.
        QTest::newRow("other without s") << "other" << "Select Gender";
        QTest::newRow("none") << "" << "Select Gender";
    }
    void genderChip()
    {
        QFETCH(QString, stored);
        QFETCH(QString, chip);
        QCOMPARE(AuthProfile::genderChip(stored), chip);
    }

    void dateWithoutLeadingZeros()
    {
        // The day comes first: 5 March gives 5-3, not 3-5, and neither part is padded with a zero.
        QCOMPARE(ProfileParts::dateText(QDate(2001, 3, 5)), QStringLiteral("5-3-2001"));
        QCOMPARE(ProfileParts::dateText(QDate(2001, 1, 9)), QStringLiteral("9-1-2001"));
        QCOMPARE(ProfileParts::dateText(QDate(1995, 12, 25)), QStringLiteral("25-12-1995"));
    }
};

KESTOVAR_TEST(AuthRulesTest)
#include "auth_rules_test.moc"
