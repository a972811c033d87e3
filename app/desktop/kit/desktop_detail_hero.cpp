/*
 * Shows a page's header: cover, title, actions, facts and progress over a blurred, darkened copy
 * of the cover picture. The constructor builds the row, and the first show or resize with a usable
 * size requests the picture once. Its arrival triggers a repaint, in which paintEvent asks
 * _backdrop for the blurred image. Finished images are kept in a cache shared by all heroes, so
 * repaints skip the blur. Resizing also decides whether the cover and the progress block are
 * shown.
 */
#include "desktop_detail_hero.h"

#include "app/widget/kit/image_loader.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/shadow_underlay.h"
#include "app/widget/kit/wrap_layout.h"
#include "desktop_net_image.h"

#include <QCache>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Used for both the panel's shadow and the clip in paintEvent, so that the two outlines agree.
constexpr qreal heroRadius = 20;
constexpr qreal backdropSigma = 22;
// The backdrop is blurred at a quarter of its size: a sigma of 22 leaves nothing finer to lose.
constexpr int backdropDownscale = 4;

// Counts the blurs actually run, for all heroes together; a backdrop found in the cache does not
// add to it.
int backdropBlurs = 0;

QCache<QString, QImage> &backdropCache()
{
    // Each image is inserted at the default cost of 1, so this holds 24 images and then drops the
    // least recently used.
    static QCache<QString, QImage> cache(24);
    return cache;
}

} // namespace

DesktopHeroFact::DesktopHeroFact(const KitIcon &icon, const QString &text, QWidget *parent)
    : DesktopMeta(icon, text, QColor::fromRgba(DesktopColors::heroText), parent)
{ }

