#include "dashboard_banner_panel.h"

#include "app/desktop/kit/desktop_paint.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/widget/kit/image_loader.h"
#include "platform/async/clock.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace DesktopDashboard {

namespace {

constexpr qreal cornerRadius = 12;
constexpr qreal pillHeight = 7;
constexpr qreal pillMargin = 3;
constexpr qreal pillWide = 18;
constexpr qreal pillNarrow = 7;
constexpr qreal indicatorBottom = 12;
// A drag past this share of a page turns it; a shorter one springs back.
constexpr qreal turnShare = 0.15;
constexpr int settleMs = 250;

} // namespace

void BannerFallback::paint(QPainter &painter, const QRectF &box)
{
    const KitIcon icon(IconName::campaign);
    icon.paint(painter, box, iconSize, QColor::fromRgba(DesktopColors::accentYellow));
}

HeroBannerPanel::HeroBannerPanel(const QList<Banner> &banners, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("heroBannerPanel"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const Banner &banner : banners)
        m_slides << _slideFor(banner);

    m_slide = new QVariantAnimation(this);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { _setPosition(value.toReal()); });

    m_indicator = new QVariantAnimation(this);
    m_indicator->setDuration(indicatorDurationMs);
    m_indicator->setStartValue(0.0);
    m_indicator->setEndValue(1.0);
    connect(m_indicator, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_indicatorProgress = value.toReal();
        update();
    });

    _startAutoSlide();
    _updateAccessibleName();
}

HeroBannerPanel::Slide HeroBannerPanel::_slideFor(const Banner &banner)
{
    Slide slide;
    slide.address = banner.image.value_or(QString()).trimmed();
    slide.state = KitImageLoader::isBlankAddress(slide.address) ? SlideState::blank : SlideState::loading;
    return slide;
}

void HeroBannerPanel::setBanners(const QList<Banner> &banners)
{
    QList<Slide> fresh;
    for (const Banner &banner : banners)
        fresh << _slideFor(banner);
    if (fresh.size() != m_slides.size()) {
        m_slides = fresh;
        m_slide->stop();
        m_dragging = false;
        // The old page may no longer exist: start over with the index, the strip and the timer.
        _setIndex(0);
        m_position = 0;
        _startAutoSlide();
    } else {
        for (int i = 0; i < fresh.size(); ++i) {
            if (fresh[i].address != m_slides[i].address)
                m_slides[i] = fresh[i];
        }
    }
    _requestPictures();
    _updateAccessibleName();
    update();
}

bool HeroBannerPanel::showsPicture(int index) const
{
    return index >= 0 && index < m_slides.size() && m_slides[index].state == SlideState::loaded;
}

void HeroBannerPanel::_startAutoSlide()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    if (m_slides.size() < 2)
        return;
    m_timer = Clock::instance().createTimer(this);
    connect(m_timer, &ClockTimer::timeout, this, &HeroBannerPanel::_tick);
    m_timer->start(std::chrono::milliseconds(slideIntervalMs), true);
    ++m_timerStarts;
}

void HeroBannerPanel::_tick()
{
    if (!isVisible() || m_slides.size() < 2)
        return;
    _animateTo((m_index + 1) % int(m_slides.size()), slideDurationMs);
}

void HeroBannerPanel::_animateTo(int page, int durationMs)
{
    m_slide->stop();
    if (qFuzzyCompare(m_position + 1, page + 1.0)) {
        _setPosition(page);
        return;
    }
    m_slide->setDuration(durationMs);
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(qreal(page));
    m_slide->start();
}

void HeroBannerPanel::_setPosition(qreal position)
{
    const qreal last = std::max<qreal>(0, m_slides.size() - 1);
    m_position = std::clamp(position, 0.0, last);
    const int page = int(std::lround(m_position));
    if (page != m_index)
        _setIndex(page);
    update();
}

void HeroBannerPanel::_setIndex(int index)
{
    if (index == m_index)
        return;
    m_previousIndex = m_index;
    m_index = index;
    m_indicator->stop();
    m_indicatorProgress = 0;
    m_indicator->start();
    _updateAccessibleName();
    update();
    emit currentIndexChanged(index);
}

void HeroBannerPanel::_updateAccessibleName()
{
    if (m_slides.size() > 1)
        setAccessibleName(QStringLiteral("Banner %1 of %2").arg(m_index + 1).arg(m_slides.size()));
    else
        setAccessibleName(QStringLiteral("Banner"));
}

int HeroBannerPanel::heightForWidth(int width) const
{
    return int(std::lround(width / aspect));
}

QSize HeroBannerPanel::sizeHint() const
{
    return QSize(400, heightForWidth(400));
}

void HeroBannerPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _requestPictures();
}

void HeroBannerPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _requestPictures();
}

void HeroBannerPanel::_requestPictures()
{
    if (!isVisible() || size().isEmpty())
        return;
    const QSize needed = size() * devicePixelRatioF();
    KitImageLoader &loader = KitImageLoader::instance();
    for (int i = 0; i < m_slides.size(); ++i) {
        Slide &slide = m_slides[i];
        if (slide.state == SlideState::blank || slide.state == SlideState::failed)
            continue;
        // Layouts resize in small steps; only a clearly larger box asks for a new decode.
        if (slide.requested.isValid() && needed.width() <= slide.requested.width() * 1.1
            && needed.height() <= slide.requested.height() * 1.1)
            continue;
        slide.requested = needed;
        const QPixmap cached = loader.cached(slide.address, needed);
        if (!cached.isNull()) {
            slide.pixmap = cached;
            slide.state = SlideState::loaded;
            continue;
        }
        const QString address = slide.address;
        const int generation = ++slide.generation;
        loader.load(address, needed, this, [this, i, address, generation](QPixmap pixmap) {
            if (i >= m_slides.size() || m_slides[i].address != address || m_slides[i].generation != generation)
                return;
            Slide &target = m_slides[i];
            if (pixmap.isNull()) {
                // Keep an earlier, smaller picture rather than dropping to the fallback.
                if (target.pixmap.isNull())
                    target.state = SlideState::failed;
            } else {
                target.pixmap = pixmap;
                target.state = SlideState::loaded;
            }
            update();
        });
    }
}

void HeroBannerPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    QPainterPath clip;
    clip.addRoundedRect(box, cornerRadius, cornerRadius);
    painter.setClipPath(clip);
    painter.fillRect(box, QColor::fromRgba(DesktopColors::mutedFill));

    for (int i = 0; i < m_slides.size(); ++i) {
        const QRectF page = box.translated((i - m_position) * box.width(), 0);
        if (!page.intersects(box))
            continue;
        const Slide &slide = m_slides[i];
        if (slide.state == SlideState::loaded) {
            QSizeF shown = QSizeF(slide.pixmap.size()) / slide.pixmap.devicePixelRatio();
            shown.scale(page.size(), Qt::KeepAspectRatio);
            const QRectF target(page.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
            painter.drawPixmap(target, slide.pixmap, QRectF(slide.pixmap.rect()));
        } else if (slide.state != SlideState::loading) {
            BannerFallback::paint(painter, page);
        }
    }

    if (m_slides.size() < 2)
        return;
    const QColor current = QColor::fromRgba(DesktopColors::accentYellow);
    const QColor other = DesktopColors::withOpacity(DesktopColors::white, 0.7);
    QList<qreal> widths;
    qreal total = 0;
    for (int i = 0; i < m_slides.size(); ++i) {
        qreal width = pillNarrow;
        if (i == m_index)
            width = pillNarrow + (pillWide - pillNarrow) * m_indicatorProgress;
        else if (i == m_previousIndex)
            width = pillWide - (pillWide - pillNarrow) * m_indicatorProgress;
        widths << width;
        total += width + 2 * pillMargin;
    }
    qreal x = box.center().x() - total / 2;
    const qreal y = box.bottom() - indicatorBottom - pillHeight;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < widths.size(); ++i) {
        x += pillMargin;
        QColor color = other;
        if (i == m_index)
            color = kitMix(other, current, m_indicatorProgress);
        else if (i == m_previousIndex)
            color = kitMix(current, other, m_indicatorProgress);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(x, y, widths[i], pillHeight), pillHeight / 2, pillHeight / 2);
        x += widths[i] + pillMargin;
    }
}

void HeroBannerPanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_slides.size() < 2) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_slide->stop();
    m_dragging = true;
    m_dragStartX = event->position().x();
    m_dragStartPosition = m_position;
}

void HeroBannerPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || width() < 1)
        return;
    _setPosition(m_dragStartPosition - (event->position().x() - m_dragStartX) / width());
}

void HeroBannerPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    if (width() >= 1)
        _setPosition(m_dragStartPosition - (event->position().x() - m_dragStartX) / width());
    const qreal moved = m_position - m_dragStartPosition;
    const int from = int(std::lround(m_dragStartPosition));
    int target = int(std::lround(m_position));
    if (target == from && std::abs(moved) > turnShare)
        target = from + (moved > 0 ? 1 : -1);
    target = std::clamp(target, 0, int(m_slides.size()) - 1);
    _animateTo(target, settleMs);
}

} // namespace DesktopDashboard
