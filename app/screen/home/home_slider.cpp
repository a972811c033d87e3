/*
 * Builds the home page's two swipeable strips, the banner slider and the review carousel, on one
 * pager. The pager holds a fractional position; drags and slides both feed it through setPosition,
 * which places the pages first and then signals the move. The banner slider turns page changes
 * into dots, a callback and the controller's page, while the carousel restyles its cards at each
 * position and steps by a timer that rests during a scroll. Pages can be handed over ready or made
 * near the view and dropped again. Sliders share the last measured banner ratio through file-level
 * state, so a new one starts with a likely shape.
 */
#include "app/screen/home/home_slider.h"

#include "app/screen/home/home_effects.h"
#include "app/screen/home/home_rules.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_avatar.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/home_scale.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/image_loader.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/paint.h"
#include "app/widget/kit/tap_area.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Outlives the slider that measured it: a slider built later starts from this ratio, which spares
// the page a jump in height when the same picture is measured again.
std::optional<double> g_lastRatio;
// Raised before each use, so a running measurement has a nonzero token and 0 in m_measuring can
// mean that no answer is awaited.
quint64 g_measureToken = 0;

// Width over height, used until a picture has been measured: a banner 360 wide is 200 high.
constexpr double kDefaultRatio = 1.8;
const QColor kAccentYellow = PhonePalette::gold;

// Rounds to the nearest pixel, halves away from zero: 10.5 gives 11 and -10.5 gives -11.
int px(double value)
{
    return int(std::lround(value));
}

// A banner page: the picture covering the page, a broken-image icon when it fails.
class BannerPage : public TapArea
{
public:
    BannerPage(const QString &image, std::function<void()> onTap, QWidget *parent = nullptr)
        : TapArea(std::move(onTap), parent)
    {
        setObjectName(QStringLiteral("homeBannerPage"));
        setAccessibleName(QStringLiteral("Banner"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_image = homeImage(image, new QWidget, HomeImageFit::cover);
        // Presses must land on the page itself: it is the tap area, and the pager's event filter
        // is installed on the page, not on this child.
        m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(m_image);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Children paint after their parent, so this ground and the icon lie beneath the picture.
        painter.fillRect(rect(), AppColor::surfaceMutedColor(this));
        if (m_image->state() == HomeImage::State::fallback || m_image->state() == HomeImage::State::empty)
            KitIcon(IconName::brokenImage).paint(painter, rect(), 34, AppColor::textMutedColor(this));
    }

private:
    HomeImage *m_image;
};

} // namespace

// ---- HomePagerDots ----

HomePagerDots::HomePagerDots(
    int count, int current, double s, QColor active, std::function<QColor(const QWidget *)> idle, QWidget *parent)
    : QWidget(parent)
    , m_s(s)
    , m_current(std::clamp(current, 0, std::max(0, count - 1)))
    , m_active(std::move(active))
    , m_idle(std::move(idle))
    , m_animation(new QVariantAnimation(this))
{
    // The dots lie over the banner pages; presses on them go through to the page, so a tap or drag
    // can start there too.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(px(6 * s));
    setObjectName(QStringLiteral("homePagerDots"));
    // A level is how far a dot is stretched: 0 is an idle circle, 1 the full-width pill of the
    // current page.
    for (int i = 0; i < count; ++i)
        m_levels.append(i == m_current ? 1.0 : 0.0);
    m_animation->setDuration(changeMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        // Each level moves in a straight line from its value at the start of the change to 1 for
        // the current dot or 0 for the others: from 0.4 towards 1, halfway gives 0.7. An index
        // missing from m_from counts as 0.
        for (int i = 0; i < m_levels.size(); ++i)
            m_levels[i] = m_from.value(i) + ((i == m_current ? 1.0 : 0.0) - m_from.value(i)) * t;
        update();
    });
}

void HomePagerDots::setCurrent(int index)
{
    // With no dots this clamps to 0, which is already m_current, so the call ends at the check
    // below.
    index = std::clamp(index, 0, std::max(0, int(m_levels.size()) - 1));
    if (index == m_current)
        return;
    // A change during a change starts from the widths shown now.
    m_current = index;
    m_from = m_levels;
    // start() does nothing on a running animation, so without this stop a second change would
    // carry on at the first one's progress instead of beginning at 0.
    m_animation->stop();
    m_animation->start();
}

