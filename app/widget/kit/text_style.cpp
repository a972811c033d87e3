/*
 * Derives changed copies of a text style and turns a style into a QFont. On the way to the font,
 * asset family names become loaded family names and the pixel size becomes points.
 */
#include "text_style.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Logical pixels to points on the primary screen, so 12.5 px stays 12.5 px whatever the DPI setting.
qreal pointsForPixels(qreal pixels)
{
    qreal dpi = 96.0;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY();
    // Keeps the division below from dividing by zero, with the same value as when there is no
    // primary screen.
    if (dpi <= 0)
        dpi = 96.0;
    // A point is 1/72 inch: 14 px give 10.5 pt at 96 dpi and 8.4 pt at 120 dpi.
    return pixels * 72.0 / dpi;
}

} // namespace

KitTextStyle KitTextStyle::withSize(qreal value) const
{
    KitTextStyle copy = *this;
    copy.size = value;
    return copy;
}

KitTextStyle KitTextStyle::withColor(const QColor &value) const
{
    KitTextStyle copy = *this;
    copy.color = value;
    return copy;
}

KitTextStyle KitTextStyle::withWeight(int value) const
{
    KitTextStyle copy = *this;
    copy.weight = value;
    return copy;
}

KitTextStyle KitTextStyle::withHeight(qreal value) const
{
    KitTextStyle copy = *this;
    copy.height = value;
    return copy;
}

QFont KitTextStyle::font() const
{
    QFont result;
    QStringList families { loadedFamily(family) };
    for (const QString &fallback : fallbacks) {
        const QString loaded = loadedFamily(fallback);
        // Different asset names can map to one family, as all names starting with "poppins" do;
        // the first keeps its place, since the order decides the fallback.
        if (!families.contains(loaded))
            families << loaded;
    }
    result.setFamilies(families);
    result.setWeight(QFont::Weight(weight));
    result.setPointSizeF(pointsForPixels(size));
    result.setStyleStrategy(QFont::PreferAntialias);
    result.setHintingPreference(QFont::PreferVerticalHinting);
    return result;
}

QString KitTextStyle::loadedFamily(const QString &assetFamily)
{
    if (assetFamily.startsWith(QLatin1String("poppins")))
        return QStringLiteral("Poppins");
    if (assetFamily.startsWith(QLatin1String("noto")) && assetFamily.endsWith(QLatin1String("tamil")))
        return QStringLiteral("Noto Sans Tamil");
    return assetFamily;
}
