#include "desktop_warm_up.h"

#include "app/desktop/kit/desktop_net_image.h"
#include "app/desktop/kit/desktop_paint.h"
#include "app/desktop/kit/desktop_theme.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// The weights and pixel sizes the desktop pages draw text in (sign-in, shell, dashboard, My Courses).
struct Face {
    int weight;
    qreal size;
};
constexpr Face faces[] = { { 400, 12 }, { 400, 12.5 }, { 400, 13 }, { 400, 13.5 }, { 400, 14 }, { 400, 15 },
    { 500, 13.5 }, { 500, 14 }, { 500, 15 }, { 600, 11 }, { 600, 11.5 }, { 600, 12 }, { 600, 12.5 }, { 600, 13 },
    { 600, 13.5 }, { 600, 14 }, { 600, 14.5 }, { 600, 15 }, { 600, 16 }, { 600, 18 }, { 700, 11 }, { 700, 16 },
    { 700, 17 }, { 700, 18 }, { 700, 20 }, { 700, 22 }, { 700, 26 } };

// Letters, figures and the marks the pages put between them: a mark the first family lacks loads the
// fallback family's engine now rather than in a page's turn.
const QString &sample()
{
    static const QString text = [] {
        QString letters;
        for (char16_t c = 0x20; c < 0x7F; ++c)
            letters += QChar(c);
        return letters + QStringLiteral("\u00B7\u2026\u2013\u2014\u2019\u20B9");
    }();
    return text;
}

// Kept for the run: a font in use keeps its engine in Qt's font cache.
QList<QFont> &warmFonts()
{
    static QList<QFont> fonts;
    return fonts;
}

struct ShadowKind {
    KitShadow (*shadow)();
    qreal radius;
};

QList<std::function<void()>> steps()
{
    QList<std::function<void()>> list;
    for (const Face &face : faces) {
        list << [face] {
            const QFont font = DesktopText::body().withWeight(face.weight).withSize(face.size).font();
            QFontMetricsF(font).horizontalAdvance(sample());
            warmFonts() << font;
        };
    }
    // The avatars' initials (the shell's header and side bar, the dashboard's reviews) under a desktop
    // scope, whose font is the body's.
    for (const qreal avatar : { 32.0, 34.0, 36.0, 40.0, 42.0 }) {
        list << [avatar] {
            const QFont font = DesktopAvatar::initialsFont(DesktopText::body().font(), avatar);
            QFontMetricsF(font).horizontalAdvance(sample());
            warmFonts() << font;
        };
    }
    // The card shadows at the screen's pixel ratio, drawn once onto a scratch image: the painter keeps
    // each blurred template for every card of that look.
    const ShadowKind shadows[] = { { &DesktopShadows::soft, 16 }, { &DesktopShadows::soft, 12 },
        { &DesktopShadows::hover, 16 }, { &DesktopShadows::panel, 20 }, { &DesktopShadows::cover, 14 } };
    for (const ShadowKind &kind : shadows) {
        list << [kind] {
            const QScreen *screen = QGuiApplication::primaryScreen();
            const qreal dpr = screen ? screen->devicePixelRatio() : 1.0;
            // Large enough for the nine slices every card takes (smaller boxes get a shadow of their own).
            QImage scratch(QSize(560, 560) * dpr, QImage::Format_ARGB32_Premultiplied);
            scratch.setDevicePixelRatio(dpr);
            scratch.fill(Qt::transparent);
            QPainter painter(&scratch);
            KitShadowPainter::paint(painter, QRectF(80, 80, 400, 400), kind.radius, kind.shadow(), 1.0, true);
        };
    }
    return list;
}

} // namespace

void desktopWarmUp()
{
    static bool started = false;
    if (started || !QCoreApplication::instance())
        return;
    started = true;
    auto pending = std::make_shared<QList<std::function<void()>>>(steps());
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pending] {
        if (pending->isEmpty()) {
            timer->deleteLater();
            return;
        }
        pending->takeFirst()();
    });
    timer->start();
}
