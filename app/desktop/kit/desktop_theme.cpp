#include "desktop_theme.h"

#include "app/widget/kit/body_slot.h"

#include <QApplication>
#include <QChildEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

QColor DesktopColors::withOpacity(QRgb color, qreal opacity)
{
    QColor result = QColor::fromRgba(color);
    result.setAlphaF(float(qBound(0.0, opacity, 1.0) * result.alphaF()));
    return result;
}

namespace {

struct TonePair {
    QRgb foreground;
    QRgb background;
};

constexpr TonePair tonePairs[] = {
    { 0xFF31328F, 0xFFEEF0FB }, // brand
    { 0xFF12775A, 0xFFE6F4EE }, // success
    { 0xFF995500, 0xFFFFF3DC }, // warning
    { 0xFFBE2530, 0xFFFDECED }, // danger
    { 0xFF0B6BA8, 0xFFE7F2FA }, // info
    { 0xFF7A4BC2, 0xFFF1EAFB }, // review
    { 0xFF5F667C, 0xFFEEF0F4 }, // muted
    { 0xFF1C1D2E, 0xFFF8D82F }, // highlight
};

const TonePair &pairOf(DesktopTone tone)
{
    const int index = qBound(0, int(tone), int(std::size(tonePairs)) - 1);
    return tonePairs[index];
}

} // namespace

QColor desktopToneForeground(DesktopTone tone)
{
    return QColor::fromRgba(pairOf(tone).foreground);
}

QColor desktopToneBackground(DesktopTone tone)
{
    return QColor::fromRgba(pairOf(tone).background);
}

QString toString(DesktopTone tone)
{
    static const char *const names[]
        = { "brand", "success", "warning", "danger", "info", "review", "muted", "highlight" };
    return QStringLiteral("DesktopTone.") + QLatin1String(names[qBound(0, int(tone), 7)]);
}

QString DesktopText::loadedFamily(const QString &assetFamily)
{
    return KitTextStyle::loadedFamily(assetFamily);
}

KitTextStyle DesktopText::_t(
    const QString &family, const QStringList &fallbacks, int weight, const QColor &color, qreal size, qreal height)
{
    return KitTextStyle { family, fallbacks, weight, color, size, height };
}

KitTextStyle DesktopText::pageTitle()
{
    return _t(QStringLiteral("poppins_bold"), { QStringLiteral("noto_bold_tamil") }, 700, QColor::fromRgba(0xFF1B1F2E),
        24, 1.25);
}

KitTextStyle DesktopText::metric()
{
    return _t(QStringLiteral("poppins_bold"), { QStringLiteral("noto_bold_tamil") }, 700, QColor::fromRgba(0xFF1B1F2E),
        24, 1.1);
}

KitTextStyle DesktopText::sectionTitle()
{
    return _t(QStringLiteral("poppins_semibold"), { QStringLiteral("noto_semibold_tamil") }, 600,
        QColor::fromRgba(0xFF1B1F2E), 17, 1.3);
}

KitTextStyle DesktopText::cardTitle()
{
    return _t(QStringLiteral("poppins_semibold"), { QStringLiteral("noto_semibold_tamil") }, 600,
        QColor::fromRgba(0xFF1B1F2E), 15, 1.35);
}

KitTextStyle DesktopText::body()
{
    return _t(QStringLiteral("poppins_regular"), { QStringLiteral("noto_regular_tamil") }, 400,
        QColor::fromRgba(0xFF3A4057), 14, 1.5);
}

KitTextStyle DesktopText::bodyStrong()
{
    return _t(QStringLiteral("poppins_medium"), { QStringLiteral("noto_medium_tamil") }, 500,
        QColor::fromRgba(0xFF1B1F2E), 14, 1.45);
}

KitTextStyle DesktopText::small()
{
    return _t(QStringLiteral("poppins_regular"), { QStringLiteral("noto_regular_tamil") }, 400,
        QColor::fromRgba(0xFF5F667C), 13, 1.45);
}

