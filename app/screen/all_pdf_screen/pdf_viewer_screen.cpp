/*
 * Shows a PDF file from the device, fitted to the screen's width. The constructor lays out only
 * the app bar and a stretch; the first showEvent calls _load, and the document's loaded signal
 * puts the page view in the stretch's place and calls _fitWidth. Each later resize fits the width
 * again. When loading fails, m_pages returns to null and a notice appears.
 */
#include "app/screen/all_pdf_screen/pdf_viewer_screen.h"

#include "app/screen/common/phone_pages.h"
#include "app/theme/app_color.h"
#include "app/widget/custom_app_bar.h"
#include "app/widget/notices.h"
#include "platform/media/media_module.h"
#include "platform/media/pdf_pages.h"
#include "platform/display/system_chrome.h"

#include <QAbstractScrollArea>
#include <QDebug>
#include <QFileInfo>
#include <QVBoxLayout>

PDFViewerScreen::PDFViewerScreen(const QString &path, const QString &titleText, QWidget *parent)
    : QWidget(parent)
    , filePath(path)
    , title(titleText)
{
    setObjectName(QStringLiteral("PDFViewerScreen"));
    setAccessibleName(titleText);
    setAutoFillBackground(true);
    QPalette palette; // only the roles set here; the rest follow the theme
    palette.setColor(QPalette::Window, AppColor::screenBackground());
    setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new CustomAppBar(titleText));
    layout->addStretch(1);
    SystemChrome::setPreferredOrientations(SystemChrome::allOrientations);
}

PDFViewerScreen::~PDFViewerScreen()
{
    SystemChrome::setPreferredOrientations(SystemChrome::portrait);
    // The view goes before the document its render threads read.
    delete m_pages;
}

void PDFViewerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A screen that is hidden and shown again gets another show event; the flag keeps the document
    // from being loaded a second time.
    if (!m_loaded) {
        m_loaded = true;
        _load();
    }
}

void PDFViewerScreen::_load()
{
    QString error;
    PdfPages *pages = MediaModule::createPdfPages(this, &error);
    const auto failed = [this](PdfPages *pages, const QString &error) {
        qDebug().noquote() << "[PDFViewerScreen] could not load" << QFileInfo(filePath).fileName() << error;
        // The pointer is cleared first, so neither a resize nor the destructor reaches pages that
        // are on their way out. They go through deleteLater because this can run inside their own
        // signal.
        if (m_pages == pages)
            m_pages = nullptr;
        if (pages)
            pages->deleteLater();
        phoneSnack(QStringLiteral("Failed to load PDF"),
            { .title = QStringLiteral("Error"), .background = QColor::fromRgba(Notices::errorColor),
                .textColor = Qt::white, .replaceCurrent = false });
    };
    if (!pages) {
        failed(nullptr, error);
        return;
    }
    m_pages = pages;
    // The pages open on their worker; the view joins the screen once they have.
    connect(pages, &PdfPages::loaded, this, [this, pages, failed](PdfPages::Error loaded) {
        if (loaded != PdfPages::Error::None) {
            failed(pages, QString());
            return;
        }
        pages->setPageMode(PdfPages::PageMode::MultiPage);
        pages->setPageSpacing(8);
        pages->view()->setObjectName(QStringLiteral("pdfViewerPages"));
        // The constructor installed this layout, which makes the cast valid: item 0 is the app bar
        // and item 1 the stretch.
        auto *column = static_cast<QVBoxLayout *>(layout());
        // The stretch below the app bar gives way to the view.
        delete column->takeAt(1);
        column->addWidget(pages->view(), 1);
        _fitWidth();
    });
    pages->load(filePath);
}

void PDFViewerScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _fitWidth();
}

// Pages as wide as the screen: a phone reads a page across its width.
void PDFViewerScreen::_fitWidth()
{
    // Resizes also arrive before the document is open or after it failed, when there is no page to
    // measure.
    if (!m_pages || m_pages->pageCount() < 1)
        return;
    const qreal points = m_pages->pagePointSize(0).width();
    const int room = width() - 16;
    if (points <= 0 || room <= 0)
        return;
    m_pages->setDocumentMargins(QMargins(8, 8, 8, 8));
    // Page sizes are in points, 72 to the inch. At 96 dpi a page of 595 points is about 793 pixels
    // wide; a screen of 411 leaves 395 between the margins, so the zoom is about 0.5.
    m_pages->setZoomFactor(room / (points * logicalDpiX() / 72.0));
}
