#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

// One text style: the six settings a text style sets. Sizes are logical pixels, the line height a
// multiple of the size.
struct KitTextStyle {
    QString family;
    QStringList fallbacks;
    int weight = 400;
    QColor color;
    qreal size = 14;
    qreal height = 1.0;

    KitTextStyle withSize(qreal value) const;
    KitTextStyle withColor(const QColor &value) const;
    KitTextStyle withWeight(int value) const;
    KitTextStyle withHeight(qreal value) const;

    // The loaded font family behind an asset family name ("poppins_bold" -> "Poppins").
    static QString loadedFamily(const QString &assetFamily);

    // The font with the loaded families (the Latin face first, the Tamil face as fallback).
    QFont font() const;
    qreal lineHeight() const { return size * height; }

    bool operator==(const KitTextStyle &other) const = default;
};