DesktopHeroProgress::DesktopHeroProgress(
    const QString &label, qreal value, const QString &valueText, const QString &caption, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *labelText
        = new KitLabel(label, DesktopText::body().withColor(QColor::fromRgba(DesktopColors::heroText)), this);
    // Ignored lets a long label give way, so the value beside it, which is fixed, keeps its full
    // width.
    labelText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(labelText, 1);
    auto *valueLabel = new KitLabel(valueText, DesktopText::cardTitle().withColor(Qt::white), this);
    valueLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(valueLabel);
    column->addLayout(row);
    column->addSpacing(10);
    m_bar = new DesktopProgressBar(value, 6, QColor::fromRgba(DesktopColors::accentYellow),
        DesktopColors::withOpacity(DesktopColors::white, 0.18), this);
    column->addWidget(m_bar);
    column->addSpacing(10);
    auto *captionLabel = new KitLabel(
        caption, DesktopText::small().withSize(12.5).withColor(QColor::fromRgba(DesktopColors::heroText)), this);
    // The caption is a sentence the student reads: it wraps in the block's width rather than being cut.
    captionLabel->setMaxLines(2);
    captionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy captionPolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Lets the layout ask the label for its height at the width it gets, which makes room for a
    // second line.
    captionPolicy.setHeightForWidth(true);
    captionLabel->setSizePolicy(captionPolicy);
    captionLabel->setObjectName(QStringLiteral("heroProgressCaption"));
    column->addWidget(captionLabel);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The badge, the progress block and the two lists may be missing, and each brings its own spacing,
// so a missing one leaves no gap. The widgets passed in become children of the hero or of a box
// inside it and are deleted with it.
DesktopDetailHero::DesktopDetailHero(const QString &imageUrl, const QString &title, DesktopBadge *badge,
    const QList<QWidget *> &actions, const QList<QWidget *> &facts, DesktopHeroProgress *progress, qreal coverWidth,
    const KitIcon &icon, QWidget *parent)
    : QWidget(parent)
    , m_url(imageUrl)
    , m_icon(icon)
{
    m_underlay = new KitShadowUnderlay(this, DesktopShadows::panel(), heroRadius);
    KitShadowUnderlay::markSurface(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(28, 24, 28, 24);
    row->setSpacing(0);

    // The cover and the gap after it, left out together when compact.
    m_coverBox = new QWidget(this);
    auto *coverLayout = new QHBoxLayout(m_coverBox);
    coverLayout->setContentsMargins(0, 0, 24, 0);
    m_cover = new DesktopNetImage(imageUrl, icon, m_coverBox);
    const int coverW = int(std::lround(coverWidth));
    // The cover is 1.6 times as wide as it is high: a width of 320 gives a height of 200.
    m_cover->setFixedSize(coverW, int(std::lround(coverWidth / 1.6)));
    m_cover->setCornerRadius(14);
    new KitShadowUnderlay(m_cover, DesktopShadows::cover(), 14);
    coverLayout->addWidget(m_cover);
    row->addWidget(m_coverBox, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // As tall as its content, centred in the row.
    column->addStretch(1);
    if (badge) {
        badge->setParent(this);
        column->addWidget(badge, 0, Qt::AlignLeft);
        column->addSpacing(8);
    }
    m_title = new KitLabel(title, DesktopText::pageTitle().withColor(Qt::white), this);
    m_title->setMaxLines(2);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // With the width ignored, a long title does not widen the hero; it takes the width of the
    // column and wraps there.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QSizePolicy titlePolicy = m_title->sizePolicy();
    titlePolicy.setHeightForWidth(true);
    m_title->setSizePolicy(titlePolicy);
    column->addWidget(m_title);
    if (!actions.isEmpty()) {
        column->addSpacing(12);
        auto *wrap = new KitWrapLayout(10, 10);
        for (QWidget *action : actions)
            wrap->addWidget(action);
        column->addLayout(wrap);
    }
    if (!facts.isEmpty()) {
        column->addSpacing(12);
        auto *wrap = new KitWrapLayout(18, 6);
        for (QWidget *fact : facts)
            wrap->addWidget(fact);
        column->addLayout(wrap);
    }
    column->addStretch(1);
    // Joining the row also gives the hero as parent to the actions and facts, which have so far
    // only sat in layouts without a widget.
    row->addLayout(column, 1);

    if (progress) {
        m_progressBox = new QWidget(this);
        auto *progressLayout = new QHBoxLayout(m_progressBox);
        // The 24 before the rule and the 24 after it put the line in the middle of the gap. The
        // box is 24 + 1 + 24 + 240 = 289 wide, and all of it goes when the box is hidden.
        progressLayout->setContentsMargins(24, 0, 0, 0);
        progressLayout->setSpacing(0);
        auto *rule = new QWidget(m_progressBox);
        rule->setFixedSize(1, 96);
        rule->setAutoFillBackground(true);
        QPalette rulePalette = rule->palette();
        rulePalette.setColor(QPalette::Window, DesktopColors::withOpacity(DesktopColors::white, 0.15));
        rule->setPalette(rulePalette);
        progressLayout->addWidget(rule, 0, Qt::AlignVCenter);
        progressLayout->addSpacing(24);
        progress->setParent(m_progressBox);
        progress->setFixedWidth(240);
        progressLayout->addWidget(progress, 0, Qt::AlignVCenter);
        row->addWidget(m_progressBox, 0, Qt::AlignVCenter);
    }
    // Comes last because it needs both boxes. The width is provisional at this point, and
    // resizeEvent decides again with the real one.
    _applyCompact();
}

int DesktopDetailHero::blurCount()
{
    return backdropBlurs;
}

// True once there is nothing left to wait for: the picture has come, its load has failed, or there
// is no address to load from.
bool DesktopDetailHero::backdropSettled() const
{
    return !m_picture.isNull() || m_pictureFailed || KitImageLoader::isBlankAddress(m_url);
}

QSize DesktopDetailHero::sizeHint() const
{
    const int width = 1000;
    return QSize(width, heightForWidth(width));
}

QSize DesktopDetailHero::minimumSizeHint() const
{
    // A small fixed width, because the layout's own minimum includes the cover and the progress
    // block and could keep the hero from getting narrow enough to drop them.
    return QSize(200, layout() ? layout()->minimumSize().height() : 0);
}

int DesktopDetailHero::heightForWidth(int width) const
{
    return layout() ? layout()->totalHeightForWidth(width) : 0;
}

void DesktopDetailHero::_applyCompact()
{
    // Compactness follows the width the page offers.
    const bool compact = width() < compactBelow;
    m_compact = compact;
    m_coverBox->setVisible(!compact);
    // The progress box exists only when the constructor was given a progress block.
    if (m_progressBox)
        m_progressBox->setVisible(!compact);
}

void DesktopDetailHero::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _applyCompact();
    // Tried here as well as in showEvent, for a hero that was shown while its size was still
    // empty.
    _loadBackdrop();
}

void DesktopDetailHero::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _loadBackdrop();
}

// Returns without marking the request while the hero is hidden or has no size, so a later event
// can try again. After that, resizes reuse the picture already requested.
void DesktopDetailHero::_loadBackdrop()
{
    if (m_requested || !isVisible() || size().isEmpty() || KitImageLoader::isBlankAddress(m_url))
        return;
    // Set before the load starts, so no event can request the picture twice while it is on its
    // way.
    m_requested = true;
    // The callback checks this pointer because the hero may be deleted before the picture arrives.
    QPointer<DesktopDetailHero> self(this);
    const QSize box = size() / backdropDownscale;
    KitImageLoader::instance().load(m_url, box, this, [self](QPixmap pixmap) {
        if (!self)
            return;
        self->m_picture = pixmap;
        // A null pixmap means the load failed, which makes _backdrop use the placeholder from now
        // on.
        self->m_pictureFailed = pixmap.isNull();
        self->update();
    });
}

// Returns a null image while the picture is loading, otherwise the blurred picture, or a blurred
// placeholder when there is no address or the load failed.
QImage DesktopDetailHero::_backdrop()
{
    // Rounds up, so a width of 1001 gives 251 and even a hero 1 px wide gets an image that is not
    // empty.
    const QSize small(
        (width() + backdropDownscale - 1) / backdropDownscale, (height() + backdropDownscale - 1) / backdropDownscale);
    const bool placeholder = m_picture.isNull();
    if (placeholder && !m_pictureFailed && !KitImageLoader::isBlankAddress(m_url))
        return QImage(); // still loading: the base colour shows
    const QString key = QStringLiteral("%1|%2x%3|%4")
                            .arg(placeholder ? QStringLiteral("placeholder") : m_url.trimmed())
                            .arg(small.width())
                            .arg(small.height())
                            .arg(placeholder ? int(m_icon.name()) : 0);
    // Returned as a copy, since the cache may later delete its own object. QImage shares its
    // pixels, so the copy is cheap.
    if (QImage *cached = backdropCache().object(key))
        return *cached;

    // The picture covers the hero, scaled 1.25 times about the centre, then blurred.
    QImage image(small, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; the base colour also shows through transparent parts of
    // the picture.
    image.fill(QColor::fromRgba(DesktopColors::heroBase));
    {
        // The painter lives in its own block so that it has finished with the image before the
        // blur reads it.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // At a width of 250 the edges 0 and 250 land at -31.25 and 281.25, and what lies outside
        // the image is cut off.
        painter.translate(small.width() / 2.0, small.height() / 2.0);
        painter.scale(1.25, 1.25);
        painter.translate(-small.width() / 2.0, -small.height() / 2.0);
        const QRectF box(QPointF(0, 0), QSizeF(small));
        if (placeholder) {
            // The placeholder is laid out at the hero's full size and shrunk here, so 1000 px of
            // it become 250.
            painter.scale(1.0 / backdropDownscale, 1.0 / backdropDownscale);
            DesktopNetImage::paintPlaceholder(painter, QRectF(0, 0, width(), height()), m_icon);
        } else {
            DesktopNetImage::paintCover(painter, box, m_picture);
        }
    }
    // The sigma shrinks with the image: 22 / 4 = 5.5, which looks like 22 again once paintEvent
    // stretches the result to the hero's size.
    QImage blurred = kitBlur(image, backdropSigma / backdropDownscale);
    ++backdropBlurs;
    // The cache owns this copy and deletes it when it is dropped; the caller gets the local image.
    backdropCache().insert(key, new QImage(blurred));
    return blurred;
}

// Paints from back to front within the rounded clip: base colour, backdrop, veil. The base colour
// goes first because the backdrop may still be missing.
void DesktopDetailHero::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    QPainterPath clip;
    clip.addRoundedRect(box, heroRadius, heroRadius);
    painter.setClipPath(clip);
    painter.fillRect(box, QColor::fromRgba(DesktopColors::heroBase));
    const QImage backdrop = _backdrop();
    if (!backdrop.isNull())
        painter.drawImage(box, backdrop);
    QLinearGradient veil(box.topLeft(), box.topRight());
    // The first two hex digits are the alpha. The veil falls from 242 of 255 at the left through
    // 209 to 153 at the right, so the backdrop shows most at the right edge.
    veil.setColorAt(0.0, QColor::fromRgba(0xF212133A));
    veil.setColorAt(0.6, QColor::fromRgba(0xD11D1E5C));
    veil.setColorAt(1.0, QColor::fromRgba(0x991D1E5C));
    painter.fillRect(box, veil);
}
