#pragma once

#include <QColor>
#include <QFont>
#include <QSet>
#include <QSize>
#include <QTextBrowser>
#include <QUrl>

#include <functional>

// Backend HTML as rich text in either layout: no scripts, links handed on only when they are http or
// https and an action takes them. Every view of server HTML answers its resources through
// resourceFor(): pictures come only from web addresses (when the view asks for them), everything else
// is an empty answer the text engine cannot turn into a read of a local file. The view grows to its
// content's height, so it sits in a column like a label.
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

    // Fetches pictures from web addresses through the kit's image loader, decoded at most `largest`
    // and shown no wider than the view. Off by default: the view then shows no pictures at all.
    void setWebPictures(const QSize &largest);

    // The colour of links in the app theme in force: the brand navy on a light ground, its pale ink on
    // a dark one. The desktop look, light under either theme, names its own in its style sheet.
    static QColor linkColor(const QWidget *context = nullptr);

    // Whether an address may be fetched or opened: http or https with a host.
    static bool isWebAddress(const QUrl &url);

    // The one answer for a resource of server HTML that is not (yet) fetched: a 1 x 1 clear picture
    // for an image, an empty text otherwise. An empty or missing answer would make the text engine
    // read a local file by that name itself.
    static QVariant inertResource(int type);

    // The same HTML with every picture, background picture, linked or imported style sheet removed,
    // rendered in `font`: for a rich-text QLabel, which reads any file its text names.
    static QString inertHtml(const QString &html, const QFont &font);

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
    void _fetchPicture(const QUrl &name);

    QColor m_textColor;
    QSize m_largestPicture;
    QSet<QUrl> m_requested;
};
