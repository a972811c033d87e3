// Back from the native player to its course under a screen reader: a course page with a long lesson list
// is open on a real display, its first lesson plays in the native player while a reader walks the
// accessibility tree every 0.2 s over the bus (as screen_reader_test does); the reader then presses the
// player's back button through the bus. Timed: the press's answer on the bus, the course shown again, and
// the window's longest stall (StallMonitor) over that and the following second. Printed for 1280 x 720 and 2560 x 1440, median and worst of five rounds each
// (target: the longest stall under 1 s at both sizes).
// The program runs itself again inside xvfb-run + dbus-run-session with the accessibility bus up.
#include "media_fixture_support.h"
#include "shell_fixture.h"
#include "stall_monitor.h"

#include "app/app/app_hooks.h"
#include "app/desktop/course_detail/desktop_course_detail.h"
#include "app/desktop/media/desktop_native_media_player.h"
#include "app/models/purchase/purchasesmodel.h"
#include "platform/media/media_module.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

// Goes into the shell command that main builds for the inner session.
const QString kBusLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

// A reader's load: the whole tree of every application on the bus, every 0.2 s, one request at a time.
class PollingReader : public QThread
{
public:
    explicit PollingReader(QString address)
        : m_address(std::move(address))
    { }
    // Read before each object of a walk as well as between walks, so a long walk can end early.
    std::atomic<bool> stopping { false };
    // Goes up after each pass, press included; benchSize watches it to know that the reader has
    // been through the tree.
    std::atomic<int> walks { 0 };
    // Set by the window's thread: on its next walk the reader activates the object with this name, as a
    // student does through the reader; pressMs then holds how long the bus call took (-1 until done,
    // -2 when nothing had that name).
    std::atomic<bool> pressWanted { false };
    std::atomic<qint64> pressMs { -1 };
    // A plain string shared by two threads: write it before setting pressWanted, whose atomic
    // store makes it visible to the reader, and leave it alone while a press is pending.
    QString pressName;

protected:
    void run() override
    {
        const QString name = QStringLiteral("bench_polling_reader");
        {
            // The connection is opened on this thread under its own name. The inner block drops
            // this handle before disconnectFromBus closes the named connection.
            QDBusConnection bus = QDBusConnection::connectToBus(m_address, name);
            while (!stopping && bus.isConnected()) {
                // Reads and clears the request in one step, so one request gives one press.
                const bool pressing = pressWanted.exchange(false);
                QPair<QString, QString> found;
                // The walk always runs to its end, even once the button is found, so the press
                // comes after a full walk. An empty name makes it a walk for load only.
                walk(bus, pressing ? pressName : QString(), &found);
                if (pressing) {
                    if (found.first.isEmpty()) {
                        pressMs = -2;
                    } else {
                        QElapsedTimer timer;
                        timer.start();
                        // Action 0 is the object's first action. Only this call is timed, not the
                        // search before it, and the 2 s limit in call() bounds the figure.
                        call(bus, found.first, found.second, QStringLiteral("org.a11y.atspi.Action"),
                            QStringLiteral("DoAction"), { 0 });
                        pressMs = timer.elapsed();
                    }
                }
                ++walks;
                // The pause follows the walk, so the time from one walk to the next is the walk's
                // length plus 200 ms.
                QThread::msleep(200);
            }
        }
        QDBusConnection::disconnectFromBus(name);
    }

private:
    static QDBusMessage call(QDBusConnection &bus, const QString &service, const QString &path, const QString &iface,
        const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, iface, method);
        message.setArguments(arguments);
        // Blocks this thread until the answer or 2 s, which keeps to one request at a time. A
        // failure comes back as a message of another type, so callers that use the content check
        // for ReplyMessage first.
        return bus.call(message, QDBus::Block, 2000);
    }
    void walk(QDBusConnection &bus, const QString &wanted, QPair<QString, QString> *found)
    {
        const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
        const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
        // The registry's root has the running applications as its children, so starting here
        // reaches every one of them.
        QList<QPair<QString, QString>> queue { { QStringLiteral("org.a11y.atspi.Registry"),
            QStringLiteral("/org/a11y/atspi/accessible/root") } };
        int visited = 0;
        // Visited objects are not remembered, so the 4000 limit is also what ends the walk if the
        // tree loops back on itself or keeps growing.
        while (!queue.isEmpty() && visited < 4000 && !stopping) {
            // Taking from the front while children join at the back walks the tree level by level,
            // so the match nearest the root is found first.
            const auto [service, path] = queue.takeFirst();
            ++visited;
            const QDBusMessage name
                = call(bus, service, path, properties, QStringLiteral("Get"), { accessible, QStringLiteral("Name") });
            // Properties.Get wraps its value in a variant, hence the two steps of unwrapping. Once
            // found is filled, later objects with the same name are passed over.
            if (!wanted.isEmpty() && found->first.isEmpty() && name.type() == QDBusMessage::ReplyMessage
                && !name.arguments().isEmpty()
                && name.arguments().first().value<QDBusVariant>().variant().toString() == wanted)
                *found = { service, path };
            // The answers to these two are dropped; they are asked for the load they put on the
            // application.
            call(bus, service, path, accessible, QStringLiteral("GetRole"));
            call(bus, service, path, accessible, QStringLiteral("GetState"));
            const QDBusMessage count = call(
                bus, service, path, properties, QStringLiteral("Get"), { accessible, QStringLiteral("ChildCount") });
            // An object can vanish between being queued and being asked; it is then skipped and
            // the walk goes on.
            if (count.type() != QDBusMessage::ReplyMessage || count.arguments().isEmpty())
                continue;
            const int children = count.arguments().first().value<QDBusVariant>().variant().toInt();
            for (int i = 0; i < children && i < 500; ++i) {
                const QDBusMessage child
                    = call(bus, service, path, accessible, QStringLiteral("GetChildAtIndex"), { i });
                if (child.type() != QDBusMessage::ReplyMessage || child.arguments().isEmpty())
                    continue;
                // The child arrives as a structure of bus name and object path, which Qt leaves
                // packed, so it is read field by field in that order.
                const QDBusArgument reference = child.arguments().first().value<QDBusArgument>();
                QString childService;
                QDBusObjectPath childPath;
                reference.beginStructure();
                reference >> childService >> childPath;
                reference.endStructure();
                // The null path is how the accessibility protocol says "no object", so there is
                // nothing to queue.
                if (!childService.isEmpty() && childPath.path() != QLatin1String("/org/a11y/atspi/null"))
                    queue.append({ childService, childPath.path() });
            }
        }
    }
    const QString m_address;
};

