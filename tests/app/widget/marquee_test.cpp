/*
 * Checks the strip of course messages: how messages are joined, which source wins, when they are
 * loaded again and how the text scrolls. A replaceable loader stands in for the network and logs
 * each call, so the tests can count loads and choose the answer or a failure. The scroll tests
 * install a fake clock before the strip is built and then step through pause, scroll, rest and
 * restart. Loader and clock are shared by all strips, so both are taken out again after use.
 */
#include "app/widget/course_update_marquee.h"
#include "platform/async/fake_clock.h"
#include "test_registry.h"

#include <QTest>

#include <stdexcept>

namespace {

// The loader keeps a reference to this log, so the log has to outlive each strip that may still
// load.
struct LoaderLog {
    QList<QPair<int, QString>> calls;
    QStringList answer;
    bool fail = false;
};

void useLoader(LoaderLog &log)
{
    // Nothing in this coroutine suspends and a QCoro task starts at once, so the answer is ready
    // when the call returns. That is why the tests can read shownText() right after building a
    // strip.
    CourseUpdateMarquee::setLoader([&log](int packageId, QString screenType) -> QCoro::Task<QStringList> {
        // Logged before the failure is thrown, so failed loads are counted too.
        log.calls << qMakePair(packageId, screenType);
        if (log.fail)
            throw std::runtime_error("offline");
        co_return log.answer;
    });
}

} // namespace

class CourseUpdateMarqueeTest : public QObject
{
    Q_OBJECT
private slots:
    // Removes the loader even after a failed check; it would otherwise keep a reference to a log
    // that is gone.
    void cleanup() { CourseUpdateMarquee::setLoader({}); }

