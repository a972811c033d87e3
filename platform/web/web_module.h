#pragma once

#include <QString>

#include "platform/web/web_view.h"

class QWidget;

// Loads the web module (data/web.so beside the program) the first time a web view is needed, so
// start-up and screens without web content never pay for the web engine.
class WebModule
{
public:
    // Loads the module once; later calls answer the first outcome. False with the reason on failure.
    static bool load(QString *error = nullptr);
    static bool isLoaded();
    // On Linux the engine shows a page to a screen reader only when the environment says so before
    // it starts (it still builds a page's tree only while a reader is on); a value the user chose
    // stays. Writes the environment, which other threads read without a lock: call it once at start,
    // on the window's thread, before the module is loaded.
    static void exposePagesToReaders();

    // A new view owned by parent (loads the module first); null when the module cannot be loaded.
    static WebView *createView(QWidget *parent, const WebViewOptions &options = {});

    // Where the module is looked for; tests point it at their build's data folder before first use.
    static QString modulePath();
    static void setModulePath(const QString &path);
};