// The accessibility bus is separate from the session bus, which only hands out its address. An
// empty string means that no usable answer came within 5 s.
QString accessibilityBusAddress()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        ? reply.arguments().first().toString()
        : QString();
}

// Serves events for ms as the program's loop does (QTest::qWait sleeps between its passes).
void runEventLoop(int ms)
{
    QEventLoop loop;
    // The loop is the timer's context object, so the shot cannot reach a loop that is already
    // gone.
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// A condition that already holds returns at once, with no events served. Otherwise it is looked at
// about every 10 ms, so times taken after a wait are that coarse.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        runEventLoop(10);
    }
    return true;
}

// A course of one topic and sub-topic whose sub-topic holds lessons of the served test picture.
void routeCourse(FakeBackend &backend, int lessons)
{
    // The ids tie the answers together: the lessons below name sub-topic 500, and package 31 is
    // the one benchSize opens.
    backend.onJson("POST", QStringLiteral("/api/topic-get"),
        envelope(200, Json::array({ Json { { "id", 40 }, { "title", "Quantitative Aptitude" }, { "total_video", lessons } } })));
    backend.onJson("POST", QStringLiteral("/api/sub-topic-get"),
        envelope(200, Json::array({ Json { { "id", 500 }, { "title", "Number System" }, { "total_video", lessons } } })));
    backend.onJson("POST", QStringLiteral("/api/review-get"),
        envelope(200, Json::array({ Json { { "id", 1 }, { "rating", 5 } } })));
    Json items = Json::array();
    // Ids run from 1 to the lesson count, and every lesson links to the same file; only the length
    // of the list matters here.
    for (int i = 1; i <= lessons; ++i) {
        items.push_back(Json { { "id", i }, { "title", QStringLiteral("Lesson %1 of the number system").arg(i).toStdString() },
            { "sub_topic_id", 500 }, { "video_link", backend.url(QStringLiteral("media/lesson.mp4")).toStdString() },
            { "time", "180" } });
    }
    backend.onJson("POST", QStringLiteral("/api/video-package-detail-get"),
        envelope(200, Json { { "package_detail", Json { { "id", 31 }, { "title", "Course" } } },
                          { "playlist", Json { { "data", items }, { "total", lessons } } } }));
    backend.onJson("POST", QStringLiteral("/api/video-progress/update"), Json { { "status", true }, { "status_code", 200 } });
    backend.onJson("POST", QStringLiteral("/api/video-progress/resume"),
        Json { { "status", true }, { "data", { { "watched_seconds", 0 } } } });
    // The lesson links point into this backend, so it must serve the media file too.
    MediaFixtures::instance().serve(backend);
}

