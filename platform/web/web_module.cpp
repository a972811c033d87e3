#include "platform/web/web_module.h"

#include "platform/web/web_view.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QLibrary>

namespace {

struct ModuleState {
    QString path;
    bool attempted = false;
    QString error;
    WebViewCreateFunction create = nullptr;
};

ModuleState &state()
{
    static ModuleState instance;
    return instance;
}

} // namespace

QString WebModule::modulePath()
{
    if (!state().path.isEmpty())
        return state().path;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/web.so"));
}

void WebModule::setModulePath(const QString &path)
{
    state().path = path;
}

bool WebModule::load(QString *error)
{
    ModuleState &module = state();
    if (!module.attempted) {
        module.attempted = true;
        QElapsedTimer timer;
        timer.start();
        // The library stays loaded for the life of the process: the web engine cannot start twice.
        auto *library = new QLibrary(modulePath());
        if (!library->load()) {
            module.error = QStringLiteral("The web module could not be loaded: %1").arg(library->errorString());
        } else if (!(module.create = reinterpret_cast<WebViewCreateFunction>(library->resolve(kWebViewCreateEntry)))) {
            module.error
                = QStringLiteral("The web module has no entry point %1.").arg(QLatin1String(kWebViewCreateEntry));
        }
        if (module.error.isEmpty())
            qDebug().noquote() << "[WebModule] loaded in" << timer.elapsed() << "ms";
        else
            qWarning().noquote() << "[WebModule]" << module.error;
    }
    if (error)
        *error = module.error;
    return module.create != nullptr;
}

bool WebModule::isLoaded()
{
    return state().create != nullptr;
}

WebView *WebModule::createView(QWidget *parent)
{
    if (!load())
        return nullptr;
    return state().create(parent);
}
