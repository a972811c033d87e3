#pragma once

#include "app/models/home/home_model.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <memory>

class ClockTimer;
class QPainter;
class QVariantAnimation;

namespace DesktopDashboard {

// What a banner without a picture shows: the yellow campaign glyph, centred.
class BannerFallback
{
public:
    static constexpr qreal iconSize = 46;
    static void paint(QPainter &painter, const QRectF &box);
};

// The banner carousel: one banner per full-width page, 20 : 9, sliding on by itself every 5 s when
// there are two or more. It outlives the page's rebuilds, so its page and timer carry on. Only the
// slides next to the shown one are made and hold a picture, however many banners there are.
class HeroBannerPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int slideIntervalMs = 5000;
    static constexpr int slideDurationMs = 350;
    static constexpr int indicatorDurationMs = 180;
    static constexpr qreal aspect = 20.0 / 9.0;

    explicit HeroBannerPanel(const QList<Banner> &banners, QWidget *parent = nullptr);

    // New banners from a rebuild: a different count starts over at page 0 with a fresh timer.
    void setBanners(const QList<Banner> &banners);
    int bannerCount() const { return int(m_addresses.size()); }

    int currentIndex() const { return m_index; }
    // Where the strip stands, in pages (fractional while it slides).
    qreal pagePosition() const { return m_position; }
    // The running slide timer (none with fewer than two banners).
    ClockTimer *slideTimer() const { return m_timer; }
    // How often the slide timer was (re)started, for tests of the rebuild rule.
    int timerStarts() const { return m_timerStarts; }
    // Whether banner i shows its picture (false while loading, for a blank address or a failure).
    bool showsPicture(int index) const;
    // The slides made now (the shown one and its neighbours).
    int madeSlides() const { return int(m_near.size()); }
    // How many slides stand on each side of the shown one with their picture asked for.
    static constexpr int nearSlides = 1;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

signals:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum class SlideState { loading, loaded, failed };
    // A slide near the shown one: its picture, asked for on behalf of request, which goes with it
    // (and with it, the picture's place in the loader's queue).
    struct Slide {
        SlideState state = SlideState::loading;
        QPixmap pixmap;
        QSize requested;
        std::shared_ptr<QObject> request;
    };

    void _startAutoSlide();
    void _tick();
    void _animateTo(int page, int durationMs);
    void _setPosition(qreal position);
    void _setIndex(int index);
    void _requestPictures();
    void _requestPicture(int index, const QSize &needed);
    void _updateAccessibleName();
    static QString _addressOf(const Banner &banner);

    // Each banner's picture address (trimmed; blank for none); slides are made only near the shown one.
    QStringList m_addresses;
    QHash<int, Slide> m_near;
    int m_index = 0;
    qreal m_position = 0;
    ClockTimer *m_timer = nullptr;
    int m_timerStarts = 0;
    QVariantAnimation *m_slide = nullptr;
    // Indicator change: the pill that was current grows narrow as the new one grows wide.
    QVariantAnimation *m_indicator = nullptr;
    int m_previousIndex = 0;
    qreal m_indicatorProgress = 1;
    // Dragging by hand.
    bool m_dragging = false;
    qreal m_dragStartX = 0;
    qreal m_dragStartPosition = 0;
};

} // namespace DesktopDashboard
