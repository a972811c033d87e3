/*
 * Paints a rounded, tinted box with an info icon and leaves the text to a child label. The tone
 * picks the colours once, in the constructor. heightForWidth() and resizeEvent() use the same
 * padding helpers, so the label is measured at the width it later gets; change them together.
 */
#include "curriculum_notice.h"

#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "phone_text.h"
#include "platform/display/screen_scale.h"

#include <QPainter>

#include <cmath>

namespace {

int padX()
{
    return int(std::lround(ScreenScale::instance().w(11)));
}

int padY()
{
    return int(std::lround(ScreenScale::instance().h(9)));
}

qreal iconSize()
{
    return ScreenScale::instance().sp(17);
}

// At scale 1 this is 11 + 17 + 8 = 36. The icon size is rounded up so that the text cannot run
// into it.
int textLeft()
{
    return padX() + int(std::ceil(iconSize())) + int(std::lround(ScreenScale::instance().w(8)));
}

} // namespace

CurriculumNotice::Colors CurriculumNotice::colorsFor(const QString &tone)
{
    if (tone == QLatin1String("green"))
        return { 0xFFE5F7EE, 0xFFB3E5C9, 0xFF15613F };
    if (tone == QLatin1String("amber"))
        return { 0xFFFFF7E8, 0xFFF0D99C, 0xFF80520A };
    if (tone == QLatin1String("red"))
        return { 0xFFFFECEC, 0xFFF3C4C4, 0xFF9D3030 };
    // Values are in the order of Colors: background, border, foreground.
    return { 0xFFEDF5FF, 0xFFCFE1F8, 0xFF174579 };
}

CurriculumNotice::CurriculumNotice(const QString &text, const QString &tone, QWidget *parent)
    : QWidget(parent)
    , m_text(text.trimmed())
    , m_colors(colorsFor(tone))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(!m_text.isEmpty());
    setSizePolicy(policy);
    // A blank text gets no label, so m_label stays null and the other methods must test for that
    // or for isEmpty() first.
    if (m_text.isEmpty()) {
        setFixedSize(0, 0);
        return;
    }
    m_label = new KitLabel(m_text,
        PhoneText::font(QStringLiteral("poppins_regular"), 400, ScreenScale::instance().sp(11), 1.4,
            QColor::fromRgba(m_colors.foreground)),
        this);
    m_label->setMaxLines(50);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QSize CurriculumNotice::sizeHint() const
{
    if (isEmpty())
        return QSize(0, 0);
    // Only a sample width for the hint; layouts ask heightForWidth() for the real one.
    const int width = 340;
    return QSize(width, heightForWidth(width));
}

QSize CurriculumNotice::minimumSizeHint() const
{
    // The real height comes from heightForWidth; a narrow width must not inflate the minimum.
    return isEmpty() ? QSize(0, 0) : QSize(80, int(std::ceil(iconSize())) + 2 * padY());
}

int CurriculumNotice::heightForWidth(int width) const
{
    if (isEmpty())
        return 0;
    // At scale 1 a width of 340 leaves 293 for text. Text lower than the icon counts as 17, which
    // makes the strip 35 high.
    const int textWidth = qMax(1, width - textLeft() - padX());
    const int text = qMax(m_label->heightForWidth(textWidth), int(std::ceil(iconSize())));
    return text + 2 * padY();
}

void CurriculumNotice::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_label)
        m_label->setGeometry(textLeft(), padY(), qMax(0, width() - textLeft() - padX()), height() - 2 * padY());
}

void CurriculumNotice::paintEvent(QPaintEvent *)
{
    if (isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = ScreenScale::instance().r(8);
    painter.setPen(QPen(QColor::fromRgba(m_colors.border), 1));
    painter.setBrush(QColor::fromRgba(m_colors.background));
    // Half a pixel inwards, so the 1 pixel border lies wholly inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // Aligned to the top, level with the first line of text.
    const qreal line = ScreenScale::instance().sp(11) * 1.4;
    const qreal size = iconSize();
    // At scale 1 the line is 15.4 high and the icon 17, so the icon moves up 0.8 to centre on it;
    // qMin keeps it from moving down when the line is taller.
    KitIcon(IconName::info)
        .paint(painter, QRectF(padX(), padY() + qMin<qreal>(0, (line - size) / 2), size, size), size,
            QColor::fromRgba(m_colors.foreground));
}
