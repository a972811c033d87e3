/*
 * Holds the app's handle to the engine and builds on it the ways to postpone work until a frame or
 * a paint has passed, with the next turn of the event loop as the substitute when there is no
 * engine. The handle is a guarded pointer that setAppEngine() fills, so it reads as null once the
 * engine is destroyed. The program's identity is also read through it, with a product version that
 * a sample run may replace.
 */
#include "app/context/app_engine.h"

#include "platform/launcher/loopback_host.h"

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

QPointer<engine::Engine> g_engine;

constexpr int kNextPaintLimitMs = 250;

// Runs its work once: on the turn after the watched window has handled a paint request, or when the
// limit runs out. It belongs to the work's context and goes with it.
class NextPaintWatch : public QObject
{
public:
    NextPaintWatch(QWidget *window, QObject *context, std::function<void()> fn)
        : QObject(context)
        , m_fn(std::move(fn))
    {
        window->installEventFilter(this);
        QTimer::singleShot(kNextPaintLimitMs, this, &NextPaintWatch::run);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window paints while it handles the request. The work waits until the event loop has
        // nothing left to do after it, so whatever that paint set off goes first.
        if (event->type() == QEvent::UpdateRequest) {
            watched->removeEventFilter(this);
            if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
                // aboutToBlock is emitted each time the loop is about to sleep, hence the
                // single-shot connection. If the loop stays busy, the 250 ms timer can get to
                // run() first.
                connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                    [this] { QTimer::singleShot(0, this, &NextPaintWatch::run); }, Qt::SingleShotConnection);
            } else {
                QTimer::singleShot(0, this, &NextPaintWatch::run);
            }
        }
        return false;
    }

private:
    void run()
    {
        // Both the limit timer and the paint path can end here; the emptied m_fn turns the later
        // call away.
        if (!m_fn)
            return;
        // fn may destroy the context and this watch with it, so it runs from a local and no member
        // is touched after it.
        const std::function<void()> fn = std::move(m_fn);
        m_fn = nullptr;
        deleteLater();
        fn();
    }

    std::function<void()> m_fn;
};

} // namespace

engine::Engine *appEngine()
{
    return g_engine.data();
}

void setAppEngine(engine::Engine *engine)
{
    g_engine = engine;
}

void afterNextFrame(std::function<void()> fn)
{
    if (engine::Engine *engine = appEngine()) {
        engine->addNextFrameCallback(std::move(fn));
        engine->scheduleFrame();
        return;
    }
    // No context guards this call: fn runs even if its caller is gone, so it has to check what it
    // captured.
    QTimer::singleShot(0, [fn = std::move(fn)] { fn(); });
}

void requestFrame()
{
    if (engine::Engine *engine = appEngine())
        engine->scheduleFrame();
}

void afterNextPaint(QObject *context, std::function<void()> fn)
{
    engine::Engine *engine = appEngine();
    QWidget *view = engine ? engine->rootView() : nullptr;
    if (!view || !view->window()->isVisible()) {
        QTimer::singleShot(0, context, std::move(fn));
        return;
    }
    new NextPaintWatch(view->window(), context, std::move(fn));
}

AppIdentity AppIdentity::fromProductVersion(
    const QString &productVersion, const QString &productName, const QString &internalName)
{
    AppIdentity identity;
    // The first plus splits the text; without one, "2.0" gives version "2.0" and an empty build
    // number.
    const qsizetype plus = productVersion.indexOf(QLatin1Char('+'));
    identity.version = plus < 0 ? productVersion : productVersion.left(plus);
    identity.buildNumber = plus < 0 ? QString() : productVersion.mid(plus + 1);
    identity.appName = productName;
    identity.packageName = internalName;
    return identity;
}

AppIdentity appIdentity()
{
    if (!g_engine)
        return {};
    const engine::ProgramIdentity &program = g_engine->identity();
    return AppIdentity::fromProductVersion(
        installedProductVersion(program.productVersion), program.productName, program.internalName);
}

QString installedProductVersion(const QString &builtVersion)
{
    const QString path = qEnvironmentVariable("KESTOVAR_SAMPLE_VERSION_FILE");
    if (path.isEmpty())
        return builtVersion;
    const QString host = QUrl(qEnvironmentVariable("KESTOVAR_API_BASE").trimmed()).host();
    if (!isLoopbackHost(host))
        return builtVersion;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return builtVersion;
    // At most 64 bytes are read, and the text must have the form "1.5.21+61"; "1.5.21" alone falls
    // back to the built version. An accepted one thus has the plus that fromProductVersion()
    // splits on.
    const QString recorded = QString::fromUtf8(file.read(64)).trimmed();
    static const QRegularExpression form(QStringLiteral("^[0-9]+(\\.[0-9]+)*\\+[0-9]+$"));
    return form.match(recorded).hasMatch() ? recorded : builtVersion;
}