double HomePagerDots::level(int index) const
{
    // An index outside the row gives 0 instead of failing.
    return m_levels.value(index);
}

bool HomePagerDots::animating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void HomePagerDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double h = 6 * m_s;
    const double gap = 5 * m_s;
    // The row is measured first so that it can be centred. At scale 1, three settled dots take 18
    // + 6 + 6 and two gaps of 5, 40 in all; in a widget 100 wide they start at 30. The levels add
    // up to 1 during a change as well, so the row does not shift.
    double total = gap * std::max<qsizetype>(0, m_levels.size() - 1);
    for (double level : std::as_const(m_levels))
        total += h + 12 * m_s * level;
    const QColor idle = m_idle(this);
    double x = (width() - total) / 2;
    for (double level : std::as_const(m_levels)) {
        const double w = h + 12 * m_s * level;
        if (x + w < 0 || x > width()) {
            // Outside the widget (a pager of thousands): nothing to draw.
            x += w + gap;
            continue;
        }
        // The colour follows the same level as the width, channel by channel with alpha, so a
        // half-stretched dot is halfway between idle and active.
        painter.setBrush(QColor::fromRgbF(idle.redF() + (m_active.redF() - idle.redF()) * level,
            idle.greenF() + (m_active.greenF() - idle.greenF()) * level,
            idle.blueF() + (m_active.blueF() - idle.blueF()) * level,
            idle.alphaF() + (m_active.alphaF() - idle.alphaF()) * level));
        painter.drawRoundedRect(QRectF(x, 0, w, h), h / 2, h / 2);
        x += w + gap;
    }
}

// ---- HomePageController ----

HomePageController::HomePageController(int initialPage, QObject *parent)
    : QObject(parent)
    , m_page(initialPage)
{ }

// Without an attached pager the request is dropped, not kept for a later one.
void HomePageController::animateToPage(int page, int ms)
{
    if (m_pager)
        m_pager->animateTo(page, ms, false);
}

// Keeps one pager at a time: attaching another redirects later animateToPage calls to it.
void HomePageController::_attach(HomePager *pager)
{
    m_pager = pager;
}

// ---- HomePager ----

HomePager::HomePager(const QList<QWidget *> &pages, double fraction, QWidget *parent)
    : QWidget(parent)
    , m_count(int(pages.size()))
    , m_fraction(fraction)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("homePager"));
    for (int i = 0; i < pages.size(); ++i) {
        QWidget *page = pages.at(i);
        page->setParent(this);
        // The pager reads drags from events sent to its pages, so a page without this filter could
        // not be swiped.
        page->installEventFilter(this);
        m_pages.emplace(i, page);
    }
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setPosition(v.toDouble()); });
    // Qt emits finished when an animation reaches its end, not when stop() cuts it short. A slide
    // interrupted by a drag therefore reports no end; the settling slide after the drag does.
    connect(m_animation, &QVariantAnimation::finished, this, [this] { emit scrollEnded(); });
}

// Starts with no pages; _place makes them from the count and maker set here as they come near the
// view.
HomePager::HomePager(int count, Make make, double fraction, QWidget *parent)
    : HomePager(QList<QWidget *>(), fraction, parent)
{
    m_count = std::max(0, count);
    m_make = std::move(make);
}

// Null for an index that has no page at the moment, which is normal for pages away from the view
// when a maker is used.
QWidget *HomePager::page(int index) const
{
    const auto it = m_pages.find(index);
    return it == m_pages.end() ? nullptr : it->second.data();
}

QList<int> HomePager::madeIndexes() const
{
    QList<int> indexes;
    for (const auto &[index, page] : m_pages) {
        if (page)
            indexes << index;
    }
    return indexes;
}

// A maker that returns null leaves no entry behind, so _place asks again for that index the next
// time it runs.
QWidget *HomePager::_make(int index)
{
    QWidget *page = m_make ? m_make(index) : nullptr;
    if (!page)
        return nullptr;
    page->setParent(this);
    page->installEventFilter(this);
    m_pages.emplace(index, page);
    return page;
}

