/*
 * Shows solution markup as one rich text document in which the pictures are local resources
 * instead of remote addresses. The constructor cleans the markup, has _withImages swap each
 * picture for a numbered name, registers placeholders under those names, and only then sets the
 * HTML and starts the loads. Each load ends in _place, which puts a new image under the same name
 * and has the text laid out again. The picture's index ties everything together: it is the
 * position in m_addresses and m_states, the number in the resource name and the key _activate
 * reads back from a tapped link.
 */
#include "app/screen/result/solution_html.h"

#include "app/screen/paid_test_series_list/question_content.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_test_series_list/test_widgets_base.h"
#include "app/theme/app_color.h"
#include "app/widget/kit/image_loader.h"
#include "app/widget/kit/kit_icon.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace {

const QString kImageScheme = QStringLiteral("solution-image");
const QUrl kZoomLarge(QStringLiteral("solution-zoom:large"));
const QUrl kZoomCompact(QStringLiteral("solution-zoom:compact"));

// The index travels inside the URL: picture 3 becomes "solution-image:3", and _activate gets the 3
// back from the path. Resource, link target and state must keep to this one numbering.
QUrl imageName(int index)
{
    return QUrl(kImageScheme + QLatin1Char(':') + QString::number(index));
}

QString css(const QColor &color, qreal size)
{
    return QStringLiteral("body { font-size: %2px; font-weight: 500; line-height: 150%; color: %1; margin: 0; padding: 0; }"
                          "p, div { color: %1; margin: 0; padding: 0; line-height: 150%; }"
                          "span { color: %1; } strong, b { color: %1; font-weight: 700; }"
                          "img { margin: 0; padding: 0; }")
        .arg(color.name())
        .arg(size, 0, 'f', 1);
}

} // namespace

// Copies the markup piece by piece, replacing each picture tag and appending its address to the
// list. With an empty list, "<p>a<img src='x'>b</p>" gives one address, x, and a link around
// "solution-image:0" between a and b. Text between tags is passed on unchanged.
QString SolutionHtmlView::_withImages(const QString &clean, QStringList *addresses, bool compact)
{
    static const QRegularExpression tag(QStringLiteral("<img\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression source(
        QStringLiteral("\\bsrc\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    auto it = tag.globalMatch(clean);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += clean.mid(last, match.capturedStart() - last);
        last = match.capturedEnd();
        const QRegularExpressionMatch src = source.match(match.captured(0));
        QString address;
        // The three groups are the double-quoted, single-quoted and bare forms of the attribute.
        // One match fills one of them at most, so the first that is not empty after trimming is
        // the address.
        for (int group = 1; group <= 3 && address.isEmpty(); ++group)
            address = src.captured(group).trimmed();
        // A picture without an address shows nothing.
        if (address.isEmpty())
            continue;
        // Read before the append, so it equals the position the address is about to take. The same
        // address used twice gets two entries, each with its own state.
        const int index = int(addresses->size());
        addresses->append(address);
        const QString name = imageName(index).toString();
        // The picture on its own line with its zoom chip under it; both open the preview.
        out += QStringLiteral("<a href=\"%1\"><img src=\"%1\"></a><br><a href=\"%1\"><img src=\"%2\"></a>")
                   .arg(name, (compact ? kZoomCompact : kZoomLarge).toString());
        // The text after the chip starts on a new line, but not when the markup ends here or a
        // closing tag follows: a break just before "</p>" would add an empty line to the
        // paragraph.
        const QString rest = clean.mid(last).trimmed();
        if (!rest.isEmpty() && !rest.startsWith(QLatin1String("</")))
            out += QStringLiteral("<br>");
    }
    out += clean.mid(last);
    return out;
}

// The base class gets an empty text because style sheet, font and resources must be in place
// before setHtml: the default style sheet is applied while HTML is read in and does not reach
// content already there.
SolutionHtmlView::SolutionHtmlView(const QString &html, QSizeF box, bool muted, QWidget *owner, QWidget *parent)
    : KitRichTextView(QString(), {}, Qt::LinksAccessibleByMouse, parent)
    , m_box(box * testScale())
    , m_owner(owner)
{
    setObjectName(QStringLiteral("solutionHtml"));
    setFocusPolicy(Qt::NoFocus);
    const double s = testScale();
    const QColor color = muted ? AppColor::textSecondaryColor() : AppColor::textPrimaryColor();
    const qreal size = (muted ? 13 : 14.5) * s;
    document()->setDefaultStyleSheet(css(color, size));
    const QFont font = homeFont(500, color, size, 1.5).font();
    document()->setDefaultFont(font);
    setFont(font);
    setTextColor(color);

    // The compact test gets the box in design units, not the scaled m_box, so the choice between
    // "View" and "View large" does not change with the screen's scale.
    const bool compact = QuestionContent::isCompact(box.height(), box.width());
    const QString shown = _withImages(QuestionContent::cleanHtml(html, true), &m_addresses, compact);
    document()->addResource(QTextDocument::ImageResource, kZoomLarge, _zoomChip(false));
    document()->addResource(QTextDocument::ImageResource, kZoomCompact, _zoomChip(true));
    // Each name needs an image before setHtml, so that the first layout already finds something to
    // show. The states grow in step with the addresses, which lets _place write by index.
    for (int index = 0; index < m_addresses.size(); ++index) {
        m_states.append(ImageState::loading);
        document()->addResource(QTextDocument::ImageResource, imageName(index), _placeholder(false));
    }
    setHtml(shown);
    // A line holding a picture keeps its natural height: the text's 150 % would open a gap under it.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat()) {
                QTextBlockFormat format = block.blockFormat();
                format.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
                QTextCursor(block).setBlockFormat(format);
                break;
            }
        }
    }
    // In the plain text each picture stands as an object replacement character, which would mean
    // nothing when read aloud, so these are taken out.
    setAccessibleName(document()->toPlainText().remove(QChar::ObjectReplacementCharacter).trimmed());
    // Without pictures there is nothing to tap: the whole view lets taps through.
    if (m_addresses.isEmpty())
        setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) { _activate(url); });
    // The loads come last because one can end at once: an address that is no web address goes
    // straight to _place, which needs the states and the document ready.
    for (int index = 0; index < m_addresses.size(); ++index)
        _load(index);
}

