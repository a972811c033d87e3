#include "desktop_html_view.h"

#include "platform/launcher/external_opener.h"

namespace {

// Pictures are decoded at most this large; the document shows them at their own size.
const QSize kLargestPicture(1600, 1600);

} // namespace

DesktopHtmlView::DesktopHtmlView(
    const QString &html, const QString &css, std::function<void(const QUrl &)> onLink, QWidget *parent)
    // The desktop look stays light under a dark app theme: its links keep the brand navy.
    : KitRichTextView(QStringLiteral("a { color: #31328F; }") + css,
        onLink ? std::move(onLink) : std::function<void(const QUrl &)>([](const QUrl &url) { ExternalOpener::openUrl(url); }),
        Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse, parent)
{
    setWebPictures(kLargestPicture);
    setHtml(html);
    setAccessibleName(document()->toPlainText().trimmed());
}
