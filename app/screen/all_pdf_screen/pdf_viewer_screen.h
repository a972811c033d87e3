#pragma once

#include <QWidget>

class PdfPages;

// A PDF file already on the device, shown full width under a plain app bar. A file that cannot be
// loaded leaves the page empty and shows the red notice "Error" / "Failed to load PDF".
class PDFViewerScreen : public QWidget
{
    Q_OBJECT
public:
    PDFViewerScreen(const QString &filePath, const QString &title, QWidget *parent = nullptr);
    ~PDFViewerScreen() override;

    const QString filePath;
    const QString title;
    // The document view, or null when the file could not be loaded.
    PdfPages *pages() const { return m_pages; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _fitWidth();
    void _load();

    PdfPages *m_pages = nullptr;
    bool m_loaded = false;
};
