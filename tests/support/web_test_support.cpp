/*
 * Starts one TLS fake for the process and builds web views that record what their pages do. The
 * server comes first because the engine flags carry its port.
 */
#include "web_test_support.h"

#include "fake_backend.h"

#include "platform/web/web_module.h"
#include "platform/web/web_view.h"

FakeBackend *WebTestEnvironment::setUp(const QString &modulePath, QString *why)
{
    static FakeBackend *server = nullptr;
    static QString reason;
    // A reason left by a failed start keeps later calls from trying again; they return null with
    // the same text.
    if (!server && reason.isEmpty()) {
        auto *created = new FakeBackend();
        if (created->serveOverTls(&reason)) {
            server = created;
            // Only a test engine is told to trust the throw-away certificate.
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                QByteArray("--host-resolver-rules=\"MAP *.unreachable.invalid ~NOTFOUND, MAP * 127.0.0.1:")
                    + QByteArray::number(server->port()) + "\" --ignore-certificate-errors");
            WebModule::setModulePath(modulePath);
        } else {
            delete created;
        }
    }
    if (why)
        *why = reason;
    return server;
}

RecordingWebView::RecordingWebView(const QStringList &handlers, const QSize &size)
{
    host->resize(size);
    view = WebModule::createView(host.get());
    // On null the host stays hidden and no callback is set, so callers check view first.
    if (!view)
        return;
    // The callbacks capture this, so the object must stay at its address while the view can call
    // them.
    for (const QString &name : handlers)
        view->addScriptMessageHandler(name, [this, name](const QString &argument) {
            messages.append({ name, argument });
        });
    view->onLoadStop = [this](const QUrl &url) { loads.append(url); };
    view->widget()->resize(size);
    host->show();
}
