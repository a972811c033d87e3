/*
 * Paints the gradient bar with its foot line and places a round back button and a title over it.
 * The constructor fixes the height and connects the button to the navigator; resizeEvent() sets
 * both children's geometry by hand, as there is no layout. The bottom 2 pixels belong to the foot
 * line, so both children are placed in the height above it.
 */
#include "custom_app_bar.h"

#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "phone_text.h"
#include "platform/navigation/navigator.h"
#include "platform/display/screen_scale.h"

#include <QPainter>

#include <cmath>

namespace {

class RoundBackButton : public QAbstractButton
{
public:
    explicit RoundBackButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        // The button shows only an icon, so a screen reader needs this name.
        setAccessibleName(QStringLiteral("Back"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The white disc becomes more opaque while the button is held down.
        painter.setBrush(QColor(255, 255, 255, isDown() ? 64 : 38));
        painter.drawEllipse(QRectF(rect()));
        KitIcon(IconName::arrowBack).paint(painter, QRectF(rect()), ScreenScale::instance().sp(18), Qt::white);
    }
};

} // namespace

CustomAppBar::CustomAppBar(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_titleText(title)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::lround(ScreenScale::instance().h(60))));
    m_back = new RoundBackButton(this);
    // Closes only the route on top.
    connect(m_back, &QAbstractButton::clicked, this, [] {
        // Without a navigator a click does nothing.
        if (Navigator *navigator = Navigator::instance())
            navigator->back();
    });
    m_title = new KitLabel(title,
        PhoneText::font(QStringLiteral("poppins_bold"), 700, ScreenScale::instance().sp(16), 1.2, Qt::white), this);
    m_title->setAlignment(Qt::AlignCenter);
}

QSize CustomAppBar::sizeHint() const
{
    return QSize(int(std::lround(ScreenScale::instance().w(375))), int(std::lround(ScreenScale::instance().h(60))));
}

void CustomAppBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const ScreenScale &scale = ScreenScale::instance();
    const int leading = int(std::lround(scale.w(56)));
    const int button = int(std::lround(scale.w(34)));
    const int left = int(std::lround(scale.w(12)));
    // The button is centred in the leading area, which starts 12 from the edge.
    m_back->setGeometry(left + (leading - button) / 2, (height() - 2 - button) / 2, button, button);
    const int right = int(std::lround(scale.w(10)));
    const int titleLeft = left + leading;
    // Centred on the bar, not on the space left of the gap.
    const int side = qMax(titleLeft, right);
    // The same margin is taken off both sides, which keeps the title centred and clear of the
    // button: 68 each at scale 1, leaving 239 of 375. A bar narrower than both margins gives the
    // title no width.
    m_title->setGeometry(side, 0, qMax(0, width() - 2 * side), height() - 2);
}

void CustomAppBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, QColor::fromRgba(0xFF17235F));
    gradient.setColorAt(1, PhonePalette::brand);
    painter.fillRect(rect(), gradient);
    // Drawn after the gradient, which covers the full height.
    painter.fillRect(QRect(0, height() - 2, width(), 2), QColor::fromRgba(0xFFFACD12));
}
