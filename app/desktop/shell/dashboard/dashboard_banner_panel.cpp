/*
 * Draws a strip of full-width pages whose place is one fractional number, m_position. The
 * auto-slide timer and the settling after a drag move it through m_slide, a drag moves it
 * directly, and both go through _setPosition, which rounds it to the current page. A new page goes
 * to _setIndex, which restarts the indicator and tells listeners. Pictures are requested for the
 * shown page and its neighbours into m_near, and painting only reads what is there.
 */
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
// A pill at rest is as wide as it is high, so it draws as a circle; the margin stands on both
// sides, which puts 6 between neighbours.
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
        m_addresses << _addressOf(banner);

    m_slide = new QVariantAnimation(this);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { _setPosition(value.toReal()); });
    // A slide past many pages (the last back to the first) asks for pictures only where it stops.
    connect(m_slide, &QVariantAnimation::finished, this, &HeroBannerPanel::_requestPictures);

    m_indicator = new QVariantAnimation(this);
    m_indicator->setDuration(indicatorDurationMs);
    m_indicator->setStartValue(0.0);
    m_indicator->setEndValue(1.0);
    // One progress value from 0 to 1 drives the widths and colours of both changing pills, so they
    // stay in step.
    connect(m_indicator, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_indicatorProgress = value.toReal();
        update();
    });

    _startAutoSlide();
    _updateAccessibleName();
}

QString HeroBannerPanel::_addressOf(const Banner &banner)
{
    // An empty entry marks a banner without a picture: no request is made for it and painting
    // gives it the fallback.
    const QString address = banner.image.value_or(QString()).trimmed();
    return KitImageLoader::isBlankAddress(address) ? QString() : address;
}

void HeroBannerPanel::setBanners(const QList<Banner> &banners)
{
    QStringList fresh;
    for (const Banner &banner : banners)
        fresh << _addressOf(banner);
    // With an equal count the page, the strip and the running timer stay as they are, and only
    // slides whose address changed are dropped and asked for again.
    if (fresh.size() != m_addresses.size()) {
        m_addresses = fresh;
        // The entries are keyed by page number, so old ones would show their pictures for other
        // banners.
        m_near.clear();
        // Stopped before _setIndex, which asks for pictures only when no slide is running.
        m_slide->stop();
        m_dragging = false;
        // The old page may no longer exist: start over with the index, the strip and the timer.
        _setIndex(0);
        // Set apart from the index, because _setIndex returns early when page 0 was already
        // current, though the strip may stand at 0.3.
        m_position = 0;
        _startAutoSlide();
    } else {
        for (int i = 0; i < fresh.size(); ++i) {
            if (fresh[i] != m_addresses[i])
                m_near.remove(i);
        }
        m_addresses = fresh;
    }
    _requestPictures();
    _updateAccessibleName();
    update();
}

bool HeroBannerPanel::showsPicture(int index) const
{
    const auto slide = m_near.constFind(index);
    return slide != m_near.cend() && slide->state == SlideState::loaded;
}

void HeroBannerPanel::_startAutoSlide()
{
    // The old timer goes first even when no new one follows, so slideTimer() is null with fewer
    // than two banners.
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    if (m_addresses.size() < 2)
        return;
    m_timer = Clock::instance().createTimer(this);
    connect(m_timer, &ClockTimer::timeout, this, &HeroBannerPanel::_tick);
    m_timer->start(std::chrono::milliseconds(slideIntervalMs), true);
    ++m_timerStarts;
}

void HeroBannerPanel::_tick()
{
    // The timer keeps running while the panel is hidden; its beats are dropped here, so the page
    // stays where it was.
    if (!isVisible() || m_addresses.size() < 2)
        return;
    // After the last page the strip runs back: with 4 banners, page 3 leads to (3 + 1) % 4 = 0,
    // past pages 2 and 1.
    _animateTo((m_index + 1) % int(m_addresses.size()), slideDurationMs);
}

void HeroBannerPanel::_animateTo(int page, int durationMs)
{
    m_slide->stop();
    // qFuzzyCompare does not work against zero, so both sides are raised by 1 to make page 0
    // comparable.
    if (qFuzzyCompare(m_position + 1, page + 1.0)) {
        _setPosition(page);
        return;
    }
    m_slide->setDuration(durationMs);
    // Starting from the present position lets a slide that was cut short go on without a jump.
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(qreal(page));
    m_slide->start();
}

