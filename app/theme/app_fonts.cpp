#include "app_fonts.h"

#include "app/context/app_engine.h"
#include "platform/async/off_thread.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFuture>

#include <mutex>

namespace {

// The data folder: beside the engine's assets, else data/ beside the program or in a folder above it
// (tests sit in nested build folders).
QString dataFolder()
{
    if (engine::Engine *engine = appEngine()) {
        QString assets = engine->project().assetsPath;
        if (QFileInfo(assets).isRelative())
            assets = QDir(QCoreApplication::applicationDirPath()).filePath(assets);
        return QFileInfo(assets).absolutePath();
    }
    const QDir programDir(QCoreApplication::applicationDirPath());
    QDir dir = programDir;
    for (int level = 0; level < 6; ++level) {
        if (dir.exists(QStringLiteral("data")))
            return dir.filePath(QStringLiteral("data"));
        if (!dir.cdUp())
            break;
    }
    return programDir.filePath(QStringLiteral("data"));
}

} // namespace

QString assetPath(const QString &name)
{
    return QDir(dataFolder()).filePath(name);
}

namespace {

int registerFontFiles(const QString &folder)
{
    const QDir fonts(folder);
    int loaded = 0;
    for (const QString &file : fonts.entryList({ QStringLiteral("*.ttf") }, QDir::Files)) {
        if (QFontDatabase::addApplicationFont(fonts.filePath(file)) >= 0)
            ++loaded;
    }
    qDebug().noquote() << "[AppFonts] loaded" << loaded << "font files";
    // Registering empties the font database; filling it again, and finding which families stand in
    // for ours, costs a few milliseconds that the first text laid out would otherwise pay on the GUI
    // thread. Both are kept for the whole process, so they are done here.
    QFontMetricsF(AppFonts::font(QStringLiteral("poppins_regular"), 14)).horizontalAdvance(QStringLiteral("Kestovar"));
    return loaded;
}

QFuture<int> &fontsLoading()
{
    static QFuture<int> loading;
    return loading;
}

} // namespace

void AppFonts::preload()
{
    // The font database may be filled from any thread; reading the files takes a while on a slow disk.
    static std::once_flag once;
    std::call_once(once, [] {
        fontsLoading()
            = startOffThread(OffThreadPool::work(), registerFontFiles, assetPath(QStringLiteral("assets/fonts")));
    });
}

int AppFonts::load()
{
    preload();
    // Waiting runs the task on this thread when no worker has started it yet.
    return fontsLoading().result();
}

int AppFonts::weightOf(const QString &family)
{
    if (family.contains(QLatin1String("semibold")))
        return 600;
    if (family.contains(QLatin1String("bold")))
        return 700;
    if (family.contains(QLatin1String("medium")))
        return 500;
    return 400;
}

QStringList AppFonts::families()
{
    return { QStringLiteral("Poppins"), QStringLiteral("Noto Sans Tamil") };
}

QFont AppFonts::font(const QString &family, double pixelSize, int weight)
{
    QFont font;
    font.setFamilies(families());
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(static_cast<QFont::Weight>(weight > 0 ? weight : weightOf(family)));
    return font;
}
