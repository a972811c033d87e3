#pragma once

#include "platform/web/web_view.h"

#include <QHash>
#include <QObject>
#include <QWebEnginePage>
#include <QWebEngineView>

class QWebChannel;
class QWebEngineProfile;

// The object pages reach through the web channel. Messages count only while the main frame shows
// the page the app loaded: a page the frame navigated to later is not ours.
class WebBridgeHost : public QObject
{
    Q_OBJECT
public:
    using Deliver = std::function<void(const QString &name, const QString &argument)>;
    WebBridgeHost(QWebEnginePage *page, Deliver deliver, QObject *parent = nullptr);

    void setExpectedUrl(const QUrl &url) { m_expectedUrl = url; }

public slots:
    void post(const QString &name, const QString &argument);

private:
    QWebEnginePage *m_page;
    Deliver m_deliver;
    QUrl m_expectedUrl;
};

class WebEnginePlayerPage : public QWebEnginePage
{
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;
    std::function<void(const QString &level, const QString &message)> onConsole;

protected:
    void javaScriptConsoleMessage(
        JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber, const QString &sourceId) override;
};

class WebEngineView : public QWebEngineView, public WebView
{
    Q_OBJECT
public:
    explicit WebEngineView(QWidget *parent = nullptr, const WebViewOptions &options = {});
    ~WebEngineView() override;

    QWidget *widget() override { return this; }
    void addScriptMessageHandler(const QString &name, MessageHandler handler) override;
    void loadHtml(const QString &html, const QUrl &baseUrl) override;
    void loadUrl(const QUrl &url) override;
    void runJavaScript(const QString &script) override;
    void reload() override;

    // The one off-the-record profile every view shares: nothing a page stores outlives the process.
    static QWebEngineProfile *sharedProfile();

private:
    void deliver(const QString &name, const QString &argument);
    static QWebEngineProfile *ephemeralProfile(QObject *owner);

    WebViewOptions m_options;
    WebEnginePlayerPage *m_page;
    QWebChannel *m_channel;
    WebBridgeHost *m_host;
    QHash<QString, MessageHandler> m_handlers;
};