void HeroBannerPanel::_setPosition(qreal position)
{
    // An empty list would give -1 here; the floor of 0 keeps the bounds of the clamp in order.
    const qreal last = std::max<qreal>(0, m_addresses.size() - 1);
    m_position = std::clamp(position, 0.0, last);
    // The page changes halfway: 1.4 still counts as page 1, 1.5 as page 2. A slide from page 3 to
    // 0 can therefore report pages 2 and 1 on its way.
    const int page = int(std::lround(m_position));
    if (page != m_index)
        _setIndex(page);
    update();
}

void HeroBannerPanel::_setIndex(int index)
{
    if (index == m_index)
        return;
    // Only one earlier page is remembered. If the page changes again while the indicator still
    // runs, the pill before that one becomes narrow at once.
    m_previousIndex = m_index;
    m_index = index;
    m_indicator->stop();
    m_indicatorProgress = 0;
    m_indicator->start();
    // A running slide leaves the request to its finished signal; a drag has no such end, so it
    // asks here at each page change.
    if (m_slide->state() != QAbstractAnimation::Running)
        _requestPictures();
    _updateAccessibleName();
    update();
    emit currentIndexChanged(index);
}

void HeroBannerPanel::_updateAccessibleName()
{
    if (m_addresses.size() > 1)
        setAccessibleName(QStringLiteral("Banner %1 of %2").arg(m_index + 1).arg(m_addresses.size()));
    else
        setAccessibleName(QStringLiteral("Banner"));
}

int HeroBannerPanel::heightForWidth(int width) const
{
    // A width of 400 gives 400 / (20 / 9) = 180.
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
    // Requests made while the panel is hidden return at once, so the first pictures are asked for
    // here.
    QWidget::showEvent(event);
    _requestPictures();
}

void HeroBannerPanel::_requestPictures()
{
    if (!isVisible() || size().isEmpty())
        return;
    // The slides that leave the neighbourhood let go of their pictures and of the decodes still waiting.
    const int first = std::max(0, m_index - nearSlides);
    // With no banners this is -1, so the loop below drops every entry and nothing is requested.
    const int last = std::min(int(m_addresses.size()) - 1, m_index + nearSlides);
    for (auto it = m_near.begin(); it != m_near.end();) {
        if (it.key() < first || it.key() > last)
            it = m_near.erase(it);
        else
            ++it;
    }
    // The shown slide first, then its neighbours.
    const QSize needed = size() * devicePixelRatioF();
    _requestPicture(m_index, needed);
    for (int i = first; i <= last; ++i) {
        if (i != m_index)
            _requestPicture(i, needed);
    }
}

