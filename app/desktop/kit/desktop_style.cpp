#include "desktop_style.h"

#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_theme.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>

#include <cmath>
#include <list>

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

// Whether elidedText would hand the text back whole: it measures in 1/64 px steps and keeps a text
// no wider than the room. Texts with length variants (U+009C) always go through it.
bool fitsUnelided(const QString &text, qreal width, qreal room)
{
    return !text.contains(QChar(0x9c)) && std::llround(width * 64) <= std::floor(room * 64);
}

// A button label's font with its metrics and the widths of the labels measured in it. Buttons are
// measured and painted often with a handful of text styles and labels, and building the font and
// shaping the label each time showed in profiles.
struct ButtonFont {
    KitTextStyle style;
    qreal dpi = 0;
    QFont font;
    QFontMetricsF metrics;
    QHash<QString, qreal> widths;

    ButtonFont(const KitTextStyle &textStyle, qreal screenDpi)
        : style(textStyle)
        , dpi(screenDpi)
        , font(textStyle.font())
        , metrics(font)
    {
    }

    qreal advance(const QString &text)
    {
        if (const auto found = widths.constFind(text); found != widths.constEnd())
            return *found;
        if (widths.size() >= 512)
            widths.clear();
        const qreal width = metrics.horizontalAdvance(text);
        widths.insert(text, width);
        return width;
    }
};

