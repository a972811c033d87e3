#include "my_app.h"

#include "app/app/get_dependency.h"
#include "app/app/splash.h"
#include "app/context/app_engine.h"
#include "app/controller/app_theme_controller.h"
#include "app/desktop/auth/desktop_session_dialog.h"
#include "app/desktop/update/desktop_update_overlay.h"
#include "app/desktop/update/desktop_updater.h"
#include "app/restapi/api_client.h"
#include "app/restapi/navigator_session_end_host.h"
#include "app/services/app_analytics_service.h"
#include "app/theme/lms_theme.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/scaffold_messenger.h"
#include "platform/display/screen_scale.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLocale>
#include <QMouseEvent>
#include <QShortcut>
#include <QTimer>

MyApp::MyApp(QWidget *root, QObject *parent)
    : QObject(parent)
    , m_root(root)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_theme = ControllerRegistry::instance().find<AppThemeController>();

    ScreenScale &scale = ScreenScale::instance();
    scale.setMinTextAdapt(true);
    scale.setSplitScreenMode(true);
    scale.setFontSizesByWidth(true);
    scale.setScreenSize(root->size());
    root->installEventFilter(this);
    qApp->installEventFilter(this);

    m_navigator = new Navigator(root, this);
    m_navigator->setPageWrapper([](QWidget *page) -> QWidget * { return new DesktopUpdateOverlay(page); });
    m_navigator->setRouteChangeCallback([](const RouteInfo &route) { onRouteChange(route.name); });
    m_messenger = new ScaffoldMessenger(root);
    scaffoldMessengerKey.attach(m_messenger);
    // A notice stays over the page that replaces the one it was shown on.
    connect(m_navigator, &Navigator::routeChanged, m_messenger, [this] {
        if (!m_messenger->isHidden())
            m_messenger->raise();
    });

    // A confirmed session end shows its dialog on this navigator and returns to the splash.
    m_sessionEndHost = std::make_unique<NavigatorSessionEndHost>([] { return new Splash; }, &desktopSessionDialog);
    ApiClient::setSessionEndHost(m_sessionEndHost.get());

    auto *back = new QShortcut(QKeySequence::Back, root);
    connect(back, &QShortcut::activated, m_navigator, [this] { m_navigator->back(); });

    initState();
    // The initial binding runs before the first screen.
    GetDependency::dependencies();
    build();
}

MyApp::~MyApp()
{
    ApiClient::setSessionEndHost(nullptr);
    if (qApp)
        qApp->removeEventFilter(this);
}

void MyApp::initState()
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &MyApp::didChangeAppLifecycleState);
    QPointer<MyApp> self(this);
    const auto afterFirstFrame = [self] {
        if (self)
            self->_checkForUpdate();
    };
    if (engine::Engine *engine = appEngine())
        engine->addNextFrameCallback(afterFirstFrame);
    else
        QTimer::singleShot(0, this, afterFirstFrame);
}

void MyApp::build()
{
    applyTheme();
    // The flag rebuilds the app in the other record at once.
    m_theme->isDarkMode.watch(this, [this] { applyTheme(); });
    m_navigator->push(new Splash, QStringLiteral("/"));
}

void MyApp::applyTheme()
{
    if (!m_root)
        return;
    const bool dark = m_theme && m_theme->isDarkMode();
    LmsTheme::applyTo(m_root, dark ? LmsTheme::dark() : LmsTheme::light());
}

void MyApp::_checkForUpdate()
{
    DesktopUpdater::instance().checkAfterLaunch();
}

void MyApp::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        _checkForUpdate();
}

void MyApp::onRouteChange(const QString &routeName)
{
    if (routeName.isEmpty() || routeName == QLatin1String("/"))
        return;
    AppAnalyticsService::instance().trackScreen(routeName);
}

bool MyApp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_root && event->type() == QEvent::Resize) {
        ScreenScale::instance().setScreenSize(m_root->size());
    } else if (event->type() == QEvent::MouseButtonPress && m_root) {
        // A tap that no control takes releases the keyboard focus of an open text field. The press
        // already gave the focus to the control that takes it: a tap inside the focused control (the
        // viewport of a multi-line field, say) keeps it.
        auto *target = qobject_cast<QWidget *>(watched);
        QWidget *focused = QApplication::focusWidget();
        if (target && focused && m_root->isAncestorOf(target) && m_root->isAncestorOf(focused)
            && target->focusPolicy() == Qt::NoFocus && !target->isAncestorOf(focused) && target != focused
            && !focused->isAncestorOf(target)) {
            focused->clearFocus();
        }
    }
    return QObject::eventFilter(watched, event);
}
