#pragma once

#include <QTextBrowser>

#include <functional>

// Backend HTML (questions, options, instructions) as rich text: no scripts, nothing fetched but
// pictures over http or https through the kit's image loader, links handed on only when they are
// http or https. The view grows to its content's height.
class DesktopHtmlView : public QTextBrowser
{
    Q_OBJECT
public:
    // css: the default style sheet of the document; onLink: where permitted links go (the external
    // opener when empty).
    explicit DesktopHtmlView(const QString &html, const QString &css, std::function<void(const QUrl &)> onLink = {},
        QWidget *parent = nullptr);

    // Whether an address may be fetched or opened.
    static bool isWebAddress(const QUrl &url);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    QVariant loadResource(int type, const QUrl &name) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _fitHeight();
};
