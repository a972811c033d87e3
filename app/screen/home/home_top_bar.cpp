/*
 * Lays out the home screen's top row over a diagonal gradient: a round photo, a greeting with the
 * user's name, and square icon buttons. The constructor sizes, words and wires the row once, from
 * the scale, the clock and the callbacks it is given; photo and greeting share one callback. A
 * later notification count goes through the bell button, which turns it into text with the bar's
 * static helper and repaints itself.
 */
#include "app/screen/home/home_top_bar.h"

#include "app/screen/common/home_style.h"
#include "app/theme/app_color.h"
#include "app/theme/home_scale.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/tap_area.h"
#include "platform/async/clock.h"
#include "platform/display/plain_tool_tip.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr quint32 kAccentYellow = 0xFFFACD12;

// The avatar: the photo cropped to a circle on translucent white, or a person icon.
class Avatar : public TapArea
{
public:
    Avatar(const QString &photoUrl, int side, std::function<void()> onTap, QWidget *parent = nullptr)
        : TapArea(std::move(onTap), parent)
    {
        setFixedSize(side, side);
        setAccessibleName(QStringLiteral("Profile"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(2, 2, 2, 2);
        // An empty fallback leaves the circle clear, so the person icon painted below can show
        // through until the photo does.
        auto *fallback = new QWidget;
        m_image = homeImage(photoUrl.trimmed(), fallback);
        // Clicks on the photo must fall through to this tap area, which holds the callback.
        m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(m_image);
    }

protected:
    // The mask is in the image's own coordinates, and its 4 pixels are the layout's margin of 2 on
    // both sides, so change them together. A side of 40 gives a 36-pixel photo.
    void resizeEvent(QResizeEvent *) override
    {
        // The image fills the box inside a 2-pixel ring.
        m_image->setMask(QRegion(QRect(0, 0, width() - 4, height() - 4), QRegion::Ellipse));
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 2-pixel pen straddles the outline, so an inset of 1 keeps the whole ring inside the
        // widget and clear of the image.
        const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setBrush(QColor(255, 255, 255, 38));
        painter.setPen(QPen(QColor(255, 255, 255, 89), 2));
        painter.drawEllipse(circle);
        if (m_image->state() != HomeImage::State::shown)
            KitIcon(IconName::person, true).paint(painter, circle, width() * 0.55, Qt::white);
    }

private:
    HomeImage *m_image;
};

} // namespace

// A square button of the bar: a white icon on translucent white, with an optional count pill.
class HomeTopBar::TopIcon : public QAbstractButton
{
public:
    TopIcon(IconName icon, const QString &tip, int side, std::function<void()> onTap, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , m_icon(icon)
        , m_side(side)
    {
        // The 6 extra pixels at the top and right let the count pill overhang the box's corner;
        // the box itself is painted from (0, 6).
        setFixedSize(side + 6, side + 6);
        setPlainToolTip(this, tip);
        setAccessibleName(tip);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [onTap] {
            if (onTap)
                onTap();
        });
    }
    void setCount(int count)
    {
        m_count = count;
        setAccessibleDescription(HomeTopBar::countText(count));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(0, 6, m_side, m_side);
        // Keeps the corner in proportion: 12 at a side of 40, 15 at 50.
        const qreal radius = 12.0 * m_side / 40.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, isDown() ? 56 : 31));
        painter.drawRoundedRect(box, radius, radius);
        KitIcon(m_icon, true).paint(painter, box, m_side * 0.55, Qt::white);
        const QString text = HomeTopBar::countText(m_count);
        if (text.isEmpty())
            return;
        QFont font = homeFont(700, Qt::black, 10).font();
        painter.setFont(font);
        // At least as wide as it is high, so a narrow digit gets a round pill; wider text keeps 4
        // pixels either side. The pill grows leftwards from the widget's right edge.
        const qreal w = std::max<qreal>(16, QFontMetricsF(font).horizontalAdvance(text) + 8);
        const QRectF pill(width() - w, 0, w, 16);
        painter.setBrush(QColor::fromRgba(kAccentYellow));
        painter.drawRoundedRect(pill, 8, 8);
        painter.setPen(PhonePalette::indigoNight);
        painter.drawText(pill, Qt::AlignCenter, text);
    }

private:
    IconName m_icon;
    int m_side;
    int m_count = 0;
};

HomeTopBar::HomeTopBar(const QString &name, const QString &photoUrl, int notificationCount,
    std::function<void()> onProfile, std::function<void()> onSearch, std::function<void()> onNotifications,
    std::function<void()> onMenu, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homeTopBar"));
    // Read once here, so sizes and fonts do not follow a later change of scale.
    const double s = HomeScale::of(this);
    const int iconSide = int(std::lround(40 * s));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(int(14 * s), int(6 * s), int(14 * s), int(6 * s));
    row->setSpacing(int(10 * s));

    row->addWidget(new Avatar(photoUrl, iconSide, onProfile));

    auto *greeting = new TapArea(onProfile);
    greeting->setObjectName(QStringLiteral("homeGreeting"));
    auto *lines = new QVBoxLayout(greeting);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    // Taken from the clock once; a bar that stays open past noon keeps its morning greeting.
    const QString hello = greetingFor(Clock::instance().now().time().hour());
    lines->addWidget(new KitLabel(hello, homeFont(400, QColor(255, 255, 255, 200), 12 * s)));
    const QString shown = name.trimmed().isEmpty() ? QStringLiteral("Welcome") : name.trimmed();
    lines->addWidget(new KitLabel(shown, homeFont(700, Qt::white, 16 * s)));
    row->addWidget(greeting, 1);

    row->addWidget(new TopIcon(IconName::search, QStringLiteral("Search"), iconSide, onSearch));
    m_bell = new TopIcon(IconName::notifications, QStringLiteral("Notifications"), iconSide, onNotifications);
    m_bell->setCount(notificationCount);
    row->addWidget(m_bell);
    if (onMenu)
        row->addWidget(new TopIcon(IconName::menu, QStringLiteral("Menu"), iconSide, onMenu));
}

QString HomeTopBar::greetingFor(int hour)
{
    if (hour < 12)
        return QStringLiteral("Good morning");
    // Hours 12 to 16 are afternoon, so 16:59 still counts and 17:00 is evening; the hours after
    // midnight fall under morning.
    if (hour > 16)
        return QStringLiteral("Good evening");
    return QStringLiteral("Good afternoon");
}

// 0 and below give an empty text, which hides the pill; 9 stays 9 and 10 becomes 9+.
QString HomeTopBar::countText(int count)
{
    if (count < 1)
        return {};
    return count >= 10 ? QStringLiteral("9+") : QString::number(count);
}

void HomeTopBar::setNotificationCount(int count)
{
    if (m_bell)
        m_bell->setCount(count);
}

void HomeTopBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    // The theme is looked up at each paint, so a repaint is enough to follow a change of theme.
    if (AppColor::isDark(this)) {
        gradient.setColorAt(0, PhonePalette::indigoNight);
        gradient.setColorAt(1, QColor::fromRgba(0xFF0F0D2E));
    } else {
        gradient.setColorAt(0, PhonePalette::brand);
        gradient.setColorAt(1, QColor::fromRgba(0xFF1E2566));
    }
    painter.fillRect(rect(), gradient);
}
