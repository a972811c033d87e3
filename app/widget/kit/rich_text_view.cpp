#include "app/widget/kit/rich_text_view.h"

#include "app/theme/app_color.h"
#include "app/widget/kit/image_loader.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTimer>

#include <cmath>

namespace {

// A document for cleaning server HTML: it fetches nothing and reads no file while it parses.
class InertDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl &) override { return KitRichTextView::inertResource(type); }
};

// Drops a background picture from a format; true when something was dropped.
bool dropBackgroundPicture(QTextFormat &format)
{
    bool changed = false;
    if (format.hasProperty(QTextFormat::BackgroundImageUrl)) {
        format.clearProperty(QTextFormat::BackgroundImageUrl);
        changed = true;
    }
    if (format.hasProperty(QTextFormat::BackgroundBrush)
        && format.brushProperty(QTextFormat::BackgroundBrush).style() == Qt::TexturePattern) {
        format.clearProperty(QTextFormat::BackgroundBrush);
        changed = true;
    }
    return changed;
}

void cleanFrames(QTextFrame *frame)
{
    QTextFrameFormat format = frame->frameFormat();
    if (dropBackgroundPicture(format))
        frame->setFrameFormat(format);
    if (auto *table = qobject_cast<QTextTable *>(frame)) {
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                QTextCharFormat cellFormat = cell.format();
                if (cell.row() == row && cell.column() == column && dropBackgroundPicture(cellFormat))
                    cell.setFormat(cellFormat);
            }
        }
    }
    for (QTextFrame *child : frame->childFrames())
        cleanFrames(child);
}

} // namespace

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
    // Links otherwise take the application palette's pure blue, unreadable on a dark ground. The rule
    // comes first, so a caller's own rule for links still wins.
    document()->setDefaultStyleSheet(
        QStringLiteral("a { color: %1; }").arg(linkColor(this).name(QColor::HexRgb)) + css);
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

QColor KitRichTextView::linkColor(const QWidget *context)
{
    return AppColor::brandAccent(context);
}

bool KitRichTextView::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

QVariant KitRichTextView::inertResource(int type)
{
    if (type != QTextDocument::ImageResource)
        return QVariant(QByteArray());
    // A real picture: given a null one, the image handler loads the name as a file path itself.
    QImage clear(1, 1, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    return QVariant(clear);
}

QString KitRichTextView::inertHtml(const QString &html, const QFont &font)
{
    InertDocument doc;
    doc.setDefaultFont(font);
    doc.setHtml(html);
    // First note what to change, then change it from the end: editing while walking would move
    // what is still to visit.
    struct Change {
        int start;
        int end;
        bool remove;
        QTextCharFormat format;
    };
    QList<Change> changes;
    QList<QPair<int, QTextBlockFormat>> blockFormats;
    QList<QPair<int, QTextCharFormat>> blockChars;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            const int from = fragment.position();
            const int to = from + fragment.length();
            if (format.isImageFormat())
                changes.append({ from, to, true, {} });
            else if (dropBackgroundPicture(format))
                changes.append({ from, to, false, format });
        }
        QTextBlockFormat blockFormat = block.blockFormat();
        if (dropBackgroundPicture(blockFormat))
            blockFormats.append({ block.position(), blockFormat });
        QTextCharFormat chars = block.charFormat();
        if (dropBackgroundPicture(chars))
            blockChars.append({ block.position(), chars });
    }
    QTextCursor cursor(&doc);
    for (const auto &[position, format] : std::as_const(blockFormats)) {
        cursor.setPosition(position);
        cursor.setBlockFormat(format);
    }
    for (const auto &[position, format] : std::as_const(blockChars)) {
        cursor.setPosition(position);
        cursor.setBlockCharFormat(format);
    }
    for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
        cursor.setPosition(it->start);
        cursor.setPosition(it->end, QTextCursor::KeepAnchor);
        if (it->remove)
            cursor.removeSelectedText();
        else
            cursor.setCharFormat(it->format);
    }
    cleanFrames(doc.rootFrame());
    return doc.toHtml();
}

void KitRichTextView::setWebPictures(const QSize &largest)
{
    m_largestPicture = largest;
}

QVariant KitRichTextView::loadResource(int type, const QUrl &name)
{
    if (type == QTextDocument::ImageResource && m_largestPicture.isValid() && isWebAddress(name))
        _fetchPicture(name);
    // Until a fetched picture is added to the document's resources, an empty box.
    return inertResource(type);
}

void KitRichTextView::_fetchPicture(const QUrl &name)
{
    if (m_requested.contains(name))
        return;
    m_requested.insert(name);
    QPointer<KitRichTextView> self(this);
    KitImageLoader::instance().load(name.toString(), m_largestPicture, this, [self, name](QPixmap pixmap) {
        if (!self || pixmap.isNull())
            return;
        // A cached picture arrives at once, inside the layout pass that asked for it: changing the
        // document there would pull the layout from under itself, so the picture goes in afterwards.
        QTimer::singleShot(0, self, [self, name, pixmap]() mutable {
            if (!self)
                return;
            const int room = self->viewport()->width();
            if (room > 0 && pixmap.width() > room)
                pixmap = pixmap.scaledToWidth(room, Qt::SmoothTransformation);
            self->document()->addResource(QTextDocument::ImageResource, name, pixmap.toImage());
            self->document()->markContentsDirty(0, self->document()->characterCount());
            self->_fitHeight();
        });
    });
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
