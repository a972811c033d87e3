// The catalogue's rules as tables: durations, media addresses, the completion figures, lesson states and
// kinds, price and discount, review dates, the HTML clean-ups, the detail values of a test batch and the
// sub-topic jump.

#include "test_registry.h"

#include "app/screen/freevideocourses/free_details_courses.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/details_courses.h"
#include "app/screen/paid_courses/subject_list_details/lesson_completion_rules.h"
#include "app/screen/paid_courses/subject_list_details/lesson_list_screen.h"
#include "app/screen/paid_courses/subject_list_details/lesson_saves.h"
#include "app/screen/paid_courses/subjectlist_data.h"
#include "app/screen/test_batch_courses/details_test_batch.h"
#include "app/screen/test_batch_courses/subject_test_batch_listdata.h"
#include "platform/json/json.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using Variant = LessonListScreen::Variant;
using Lesson = videocoursesmodel::Data;

// Test table columns store their values through QMetaType, so types used in addColumn and QFETCH
// are declared here. The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(Variant)
Q_DECLARE_METATYPE(LessonKind)
Q_DECLARE_METATYPE(LessonState)
Q_DECLARE_METATYPE(SaveState)

namespace {

// Keeps absent and empty apart: nullptr gives no value, while "" gives a value that is an empty
// string. Several rules treat the two differently, for example the discount for an empty offer and
// for an absent one.
std::optional<QString> opt(const char *text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

// JSON written with backticks, for readable literals.
Json quoted(const char *json)
{
    // Every backtick becomes a double quote before parsing, so a literal cannot hold a backtick as
    // part of a value.
    return Json::parse(QByteArray(json).replace(char(96), char(34)).toStdString());
}

// Goes through the model's own fromJson, so the tables also depend on the key names the server
// uses. Keys left out of a literal keep whatever fromJson gives for a missing field.
Lesson lesson(const char *json)
{
    return Lesson::fromJson(quoted(json));
}

SubTopicModel subTopic(const char *json)
{
    return SubTopicModel::fromJson(quoted(json));
}

} // namespace

// Most tests call static rule functions directly, with no shell or backend. A function ending in
// `_data` fills the table, and Qt Test then runs its namesake once per row, so a new case usually
// needs only a new row.
class CatalogueRulesTest : public QObject
{
    Q_OBJECT
private slots:
    // A picture in server HTML is never read from this machine, by path or by file address.
    void serverHtmlReadsNoLocalFile()
    {
        // The picture must really exist and be readable. Otherwise it would fail to load for that
        // reason alone and the test would pass without proving anything, which is why the save is
        // checked too.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("secret.png"));
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(path));
        const QUrl fileUrl = QUrl::fromLocalFile(path);
        std::unique_ptr<KitRichTextView> view(catalogueHtmlView(
            QStringLiteral("<p>Notes</p><img src=\"%1\"><img src=\"%2\">").arg(path, fileUrl.toString()), QString()));
        // Asks the document for each address directly, without relying on layout to request it.
        // Whatever comes back is told from the file by its size: a variant without an image gives
        // a null QImage, which is not 4 by 4.
        for (const QUrl &url : { QUrl(path), fileUrl }) {
            const QVariant loaded = view->document()->resource(QTextDocument::ImageResource, url);
            QVERIFY2(loaded.value<QImage>().size() != picture.size(), qPrintable(url.toString()));
        }
    }