void benchSize(const QSize &size, const QString &bus)
{
    ShellFixture f;
    // The token and the routes are in place before the course page is built, so its requests find
    // their answers ready.
    f.storeToken(QStringLiteral("tok-1"));
    f.routePriming();
    routeCourse(f.backend, 40);
    f.root->resize(size);
    [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(f.root.get());
    PurchasesModel purchase;
    purchase.test_video_id = 31;
    purchase.title = QStringLiteral("SSC CGL Complete Course");
    purchase.expiry_date = QStringLiteral("2026-03-05");
    purchase.total_items = 40;
    auto *course = new DesktopCourseDetailScreen(purchase, false, QStringLiteral("paid"));
    f.nav->push(course, QStringLiteral("/DesktopCourseDetailScreen"));
    // Both are needed: the rounds open the selected lesson, which must exist by then. Returning
    // here is simple because the reader thread has not started yet.
    if (!waitFor([&] { return course->loadFinished() && course->selectedLesson().has_value(); }, 30000)) {
        std::printf("  the course did not load\n");
        return;
    }
    // Lets the page settle before the reader adds its load.
    runEventLoop(500);
    PollingReader reader(bus);
    reader.start();
    QList<qint64> backs;
    QList<qint64> presses;
    QList<qint64> stalls;
    reader.pressName = QStringLiteral("Back to lessons");
    // Failures inside the loop leave by break, not return, so the reader is still stopped below
    // and finished rounds are still reported.
    for (int round = 0; round < 5; ++round) {
        course->_openSelectedVideo();
        auto *player = PlayerFixture::nativeOf(qobject_cast<DesktopVideoPlayerScreen *>(f.nav->currentPage()));
        if (!player || !PlayerFixture::waitForPicture(player)) {
            std::printf("  the player did not show a picture\n");
            break;
        }
        // Two more walks, because the one under way may have begun before the player appeared.
        // From a count of 7 it waits for 9, and the ninth walk surely began with the player open.
        const int walked = reader.walks;
        waitFor([&] { return reader.walks >= walked + 2; }, 30000);
        // Started only now, so stalls from opening the player do not count.
        StallMonitor monitor;
        monitor.start();
        QElapsedTimer timer;
        timer.start();
        // The reader presses the player's back button over the bus.
        reader.pressMs = -1;
        // pressMs is reset before the request goes out. The other way round, a quick answer could
        // be overwritten with -1 and the wait below would run its full minute.
        reader.pressWanted = true;
        // The wait keeps this thread's event loop running, which the window needs to answer the
        // reader's calls, the press among them.
        waitFor([&] { return reader.pressMs != -1; }, 60000);
        if (reader.pressMs == -2) {
            std::printf("  the reader found no back button\n");
            break;
        }
        waitFor([&] { return f.nav->currentPage() == course && course->isVisible(); }, 20000);
        // Covers the rest of any walk or pause under way, the full walk that looks for the button,
        // the press and the page change, so it can be far longer than pressMs.
        const qint64 back = timer.elapsed();
        // The monitor runs on for a second, so work put off until after the course is shown still
        // counts as a stall.
        runEventLoop(1000);
        backs << back;
        presses << reader.pressMs;
        stalls << monitor.longestGapMs();
    }
    // The flag must come before the wait, and the wait before reader leaves scope: Qt aborts the
    // program when a running QThread is destroyed.
    reader.stopping = true;
    reader.wait(30000);
    // Each list is sorted by itself, so the middle is its median and the last its worst: index 2
    // and 4 of five rounds. The printed figures may therefore come from different rounds.
    std::sort(backs.begin(), backs.end());
    std::sort(presses.begin(), presses.end());
    std::sort(stalls.begin(), stalls.end());
    // With no finished round there is no element to read below.
    if (backs.isEmpty())
        return;
    std::printf("back from the player to the course at %dx%d, pressed by a polling reader over the bus: the press "
                "answered in median %lld ms (worst %lld), the course shown after median %lld ms (worst %lld, with the "
                "reader's walk to the button), the window's longest stall median %lld ms (worst %lld) over %d rounds "
                "(target < 1000)\n",
        size.width(), size.height(), presses.at(presses.size() / 2), presses.last(), backs.at(backs.size() / 2),
        backs.last(), stalls.at(stalls.size() / 2), stalls.last(), int(backs.size()));
}

} // namespace

