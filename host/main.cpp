#include "app_window.h"
#include "native/native.h"

#include "engine/engine_project.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

constexpr const char *kWindowTitle = "Kestovar Training Academy";
constexpr Win32Window::Point kOrigin{10, 10};
#if KESTOVAR_LAYOUT_PHONE
// The phone layout opens in a phone-shaped window; it stays resizable and its scale follows the size.
constexpr Win32Window::Size kSize{430, 900};
#else
constexpr Win32Window::Size kSize{1280, 720};
#endif

#ifdef Q_OS_UNIX
int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT close the window as the user would, so the app shuts down in order.
void closeOnTerminationSignals(QWidget *window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(g_signalPipe[0], &byte, 1);
        window->close();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
#endif

long long wallClockNs()
{
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

void printTimeLine(const char *label)
{
    std::printf("%s %lld\n", label, wallClockNs());
    std::fflush(stdout);
}

// For start-up measurements only (KESTOVAR_PROBE_PAINT=<class name>): prints "window-painted-ns <time>"
// after the window's first painted frame, whatever it shows, and "painted-ns <time>" once a widget of
// that class, or one inside it, has been painted in the shown window.
class FirstPaintProbe : public QObject
{
public:
    FirstPaintProbe(QByteArray className, std::function<void()> then)
        : m_className(std::move(className))
        , m_then(std::move(then))
    { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_seen || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        const auto *widget = static_cast<QWidget *>(watched);
        if (!widget->window()->isVisible())
            return false;
        if (!m_windowSeen) {
            m_windowSeen = true;
            QTimer::singleShot(0, this, [] { printTimeLine("window-painted-ns"); });
        }
        for (const QObject *object = widget; object; object = object->parent()) {
            if (object->metaObject()->className() == m_className) {
                m_seen = true;
                // After this paint and the rest of its frame are done.
                QTimer::singleShot(0, this, [this] {
                    printTimeLine("painted-ns");
                    if (m_then)
                        m_then();
                });
                break;
            }
        }
        return false;
    }

private:
    QByteArray m_className;
    std::function<void()> m_then;
    bool m_windowSeen = false;
    bool m_seen = false;
};

} // namespace

int main(int argc, char **argv)
{
    // Before anything reads the token: a crash must not leave it on disk in a core file.
    if (qEnvironmentVariable("KESTOVAR_ALLOW_CORE_DUMPS") != QLatin1String("1"))
        native::suppressCrashDumps();
    native::limitAllocatorArenas();
    native::attachConsole();
    // Read before Qt takes its own options out of argv: every argument belongs to the app.
    std::vector<std::string> arguments = native::commandLineArgumentsUtf8(argc, argv);
    native::initializeCom();

    // The web view lives in a module loaded later; it needs shared GL contexts set up front.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral(KESTOVAR_INTERNAL_NAME));
    QApplication::setApplicationDisplayName(QString::fromLatin1(kWindowTitle));
    QApplication::setApplicationVersion(QStringLiteral(KESTOVAR_PRODUCT_VERSION));

    engine::EngineProject project = engine::EngineProject::forDataFolder(QStringLiteral("data"));
    project.entrypointArguments = std::move(arguments);
    project.identity = {QStringLiteral(KESTOVAR_PRODUCT_VERSION), QStringLiteral(KESTOVAR_INTERNAL_NAME),
                        QStringLiteral(KESTOVAR_INTERNAL_NAME)};

    AppWindow window(project);
#if KESTOVAR_LAYOUT_PHONE
    // The desktop layout's minimum window (1024 x 640) would widen a phone-shaped window into the
    // wide layout; the phone layout fits any size.
    window.setMinimumSize(0, 0);
#endif
    if (!window.CreateTopLevel(QString::fromLatin1(kWindowTitle), kOrigin, kSize)) {
        std::fprintf(stderr, "%s: the window could not be created. %s\n", KESTOVAR_INTERNAL_NAME,
                     qPrintable(window.errorString()));
        return 1;
    }
    window.SetQuitWhenClosed(true);
#ifdef Q_OS_UNIX
    closeOnTerminationSignals(&window);
#endif

    // For start-up measurements: close the window as a user would once the first frame is shown.
    std::unique_ptr<FirstPaintProbe> paintProbe;
    if (const QByteArray probed = qgetenv("KESTOVAR_PROBE_PAINT"); !probed.isEmpty()) {
        std::function<void()> then;
        if (qEnvironmentVariableIsSet("KESTOVAR_EXIT_AFTER_FIRST_FRAME"))
            then = [&window] { window.close(); };
        paintProbe = std::make_unique<FirstPaintProbe>(probed, std::move(then));
        application.installEventFilter(paintProbe.get());
    } else if (qEnvironmentVariableIsSet("KESTOVAR_EXIT_AFTER_FIRST_FRAME")) {
        QObject::connect(&window, &AppWindow::firstFrameShown, &window, [&window] {
            // Wall-clock time of the first frame, for the start-up benchmark to subtract its start.
            printTimeLine("first-frame-ns");
            QTimer::singleShot(0, &window, [&window] { window.close(); });
        });
    }

    application.exec();
    paintProbe.reset();
    native::uninitializeCom();
    return 0;
}
