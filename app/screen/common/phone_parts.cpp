/*
 * Supplies shared behaviour for phone widgets: two event-filter watchers, scaling and layout
 * helpers, and classes for tappable cards, segment selectors and painted icons. A watcher is a
 * child of the widget it watches, remembers the scale or theme last built for, and acts only when
 * a later event finds a different one. In the selector a mouse release or a tab press only calls
 * the owner's callback; the highlight moves when setSelectedIndex is called, which restarts the
 * fade that emphasis reports to the painting subclass.
 */
#include "app/screen/common/phone_parts.h"

#include "app/theme/app_color.h"
#include "app/theme/home_scale.h"
#include "app/widget/kit/paint.h"
#include "app/widget/plain_accessibility.h"
#include "app/widget/pressable_accessibility.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVariantAnimation>

#include <cmath>

namespace PhoneParts {

namespace {

class ScaleWatch : public QObject
{
public:
    ScaleWatch(QWidget *page, std::function<double()> current, std::function<void()> rebuild)
        : QObject(page)
        , m_current(std::move(current))
        , m_rebuild(std::move(rebuild))
        , m_built(m_current())
    {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The check waits for the event loop, so several resizes in one turn queue a single timer
        // and only the final size is compared.
        if (event->type() == QEvent::Resize && !m_pending) {
            m_pending = true;
            QPointer<ScaleWatch> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self)
                    self->_check();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void _check()
    {
        m_pending = false;
        const double now = m_current();
        if (qFuzzyCompare(now, m_built))
            return;
        // Stored before the rebuild, as m_pending is cleared before it: a rebuild that resizes the
        // page queues one more check, which then compares against the new scale.
        m_built = now;
        m_rebuild();
    }

    std::function<double()> m_current;
    std::function<void()> m_rebuild;
    // Must stay declared after m_current: members are initialised in declaration order, and the
    // constructor fills this one by calling m_current.
    double m_built;
    bool m_pending = false;
};

class ThemeWatch : public QObject
{
public:
    ThemeWatch(QWidget *widget, std::function<QString()> sheet)
        : QObject(widget)
        , m_widget(widget)
        , m_sheet(std::move(sheet))
        , m_dark(AppColor::isDark())
    {
        widget->setStyleSheet(m_sheet());
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A theme switch restyles the root, which reaches every part; the sheet set here comes back as
        // a style change too, but then the theme is the one it was made for.
        if (watched == m_widget && (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
            && m_dark != AppColor::isDark()) {
            // Recorded before the sheet is set, because setStyleSheet sends a StyleChange back
            // into this filter while it still runs; with the old value the test would pass again
            // and recurse.
            m_dark = AppColor::isDark();
            m_widget->setStyleSheet(m_sheet());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_widget;
    std::function<QString()> m_sheet;
    bool m_dark;
};

} // namespace

void themedStyleSheet(QWidget *widget, std::function<QString()> sheet)
{
    // The widget owns the watcher as its QObject parent, so no pointer is kept.
    new ThemeWatch(widget, std::move(sheet));
}

void rebuildOnScaleChange(QWidget *page, std::function<double()> current, std::function<void()> rebuild)
{
    new ScaleWatch(page, std::move(current), std::move(rebuild));
}

double scale()
{
    return HomeScale::of(static_cast<const QWidget *>(nullptr));
}

int scaled(double value)
{
    // Rounds to the nearest pixel, halves away from zero: 10 at a scale of 1.25 is 12.5 and gives
    // 13, where the cast alone would give 12.
    return int(std::round(value * scale()));
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

void swapWidget(QBoxLayout *layout, QWidget *current, QWidget *fresh, int index, int stretch)
{
    if (current && layout->indexOf(current) >= 0) {
        // replaceWidget hands back the old layout item, which the caller must delete; that frees
        // the item and not the widget. The index and stretch arguments play no part on this path.
        delete layout->replaceWidget(current, fresh);
        current->hide();
        current->deleteLater();
        return;
    }
    // Also reached when current is not directly in this layout; current is then left untouched. An
    // index of -1 appends.
    layout->insertWidget(index, fresh, stretch);
}

QScrollArea *chipStrip(QWidget *strip)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    strip->setAutoFillBackground(false);
    scroll->setWidget(strip);
    // The app's style sheet fills scroll areas; a strip sits on the colour of what holds it.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget "
                                         "{ background: transparent; }"));
    return scroll;
}

} // namespace PhoneParts

PhoneTapCard::PhoneTapCard(std::function<void()> onTap, QWidget *parent)
    : TapArea(std::move(onTap), parent)
    , m_ripple(new KitRipple(this))
{
    if (!reacts())
        setCursor(Qt::ArrowCursor);
}

void PhoneTapCard::mousePressEvent(QMouseEvent *event)
{
    if (reacts() && event->button() == Qt::LeftButton)
        m_ripple->press(event->position());
}

void PhoneTapCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The ripple ends first, because the base call may run the tap action and nothing of the card
    // should be needed after it.
    m_ripple->release();
    TapArea::mouseReleaseEvent(event);
}

PhoneSegmentSelector::PhoneSegmentSelector(
    const QStringList &labels, int selected, std::function<void(int)> onSelect, int fadeMs, QWidget *parent)
    : QWidget(parent)
    , m_labels(labels)
    , m_selected(selected)
    , m_onSelect(std::move(onSelect))
    , m_animation(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // A reader presses the tabs inside; the strip only holds them (the hand is theirs: they let the mouse through).
    presentAs(this, QAccessible::PageTabList);
    setAccessibleName(labels.join(QStringLiteral(", ")));
    // The tabs get no geometry here: segmentRect is pure virtual and cannot be called from this
    // constructor, so resizeEvent places them.
    m_tabs = makePressableTabs(this, labels, selected, [this](int index) {
        if (m_onSelect)
            m_onSelect(index);
    });
    m_animation->setDuration(fadeMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        update();
    });
}

void PhoneSegmentSelector::setSelectedIndex(int index)
{
    if (index == m_selected)
        return;
    // Only one outgoing label is remembered. Going from 0 to 1 and then to 2 in mid-fade makes 1
    // the previous label, fading from full, while 0 drops to no emphasis at once.
    m_previous = m_selected;
    m_selected = index;
    for (int i = 0; i < m_tabs.size(); ++i)
        setPressableSelected(m_tabs[i], i == index);
    m_progress = 0;
    m_animation->stop();
    m_animation->start();
}

// At a progress of 0.25 the selected label answers 0.25, the previous one 0.75 and the others 0.
// Before the first change m_progress is 1, so the initial selection shows in full.
qreal PhoneSegmentSelector::emphasis(int index) const
{
    if (index == m_selected)
        return m_progress;
    return index == m_previous ? 1 - m_progress : 0;
}

void PhoneSegmentSelector::mouseReleaseEvent(QMouseEvent *event)
{
    for (int i = 0; i < m_labels.size(); ++i) {
        if (segmentRect(i).contains(event->position())) {
            if (m_onSelect)
                m_onSelect(i);
            return;
        }
    }
}

void PhoneSegmentSelector::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (int i = 0; i < m_tabs.size(); ++i)
        m_tabs[i]->setGeometry(segmentRect(i).toAlignedRect());
}

// ---- Glyph ----

PhoneGlyph::PhoneGlyph(const KitIcon &icon, int side, int iconSize, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_iconSize(iconSize)
    , m_color(color)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PhoneGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_icon.paint(painter, QRectF(rect()), m_iconSize, m_color);
}
