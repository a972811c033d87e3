/*
 * Shows a page while a pending installer is started, in place of the normal app.
 * DesktopUpdatingApp holds the update and a continuation; start() waits briefly, asks
 * DesktopUpdater to launch the installer, and then either ends the process or hides the window and
 * runs the continuation. The page itself only shows the version and an animation that is not tied
 * to the installer's progress. Building the window launches nothing until start() is called.
 */
#include "desktop_updating_app.h"

#include "app/desktop/kit/desktop_theme.h"
#include "app/theme/app_fonts.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/looping_phase.h"
#include "platform/async/clock.h"
#include "platform/async/timeout.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr QRgb kTop = 0xFF1E2170;
constexpr QRgb kBottom = 0xFF0C0D33;

// An endless bar: a yellow segment sweeping across a faint track.
class SweepBar : public QWidget
{
public:
    explicit SweepBar(QWidget *parent = nullptr)
        : QWidget(parent)
        , m_sweep(kitLoopingPhase(this, 2000, [this](qreal phase) {
            // The callback only stores the phase and asks for a repaint; the position is worked
            // out in paintEvent, so it follows the current size.
            m_phase = phase;
            update();
        }))
    {
        setObjectName(QStringLiteral("updatingProgress"));
        setFixedSize(DesktopUpdatingScreen::barWidth, 6);
    }

protected:
    // The animation runs only while the bar is visible, so a hidden page causes no repaints.
    void showEvent(QShowEvent *) override { m_sweep->start(); }
    void hideEvent(QHideEvent *) override { m_sweep->stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const qreal radius = height() / 2.0;
        painter.setBrush(QColor(255, 255, 255, 40));
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        // The clip cuts the segment to the rounded track while it slides in or out at the ends.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), radius, radius);
        painter.setClipPath(clip);
        // The sweep begins with the segment at the start of the track, so its first frame is not empty.
        const qreal segment = width() * 0.35;
        // The path is one segment longer than the track, so the segment can leave fully. At width
        // 200 the segment is 70 and the path 270: phase 0 gives x = 0, and x later jumps from 200
        // back to -70, both out of sight.
        const qreal travel = width() + segment;
        const qreal x = -segment + travel * std::fmod(m_phase + segment / travel, 1.0);
        painter.setBrush(QColor::fromRgba(DesktopColors::accentYellow));
        painter.drawRoundedRect(QRectF(x, 0, segment, height()), radius, radius);
    }

private:
    QVariantAnimation *m_sweep;
    qreal m_phase = 0;
};

// The logo on a white rounded tile.
class LogoTile : public QWidget
{
public:
    LogoTile()
        : m_logo(assetPath(QStringLiteral("assets/images/logo.png")))
    {
        setFixedSize(64, 64);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()), 16, 16);
        // If the image could not be loaded, the tile stays plain white.
        if (!m_logo.isNull()) {
            // A margin of 10 on each side leaves 44 by 44 for the logo; its proportions are kept,
            // so a wide logo is centred with space above and below.
            const QRect inner = rect().adjusted(10, 10, -10, -10);
            const QPixmap scaled = m_logo.scaled(inner.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            painter.drawPixmap(inner.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
        }
    }

private:
    QPixmap m_logo;
};

} // namespace

DesktopUpdatingScreen::DesktopUpdatingScreen(const QString &version, QWidget *parent)
    : QWidget(parent)
    , m_version(version)
{
    setObjectName(QStringLiteral("desktopUpdatingScreen"));
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(0);
    column->addStretch();
    column->addWidget(new LogoTile, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    m_title = new KitLabel(QString(), DesktopText::pageTitle().withColor(Qt::white).withSize(24));
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    auto *note = new KitLabel(QStringLiteral("The app will reopen by itself in a moment."),
        DesktopText::body().withColor(DesktopColors::withOpacity(DesktopColors::white, 0.75)));
    note->setAlignment(Qt::AlignHCenter);
    column->addWidget(note, 0, Qt::AlignHCenter);
    column->addSpacing(28);
    column->addWidget(new SweepBar, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    auto *captions = new QWidget;
    captions->setFixedWidth(barWidth);
    auto *row = new QHBoxLayout(captions);
    row->setContentsMargins(0, 0, 0, 0);
    const KitTextStyle caption
        = DesktopText::small().withColor(DesktopColors::withOpacity(DesktopColors::white, 0.7));
    row->addWidget(new KitLabel(QStringLiteral("Installing…"), caption));
    row->addStretch();
    row->addWidget(new KitLabel(QStringLiteral("Sign-in and downloads kept"), caption));
    column->addWidget(captions, 0, Qt::AlignHCenter);
    column->addStretch();
    // Must follow the creation of m_title, which setVersion writes to.
    setVersion(version);
}

void DesktopUpdatingScreen::setVersion(const QString &version)
{
    m_version = version;
    m_title->setText(title());
    // The accessible name is set along with the text, so a screen reader announces the same
    // version as the page shows.
    m_title->setAccessibleName(title());
}

QString DesktopUpdatingScreen::title() const
{
    // Without a version the title leaves out the "to", so it never ends in a dangling word.
    return m_version.isEmpty() ? QStringLiteral("Updating Kestovar")
                               : QStringLiteral("Updating Kestovar to ") + m_version;
}

void DesktopUpdatingScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor::fromRgba(kTop));
    gradient.setColorAt(1, QColor::fromRgba(kBottom));
    painter.fillRect(rect(), gradient);
}

DesktopUpdatingApp::DesktopUpdatingApp(DesktopPendingUpdate update, std::function<void()> continuation, QWidget *parent)
    : QWidget(parent)
    , m_update(std::move(update))
    , m_continuation(std::move(continuation))
{
    setObjectName(QStringLiteral("desktopUpdatingApp"));
    setWindowTitle(QStringLiteral("Kestovar Training Academy"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Reads the version from m_update because the parameter has already been moved from.
    m_screen = new DesktopUpdatingScreen(m_update.version, this);
}

void DesktopUpdatingApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The page is in no layout, so its size has to follow the window here.
    m_screen->setGeometry(rect());
}

void DesktopUpdatingApp::start()
{
    // A second call would launch the installer again and could run the continuation twice.
    if (m_started)
        return;
    m_started = true;
    _launch();
}

QCoro::Task<> DesktopUpdatingApp::_launch()
{
    // The window may be destroyed during the waits below. Everything needed later is therefore
    // copied now, and after the first co_await members are reached only through the guarded
    // pointer.
    QPointer<DesktopUpdatingApp> self(this);
    const DesktopPendingUpdate update = m_update;
    auto continuation = m_continuation;
    // Leaves the page on screen for 1.2 seconds before the installer starts.
    auto delayTask = delay(DesktopUpdater::launchWait);
    co_await std::move(delayTask);
    auto &updater = DesktopUpdater::instance();
    auto launching = updater.launchInstaller(update);
    if (co_await std::move(launching)) {
        if (updater.exitProcess)
            updater.exitProcess();
        else
            QCoreApplication::exit(0);
        co_return;
    }
    // The launch failed, so the app goes on as usual. The continuation runs from the local copy
    // and is called even if the window is already gone.
    if (self)
        self->hide();
    if (continuation)
        continuation();
}
