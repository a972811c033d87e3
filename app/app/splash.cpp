/*
 * Shows the branded waiting card and decides which page follows it. Building a Splash starts two
 * independent jobs: _fetchSplash() asks the user controller for the slides shortly after the first
 * paint, and _navigator() waits out the pause, looks for a stored token and replaces the splash
 * with the shell or the sign-in page. Neither waits for the other, so a slow slides request does
 * not hold up the next page. The logo sits in one static future that preloadLogo() fills and each
 * splash reads. UserController has to be registered before a Splash is built.
 */
#include "splash.h"

#include "app/context/app_layout.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/desktop/auth/desktop_login_screen.h"
#include "app/desktop/shell/desktop_shell.h"
#include "app/screen/auth/login.h"
#include "app/screen/home/dashborad.h"
#include "app/services/secure_storage_service.h"
#include "app/theme/app_fonts.h"
#include "app/widget/kit/app_logo.h"
#include "app/widget/notices.h"
#include "platform/async/clock.h"
#include "platform/async/timeout.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"

#include <QDebug>
#include <QFuture>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr quint32 kBackground = 0xFF0B1020;
constexpr quint32 kCard = 0xFF111827;
constexpr quint32 kCardBorder = 0xFF263244;
constexpr quint32 kLine = 0xFFCBD5E1;
constexpr quint32 kBarTrack = 0xFF1E293B;
constexpr quint32 kBar = 0xFFFACD12;

// A rounded surface of one colour.
class RoundedBox : public QWidget
{
public:
    RoundedBox(QColor fill, QColor border, int radius, QWidget *parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_border(border)
        , m_radius(radius)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset puts the middle of the 1-pixel border on pixel centres, so it is
        // drawn whole instead of being cut at the widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        painter.fillPath(path, m_fill);
        if (m_border.isValid())
            painter.strokePath(path, QPen(m_border, 1));
    }

private:
    QColor m_fill;
    QColor m_border;
    int m_radius;
};

// An indeterminate linear progress bar: a yellow segment sliding over a dark track.
class SlidingBar : public QWidget
{
public:
    explicit SlidingBar(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(4);
        setAccessibleName(QStringLiteral("Loading"));
        m_animation.setStartValue(0.0);
        m_animation.setEndValue(1.0);
        m_animation.setDuration(1400);
        m_animation.setLoopCount(-1);
        connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_phase = v.toDouble();
            update();
        });
        m_animation.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(kBarTrack));
        const double w = width();
        const double segment = w * 0.35;
        // The segment comes in from beyond the left edge and leaves past the right one, so the
        // jump back at each loop is not seen. With w = 368 the segment is 128.8 wide: x runs from
        // -128.8 at phase 0 through 119.6 at 0.5, where it is centred, to 368 at 1.
        const double x = -segment + (w + segment) * m_phase;
        painter.fillRect(QRectF(x, 0, segment, height()), QColor::fromRgba(kBar));
    }

private:
    QVariantAnimation m_animation;
    double m_phase = 0;
};

constexpr int kLogoSize = 72;

// Fits the logo into 72 by 72 and keeps its proportions: 144 by 96 becomes 72 by 48. A null image
// passes through, and logoTile() then leaves its label empty.
QImage scaledLogo(const QImage &image)
{
    if (image.isNull())
        return image;
    return image.scaled(kLogoSize, kLogoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The logo at the tile's size, read once per process; every splash, also after a sign-out, shows it.
QFuture<QImage> &logoImage()
{
    // A default-constructed future is not valid; preloadLogo() uses that to tell that no read has
    // been started yet.
    static QFuture<QImage> image;
    return image;
}

QWidget *logoTile(QWidget *parent)
{
    auto *tile = new RoundedBox(Qt::white, QColor(), 18, parent);
    // 96 minus the 12-pixel margin on both sides leaves 72, the size of the scaled logo, so change
    // these numbers together with kLogoSize.
    tile->setFixedSize(96, 96);
    auto *layout = new QVBoxLayout(tile);
    layout->setContentsMargins(12, 12, 12, 12);
    auto *logo = new QLabel(tile);
    logo->setTextFormat(Qt::PlainText);
    logo->setObjectName(QStringLiteral("splashLogo"));
    logo->setAccessibleName(QStringLiteral("Kestovar Training Academy logo"));
    logo->setAlignment(Qt::AlignCenter);
    Splash::preloadLogo();
    // result() blocks until the future has finished, so the first splash waits here if the decode
    // is still running. The call above makes sure there is a future to wait on.
    const QImage image = logoImage().result();
    if (!image.isNull())
        logo->setPixmap(QPixmap::fromImage(image));
    layout->addWidget(logo);
    return tile;
}

} // namespace

Splash::DesktopSplashView::DesktopSplashView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("desktopSplashView"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(kBackground));
    setPalette(palette);
    setFocusPolicy(Qt::NoFocus);

    auto *outer = new QVBoxLayout(this);
    outer->addStretch();
    auto *card = new RoundedBox(QColor::fromRgba(kCard), QColor::fromRgba(kCardBorder), 24, this);
    card->setObjectName(QStringLiteral("splashCard"));
    card->setFixedWidth(440);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch();

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(36, 36, 36, 32);
    layout->setSpacing(0);
    layout->addWidget(logoTile(card), 0, Qt::AlignHCenter);
    layout->addSpacing(24);

    auto *title = new QLabel(QStringLiteral("Kestovar Training Academy"), card);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("splashTitle"));
    title->setAccessibleName(title->text());
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setFont(AppFonts::font(QStringLiteral("poppins_bold"), 24, 900));
    title->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
    layout->addWidget(title);
    layout->addSpacing(8);

    auto *line = new QLabel(QStringLiteral("Preparing your Windows learning workspace"), card);
    line->setTextFormat(Qt::PlainText);
    line->setObjectName(QStringLiteral("splashLine"));
    line->setAccessibleName(line->text());
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    line->setFont(AppFonts::font(QStringLiteral("poppins_regular"), 14));
    line->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(kLine).name()));
    layout->addWidget(line);
    layout->addSpacing(24);

    layout->addWidget(new SlidingBar(card));
}