// Slides from wherever the pager stands, even between two pages. The target is clamped: page 5 of
// a pager with 4 pages goes to index 3.
void HomePager::animateTo(int page, int ms, bool easeInOut)
{
    if (m_count <= 0)
        return;
    page = std::clamp(page, 0, count() - 1);
    m_animation->stop();
    m_animation->setStartValue(m_position);
    m_animation->setEndValue(double(page));
    m_animation->setDuration(ms);
    m_animation->setEasingCurve(easeInOut ? QEasingCurve::InOutCubic : QEasingCurve::InCubic);
    // Sent before the start, so listeners hear of the scroll before its first position and before
    // its end.
    emit scrollStarted(false);
    m_animation->start();
}

// Does not clamp the position itself: the drag and the slides pass values already kept within the
// pages.
void HomePager::setPosition(double position)
{
    m_position = position;
    // Pages are placed before the signals go out, so a listener that walks the made pages finds
    // the set for the new position.
    _place();
    const int rounded = std::clamp(int(std::lround(position)), 0, std::max(0, count() - 1));
    emit positionChanged(position);
    // pageChanged follows the nearest page, not the end of a slide: moving from 1.4 to 1.6 reports
    // page 2 while the pager is still under way.
    if (rounded != m_reported) {
        m_reported = rounded;
        emit pageChanged(rounded);
    }
}

void HomePager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _place();
}

void HomePager::_place()
{
    // The current page is centred and its neighbours fill the rest. With a width of 400 and a
    // fraction of 0.84, a page is 336 wide and starts at 32; at position 2, page 1 ends at 32 and
    // page 3 begins at 368, so both show at the edges.
    const double pageWidth = width() * m_fraction;
    const double start = (width() - pageWidth) / 2;
    const auto shows = [&](int i) {
        const double x = start + (i - m_position) * pageWidth;
        return x + pageWidth > 0 && x < width();
    };
    QList<int> fresh;
    if (m_make && pageWidth > 0) {
        // The pages in view and a neighbour either side are made; the others go.
        const int first = std::max(0, int(std::floor(m_position - start / pageWidth)) - 1);
        // With the same numbers at position 2, first is floor(1.90) - 1 = 0 and last is ceil(3.10)
        // + 1 = 5, cut to the last index.
        const int last = std::min(m_count - 1, int(std::ceil(m_position + (width() - start) / pageWidth)) + 1);
        for (auto it = m_pages.begin(); it != m_pages.end();) {
            if (it->first >= first && it->first <= last && it->second) {
                ++it;
                continue;
            }
            if (QWidget *gone = it->second) {
                // Hidden at once because the deletion waits for the event loop, and the entry is
                // erased now, so the page is no longer placed or listed meanwhile.
                gone->hide();
                // Later: a press inside the page may be what moved the pager.
                gone->deleteLater();
            }
            it = m_pages.erase(it);
        }
        // Runs after the clearing above, so an index whose page had died is free again and gets a
        // new one.
        for (int i = first; i <= last; ++i) {
            if (!m_pages.count(i) && _make(i))
                fresh << i;
        }
    }
    for (const auto &[i, page] : m_pages) {
        if (!page)
            continue;
        const double x = start + (i - m_position) * pageWidth;
        page->setGeometry(px(x), 0, px(pageWidth), height());
        page->setVisible(shows(i));
    }
    // Announced once all pages have their geometry and no loop over m_pages is running, since a
    // listener may move the pager and so change that map.
    for (int i : std::as_const(fresh))
        emit pageMade(i);
}

// Decides where a released drag comes to rest. More than 0.15 of a page carries on in the drag's
// direction: from 2, a release at 2.2 goes to 3 and one at 1.8 to 1, while 2.1 falls back to 2. A
// long drag counts from its release point, so 3.3 goes to 4.
void HomePager::_settle()
{
    const double delta = m_position - m_pressPosition;
    int target = int(std::lround(m_pressPosition));
    if (delta > 0.15)
        target = int(std::ceil(m_position));
    else if (delta < -0.15)
        target = int(std::floor(m_position));
    target = std::clamp(target, 0, std::max(0, count() - 1));
    m_animation->stop();
    m_animation->setStartValue(m_position);
    m_animation->setEndValue(double(target));
    m_animation->setDuration(250);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // No scrollStarted here: the drag has already sent it, and the end of this slide sends the
    // matching scrollEnded.
    m_animation->start();
}

