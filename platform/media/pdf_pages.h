#pragma once

#include <QMargins>
#include <QObject>
#include <QSizeF>

class QAbstractScrollArea;
class QIODevice;

// One PDF document in a page view, behind our own interface: the toolkit's PDF engine lives in the
// media module (data/media.so), loaded on first use. The view is an ordinary scroll area that the
// caller places, styles and filters events of; deleting the pages object deletes the view first,
// then the document its render threads read.
class PdfPages : public QObject
{
    Q_OBJECT
public:
    enum class Error { None, FileNotFound, InvalidFileFormat, IncorrectPassword, UnsupportedSecurityScheme, Other };
    enum class PageMode { SinglePage, MultiPage };

    using QObject::QObject;

    virtual QAbstractScrollArea *view() const = 0;
    // Loads a file; the error, None when the document is ready.
    virtual Error load(const QString &path) = 0;
    // Loads from a device that must outlive the document.
    virtual Error load(QIODevice *device) = 0;
    virtual int pageCount() const = 0;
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
    void currentPageChanged(int page);
};
