#pragma once

#include <QColor>
#include <QTextBrowser>

#include <functional>

// Backend HTML as rich text in either layout: no scripts, nothing fetched unless a subclass loads
// resources, links handed on only when they are http or https and an action takes them. The view
// grows to its content's height, so it sits in a column like a label.
class KitRichTextView : public QTextBrowser
{
    Q_OBJECT
public:
    // css: the document's default style sheet; onLink: where permitted links go (none: links do nothing).
    KitRichTextView(const QString &css, std::function<void(const QUrl &)> onLink,
        Qt::TextInteractionFlags interaction, QWidget *parent = nullptr);

    // The colour of text no rule of the document's style sheet reaches (text outside any element, list
    // bullets), in place of the app's text-box colour.
    void setTextColor(const QColor &color);

    // Whether an address may be fetched or opened: http or https with a host.
    static bool isWebAddress(const QUrl &url);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    QVariant loadResource(int type, const QUrl &name) override;
    void resizeEvent(QResizeEvent *event) override;
    void _fitHeight();

private:
    void _applySheet();

    QColor m_textColor;
};