bool HomePager::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressed = true;
            m_dragging = false;
            // Measured on the screen, because the page moves under the pointer during a drag and
            // its own coordinates would shift with it.
            m_pressX = mouse->globalPosition().x();
            m_pressPosition = m_position;
        }
        // The press is not consumed, so the page still gets it; whether it becomes a tap or a drag
        // is decided by the moves that follow.
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_pressed || count() < 2)
            break;
        const double dx = mouse->globalPosition().x() - m_pressX;
        // Up to 8 pixels of movement still counts as a press, so a slightly unsteady tap does not
        // turn into a drag.
        if (!m_dragging && std::abs(dx) > 8) {
            m_dragging = true;
            // A slide still running would keep setting the position against the pointer.
            m_animation->stop();
            emit scrollStarted(true);
        }
        if (m_dragging) {
            const double pageWidth = std::max(1.0, width() * m_fraction);
            // Dragging left moves forward: with pages 336 wide, a dx of -168 adds half a page. The
            // clamp stops the drag at the first and last page.
            setPosition(std::clamp(m_pressPosition - dx / pageWidth, 0.0, double(count() - 1)));
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        // The release that ends a drag is consumed, so the tap area under the pointer does not
        // receive it.
        if (m_dragging) {
            m_dragging = false;
            _settle();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- HomeBannerSlider ----

std::optional<double> HomeBannerSlider::lastMeasuredRatio()
{
    return g_lastRatio;
}

void HomeBannerSlider::_resetForTests()
{
    g_lastRatio.reset();
}

HomeBannerSlider::HomeBannerSlider(bool framed, const QStringList &images, HomePageController *controller,
    int currentIndex, std::function<void(int)> onPageChanged, std::function<void(int)> onTap, QWidget *parent)
    : QWidget(parent)
    , m_framed(framed)
    , m_images(images)
    , m_current(currentIndex)
    , m_ratio(g_lastRatio.value_or(kDefaultRatio))
{
    setObjectName(QStringLiteral("homeBannerSlider"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The height depends on the width through the ratio, so the layout has to ask heightForWidth
    // rather than use a fixed hint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const double s = HomeScale::of(this);
    // A banner's page is made as it comes into view: a home of thousands of banners makes a few.
    const auto makePage = [images, onTap](int i) -> QWidget * {
        return new BannerPage(images.at(i), [onTap, i] {
            if (onTap)
                onTap(i);
        });
    };
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("homeBannerFrame"));
    m_pager = new HomePager(int(images.size()), makePage, 1.0, m_frame);
    // Done before pageChanged is connected below, so setting the starting page does not call
    // onPageChanged.
    if (!images.isEmpty())
        m_pager->setPosition(std::clamp(currentIndex, 0, int(images.size()) - 1));
    auto *dots = images.size() >= 2 ? new HomePagerDots(int(images.size()), m_current, s, kAccentYellow,
                                          [](const QWidget *) { return QColor(255, 255, 255, 166); }, m_frame)
                                    : nullptr;
    m_dots = dots;
    connect(m_pager, &HomePager::pageChanged, this, [this, dots, onPageChanged](int page) {
        m_current = page;
        if (dots)
            dots->setCurrent(page);
        if (onPageChanged)
            onPageChanged(page);
    });
    if (controller) {
        // Animations asked of the controller now go to this pager. The controller is also the
        // context of the connection, which ends if the controller is destroyed first.
        controller->_attach(m_pager);
        connect(m_pager, &HomePager::pageChanged, controller, [controller](int page) { controller->_setPage(page); });
    }
    _measure();
}

HomeBannerSlider::~HomeBannerSlider()
{
    _stopListening();
}

// The framed slider has an inset at the left, right and top but none below, and resizeEvent must
// use the same sums. At scale 1, a width of 388 leaves 360 for the picture; at ratio 1.8 that is
// 200 high, 214 with the top inset.
int HomeBannerSlider::heightForWidth(int width) const
{
    const double s = HomeScale::of(this);
    const int inset = m_framed ? px(14 * s) : 0;
    return inset + px((width - 2 * inset) / m_ratio);
}

QSize HomeBannerSlider::sizeHint() const
{
    const int w = window() ? window()->width() : 375;
    return QSize(w, heightForWidth(w));
}

void HomeBannerSlider::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const double s = HomeScale::of(this);
    const int inset = m_framed ? px(14 * s) : 0;
    const QRect box(inset, inset, width() - 2 * inset, height() - inset);
    m_frame->setGeometry(box);
    m_pager->setGeometry(m_frame->rect());
    if (m_dots) {
        m_dots->setGeometry(0, box.height() - px(8 * s) - m_dots->height(), box.width(), m_dots->height());
        m_dots->raise();
    }
    if (m_framed) {
        QPainterPath path;
        path.addRoundedRect(QRectF(m_frame->rect()), 16 * s, 16 * s);
        // Child pages paint over whatever their parent draws, so rounded painting alone would
        // leave square corners; the mask cuts the children too.
        m_frame->setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        m_frame->clearMask();
    }
}

void HomeBannerSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ground and shadow are painted by the slider, not by the frame, whose mask would cut away
    // a shadow outside its rounded box.
    const QRectF box = m_frame->geometry();
    if (m_framed) {
        const double s = HomeScale::of(this);
        KitDecoration look;
        look.fill = AppColor::surfaceMutedColor(this);
        look.radius = 16 * s;
        look.shadow = learnCard(this, 16 * s).shadow;
        kitPaintDecoration(painter, box, look, true);
    } else {
        painter.fillRect(box, AppColor::surfaceMutedColor(this));
    }
}

// Measures the first picture only and uses its ratio for the whole slider, so the height stays the
// same from page to page.
void HomeBannerSlider::_measure()
{
    _stopListening();
    if (m_images.isEmpty() || !HomeRules::measuresBanner(m_images.first()))
        return;
    const quint64 token = ++g_measureToken;
    m_measuring = token;
    QPointer<HomeBannerSlider> self(this);
    KitImageLoader::instance().load(m_images.first().trimmed(), QSize(2048, 2048), this, [self, token](QPixmap pixmap) {
        // The answer may come after the slider is gone or has stopped waiting; the pointer covers
        // the first case and the token the second.
        if (!self || self->m_measuring != token)
            return;
        self->m_measuring = 0;
        // Without a usable ratio the slider keeps the shape it has, and the shared one stays
        // untouched.
        const std::optional<double> ratio = HomeRules::bannerRatio(pixmap.width(), pixmap.height());
        if (!ratio)
            return;
        g_lastRatio = ratio;
        // Differences up to 0.01 are not worth a new layout. From 1.8 to 1.9, a picture 360 wide
        // goes from 200 to 189 high, and updateGeometry makes the layout ask again.
        if (std::abs(*ratio - self->m_ratio) > 0.01) {
            self->m_ratio = *ratio;
            self->updateGeometry();
        }
    });
}

// Does not cancel the load; it makes the token comparison fail, so a late answer is ignored.
void HomeBannerSlider::_stopListening()
{
    m_measuring = 0;
}

// ---- HomeReviewCard ----

QString HomeReviewCard::initialOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("S") : trimmed.left(1).toUpper();
}

