#include "desktop_style.h"

#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_theme.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

QColor blend(QColor base, const QColor &over, qreal amount)
{
    if (base.alpha() == 0) {
        QColor layer = over;
        layer.setAlphaF(float(amount));
        return layer;
    }
    base.setRedF(float(base.redF() * (1 - amount) + over.redF() * amount));
    base.setGreenF(float(base.greenF() * (1 - amount) + over.greenF() * amount));
    base.setBlueF(float(base.blueF() * (1 - amount) + over.blueF() * amount));
    return base;
}

bool isPlainLineEdit(const QWidget *widget)
{
    // Line edits inside spin boxes and combo boxes are framed by their owner.
    return qobject_cast<const QLineEdit *>(widget) && !qobject_cast<const QAbstractSpinBox *>(widget->parentWidget())
        && !qobject_cast<const QComboBox *>(widget->parentWidget());
}

constexpr int scrollbarSliderMin = 32;

} // namespace

DesktopStyle::DesktopStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    setObjectName(QStringLiteral("DesktopStyle"));
}

void DesktopStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QScrollBar *>(widget)
        || qobject_cast<QLineEdit *>(widget))
        widget->setAttribute(Qt::WA_Hover);
}

void DesktopStyle::unpolish(QWidget *widget)
{
    QProxyStyle::unpolish(widget);
}

int DesktopStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return DesktopTheme::scrollbarThickness + 2;
    case PM_ScrollBarSliderMin:
        return scrollbarSliderMin;
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int DesktopStyle::styleHint(
    StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_ToolTip_WakeUpDelay:
        return DesktopTheme::tooltipDelayMs;
    case SH_ScrollBar_Transient:
        return 0; // the thumb stays visible
    case SH_ScrollBar_ContextMenu:
        return 0;
    case SH_DialogButtonBox_ButtonsHaveIcons:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QSize DesktopStyle::sizeFromContents(
    ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const
{
    if (type == CT_PushButton) {
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            const DesktopButtonStyle style = DesktopButtonStyle::of(button);
            const QFontMetricsF metrics(style.textStyle->font());
            qreal width = metrics.horizontalAdvance(button->text());
            if (!button->icon().isNull())
                width += button->iconSize().width() + (button->text().isEmpty() ? 0 : 8);
            const int height = qMax(style.minHeight, int(std::ceil(metrics.height())) + 12);
            return QSize(int(std::ceil(width)) + 2 * style.sideInset, height);
        }
    }
    if (type == CT_LineEdit && isPlainLineEdit(widget)) {
        return QSize(
            size.width() + 2 * DesktopTheme::inputPaddingX, size.height() + 2 * DesktopTheme::inputPaddingY - 2);
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

QRect DesktopStyle::subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const
{
    if (element == SE_LineEditContents && isPlainLineEdit(widget))
        return option->rect.adjusted(DesktopTheme::inputPaddingX, 2, -DesktopTheme::inputPaddingX, -2);
    return QProxyStyle::subElementRect(element, option, widget);
}

QRect DesktopStyle::subControlRect(
    ComplexControl control, const QStyleOptionComplex *option, SubControl subControl, const QWidget *widget) const
{
    if (control != CC_ScrollBar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (!bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    // No arrow buttons: the whole bar is track, and the thumb is sized by the page.
    const QRect rect = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? rect.width() : rect.height();
    const int range = bar->maximum - bar->minimum;
    int sliderLength = length;
    if (range > 0) {
        sliderLength = int(qint64(length) * bar->pageStep / (range + bar->pageStep));
        sliderLength = qBound(qMin(scrollbarSliderMin, length), sliderLength, length);
    }
    const int start = sliderPositionFromValue(
        bar->minimum, bar->maximum, bar->sliderPosition, length - sliderLength, bar->upsideDown);
    auto along = [&](int from, int size) {
        return horizontal ? QRect(rect.x() + from, rect.y(), size, rect.height())
                          : QRect(rect.x(), rect.y() + from, rect.width(), size);
    };
    switch (subControl) {
    case SC_ScrollBarSlider:
        return along(start, sliderLength);
    case SC_ScrollBarSubPage:
        return along(0, start);
    case SC_ScrollBarAddPage:
        return along(start + sliderLength, length - start - sliderLength);
    case SC_ScrollBarGroove:
        return rect;
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine:
    case SC_ScrollBarFirst:
    case SC_ScrollBarLast:
    default:
        return QRect();
    }
}

void DesktopStyle::drawControl(
    ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    const auto *buttonOption = qstyleoption_cast<const QStyleOptionButton *>(option);
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    if (element == CE_PushButton && buttonOption && button) {
        const DesktopButtonStyle style = DesktopButtonStyle::of(button);
        const bool enabled = option->state & State_Enabled;
        const bool pressed = option->state & (State_Sunken | State_On);
        const bool hovered = option->state & State_MouseOver;
        const bool focused = (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange);
        QColor background = enabled ? style.background : style.disabledBackground;
        const QColor foreground = enabled ? style.foreground : style.disabledForeground;
        // State layers in the foreground colour, as the kit's buttons react everywhere.
        if (enabled && (pressed || hovered || focused))
            background = blend(background, foreground, pressed ? 0.14 : focused ? 0.12 : 0.08);

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(option->rect);
        const qreal half = style.borderWidth > 0 ? style.borderWidth / 2 : 0;
        QPainterPath path;
        path.addRoundedRect(box.adjusted(half, half, -half, -half), style.radius, style.radius);
        painter->fillPath(path, background);
        if (style.borderWidth > 0 && style.borderColor.alpha() > 0) {
            QColor border = style.borderColor;
            if (!enabled)
                border = QColor::fromRgba(DesktopColors::hairline);
            painter->setPen(QPen(border, style.borderWidth));
            painter->drawPath(path);
        }
        if (focused && style.borderWidth <= 0) {
            painter->setPen(QPen(DesktopColors::withOpacity(DesktopColors::brand, 0.45), 2));
            painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), style.radius - 1, style.radius - 1);
        }

        const QFont font = style.textStyle->font();
        const QFontMetricsF metrics(font);
        const QString text = buttonOption->text;
        const bool hasIcon = !buttonOption->icon.isNull();
        const QSizeF iconSize = hasIcon ? QSizeF(buttonOption->iconSize) : QSizeF();
        const qreal gap = hasIcon && !text.isEmpty() ? 8 : 0;
        const qreal available = box.width() - 2 * style.sideInset;
        const QString shown
            = metrics.elidedText(text, Qt::ElideRight, qMax<qreal>(0, available - iconSize.width() - gap));
        const qreal contentWidth = iconSize.width() + gap + metrics.horizontalAdvance(shown);
        qreal x = box.center().x() - contentWidth / 2;
        // A trailing icon (a chevron after a link's label) when the button asks for one.
        const bool iconAfter = button->property(iconAfterTextProperty).toBool();
        const auto drawIcon = [&](qreal left) {
            const QRectF iconRect(left, box.center().y() - iconSize.height() / 2, iconSize.width(), iconSize.height());
            const QPixmap pixmap = buttonOption->icon.pixmap(
                iconSize.toSize(), painter->device()->devicePixelRatioF(), enabled ? QIcon::Normal : QIcon::Disabled);
            painter->drawPixmap(iconRect.toRect(), pixmap);
        };
        if (hasIcon && !iconAfter) {
            drawIcon(x);
            x += iconSize.width() + gap;
        }
        painter->setFont(font);
        painter->setPen(foreground);
        painter->drawText(QRectF(x, box.top(), box.right() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (hasIcon && iconAfter)
            drawIcon(x + metrics.horizontalAdvance(shown) + gap);
        painter->restore();
        return;
    }
    if (element == CE_ScrollBarSlider || element == CE_ScrollBarAddPage || element == CE_ScrollBarSubPage)
        return; // drawn whole by drawComplexControl
    QProxyStyle::drawControl(element, option, painter, widget);
}

void DesktopStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    if ((element == PE_PanelLineEdit || element == PE_FrameLineEdit) && isPlainLineEdit(widget)) {
        if (element == PE_FrameLineEdit)
            return; // the panel draws its own border
        const bool focused = option->state & State_HasFocus;
        const bool enabled = option->state & State_Enabled;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal width = focused ? 2 : 1;
        const QRectF box = QRectF(option->rect).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        painter->setBrush(enabled ? QColor(Qt::white) : QColor::fromRgba(DesktopColors::pageBackground));
        painter->setPen(QPen(
            focused ? QColor::fromRgba(DesktopColors::brand) : QColor::fromRgba(DesktopColors::controlBorder), width));
        painter->drawRoundedRect(box, DesktopTheme::inputRadius, DesktopTheme::inputRadius);
        painter->restore();
        return;
    }
    if (element == PE_PanelTipLabel) {
        painter->fillRect(option->rect, option->palette.toolTipBase());
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void DesktopStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const
{
    if (control == CC_ScrollBar) {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (!bar)
            return;
        QRect thumb = subControlRect(control, option, SC_ScrollBarSlider, widget);
        if (bar->maximum == bar->minimum)
            return;
        // One pixel of air on each side of the 8 px thumb.
        thumb = bar->orientation == Qt::Horizontal ? thumb.adjusted(1, 1, -1, -1) : thumb.adjusted(1, 1, -1, -1);
        QColor color = DesktopColors::withOpacity(DesktopColors::controlBorder, 0.9);
        if (bar->state & State_Sunken)
            color = QColor::fromRgba(DesktopColors::mutedText);
        else if (bar->activeSubControls & SC_ScrollBarSlider && bar->state & State_MouseOver)
            color = QColor::fromRgba(0xFFB5BBCB);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        const qreal radius
            = qMin<qreal>(DesktopTheme::scrollbarThickness / 2.0, qMin(thumb.width(), thumb.height()) / 2.0);
        painter->drawRoundedRect(QRectF(thumb), radius, radius);
        painter->restore();
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

// Defined beside the style, so the theme needs no knowledge of it.
QStyle *DesktopTheme::style()
{
    static QPointer<DesktopStyle> shared;
    if (!shared) {
        shared = new DesktopStyle;
        // Lives as long as the application; widgets never own their style.
        shared->setParent(qApp);
    }
    return shared;
}