    // The paid and test-batch lists share one set of rows, run once for each. The free list has
    // its own rows because it reads a decimal as minutes: "2.5" is 0 seconds in the first two and
    // 150 in the free list.
    void durationSeconds_data()
    {
        using Variant = LessonListScreen::Variant;
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<qint64>("seconds");
        for (const Variant variant : { Variant::paid, Variant::testBatch }) {
            const char *list = variant == Variant::paid ? "paid" : "test batch";
            // Starts a row named after the list and fills in the variant, so each line below adds
            // only text and seconds. The return type is spelled out because plain deduction would
            // drop the reference, and QTestData cannot be copied.
            auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", list, name) << variant; };
            row("digits") << opt("95") << qint64(95);
            // 1 hour, 2 minutes and 3 seconds: 3600 + 120 + 3 = 3723, the same as the clock form
            // 1:02:03 below.
            row("period") << opt("PT1H2M3S") << qint64(3723);
            row("lower-case period") << opt("pt45s") << qint64(45);
            row("bare P") << opt("P") << qint64(0);
            row("clock h:m:s") << opt("1:02:03") << qint64(3723);
            row("clock m:s") << opt("12:30") << qint64(750);
            // A clock has two or three parts; with four the whole text counts as 0.
            row("four parts") << opt("1:2:3:4") << qint64(0);
            row("words") << opt("12 min") << qint64(0);
            row("blanks around") << opt("  60 ") << qint64(60);
            row("absent") << std::optional<QString>() << qint64(0);
            // An unreadable part counts as 0 and the rest is kept: 0 * 60 + 30 = 30. This differs
            // from four parts, where nothing is kept.
            row("part that does not parse") << opt("x:30") << qint64(30);
            row("PT2M") << opt("PT2M") << qint64(120);
            row("decimal is not read") << opt("2.5") << qint64(0);
        }
        // The free list reads lengths with the kit's rule: a decimal is minutes.
        QTest::newRow("free: decimal minutes") << Variant::free << opt("2.5") << qint64(150);
        // The decimal point decides, not the value: "90.0" is 90 * 60 = 5400 seconds, while "95"
        // without a point stays 95 seconds. An exponent counts as a decimal too, so "1e1" is 10
        // minutes.
        QTest::newRow("free: 90.0 is minutes") << Variant::free << opt("90.0") << qint64(5400);
        QTest::newRow("free: exponent") << Variant::free << opt("1e1") << qint64(600);
        QTest::newRow("free: digits") << Variant::free << opt("95") << qint64(95);
        QTest::newRow("free: clock") << Variant::free << opt("1:02:03") << qint64(3723);
        QTest::newRow("free: absent") << Variant::free << std::optional<QString>() << qint64(0);
    }
    void durationSeconds()
    {
        QFETCH(LessonListScreen::Variant, variant);
        QFETCH(std::optional<QString>, text);
        QFETCH(qint64, seconds);
        QCOMPARE(LessonListScreen::rowSeconds(variant, text), seconds);
    }

    void fullUrl()
    {
        // The base address comes from the environment, which the whole test process shares, so the
        // former value is kept and put back at the end.
        const QByteArray previous = qgetenv("KESTOVAR_API_BASE");
        qputenv("KESTOVAR_API_BASE", "http://127.0.0.1:9/api/");
        // The media address keeps the host and port of the base and swaps its /api/ path for
        // /storage/. A path that already starts with storage/ does not get it twice, and a full
        // address passes unchanged.
        QCOMPARE(LessonListScreen::_buildFullUrl(opt("uploads/a.png")), QStringLiteral("http://127.0.0.1:9/storage/uploads/a.png"));
        QCOMPARE(LessonListScreen::_buildFullUrl(opt("storage/a.png")), QStringLiteral("http://127.0.0.1:9/storage/a.png"));
        QCOMPARE(LessonListScreen::_buildFullUrl(opt("https://cdn.example/a.png")), QStringLiteral("https://cdn.example/a.png"));
        // Empty and absent both give an empty string, not the bare storage address, so callers can
        // test for "no picture" simply.
        QCOMPARE(LessonListScreen::_buildFullUrl(opt("")), QString());
        QCOMPARE(LessonListScreen::_buildFullUrl(std::nullopt), QString());
        // A null array means the variable was not set, so it is removed again; writing it back
        // would leave it set but empty.
        if (previous.isNull())
            qunsetenv("KESTOVAR_API_BASE");
        else
            qputenv("KESTOVAR_API_BASE", previous);
    }

