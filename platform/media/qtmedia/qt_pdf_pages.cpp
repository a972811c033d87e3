#include "platform/media/qtmedia/qt_pdf_pages.h"

#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>

QtPdfPages::QtPdfPages(QWidget *parentWidget)
    : PdfPages(parentWidget)
    , m_document(new QPdfDocument(this))
    , m_view(new QPdfView(parentWidget))
{
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setDocument(m_document);
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, &PdfPages::currentPageChanged);
}

QtPdfPages::~QtPdfPages()
{
    // The view's render threads read the document until the view is gone.
    delete m_view.data();
    delete m_document;
}

QAbstractScrollArea *QtPdfPages::view() const
{
    return m_view;
}

PdfPages::Error QtPdfPages::_result() const
{
    if (m_document->status() == QPdfDocument::Status::Ready)
        return Error::None;
    switch (m_document->error()) {
    case QPdfDocument::Error::FileNotFound:
        return Error::FileNotFound;
    case QPdfDocument::Error::InvalidFileFormat:
        return Error::InvalidFileFormat;
    case QPdfDocument::Error::IncorrectPassword:
        return Error::IncorrectPassword;
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return Error::UnsupportedSecurityScheme;
    default:
        return Error::Other;
    }
}

PdfPages::Error QtPdfPages::load(const QString &path)
{
    m_document->load(path);
    return _result();
}

PdfPages::Error QtPdfPages::load(QIODevice *device)
{
    m_document->load(device);
    return _result();
}

int QtPdfPages::pageCount() const
{
    return m_document->pageCount();
}

QSizeF QtPdfPages::pagePointSize(int page) const
{
    return m_document->pagePointSize(page);
}

void QtPdfPages::setDocumentMargins(const QMargins &margins)
{
    m_view->setDocumentMargins(margins);
}

void QtPdfPages::setPageSpacing(int spacing)
{
    m_view->setPageSpacing(spacing);
}

PdfPages::PageMode QtPdfPages::pageMode() const
{
    return m_view->pageMode() == QPdfView::PageMode::SinglePage ? PageMode::SinglePage : PageMode::MultiPage;
}

void QtPdfPages::setPageMode(PageMode mode)
{
    m_view->setPageMode(mode == PageMode::SinglePage ? QPdfView::PageMode::SinglePage : QPdfView::PageMode::MultiPage);
}

qreal QtPdfPages::zoomFactor() const
{
    return m_view->zoomFactor();
}

void QtPdfPages::setZoomFactor(qreal factor)
{
    m_view->setZoomFactor(factor);
}

int QtPdfPages::currentPage() const
{
    return m_view->pageNavigator()->currentPage();
}

void QtPdfPages::jumpToPage(int page)
{
    QPdfPageNavigator *navigator = m_view->pageNavigator();
    navigator->jump(page, QPointF(), navigator->currentZoom());
}