KitTextStyle DesktopText::label()
{
    // The medium family drawn at weight 600.
    return _t(QStringLiteral("poppins_medium"), { QStringLiteral("noto_medium_tamil") }, 600,
        QColor::fromRgba(0xFF5F667C), 12.5, 1.3);
}

KitShadow DesktopShadows::soft()
{
    return { { QColor::fromRgba(0x0F14182E), { 0, 1 }, 2 }, { QColor::fromRgba(0x0A14182E), { 0, 1 }, 3 } };
}

KitShadow DesktopShadows::panel()
{
    return { { QColor::fromRgba(0x1A14182E), { 0, 10 }, 30 } };
}

KitShadow DesktopShadows::hover()
{
    return { { QColor::fromRgba(0x1F14182E), { 0, 8 }, 24 } };
}

KitShadow DesktopShadows::cover()
{
    return { { QColor::fromRgba(0x4D000000), { 0, 12 }, 30 } };
}

QLinearGradient desktopBrandGradient(const QRectF &rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0.0, QColor::fromRgba(DesktopColors::brandDeep));
    gradient.setColorAt(0.5, QColor::fromRgba(DesktopColors::brand));
    gradient.setColorAt(1.0, QColor::fromRgba(DesktopColors::brandBright));
    return gradient;
}

QVBoxLayout *desktopPageColumn(QWidget *content)
{
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(DesktopColors::pageBackground));
    content->setPalette(palette);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

KitTextStyle DesktopTheme::buttonText()
{
    // Family, weight and size only: each button kind brings its own colour.
    return DesktopText::_t(
        QStringLiteral("poppins_semibold"), { QStringLiteral("noto_semibold_tamil") }, 600, QColor(), 14, 1.0);
}

KitTextStyle DesktopTheme::dialogTitle()
{
    return DesktopText::sectionTitle().withSize(19);
}

KitTextStyle DesktopTheme::dialogContent()
{
    return DesktopText::body();
}

KitTextStyle DesktopTheme::chipLabel()
{
    return DesktopText::bodyStrong().withSize(13.5);
}

KitTextStyle DesktopTheme::chipSelectedLabel()
{
    return DesktopText::bodyStrong().withSize(13.5).withColor(Qt::white);
}

DesktopThemeRecord DesktopTheme::of(const QWidget *context)
{
    QPalette palette = QGuiApplication::palette();
    if (context && context->parentWidget())
        palette = context->parentWidget()->palette();

    const QColor brand = QColor::fromRgba(DesktopColors::brand);
    const QColor ink = QColor::fromRgba(DesktopColors::ink);
    const QColor muted = QColor::fromRgba(DesktopColors::mutedText);
    const QColor white = Qt::white;
    const QColor page = QColor::fromRgba(DesktopColors::pageBackground);
    const QColor hairline = QColor::fromRgba(DesktopColors::hairline);
    const QColor border = QColor::fromRgba(DesktopColors::controlBorder);

    // The whole colour scheme is the light one, whatever the ambient brightness.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, page);
        palette.setColor(group, QPalette::WindowText, disabled ? muted : ink);
        palette.setColor(group, QPalette::Base, disabled ? page : white);
        palette.setColor(group, QPalette::AlternateBase, QColor::fromRgba(DesktopColors::mutedFill));
        palette.setColor(group, QPalette::Text, disabled ? muted : ink);
        palette.setColor(group, QPalette::PlaceholderText, muted);
        palette.setColor(group, QPalette::Button, disabled ? hairline : white);
        palette.setColor(group, QPalette::ButtonText, disabled ? muted : ink);
        palette.setColor(group, QPalette::BrightText, white);
        palette.setColor(group, QPalette::Highlight, brand);
        palette.setColor(group, QPalette::HighlightedText, white);
        palette.setColor(group, QPalette::Link, brand);
        palette.setColor(group, QPalette::LinkVisited, brand);
        palette.setColor(group, QPalette::Light, white);
        palette.setColor(group, QPalette::Midlight, page);
        palette.setColor(group, QPalette::Mid, border);
        palette.setColor(group, QPalette::Dark, muted);
        palette.setColor(group, QPalette::Shadow, QColor::fromRgba(0xFF14182E));
        palette.setColor(group, QPalette::ToolTipBase, ink);
        palette.setColor(group, QPalette::ToolTipText, white);
    }
    return DesktopThemeRecord { palette, DesktopText::body().font(), style() };
}