    void completion_data()
    {
        QTest::addColumn<QByteArray>("record"); // empty: no stored record
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("server"); // -1: no server position
        QTest::addColumn<bool>("complete");
        QTest::addColumn<qint64>("watched");
        QTest::addColumn<int>("percent"); // 0: none
        // 540 of 600 is exactly 90 %, and the limit itself counts as complete.
        QTest::newRow("90 % edge complete") << QByteArray("{`total`:600,`watched`:540}") << qint64(0) << qint64(-1) << true
                                            << qint64(540) << 90;
        // 539 of 600 is 89.83 %, shown as 90 but not complete. Completion is therefore judged on
        // the seconds and not on the rounded percent.
        QTest::newRow("one short of 90 %") << QByteArray("{`total`:600,`watched`:539}") << qint64(0) << qint64(-1) << false
                                           << qint64(539) << 90;
        // The stored flag settles it even at 5 of 600 seconds. The percent still follows the
        // seconds: 0.83 rounds to 1.
        QTest::newRow("stored complete wins") << QByteArray("{`total`:600,`watched`:5,`complete`:true}") << qint64(0)
                                              << qint64(-1) << true << qint64(5) << 1;
        // With no total in the record, the lesson's duration of 120 takes its place, and 108 / 120
        // is 90 %.
        QTest::newRow("record without total takes the duration")
            << QByteArray("{`watched`:108}") << qint64(120) << qint64(-1) << true << qint64(108) << 90;
        QTest::newRow("server position completes") << QByteArray() << qint64(120) << qint64(108) << true << qint64(108) << 90;
        QTest::newRow("server 10 s gives a percent") << QByteArray() << qint64(1000) << qint64(10) << false << qint64(10) << 1;
        QTest::newRow("nothing known") << QByteArray() << qint64(0) << qint64(-1) << false << qint64(0) << 0;
        // Once a record exists the server position is not consulted, even if the record has no
        // watched time. Otherwise 95 of 100 would complete this lesson.
        QTest::newRow("record ignores the server") << QByteArray("{`total`:100}") << qint64(0) << qint64(95) << false
                                                   << qint64(0) << 0;
        // Only the percent is held at 100; the watched seconds stay at 250 as stored.
        QTest::newRow("over the total clamps") << QByteArray("{`total`:100,`watched`:250}") << qint64(0) << qint64(-1)
                                               << true << qint64(250) << 100;
    }
    void completion()
    {
        QFETCH(QByteArray, record);
        QFETCH(qint64, duration);
        QFETCH(qint64, server);
        QFETCH(bool, complete);
        QFETCH(qint64, watched);
        QFETCH(int, percent);
        // Turns the table's markers back into absent values: an empty record and a negative server
        // position both become nullopt, which is not the same as an empty object or position 0.
        const std::optional<Json> stored = record.isEmpty() ? std::nullopt : std::optional<Json>(quoted(record.constData()));
        const LessonCompletion got = LessonCompletionRules::completionOf(
            stored, duration, server < 0 ? std::nullopt : std::optional<qint64>(server));
        QCOMPARE(got.complete, complete);
        QCOMPARE(got.watched, watched);
        // An absent percent is compared as 0, so this check does not tell "none" from a real 0.
        QCOMPARE(got.percent.value_or(0), percent);
    }

    void statePrecedence()
    {
        // Lesson 1 is complete and also has a watched position, so it shows which state wins:
        // locked before done, done before resume. Lesson 2 is present with false, so having an
        // entry is not enough to be done.
        const QHash<qint64, bool> completed { { 1, true }, { 2, false } };
        const QHash<qint64, qint64> watched { { 1, 30 }, { 2, 30 } };
        QCOMPARE(LessonListScreen::stateOf(true, 1, completed, watched), LessonState::locked);
        QCOMPARE(LessonListScreen::stateOf(false, 1, completed, watched), LessonState::done);
        QCOMPARE(LessonListScreen::stateOf(false, 2, completed, watched), LessonState::resume);
        QCOMPARE(LessonListScreen::stateOf(false, 3, completed, watched), LessonState::fresh);
        // A lesson without an id cannot be looked up in either map and counts as fresh.
        QCOMPARE(LessonListScreen::stateOf(false, std::nullopt, completed, watched), LessonState::fresh);
    }

