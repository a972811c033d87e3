#pragma once

#include "platform/media/pdf_pages.h"

#include <QPointer>

class QPdfDocument;
class QPdfView;

// The document view on QtPdf: a QPdfDocument shown in a QPdfView.
class QtPdfPages : public PdfPages
{
    Q_OBJECT
public:
    explicit QtPdfPages(QWidget *parentWidget);
    ~QtPdfPages() override;

    QAbstractScrollArea *view() const override;
    Error load(const QString &path) override;
    Error load(QIODevice *device) override;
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

private:
    Error _result() const;

    QPdfDocument *m_document;
    QPointer<QPdfView> m_view;
};
