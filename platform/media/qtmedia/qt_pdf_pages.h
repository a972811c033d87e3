#pragma once

#include "platform/media/pdf_pages.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>

class QPdfDocument;
class QThread;

// Owns the document on the worker thread: the PDF engine holds one lock for every call, so nothing
// on the window's thread ever calls it.
class PdfRenderWorker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    void open(const QString &path);
    void render(int page, QSize pixels);

signals:
    void opened(int error, const QList<QSizeF> &pointSizes);
    void rendered(int page, QSize pixels, const QImage &image);

private:
    QPdfDocument *m_document = nullptr;
};

// The pages laid out one below the other (or one at a time) and painted from images the worker
// renders, asked for one at a time so that quick paging never queues work for pages no longer shown.
// The images stay in a cache bounded by size.
class PdfPageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit PdfPageView(QWidget *parent = nullptr);

    void setPointSizes(const QList<QSizeF> &sizes);
    int pageCount() const { return int(m_pointSizes.size()); }
    QSizeF pointSize(int page) const { return m_pointSizes.value(page); }
    void setMargins(const QMargins &margins);
    void setSpacing(int spacing);
    PdfPages::PageMode pageMode() const { return m_mode; }
    void setPageMode(PdfPages::PageMode mode);
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom);
    int currentPage() const { return m_current; }
    void jumpToPage(int page);

    void takeRendered(int page, QSize pixels, const QImage &image);

    // The most the cache of rendered pages holds, in bytes.
    static constexpr qsizetype kCacheBytes = 96 * 1024 * 1024;

signals:
    void currentPageChanged(int page);
    void renderRequested(int page, QSize pixels);
    void pageRendered(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void _layout();
    void _updateScrollBars();
    QPoint _origin() const; // where the document's top left corner is in the viewport
    QSize _pixelSize(int page) const; // what the worker renders for a page at the current zoom
    void _setCurrent(int page);
    void _followScroll();
    void _requestNext();
    static quint64 _key(int page, QSize pixels);
    const QImage *_find(quint64 key);

    QList<QSizeF> m_pointSizes;
    QList<QRect> m_pageRects; // in document pixels; empty rectangles for pages not laid out
    QSize m_documentSize;
    QMargins m_margins;
    int m_spacing = 0;
    PdfPages::PageMode m_mode = PdfPages::PageMode::MultiPage;
    qreal m_zoom = 1.0;
    int m_current = 0;
    bool m_jumping = false;

    QList<int> m_wanted; // pages to render, most needed first
    bool m_inFlight = false;
    QCache<quint64, QImage> m_cache { kCacheBytes };
    QImage m_large; // the last page too large for the cache
    quint64 m_largeKey = 0;
};

// The document view on QtPdf: a document opened and rendered on a worker thread, shown in PdfPageView.
class QtPdfPages : public PdfPages
{
    Q_OBJECT
public:
    explicit QtPdfPages(QWidget *parentWidget);
    ~QtPdfPages() override;

    QAbstractScrollArea *view() const override;
    void load(const QString &path) override;
    int pageCount() const override;
    QSizeF pagePointSize(int page) const override;
    void setDocumentMargins(const QMargins &margins) override;
    void setPageSpacing(int spacing) override;
    PageMode pageMode() const override;
    void setPageMode(PageMode mode) override;
    qreal zoomFactor() const override;
    void setZoomFactor(qreal factor) override;
    int currentPage() const override;
    void jumpToPage(int page) override;

signals:
    void openRequested(const QString &path);

private:
    QPointer<PdfPageView> m_view;
    QThread *m_thread;
    PdfRenderWorker *m_worker;
};
