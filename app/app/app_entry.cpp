#include "app_entry.h"

#include "app/context/app_engine.h"
#include "app/theme/app_fonts.h"
#include "app_startup.h"
#include "log_redaction.h"
#include "splash.h"

#include <QPalette>
#include <QThreadPool>

void runApp(engine::Engine *engine)
{
    // Before anything can log an address with a signed query or a password.
    LogRedaction::install();
    setAppEngine(engine);
    // Qt's own pool (its painting splits large image work over it; the program's work has pools of
    // its own): workers that have waited 2 s for work end (30 s by default), each idle one kept its
    // stack's touched pages.
    QThreadPool::globalInstance()->setExpiryTimeout(2000);
    // The splash's logo decodes and the fonts load on worker threads while start-up runs.
    Splash::preloadLogo();
    AppFonts::preload();
    // The splash's dark background from the first frame on, before the root app is built.
    if (QWidget *root = engine->rootView()) {
        root->setAutoFillBackground(true);
        QPalette palette = root->palette();
        palette.setColor(QPalette::Window, QColor::fromRgba(0xFF0B1020));
        root->setPalette(palette);
    }
    // Runs on the event loop; the root app builds its first screen when start-up reaches it.
    AppStartup::main();
}