int main(int argc, char **argv)
{
    // The variable marks the inner run. The outer process sets it before starting itself again,
    // which keeps the restart from repeating without end.
    if (qEnvironmentVariable("KESTOVAR_READER_SESSION") != QLatin1String("1")) {
        QCoreApplication application(argc, argv);
        QProcess session;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KESTOVAR_READER_SESSION"), QStringLiteral("1"));
        // The inner run needs a real X window on the virtual display, and Qt's accessibility
        // switched on although no desktop setting asks for it.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
        session.setProcessEnvironment(env);
        // The inner run's output goes straight to this process's own, so its results show as they
        // are printed.
        session.setProcessChannelMode(QProcess::ForwardedChannels);
        // sh -c takes the first argument after the script as $0, here this program's path, quoted
        // in case it holds spaces. The status is saved before the launcher is killed, so the
        // benchmark's own result is what comes back.
        const QString script = kBusLauncher
            + QStringLiteral(" --launch-immediately >/dev/null 2>&1 & launcher=$!; sleep 1; \"$0\"; status=$?; "
                             "kill $launcher 2>/dev/null; exit $status");
        // The virtual screen of 2600 x 1500 is larger than the biggest window measured, 2560 x
        // 1440. The -a option picks a free display number, and dbus-run-session gives the run a
        // session bus of its own.
        session.start(QStringLiteral("xvfb-run"),
            { QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 2600x1500x24"),
                QStringLiteral("dbus-run-session"), QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                script, QCoreApplication::applicationFilePath() });
        // The whole inner session has ten minutes; failing to start or running over gives exit
        // code 1.
        if (!session.waitForStarted() || !session.waitForFinished(600'000))
            return 1;
        return session.exitCode();
    }
    qputenv("QT_LOGGING_RULES", "*.debug=false;qt.qpa.*=false");
    // Qt requires this attribute to be set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // Unbuffered, so each line appears at once even though the output passes through the outer
    // process, and is not lost if the run dies later.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    installAppHooks();
    prepareAppEnvironment();
    MediaModule::setModulePath(QStringLiteral(KESTOVAR_BENCH_MEDIA_MODULE));
    if (!MediaFixtures::instance().available) {
        std::printf("no media fixtures: %s\n", qPrintable(MediaFixtures::instance().why));
        return 1;
    }
    const QString bus = accessibilityBusAddress();
    if (bus.isEmpty()) {
        std::printf("no accessibility bus in this session\n");
        return 1;
    }
    // Each size gets a fresh fixture, course page and reader, so nothing those hold carries over
    // from the smaller window to the larger.
    for (const QSize &size : { QSize(1280, 720), QSize(2560, 1440) })
        benchSize(size, bus);
    return 0;
}
