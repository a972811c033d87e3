#include "platform/web/qtwebengine/web_engine_view.h"

// The module's one exported symbol: the loader resolves it by name.
extern "C" __attribute__((visibility("default"))) WebView *kestovar_web_create_view(
    QWidget *parent, const WebViewOptions &options)
{
    return new WebEngineView(parent, options);
}
