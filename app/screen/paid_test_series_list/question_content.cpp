/*
 * Turns question HTML into a column of widgets, with rich text views for the text and tappable
 * blocks for the images. split() cleans the HTML, cuts it at the image tags and caches the pieces,
 * and renderHtml() makes a widget for each piece. Pictures arrive later through KitImageLoader,
 * and an empty pixmap or an address that is not http or https ends in a broken-image icon. A tap
 * on a picture or its chip opens a dialog where the picture can be zoomed and dragged. The owner
 * is held weakly, and the preview opens only while it is still visible.
 */
#include "app/screen/paid_test_series_list/question_content.h"

#include "app/screen/common/home_style.h"
#include "app/screen/paid_test_series_list/test_widgets_base.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/image_loader.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/spinner.h"
#include "platform/launcher/external_opener.h"
#include "platform/navigation/navigator.h"

#include <QCache>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QGesture>
#include <QWheelEvent>

#include <cmath>

namespace {

using RE = QRegularExpression;
constexpr auto kCase = RE::CaseInsensitiveOption;

// "<br>", "<br/>", "<br />", white space and no-break entities: what an editor leaves empty.
const QString kBlank = QStringLiteral(R"((?:\s|&nbsp;|<br\s*/?>))");

// The value ends at a semicolon or quote, so a match stays within its attribute: style="color:red;
// margin:0" becomes style=" margin:0".
const RE &colorRule()
{
    static const RE re(QStringLiteral(R"(color\s*:\s*[^;"']+;?)"), kCase);
    return re;
}

const RE &backgroundRule()
{
    static const RE re(QStringLiteral(R"(background(?:-color)?\s*:\s*[^;"']+;?)"), kCase);
    return re;
}

QString withoutColours(QString html)
{
    html.remove(colorRule());
    html.remove(backgroundRule());
    return html;
}

// The names form a regex alternation such as "width|height". The leading white space is part of
// the match, so "data-width" is not hit. Values may be in double quotes, single quotes or none.
QString attributeRule(const char *names)
{
    return QStringLiteral(R"(\s(?:%1)\s*=\s*(?:"[^"]*"|'[^']*'|[^\s>]+))").arg(QLatin1String(names));
}

// Drops the size and style attributes so that the box of the image block alone decides the size:
// <img src="a.png" width="40"> becomes <img src="a.png">.
QString rewriteImages(const QString &html)
{
    static const RE tag(QStringLiteral(R"(<img\b([^>]*?)>)"), kCase);
    static const RE size(attributeRule("width|height"), kCase);
    static const RE style(attributeRule("style"), kCase);
    QString out;
    qsizetype last = 0;
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const auto match = it.next();
        out += html.mid(last, match.capturedStart() - last);
        QString attributes = match.captured(1);
        attributes.remove(size);
        attributes.remove(style);
        out += QStringLiteral("<img") + attributes + QStringLiteral(">");
        last = match.capturedEnd();
    }
    // The rest after the last image, or the whole input when there is none.
    out += html.mid(last);
    return out;
}

// Only one of the address groups takes part in a match. For a bare image in single quotes, groups
// 1 to 3 are empty and 4 holds the address. The answer is the caller's own list, so it stays valid
// through a range loop.
const QStringList &splitAddresses(const QRegularExpressionMatch &match, QStringList &out)
{
    out.clear();
    for (int group = 1; group <= match.lastCapturedIndex(); ++group)
        out << match.captured(group);
    return out;
}

// Captures 1-2: the wrapped image's address (double or single quotes); 3-4: the bare one's.
const RE &imageOccurrence()
{
    // A wrapper with nothing but the image inside is taken together with it, so no empty paragraph
    // is left among the text. When text shares the paragraph, only the image tag matches.
    static const RE re(QStringLiteral(R"re(<(?:p|div|figure)\b[^>]*>\s*<img\b[^>]*?\bsrc\s*=\s*(?:"([^"]*)"|'([^']*)')[^>]*>\s*</(?:p|div|figure)>)re"
                                      R"re(|<img\b[^>]*?\bsrc\s*=\s*(?:"([^"]*)"|'([^']*)')[^>]*>)re"),
        kCase | RE::DotMatchesEverythingOption);
    return re;
}

// An image whose address is not quoted is shown as an image block too; one without an address is dropped.
const RE &unquotedImage()
{
    static const RE re(QStringLiteral(R"re(<img\b[^>]*?\bsrc\s*=\s*([^\s"'>]+)[^>]*>|<img\b[^>]*>)re"), kCase);
    return re;
}

// Handles a stretch between quoted images. Cutting can leave breaks at the new edges, so each part
// is cleaned again: Look<br><img src=a.png> gives the text "Look" and the image "a.png".
void appendText(QList<QuestionPiece> &pieces, const QString &raw)
{
    qsizetype last = 0;
    auto it = unquotedImage().globalMatch(raw);
    while (it.hasNext()) {
        const auto match = it.next();
        const QString text = QuestionContent::_cleanHtml(raw.mid(last, match.capturedStart() - last));
        // A stretch with nothing left after cleaning makes no piece, and so no empty widget.
        if (!text.isEmpty())
            pieces.append({ false, text });
        if (!match.captured(1).isEmpty())
            pieces.append({ true, match.captured(1) });
        last = match.capturedEnd();
    }
    const QString text = QuestionContent::_cleanHtml(raw.mid(last));
    if (!text.isEmpty())
        pieces.append({ false, text });
}

QString bodyCss(const QWidget *context)
{
    const QString primary = AppColor::textPrimaryColor(context).name();
    // The single arg() call fills every %1. The percent sign in "150%;" stays, as no digit follows
    // it.
    return QStringLiteral("body { font-weight: 500; line-height: 150%; color: %1; margin: 0; padding: 0; }"
                          "p, div { color: %1; margin: 0; padding: 0; line-height: 150%; }"
                          "span { color: %1; } strong, b { color: %1; font-weight: 700; }")
        .arg(primary);
}

// The slate behind the preview.
const QColor kSlate = PhonePalette::ink;

} // namespace

namespace QuestionContent {

// The form split() uses: with inline colours gone, the text takes the theme colour from bodyCss().
QString _cleanHtml(const QString &html)
{
    return cleanHtml(html, false);
}

QString cleanHtml(const QString &html, bool keepColours)
{
    if (html.isEmpty())
        return {};
    QString text = html;
    // Brings both spellings of the no-break space to the one that the blank pattern looks for.
    text.replace(QChar(0x00A0), QStringLiteral("&nbsp;"));
    if (!keepColours)
        text = withoutColours(text);
    text = rewriteImages(text);
    // The back-reference makes the closing tag match the opening one, and the word boundary keeps
    // "b" from matching "<br>".
    static const RE emptyInline(
        QStringLiteral(R"(<(span|strong|em|b|i|font)\b[^>]*>%1*</\1\s*>)").arg(kBlank), kCase);
    static const RE emptyBlock(QStringLiteral(R"(<(p|div|section)\b[^>]*>%1*</\1\s*>)").arg(kBlank), kCase);
    // Removing a tag can empty its parent: <p><b><i></i></b></p> loses <i> in the first pass, then
    // <b> and <p> in the second. The loop stops at the first pass without a change, or after six.
    for (int pass = 0; pass < 6; ++pass) {
        const QString before = text;
        text.remove(emptyInline);
        text.remove(emptyBlock);
        if (text == before)
            break;
    }
    // Anchored to the ends of the whole text, so breaks between lines of the question are kept.
    static const RE leading(QStringLiteral("^%1+").arg(kBlank), kCase);
    static const RE trailing(QStringLiteral("%1+$").arg(kBlank), kCase);
    text.remove(leading);
    text.remove(trailing);
    return text.trimmed();
}

// <p>Find x.</p><p><img src="a.png"></p> gives the text "<p>Find x.</p>" and then the image
// "a.png", in document order.
QList<QuestionPiece> split(const QString &html)
{
    // Holds up to 200 results, keyed by the uncleaned HTML and shared by all callers. QCache does
    // no locking, so calls must come from one thread.
    static QCache<QString, QList<QuestionPiece>> cache(200);
    // The cached list belongs to the cache and may be evicted later, so a copy is returned.
    if (const auto *hit = cache.object(html))
        return *hit;
    QList<QuestionPiece> pieces;
    const QString clean = _cleanHtml(html);
    qsizetype last = 0;
    QStringList groups;
    auto it = imageOccurrence().globalMatch(clean);
    while (it.hasNext()) {
        const auto match = it.next();
        appendText(pieces, clean.mid(last, match.capturedStart() - last));
        QString address;
        for (const QString &group : splitAddresses(match, groups)) {
            if (!group.isEmpty()) {
                address = group;
                break;
            }
        }
        // An image with an empty quoted address is dropped, yet its tag is still skipped below and
        // does not end up in the text.
        if (!address.isEmpty())
            pieces.append({ true, address });
        last = match.capturedEnd();
    }
    appendText(pieces, clean.mid(last));
    // The cache takes ownership of this list.
    cache.insert(html, new QList<QuestionPiece>(pieces));
    return pieces;
}

// Either limit is enough, and the height comes first: a height of 90 with a width of 400 is
// compact, while 101 with 181 is not.
bool isCompact(double maxH, double maxW)
{
    return maxW <= 180 || maxH <= 100;
}

// A relative address such as "img/a.png" has no scheme and a data: address has a different one, so
// both are refused.
bool isWebAddress(const QString &address)
{
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

// The column is returned without a parent, so the caller must place or delete it. Empty HTML gives
// an empty column, not null. The limits apply to images alone.
QWidget *renderHtml(const QString &html, QWidget *owner, double maxH, double maxW)
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("questionContent"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const QuestionPiece &piece : split(html)) {
        if (piece.image)
            layout->addWidget(_questionImageBlock(piece.content, maxH, maxW, owner));
        else
            layout->addWidget(_htmlText(piece.content));
    }
    return column;
}

QWidget *_htmlText(const QString &html)
{
    auto *view = new QuestionHtmlView(html, bodyCss(nullptr));
    QFont font = homeFont(500, AppColor::textPrimaryColor(), 14.5 * testScale(), 1.5).font();
    view->document()->setDefaultFont(font);
    view->setFont(font);
    view->setTextColor(AppColor::textPrimaryColor());
    // Set a second time, because the constructor took in the HTML before this font and colour were
    // in place.
    view->setHtml(html);
    // Gives assistive tools the text without its tags.
    view->setAccessibleName(view->document()->toPlainText().trimmed());
    return view;
}

QWidget *_questionImageBlock(const QString &address, double maxH, double maxW, QWidget *owner)
{
    // Compared before scaling, so the choice does not change with testScale().
    const bool compact = isCompact(maxH, maxW);
    const double scale = testScale();
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("questionImageBlock"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, int(6 * scale), 0, int(6 * scale));
    column->setSpacing(int(6 * scale));
    // The click handlers outlive this call, so they hold the owner weakly.
    QPointer<QWidget> guard(owner);
    auto *image = new QuestionImage(address, QSizeF(maxW * scale, maxH * scale),
        [address, guard] { _showImagePreview(address, guard); });
    column->addWidget(image, 0, Qt::AlignLeft);
    column->addWidget(_imageZoomAction(address, compact, owner), 0, Qt::AlignLeft);
    return block;
}

QWidget *_imageZoomAction(const QString &address, bool compact, QWidget *owner)
{
    const double scale = testScale();
    QPointer<QWidget> guard(owner);
    auto *chip = new TestKitButton(compact ? QStringLiteral("View") : QStringLiteral("View large"),
        homeFont(600, TestColors::navy, 11.5 * scale), 26 * scale, [address, guard] { _showImagePreview(address, guard); });
    chip->setObjectName(QStringLiteral("imageZoomAction"));
    TestKitButton::Look look;
    // Read once while the chip is built; this function does not recolour it when the theme changes
    // later.
    const bool dark = AppColor::isDark();
    look.fill = dark ? testAlpha(TestColors::lightIndigo, 0.14) : testAlpha(TestColors::navy, 0.06);
    look.border = dark ? testAlpha(TestColors::lightIndigo, 0.4) : testAlpha(TestColors::navy, 0.22);
    look.borderWidth = 1;
    look.ink = dark ? TestColors::lightIndigo : TestColors::navy;
    look.iconInk = look.ink;
    chip->setLook(look);
    // Half of the chip's height of 26, which makes the ends fully round.
    chip->setRadius(13 * scale);
    chip->setPadding(10 * scale);
    chip->setLeadingIcon(KitIcon(IconName::openInFull), 13 * scale);
    chip->setAccessibleName(QStringLiteral("View large image"));
    return chip;
}

} // namespace QuestionContent

// ---- Rich text ----

QuestionHtmlView::QuestionHtmlView(
    const QString &html, const QString &css, std::function<void(const QUrl &)> onLink, QWidget *parent)
    : KitRichTextView(css, onLink, onLink ? Qt::LinksAccessibleByMouse : Qt::NoTextInteraction, parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Without a link handler the view lets clicks through to the widget beneath it.
    if (!onLink)
        setAttribute(Qt::WA_TransparentForMouseEvents);
    setHtml(html);
    setAccessibleName(document()->toPlainText().trimmed());
}

// ---- Image ----

QuestionImage::QuestionImage(const QString &address, QSizeF box, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
    , m_address(address.trimmed())
    , m_box(box)
    , m_spinner(new Spinner(TestColors::indigo, 2, int(std::min(box.width(), box.height()) * 0.3), this))
{
    setObjectName(QStringLiteral("questionImage"));
    setAccessibleName(QStringLiteral("Open image preview"));
    setCursor(Qt::PointingHandCursor);
    // Must come before the spinner is moved, since the centring reads width() and height(). It
    // also reserves the full box while the picture loads.
    setFixedSize(sizeHint());
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    // No request is made for such an address; the empty pixmap leads straight to the failed state.
    if (!QuestionContent::isWebAddress(m_address)) {
        _loaded({});
        return;
    }
    // The loader is asked for device pixels: a box of 300 by 200 at a ratio of 2 gives 600 by 400.
    const QSize pixels = (m_box * devicePixelRatioF()).toSize();
    KitImageLoader::instance().load(m_address, pixels, this, [this](QPixmap pixmap) { _loaded(pixmap); });
}

// A failed image keeps its width but shrinks to a low strip: at scale 1, a box of 300 by 200
// becomes 300 by 42.
QSize QuestionImage::sizeHint() const
{
    if (m_state == State::failed)
        return QSize(int(m_box.width()), int(42 * testScale()));
    return m_box.toSize();
}

void QuestionImage::_loaded(const QPixmap &pixmap)
{
    m_spinner->hide();
    m_pixmap = pixmap;
    // Must be set before the size is fixed again, because sizeHint() depends on the state.
    m_state = pixmap.isNull() ? State::failed : State::shown;
    setFixedSize(sizeHint());
    update();
}

void QuestionImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_state == State::failed) {
        const qreal size = 28 * testScale();
        KitIcon(IconName::brokenImage)
            .paint(painter, QRectF(0, (height() - size) / 2, size, size), size, TestColors::slateLight);
        return;
    }
    if (m_state != State::shown)
        return;
    // Fitting uses logical pixels. In a box of 300 by 200, a picture of 600 by 600 pixels at ratio
    // 2 counts as 300 by 300 and is shown at 200 by 200, against the left edge.
    const qreal ratio = m_pixmap.devicePixelRatio();
    const QSize logical = (QSizeF(m_pixmap.size()) / ratio).toSize();
    // Fitted into the box, never cropped; a small picture is scaled up to the box too.
    const QSize shown = logical.scaled(size(), Qt::KeepAspectRatio);
    const QRectF target(0, (height() - shown.height()) / 2.0, shown.width(), shown.height());
    QPainterPath clip;
    clip.addRoundedRect(target, 8 * testScale(), 8 * testScale());
    // The clip follows the picture and not the box, so the rounded corners lie on the picture
    // itself.
    painter.setClipPath(clip);
    painter.drawPixmap(target, m_pixmap, QRectF(m_pixmap.rect()));
}

// ---- Preview ----

ImageZoomView::ImageZoomView(const QString &address, QWidget *parent)
    : QWidget(parent)
    , m_spinner(new Spinner(TestColors::accent, 3, 40, this))
{
    setObjectName(QStringLiteral("imageZoomView"));
    setAccessibleName(QStringLiteral("Image preview"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Pinches arrive as gesture events in event(), and only because they are requested here.
    grabGesture(Qt::PinchGesture);
    if (!QuestionContent::isWebAddress(address)) {
        m_failed = true;
        m_spinner->hide();
        return;
    }
    // Decoded large enough for a sharp picture at full zoom on a phone screen.
    KitImageLoader::instance().load(address.trimmed(), QSize(1600, 1600), this, [this](QPixmap pixmap) {
        m_spinner->hide();
        m_pixmap = pixmap;
        m_failed = pixmap.isNull();
        update();
    });
}

// The picture's place at zoom 1 without pan, centred in the view. It is empty while there is no
// picture, which leaves _clampPan() no slack.
QRectF ImageZoomView::_fitted() const
{
    if (m_pixmap.isNull())
        return {};
    const QSizeF logical = QSizeF(m_pixmap.size()) / m_pixmap.devicePixelRatio();
    const QSizeF shown = logical.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

// The slack is half of what overhangs the view: 400 wide at zoom 2 in a view of 400 allows 200
// each way. A side that fits gets 0 and stays centred. The lower bound of 0 also keeps the limits
// of std::clamp in order.
void ImageZoomView::_clampPan()
{
    const QRectF base = _fitted();
    const double slackX = std::max(0.0, (base.width() * m_zoom - width()) / 2);
    const double slackY = std::max(0.0, (base.height() * m_zoom - height()) / 2);
    m_pan.setX(std::clamp(m_pan.x(), -slackX, slackX));
    m_pan.setY(std::clamp(m_pan.y(), -slackY, slackY));
}

// The stored zoom stays between 1, the fitted size, and maxZoom. An anchor with a negative x means
// none, and the pan is then only clamped.
void ImageZoomView::setZoom(double zoom, QPointF anchor)
{
    const double next = std::clamp(zoom, 1.0, maxZoom);
    const QPointF centre(width() / 2.0, height() / 2.0);
    if (anchor.x() >= 0) {
        // The point under the anchor stays under it.
        const QPointF fromCentre = anchor - centre - m_pan;
        // With the centre at 200, no pan and the anchor at 300, going from 1 to 2 moves the pan by
        // -100, and the point lands at 200 - 100 + 2 * 100 = 300. This needs the old zoom, so
        // m_zoom is set afterwards.
        m_pan -= fromCentre * (next / m_zoom - 1);
    }
    m_zoom = next;
    // Near an edge this may move the anchored point, since the limits of the pan come first.
    _clampPan();
    update();
}

void ImageZoomView::paintEvent(QPaintEvent *)
{
    // Centred at each paint, because the view gets its final size only after construction.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_failed) {
        const qreal size = 64;
        KitIcon(IconName::brokenImage)
            .paint(painter, QRectF((width() - size) / 2, (height() - size) / 2, size, size), size, Qt::white);
        return;
    }
    if (m_pixmap.isNull())
        return;
    const QRectF base = _fitted();
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QSizeF shown = base.size() * m_zoom;
    // The pan is the distance from the view's centre to the picture's centre, in view pixels that
    // the zoom does not scale.
    const QRectF target(centre + m_pan - QPointF(shown.width() / 2, shown.height() / 2), shown);
    painter.drawPixmap(target, m_pixmap, QRectF(m_pixmap.rect()));
}

void ImageZoomView::wheelEvent(QWheelEvent *event)
{
    // A usual wheel notch reports 120, so one notch up zooms by 1.25 and two by about 1.56. Finer
    // devices give fractions of a step.
    const double steps = event->angleDelta().y() / 120.0;
    setZoom(m_zoom * std::pow(1.25, steps), event->position());
}

void ImageZoomView::mousePressEvent(QMouseEvent *event)
{
    m_dragFrom = event->position();
}

void ImageZoomView::mouseMoveEvent(QMouseEvent *event)
{
    m_pan += event->position() - m_dragFrom;
    // Follows the pointer even when the clamp holds the picture back, so a drag that turns round
    // moves it at once.
    m_dragFrom = event->position();
    _clampPan();
    update();
}

void ImageZoomView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Any zoom above 1 goes back to the fitted view, and the fitted view goes to 2 around the
    // clicked point.
    setZoom(m_zoom > 1.0 ? 1.0 : 2.0, event->position());
}

bool ImageZoomView::event(QEvent *event)
{
    if (event->type() == QEvent::Gesture) {
        auto *gestures = static_cast<QGestureEvent *>(event);
        if (auto *pinch = static_cast<QPinchGesture *>(gestures->gesture(Qt::PinchGesture))) {
            // The factor is the change of this step and not of the whole pinch, so it multiplies
            // the current zoom. The centre comes in screen coordinates and is mapped into the
            // view.
            setZoom(m_zoom * pinch->scaleFactor(), mapFromGlobal(pinch->centerPoint()));
            return true;
        }
    }
    return QWidget::event(event);
}

namespace QuestionContent {

// Both arguments are taken by value because the coroutine waits until the dialog has closed.
QCoro::Task<> _showImagePreview(QString address, QPointer<QWidget> owner)
{
    QPointer<Navigator> navigator = Navigator::instance();
    // A null, destroyed or hidden owner means no preview, for instance when its screen was left
    // before the tap was handled.
    if (!navigator || !owner || !owner->isVisible())
        co_return;
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("imagePreview"));
    // A plain QWidget paints its palette's window colour only with this set.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, kSlate);
    panel->setPalette(palette);
    const double s = testScale();
    auto *layout = new QVBoxLayout(panel);
    const int margin = int(16 * s);
    layout->setContentsMargins(margin, margin, margin, margin);
    // The navigator is held weakly, as the click can come long after this line.
    auto *close = new TestKitButton(QString(), homeFont(500, Qt::white, 14 * s), 40 * s, [panel, navigator] {
        if (navigator)
            navigator->closeDialog(panel);
    }, panel);
    close->setObjectName(QStringLiteral("imagePreviewClose"));
    close->setAccessibleName(QStringLiteral("Close"));
    TestKitButton::Look look;
    look.fill = QColor(255, 255, 255, 31);
    look.ink = Qt::white;
    look.iconInk = Qt::white;
    close->setLook(look);
    close->setRadius(20 * s);
    close->setPadding(0);
    close->setLeadingIcon(KitIcon(IconName::close), 22 * s);
    close->setFixedSize(int(40 * s), int(40 * s));
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(close);
    layout->addLayout(top);
    // The stretch gives the picture all the height below the close button.
    layout->addWidget(new ImageZoomView(address, panel), 1);
    DialogOptions options;
    options.barrierColor = QColor(15, 23, 42, 245);
    const int route = navigator->openDialog(panel, options, QStringLiteral("ImagePreview"));
    // The panel has a parent only once openDialog() has placed it, so this cannot come earlier.
    // Clearing the margins and the alignment lets it fill the whole barrier.
    if (QWidget *barrier = panel->parentWidget(); barrier && barrier->layout()) {
        barrier->layout()->setContentsMargins(0, 0, 0, 0);
        barrier->layout()->setAlignment(panel, Qt::Alignment());
    }
    // Keeps the task unfinished while the dialog is open, so a caller that awaits it resumes after
    // closing. The result itself is not used.
    auto resultTask = navigator->result(route);
    co_await std::move(resultTask);
}

} // namespace QuestionContent