QString DesktopTheme::counterStyleSheet()
{
    const auto c = [](QRgb color) { return QColor::fromRgba(color).name(); };
    return QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit { background: #ffffff; color: %1; border: 1px solid %2;"
                          " border-radius: 8px; padding: 12px 13px; selection-background-color: %3;"
                          " selection-color: #ffffff; }"
                          "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 2px solid %3;"
                          " padding: 11px 12px; }"
                          "QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled { background: %4;"
                          " color: %5; }"
                          "QTabBar::tab:selected { color: %3; border-bottom: 2px solid %3; }"
                          "QTabBar::tab:!selected { color: %5; }"
                          "QProgressBar { background: %6; border: none; }"
                          "QProgressBar::chunk { background: %3; }")
        .arg(c(DesktopColors::ink), c(DesktopColors::controlBorder), c(DesktopColors::brand),
            c(DesktopColors::pageBackground), c(DesktopColors::mutedText), c(DesktopColors::brandTint));
}

namespace {

// Whether the widget already draws with the style, itself or through its parent's sheet proxy.
bool hasStyle(const QWidget *widget, const QStyle *style)
{
    const QStyle *current = widget->style();
    if (current == style)
        return true;
    // Under a style sheet Qt hands every new child its parent's style, a style-sheet proxy over the
    // one set above: a widget sharing its styled parent's style is styled already. Setting it again
    // would give it a proxy of its own and re-polish everything below it.
    const QWidget *parent = widget->parentWidget();
    return parent && current == parent->style() && current != QApplication::style();
}

} // namespace

void DesktopTheme::applyTo(QWidget *widget, const DesktopThemeRecord &record)
{
    if (!widget)
        return;
    if (!hasStyle(widget, record.style))
        widget->setStyle(record.style);
    // Palette and font flow down to children by themselves, but not into separate windows.
    if (widget->isWindow()) {
        QPalette palette = record.palette;
        if (qobject_cast<QDialog *>(widget)) {
            for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
                palette.setColor(group, QPalette::Window, Qt::white);
        }
        widget->setPalette(palette);
        widget->setFont(record.font);
    }
}

DesktopThemeScope *desktopPageScope(QWidget *page, QWidget *content)
{
    auto *scope = new DesktopThemeScope(content, page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scope);
    return scope;
}

DesktopThemeScope::DesktopThemeScope(QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _reapply();
    if (child)
        setChild(child);
}

void DesktopThemeScope::setChild(QWidget *child)
{
    m_child = swapLayoutChild(this, m_child, child);
}

void DesktopThemeScope::_reapply()
{
    if (m_applying)
        return;
    m_applying = true;
    const QStyle *previous = m_record.style;
    m_record = DesktopTheme::of(this);
    // The style is the same shared one every time, and Qt keeps it across moves (wrapped in a style
    // sheet proxy below a sheet). Setting it again would drop that proxy and restyle the whole subtree
    // twice when the scope moves below a style sheet.
    if (m_record.style != previous)
        setStyle(m_record.style);
    setPalette(m_record.palette);
    setFont(m_record.font);
    setAutoFillBackground(m_fillsPage);
    _counterAncestorSheets();
    _adopt(this);
    m_applying = false;
}