QString HomeReviewCard::nameOrDefault(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("Student") : name;
}

QString HomeReviewCard::reviewOrDefault(const QString &review)
{
    return review.isEmpty() ? QStringLiteral("Shared a positive learning experience with Kestovar.") : review;
}

// Clamped while still 64 bits wide, so a huge rating becomes 5 instead of wrapping when narrowed
// to int.
int HomeReviewCard::starsOf(qint64 rating)
{
    return int(std::clamp<qint64>(rating, 0, 5));
}

namespace {

// The round photo of a reviewer, or the initial on a tinted disc.
PhoneAvatar *reviewerAvatar(const QString &photoUrl, const QString &initial, int side)
{
    auto *avatar = new PhoneAvatar(side, [side](const QWidget *self) {
        const bool dark = AppColor::isDark(self);
        PhoneAvatar::Look look;
        look.ground = dark ? PhonePalette::indigoNight : PhonePalette::brandTint;
        look.groundUnderPhoto = true;
        look.ink = dark ? PhonePalette::brandLight : LearnColors::navyAction;
        look.font = homeFont(700, Qt::black, side * 0.42).font();
        return look;
    });
    avatar->setLetters(initial);
    avatar->setPhoto(photoUrl.trimmed());
    return avatar;
}

class Stars : public QWidget
{
public:
    Stars(int filled, int side, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_filled(filled)
    {
        // Five square cells in a row: a side of 14 gives 70 by 14, and paintEvent reads the side
        // back from the height.
        setFixedSize(side * 5, side);
        setObjectName(QStringLiteral("homeReviewStars"));
        setAccessibleName(QString::number(filled) + QStringLiteral(" of 5 stars"));
    }
    int filled() const { return m_filled; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int side = height();
        for (int i = 0; i < 5; ++i)
            KitIcon(IconName::star, true)
                .paint(painter, QRectF(i * side, 0, side, side), side,
                    i < m_filled ? PhonePalette::amber : AppColor::borderColor(this));
    }

private:
    int m_filled;
};

} // namespace

HomeReviewCard::HomeReviewCard(const QString &name, const QString &photoUrl, const QString &review, int rating,
    const QString &verifiedLabel, const QString &courseTitle, bool inCarousel, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homeReviewCard"));
    const double s = HomeScale::of(this);
    // In the carousel the pager sets the width. Elsewhere the card has a fixed one, which the
    // scale may shrink but not enlarge: from 262, a scale of 0.9 gives 236 and 1.2 leaves 262.
    // Without a parent there is no window to measure, so the narrow base is used.
    if (!inCarousel) {
        const QWidget *window = parent ? parent->window() : nullptr;
        const double base = window && window->width() >= 600 ? 300 : 262;
        setFixedWidth(px(base * (s < 1 ? s : 1)));
    }
    setAccessibleName(nameOrDefault(name));
    auto *column = new QVBoxLayout(this);
    const int pad = px(12 * s);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(px(6 * s));
    auto *head = new QHBoxLayout;
    head->setSpacing(px(10 * s));
    head->addWidget(reviewerAvatar(photoUrl, initialOf(name), px(38 * s)));
    auto *who = new QVBoxLayout;
    who->setSpacing(0);
    who->addWidget(new KitLabel(nameOrDefault(name), homeFont(700, AppColor::textPrimaryColor(this), 13.5 * s)));
    if (!verifiedLabel.isEmpty())
        who->addWidget(new KitLabel(verifiedLabel, homeFont(600, PhonePalette::success, 11 * s)));
    head->addLayout(who, 1);
    column->addLayout(head);
    // Up to three lines: the label takes the height its lines need at the card's width.
    auto *quote = kitLabel(QStringLiteral("“") + reviewOrDefault(review) + QStringLiteral("”"),
        homeFont(500, AppColor::textSecondaryColor(this), 12 * s, 1.35), 3);
    quote->setObjectName(QStringLiteral("homeReviewText"));
    column->addWidget(quote);
    // Takes up spare height, so the stars stay at the bottom when the card is taller than its
    // text.
    column->addStretch(1);
    auto *foot = new QHBoxLayout;
    foot->setSpacing(px(8 * s));
    foot->addWidget(new Stars(starsOf(rating), px(14 * s)));
    if (!courseTitle.isEmpty()) {
        auto *chip = new KitPill(courseTitle, homeFont(600, LearnColors::navyAction, 10.5 * s),
            AppColor::isDark(this) ? PhonePalette::brandTintDark : PhonePalette::brandTint, 8 * s);
        chip->setPadding(7 * s, 2 * s);
        // The title's own width is ignored, so a long course name cannot widen the card; the chip
        // takes what the stars leave.
        chip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        foot->addWidget(chip, 1);
    } else {
        foot->addStretch(1);
    }
    column->addLayout(foot);
}

void HomeReviewCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    KitDecoration look;
    look.fill = AppColor::surfaceColor(this);
    look.radius = 16 * HomeScale::of(this);
    look.borderColor = AppColor::borderColor(this);
    look.borderWidth = 1;
    // The half-pixel inset centres the 1-pixel border on whole pixels and keeps it inside the
    // widget.
    kitPaintDecoration(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look, false);
}

