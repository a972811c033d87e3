// Shared main of every test executable: sets up Qt as the program does and runs each registered
// test class. "-class Name" runs one class, "-skip Name" leaves one out; other arguments go to Qt Test.

#include "test_registry.h"

#include "app/app/app_hooks.h"
#include "app/context/app_layout.h"
#include "app/restapi/application_network.h"
#include "app/theme/app_fonts.h"
#include "platform/async/clock.h"
#include "platform/async/off_thread.h"
#include "platform/media/media_module.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QBasicTimer>
#include <QTest>
#include <QTimerEvent>

#include <memory>
#include <optional>
#include <vector>

namespace {

struct Entry {
    const char *name;
    std::function<QObject *()> factory;
};

std::vector<Entry> &entries()
{
    static std::vector<Entry> list;
    return list;
}

// What QCoreApplication::exec() does as it returns: the work a class left posted runs, and what it
// left to delete later is deleted, so nothing it made outlives it only because no loop turned again.
void settleAfterClass()
{
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// At the end, waits still running on the system clock (a page's start-up pause, a loop's next
// round) will never fire: they end now, and what they resume runs, as it would after its page closed.
void settleAtExit()
{
    // Requests still out end as cancelled, and what waits for them finishes before the application goes.
    endApplicationNetworks();
    // Work still on the pool (the ledger's turns a start-up began, each waiting for the one before)
    // finishes, and what awaits it resumes, as it would had the loop gone on: round after round
    // while the pool had work to do.
    for (int round = 0; round < 3; ++round) {
        Clock::strandSystemTimers();
        settleAfterClass();
    }
    for (int round = 0; round < 200 && OffThreadPool::anyBusy(); ++round) {
        QTest::qWaitFor([] { return !OffThreadPool::anyBusy(); }, 10000);
        Clock::strandSystemTimers();
        settleAfterClass();
    }
}

// The animation clock of a run that takes pictures: each tick jumps far ahead, so a fade or slide
// started before a grab has ended by the next turn of the loop, and a looping animation (spinner,
// shimmer) is back at its first frame, whatever the machine's speed. The jump is a whole number of
// every looping animation's period (1000, 1333, 1400 and 2000 ms).
class StillMotionDriver : public QAnimationDriver
{
public:
    static constexpr qint64 kJump = 18'662'000;

    qint64 elapsed() const override { return m_time; }

protected:
    void start() override
    {
        m_time = 0;
        m_paced = false;
        QAnimationDriver::start();
        // The first jump comes at once; later ones at a frame's pace, so a looping animation does not
        // keep the loop busy while a test waits.
        m_tick.start(0, this);
    }
    void stop() override
    {
        m_tick.stop();
        QAnimationDriver::stop();
    }
    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != m_tick.timerId())
            return QAnimationDriver::timerEvent(event);
        m_time += kJump;
        advance();
        if (m_tick.isActive() && m_tick.timerId() == event->timerId() && !m_paced) {
            m_paced = true;
            m_tick.start(16, this);
        }
    }

private:
    QBasicTimer m_tick;
    qint64 m_time = 0;
    bool m_paced = false;
};

} // namespace

bool TestRegistry::add(const char *name, std::function<QObject *()> factory)
{
    entries().push_back({ name, std::move(factory) });
    return true;
}

int TestRegistry::runAll(int argc, char **argv)
{
    QString only;
    QStringList skipped;
    std::vector<char *> qtArgs;
    for (int i = 0; i < argc; ++i) {
        if (QByteArray(argv[i]) == "-class" && i + 1 < argc) {
            only = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        if (QByteArray(argv[i]) == "-skip" && i + 1 < argc) {
            skipped << QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        qtArgs.push_back(argv[i]);
    }
    int failures = 0;
    int ran = 0;
    for (const Entry &entry : entries()) {
        if (!only.isEmpty() && only != QLatin1String(entry.name))
            continue;
        if (skipped.contains(QLatin1String(entry.name)))
            continue;
        std::unique_ptr<QObject> test(entry.factory());
        failures += QTest::qExec(test.get(), static_cast<int>(qtArgs.size()), qtArgs.data());
        ++ran;
        settleAfterClass();
    }
    settleAtExit();
    if (ran == 0) {
        qWarning("No test class ran.");
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Tests point the app at their fake backend and back again while other threads run (a thumbnail's
    // media back end reads the environment as it starts): the name is there from the start, empty
    // (no address), so those changes replace a value and never add or remove a name.
    if (!qEnvironmentVariableIsSet("KESTOVAR_API_BASE"))
        qputenv("KESTOVAR_API_BASE", QByteArray());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestovar_tests"));
    // The environment and the upward hooks as the program sets them at start-up.
    prepareAppEnvironment();
    installAppHooks();
    // Players and PDFs open through the build's media module.
    MediaModule::setModulePath(QStringLiteral(KESTOVAR_TEST_MEDIA_MODULE));
    // The app's fonts are in the database before any text is laid out, as in the program: a class
    // loading them later left text measured earlier in engines the load did not reset, so pictures of
    // one build differed between runs.
    AppFonts::load();
    // A text field's caret shows steadily, so pictures and pixel counts do not depend on when they are taken.
    QApplication::setCursorFlashTime(0);
    // A run that keeps pictures for a look by eye (KESTOVAR_GRAB_DIR) gets the same pictures each time.
    std::optional<StillMotionDriver> stillMotion;
    if (qEnvironmentVariableIsSet("KESTOVAR_GRAB_DIR")) {
        stillMotion.emplace();
        stillMotion->install();
    }
    // Tests see the desktop layout whatever the build chose; phone tests choose the phone layout.
    setDesktopLayoutForTest(true);
    return TestRegistry::runAll(argc, argv);
}
