#include "platform/web/qtwebengine/web_engine_view.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QWebChannel>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace {

// Runs in the main frame only, before any page script: defines window.desktopBridge and queues calls
// until the channel is connected, so a message a page sends while starting is not lost.
const char kBridgeShim[] = R"JS(
(function () {
  if (window.desktopBridge) return;
  var queue = [];
  var host = null;
  window.desktopBridge = {
    callHandler: function (name, argument) {
      var entry = [String(name), String(argument)];
      if (host) host.post(entry[0], entry[1]); else queue.push(entry);
    }
  };
  new QWebChannel(qt.webChannelTransport, function (channel) {
    host = channel.objects.desktopHost;
    var pending = queue;
    queue = [];
    pending.forEach(function (entry) { host.post(entry[0], entry[1]); });
  });
})();
)JS";

QWebEngineScript bridgeScript()
{
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source;
    if (channelScript.open(QIODevice::ReadOnly))
        source = QString::fromUtf8(channelScript.readAll());
    else
        qWarning() << "[WebView] qwebchannel.js is missing: pages cannot reach the app";
    source += QString::fromUtf8(kBridgeShim);
    QWebEngineScript script;
    script.setName(QStringLiteral("desktopBridge"));
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

QString levelName(QWebEnginePage::JavaScriptConsoleMessageLevel level)
{
    switch (level) {
    case QWebEnginePage::InfoMessageLevel:
        return QStringLiteral("log");
    case QWebEnginePage::WarningMessageLevel:
        return QStringLiteral("warning");
    case QWebEnginePage::ErrorMessageLevel:
        return QStringLiteral("error");
    }
    return QStringLiteral("log");
}

QString errorTypeName(QWebEngineLoadingInfo::ErrorDomain domain)
{
    switch (domain) {
    case QWebEngineLoadingInfo::NoErrorDomain:
        return QStringLiteral("none");
    case QWebEngineLoadingInfo::InternalErrorDomain:
        return QStringLiteral("internal");
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
        return QStringLiteral("connection");
    case QWebEngineLoadingInfo::CertificateErrorDomain:
        return QStringLiteral("certificate");
    case QWebEngineLoadingInfo::HttpErrorDomain:
        return QStringLiteral("http");
    case QWebEngineLoadingInfo::FtpErrorDomain:
        return QStringLiteral("ftp");
    case QWebEngineLoadingInfo::DnsErrorDomain:
        return QStringLiteral("dns");
    case QWebEngineLoadingInfo::HttpStatusCodeDomain:
        return QStringLiteral("httpStatus");
    }
    return QStringLiteral("unknown");
}

} // namespace

WebBridgeHost::WebBridgeHost(QWebEnginePage *page, Deliver deliver, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_deliver(std::move(deliver))
{ }

void WebBridgeHost::post(const QString &name, const QString &argument)
{
    if (m_expectedUrl.isEmpty() || m_page->url() != m_expectedUrl) {
        qDebug().noquote() << "[WebView] message ignored from a page the app did not load:" << name;
        return;
    }
    m_deliver(name, argument);
}

void WebEnginePlayerPage::javaScriptConsoleMessage(
    JavaScriptConsoleMessageLevel level, const QString &message, int, const QString &)
{
    if (onConsole)
        onConsole(levelName(level), message);
}

QWebEngineProfile *WebEngineView::sharedProfile()
{
    // Parented to the application so it goes after every view; no storage name: off the record.
    static QWebEngineProfile *profile = [] {
        auto *created = new QWebEngineProfile(QCoreApplication::instance());
        created->scripts()->insert(bridgeScript());
        return created;
    }();
    return profile;
}

QWebEngineProfile *WebEngineView::ephemeralProfile(QObject *owner)
{
    // No storage name: off the record. Nothing is cached and no cookie outlives the view.
    auto *profile = new QWebEngineProfile(owner);
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    return profile;
}

WebEngineView::WebEngineView(QWidget *parent, const WebViewOptions &options)
    : QWebEngineView(parent)
    , m_options(options)
    , m_page(new WebEnginePlayerPage(options.ephemeral ? ephemeralProfile(this) : sharedProfile(), this))
    , m_channel(new QWebChannel(this))
    , m_host(new WebBridgeHost(
          m_page, [this](const QString &name, const QString &argument) { deliver(name, argument); }, this))
{
    QWebEngineSettings *settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    m_page->setBackgroundColor(Qt::black);

    // Pages of an ephemeral view are not ours: they get no bridge to the app.
    if (!options.ephemeral) {
        m_channel->registerObject(QStringLiteral("desktopHost"), m_host);
        m_page->setWebChannel(m_channel);
    }

    m_page->onConsole = [this](const QString &level, const QString &message) {
        if (onConsoleMessage)
            onConsoleMessage(level, message);
    };
    // Pages get no location, notifications or screen capture, and the camera and microphone only where
    // the view's options allow them.
    connect(m_page, &QWebEnginePage::featurePermissionRequested, this,
        [this](const QUrl &origin, QWebEnginePage::Feature feature) {
            const bool capture = feature == QWebEnginePage::MediaAudioCapture
                || feature == QWebEnginePage::MediaVideoCapture || feature == QWebEnginePage::MediaAudioVideoCapture;
            const bool granted = capture && m_options.allowsMediaCapture && m_options.allowsMediaCapture(origin);
            qDebug().noquote() << "[WebView] permission" << (granted ? "granted" : "denied") << "feature=" << int(feature)
                               << "host=" << origin.host();
            m_page->setFeaturePermission(origin, feature,
                granted ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser);
        });
    // Full screen fills the view, which already fills the player area.
    connect(m_page, &QWebEnginePage::fullScreenRequested, this,
        [](QWebEngineFullScreenRequest request) { request.accept(); });
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
            if (m_options.ephemeral)
                m_page->history()->clear();
            if (onLoadStop)
                onLoadStop(info.url());
        } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
            // The engine reports load states of the main frame only.
            if (onLoadError)
                onLoadError(LoadError { true, errorTypeName(info.errorDomain()), info.errorString() });
        }
    });
    connect(m_page, &QWebEnginePage::loadProgress, this, [this](int percent) {
        if (onLoadProgress)
            onLoadProgress(percent);
    });
    // Downloads of every view arrive at the shared profile: each view takes its own page's and hands
    // the address on instead of letting the engine write a file.
    connect(m_page->profile(), &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest *request) {
        if (request->page() != m_page)
            return;
        const QUrl url = request->url();
        request->cancel();
        if (onDownloadRequested)
            onDownloadRequested(url);
    });
    setPage(m_page);
}

WebEngineView::~WebEngineView()
{
    // The page goes before the view and before its profile (an ephemeral one is the view's child).
    setPage(nullptr);
    delete m_page;
}

void WebEngineView::addScriptMessageHandler(const QString &name, MessageHandler handler)
{
    m_handlers.insert(name, std::move(handler));
}

void WebEngineView::loadHtml(const QString &html, const QUrl &baseUrl)
{
    m_host->setExpectedUrl(baseUrl);
    m_page->setHtml(html, baseUrl);
}

void WebEngineView::loadUrl(const QUrl &url)
{
    m_host->setExpectedUrl(QUrl());
    m_page->load(url);
}

void WebEngineView::runJavaScript(const QString &script)
{
    m_page->runJavaScript(script);
}

void WebEngineView::reload()
{
    m_page->triggerAction(QWebEnginePage::Reload);
}

void WebEngineView::deliver(const QString &name, const QString &argument)
{
    const auto handler = m_handlers.constFind(name);
    if (handler != m_handlers.constEnd() && *handler)
        (*handler)(argument);
}
