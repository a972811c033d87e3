/*
 * Shows a PDF as a scrolling column or one page at a time, while a worker thread does the loading
 * and rasterising. An open request makes the worker send back the page sizes; the view turns them
 * into rectangles and, at each paint, draws the images it holds and lists those it lacks. That
 * list goes out one page at a time, and each reply frees the next request. The QPdfDocument is
 * created and used on the worker's thread, and page data crosses to the view in queued signals.
 */
#include "platform/media/qtmedia/qt_pdf_pages.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfDocument>
#include <QScreen>
#include <QScrollBar>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

PdfPages::Error errorOf(QPdfDocument::Error error)
{
    switch (error) {
    case QPdfDocument::Error::None:
        return PdfPages::Error::None;
    case QPdfDocument::Error::FileNotFound:
        return PdfPages::Error::FileNotFound;
    case QPdfDocument::Error::InvalidFileFormat:
        return PdfPages::Error::InvalidFileFormat;
    case QPdfDocument::Error::IncorrectPassword:
        return PdfPages::Error::IncorrectPassword;
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return PdfPages::Error::UnsupportedSecurityScheme;
    default:
        return PdfPages::Error::Other;
    }
}

// Screen pixels per PDF point at zoom 1.
qreal pixelsPerPoint()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return (screen ? screen->logicalDotsPerInch() : 96.0) / 72.0;
}

} // namespace

void PdfRenderWorker::open(const QString &path)
{
    // A new document replaces the earlier one. All page sizes are read here, so the view can lay
    // out without asking the engine; after a failure the list stays empty.
    delete m_document;
    m_document = new QPdfDocument(this);
    const PdfPages::Error error = errorOf(m_document->load(path));
    QList<QSizeF> sizes;
    if (error == PdfPages::Error::None) {
        for (int page = 0; page < m_document->pageCount(); ++page)
            sizes << m_document->pagePointSize(page);
    }
    emit opened(int(error), sizes);
}

void PdfRenderWorker::render(int page, QSize pixels)
{
    // Replies even without a document, with a null image: the view sends nothing more until its
    // last request is answered.
    emit rendered(page, pixels, m_document ? m_document->render(page, pixels) : QImage());
}

PdfPageView::PdfPageView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

void PdfPageView::setPointSizes(const QList<QSizeF> &sizes)
{
    m_pointSizes = sizes;
    // Cache keys hold page and size but not the document, so images of the previous one have to
    // go.
    m_cache.clear();
    m_large = QImage();
    m_current = 0;
    _layout();
}

void PdfPageView::setMargins(const QMargins &margins)
{
    m_margins = margins;
    _layout();
}

void PdfPageView::setSpacing(int spacing)
{
    m_spacing = spacing;
    _layout();
}

void PdfPageView::setPageMode(PdfPages::PageMode mode)
{
    m_mode = mode;
    _layout();
}

void PdfPageView::setZoom(qreal zoom)
{
    if (zoom == m_zoom)
        return;
    // Keep the same place of the document in view.
    QScrollBar *bar = verticalScrollBar();
    // With the bar at 300 of 1200 the fraction is 0.25; if the new zoom makes the maximum 2600,
    // the bar goes to 650.
    const qreal fraction = bar->maximum() > 0 ? qreal(bar->value()) / bar->maximum() : 0.0;
    m_zoom = zoom;
    // Changing the range can move the bar by itself. The flag keeps those steps from changing the
    // current page, which is worked out once at the end.
    m_jumping = true;
    _layout();
    bar->setValue(qRound(fraction * bar->maximum()));
    m_jumping = false;
    _followScroll();
}

void PdfPageView::jumpToPage(int page)
{
    if (page < 0 || page >= pageCount())
        return;
    const int previous = m_current;
    m_jumping = true;
    m_current = page;
    if (m_mode == PdfPages::PageMode::SinglePage) {
        _layout();
        verticalScrollBar()->setValue(0);
    } else {
        // Leaves the top margin visible above the page. The bar stops at its maximum, so a page
        // near the end may sit lower, yet it stays current because scrolling is not followed
        // during the jump.
        verticalScrollBar()->setValue(m_pageRects[page].top() - m_margins.top());
    }
    m_jumping = false;
    if (page != previous)
        emit currentPageChanged(page);
}

// Size of the image to render, in device pixels. A page of 595 x 842 points at 96 dpi, zoom 1 and
// a device ratio of 2 is scaled by 2.667, giving 1587 x 2245.
QSize PdfPageView::_pixelSize(int page) const
{
    const qreal scale = pixelsPerPoint() * m_zoom * devicePixelRatioF();
    const QSizeF points = m_pointSizes.value(page);
    return QSize(std::max(1, qRound(points.width() * scale)), std::max(1, qRound(points.height() * scale)));
}

