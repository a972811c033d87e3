/*
 * Draws a one-line strip and slides text wider than its viewport to its end, then starts again
 * from the left. shownText() picks the messages, and measuring, the accessible name and painting
 * all read from it. The first show starts a single coroutine loop, which records each pass in
 * m_scroll; scrollOffset() works out the position from that and the clock, and paintEvent() draws
 * there. Fetched messages arrive separately and go through _rebuild(), as do changed parameters.
 */
#include "course_update_marquee.h"

#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_icon.h"
#include "platform/async/clock.h"
#include "platform/async/timeout.h"
#include "platform/display/screen_scale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace {

// One hook shared by all strips; replacing it affects only loads that start later.
CourseUpdateMarquee::Loader &loader()
{
    // None until the app installs the backend's course updates at start-up (or a test another source).
    static CourseUpdateMarquee::Loader instance;
    return instance;
}

constexpr std::chrono::milliseconds startPause { 700 };
// While the text fits, the loop looks again at this interval, so a longer text or a narrower strip
// starts moving without a signal.
constexpr std::chrono::milliseconds fitsRecheck { 2000 };
constexpr std::chrono::milliseconds endPause { 1000 };
// Repaints while the text moves, about one per frame.
constexpr std::chrono::milliseconds frame { 16 };

double sw(double value)
{
    return ScreenScale::instance().w(value);
}

double sh(double value)
{
    return ScreenScale::instance().h(value);
}

double ssp(double value)
{
    return ScreenScale::instance().sp(value);
}

} // namespace

void CourseUpdateMarquee::setLoader(Loader hook)
{
    loader() = std::move(hook);
}

CourseUpdateMarquee::CourseUpdateMarquee(
    const QStringList &messages, const QString &screenType, int packageId, QWidget *parent)
    : QWidget(parent)
    , m_messages(messages)
    , m_screenType(screenType)
    , m_packageId(packageId)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_frames.setInterval(frame);
    // The timer only asks for repaints; it does not advance the offset.
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    _rebuild();
    _loadRemoteMessages();
}

QString CourseUpdateMarquee::joinMessages(const QStringList &messages)
{
    QStringList kept;
    for (const QString &message : messages) {
        const QString trimmed = message.trimmed();
        if (!trimmed.isEmpty())
            kept << trimmed;
    }
    return kept.join(QLatin1String(separator));
}

int CourseUpdateMarquee::scrollDurationMs(double maxOffset)
{
    // 45 ms per pixel: 200 px take 9000 ms, 100 px would take 4500 and are raised to 5500, and
    // anything from 400 px on takes 18000, so longer texts move faster.
    return int(std::lround(std::clamp(maxOffset * 45.0, 5500.0, 18000.0)));
}

QString CourseUpdateMarquee::shownText() const
{
    // Fetched messages replace the given ones as a whole; the two lists are not mixed.
    if (!m_remote.isEmpty())
        return joinMessages(m_remote);
    return joinMessages(m_messages);
}

void CourseUpdateMarquee::setParameters(const QStringList &messages, const QString &screenType, int packageId)
{
    // Compared before the fields are overwritten. New messages alone cause no fetch and leave
    // fetched ones on show.
    const bool reload = screenType != m_screenType || packageId != m_packageId;
    m_messages = messages;
    m_screenType = screenType;
    m_packageId = packageId;
    if (reload) {
        // The old screen's messages must not stay up while the new answer is awaited.
        m_remote.clear();
        _loadRemoteMessages();
    }
    _rebuild();
    _scheduleLoop();
}

QCoro::Task<> CourseUpdateMarquee::_loadRemoteMessages()
{
    const QString screenType = m_screenType.trimmed();
    if (screenType.isEmpty() || !loader())
        co_return;
    // A later parameter change makes this answer stale.
    const int generation = ++m_loadGeneration;
    QPointer<CourseUpdateMarquee> self(this);
    // A copy: the hook may be replaced while this request runs.
    const Loader fetch = loader();
    QStringList messages;
    try {
        auto fetchTask = fetch(m_packageId, screenType);
        messages = co_await std::move(fetchTask);
    } catch (...) {
        // The given messages stay; nothing is reported.
        co_return;
    }
    // An answer counts only if no newer load has raised the counter: the first load holds 1, a
    // second makes it 2, and the first is dropped even if it arrives last. An empty list leaves
    // the current text alone.
    if (!self || self->m_loadGeneration != generation || messages.isEmpty())
        co_return;
    self->m_remote = messages;
    self->_rebuild();
}

void CourseUpdateMarquee::_rebuild()
{
    const bool empty = shownText().isEmpty();
    setAccessibleName(shownText());
    // Without text the strip takes no space at all.
    setFixedHeight(empty ? 0 : int(std::lround(sh(38))));
    // A shorter text pulls the resting offset back to its new end. maxScrollOffset() may be -1,
    // and the inner max keeps the upper bound from falling below the lower, which std::clamp
    // requires.
    m_offset = std::clamp(m_offset, 0.0, std::max(0.0, maxScrollOffset()));
    updateGeometry();
    update();
}

void CourseUpdateMarquee::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once is enough: the loop goes on through hiding and showing until the strip is deleted.
    if (!m_firstFrameScheduled) {
        m_firstFrameScheduled = true;
        _scheduleLoop();
    }
}

void CourseUpdateMarquee::_scheduleLoop()
{
    // After the next frame: the event loop's next turn.
    QPointer<CourseUpdateMarquee> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->_startLoop();
    });
}

