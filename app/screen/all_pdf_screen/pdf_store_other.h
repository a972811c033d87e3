#pragma once

#include "app/screen/paid_courses/catalogue_frame.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>

class LearnBar;
class WebView;

// One web address inside the app: the load progress under the bar, a reload action, and the downloads
// the page starts taken over (a PDF saved to the public Downloads folder, anything else handed to the
// browser).
class WebViewScreen : public CatalogueFrame
{
    Q_OBJECT
public:
    explicit WebViewScreen(const QString &url, QWidget *parent = nullptr);

    double progress() const { return m_progress; }
    WebView *view() const { return m_view; }
    // What the page's download request leads to.
    void _onDownloadRequested(const QUrl &url);
    QCoro::Task<> _downloadPdfInBrowser(QString url);
    void reload();
    void setProgress(int percent);

private:
    WebView *m_view = nullptr;
    LearnBar *m_bar = nullptr;
    double m_progress = 0;
};