// Places the pages in logical pixels, without the device ratio. With a top margin of 10, spacing
// of 8 and two pages 100 high, the tops are 10 and 118; y ends at 226 and drops to 218 once the
// spacing after the last page is removed.
void PdfPageView::_layout()
{
    const qreal scale = pixelsPerPoint() * m_zoom;
    m_pageRects = QList<QRect>(pageCount());
    int width = 0;
    int y = m_margins.top();
    for (int page = 0; page < pageCount(); ++page) {
        // The other pages keep an empty rectangle, which painting skips.
        if (m_mode == PdfPages::PageMode::SinglePage && page != m_current)
            continue;
        const QSize size = (m_pointSizes[page] * scale).toSize();
        m_pageRects[page] = QRect(QPoint(m_margins.left(), y), size);
        y += size.height() + m_spacing;
        width = std::max(width, size.width());
    }
    if (y > m_margins.top())
        y -= m_spacing;
    m_documentSize = QSize(width + m_margins.left() + m_margins.right(), y + m_margins.bottom());
    _updateScrollBars();
    viewport()->update();
}

void PdfPageView::_updateScrollBars()
{
    const QSize shown = viewport()->size();
    verticalScrollBar()->setRange(0, std::max(0, m_documentSize.height() - shown.height()));
    verticalScrollBar()->setPageStep(shown.height());
    horizontalScrollBar()->setRange(0, std::max(0, m_documentSize.width() - shown.width()));
    horizontalScrollBar()->setPageStep(shown.width());
}

QPoint PdfPageView::_origin() const
{
    // A document narrower than the view is centred; a wider one follows the horizontal bar.
    const int spare = viewport()->width() - m_documentSize.width();
    const int x = spare > 0 ? spare / 2 : -horizontalScrollBar()->value();
    return QPoint(x, -verticalScrollBar()->value());
}

void PdfPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    _updateScrollBars();
}

void PdfPageView::scrollContentsBy(int, int)
{
    viewport()->update();
    _followScroll();
}

// The current page of a scrolling document is the one under a line 40 % down the view; at the end,
// the last page.
void PdfPageView::_followScroll()
{
    if (m_jumping || m_mode != PdfPages::PageMode::MultiPage || pageCount() == 0)
        return;
    const QScrollBar *bar = verticalScrollBar();
    // A short last page might never reach the line, so the end of the scroll range selects it. A
    // document that fits entirely has a maximum of 0 and uses the line instead.
    if (bar->maximum() > 0 && bar->value() >= bar->maximum()) {
        _setCurrent(pageCount() - 1);
        return;
    }
    const int line = bar->value() + viewport()->height() * 2 / 5;
    const auto below = std::upper_bound(m_pageRects.cbegin(), m_pageRects.cend(), line,
        [](int y, const QRect &rect) { return y < rect.top(); });
    _setCurrent(std::max(0, int(below - m_pageRects.cbegin()) - 1));
}

void PdfPageView::_setCurrent(int page)
{
    if (page == m_current)
        return;
    m_current = page;
    emit currentPageChanged(page);
}

quint64 PdfPageView::_key(int page, QSize pixels)
{
    // Page from bit 40 up, width in bits 20 to 39, height in bits 0 to 19. Shifting a key right by
    // 40 gives the page back, which painting relies on.
    return (quint64(page) << 40) | (quint64(pixels.width() & 0xFFFFF) << 20) | quint64(pixels.height() & 0xFFFFF);
}

// The image stays owned by the view, and a later insert into the cache may delete it, so use the
// pointer at once and do not keep it.
const QImage *PdfPageView::_find(quint64 key)
{
    if (!m_large.isNull() && key == m_largeKey)
        return &m_large;
    return m_cache.object(key);
}

void PdfPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().brush(QPalette::Dark));
    const QPoint origin = _origin();
    const QRect shown = viewport()->rect();
    QList<int> wanted;
    int lastShown = -1;
    for (int page = 0; page < pageCount(); ++page) {
        const QRect rect = m_pageRects[page].translated(origin);
        if (rect.isEmpty() || rect.bottom() < shown.top())
            continue;
        // Pages run downwards, so the rest lie below the view too.
        if (rect.top() > shown.bottom())
            break;
        lastShown = page;
        // The engine leaves the paper transparent.
        painter.fillRect(rect, Qt::white);
        const QSize pixels = _pixelSize(page);
        if (const QImage *image = _find(_key(page, pixels))) {
            painter.drawImage(rect, *image);
            continue;
        }
        // Until the page renders at this zoom, an earlier render of it stretched into place.
        if (!m_large.isNull() && int(m_largeKey >> 40) == page) {
            painter.drawImage(rect, m_large);
        } else {
            // Any cached size of the page will do; keys come in no particular order.
            const QList<quint64> keys = m_cache.keys();
            for (const quint64 key : keys) {
                if (int(key >> 40) == page) {
                    painter.drawImage(rect, *m_cache.object(key));
                    break;
                }
            }
        }
        wanted << page;
    }
    // The page after the ones shown, so that paging on finds it ready.
    const int next = lastShown + 1;
    if (lastShown >= 0 && next < pageCount() && !_find(_key(next, _pixelSize(next))))
        wanted << next;
    else if (m_mode == PdfPages::PageMode::SinglePage && m_current + 1 < pageCount()
        && !_find(_key(m_current + 1, _pixelSize(m_current + 1))))
        wanted << m_current + 1;
    // Replaces the old list, so pages scrolled past before their turn are never rendered.
    m_wanted = wanted;
    _requestNext();
}