// Runs for the strip's whole life: pause, slide, rest at the end, jump back. m_loopRunning is not
// cleared again, so later calls return at once; two loops would overwrite each other's m_scroll.
// The strip can be deleted during any wait, so self is tested after each one before a member is
// touched.
QCoro::Task<> CourseUpdateMarquee::_startLoop()
{
    if (m_loopRunning)
        co_return;
    m_loopRunning = true;
    QPointer<CourseUpdateMarquee> self(this);
    auto delayTask = delay(startPause);
    co_await std::move(delayTask);
    while (self) {
        const double end = self->maxScrollOffset();
        // Zero means the text fits, -1 that the strip is hidden or has no size; both wait and
        // measure again.
        if (end <= 0) {
            auto delayTask = delay(fitsRecheck);
            co_await std::move(delayTask);
            continue;
        }
        const int duration = scrollDurationMs(end);
        self->m_lastDuration = duration;
        // The offset is read off the app clock (scrollOffset()); frames only repaint, so a clock
        // that jumps moves the text as far in one step.
        self->m_scroll = Scroll { self->m_offset, end, Clock::instance().monotonicMs(), duration };
        self->m_frames.start();
        auto scrollTask = delay(std::chrono::milliseconds(duration));
        co_await std::move(scrollTask);
        if (!self)
            co_return;
        self->m_frames.stop();
        // Without a pass scrollOffset() returns m_offset, so that must take the end value here, or
        // the text would jump back to the start before the closing pause.
        self->m_scroll.reset();
        self->m_offset = end;
        self->update();
        auto pauseTask = delay(endPause);
        co_await std::move(pauseTask);
        if (!self)
            co_return;
        self->m_offset = 0;
        self->update();
        auto delayTask3 = delay(startPause);
        co_await std::move(delayTask3);
    }
}

// Linear between the two ends: 4500 ms into a 9000 ms pass from 0 to 200 gives 100. The clamp
// holds the text at its end if the clock passes the duration before the loop resumes.
double CourseUpdateMarquee::scrollOffset() const
{
    if (!m_scroll)
        return m_offset;
    const double t = std::clamp(
        double(Clock::instance().monotonicMs() - m_scroll->startedMs) / std::max(1, m_scroll->durationMs), 0.0, 1.0);
    return m_scroll->from + (m_scroll->to - m_scroll->from) * t;
}

QFont CourseUpdateMarquee::_font() const
{
    QFont font;
    font.setFamilies({ QStringLiteral("Poppins"), QStringLiteral("Noto Sans Tamil") });
    font.setWeight(QFont::Medium);
    // Qt does not accept a pixel size of zero or less, hence the floor of 1.
    font.setPixelSize(std::max(1, int(std::lround(ssp(11)))));
    return font;
}

QRectF CourseUpdateMarquee::_viewport() const
{
    // Left padding, icon and gap, matching the icon rectangle in paintEvent(). At scale 1 this is
    // 37, which leaves 326 of a 375 wide strip for text.
    const double left = sw(12) + ssp(17) + sw(8);
    return QRectF(left, 0, std::max(0.0, width() - left - sw(12)), height());
}

double CourseUpdateMarquee::textWidth() const
{
    return QFontMetricsF(_font()).horizontalAdvance(shownText());
}

double CourseUpdateMarquee::viewportWidth() const
{
    return _viewport().width();
}

double CourseUpdateMarquee::maxScrollOffset() const
{
    if (height() <= 0 || width() <= 0 || !isVisible())
        return -1;
    return std::max(0.0, textWidth() - viewportWidth());
}

QSize CourseUpdateMarquee::sizeHint() const
{
    return QSize(int(std::lround(sw(375))), shownText().isEmpty() ? 0 : int(std::lround(sh(38))));
}

QSize CourseUpdateMarquee::minimumSizeHint() const
{
    // No minimum width: a long text scrolls and must not force the layout wider.
    return QSize(0, sizeHint().height());
}

void CourseUpdateMarquee::paintEvent(QPaintEvent *)
{
    const QString text = shownText();
    if (text.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Phone-theme colours: the strip follows the app's light or dark record.
    const bool dark = AppColor::isDark(this);
    QColor background = PhonePalette::brand;
    // In dark mode the translucent brand colour lets the ground show through; the light colour is
    // opaque.
    if (dark)
        background.setAlphaF(0.22f);
    else
        background = QColor::fromRgba(0xFFEEF2FF);
    const QColor border = AppColor::borderColor(this);
    const QColor textColor = AppColor::textPrimaryColor(this);
    painter.fillRect(rect(), background);
    painter.fillRect(QRectF(0, 0, width(), 1), border);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), border);

    // The megaphone glyph.
    const double iconSize = ssp(17);
    const QRectF icon(sw(12), (height() - iconSize) / 2, iconSize, iconSize);
    KitIcon(IconName::campaign).paint(painter, icon, iconSize, PhonePalette::brand);

    const QRectF viewport = _viewport();
    // Set after the icon is drawn; it keeps the sliding text off the icon and the right padding.
    painter.setClipRect(viewport);
    painter.setFont(_font());
    painter.setPen(textColor);
    // The whole text is drawn shifted left by the offset: with the viewport at 37 and an offset of
    // 100 it starts at -63. The 2 extra pixels keep rounding from cutting its last letter.
    painter.drawText(QRectF(viewport.left() - scrollOffset(), 0, textWidth() + 2, height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}