// ---- HomeReviewCarousel ----

namespace {

// Each page holds its card with 5 of space on each side; the card fades and shrinks with distance.
QWidget *reviewPage(HomeReviewCard *card, double s)
{
    auto *page = new QWidget;
    auto *holder = new QHBoxLayout(page);
    holder->setContentsMargins(px(5 * s), 0, px(5 * s), 0);
    // The card must stay the first item of the page's layout: _restyle finds it there. The card
    // owns its effect, so both go when the page is deleted.
    holder->addWidget(card);
    card->setGraphicsEffect(new HomeScaleFadeEffect(card));
    return page;
}

} // namespace

HomeReviewCarousel::HomeReviewCarousel(const QList<HomeReviewCard *> &cards, int height, int intervalMs, QWidget *parent)
    : QWidget(parent)
    , m_count(int(cards.size()))
{
    const double s = HomeScale::of(this);
    QList<QWidget *> pages;
    for (HomeReviewCard *card : cards)
        pages.append(reviewPage(card, s));
    m_timer.setInterval(intervalMs);
    // Pages take 0.84 of the width, which leaves 0.08 on each side for the edges of the
    // neighbours.
    _build(new HomePager(pages, 0.84), height);
}

HomeReviewCarousel::HomeReviewCarousel(
    int count, std::function<HomeReviewCard *(int index)> makeCard, int height, int intervalMs, QWidget *parent)
    : QWidget(parent)
    , m_count(std::max(0, count))
{
    // The maker is kept by the pager and called long after this constructor, so it checks that the
    // carousel still exists before using it.
    QPointer<HomeReviewCarousel> self(this);
    auto makePage = [self, makeCard = std::move(makeCard)](int index) -> QWidget * {
        HomeReviewCard *card = self && makeCard ? makeCard(index) : nullptr;
        return card ? reviewPage(card, HomeScale::of(self)) : nullptr;
    };
    m_timer.setInterval(intervalMs);
    _build(new HomePager(m_count, std::move(makePage), 0.84), height);
}