void HeroBannerPanel::_requestPicture(int index, const QSize &needed)
{
    // A blank address gets no entry in m_near, so madeSlides() does not count it.
    if (index < 0 || index >= m_addresses.size() || m_addresses[index].isEmpty())
        return;
    Slide &slide = m_near[index];
    // A failure is not retried while the slide stays near. Once it leaves the neighbourhood its
    // entry is erased, and coming back starts a fresh request.
    if (slide.state == SlideState::failed)
        return;
    // Layouts resize in small steps; only a clearly larger box asks for a new decode.
    if (slide.requested.isValid() && needed.width() <= slide.requested.width() * 1.1
        && needed.height() <= slide.requested.height() * 1.1)
        return;
    // Recorded before the answer arrives, so repeated calls during loading return above. After a
    // request for 1000 x 450, a box of 1080 x 486 keeps it and one of 1200 x 540 makes a new one.
    slide.requested = needed;
    const QString &address = m_addresses[index];
    KitImageLoader &loader = KitImageLoader::instance();
    const QPixmap cached = loader.cached(address, needed);
    if (!cached.isNull()) {
        slide.pixmap = cached;
        slide.state = SlideState::loaded;
        return;
    }
    // The answer goes to this request: a slide dropped or asked again since leaves it unanswered.
    slide.request = std::make_shared<QObject>(this);
    // The callback gets a bare pointer only to compare it; a shared one would keep the request
    // alive after its slide is gone. The request is also a child of the panel, but m_near is
    // destroyed before QObject deletes its children, so it is deleted once.
    QObject *request = slide.request.get();
    loader.load(address, needed, request, [this, index, request](QPixmap pixmap) {
        // Looked up again by page, since entries can move or vanish before the answer comes.
        const auto target = m_near.find(index);
        if (target == m_near.end() || target->request.get() != request)
            return;
        if (pixmap.isNull()) {
            // Keep an earlier, smaller picture rather than dropping to the fallback.
            if (target->pixmap.isNull())
                target->state = SlideState::failed;
        } else {
            target->pixmap = pixmap;
            target->state = SlideState::loaded;
        }
        update();
    });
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
    // This fill is what a loading page shows, and what stays visible beside a picture of another
    // shape.
    painter.fillRect(box, QColor::fromRgba(DesktopColors::mutedFill));

    // Only the pages that overlap the box: the one shown, and its neighbour while it slides.
    const int firstPage = std::max(0, int(std::floor(m_position)));
    // At position 1.25 this covers pages 1 and 2; at rest on page 2 floor and ceil agree and one
    // page is drawn.
    const int lastPage = std::min(int(m_addresses.size()) - 1, int(std::ceil(m_position)));
    for (int i = firstPage; i <= lastPage; ++i) {
        // At position 1.25 page 1 is shifted by -0.25 of the width and page 2 by 0.75.
        const QRectF page = box.translated((i - m_position) * box.width(), 0);
        if (!page.intersects(box))
            continue;
        // A lookup that adds no entry. Pages passed on a long slide may have none and then show
        // the plain fill.
        const auto slide = m_near.constFind(i);
        // The blank address is tested first: having no entry, it would otherwise count as loading
        // for good.
        const SlideState state = m_addresses[i].isEmpty() ? SlideState::failed
            : slide == m_near.cend()                     ? SlideState::loading
                                                         : slide->state;
        if (state == SlideState::loaded) {
            // Fits the whole picture into the page, uncropped: 1600 x 900 in a 400 x 180 page
            // becomes 320 x 180, with 40 left free on each side.
            QSizeF shown = QSizeF(slide->pixmap.size()) / slide->pixmap.devicePixelRatio();
            shown.scale(page.size(), Qt::KeepAspectRatio);
            const QRectF target(page.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
            painter.drawPixmap(target, slide->pixmap, QRectF(slide->pixmap.rect()));
        } else if (state == SlideState::failed) {
            // A blank address, or a picture that did not load.
            BannerFallback::paint(painter, page);
        }
    }

    if (m_addresses.size() < 2)
        return;
    const QColor current = QColor::fromRgba(DesktopColors::accentYellow);
    const QColor other = DesktopColors::withOpacity(DesktopColors::white, 0.7);
    // All widths are needed before the first pill is drawn, because their total centres the row.
    QList<qreal> widths;
    qreal total = 0;
    for (int i = 0; i < m_addresses.size(); ++i) {
        // What one pill gains the other loses: at progress 0.5 both are 12.5 wide, and their sum
        // stays 25, so the row does not shift during the change.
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
        if (x + widths[i] < box.left() || x > box.right()) {
            x += widths[i] + pillMargin; // outside the box: nothing to draw
            continue;
        }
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
    if (event->button() != Qt::LeftButton || m_addresses.size() < 2) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Pressing during a slide holds the strip where it is, so a drag may start between two pages.
    m_slide->stop();
    m_dragging = true;
    m_dragStartX = event->position().x();
    m_dragStartPosition = m_position;
}

void HeroBannerPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || width() < 1)
        return;
    // Measured from the press, not from the last move, so errors do not add up. Dragging 100 to
    // the left at width 400 from page 1 gives 1.25.
    _setPosition(m_dragStartPosition - (event->position().x() - m_dragStartX) / width());
}

void HeroBannerPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // The release may lie further on than the last move event, so its own place counts.
    if (width() >= 1)
        _setPosition(m_dragStartPosition - (event->position().x() - m_dragStartX) / width());
    const qreal moved = m_position - m_dragStartPosition;
    const int from = int(std::lround(m_dragStartPosition));
    // From page 1, a drag to 1.2 still rounds to 1 but exceeds turnShare, so it turns to page 2; a
    // drag to 1.1 returns to page 1.
    int target = int(std::lround(m_position));
    if (target == from && std::abs(moved) > turnShare)
        target = from + (moved > 0 ? 1 : -1);
    // With 3 banners, a press at 1.6 dragged to 1.8 starts from rounded page 2 and would turn to
    // page 3, which does not exist.
    target = std::clamp(target, 0, int(m_addresses.size()) - 1);
    _animateTo(target, settleMs);
}

} // namespace DesktopDashboard
