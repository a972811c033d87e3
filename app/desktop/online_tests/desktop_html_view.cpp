#include "desktop_html_view.h"

#include "app/widget/kit/image_loader.h"
#include "platform/launcher/external_opener.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>

#include <cmath>

namespace {

// Pictures are decoded at most this large; the document shows them at their own size.
const QSize kLargestPicture(1600, 1600);

} // namespace

DesktopHtmlView::DesktopHtmlView(
    const QString &html, const QString &css, std::function<void(const QUrl &)> onLink, QWidget *parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setAutoFillBackground(false);
    // The app's style sheet frames and pads text boxes; this one is sized to its document.
    setStyleSheet(QStringLiteral("QTextBrowser { border: none; padding: 0; background: transparent; }"));
    document()->setDocumentMargin(0);
    document()->setDefaultStyleSheet(css);
    connect(this, &QTextBrowser::anchorClicked, this, [onLink = std::move(onLink)](const QUrl &url) {
        if (!isWebAddress(url))
            return;
        if (onLink)
            onLink(url);
        else
            ExternalOpener::openUrl(url);
    });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
        [this] { _fitHeight(); });
    setHtml(html);
    setAccessibleName(document()->toPlainText().trimmed());
}

bool DesktopHtmlView::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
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

int DesktopHtmlView::heightForWidth(int width) const
{
    QTextDocument *doc = document();
    const qreal old = doc->textWidth();
    doc->setTextWidth(width);
    const int height = int(std::ceil(doc->size().height())) + 2;
    doc->setTextWidth(old);
    return height;
}

QSize DesktopHtmlView::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 400;
    return QSize(width, heightForWidth(width));
}

QSize DesktopHtmlView::minimumSizeHint() const
{
    return QSize(40, sizeHint().height());
}

void DesktopHtmlView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    _fitHeight();
}

void DesktopHtmlView::_fitHeight()
{
    document()->setTextWidth(viewport()->width());
    const int height = int(std::ceil(document()->size().height())) + 2;
    if (height != this->height()) {
        setFixedHeight(height);
        updateGeometry();
    }
}
