#pragma once

#include "app/desktop/media/desktop_pdf_viewer_transfer.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class KitLabel;
class PdfPages;
class QAbstractScrollArea;
class QStackedWidget;
class QTemporaryFile;

// A PDF of the desktop layout (lesson notes, e-books, saved files) on a screen of its own: a local
// file one page at a time, a remote one scrolling continuously; the page badge, zoom steps, opening
// outside the app and saving into the offline library.
class DesktopPdfViewerScreen : public QWidget
{
    Q_OBJECT
public:
    DesktopPdfViewerScreen(const QString &title, const QString &url, const QString &courseName,
        const std::optional<QString> &topicName, const QString &subTopicName,
        const std::optional<QString> &localPath = std::nullopt, QWidget *parent = nullptr);
    ~DesktopPdfViewerScreen() override;

    const QString title;
    const QString url;
    const QString courseName;
    const std::optional<QString> topicName;
    const QString subTopicName;
    const std::optional<QString> localPath;

    static constexpr qreal kMinZoom = 0.75;
    static constexpr qreal kMaxZoom = 3.0;
    static constexpr qreal kZoomStep = 0.25;

    bool _isLocal() const;
    QString _pdfUrl() const;
    // The address a url of the backend opens: absolute as given, else under the backend's origin.
    static QString pdfUrlFor(const QString &url);

    static QString _safeFileName(const QString &text);
    static QString _safeFolderName(const QString &text);
    // Where a download of this document lands under the documents folder at a time (ms since the epoch).
    static DesktopPdfDownloadPlan downloadPlan(const QString &documents, const QString &course,
        const std::optional<QString> &topic, const QString &subTopic, const QString &title, qint64 msSinceEpoch);

    void _goBack();
    void _setZoom(qreal zoom);
    QCoro::Task<> _downloadPdf();
    void _openOutsideApp();
    void _showNotice(const QString &title, const QString &message, const QString &actionLabel = QString(),
        std::function<void()> onAction = {});

    int currentPage() const { return m_currentPage; }
    int pageCount() const { return m_pageCount; }
    bool failed() const { return m_failed; }
    QString failureText() const { return m_failureText; }
    qreal zoom() const { return m_zoom; }
    QString badgeText() const;
    bool isLoading() const { return m_loading; }
    // The document and its view, once built.
    PdfPages *pages() const { return m_pages; }

signals:
    // The page count, current page, zoom or failure changed.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _onLoaded();
    void _onPageChanged(int page);
    void _onFailed(const QString &description);
    void _rebuild();
    QWidget *_viewer();
    QCoro::Task<> _fetchRemote();
    void _openDocument();
    void _applyZoom();
    bool _turnPage(int delta);

    int m_currentPage = 1;
    int m_pageCount = 0;
    bool m_failed = false;
    QString m_failureText;
    qreal m_zoom = 1.0;
    qreal m_controllerZoom = 1.0; // the zoom level the viewer was last given
    bool m_loading = true;

    PdfPages *m_pages = nullptr;
    QAbstractScrollArea *m_view = nullptr; // the pages' view
    QList<QSizeF> m_pageSizes; // in points
    std::shared_ptr<QTemporaryFile> m_remoteCopy;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loadingPanel = nullptr;
    QWidget *m_failurePanel = nullptr;
    KitLabel *m_failureLabel = nullptr;
    QWidget *m_badge = nullptr;
};
