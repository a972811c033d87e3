// The rules that judge one purchase: counts and progress, the status filter, dates and days left,
// the validity chip and call to action, tab filtering and the local lesson counts.

#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/purchases_course_list/purchase_rules.h"
#include "app/services/video_progress_service.h"
#include "platform/json/json.h"

#include <QTest>

using namespace PurchaseRules;

// QTest columns and QFETCH move values through Qt's metatype system, so the column types it
// doesn't already know are declared here.
Q_DECLARE_METATYPE(std::optional<QDate>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(PurchaseRules::LocalCounts)

namespace {

// Building from JSON lets a row leave a key out, which the rules treat differently from sending
// zero: a missing completed_items can fall back to the device's count, while a 0 is taken as it
// is.
PurchasesModel purchase(const char *json)
{
    return PurchasesModel::fromJson(Json::parse(json));
}

// Two courses, two test purchases and one e-book, in an order the filtering tests rely on. The
// first is in progress (3 of 10), the second complete (4 of 4) and the rest not started. "Batch
// English" is a video course with "Batch" in its title, so a search for that word can match by
// title on one tab and by kind on another.
QList<PurchasesModel> library()
{
    return {
        purchase(R"({"purchase_type":"Video Package","title":"SBI PO Course","total_assign_video":10,"completed_items":3})"),
        purchase(R"({"purchase_type":"Test Batch","title":"SSC Prelims","total_assign_video":4,"completed_items":4})"),
        purchase(R"({"purchase_type":"Test Package","title":"Railway Mocks","total_assign_test":20})"),
        purchase(R"({"purchase_type":"Ebook","title":"Quant Notes"})"),
        purchase(R"({"purchase_type":"Video Package","title":"Batch English","total_assign_video":5})"),
    };
}

} // namespace

// The rules are free functions that take the device counts and today's date as arguments, so most
// tests need no fixture and no clock. localPass is the exception: it fills the device's progress
// store first and so opens a ShellFixture.
class PurchaseRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void progress_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<LocalCounts>("local");
        QTest::addColumn<int>("total");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("line");
        // The digits are 1 for in progress, 2 for not started and 3 for completed.
        QTest::addColumn<QString>("passes"); // status filters passed besides "All", by number
        const LocalCounts none;
        // Keyed by test_video_id, with lessons done first and the total second: package 7 has 10
        // of 10 done on the device.
        const LocalCounts full { { 7, { 10, 10 } } };
        QTest::newRow("videos done from the backend")
            << QByteArray(R"({"purchase_type":"Video Package","test_video_id":7,"total_assign_video":10,"completed_items":3})")
            << none << 10 << 30.0 << "3/10 videos completed" << "1";
        // With no completed_items in the JSON, the done count is looked up on the device under id
        // 7, giving 10 of 10.
        QTest::newRow("videos done from the device")
            << QByteArray(R"({"purchase_type":"Video Package","test_video_id":7,"total_assign_video":10})") << full << 10
            << 100.0 << "10/10 videos completed" << "3";
        // The device says 10 done, but completed_items is present, so its 0 stands and the
        // purchase counts as not started.
        QTest::newRow("a backend zero wins over the device")
            << QByteArray(R"({"purchase_type":"Video Package","test_video_id":7,"total_assign_video":10,"completed_items":0})")
            << full << 10 << 0.0 << "0/10 videos completed" << "2";
        QTest::newRow("no total: the backend progress")
            << QByteArray(R"({"purchase_type":"Test Package","total_assign_test":0})") << none << 0 << 0.0 << "Progress" << "2";
        // With no total there is nothing to divide by, so the backend's 150 is passed through
        // unclamped, and the completed filter has to accept values above 100.
        QTest::newRow("no total: progress above 100 stays")
            << QByteArray(R"({"purchase_type":"Test Package","progress":150})") << none << 0 << 150.0 << "Progress" << "3";
        // 12 done of 10 is cut to 10 before dividing, giving 100 rather than 120.
        QTest::newRow("done clamped to the total")
            << QByteArray(R"({"purchase_type":"Video Package","total_assign_video":10,"completed_items":12})") << none << 10
            << 100.0 << "10/10 videos completed" << "3";
        // 0 videos and 4 PDFs make a total of 4, so 1 done is 25 percent, though the line still
        // says videos.
        QTest::newRow("PDFs count in the sum")
            << QByteArray(R"({"purchase_type":"Video Package","total_assign_video":0,"total_assign_pdf":4,"completed_items":1})")
            << none << 4 << 25.0 << "1/4 videos completed" << "1";
        // A total_items of 0 is not replaced by the sum of 4. The total is then 0, and the
        // device's 10 of 10 fills in; falling back to the sum would have shown a total of 4.
        QTest::newRow("total_items zero is kept")
            << QByteArray(R"({"purchase_type":"Video Package","test_video_id":7,"total_items":0,"total_assign_pdf":4})")
            << full << 10 << 100.0 << "10/10 videos completed" << "3";
        // total_items wins over the sum of 3, so 2 done is 2 of 8, or 25 percent.
        QTest::newRow("total_items over the sum")
            << QByteArray(R"({"purchase_type":"Test Package","total_items":8,"total_assign_video":3,"completed_items":2})")
            << none << 8 << 25.0 << "2/8 tests completed" << "1";
        QTest::newRow("tests of a series")
            << QByteArray(R"({"purchase_type":"Test Package","total_assign_test":20,"completed_items":5})") << none << 20
            << 25.0 << "5/20 tests completed" << "1";
        QTest::newRow("e-book files")
            << QByteArray(R"({"purchase_type":"Ebook","total_pdf":3,"completed_items":1})") << none << 3 << (100.0 / 3)
            << "1/3 files completed" << "1";
        // A negative done count is raised to 0, so neither the line nor the percentage goes below
        // zero.
        QTest::newRow("batch with negative done")
            << QByteArray(R"({"purchase_type":"Test Batch","total_assign_video":6,"completed_items":-2})") << none << 6
            << 0.0 << "0/6 videos completed" << "2";
    }

    void progress()
    {
        QFETCH(QByteArray, json);
        QFETCH(LocalCounts, local);
        QFETCH(int, total);
        QFETCH(double, progress);
        QFETCH(QString, line);
        QFETCH(QString, passes);
        const PurchasesModel p = purchase(json.constData());
        QCOMPARE(_totalCount(p, local), total);
        // An absolute tolerance suits both 100/3, which has no exact binary value, and the rows
        // expecting 0.0, where a relative comparison is unreliable.
        QVERIFY(qAbs(_getProgress(p, local) - progress) < 1e-9);
        QCOMPARE(_progressText(p, local), line);
        QString passed;
        // Collects the digit of each filter that accepts the purchase. A single expected digit
        // therefore also proves that the other two reject it.
        for (int filter = 1; filter <= 3; ++filter) {
            if (_matchesStatusFilter(p, filter, local))
                passed += QString::number(filter);
        }
        QCOMPARE(passed, passes);
        QVERIFY(_matchesStatusFilter(p, 0, local));
    }

    void parseDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QDate>>("date");
        // An empty optional stands for text that must be rejected.
        const std::optional<QDate> none;
        QTest::newRow("iso date") << "2025-03-31" << std::optional(QDate(2025, 3, 31));
        QTest::newRow("iso with a space and time") << " 2025-03-31 18:30:00 " << std::optional(QDate(2025, 3, 31));
        // The date is kept as written, not converted to local time: 23:30 UTC is already 1 April
        // in zones far enough ahead.
        QTest::newRow("iso with zone keeps its date") << "2025-03-31T23:30:00Z" << std::optional(QDate(2025, 3, 31));
        QTest::newRow("iso compact") << "20250331" << std::optional(QDate(2025, 3, 31));
        QTest::newRow("iso invalid day") << "2025-02-30" << none;
        // The time is dropped from the result but still has to be valid, so hour 25 rejects the
        // whole text.
        QTest::newRow("iso invalid time") << "2025-03-31 25:00" << none;
        // Both numbers could be a month, so this row fixes the order: 12 May, not 5 December.
        QTest::newRow("day first") << "12/05/2025" << std::optional(QDate(2025, 5, 12));
        QTest::newRow("day above 12") << "13/05/2025" << std::optional(QDate(2025, 5, 13));
        // Dash and slash may be mixed in one date, and a year of 25 becomes 2025, giving 5 June
        // 2025.
        QTest::newRow("two-digit year, mixed separators") << "5-6/25" << std::optional(QDate(2025, 6, 5));
        QTest::newRow("three-digit year") << "1/2/125" << none;
        // The second number is read strictly as the month; 13 is rejected rather than swapped with
        // the day.
        QTest::newRow("month 13") << "05/13/2025" << none;
        QTest::newRow("words") << "31st March" << none;
        QTest::newRow("null") << "NuLL" << none;
        QTest::newRow("blank") << "   " << none;
    }

    void parseDate()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QDate>, date);
        QCOMPARE(_parseDate(text), date);
    }

    void daysLeft_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<std::optional<qint64>>("days");
        // The expiry date wins over day_diff: 31 May to 1 June is 1 day, not the 40 sent along.
        QTest::newRow("tomorrow") << QByteArray(R"({"expiry_date":"2025-06-01","day_diff":40})") << QDate(2025, 5, 31)
                                  << std::optional<qint64>(1);
        QTest::newRow("today") << QByteArray(R"({"expiry_date":"2025-06-01"})") << QDate(2025, 6, 1) << std::optional<qint64>(0);
        // Read day first, 1 June is 10 days before 11 June, so the result is negative rather than
        // stopped at 0.
        QTest::newRow("past") << QByteArray(R"({"expiry_date":"01/06/2025"})") << QDate(2025, 6, 11) << std::optional<qint64>(-10);
        // Clocks in much of Europe go forward on 30 March 2025, leaving 47 hours between these
        // midnights. Counting calendar days still gives 2, where dividing hours by 24 would give
        // 1.
        QTest::newRow("across a clock change") << QByteArray(R"({"expiry_date":"2025-03-31"})") << QDate(2025, 3, 29)
                                               << std::optional<qint64>(2);
        // The string "null" is treated as no date, so the backend's 12 days are used.
        QTest::newRow("null date, backend days") << QByteArray(R"({"expiry_date":"null","day_diff":12})") << QDate(2025, 1, 1)
                                                 << std::optional<qint64>(12);
        // The result must be empty rather than 0, because 0 days counts as expired.
        QTest::newRow("unreadable, no days") << QByteArray(R"({"expiry_date":"31st March"})") << QDate(2025, 1, 1)
                                             << std::optional<qint64>();
    }

    void daysLeft()
    {
        QFETCH(QByteArray, json);
        QFETCH(QDate, today);
        QFETCH(std::optional<qint64>, days);
        QCOMPARE(_actualDaysLeft(purchase(json.constData()), today), days);
    }

    void chipAndCallToAction_data()
    {
        QTest::addColumn<std::optional<qint64>>("days");
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<QString>("chip"); // empty: none
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("ebook");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("cta");
        const auto d = [](qint64 v) { return std::optional<qint64>(v); };
        // 0 days left is already expired, and that outranks the progress: 50 percent would
        // otherwise read "Continue".
        QTest::newRow("expired today") << d(0) << "2025-06-01" << "Expired" << int(DaysKind::expired) << false << 50.0 << "Renew";
        QTest::newRow("expired e-book") << d(-3) << "" << "Expired" << int(DaysKind::expired) << true << 0.0 << "Renew";
        QTest::newRow("one day") << d(1) << "" << "1 day left" << int(DaysKind::warn) << false << 0.0 << "Start";
        // 30 is the last day count that warns; the next row shows 31 turning ok.
        QTest::newRow("thirty days") << d(30) << "" << "30 days left" << int(DaysKind::warn) << false << 100.0 << "Review";
        // Half a percent is enough for "Continue", so "Start" is kept for no progress at all.
        QTest::newRow("thirty-one days") << d(31) << "" << "31 days left" << int(DaysKind::ok) << false << 0.5 << "Continue";
        // With no day count the expiry text is shown as received, even though it can't be read as
        // a date. The e-book flag then picks "Open files" instead of "Start".
        QTest::newRow("valid till as received") << std::optional<qint64>() << "31st March" << "Valid till 31st March"
                                                << int(DaysKind::ok) << true << 0.0 << "Open files";
        // An expiry of spaces counts as blank, so there is no chip and the kind of 0 is never
        // compared. Progress of 150 still reads "Review".
        QTest::newRow("nothing known") << std::optional<qint64>() << "  " << "" << 0 << false << 150.0 << "Review";
    }

    void chipAndCallToAction()
    {
        QFETCH(std::optional<qint64>, days);
        QFETCH(QString, expiry);
        QFETCH(QString, chip);
        QFETCH(int, kind);
        QFETCH(bool, ebook);
        QFETCH(double, progress);
        QFETCH(QString, cta);
        const auto shown = daysChip(days, expiry);
        QCOMPARE(shown.has_value(), !chip.isEmpty());
        // A row without a chip has nothing to dereference; the has_value comparison above has
        // already checked that case.
        if (shown) {
            QCOMPARE(shown->text, chip);
            QCOMPARE(int(shown->kind), kind);
        }
        // An unknown day count must not count as expired, or the two rows without days would read
        // "Renew".
        QCOMPARE(callToAction(isExpired(days), ebook, progress), cta);
    }

    void filtering_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("courses") << 0 << "" << 0 << QStringList { "SBI PO Course", "Batch English" };
        QTest::newRow("tests hold both kinds") << 1 << "" << 0 << QStringList { "SSC Prelims", "Railway Mocks" };
        QTest::newRow("e-books") << 2 << "" << 0 << QStringList { "Quant Notes" };
        // The search is trimmed and ignores case. "SSC Prelims" has no "batch" in its title, so it
        // is found through its purchase type, Test Batch.
        QTest::newRow("search matches the kind") << 1 << "  BATCH " << 0 << QStringList { "SSC Prelims" };
        QTest::newRow("search is per tab") << 0 << "batch" << 0 << QStringList { "Batch English" };
        QTest::newRow("in progress") << 0 << "" << 1 << QStringList { "SBI PO Course" };
        QTest::newRow("not started") << 0 << "" << 2 << QStringList { "Batch English" };
        QTest::newRow("completed tests") << 1 << "" << 3 << QStringList { "SSC Prelims" };
        // The search leaves only "Batch English", which has not been started, so the in-progress
        // filter then empties the list.
        QTest::newRow("search then status") << 0 << "english" << 1 << QStringList {};
    }

    void filtering()
    {
        QFETCH(int, tab);
        QFETCH(QString, search);
        QFETCH(int, status);
        QFETCH(QStringList, titles);
        QStringList kept;
        // No device counts are passed, so each status here follows from the backend fields in
        // library() alone.
        for (const PurchasesModel &p : _getFilteredList(library(), tab, search, status, {}))
            kept << p.title.value_or(QString());
        QCOMPARE(kept, titles);
        // The tab counts ignore search and status.
        QCOMPARE(_countForTab(library(), 0), 2);
        QCOMPARE(_countForTab(library(), 1), 2);
        QCOMPARE(_countForTab(library(), 2), 1);
    }

    void continueStripPicksTheFirstInProgress()
    {
        QList<PurchasesModel> list = library();
        // The answer is a position in the list: the first item, at 3 of 10, is the one in
        // progress.
        QCOMPARE(continueCandidate(list, {}), std::optional<qsizetype>(0));
        list.removeFirst(); // the batch is complete, the series not started: the first candidate
        QCOMPARE(continueCandidate(list, {}), std::optional<qsizetype>(0));
        // An e-book is not a candidate for the strip, so a list holding nothing else gives no
        // index.
        QCOMPARE(continueCandidate({ purchase(R"({"purchase_type":"Ebook"})") }, {}), std::optional<qsizetype>());
        QCOMPARE(libraryText(1), QStringLiteral("1 item in your library"));
        QCOMPARE(libraryText(3), QStringLiteral("3 items in your library"));
    }

    // Lesson counts come from the device for video packages and test batches only.
    void localPass()
    {
        ShellFixture f;
        // markComplete takes the package id before the lesson id, while save on the next line
        // takes the lesson id first. Package 11 ends up with one finished and one unfinished
        // lesson, so 1 of 2.
        finishOrThrow(VideoProgressService::markComplete(11, 501, 1, QStringLiteral("One"), 60));
        finishOrThrow(VideoProgressService::save(502, 11, 1, QStringLiteral("Two"), 60, 10));
        finishOrThrow(VideoProgressService::markComplete(12, 601, 1, QStringLiteral("One"), 60));
        finishOrThrow(VideoProgressService::save(602, 12, 1, QStringLiteral("Two"), 60, 10));
        // Package 12 also has two lessons on the device, but the 9 recorded here becomes its
        // total, giving 1 of 9.
        finishOrThrow(VideoProgressService::setSubtopicInfo(12, 1, 9));
        finishOrThrow(VideoProgressService::markComplete(13, 701, 1, QStringLiteral("One"), 60));
        // Package 14 has a finished lesson too, yet its purchase is a Test Package, so it must be
        // missing from the result.
        finishOrThrow(VideoProgressService::markComplete(14, 801, 1, QStringLiteral("One"), 60));
        const QList<PurchasesModel> list {
            purchase(R"({"purchase_type":"Video Package","test_video_id":11,"total_assign_video":0})"),
            purchase(R"({"purchase_type":"Test Batch","test_video_id":12})"),
            purchase(R"({"purchase_type":"Video Package","test_video_id":13,"total_assign_video":20})"),
            purchase(R"({"purchase_type":"Test Package","test_video_id":14})"),
            purchase(R"({"purchase_type":"Video Package","test_video_id":15})"),
            purchase(R"({"purchase_type":"Video Package"})"),
        };
        const LocalCounts counts = runOrThrow(_loadLocalProgress(list));
        // Package 13 takes its total of 20 from the JSON rather than the single lesson stored. Id
        // 15 has nothing on the device and the last purchase has no id, so neither gets an entry.
        const LocalCounts expected { { 11, { 1, 2 } }, { 12, { 1, 9 } }, { 13, { 1, 20 } } };
        QCOMPARE(counts, expected);
        // This purchase carries no counts in its JSON, so both numbers in the line come from the
        // device.
        QCOMPARE(_progressText(list.at(1), counts), QStringLiteral("1/9 videos completed"));
    }

    void typeLabel()
    {
        QCOMPARE(_typeLabel(QStringLiteral("Test Batch")), QStringLiteral("Test batch"));
        QCOMPARE(_typeLabel(QStringLiteral("Test Package")), QStringLiteral("Test series"));
        QCOMPARE(_typeLabel(QStringLiteral("Ebook")), QStringLiteral("E-book"));
        // The match is case-sensitive: a lower-case "ebook" falls through to the default label, as
        // does a missing type.
        QCOMPARE(_typeLabel(QStringLiteral("ebook")), QStringLiteral("Video course"));
        QCOMPARE(_typeLabel(std::nullopt), QStringLiteral("Video course"));
    }
};

KESTOVAR_TEST(PurchaseRulesTest)
#include "purchase_rules_test.moc"
