/*
 * Shows one web address inside the app, with a reload action and a thin load bar above the page.
 * The constructor creates the web view only for an address the opener allows; otherwise m_view
 * stays null, a short text takes its place and reload does nothing. The view reports back through
 * two callbacks, one leading to setProgress and one to _onDownloadRequested, and both check a
 * QPointer first because the screen may be gone by then.
 */
#include "app/screen/all_pdf_screen/pdf_store_other.h"

#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/theme/app_color.h"
#include "app/widget/deferred_retry.h"
#include "platform/launcher/external_opener.h"
#include "platform/web/web_module.h"
#include "platform/web/web_view.h"

#include <QDebug>
#include <QVBoxLayout>

WebViewScreen::WebViewScreen(const QString &url, QWidget *parent)
    : CatalogueFrame(parent)
{
    QPointer<WebViewScreen> self(this);
    auto *refresh = new LearnBarIcon(IconName::refresh, QStringLiteral("Reload"), afterClick(this, [this] { reload(); }));
    setAppBar(new LearnAppBar(QString(), std::nullopt, { refresh }));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new LearnBar(0, 3, LearnColors::navyAction);
    m_bar->setObjectName(QStringLiteral("loadProgress"));
    column->addWidget(m_bar);
    // Only web pages: a local page shown here could read other files of this machine.
    if (ExternalOpener::isAllowedUrl(QUrl(url.trimmed(), QUrl::StrictMode)))
        m_view = WebModule::createView(body);
    else
        qDebug().noquote() << "[WebViewScreen] refused address scheme=" + QUrl(url).scheme();
    if (m_view) {
        m_view->onLoadProgress = [self](int percent) {
            if (self)
                self->setProgress(percent);
        };
        m_view->onDownloadRequested = [self](const QUrl &address) {
            if (self)
                self->_onDownloadRequested(address);
        };
        column->addWidget(m_view->widget(), 1);
        // The load starts last, so its first progress report already finds the callbacks and the
        // bar in place.
        m_view->loadUrl(QUrl(url.trimmed(), QUrl::StrictMode));
    } else {
        column->addWidget(CatalogueParts::centredText(QStringLiteral("This page cannot be shown."), AppColor::textSecondaryColor()), 1);
    }
    setBody(body);
}

void WebViewScreen::setProgress(int percent)
{
    // A report of 45 becomes 0.45 and keeps the bar visible; 100 becomes 1 and hides it.
    m_progress = percent / 100.0;
    // The bar shows while a load runs and goes when it is complete.
    auto *column = qobject_cast<QVBoxLayout *>(body()->layout());
    if (column) {
        auto *bar = new LearnBar(m_progress, 3, LearnColors::navyAction);
        bar->setObjectName(QStringLiteral("loadProgress"));
        // replaceWidget hands the old layout item to the caller, hence the delete; the old bar
        // itself is a separate object and goes through deleteLater.
        delete column->replaceWidget(m_bar, bar);
        m_bar->deleteLater();
        m_bar = bar;
    }
    m_bar->setVisible(m_progress < 1);
}

void WebViewScreen::reload()
{
    if (m_view)
        m_view->reload();
}

void WebViewScreen::_onDownloadRequested(const QUrl &url)
{
    const QString address = url.toString();
    if (address.toLower().endsWith(QLatin1String(".pdf"))) {
        _downloadPdfInBrowser(address);
        return;
    }
    // Only web addresses leave the app, through the one vetted opener.
    ExternalOpener::openUrl(url);
}

// The address is taken by value because the caller drops the task and its own string ends while
// the save may still be waiting.
QCoro::Task<> WebViewScreen::_downloadPdfInBrowser(QString url)
{
    auto saveLinkedPdfTask = CatalogueParts::saveLinkedPdf(url, this);
    co_await std::move(saveLinkedPdfTask);
}
