// The live chat's own rules: the conversation id, when a chat has started, day labels, ticks, picture
// uploads, links in message text and the display form of time texts.

#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/chat/chat_text.h"
#include "app/screen/chat/live_chat_rules.h"
#include "platform/launcher/external_opener.h"

#include <QTest>

using namespace LiveChatRules;

namespace {

// Checks the chat's rules one at a time, mostly from tables: Qt Test runs a slot once for each row
// added by the slot of the same name ending in _data, and QFETCH reads the row's columns back by
// name and type. The clock or the current moment is passed in where a rule needs one, so most
// expected strings can be fixed. Where the machine's zone or locale matters, the expectation is
// worked out in the test or allows two forms. The link target check also replaces the shared
// launcher and resets it itself.
std::optional<Profile> profileWith(std::optional<QString> mobile, std::optional<QString> email)
{
    Profile profile;
    profile.mobile = std::move(mobile);
    profile.email = std::move(email);
    return profile;
}

QString partsText(const QList<ChatTextPart> &parts)
{
    // Links in square brackets, plain text as it is.
    QString result;
    // Plain parts are written out too, so text lost or doubled at a cut fails the comparison just
    // as a wrong link border does. In the link table each expected string is the input with
    // brackets added and nothing else.
    for (const ChatTextPart &part : parts)
        result += part.link ? QLatin1Char('[') + part.text + QLatin1Char(']') : part.text;
    return result;
}

} // namespace

class ChatRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void chatIdFromTheProfile_data()
    {
        // The id is "user_" plus the trimmed mobile, or the trimmed e-mail when the mobile is
        // absent or blank, or the clock's milliseconds when neither is there. Letters, digits,
        // '.', '-' and '@' are kept, while '+' and inner blanks become '_': "+91 98765 43210"
        // gives "_91_98765_43210", hence the two underscores in a row.
        QTest::addColumn<bool>("hasProfile");
        QTest::addColumn<QString>("mobile"); // "~" for absent
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("chatId");
        QTest::newRow("mobile with plus and blank") << true << " +91 98765 43210 "
                                                    << "a@b.co"
                                                    << "user__91_98765_43210";
        QTest::newRow("e-mail when mobile blank") << true << "   "
                                                  << " Asha.R-1@mail.example "
                                                  << "user_Asha.R-1@mail.example";
        QTest::newRow("e-mail when mobile absent") << true << "~"
                                                   << "x+y@z.io"
                                                   << "user_x_y@z.io";
        // The name is four UTF-16 units long, two of them vowel signs, and each unit becomes one
        // '_'. With the underscore of the prefix that makes five before the '@'.
        QTest::newRow("letters outside ASCII") << true << "~"
                                               << "ராம்@kestovar.in"
                                               << "user_____@kestovar.in";
        QTest::newRow("a character beyond the basic plane") << true << "~"
                                                            << "a😀b@x.io"
                                                            << "user_a__b@x.io";
        QTest::newRow("clock without mobile and e-mail") << true << ""
                                                         << "~"
                                                         << "user_1767603600123";
        QTest::newRow("clock without profile") << false << "~"
                                               << "~"
                                               << "user_1767603600123";
    }
    void chatIdFromTheProfile()
    {
        QFETCH(bool, hasProfile);
        QFETCH(QString, mobile);
        QFETCH(QString, email);
        QFETCH(QString, chatId);
        // A QString cell cannot say "absent", so "~" becomes nullopt here, while "" and blanks
        // stay values that are present. This keeps the blank and the absent mobile two separate
        // cases.
        auto given = [](const QString &text) { return text == QLatin1String("~") ? std::nullopt : std::optional(text); };
        const std::optional<Profile> profile = hasProfile ? profileWith(given(mobile), given(email)) : std::nullopt;
        QCOMPARE(LiveChatRules::chatId(userId(profile, 1767603600123)), chatId);
    }

    void startedRule_data()
    {
        // A separate column for existence is needed because a missing document and an empty one
        // would both be an empty map in the data column.
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<bool>("started");
        QTest::newRow("no document") << false << QVariantMap() << false;
        QTest::newRow("empty document") << true << QVariantMap() << false;
        QTest::newRow("has_messages true") << true << QVariantMap { { "has_messages", true } } << true;
        // Only a real boolean true counts in has_messages. The text "true" does not, and with no
        // other field set the chat has not started.
        QTest::newRow("has_messages as text") << true << QVariantMap { { "has_messages", QStringLiteral("true") } }
                                              << false;
        QTest::newRow("has_messages false, blank preview")
            << true << QVariantMap { { "has_messages", false }, { "last_message", QStringLiteral("  ") } } << false;
        // Without has_messages, one filled field out of last_message, last_media_type and
        // last_sender is enough, as this row and the next two show. A preview of blanks, as in the
        // row above, is not.
        QTest::newRow("staff started it") << true << QVariantMap { { "last_message", QStringLiteral("Hello") } }
                                          << true;
        QTest::newRow("media type only") << true << QVariantMap { { "last_media_type", QStringLiteral("image") } }
                                         << true;
        QTest::newRow("sender only") << true << QVariantMap { { "last_sender", QStringLiteral("admin") } } << true;
        // The preview is judged by whether it holds something, not by its truth value, so the
        // number 0 starts the chat. The null in the next row counts as nothing there.
        QTest::newRow("number as preview") << true << QVariantMap { { "last_message", qint64(0) } } << true;
        QTest::newRow("null preview") << true << QVariantMap { { "last_message", QVariant::fromValue(nullptr) } }
                                      << false;
    }
    void startedRule()
    {
        QFETCH(bool, exists);
        QFETCH(QVariantMap, data);
        QFETCH(bool, started);
        QCOMPARE(_hasStartedChat(exists ? std::optional(data) : std::nullopt), started);
    }

    void dayLabels_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("label");
        const QDateTime now(QDate(2026, 3, 10), QTime(0, 30));
        QTest::newRow("today, earlier") << QDateTime(QDate(2026, 3, 10), QTime(0, 0)) << "Today";
        QTest::newRow("today, later") << QDateTime(QDate(2026, 3, 10), QTime(23, 59)) << "Today";
        // Only 31 minutes before the 00:30 used as now, yet "Yesterday": calendar days are
        // compared, not elapsed hours. The next row is 24 and a half hours back and gets the same
        // label.
        QTest::newRow("yesterday, last minute") << QDateTime(QDate(2026, 3, 9), QTime(23, 59)) << "Yesterday";
        QTest::newRow("yesterday, first minute") << QDateTime(QDate(2026, 3, 9), QTime(0, 0)) << "Yesterday";
        QTest::newRow("two days ago") << QDateTime(QDate(2026, 3, 8), QTime(12, 0)) << "8 Mar 2026";
        QTest::newRow("single digit day") << QDateTime(QDate(2025, 3, 5), QTime(9, 0)) << "5 Mar 2025";
        QTest::newRow("December") << QDateTime(QDate(2024, 12, 31), QTime(9, 0)) << "31 Dec 2024";
        // A later day gets its full date. Only the current day and the one before it have words,
        // so a timestamp ahead of the clock is not taken for today.
        QTest::newRow("tomorrow") << QDateTime(QDate(2026, 3, 11), QTime(9, 0)) << "11 Mar 2026";
    }
    void dayLabels()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, label);
        const QDateTime now(QDate(2026, 3, 10), QTime(0, 30));
        QCOMPARE(_dayLabel(date, now), label);
        // The same moment given in UTC is labelled by its local day.
        QCOMPARE(_dayLabel(date.toUTC(), now), label);
    }

    void ticks_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("doubleTick");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("sent") << "sent" << false << QRgb(0xFFC7CDF3);
        QTest::newRow("delivered") << "delivered" << true << QRgb(0xFFC7CDF3);
        QTest::newRow("seen") << "seen" << true << QRgb(0xFFFACD12);
        // Only "sent" has a single tick. A status the rule does not know gets the double tick in
        // the plain colour, the same look as "delivered".
        QTest::newRow("unknown") << "queued" << true << QRgb(0xFFC7CDF3);
        // The comparison is case-sensitive: "Seen" falls through to the look of an unknown status
        // and does not get the seen colour.
        QTest::newRow("Seen in capitals") << "Seen" << true << QRgb(0xFFC7CDF3);
    }
    void ticks()
    {
        QFETCH(QString, status);
        QFETCH(bool, doubleTick);
        QFETCH(QRgb, colour);
        const StatusTick tick = _statusTick(status);
        QCOMPARE(tick.doubleTick, doubleTick);
        QCOMPARE(tick.color.rgba(), colour);
    }

    void clockTimeOfAMessage()
    {
        // An absent time and an invalid QDateTime both show as an empty string.
        QCOMPARE(_formatTime(std::nullopt), QString());
        QCOMPARE(_formatTime(QDateTime()), QString());
        const QString shown = _formatTime(QDateTime(QDate(2026, 3, 5), QTime(15, 5)));
        // The 12-hour and the 24-hour form are both accepted, so the check does not hang on the
        // clock style of the machine it runs on. On failure the message shows the text that came
        // out.
        QVERIFY2(shown == QLatin1String("3:05 PM") || shown == QLatin1String("15:05"), qPrintable(shown));
    }

    void pictureUploads_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("type");
        QTest::newRow("upper-case extension") << "/home/asha/Pictures/Receipt.PNG"
                                              << "Receipt.PNG"
                                              << "chat_uploads/user_98/1700000000000_Receipt.PNG"
                                              << "image/png";
        // Backslashes separate folders as well as slashes, whatever platform the test runs on, and
        // the type comes from the piece after the last dot: "jpeg", not "2.jpeg". The row above
        // shows that piece put in lower case for the type while the name keeps its capitals.
        QTest::newRow("windows path") << "C:\\Users\\asha\\shot.2.jpeg"
                                      << "shot.2.jpeg"
                                      << "chat_uploads/user_98/1700000000000_shot.2.jpeg"
                                      << "image/jpeg";
        // With no dot in the name, the whole name serves as the extension, so "Scan" gives
        // "image/scan".
        QTest::newRow("no extension") << "/tmp/Scan"
                                      << "Scan"
                                      << "chat_uploads/user_98/1700000000000_Scan"
                                      << "image/scan";
    }
    void pictureUploads()
    {
        QFETCH(QString, picked);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QString, type);
        // The id and the milliseconds are passed in, which fixes the object path as chat_uploads,
        // the id, then the milliseconds and the name joined by '_'.
        const PictureUpload upload = pictureUpload(picked, QStringLiteral("user_98"), 1700000000000);
        QCOMPARE(upload.baseName, name);
        QCOMPARE(upload.objectPath, path);
        QCOMPARE(upload.contentType, type);
    }

    void linkCuts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parts");
        QTest::newRow("no address") << "Hello, how are you?"
                                    << "Hello, how are you?";
        QTest::newRow("full stop after the address") << "See https://kestovar.in/fees."
                                                      << "See [https://kestovar.in/fees].";
        QTest::newRow("in brackets") << "(www.kestovar.in/help)"
                                     << "([www.kestovar.in/help])";
        // All closing punctuation at the end goes back to the plain text, not just the last
        // character: "?!);" stays outside the link.
        QTest::newRow("run of closers") << "go to kestovar.in/a?!);"
                                        << "go to [kestovar.in/a]?!);";
        QTest::newRow("bare domain with path") << "open kestovar.in/tests now"
                                               << "open [kestovar.in/tests] now";
        QTest::newRow("scheme in capitals") << "HTTPS://Kestovar.IN/X"
                                            << "[HTTPS://Kestovar.IN/X]";
        // Single letters joined by dots are no address, but two longer words joined by a dot are,
        // so "first.last" becomes a link.
        QTest::newRow("abbreviations") << "e.g. and i.e. but first.last"
                                       << "e.g. and i.e. but [first.last]";
        // The part up to and including the '@' stays plain and only the domain becomes a link.
        QTest::newRow("e-mail") << "mail ravi@kestovar.in please"
                                << "mail ravi@[kestovar.in] please";
        QTest::newRow("stops at angle brackets") << "<https://a.io/x>y"
                                                 << "<[https://a.io/x]>y";
        QTest::newRow("two links") << "a.io, b.io"
                                   << "[a.io], [b.io]";
        // Trimming the full stop leaves a bare scheme, which still counts as a link part here. The
        // link target table below shows that such a link is not opened.
        QTest::newRow("only punctuation after scheme") << "http://."
                                                       << "[http://].";
    }
    void linkCuts()
    {
        QFETCH(QString, text);
        QFETCH(QString, parts);
        // An invalid QRegularExpression matches nothing, which would look like wrong cuts in most
        // rows and still pass the row without an address. Checking the pattern first names the
        // real cause.
        QVERIFY(ChatLinkifiedText::_urlPattern().isValid());
        QCOMPARE(partsText(ChatLinkifiedText::parts(text)), parts);
    }

    void linkTargets_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened"); // empty: not opened
        QTest::newRow("bare domain") << "kestovar.in/tests"
                                     << "https://kestovar.in/tests";
        QTest::newRow("www") << "www.kestovar.in"
                             << "https://www.kestovar.in";
        QTest::newRow("http kept") << "http://a.io/x"
                                   << "http://a.io/x";
        QTest::newRow("capital scheme kept") << "HTTPS://a.io/X"
                                             << "https://a.io/X";
        QTest::newRow("no host") << "http://"
                                 << "";
    }
    void linkTargets()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        QList<QUrl> handed;
        // The launcher only records the address, so no browser opens during the test. It holds a
        // reference to the local list and must not outlive this call.
        ExternalOpener::setLauncher([&handed](const QUrl &url) {
            handed << url;
            return true;
        });
        ChatLinkifiedText text(link, KitTextStyle(), Qt::blue);
        text._openLink(link);
        // Reset before the checks, because a failing QVERIFY or QCOMPARE returns from the function
        // at once and would leave a launcher that refers to a list already gone.
        ExternalOpener::setLauncher({});
        if (opened.isEmpty()) {
            QVERIFY(handed.isEmpty());
        } else {
            // The count is compared first because first() must not be called on an empty list. It
            // also catches a link opened twice.
            QCOMPARE(handed.size(), 1);
            QCOMPARE(handed.first().toString(), opened);
        }
    }

    void timeTexts_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("shown");
        // A clock without a date keeps its form and spacing; only the am or pm is put in capitals.
        QTest::newRow("bare clock, lower case") << "3:05 pm"
                                                << "3:05 PM";
        QTest::newRow("bare clock without blank") << "10:30am"
                                                  << "10:30AM";
        QTest::newRow("date and time with blank") << "2025-03-05 14:07:00"
                                                  << "05-03-2025, 2:07 PM";
        // Hour 0 is shown as 12 AM, and the six digits of the fraction are dropped with the
        // seconds.
        QTest::newRow("ISO with fraction") << "2025-03-05T00:07:09.123456"
                                           << "05-03-2025, 12:07 AM";
        // Read as day, month, year: 5 March, not 3 May. The year 25 becomes 2025, and day and
        // month are padded to two digits while the hour is not.
        QTest::newRow("day first, short year") << "5/3/25 9:05 pm"
                                               << "05-03-2025, 9:05 PM";
        // The input already has the form the formatter writes, and formatting it again changes
        // nothing.
        QTest::newRow("twelve thirty at night") << "12-01-2025, 12:30 AM"
                                                << "12-01-2025, 12:30 AM";
        QTest::newRow("noon") << "12-01-2025 12:30 pm"
                              << "12-01-2025, 12:30 PM";
        QTest::newRow("date without time") << "05-03-2025"
                                           << "05-03-2025, 12:00 AM";
        // Month 13 is not refused but carried into the next year: 5 of month 13 in 2025 is 5
        // January 2026.
        QTest::newRow("month rolls over") << "05-13-2025"
                                          << "05-01-2026, 12:00 AM";
        // Text that is no time comes back trimmed but otherwise unchanged, and blanks alone give
        // an empty string.
        QTest::newRow("a word") << "  yesterday "
                                << "yesterday";
        QTest::newRow("empty") << "   "
                               << "";
        QTest::newRow("clock with seconds is no bare clock") << "3:05:10 PM"
                                                             << "3:05:10 PM";
    }
    void timeTexts()
    {
        QFETCH(QString, raw);
        QFETCH(QString, shown);
        QCOMPARE(ChatTimeFormatter::format(raw), shown);
    }

    void timeTextInUtcIsShownLocally()
    {
        // The expected text is built from the machine's own zone, so the test holds wherever it
        // runs. At +05:30, for example, 08:30 UTC is 14:00 and the text reads "05-03-2025, 2:00
        // PM".
        const QDateTime moment = QDateTime(QDate(2025, 3, 5), QTime(8, 30), Qt::UTC).toLocalTime();
        const QString expected = QStringLiteral("%1-%2-%3, %4:%5 %6")
                                     .arg(moment.date().day(), 2, 10, QLatin1Char('0'))
                                     .arg(moment.date().month(), 2, 10, QLatin1Char('0'))
                                     .arg(moment.date().year())
                                     .arg(moment.time().hour() % 12 == 0 ? 12 : moment.time().hour() % 12)
                                     .arg(moment.time().minute(), 2, 10, QLatin1Char('0'))
                                     .arg(moment.time().hour() < 12 ? "AM" : "PM");
        // Both inputs name one moment, since 14:00 at +05:30 is 08:30 UTC, so a given offset must
        // be applied and not just cut off.
        QCOMPARE(ChatTimeFormatter::format(QStringLiteral("2025-03-05T08:30:00Z")), expected);
        QCOMPARE(ChatTimeFormatter::format(QStringLiteral("2025-03-05T14:00:00+05:30")), expected);
    }
};

KESTOVAR_TEST(ChatRulesTest)

#include "chat_rules_test.moc"
