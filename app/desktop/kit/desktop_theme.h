#pragma once

#include "app/widget/kit/paint.h"
#include "app/widget/kit/text_style.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QList>
#include <QPalette>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

class QStyle;

// Colour tokens of the desktop layout, listed once by role.
namespace DesktopColors {
inline constexpr QRgb brand = 0xFF31328F;
inline constexpr QRgb brandDeep = 0xFF23246C;
inline constexpr QRgb brandBright = 0xFF3D3FB4;
inline constexpr QRgb brandTint = 0xFFEEF0FB;
inline constexpr QRgb accentYellow = 0xFFF8D82F;
inline constexpr QRgb onAccent = 0xFF1C1D2E;
inline constexpr QRgb ink = 0xFF1B1F2E;
inline constexpr QRgb bodyText = 0xFF3A4057;
inline constexpr QRgb mutedText = 0xFF5F667C;
inline constexpr QRgb pageBackground = 0xFFF4F5F9;
inline constexpr QRgb hairline = 0xFFE3E6EE;
inline constexpr QRgb controlBorder = 0xFFCDD2DE;
inline constexpr QRgb danger = 0xFFBE2530;
inline constexpr QRgb mutedFill = 0xFFEEF0F4;
inline constexpr QRgb segmentTrack = 0xFFE9EBF2;
inline constexpr QRgb heroBase = 0xFF16174A;
inline constexpr QRgb heroText = 0xFFD4D6FF;
inline constexpr QRgb backButtonFill = 0xFFF8F9FC;
inline constexpr QRgb imageTag = 0xB811122F;
inline constexpr QRgb ratingStar = 0xFFF5A400;
inline constexpr QRgb white = 0xFFFFFFFF;

// A token at another opacity (0..1), as the kit uses white at 14 % and the like.
QColor withOpacity(QRgb color, qreal opacity);
} // namespace DesktopColors

// Colour tone of a badge, an icon tile or a statistic tile. The order fixes the colours.
enum class DesktopTone { brand, success, warning, danger, info, review, muted, highlight };

QColor desktopToneForeground(DesktopTone tone);
QColor desktopToneBackground(DesktopTone tone);
// "DesktopTone.brand" and so on.
QString toString(DesktopTone tone);

// The eight text styles of the desktop layout; each call builds a new style.
class DesktopText
{
public:
    DesktopText() = delete;

    static KitTextStyle pageTitle();
    static KitTextStyle metric();
    static KitTextStyle sectionTitle();
    static KitTextStyle cardTitle();
    static KitTextStyle body();
    static KitTextStyle bodyStrong();
    static KitTextStyle small();
    static KitTextStyle label();

    static KitTextStyle _t(
        const QString &family, const QStringList &fallbacks, int weight, const QColor &color, qreal size, qreal height);

    // The loaded font family behind an asset family name ("poppins_bold" -> "Poppins").
    static QString loadedFamily(const QString &assetFamily);
};

namespace DesktopShadows {
KitShadow soft();
KitShadow panel();
KitShadow hover();
KitShadow cover();
} // namespace DesktopShadows

// Top-left to bottom-right through deep brand, brand and bright brand.
QLinearGradient desktopBrandGradient(const QRectF &rect);

// Lays a pushed page's content out as one column without margins or spacing, on the page background.
QVBoxLayout *desktopPageColumn(QWidget *content);

// What a scope applies to its subtree: palette, font and the desktop style.
struct DesktopThemeRecord {
    QPalette palette;
    QFont font;
    QStyle *style = nullptr;
};

// The desktop look derived from the ambient theme: the roles the desktop layout owns are replaced,
// everything else stays as the ambient theme has it. Built anew on every call.
class DesktopTheme
{
public:
    DesktopTheme() = delete;

    static DesktopThemeRecord of(const QWidget *context);

    // The style every scope shares (a proxy over Fusion that paints the desktop controls).
    static QStyle *style();

    // Metrics of the themed controls.
    static constexpr qreal buttonRadius = 10;
    static constexpr int buttonMinHeight = 44;
    static constexpr int elevatedSideInset = 18;
    static constexpr int outlinedSideInset = 16;
    static constexpr int textButtonMinHeight = 40;
    static constexpr qreal inputRadius = 8;
    static constexpr int inputPaddingX = 14;
    static constexpr int inputPaddingY = 13;
    static constexpr qreal dialogRadius = 16;
    static constexpr int scrollbarThickness = 8;
    static constexpr int tooltipDelayMs = 400;

    static KitTextStyle buttonText();
    static KitTextStyle dialogTitle();
    static KitTextStyle dialogContent();
    static KitTextStyle chipLabel();
    static KitTextStyle chipSelectedLabel();

    // Applies a record to one widget; separate windows (dialogs) also get the palette and font.
    static void applyTo(QWidget *widget, const DesktopThemeRecord &record);

    // Rules that restore the desktop inputs and progress bars under an ancestor's style sheet (the
    // phone theme styles the standard controls of the whole root view with one).
    static QString counterStyleSheet();
};

// Places its subtree under the desktop look: every widget below it, and the dialogs and tooltips
// opened from inside, take the desktop palette, font and style. Nothing is set app-wide, so phone
// screens keep their own theme and the desktop look stays light under a dark app theme.
class DesktopThemeScope : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopThemeScope(QWidget *child = nullptr, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    void setChild(QWidget *child);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Scopes that paint their own background (the dialog panel) turn the page fill off.
    void setFillsPage(bool fills);

private:
    void _adopt(QWidget *widget);
    void _dress(QWidget *widget);
    void _watch(QWidget *widget);
    void _counterAncestorSheets();
    void _reapply();

    QWidget *m_child = nullptr;
    DesktopThemeRecord m_record;
    bool m_applying = false;
    bool m_fillsPage = true;
};

// Fills a pushed page with its content under a theme scope, edge to edge; answers the scope.
DesktopThemeScope *desktopPageScope(QWidget *page, QWidget *content);
