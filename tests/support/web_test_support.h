#pragma once

#include <QList>
#include <QPair>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <memory>

class FakeBackend;
class WebView;

// Web-view tests: one TLS fake server for the whole process, to which the test web engine maps every
// host name (engine flags set only here), so generated pages load their "hosted" frames and scripts
// from local stand-ins at the real addresses. Names under unreachable.invalid are never found, as
// without a connection. Call before the first web view is made.
class WebTestEnvironment
{
public:
    // modulePath: this build's data/web.so. Null with the reason when the server cannot speak TLS.
    static FakeBackend *setUp(const QString &modulePath, QString *why = nullptr);
};

// A web view in a shown host widget, recording the calls pages make to the named handlers and the
// ends of its loads. Null view when the web module cannot be loaded.
struct RecordingWebView {
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    WebView *view = nullptr;
    QList<QPair<QString, QString>> messages;
    QList<QUrl> loads;

    explicit RecordingWebView(const QStringList &handlers, const QSize &size = QSize(640, 360));
    RecordingWebView(const RecordingWebView &) = delete;
    RecordingWebView &operator=(const RecordingWebView &) = delete;
};