void HomeReviewCarousel::_build(HomePager *pager, int height)
{
    setObjectName(QStringLiteral("homeReviewCarousel"));
    const double s = HomeScale::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(px(8 * s));
    m_pager = pager;
    m_pager->setFixedHeight(px(height * s));
    column->addWidget(m_pager);
    if (m_count >= 2) {
        m_dots = new HomePagerDots(
            m_count, 0, s, LearnColors::navy, [](const QWidget *w) { return AppColor::borderColor(w); });
        column->addWidget(m_dots);
    }
    connect(m_pager, &HomePager::positionChanged, this, [this] { _restyle(); });
    // A card made as it comes into view takes the look of its distance at once.
    connect(m_pager, &HomePager::pageMade, this, [this] { _restyle(); });
    // The next step is counted from the end of a slide: a tick in mid-slide (a busy window can stretch
    // one past the interval) would send the card back where it came from.
    connect(m_pager, &HomePager::scrollStarted, this, [this] { m_timer.stop(); });
    connect(m_pager, &HomePager::scrollEnded, this, [this] { _start(); });
    connect(&m_timer, &QTimer::timeout, this, [this] { _tick(); });
    _restyle();
    _start();
}

void HomeReviewCarousel::_restyle()
{
    const double position = m_pager->position();
    for (int i : m_pager->madeIndexes()) {
        const double d = std::min(1.0, std::abs(position - i));
        // madeIndexes lists live pages only, so page(i) is not null here; the layout and the card
        // are still checked.
        QLayoutItem *held = m_pager->page(i)->layout() ? m_pager->page(i)->layout()->itemAt(0) : nullptr;
        QWidget *card = held ? held->widget() : nullptr;
        if (auto *effect = card ? qobject_cast<HomeScaleFadeEffect *>(card->graphicsEffect()) : nullptr) {
            // The centred card is at full opacity and size; one page away or more it is at 0.55
            // and 0.92. Halfway through a slide both cards stand at 0.775 and 0.96.
            effect->setOpacity(1 - 0.45 * d);
            effect->setScale(1 - 0.08 * d);
        }
    }
    // Runs at each step of a scroll, but setCurrent returns early while the nearest page is the
    // same, so the dots animate once per change.
    if (m_dots)
        m_dots->setCurrent(std::clamp(int(std::lround(position)), 0, m_count - 1));
}

// A lone card has nowhere to go, so the timer never starts for it. Stopping first gives the next
// step a full interval.
void HomeReviewCarousel::_start()
{
    m_timer.stop();
    if (m_count >= 2)
        m_timer.start();
}

void HomeReviewCarousel::_tick()
{
    // A tick neither pulls the card from under a finger nor moves a carousel that is out of sight.
    if (m_pager->dragging() || !m_pager->isVisible())
        return;
    // Wraps at the end: with 5 cards, position 4 leads to (4 + 1) % 5 = 0, and the pager slides
    // back across the others. The count is at least 2 here, since the timer does not start below
    // that.
    const int next = (int(std::lround(m_pager->position())) + 1) % m_count;
    m_pager->animateTo(next, 520, true);
}
