#include "desktop_html_view.h"

#include "app/widget/kit/image_loader.h"
#include "platform/launcher/external_opener.h"

#include <QImage>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>

namespace {

// Pictures are decoded at most this large; the document shows them at their own size.
const QSize kLargestPicture(1600, 1600);

} // namespace

DesktopHtmlView::DesktopHtmlView(
    const QString &html, const QString &css, std::function<void(const QUrl &)> onLink, QWidget *parent)
    : KitRichTextView(css,
        onLink ? std::move(onLink) : std::function<void(const QUrl &)>([](const QUrl &url) { ExternalOpener::openUrl(url); }),
        Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse, parent)
{
    setHtml(html);
    setAccessibleName(document()->toPlainText().trimmed());
}

QVariant DesktopHtmlView::loadResource(int type, const QUrl &name)
{
    // An empty answer, not none: given none, the document would read a local file by that name itself.
    if (type != QTextDocument::ImageResource)
        return QByteArray();
    if (!isWebAddress(name))
        return QImage();
    // Asked again once the picture is in the document's resources; until then an empty box.
    QPointer<DesktopHtmlView> self(this);
    KitImageLoader::instance().load(name.toString(), kLargestPicture, this, [self, name](QPixmap pixmap) {
        if (!self || pixmap.isNull())
            return;
        // A cached picture arrives at once, inside the layout pass that asked for it: changing the
        // document there would pull the layout from under itself, so the picture goes in afterwards.
        QTimer::singleShot(0, self, [self, name, pixmap]() mutable {
            if (!self || self->document()->resource(QTextDocument::ImageResource, name).isValid())
                return;
            const int room = self->viewport()->width();
            if (room > 0 && pixmap.width() > room)
                pixmap = pixmap.scaledToWidth(room, Qt::SmoothTransformation);
            self->document()->addResource(QTextDocument::ImageResource, name, pixmap.toImage());
            self->document()->markContentsDirty(0, self->document()->characterCount());
            self->_fitHeight();
        });
    });
    return {};
}