void Splash::preloadLogo()
{
    // Scaled on the worker that decodes it, right after the decode (at once here if already decoded).
    if (!logoImage().isValid())
        logoImage() = appLogo().then(scaledLogo);
}

Splash::Splash(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("splash"));
    // It holds no control: a reader hears this name where focus starts at launch.
    setAccessibleName(QStringLiteral("Kestovar Training Academy"));
    // The first lookup builds the user controller.
    m_userController = ControllerRegistry::instance().find<UserController>();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new DesktopSplashView(this);
    view->installEventFilter(this);
    layout->addWidget(view);
    initState();
}

void Splash::initState()
{
    // The slides' request starts once the splash has painted, as setting it up would delay that
    // paint; a splash that is not painted (a hidden window) starts it before it moves on.
    m_slidesStart = Clock::instance().createTimer(this);
    connect(m_slidesStart, &ClockTimer::timeout, this, [this] { _fetchSplash(); });
    // pauseMs / 2 is 400 ms, so this fallback falls inside the 800 ms pause that _navigator()
    // waits.
    m_slidesStart->start(std::chrono::milliseconds(pauseMs / 2));
    _navigator();
}

bool Splash::eventFilter(QObject *watched, QEvent *event)
{
    // The card covers the whole splash: its paint is the splash's.
    if (event->type() == QEvent::Paint && m_slidesStart && m_slidesStart->isActive()) {
        // The stopped timer also marks the request as launched: later paints find it inactive and
        // do not ask again.
        m_slidesStart->stop();
        // The filter sees the event before the view does; the zero timer lets this paint finish
        // first.
        QTimer::singleShot(0, this, [this] { _fetchSplash(); });
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> Splash::_fetchSplash()
{
    // Held as a guarded local: nothing after the await reads a member, so the splash may be gone
    // by the time the request ends.
    QPointer<UserController> controller = m_userController;
    if (!controller)
        co_return;
    try {
        auto fetchSplashTask = controller->fetchSplash();
        co_await std::move(fetchSplashTask);
    } catch (...) {
        // Started and not awaited: its failure reports to no one.
    }
}

// Leads from the pause to the next page. The pause takes 800 ms and the token read is given at
// most 900 ms more, so the choice falls about 1.7 s after the start at the latest. The splash can
// be destroyed during either wait, so self is tested after each one before going on.
QCoro::Task<> Splash::_navigator()
{
    QPointer<Splash> self(this);
    auto delayTask = delay(std::chrono::milliseconds(pauseMs));
    co_await std::move(delayTask);
    if (!self)
        co_return;
    bool signedIn = false;
    try {
        auto read = SecureStorageService::getToken();
        auto limited = withTimeout(std::move(read), std::chrono::milliseconds(tokenReadLimitMs));
        // The outer optional is empty when the time limit ran out, the inner one when the store
        // holds no token.
        const std::optional<std::optional<QString>> token = co_await std::move(limited);
        // A stored value counts, even an empty one; a slow store counts as none.
        signedIn = token.has_value() && token->has_value();
    } catch (...) {
        qDebug().noquote() << "[Splash] token read failed; opening sign-in";
        signedIn = false;
    }
    if (!self)
        co_return;
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return;
    qDebug().noquote() << (signedIn ? "[Splash] token found; opening the shell" : "[Splash] no token; opening sign-in");
    try {
        if (signedIn)
            _openShell(navigator);
        else
            _openSignIn(navigator);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Splash] opening the first page failed:" << error.what();
        // Without this fallback the splash would stay on screen with nothing left to move it on.
        _openSignIn(navigator);
    }
}

// The layout picks the targets: the desktop shell and sign-in, or the phone dashboard and sign-in.
void Splash::_openShell(Navigator *navigator)
{
    // The route name is also what MyApp::onRouteChange() reports as the screen, so renaming one
    // changes the reported screen views. The desktop names start with a slash and the phone names
    // do not.
    if (isDesktopLayout())
        navigator->replaceAll(new DesktopShell, QStringLiteral("/DesktopShell"), Navigator::Transition::Fade);
    else
        navigator->replaceAll(new Dashborad, QStringLiteral("Dashborad"), Navigator::Transition::Fade);
}

void Splash::_openSignIn(Navigator *navigator)
{
    if (isDesktopLayout())
        navigator->replaceAll(
            new DesktopLoginScreen, QStringLiteral("/DesktopLoginScreen"), Navigator::Transition::Fade);
    else
        navigator->replaceAll(new Login, QStringLiteral("Login"), Navigator::Transition::Fade);
}
