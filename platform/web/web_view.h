#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

// A web view that shows in-memory HTML, lets the page call named handlers of the app with one text
// argument and lets the app run scripts in the page. The implementation lives in the web module
// (QtWebEngine), loaded on first use by WebModule; app code sees only this interface.
//
// Pages reach the handlers through window.desktopBridge.callHandler(name, argument): the argument is
// turned into text, calls made before the bridge is connected are queued, and only the main frame of
// the page the app loaded can call (sub-frames and pages navigated to later cannot).
class WebView
{
public:
    struct LoadError {
        // Whether the error concerns the main frame; none when the engine does not say.
        std::optional<bool> mainFrame;
        QString type;
        QString description;
    };
    using MessageHandler = std::function<void(const QString &argument)>;

    virtual ~WebView() = default;

    // The view as a widget (the same object): put it in a layout; deleting the widget deletes the view.
    virtual QWidget *widget() = 0;

    // Handlers by name; a later registration of the same name replaces the earlier one.
    virtual void addScriptMessageHandler(const QString &name, MessageHandler handler) = 0;
    virtual void loadHtml(const QString &html, const QUrl &baseUrl) = 0;
    // Loads an address (no script messages reach the app from such a page).
    virtual void loadUrl(const QUrl &url) = 0;
    virtual void runJavaScript(const QString &script) = 0;
    virtual void reload() = 0;

    // Called on the UI thread; set before loading.
    std::function<void(const QUrl &url)> onLoadStop;
    std::function<void(const LoadError &error)> onLoadError;
    // 0 to 100 while a page loads.
    std::function<void(int percent)> onLoadProgress;
    // A download the page started: the view does not save it; the app decides.
    std::function<void(const QUrl &url)> onDownloadRequested;
    // level: "log", "warning" or "error".
    std::function<void(const QString &level, const QString &message)> onConsoleMessage;
};

// How a view is made. The default is the shared off-the-record profile with the script bridge, and no
// camera or microphone for any page.
struct WebViewOptions {
    // A profile of the view's own that goes with it: no bridge, no disk or memory cache kept, no cookies
    // kept, and no navigation history (for pages whose address carries what must not stay behind).
    bool ephemeral = false;
    // Origins (scheme, host and port) whose pages may use the camera and microphone; none when unset.
    std::function<bool(const QUrl &origin)> allowsMediaCapture;
};

// The module's entry points, resolved by WebModule.
using WebViewCreateFunction = WebView *(*)(QWidget *parent, const WebViewOptions &options);
inline constexpr const char *kWebViewCreateEntry = "kestovar_web_create_view";