    void joining_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("shown");
        QTest::newRow("trimmed, empty dropped") << QStringList { "  New lessons added ", "", "   ", "Test on Sunday" }
                                                << "New lessons added   |   Test on Sunday";
        QTest::newRow("one") << QStringList { "Only one" } << "Only one";
        QTest::newRow("none") << QStringList {} << "";
        QTest::newRow("blank only") << QStringList { " ", "" } << "";
    }
    void joining()
    {
        QFETCH(QStringList, messages);
        QFETCH(QString, shown);
        QCOMPARE(CourseUpdateMarquee::joinMessages(messages), shown);
    }

    void durations_data()
    {
        QTest::addColumn<double>("maxOffset");
        QTest::addColumn<int>("ms");
        // 100 px at 45 ms each would be 4500 ms, which is raised to 5500.
        QTest::newRow("short text: 5.5 s at least") << 100.0 << 5500;
        QTest::newRow("200 px at 1/45 px per ms") << 200.0 << 9000;
        // 1000 px would take 45000 ms, which is cut to 18000.
        QTest::newRow("long text: 18 s at most") << 1000.0 << 18000;
    }
    void durations()
    {
        QFETCH(double, maxOffset);
        QFETCH(int, ms);
        QCOMPARE(CourseUpdateMarquee::scrollDurationMs(maxOffset), ms);
    }

    void remoteMessagesWinAndFailuresKeepTheGivenOnes()
    {
        LoaderLog log;
        useLoader(log);
        log.answer = { "Live class at 6 pm" };
        CourseUpdateMarquee withRemote({ "Given" }, QStringLiteral(" video_course "), 12);
        QCOMPARE(log.calls.size(), 1);
        // The spaces around the screen type are trimmed before the loader sees it.
        QCOMPARE(log.calls[0], qMakePair(12, QStringLiteral("video_course")));
        QCOMPARE(withRemote.shownText(), QStringLiteral("Live class at 6 pm"));

        log.answer = {};
        CourseUpdateMarquee withoutRemote({ "Given" }, QStringLiteral("ebook"), 3);
        QCOMPARE(withoutRemote.shownText(), QStringLiteral("Given"));

        log.fail = true;
        CourseUpdateMarquee failing({ "Given" }, QStringLiteral("test_series"), 4);
        QCOMPARE(failing.shownText(), QStringLiteral("Given"));

        // An empty strip takes no space.
        log.fail = false;
        CourseUpdateMarquee empty({}, QStringLiteral("ebook"), 5);
        QCOMPARE(empty.shownText(), QString());
        QCOMPARE(empty.height(), 0);
    }

    void reloadsOnlyWhenScreenOrPackageChanges()
    {
        LoaderLog log;
        useLoader(log);
        log.answer = { "Remote" };
        // A screen type of spaces only counts as none, so nothing is loaded.
        CourseUpdateMarquee blank({ "Given" }, QStringLiteral("   "), 7);
        QCOMPARE(log.calls.size(), 0);

        CourseUpdateMarquee marquee({ "Given" }, QStringLiteral("test_batch"), 7);
        QCOMPARE(log.calls.size(), 1);
        marquee.setParameters({ "Given" }, QStringLiteral("test_batch"), 7);
        QCOMPARE(log.calls.size(), 1);
        QCOMPARE(marquee.shownText(), QStringLiteral("Remote"));
        // A new package drops the remote messages and loads again.
        log.answer = {};
        // The loader now has nothing to give, so "Remote" would still show here if the old
        // messages were kept.
        marquee.setParameters({ "Other" }, QStringLiteral("test_batch"), 8);
        QCOMPARE(log.calls.size(), 2);
        QCOMPARE(log.calls[1].first, 8);
        QCOMPARE(marquee.shownText(), QStringLiteral("Other"));
    }

    void scrollLoopOnTheClock()
    {
        FakeClock clock;
        clock.install();
        LoaderLog log;
        useLoader(log);
        CourseUpdateMarquee marquee({ QStringLiteral("Weekly test on Sunday 10 am: syllabus units 1 to 4, "
                                                     "negative marking applies") },
            QStringLiteral("video_course"), 1);
        // Sized so the largest scroll offset is exactly 200 px.
        const double chrome = marquee.width() - marquee.viewportWidth();
        // The strip is wider than its text area by the chrome, so that is added back to get a text
        // area 200 px narrower than the text. Rounding up can take just under 1 px off the offset,
        // hence the tolerance below.
        marquee.resize(int(std::ceil(marquee.textWidth() - 200 + chrome)), 38);
        marquee.show();
        // The loop starts from the event loop, not inside show().
        QTest::qWait(1);
        QVERIFY(marquee.loopRunning());
        const double end = marquee.maxScrollOffset();
        QVERIFY2(std::abs(end - 200) < 1, qPrintable(QString::number(end)));

        // The pause before the first scroll; the scroll itself begins at this moment.
        clock.advance(700);
        const int duration = CourseUpdateMarquee::scrollDurationMs(end);
        QCOMPARE(marquee.lastScrollDurationMs(), duration);
        // Linear on the app clock: a quarter of the time, a quarter of the way.
        clock.advance(duration / 4);
        // The expected value uses the same whole-number quarter as the clock step. With 9000 ms
        // for 200 px that is 2250 ms and 50 px.
        QVERIFY2(std::abs(marquee.scrollOffset() - end * (duration / 4) / duration) < 0.01,
            qPrintable(QString::number(marquee.scrollOffset())));
        // Stops 1 ms short of the end, at 8999 of 9000 ms in that example, so the next step shows
        // that the scroll ends neither early nor late.
        clock.advance(duration - duration / 4 - 1);
        QVERIFY(marquee.scrollOffset() < end);
        clock.advance(1);
        QCOMPARE(marquee.scrollOffset(), end);
        // A second, then back to the start, and the loop goes on after 700 ms.
        clock.advance(1000);
        QCOMPARE(marquee.scrollOffset(), 0.0);
        clock.advance(700 + 100);
        QVERIFY(marquee.scrollOffset() > 0);
        // Rebuilding does not start a second loop.
        marquee.setParameters({ QStringLiteral("Short") }, QStringLiteral("video_course"), 1);
        QTest::qWait(1);
        QVERIFY(marquee.loopRunning());
        // The clock is a local object, so the shared instance must let go of it before it is
        // destroyed.
        Clock::setInstance(nullptr);
    }

    void fittingTextStaysStill()
    {
        FakeClock clock;
        clock.install();
        CourseUpdateMarquee marquee({ QStringLiteral("Short") }, QString(), 0);
        marquee.resize(375, 38);
        marquee.show();
        QTest::qWait(1);
        QCOMPARE(marquee.maxScrollOffset(), 0.0);
        clock.advance(700 + 2000 * 3);
        QCOMPARE(marquee.scrollOffset(), 0.0);
        // Computed durations are at least 5500 ms, so 0 shows that no scroll was started in these
        // 6.7 s.
        QCOMPARE(marquee.lastScrollDurationMs(), 0);
        Clock::setInstance(nullptr);
    }
};

KESTOVAR_TEST(CourseUpdateMarqueeTest)
#include "marquee_test.moc"
