#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The app's font families. A family name of the designs ("poppins_semibold", with the Tamil
// fallback "noto_semibold_tamil") maps to the families {"Poppins", "Noto Sans Tamil"} at the
// weight its name gives.
class AppFonts
{
public:
    // Starts loading the TTF files of the assets' fonts folder on a worker, once.
    static void preload();
    // Loads them once (or waits for the preload); answers how many were loaded.
    static int load();
    // "poppins_regular" -> 400, "_medium" -> 500, "_semibold" -> 600, "_bold" -> 700.
    static int weightOf(const QString &family);
    static QStringList families();
    // A font of the family (with its Tamil fallback) at a pixel size; weight 0 takes the family's.
    static QFont font(const QString &family, double pixelSize, int weight = 0);
};

// The folder the program's assets sit in, and the path of one asset ("assets/images/logo.png").
QString assetPath(const QString &name);
