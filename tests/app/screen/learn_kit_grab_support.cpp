/*
 * Renders widgets supplied by a caller into PNG files and returns the same images for further
 * checks. prepare() changes process-wide font and screen state, so it belongs before the first
 * grab. grabBothThemes() then runs the builder once per theme on a fresh page and asks folder()
 * for the target directory at each save.
 */
#include "learn_kit_grab_support.h"

#include "test_helpers.h"

#include "app/theme/app_fonts.h"
#include "app/theme/lms_theme.h"
#include "platform/display/screen_scale.h"

#include <QDir>
#include <QTest>
#include <QVBoxLayout>

namespace KitGrab {

void prepare()
{
    AppFonts::load();
    ScreenScale::instance().setScreenSize(QSize(375, 812));
}

QString folder()
{
    QString path = grabFolder();
    if (path.isEmpty())
        path = QDir(assetPath(QString())).absoluteFilePath(QStringLiteral("../gallery"));
    QDir().mkpath(path);
    return QDir::cleanPath(path);
}

QList<QImage> grabBothThemes(const QString &name, const std::function<QList<QWidget *>()> &build)
{
    QList<QImage> images;
    const LmsThemeData before = LmsTheme::active();
    for (const bool dark : { false, true }) {
        // The theme is switched before build() runs, so widgets that read colours in their
        // constructors get the right ones. The earlier theme is put back after the loop.
        LmsTheme::setActive(dark ? LmsTheme::dark() : LmsTheme::light());
        QWidget page;
        LmsTheme::applyTo(&page, dark ? LmsTheme::dark() : LmsTheme::light());
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(10);
        // The layout gives each widget to the page, which dies at the end of the round. The
        // builder must therefore return new widgets on each call.
        for (QWidget *widget : build())
            column->addWidget(widget);
        column->addStretch(1);
        page.setFixedSize(375, 812);
        page.show();
        // Keeps the event loop running so that asynchronous work, such as image loading, can
        // finish before the grab.
        QTest::qWait(250);
        const QImage image = page.grab().toImage();
        image.save(QDir(folder()).filePath(name + (dark ? QStringLiteral("_dark.png") : QStringLiteral("_light.png"))));
        images.append(image);
    }
    LmsTheme::setActive(before);
    return images;
}

// Alpha is not compared.
bool near(const QColor &actual, const QColor &expected, int tolerance)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

} // namespace KitGrab
