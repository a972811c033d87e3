#include "app/widget/kit/rich_text_view.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextDocument>

#include <cmath>

KitRichTextView::KitRichTextView(const QString &css, std::function<void(const QUrl &)> onLink,
    Qt::TextInteractionFlags interaction, QWidget *parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setTextInteractionFlags(interaction);
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setAutoFillBackground(false);
    _applySheet();
    document()->setDocumentMargin(0);
    document()->setDefaultStyleSheet(css);
    connect(this, &QTextBrowser::anchorClicked, this, [onLink = std::move(onLink)](const QUrl &url) {
        if (onLink && isWebAddress(url))
            onLink(url);
    });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
        [this] { _fitHeight(); });
}

void KitRichTextView::setTextColor(const QColor &color)
{
    m_textColor = color;
    _applySheet();
}

void KitRichTextView::_applySheet()
{
    // The app's style sheet frames, pads and colours text boxes; this one is sized to its document and
    // clear. The colour goes in this view's own sheet, the one rule that outranks the app's: set on
    // the palette it would give way to the app's text colour as the view is polished (bullets, drawn
    // in the palette's text colour, then showed in it), and a fresh palette would drop the clear
    // background the sheet set once the view is shown.
    QString rules = QStringLiteral("border: none; padding: 0; background: transparent;");
    if (m_textColor.isValid())
        rules += QStringLiteral(" color: %1;").arg(m_textColor.name(QColor::HexArgb));
    setStyleSheet(QStringLiteral("QTextBrowser { %1 }").arg(rules));
}

bool KitRichTextView::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

QVariant KitRichTextView::loadResource(int type, const QUrl &)
{
    // An empty answer, not none: given none, the document would read a local file by that name itself.
    return type == QTextDocument::ImageResource ? QVariant(QImage()) : QVariant(QByteArray());
}

int KitRichTextView::heightForWidth(int width) const
{
    QTextDocument *doc = document();
    const qreal old = doc->textWidth();
    doc->setTextWidth(width);
    const int height = int(std::ceil(doc->size().height())) + 2;
    doc->setTextWidth(old);
    return height;
}

QSize KitRichTextView::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 400;
    return QSize(width, heightForWidth(width));
}

QSize KitRichTextView::minimumSizeHint() const
{
    return QSize(40, sizeHint().height());
}

void KitRichTextView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    _fitHeight();
}

void KitRichTextView::_fitHeight()
{
    document()->setTextWidth(viewport()->width());
    const int height = int(std::ceil(document()->size().height())) + 2;
    if (height != this->height()) {
        setFixedHeight(height);
        updateGeometry();
    }
}