void DesktopThemeScope::_counterAncestorSheets()
{
    // Only when something above styles the standard controls: a sheet of our own would otherwise
    // put every widget of the subtree under Qt's style sheet machinery for nothing.
    bool styledAbove = qApp && !qApp->styleSheet().isEmpty();
    for (QWidget *ancestor = parentWidget(); ancestor && !styledAbove; ancestor = ancestor->parentWidget())
        styledAbove = !ancestor->styleSheet().isEmpty();
    const QString sheet = styledAbove ? DesktopTheme::counterStyleSheet() : QString();
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

void DesktopThemeScope::setFillsPage(bool fills)
{
    m_fillsPage = fills;
    setAutoFillBackground(fills);
}

void DesktopThemeScope::_watch(QWidget *widget)
{
    widget->removeEventFilter(this);
    widget->installEventFilter(this);
    // Widgets polished before they joined (some build and measure their children early) are
    // styled now; the others when their polish is reported.
    if (widget->testAttribute(Qt::WA_WState_Polished))
        _dress(widget);
    const auto children = widget->children();
    for (QObject *object : children) {
        if (object->isWidgetType())
            _watch(static_cast<QWidget *>(object));
    }
}

void DesktopThemeScope::_dress(QWidget *widget)
{
    DesktopTheme::applyTo(widget, m_record);
    // Below a style sheet Qt passes no font down: a widget without a font of its own would draw in
    // the application's default. It takes the nearest font set above it, as it would inherit it
    // without the root view's sheet. Widgets below a sheet of their own draw as they always did.
    if (styleSheet().isEmpty() || widget == this || widget->isWindow() || widget->testAttribute(Qt::WA_SetFont))
        return;
    for (const QWidget *w = widget; w && w != this; w = w->parentWidget()) {
        if (!w->styleSheet().isEmpty())
            return;
    }
    const QWidget *from = widget->parentWidget();
    while (from && from != this && !from->testAttribute(Qt::WA_SetFont))
        from = from->parentWidget();
    const QFont font = from && from != this ? from->font() : m_record.font;
    // Already drawn in it (the usual case: the application's font is the theme's): setting it again
    // would only make the style sheet work the widget's font out anew.
    if (widget->font() == font)
        return;
    // A text view takes its widget font into its document: a document font of its own stays.
    auto *text = qobject_cast<QTextEdit *>(widget);
    const QFont documentFont = text ? text->document()->defaultFont() : QFont();
    const bool ownDocumentFont = text && documentFont != text->font();
    widget->setFont(font);
    if (ownDocumentFont)
        text->document()->setDefaultFont(documentFont);
}

void DesktopThemeScope::_adopt(QWidget *widget)
{
    // Every widget below watches its own children, so grandchildren added later are found too.
    if (widget != this) {
        widget->removeEventFilter(this);
        widget->installEventFilter(this);
        _dress(widget);
    }
    const auto children = widget->children();
    for (QObject *object : children) {
        if (auto *child = qobject_cast<QWidget *>(object))
            _adopt(child);
    }
}

bool DesktopThemeScope::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::StyleChange:
        // An ancestor's style sheet came or went.
        if (!m_applying) {
            m_applying = true;
            _counterAncestorSheets();
            m_applying = false;
        }
        break;
    case QEvent::ParentChange:
    case QEvent::ApplicationPaletteChange:
        // Derived anew from the ambient theme, so its other settings follow a change of mode.
        _reapply();
        break;
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
        eventFilter(this, event);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool DesktopThemeScope::eventFilter(QObject *watched, QEvent *event)
{
    Q_UNUSED(watched);
    if (event->type() == QEvent::ChildAdded) {
        // The child may still be under construction: only watch it now, style it once polished.
        QObject *object = static_cast<QChildEvent *>(event)->child();
        if (object->isWidgetType()) {
            _watch(static_cast<QWidget *>(object));
        }
    } else if (event->type() == QEvent::ChildPolished) {
        if (auto *widget = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            _dress(widget);
    }
    return false;
}