void PdfPageView::_requestNext()
{
    // One request at a time keeps a backlog of outdated sizes from building up in the worker's
    // queue. The size is worked out only on sending, so it follows the latest zoom.
    if (m_inFlight)
        return;
    while (!m_wanted.isEmpty()) {
        const int page = m_wanted.takeFirst();
        const QSize pixels = _pixelSize(page);
        if (_find(_key(page, pixels)))
            continue;
        m_inFlight = true;
        emit renderRequested(page, pixels);
        return;
    }
}

void PdfPageView::takeRendered(int page, QSize pixels, const QImage &image)
{
    m_inFlight = false;
    // A shorter document may have replaced the one this page came from. A null image causes no
    // repaint, so a page that fails to render does not loop.
    if (!image.isNull() && page < pageCount()) {
        const qsizetype bytes = std::max<qsizetype>(1, image.sizeInBytes());
        if (bytes > kCacheBytes / 3) {
            // A page this large at a high zoom is kept on its own, so it never pushes out the cache.
            m_large = image;
            m_largeKey = _key(page, pixels);
        } else {
            // The cache takes ownership of the copy and counts its bytes as cost, dropping the
            // least recently used images when full.
            m_cache.insert(_key(page, pixels), new QImage(image), bytes);
        }
        if (pixels == _pixelSize(page)) {
            viewport()->update();
            emit pageRendered(page);
        }
    }
    _requestNext();
}

QtPdfPages::QtPdfPages(QWidget *parentWidget)
    : PdfPages(parentWidget)
    , m_view(new PdfPageView(parentWidget))
    , m_thread(new QThread)
    , m_worker(new PdfRenderWorker)
{
    m_thread->setObjectName(QStringLiteral("pdf pages"));
    // The worker has no parent, as an object with one cannot change threads. Its slots then run on
    // the worker thread in the order the signals were sent.
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(this, &QtPdfPages::openRequested, m_worker, &PdfRenderWorker::open);
    connect(m_view, &PdfPageView::renderRequested, m_worker, &PdfRenderWorker::render);
    connect(m_worker, &PdfRenderWorker::rendered, m_view, &PdfPageView::takeRendered);
    connect(m_worker, &PdfRenderWorker::opened, this, [this](int error, const QList<QSizeF> &sizes) {
        // The sizes go in before loaded is emitted, so its handlers already see the page count.
        if (m_view)
            m_view->setPointSizes(sizes);
        emit loaded(Error(error));
    });
    connect(m_view, &PdfPageView::currentPageChanged, this, &PdfPages::currentPageChanged);
    connect(m_view, &PdfPageView::pageRendered, this, &PdfPages::pageRendered);
    m_thread->start();
}

QtPdfPages::~QtPdfPages()
{
    // The parent widget may have deleted the view already, leaving null here. Otherwise it goes
    // first, so that no new render is requested while the thread ends.
    delete m_view.data();
    // At most one page is being rendered; the worker and its document go when the thread ends.
    m_thread->quit();
    // Blocks until a render in progress has finished; a running QThread must not be deleted.
    m_thread->wait();
    delete m_thread;
}

QAbstractScrollArea *QtPdfPages::view() const
{
    return m_view;
}

void QtPdfPages::load(const QString &path)
{
    // A signal rather than a direct call, so that the file is opened on the worker thread.
    emit openRequested(path);
}

int QtPdfPages::pageCount() const
{
    return m_view ? m_view->pageCount() : 0;
}

QSizeF QtPdfPages::pagePointSize(int page) const
{
    return m_view ? m_view->pointSize(page) : QSizeF();
}

void QtPdfPages::setDocumentMargins(const QMargins &margins)
{
    m_view->setMargins(margins);
}

void QtPdfPages::setPageSpacing(int spacing)
{
    m_view->setSpacing(spacing);
}

PdfPages::PageMode QtPdfPages::pageMode() const
{
    return m_view->pageMode();
}

void QtPdfPages::setPageMode(PageMode mode)
{
    m_view->setPageMode(mode);
}

qreal QtPdfPages::zoomFactor() const
{
    return m_view->zoom();
}

void QtPdfPages::setZoomFactor(qreal factor)
{
    m_view->setZoom(factor);
}

int QtPdfPages::currentPage() const
{
    return m_view->currentPage();
}

void QtPdfPages::jumpToPage(int page)
{
    m_view->jumpToPage(page);
}