// A picture and its chip carry the same link, so both arrive here. Links of any other scheme are
// left alone, and a number that does not read or lies outside the list is dropped. The preview
// gets the original address, not the local name.
void SolutionHtmlView::_activate(const QUrl &url)
{
    if (url.scheme() != kImageScheme)
        return;
    bool ok = false;
    const int index = url.path().toInt(&ok);
    if (!ok || index < 0 || index >= m_addresses.size())
        return;
    QuestionContent::_showImagePreview(m_addresses[index], m_owner);
}

void SolutionHtmlView::_load(int index)
{
    const QString address = m_addresses[index];
    if (!KitRichTextView::isWebAddress(QUrl(address))) {
        _place(index, _placeholder(true), ImageState::failed);
        return;
    }
    // The loader is asked for device pixels: a box 315 wide on a screen of ratio 2 asks for 630,
    // so the picture stays sharp.
    const QSize pixels = (m_box * devicePixelRatioF()).toSize();
    QPointer<SolutionHtmlView> self(this);
    KitImageLoader::instance().load(address, pixels, this, [self, index](QPixmap pixmap) {
        if (!self)
            return;
        if (pixmap.isNull()) {
            self->_place(index, self->_placeholder(true), ImageState::failed);
            return;
        }
        const qreal ratio = self->devicePixelRatioF();
        const QSizeF logical = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
        // Fitted into the box, never cropped; a small picture is scaled up to the box too.
        // Never wider than the view itself.
        QSizeF box = self->m_box;
        // Before the view is laid out its width can still be zero, which would shrink the picture
        // to nothing; then the box alone sets the limit.
        if (self->viewport()->width() > 0)
            box.setWidth(std::min(box.width(), qreal(self->viewport()->width())));
        // A picture of 630 by 200 in a box of 315 by 220 becomes 315 by 100, and one of 50 by 50
        // grows to 220 by 220.
        const QSizeF fitted = logical.scaled(box, Qt::KeepAspectRatio);
        QImage image((fitted * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            QPainterPath clip;
            // This painter is not scaled, so it works in device pixels and the radius has to be
            // multiplied by the ratio itself. In _placeholder and _zoomChip the painter is scaled
            // instead and the numbers stay logical.
            const qreal radius = 8 * testScale() * ratio;
            clip.addRoundedRect(QRectF(image.rect()), radius, radius);
            painter.setClipPath(clip);
            painter.drawPixmap(QRectF(image.rect()), pixmap, QRectF(pixmap.rect()));
        }
        image.setDevicePixelRatio(ratio);
        self->_place(index, image, ImageState::shown);
    });
}

// Both outcomes of a load end here. Replacing a resource does not lay the text out again by
// itself, so the whole document is marked dirty; the height follows, as the new image rarely has
// the placeholder's size.
void SolutionHtmlView::_place(int index, const QImage &image, ImageState state)
{
    m_states[index] = state;
    document()->addResource(QTextDocument::ImageResource, imageName(index), image);
    document()->markContentsDirty(0, document()->characterCount());
    _fitHeight();
}

QImage SolutionHtmlView::_placeholder(bool failed) const
{
    const double s = testScale();
    const qreal ratio = devicePixelRatioF();
    const QSizeF size = failed ? QSizeF(28 * s + 4, 28 * s + 4) : QSizeF(std::min(m_box.width(), 120 * s), std::min(m_box.height(), 64 * s));
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(ratio, ratio);
    if (failed) {
        KitIcon(IconName::brokenImage).paint(painter, QRectF(2, 2, 28 * s, 28 * s), 28 * s, TestColors::slateLight);
    } else {
        // A quiet frame with a small spinner's ring while the picture arrives.
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColor::surfaceMutedColor());
        painter.drawRoundedRect(QRectF(QPointF(0, 0), size), 8 * s, 8 * s);
        const qreal ring = 16 * s;
        const QRectF arc((size.width() - ring) / 2, (size.height() - ring) / 2, ring, ring);
        painter.setPen(QPen(TestColors::indigo, 2, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Angles count in sixteenths of a degree: the arc starts at twelve o'clock and runs 270
        // degrees clockwise, leaving the upper left quarter open.
        painter.drawArc(arc, 90 * 16, -270 * 16);
    }
    painter.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

QImage SolutionHtmlView::_zoomChip(bool compact) const
{
    const double s = testScale();
    const qreal ratio = devicePixelRatioF();
    const bool dark = AppColor::isDark();
    const QColor ink = dark ? TestColors::lightIndigo : TestColors::navy;
    const QFont font = homeFont(600, ink, 11.5 * s).font();
    const QString label = compact ? QStringLiteral("View") : QStringLiteral("View large");
    const qreal icon = 13 * s;
    const qreal padding = 10 * s;
    const qreal gap = 4 * s;
    const qreal height = 26 * s;
    // The width follows the measured label, so both chip texts fit. The image is one unit wider
    // than the pill, leaving room for the half units of its outline.
    const qreal width = padding + icon + gap + QFontMetricsF(font).horizontalAdvance(label) + padding;
    // A little room below, so the chip does not touch the next line.
    QImage image((QSizeF(width + 1, height + 6 * s) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(ratio, ratio);
    const QRectF pill(0.5, 0.5 + 3 * s, width, height - 1);
    painter.setPen(QPen(dark ? testAlpha(TestColors::lightIndigo, 0.4) : testAlpha(TestColors::navy, 0.22), 1));
    painter.setBrush(dark ? testAlpha(TestColors::lightIndigo, 0.14) : testAlpha(TestColors::navy, 0.06));
    painter.drawRoundedRect(pill, 13 * s, 13 * s);
    KitIcon(IconName::openInFull).paint(painter, QRectF(pill.left() + padding, pill.center().y() - icon / 2, icon, icon), icon, ink);
    painter.setPen(ink);
    painter.setFont(font);
    painter.drawText(QRectF(pill.left() + padding + icon + gap, pill.top(), width, pill.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    painter.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

// Only the pictures and their chips take taps; a tap elsewhere goes to the widget below.
void SolutionHtmlView::mousePressEvent(QMouseEvent *event)
{
    // An ignored event travels on to the parent widget, which is how an option tile gets a tap on
    // its text.
    if (anchorAt(event->position().toPoint()).isEmpty()) {
        event->ignore();
        return;
    }
    KitRichTextView::mousePressEvent(event);
}

void SolutionHtmlView::mouseReleaseEvent(QMouseEvent *event)
{
    // Judged by where the release happens, not by where the press was.
    if (anchorAt(event->position().toPoint()).isEmpty()) {
        event->ignore();
        return;
    }
    KitRichTextView::mouseReleaseEvent(event);
}

void SolutionHtmlView::mouseMoveEvent(QMouseEvent *event)
{
    viewport()->setCursor(anchorAt(event->position().toPoint()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    KitRichTextView::mouseMoveEvent(event);
}
