/*
 * Path, loading and view creation go through one LoadedModule, built at first use, so they all
 * concern the same library. exposePagesToReaders touches only the environment.
 */
#include "platform/web/web_module.h"

#include "platform/modules/loaded_module.h"
#include "platform/web/web_view.h"

namespace {

LoadedModule &module()
{
    static LoadedModule instance(QStringLiteral("web.so"), {QByteArray(kWebViewCreateEntry)});
    return instance;
}

} // namespace

QString WebModule::modulePath()
{
    return module().path();
}

void WebModule::setModulePath(const QString &path)
{
    module().setPath(path);
}

void WebModule::exposePagesToReaders()
{
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
}

bool WebModule::load(QString *error)
{
    return module().load(error);
}

bool WebModule::isLoaded()
{
    return module().isLoaded();
}

WebView *WebModule::createView(QWidget *parent, const WebViewOptions &options)
{
    // Loading comes first because the entry is looked up in the loaded module.
    if (!load())
        return nullptr;
    // The cast checks nothing: the exported function must match WebViewCreateFunction exactly.
    const auto create = reinterpret_cast<WebViewCreateFunction>(module().entry(kWebViewCreateEntry));
    return create(parent, options);
}
