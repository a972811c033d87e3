// The rules of the support threads, the doubt thread and the review form that depend only on their
// inputs: keys and titles, times, attachments, own messages, the item word and the status banner.

#include "test_helpers.h"
#include "test_registry.h"

#include "app/models/chat/chatmodels.h"
#include "app/screen/chat/chat_screen.h"
#include "app/screen/chat/support_thread_rules.h"
#include "app/screen/doubts/doubt_thread_rules.h"
#include "app/screen/doubts/doubt_thread_screen.h"
#include "app/screen/review/write_review_screen.h"
#include "platform/json/json.h"

#include <QTest>
#include <QTimeZone>

using namespace SupportThreadRules;

namespace {

// A row with just the four fields the thread rules are tested on. Passing std::nullopt for the ref
// id or the type gives a row without that value, which the key rules have to survive; the other
// fields keep the model's defaults.
ChatListModel row(std::optional<qint64> refId, std::optional<QString> type, const QString &contextTitle = {},
    const QString &name = {})
{
    ChatListModel r;
    r.ref_id = refId;
    r.type = type;
    r.context_title = contextTitle;
    r.name = name;
    return r;
}

} // namespace

// The rules are called directly with values, with no shell, backend or installed clock. Slots come
// in pairs: Qt Test runs times() once for each row of times_data(), and the fixed checks inside
// such a slot are repeated with each row.
class ThreadRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void candidateKeys_data()
    {
        QTest::addColumn<QString>("type");
        // Column names and types are matched at run time by QFETCH. The ids below are therefore
        // written as qint64(12): a plain int literal would not fit a qint64 column, and the test
        // would stop with an error.
        QTest::addColumn<qint64>("refId");
        QTest::addColumn<QStringList>("keys");
        // The type is lower-cased and its blanks become underscores, so "Course Doubt" with 12
        // gives chat_context_course_doubt_12. That key leads, and the synonym equal to it is not
        // listed a second time. The comparison is of lists, so the order of the keys counts too.
        QTest::newRow("video kind adds its synonyms")
            << "Course Doubt" << qint64(12)
            << QStringList { "chat_context_course_doubt_12", "chat_context_video_package_12",
                   "chat_context_video_course_12" };
        // The leading blank turns into an underscore of its own, hence the double underscore in
        // the first key. That makes it differ from the trimmed chat_context_test_package_3, so
        // both appear and the list has four keys.
        QTest::newRow("lower-case type kept first, untrimmed")
            << " test package" << qint64(3)
            << QStringList { "chat_context__test_package_3", "chat_context_test_series_doubt_3",
                   "chat_context_test_series_3", "chat_context_test_package_3" };
        QTest::newRow("other kind: its own key") << "Support" << qint64(7) << QStringList { "chat_context_support_7" };
        // A type of blanks counts as no type; normalised alone it would have left an underscore
        // and a meaningless key.
        QTest::newRow("blank type: no key") << "  " << qint64(7) << QStringList {};
        QTest::newRow("no ref id above 0: no key") << "Course Doubt" << qint64(0) << QStringList {};
    }
    void candidateKeys()
    {
        QFETCH(QString, type);
        QFETCH(qint64, refId);
        QFETCH(QStringList, keys);
        QCOMPARE(_candidateContextKeys(row(refId, type)), keys);
        // A row without a ref id gives no key whatever its type, so this holds for each row of the
        // table.
        QCOMPARE(_candidateContextKeys(row(std::nullopt, type)), QStringList {});
        // A run of blanks or hyphens becomes one underscore, and the blank at the end is kept as
        // one too: "Test  Series--Doubt " ends in "doubt_". Trimming here would change the keys.
        QCOMPARE(_normalizeCacheType(QStringLiteral("Test  Series--Doubt ")), QStringLiteral("test_series_doubt_"));
    }

    void displayTitle_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("contextTitle");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        // The order of choice is context title, remembered title, name, then a fallback by kind.
        // The title found is trimmed: " SBI PO " shows as "SBI PO".
        QTest::newRow("context title first") << "Course Doubt" << " SBI PO " << "Other" << "Name" << "SBI PO";
        // "Admin" tells the student nothing about the course, so it is passed over for the
        // remembered title.
        QTest::newRow("generic context, remembered title")
            << "Course Doubt" << "Admin" << "Quant Course" << "Kestovar Admin" << "Quant Course";
        // "maths" equals the type apart from case and is skipped, and the remembered title is
        // empty. "Maths tutor" merely contains the type, so the name is used.
        QTest::newRow("type itself is generic")
            << "Maths" << "maths" << "" << "Maths tutor" << "Maths tutor";
        // Context title and name are both generic here and nothing is remembered, which leaves the
        // fallback of the test series kind.
        QTest::newRow("test series fallback") << "Test Series" << "Admin" << "" << "Test Series" << "Test Series Doubt";
        QTest::newRow("test package is generic") << "Test Package" << "" << "" << "test package" << "Test Series Doubt";
        QTest::newRow("other kind: Admin") << "Support" << "kestovar admin" << "" << "" << "Admin";
    }
    void displayTitle()
    {
        QFETCH(QString, type);
        QFETCH(QString, contextTitle);
        QFETCH(QString, remembered);
        QFETCH(QString, name);
        QFETCH(QString, title);
        const ChatListModel r = row(5, type, contextTitle, name);
        QHash<QString, QString> titles;
        // The title is stored under the key made from the same row, as the rule will look it up.
        // An empty remembered title is stored as well, so those rows show that an empty entry is
        // passed over and not displayed.
        titles.insert(_cacheMapKey(r), remembered);
        QCOMPARE(_displayTitle(r, titles), title);
    }

    void kindsAndHeader()
    {
        QCOMPARE(_typeLabel(QStringLiteral("Test Series")), QStringLiteral("Test series"));
        // The label ignores case and outer blanks, unlike the look of a row further down. A kind
        // without a label of its own, such as "Support", comes back as it was given.
        QCOMPARE(_typeLabel(QStringLiteral(" VIDEO PACKAGE ")), QStringLiteral("Video course"));
        QCOMPARE(_typeLabel(QStringLiteral("Support")), QStringLiteral("Support"));
        QCOMPARE(threadSubtitle(QStringLiteral("Test Package")), QStringLiteral("Test series doubt"));
        QCOMPARE(threadSubtitle(QStringLiteral("Support")), QStringLiteral("Support"));
        QCOMPARE(lookOf(QStringLiteral("course doubt")).accent, QColor::fromRgba(0xFF0369A1));
        // The row icon does not trim: a padded type draws as the other kind.
        QCOMPARE(lookOf(QStringLiteral(" course doubt")).accent, QColor::fromRgba(0xFFEA580C));

        QCOMPARE(ChatScreen::countText(1), QStringLiteral("1 conversation"));
        QCOMPARE(ChatScreen::countText(2), QStringLiteral("2 conversations"));
        ChatListModel two = row(1, QStringLiteral("Support"));
        // The figure counts messages, not conversations: one row with 2 unread beside one with
        // none gives "2 unread", where counting rows would give 1. A row without a count adds
        // nothing.
        two.unread_count = 2;
        const ChatListModel none = row(2, QStringLiteral("Support"));
        QCOMPARE(ChatScreen::unreadText({ two, none }), QStringLiteral("2 unread"));
        QCOMPARE(ChatScreen::unreadText({ none }), QStringLiteral("All read"));
    }

    // Times on a fixed "now": 15 Jun 2026, 10:00 local.
    void times_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("thread");
        // The day is compared, not the time passed: 14:07 lies after the fixed 10:00, yet it shows
        // as a plain clock time because the date is the same.
        QTest::newRow("today afternoon, no zone") << "2026-06-15 14:07:00" << "2:07 PM" << "2:07 PM";
        QTest::newRow("today morning with T") << "2026-06-15T09:05:00" << "9:05 AM" << "9:05 AM";
        // The seconds may be left out, and hour 0 is written as 12 AM.
        QTest::newRow("midnight hour") << "2026-06-15 00:30" << "12:30 AM" << "12:30 AM";
        // Only about ten hours before "now", but on the previous calendar day, so the list says
        // "Yesterday". The thread spells out the date and time instead.
        QTest::newRow("yesterday") << "2026-06-14 23:59:00" << "Yesterday" << "14 Jun, 11:59 PM";
        // The year is left out while it equals the year of "now"; the next row, exactly one year
        // back, has it.
        QTest::newRow("this year") << "2026-03-05 08:00:00" << "5 Mar" << "5 Mar, 8:00 AM";
        QTest::newRow("last year") << "2025-06-15 14:07:00" << "15 Jun 2025" << "15 Jun 2025, 2:07 PM";
        // A text that is not ISO is read day first and gets the same form in the list and the
        // thread, with no shortening by age.
        QTest::newRow("not ISO: the chat formatter") << "05/03/2025 9:05 PM" << "05-03-2025, 9:05 PM"
                                                     << "05-03-2025, 9:05 PM";
        QTest::newRow("blank") << "   " << "" << "";
    }
    void times()
    {
        QFETCH(QString, text);
        QFETCH(QString, list);
        QFETCH(QString, thread);
        // "Now" is passed in and built in local time, and the zoneless texts are read as local as
        // well, so the rows give the same result in any time zone and on any day.
        const QDateTime now(QDate(2026, 6, 15), QTime(10, 0));
        QCOMPARE(listTime(text, now), list);
        QCOMPARE(threadTime(text, now), thread);
    }

    // A zoned time shows in local time, as the chat's other times do.
    void zonedTimesShowLocally()
    {
        // The expected text is worked out from the same instant with Qt's own conversion, because
        // the local time depends on the machine. At +05:30, for example, 08:15 UTC shows as 1:45
        // PM.
        const QDateTime utc(QDate(2026, 6, 15), QTime(8, 15), Qt::UTC);
        const QDateTime local = utc.toLocalTime();
        // "Now" is put late on the local day of that instant. With a fixed date, a machine whose
        // local day differs from the UTC day would get the "Yesterday" or dated form.
        const QDateTime now(local.date(), QTime(23, 0));
        const QString clock = QLocale::c().toString(local.time(), QStringLiteral("h:mm AP"));
        QCOMPARE(listTime(QStringLiteral("2026-06-15T08:15:00.000000Z"), now), clock);
        // 19800 seconds is 5 h 30 min, the offset in the text below; 13:45 there is again 08:15
        // UTC.
        const QDateTime offset = QDateTime(QDate(2026, 6, 15), QTime(13, 45), QTimeZone(19800)).toLocalTime();
        QCOMPARE(threadTime(QStringLiteral("2026-06-15T13:45:00+05:30"), QDateTime(offset.date(), QTime(23, 0))),
            QLocale::c().toString(offset.time(), QStringLiteral("h:mm AP")));
    }

    void attachments_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("picture");
        // The kind decides before the address: its case is ignored, and the .bin ending does not
        // turn the picture away.
        QTest::newRow("kind says image") << "Image/PNG" << "https://x.test/a.bin" << true;
        // The query has to be cut off before the ending is looked at, since the whole address ends
        // in "sig=1".
        QTest::newRow("upper-case JPG with query") << "" << "https://x.test/p/A.JPG?sig=1" << true;
        QTest::newRow("webp") << "" << "https://x.test/a.webp" << true;
        QTest::newRow("pdf without kind") << "" << "https://x.test/notes.pdf" << false;
        // The ending must close the path. A ".jpg" followed by "/more" names a folder.
        QTest::newRow("jpg only inside the path") << "" << "https://x.test/a.jpg/more" << false;
    }
    void attachments()
    {
        QFETCH(QString, kind);
        QFETCH(QString, url);
        QFETCH(bool, picture);
        QCOMPARE(isPictureAttachment(kind, url), picture);
        // These texts stand in for a message that has just an attachment. The whole text must
        // match, so a student's "image please" stays a real message.
        QVERIFY(isPlaceholderText(QStringLiteral("[Image]")));
        QVERIFY(isPlaceholderText(QStringLiteral("Attachment")));
        QVERIFY(!isPlaceholderText(QStringLiteral("image please")));
    }

    void ownMessage_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("own");
        QTest::newRow("no flag, sender 1: academy") << QByteArray("{\"sender_id\":1}") << false;
        // 1.9 is cut to 1, the academy's id. Rounding would give 2 and show the message as the
        // student's own.
        QTest::newRow("no flag, sender 1.9 truncated: academy") << QByteArray("{\"sender_id\":1.9}") << false;
        QTest::newRow("no flag, sender 7: own") << QByteArray("{\"sender_id\":7}") << true;
        QTest::newRow("no flag, no sender: own") << QByteArray("{}") << true;
        // An existing flag wins over the sender. The text "0" has to be read as false; testing for
        // a non-empty text would make it true.
        QTest::newRow("flag text 0 wins over sender 7") << QByteArray("{\"is_mine\":\"0\",\"sender_id\":7}") << false;
        QTest::newRow("flag TRUE") << QByteArray("{\"is_mine\":\"TRUE\",\"sender_id\":1}") << true;
        QTest::newRow("flag 1") << QByteArray("{\"is_mine\":1}") << true;
        QTest::newRow("flag no") << QByteArray("{\"is_mine\":\"no\"}") << false;
        // Without a sender the default is "own", as the row with {} shows, so this result can only
        // come from the flag: false is read as a value and not as absent.
        QTest::newRow("flag false") << QByteArray("{\"is_mine\":false}") << false;
    }
    void ownMessage()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, own);
        QCOMPARE(DoubtThreadRules::isOwnMessage(Json::parse(json.toStdString())), own);
    }

    void doubtReadings()
    {
        // The first candidates are unusable on purpose: a blank address, a null one and an empty
        // time. The readers have to pass over these and go on to "image" and "created_at".
        const Json message = Json::parse(std::string(
            "{\"attachment_url\":\" \",\"media_url\":null,\"image\":\"uploads/doubts/a.png\",\"media_type\":\"image\","
            "\"time\":\"\",\"created_at\":\"2026-01-05 10:00\",\"created_at_human\":null}"));
        // A relative path is made into a full address. Start and end are checked apart, which
        // leaves the host to the app's configuration.
        QVERIFY(DoubtThreadRules::linkOf(message).endsWith(QStringLiteral("/uploads/doubts/a.png")));
        QVERIFY(DoubtThreadRules::linkOf(message).startsWith(QStringLiteral("http")));
        QCOMPARE(DoubtThreadRules::kindOf(message), QStringLiteral("image"));
        QCOMPARE(DoubtThreadRules::timeOf(message), QStringLiteral("2026-01-05 10:00"));
        // Without a link field the result is empty, not the bare host that joining an empty path
        // would give.
        QCOMPARE(DoubtThreadRules::linkOf(Json::object()), QString());
    }

    void reviewWords()
    {
        QCOMPARE(WriteReviewScreen::_kind(QStringLiteral("Test Batch")), QStringLiteral("this test series"));
        QCOMPARE(WriteReviewScreen::_kind(QStringLiteral("Ebook")), QStringLiteral("this book"));
        QCOMPARE(WriteReviewScreen::_kind(QStringLiteral("Book")), QStringLiteral("this book"));
        QCOMPARE(WriteReviewScreen::_kind(QStringLiteral("Video Package")), QStringLiteral("this course"));
        // 0 means no star chosen yet and gives the prompt. A value above the scale, such as 9,
        // gets the top word.
        QCOMPARE(WriteReviewScreen::ratingWord(0), QStringLiteral("Tap a star to rate"));
        QCOMPARE(WriteReviewScreen::ratingWord(4), QStringLiteral("Very good"));
        QCOMPARE(WriteReviewScreen::ratingWord(9), QStringLiteral("Excellent"));
        QCOMPARE(WriteReviewScreen::statusMessage(QStringLiteral("active")),
            QStringLiteral("Your review has been approved and is now visible."));
        QCOMPARE(WriteReviewScreen::statusMessage(QStringLiteral("rejected")),
            QStringLiteral("Your review was not approved by the moderator."));
        // The status is compared with its case, so "Active" is not "active" and falls to the
        // waiting text, as an empty status does.
        QCOMPARE(WriteReviewScreen::statusMessage(QStringLiteral("Active")),
            QStringLiteral("Your review is awaiting moderator approval."));
        QCOMPARE(WriteReviewScreen::statusMessage(QString()), QStringLiteral("Your review is awaiting moderator approval."));
        // A family emoji of five code points is one character.
        const char32_t points[] = { 0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467 };
        // Three of the code points need two UTF-16 units each, and with the two joiners the string
        // has a size() of 8. The length shown to the writer must still be 1.
        const QString family = QString::fromUcs4(points, 5);
        QCOMPARE(WriteReviewScreen::perceivedLength(family), 1);
        QCOMPARE(WriteReviewScreen::perceivedLength(QStringLiteral("ab ")), 3);
    }
};

// The class is declared in a .cpp file, so its meta-object code comes from the .moc include below.
// Without that line the Q_OBJECT members would be undefined at link time.
KESTOVAR_TEST(ThreadRulesTest)
#include "thread_rules_test.moc"
