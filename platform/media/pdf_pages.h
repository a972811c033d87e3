#pragma once

#include <QMargins>
#include <QObject>
#include <QSizeF>

class QAbstractScrollArea;

// One PDF document in a page view, behind our own interface: the toolkit's PDF engine lives in the
// media module (data/media.so), loaded on first use. The view is an ordinary scroll area that the
// caller places, styles and filters events of. The document is opened, read and rendered on a
// worker thread, so the window never waits for the PDF engine; deleting the pages object deletes the
// view and stops the worker.
class PdfPages : public QObject
{
    Q_OBJECT
public:
    enum class Error { None, FileNotFound, InvalidFileFormat, IncorrectPassword, UnsupportedSecurityScheme, Other };
    Q_ENUM(Error)
    enum class PageMode { SinglePage, MultiPage };

    using QObject::QObject;

    virtual QAbstractScrollArea *view() const = 0;
    // Starts opening a file; loaded() tells the outcome. The file is read until the pages are deleted.
    virtual void load(const QString &path) = 0;
    // 0 until loaded.
    virtual int pageCount() const = 0;
    // Read once when the document opens, so asking never waits for a render.
    virtual QSizeF pagePointSize(int page) const = 0;

    virtual void setDocumentMargins(const QMargins &margins) = 0;
    virtual void setPageSpacing(int spacing) = 0;
    virtual PageMode pageMode() const = 0;
    virtual void setPageMode(PageMode mode) = 0;
    virtual qreal zoomFactor() const = 0;
    virtual void setZoomFactor(qreal factor) = 0;
    // Pages count from 0.
    virtual int currentPage() const = 0;
    virtual void jumpToPage(int page) = 0;

signals:
    // The document opened (None) or could not be opened.
    void loaded(PdfPages::Error error);
    void currentPageChanged(int page);
    // A rendered image of the page arrived and is painted at the view's current zoom.
    void pageRendered(int page);
};