    void contentTests_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<LessonKind>("kind");
        QTest::addColumn<bool>("canSave");
        // The same lesson gives different kinds by list: the paid list puts the PDF first, while
        // the batch and free lists put the labelled link first. It can be saved in all three, even
        // where its kind is link.
        const QByteArray labelPdf = "{`button_name`:`Open`,`url`:`https://x.example/p`,`pdf_file`:`a.pdf`}";
        QTest::newRow("batch: label and PDF is a link") << labelPdf << Variant::testBatch << LessonKind::link << true;
        QTest::newRow("paid: label, URL and PDF is a PDF") << labelPdf << Variant::paid << LessonKind::pdf << true;
        QTest::newRow("free: label, URL and PDF is a link") << labelPdf << Variant::free << LessonKind::link << true;
        // With a label but no address or file the kind is still link, but there is nothing to
        // save.
        const QByteArray labelOnly = "{`button_name`:`Open`}";
        QTest::newRow("batch: a label alone is a link") << labelOnly << Variant::testBatch << LessonKind::link << false;
        QTest::newRow("paid: a label alone falls to link") << labelOnly << Variant::paid << LessonKind::link << false;
        // The paid list trims, so the blank link counts as missing and the content type " Video "
        // makes the lesson coming soon. The batch list takes the blanks as a link and shows a
        // video.
        const QByteArray blanks = "{`video_link`:`  `,`content_type`:` Video `}";
        QTest::newRow("paid: blank link and content type video") << blanks << Variant::paid << LessonKind::comingSoon << false;
        QTest::newRow("batch: a blank link counts as a video") << blanks << Variant::testBatch << LessonKind::video << false;
        QTest::newRow("flagged coming soon") << QByteArray("{`is_coming_soon`:true}") << Variant::paid
                                             << LessonKind::comingSoon << false;
        QTest::newRow("nothing at all is a PDF in the batch list") << QByteArray("{}") << Variant::testBatch
                                                                   << LessonKind::pdf << false;
        // Whether a video can be saved depends on a separate download link, not on the link it
        // plays from, as the next row shows.
        QTest::newRow("video with a download link") << QByteArray("{`video_link`:`v.mp4`,`for_p_video_download`:`d.mp4`}")
                                                    << Variant::paid << LessonKind::video << true;
        QTest::newRow("video without a download link") << QByteArray("{`video_link`:`v.m3u8`}") << Variant::paid
                                                       << LessonKind::video << false;
    }
    void contentTests()
    {
        QFETCH(QByteArray, json);
        QFETCH(Variant, variant);
        QFETCH(LessonKind, kind);
        QFETCH(bool, canSave);
        const Lesson l = lesson(json.constData());
        QCOMPARE(LessonListScreen::kindOf(variant, l), kind);
        QCOMPARE(LessonListScreen::canSave(variant, l), canSave);
    }

    void discountAndPrice_data()
    {
        QTest::addColumn<std::optional<QString>>("price");
        QTest::addColumn<std::optional<QString>>("offer");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("pay");
        QTest::addColumn<QString>("struck");
        QTest::addColumn<bool>("pill");
        // The rupee sign, which amounts() puts before both prices; the discount stays a bare
        // number without a percent sign.
        const QString r = QString(QChar(0x20B9));
        QTest::newRow("quarter off") << opt("1000") << opt("750") << "25" << r + "750" << r + "1000" << true;
        // 1 off 200 is 0.5 %, which rounds up to 1. In the next row 500 off 999 is 50.05 %, which
        // rounds to 50.
        QTest::newRow("half rounds up") << opt("200") << opt("199") << "1" << r + "199" << r + "200" << true;
        QTest::newRow("999 to 499") << opt("999") << opt("499") << "50" << r + "499" << r + "999" << true;
        // An empty offer is read as 0 for the discount, hence "100", yet the full price is due and
        // nothing is struck out. The pill therefore cannot be decided from the discount alone. An
        // absent offer, further down, gives "0" instead.
        QTest::newRow("empty offer") << opt("1000") << opt("") << "100" << r + "1000" << QString() << false;
        QTest::newRow("offer equals price") << opt("1000") << opt("1000") << "0" << r + "1000" << QString() << false;
        // A price of 0 gives a discount of "0" instead of a division by zero, and an unreadable
        // price ends the same way.
        QTest::newRow("price 0") << opt("0") << opt("10") << "0" << r + "10" << r + "0" << false;
        QTest::newRow("price unreadable") << opt("abc") << opt("10") << "0" << r + "10" << r + "abc" << false;
        QTest::newRow("absent offer") << opt("1000") << std::optional<QString>() << "0" << r + "1000" << QString() << false;
        // (100 - 150) / 100 is -50 %. The negative figure is returned as it is, and showsPill
        // keeps it off the screen.
        QTest::newRow("offer above price") << opt("100") << opt("150") << "-50" << r + "150" << r + "100" << false;
    }
    void discountAndPrice()
    {
        QFETCH(std::optional<QString>, price);
        QFETCH(std::optional<QString>, offer);
        QFETCH(QString, discount);
        QFETCH(QString, pay);
        QFETCH(QString, struck);
        QFETCH(bool, pill);
        QCOMPARE(DetailsCourses::calculateDiscount(price, offer), discount);
        const auto amounts = PackagePrice::amounts(price, offer);
        QCOMPARE(amounts.first, pay);
        QCOMPARE(amounts.second, struck);
        QCOMPARE(PackagePrice::showsPill(price, offer), pill);
    }

    void reviewDates_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("UTC time") << opt("2024-03-05T10:30:00Z") << "5 Mar 2024";
        QTest::newRow("date alone") << opt("2024-12-31") << "31 Dec 2024";
        // The fraction must not push the time past midnight into 10 January. The day is written
        // without a leading zero.
        QTest::newRow("space and fraction") << opt("2024-01-09 23:59:59.123") << "9 Jan 2024";
        // In UTC this moment is still 30 June, 19:30. The date is taken as written and is not
        // converted to another zone.
        QTest::newRow("offset kept as written") << opt("2024-07-01T01:00:00+05:30") << "1 Jul 2024";
        QTest::newRow("no date") << opt("yesterday") << QString();
        // A day that does not exist gives no date; it is not carried over to 1 March.
        QTest::newRow("impossible day") << opt("2024-02-30") << QString();
        QTest::newRow("absent") << std::optional<QString>() << QString();
    }
    void reviewDates()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(QString, shown);
        QCOMPARE(DetailsCourses::_formatReviewDate(text), shown);
    }

    void htmlForTheme_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("clean");
        // The colour goes together with its semicolon, and the blank after it stays, so the
        // expected value starts with a space.
        QTest::newRow("colour then size") << "<p style=\"color: red; font-size: 12px\">Hi</p>"
                                          << "<p style=\" font-size: 12px\">Hi</p>";
        QTest::newRow("background only") << "<span style=\"background: #fff\">x</span>" << "<span style=\"\">x</span>";
        QTest::newRow("background-color leaves the prefix")
            << "<b style='background-color:#000;'>b</b>" << "<b style='background-'>b</b>";
        // Only style attributes are edited; the same words between the tags are left alone.
        QTest::newRow("visible text keeps its words") << "<p>The color: red; is mine</p>" << "<p>The color: red; is mine</p>";
        // Matching ignores case and does not need a closing semicolon. The attribute name keeps
        // its own spelling and stays, with an empty value.
        QTest::newRow("upper-case attribute") << "<p STYLE=\"COLOR:Blue\">a</p>" << "<p STYLE=\"\">a</p>";
    }
    void htmlForTheme()
    {
        QFETCH(QString, html);
        QFETCH(QString, clean);
        QCOMPARE(DetailsCourses::_htmlForTheme(html), clean);
        QCOMPARE(DetailsCourses::_htmlForTheme(std::nullopt), QString());
    }

    void cleanTextAndBullets()
    {
        QCOMPARE(FreeDetailsCourses::cleanHtmlText(opt("<b>Maths</b> &amp; Science")), QStringLiteral("Maths & Science"));
        // Entities encoded twice are resolved: &amp;nbsp; becomes &nbsp; and then a blank.
        QCOMPARE(FreeDetailsCourses::cleanHtmlText(opt("a&amp;nbsp;b")), QStringLiteral("a b"));
        // The sequence CR, LF, tab is removed as a unit. The same characters in another order, LF,
        // CR, tab, are kept.
        QCOMPARE(FreeDetailsCourses::cleanHtmlText(opt("x\r\n\ty\n\r\tz")), QStringLiteral("xy\n\r\tz"));
        // A "<" that is never closed is text, not the start of a tag, so the rest of the sentence
        // survives.
        QCOMPARE(FreeDetailsCourses::cleanHtmlText(opt("1 < 2 without close")), QStringLiteral("1 < 2 without close"));
        QCOMPARE(FreeDetailsCourses::cleanHtmlText(std::nullopt), QString());

        // Seven items go in and three come out. The &nbsp; item is blank once cleaned and is
        // dropped; the upper-case tag, the tag with an attribute and the unclosed item are not
        // matched. An item may span a line break.
        const QString description = QStringLiteral(
            "<ul><li>Live doubts</li><li>&nbsp;</li><li><b>Notes</b> &amp; tests</li><LI>Caps</LI>"
            "<li class=\"x\">Attr</li><li>Two\nlines</li><li>open</ul>");
        QCOMPARE(FreeDetailsCourses::parseHtmlBullets(description),
            (QStringList { "Live doubts", "Notes & tests", "Two\nlines" }));
        QVERIFY(FreeDetailsCourses::parseHtmlBullets(QStringLiteral("<p>No list</p>")).isEmpty());
    }

    void infoIcons()
    {
        // The icon is chosen from the label text alone, so rewording a label can change its icon.
        QCOMPARE(DetailsCourses::_infoIcon(QStringLiteral("Downloadable notes")), IconName::download);
        QCOMPARE(DetailsCourses::_infoIcon(QStringLiteral("Validity")), IconName::event);
        QCOMPARE(DetailsCourses::_infoIcon(QStringLiteral("Mentorship")), IconName::checkCircle);
        QCOMPARE(DetailsCourses::_infoIcon(QStringLiteral("Doubt support")), IconName::forum);
    }

    void tabsAndTicker()
    {
        // Tab ids are not positions: the third tab has id 4, and 2 and 3 are not used. Code that
        // takes an id must not be given an index.
        QList<int> ids;
        for (const auto &tab : DetailsCourses::_tabs())
            ids.append(tab.second);
        QCOMPARE(ids, (QList<int> { 0, 1, 4, 5, 6 }));
        // An unknown count is written as 0, so the message keeps its full wording.
        QCOMPARE(DetailsCourses::_courseUpdateMessages(std::nullopt, 3).first(),
            QStringLiteral("Course updates: 0 videos and 3 PDFs available"));
    }

    void fromApiOrWidget()
    {
        // The server's value comes first and the one the page was opened with second, both
        // trimmed. The word "null" in any of the cases tried here counts as no value, so it never
        // reaches the screen as text.
        QCOMPARE(DetailsTestBatch::_fromApiOrWidget(opt(" Batch A "), opt("B")), QStringLiteral("Batch A"));
        QCOMPARE(DetailsTestBatch::_fromApiOrWidget(opt("null"), opt(" B ")), QStringLiteral("B"));
        QCOMPARE(DetailsTestBatch::_fromApiOrWidget(opt(""), opt("NULL")), QString());
        QCOMPARE(DetailsTestBatch::_fromApiOrWidget(std::nullopt, std::nullopt), QString());
    }

    void jumpAndSummary()
    {
        // The jump skips a list that would offer a single choice. A lone direct sub-topic is a
        // target, and an empty one beside it does not matter, but a second one with content stops
        // the jump.
        const SubTopicModel direct = subTopic("{`id`:7,`is_direct_content`:true,`total_video`:2}");
        const SubTopicModel hollow = subTopic("{`id`:8,`total_video`:0,`total_pdf`:0}");
        const SubTopicModel pdf = subTopic("{`id`:9,`total_pdf`:1}");
        QCOMPARE(SubTopicListScreen::jumpTarget({ direct })->id, std::optional<qint64>(7));
        QCOMPARE(SubTopicListScreen::jumpTarget({ direct, hollow })->id, std::optional<qint64>(7));
        QVERIFY(!SubTopicListScreen::jumpTarget({ direct, pdf }));
        QVERIFY(!SubTopicListScreen::jumpTarget({ direct, direct }));
        QVERIFY(!SubTopicListScreen::jumpTarget({}));

        const QString dot = QStringLiteral(" \u00B7 ");
        QCOMPARE(SubTopicListScreen::summaryLine({ subTopic("{`total_video`:1}") }), QStringLiteral("1 topic") + dot + "1 video");
        QCOMPARE(SubTopicListScreen::summaryLine({ hollow, hollow }), QStringLiteral("2 topics"));
        // Counts are added over the sub-topics, 20 + 3 = 23 videos, and the empty ones still count
        // as topics. A kind with a total of 0 is left out, and a total of 1 takes the singular.
        QCOMPARE(SubTopicListScreen::summaryLine({ subTopic("{`total_video`:20,`total_pdf`:1}"), subTopic("{`total_video`:3}"),
                     hollow, hollow }),
            QStringLiteral("4 topics") + dot + "23 videos" + dot + "1 PDF");
        QCOMPARE(SubTopicListScreen::_countLabel(1, QStringLiteral("topic"), QStringLiteral("topics")), QStringLiteral("1 topic"));
        QVERIFY(SubjectTestBatchListdata::countsAsComingSoon(hollow));
        QVERIFY(!SubjectTestBatchListdata::countsAsComingSoon(pdf));
    }

    void topicFraction()
    {
        // With no progress at all the result is 0, not 0 divided by 0.
        QMap<qint64, QMap<QString, qint64>> progress;
        QCOMPARE(SubjectListData::topicFraction(progress), 0.0);
        progress[1] = { { QStringLiteral("complete"), 2 }, { QStringLiteral("total"), 5 } };
        progress[2] = { { QStringLiteral("complete"), 1 }, { QStringLiteral("total"), 3 } };
        // Completed and total lessons are summed first: (2 + 1) / (5 + 3) = 0.375. Averaging the
        // two topics' own fractions would give about 0.367 and fail here.
        QCOMPARE(SubjectListData::topicFraction(progress), 3.0 / 8.0);
    }

    void namesAndFolders_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label"); // empty: a PDF
        QTest::addColumn<QString>("file");
        // Each unsafe character becomes its own underscore and runs are not merged, so the colon
        // and the blank after it give two.
        QTest::newRow("colon and blank") << "Chapter 1: Basics" << "480p" << "Chapter_1__Basics_480p.mp4";
        QTest::newRow("every unsafe character") << "a/b\\c*d?e\"f<g>h|i" << "720p" << "a_b_c_d_e_f_g_h_i_720p.mp4";
        QTest::newRow("pdf") << "Notes one" << "" << "Notes_one.pdf";
        // The dots are kept in a file name, where the extension makes it an ordinary name: ".."
        // plus ".pdf".
        QTest::newRow("dots only") << ".." << "" << "...pdf";
        // A control character is removed, not replaced by an underscore.
        QTest::newRow("control characters dropped") << QString("Intro") + QChar(7) << "" << "Intro.pdf";
    }
    void namesAndFolders()
    {
        QFETCH(QString, title);
        QFETCH(QString, label);
        QFETCH(QString, file);
        // An empty label selects the PDF rule; a video's name also carries its quality label.
        QCOMPARE(label.isEmpty() ? LessonSaves::pdfFileName(title) : LessonSaves::videoFileName(title, label), file);
    }

    void targetsStayInsideTheirRoot()
    {
        const QString root = QStringLiteral("/tmp/docs/video_courses");
        const LessonSaves::Target t = LessonSaves::targetFor(root, QStringLiteral("Maths"), QStringLiteral("General"),
            QStringLiteral("a/b"), QStringLiteral("x.mp4"));
        // The three names become nested folders under the root. The slash in "a/b" is replaced, so
        // it stays one folder and does not add a level.
        QCOMPARE(t.folder, root + QStringLiteral("/Maths/General/a_b"));
        QCOMPARE(t.path, t.folder + QStringLiteral("/x.mp4"));
        // A title of dots cannot climb out: the segment rule turns it into a plain name.
        const LessonSaves::Target dots = LessonSaves::targetFor(root, QStringLiteral(".."), QStringLiteral(".."),
            QStringLiteral(".."), QStringLiteral("x.mp4"));
        // Both checks are needed: a path such as root/../x.mp4 also starts with the root, so the
        // prefix alone would not show that the file stays inside.
        QVERIFY(dots.path.startsWith(root + QLatin1Char('/')));
        QVERIFY(!dots.path.contains(QStringLiteral("/../")));
    }

    void nameKeys()
    {
        // The key makes names comparable: lower case, trimmed, underscores read as blanks, runs
        // merged into one. The .mp4 ending is dropped, while the next line shows that .pdf stays.
        QCOMPARE(LessonSaves::_dlKey(opt("Lesson_One_480p.mp4")), QStringLiteral("lesson one 480p"));
        QCOMPARE(LessonSaves::_dlKey(opt("  Notes__ PDF.PDF ")), QStringLiteral("notes pdf.pdf"));
        // The last argument says whether a quality ending is allowed after the title. With false,
        // "480p" is extra text and the same name no longer matches.
        QVERIFY(LessonSaves::_nameIsFor(QStringLiteral("Lesson_One_480p.mp4"), QStringLiteral("Lesson One"), true));
        QVERIFY(!LessonSaves::_nameIsFor(QStringLiteral("Lesson_One_480p.mp4"), QStringLiteral("Lesson One"), false));
        // Brackets in a title are matched as plain characters.
        QVERIFY(LessonSaves::_nameIsFor(QStringLiteral("Lesson_(1)_720p.mp4"), QStringLiteral("Lesson (1)"), true));
        // An empty title matches no file; otherwise a lesson without a name would claim any
        // download.
        QVERIFY(!LessonSaves::_nameIsFor(QStringLiteral("x.mp4"), QString(), true));
        // A blank sub-topic matches any other, so files stored without one are still found. Given
        // names are compared without regard to case, underscores or repeated blanks.
        QVERIFY(LessonSaves::_sameSubTopic(QStringLiteral("  "), QStringLiteral("Algebra")));
        QVERIFY(LessonSaves::_sameSubTopic(QStringLiteral("number__SYSTEM"), QStringLiteral("Number  System")));
    }

    void saveStates()
    {
        // The saved file has no sub-topic and is still found for "Number System", by the blank
        // rule tested in nameKeys.
        OfflineFileMap saved;
        saved.title = QStringLiteral("Lesson One");
        saved.subTopic = QString();
        DownloadTaskView running;
        running.fileName = QStringLiteral("Lesson_Two_480p.mp4");
        running.subTopic = QStringLiteral("number_system");
        running.status = DownloadTaskState::running;
        running.progress = 40;
        // The copies keep the sub-topic and the progress of 40; only name and status change, so a
        // different result comes from the status.
        DownloadTaskView failed = running;
        failed.fileName = QStringLiteral("Lesson_Three_480p.mp4");
        failed.status = DownloadTaskState::failed;
        DownloadTaskView cancelled = running;
        cancelled.fileName = QStringLiteral("Lesson_Four_480p.mp4");
        cancelled.status = DownloadTaskState::cancelled;
        const QList<DownloadTaskView> tasks { running, failed, cancelled };
        const QString sub = QStringLiteral("Number System");
        const auto state = [&](const char *title, bool pdf, bool video, bool links) {
            return LessonSaves::_saveStateFor(QString::fromLatin1(title), pdf, video, links, { saved }, {}, tasks, sub);
        };
        // Without download links the state is none even though the file is saved, so the links are
        // judged before the saved files.
        QCOMPARE(state("Lesson One", false, true, false).state, SaveState::none);
        QCOMPARE(state("Lesson One", false, true, true).state, SaveState::saved);
        const auto two = state("Lesson Two", false, true, true);
        QCOMPARE(two.state, SaveState::saving);
        QCOMPARE(two.progress, 40);
        QVERIFY(two.task.has_value());
        QCOMPARE(state("Lesson Three", false, true, true).state, SaveState::failed);
        // A cancelled download is treated like no download at all, so the lesson can be saved
        // again; a failed one keeps its own state.
        QCOMPARE(state("Lesson Four", false, true, true).state, SaveState::idle);
        // A PDF lesson looks in the saved PDFs, not the videos.
        QCOMPARE(state("Lesson One", true, false, false).state, SaveState::idle);
    }

    void headVerdicts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("verdict");
        // An empty verdict means the download may go on. Status 405 says the server refuses the
        // HEAD method, which tells nothing about a normal GET, so it is accepted.
        QTest::newRow("405 accepted") << 405 << "" << "";
        QTest::newRow("200 video") << 200 << "video/mp4" << "";
        // The type is recognised although a charset follows it. A success status is not enough,
        // because a page in place of a video would otherwise be saved as one.
        QTest::newRow("200 web page") << 200 << "text/html; charset=utf-8" << "Download link opened a web page instead of video.";
        QTest::newRow("302 redirect") << 302 << "" << "";
        QTest::newRow("404") << 404 << "text/plain" << "Download link returned HTTP 404.";
    }
    void headVerdicts()
    {
        QFETCH(int, status);
        QFETCH(QString, type);
        QFETCH(QString, verdict);
        QCOMPARE(LessonSaves::headVerdict(status, type), verdict);
    }

    void qualityOptions()
    {
        // Only download fields with a real address become options. The blank one is dropped, the
        // other is trimmed, and the playing link in `video_link` is not offered.
        const Lesson l = lesson("{`video_link`:`v`,`five_p_video_download`:` https://x.example/720.mp4 `,`third_p_video_download`:`  `}");
        const auto kept = LessonSaves::qualityOptions(l);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].first, QStringLiteral("720p"));
        QCOMPARE(kept[0].second, QStringLiteral("https://x.example/720.mp4"));
    }

    void gridColumnsAndTitles()
    {
        // The change comes exactly at 600: 599 still gives two columns.
        QCOMPARE(CatalogueGrid::columnsFor(599), 2);
        QCOMPARE(CatalogueGrid::columnsFor(600), 4);
        // A title of blanks counts as missing, so the fallback is shown instead of an empty
        // heading.
        QCOMPARE(CatalogueParts::titleOr(QStringLiteral("   "), QStringLiteral("Courses")), QStringLiteral("Courses"));
        QCOMPARE(CatalogueParts::titleOr(QStringLiteral("SSC"), QStringLiteral("Courses")), QStringLiteral("SSC"));
    }
};

KESTOVAR_TEST(CatalogueRulesTest)
#include "catalogue_rules_test.moc"