// The text style's size in points follows the primary screen's DPI, so that is part of the key; fonts
// added or removed (the program's own are registered at start-up) start the cache over.
ButtonFont &buttonFontFor(const KitTextStyle &style)
{
    static std::list<ButtonFont> fonts;
    static bool watching = false;
    if (!watching && qApp) {
        watching = true;
        QObject::connect(qApp, &QGuiApplication::fontDatabaseChanged, qApp, [] { fonts.clear(); });
        // Fonts go before the application tears its font engines down.
        qAddPostRoutine([] { fonts.clear(); });
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 0;
    for (auto it = fonts.begin(); it != fonts.end(); ++it) {
        if (it->dpi == dpi && it->style.family == style.family && it->style.fallbacks == style.fallbacks
            && it->style.weight == style.weight && it->style.size == style.size) {
            if (it != fonts.begin())
                fonts.splice(fonts.begin(), fonts, it);
            return fonts.front();
        }
    }
    if (fonts.size() >= 16)
        fonts.pop_back();
    fonts.emplace_front(style, dpi);
    return fonts.front();
}

// A button's fill and border: the part of a button that only changes with its size and colours.
struct ButtonShape {
    QSize size;
    QColor background;
    QColor border; // invalid: no border
    qreal borderWidth = 0;
    qreal radius = 0;

    bool operator==(const ButtonShape &other) const = default;
};

size_t qHash(const ButtonShape &shape, size_t seed = 0)
{
    return qHashMulti(seed, shape.size.width(), shape.size.height(), shape.background.rgba(),
        shape.border.isValid() ? shape.border.rgba() : 0u, shape.borderWidth, shape.radius);
}

void paintButtonShape(QPainter *painter, const QRectF &box, const ButtonShape &shape)
{
    const qreal half = shape.border.isValid() ? shape.borderWidth / 2 : 0;
    QPainterPath path;
    path.addRoundedRect(box.adjusted(half, half, -half, -half), shape.radius, shape.radius);
    painter->fillPath(path, shape.background);
    if (shape.border.isValid()) {
        painter->setPen(QPen(shape.border, shape.borderWidth));
        painter->drawPath(path);
    }
}

// Antialiased rounded shapes are slow to fill, and a page has many buttons of a few sizes and colours:
// each fill is drawn once into a transparent pixmap and copied from then on. Copying a filled shape
// over the page blends exactly like filling it there, so the cache holds fills without a border, at
// whole-pixel offsets, unscaled and fully opaque, on raster devices (a PDF keeps its vector shapes).
// Borders are drawn directly: a thin pen is stroked against the device's bounds, and at a pixmap's
// edge its corners come out a shade different.
void drawButtonShape(QPainter *painter, const QPoint &topLeft, const ButtonShape &shape)
{
    const bool filled = shape.background.alpha() > 0;
    const bool bordered = shape.border.isValid();
    const QTransform &transform = painter->deviceTransform();
    const bool wholePixels = transform.type() <= QTransform::TxTranslate && transform.dx() == std::floor(transform.dx())
        && transform.dy() == std::floor(transform.dy());
    const bool raster = painter->paintEngine() && painter->paintEngine()->type() == QPaintEngine::Raster;
    const bool cacheable = filled && !bordered && raster && wholePixels && painter->opacity() == 1.0
        && painter->compositionMode() == QPainter::CompositionMode_SourceOver && !shape.size.isEmpty();
    if (!cacheable) {
        paintButtonShape(painter, QRectF(QPointF(topLeft), QSizeF(shape.size)), shape);
        return;
    }
    static QHash<ButtonShape, QPixmap> cache;
    static const bool cleanedUp = [] {
        // Pixmaps go while the application that made them still exists.
        qAddPostRoutine([] { cache.clear(); });
        return true;
    }();
    Q_UNUSED(cleanedUp);
    auto found = cache.constFind(shape);
    if (found == cache.constEnd()) {
        // Sizes come and go as windows resize; a full cache starts over.
        if (cache.size() >= 256)
            cache.clear();
        QImage image(shape.size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter imagePainter(&image);
        imagePainter.setRenderHint(QPainter::Antialiasing);
        paintButtonShape(&imagePainter, QRectF(QPointF(0, 0), QSizeF(shape.size)), shape);
        imagePainter.end();
        found = cache.insert(shape, QPixmap::fromImage(std::move(image)));
    }
    painter->drawPixmap(topLeft, *found);
}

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
            ButtonFont &buttonFont = buttonFontFor(*style.textStyle);
            qreal width = buttonFont.advance(button->text());
            if (!button->icon().isNull())
                width += button->iconSize().width() + (button->text().isEmpty() ? 0 : 8);
            const int height = qMax(style.minHeight, int(std::ceil(buttonFont.metrics.height())) + 12);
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
        QColor background = enabled ? style.background : style.disabledBackground;
        const QColor foreground = enabled ? style.foreground : style.disabledForeground;
        // State layers in the foreground colour, as the kit's buttons react everywhere; the keyboard's
        // focus mark is the ring drawn over the window (widget/focus_mark.h).
        if (enabled && (pressed || hovered))
            background = blend(background, foreground, pressed ? 0.14 : 0.08);

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(option->rect);
        ButtonShape shape { option->rect.size(), background, QColor(), style.borderWidth, style.radius };
        if (style.borderWidth > 0 && style.borderColor.alpha() > 0)
            shape.border = enabled ? style.borderColor : QColor::fromRgba(DesktopColors::hairline);
        drawButtonShape(painter, option->rect.topLeft(), shape);

        ButtonFont &buttonFont = buttonFontFor(*style.textStyle);
        const QFont &font = buttonFont.font;
        const QFontMetricsF &metrics = buttonFont.metrics;
        const QString text = buttonOption->text;
        const bool hasIcon = !buttonOption->icon.isNull();
        const QSizeF iconSize = hasIcon ? QSizeF(buttonOption->iconSize) : QSizeF();
        const qreal gap = hasIcon && !text.isEmpty() ? 8 : 0;
        const qreal available = box.width() - 2 * style.sideInset;
        const qreal textRoom = qMax<qreal>(0, available - iconSize.width() - gap);
        // Text is shaped once for its width; only a label that does not fit is shaped again to elide it.
        QString shown = text;
        qreal textWidth = buttonFont.advance(text);
        if (!fitsUnelided(text, textWidth, textRoom)) {
            shown = metrics.elidedText(text, Qt::ElideRight, textRoom);
            textWidth = metrics.horizontalAdvance(shown);
        }
        const qreal contentWidth = iconSize.width() + gap + textWidth;
        qreal x = box.center().x() - contentWidth / 2;
        // A trailing icon (a chevron after a link's label) when the button asks for one.
        const bool iconAfter = hasIcon && button->property(iconAfterTextProperty).toBool();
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
            drawIcon(x + textWidth + gap);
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
