#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class KitLabel;
class PdfPages;
class QVBoxLayout;

// A PDF from a network address on the phone layout: downloaded into a private copy with its
// progress shown, checked to be a PDF, then shown with one bookmarked page per address that
// survives restarts, and offered for saving into the e-book library. The copy lives in the app's
// cache folder under a name of its own and goes when the screen closes.
class PDFViewerPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int jumpDelayMs = 300;

    PDFViewerPage(const QString &url, const QString &title, QWidget *parent = nullptr);
    ~PDFViewerPage() override;

    const QString url;
    const QString title;

    // "pdf_bm_" and a stable non-negative hash of the address (the same in every run).
    static QString _bookmarkKey(const QString &url);
    // The folder of the private copies: <cache>/pdf_viewer.
    static QString copiesFolder();

    std::optional<QString> localPath() const { return m_localPath; }
    double progress() const { return m_progress; }
    int bookmark() const { return m_bookmark; }
    int currentPage() const { return m_currentPage; }
    int pageCount() const { return m_pageCount; }
    PdfPages *pages() const { return m_pages; }

    QCoro::Task<> downloadFile();
    void _loadBookmark();
    void _saveBookmark(int page);
    void _removeBookmark();
    void _showErrorDialog(const QString &message);
    // Makes the viewer show a page (1-based).
    void jumpTo(int page);

signals:
    // The download ended: with the copy shown, or with the failure's message.
    void downloadEnded(bool ok);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _placeBadge();
    void _rebuildBar();
    void _rebuildBody();
    void _onLoaded();

    std::optional<QString> m_localPath;
    double m_progress = 0;
    int m_bookmark = 0;
    int m_currentPage = 1;
    int m_pageCount = 0;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_bar = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_bottom = nullptr;
    KitLabel *m_percent = nullptr;
    KitLabel *m_badge = nullptr;
    PdfPages *m_pages = nullptr;
};
