/*
 * Centres a clock tile, title and message in a column and turns a downward drag with the left
 * button into a refresh. A press stores the start height, moves turn the distance into m_pull and
 * shift the spinner, and the release compares it with pullThreshold before calling refresh().
 * While the refresh action is awaited, m_refreshing keeps the spinner visible and turns further
 * calls away.
 */
#include "content_coming_soon_state.h"

#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "phone_text.h"
#include "platform/display/screen_scale.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace {

class ClockTile : public QWidget
{
public:
    explicit ClockTile(QWidget *parent)
        : QWidget(parent)
    {
        // Both sides use the width scale, so the tile stays square when width and height scale
        // differently.
        const int side = int(std::lround(ScreenScale::instance().w(64)));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(0xFFFEF3C7));
        const qreal radius = ScreenScale::instance().r(14);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        KitIcon(IconName::schedule)
            .paint(painter, QRectF(rect()), ScreenScale::instance().sp(32), QColor::fromRgba(0xFFF59E0B));
    }
};

} // namespace

ContentComingSoonState::ContentComingSoonState(
    Refresh refresh, const QString &title, const QString &message, QWidget *parent)
    : QWidget(parent)
    , m_refresh(std::move(refresh))
{
    const ScreenScale &scale = ScreenScale::instance();
    auto *outer = new QVBoxLayout(this);
    const int side = int(std::lround(scale.w(28)));
    outer->setContentsMargins(side, 0, side, 0);
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(new ClockTile(m_content), 0, Qt::AlignHCenter);
    column->addSpacing(int(std::lround(scale.h(16))));
    auto *titleLabel = new KitLabel(title,
        PhoneText::font(QStringLiteral("poppins_bold"), 700, scale.sp(16), 1.3, PhoneText::textPrimary(this)),
        m_content);
    titleLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(titleLabel, 0, Qt::AlignHCenter);
    column->addSpacing(int(std::lround(scale.h(7))));
    auto *messageLabel = new KitLabel(message,
        PhoneText::font(QStringLiteral("poppins_regular"), 400, scale.sp(12), 1.5, PhoneText::textSecondary(this)),
        m_content);
    messageLabel->setMaxLines(4);
    messageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The message wraps, so its height depends on the width it is given; without this flag the
    // layout would not ask for the height at that width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    messageLabel->setSizePolicy(policy);
    column->addWidget(messageLabel);
    column->addStretch(1);
    outer->addWidget(m_content);

    // Not in a layout: the spinner floats over the content and gets its position from
    // _placeIndicator().
    m_indicator = new Spinner(PhonePalette::brand, 2.5, 28, this);
    m_indicator->hide();
}

void ContentComingSoonState::_placeIndicator()
{
    // The spinner travels half the pull and stops at the threshold: a pull of 60 puts it at y 38,
    // and one of 80 or more at y 48.
    const int top = int(std::lround(qMin<qreal>(m_pull, pullThreshold) / 2));
    m_indicator->move((width() - m_indicator->width()) / 2, 8 + top);
    m_indicator->raise();
}

void ContentComingSoonState::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _placeIndicator();
}

void ContentComingSoonState::mousePressEvent(QMouseEvent *event)
{
    // Another button pressed during a drag ends the pull as well.
    m_dragging = event->button() == Qt::LeftButton;
    m_pressY = event->position().y();
    m_pull = 0;
}

void ContentComingSoonState::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // The area always scrolls, so a pull works though the content fits.
    m_pull = qMax<qreal>(0, event->position().y() - m_pressY);
    // The first 8 pixels show nothing, so a slightly shaky click does not flash the spinner; a
    // running refresh keeps it shown even at a small pull.
    m_indicator->setVisible(m_pull > 8 || m_refreshing);
    _placeIndicator();
}

void ContentComingSoonState::mouseReleaseEvent(QMouseEvent *)
{
    // Taken before the fields are reset. m_pull follows the pointer both ways, so dragging back
    // above the threshold cancels: 79 does nothing, 80 refreshes.
    const bool pulled = m_dragging && m_pull >= pullThreshold;
    m_dragging = false;
    m_pull = 0;
    if (pulled)
        refresh();
    else if (!m_refreshing)
        m_indicator->hide();
    _placeIndicator();
}

QCoro::Task<> ContentComingSoonState::refresh()
{
    if (m_refreshing || !m_refresh)
        co_return;
    m_refreshing = true;
    m_indicator->show();
    _placeIndicator();
    // The panel may be deleted while the action is awaited, so members are reached through this
    // pointer afterwards.
    QPointer<ContentComingSoonState> self(this);
    try {
        // The call itself is inside the try too: whether it throws or the awaited task does, the
        // flag and spinner are still reset below.
        auto m_refreshTask = m_refresh();
        co_await std::move(m_refreshTask);
    } catch (...) {
        // The screen's own refresh reports its failures.
    }
    if (!self)
        co_return;
    self->m_refreshing = false;
    self->m_indicator->hide();
}
