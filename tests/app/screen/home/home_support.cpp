#include "home_support.h"
#include "layout_checks.h"

#include "app/controller/app_theme_controller.h"
#include "app/restapi/api_client.h"
#include "app/widget/kit/image_loader.h"
#include "platform/state/controller_registry.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

QWidget *shownChild(const QWidget *root, const QString &name)
{
    for (QWidget *widget : root->findChildren<QWidget *>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

bool waitUntilShown(const QWidget *root)
{
    const auto picturesPending = [] {
        QNetworkAccessManager *pictures = KitImageLoader::instance().networkAccessManager();
        for (const QNetworkReply *reply : pictures->findChildren<QNetworkReply *>()) {
            if (!reply->isFinished())
                return true;
        }
        // Downloaded pictures wait for their decode, or decode, until the loader hands them out.
        return KitImageLoader::instance().pendingDecodes() > 0;
    };
    // A section laid out may ask for more pictures, so both have to hold at once.
    for (int round = 0; round < 10; ++round) {
        if (!QTest::qWaitFor(
                [&] {
                    QCoreApplication::processEvents();
                    return !picturesPending();
                },
                10000))
            return false;
        if (!LayoutChecks::settle(root))
            return false;
        QCoreApplication::processEvents();
        if (!picturesPending())
            return true;
    }
    return false;
}

void FakeChatUnreadFeed::watch(
    const QString &collection, const QString &documentId, const QString &field, QObject *context, Listener listener)
{
    watched << collection + QLatin1Char('/') + documentId + QLatin1Char('.') + field;
    m_watchers.append({ documentId, context, listener });
    if (m_values.contains(documentId))
        listener(m_values.value(documentId));
}

void FakeChatUnreadFeed::set(const QString &documentId, const std::optional<Json> &value)
{
    m_values.insert(documentId, value);
    for (const Watcher &watcher : std::as_const(m_watchers)) {
        if (watcher.documentId == documentId && watcher.context)
            watcher.listener(value);
    }
}

PhoneShellFixture::PhoneShellFixture(QSize window)
{
    if (qEnvironmentVariableIsSet("KESTOVAR_CONNECTIVITY_HOST"))
        connectivityHostBefore = qgetenv("KESTOVAR_CONNECTIVITY_HOST");
    qputenv("KESTOVAR_CONNECTIVITY_HOST", "localhost");
    clock.install();
    setDesktopLayoutForTest(false);
    ChatUnreadFeed::install(&feed);
    Dashborad::setAppCloser([this] { ++closeCount; });
    if (!ControllerRegistry::instance().isRegistered<AppThemeController>())
        ControllerRegistry::instance().put(new AppThemeController(false), ControllerRegistry::Lifetime::Permanent);
    root->resize(window);
    storeToken(QStringLiteral("tok-phone"));
    routePriming();
    answerProfile(QStringLiteral("Asha Verma"), QStringLiteral("9876543210"), QStringLiteral("asha@kestovar.test"));
    backend.onJson("*", "/api/app-drawer-menus", envelope(200, Json::array()));
    backend.onJson("*", "/api/category-get-ac-package", envelope(200, Json::array()));
    answerSummary(Json { { "chat_unread", 0 }, { "notification_unread", 0 } });
}

PhoneShellFixture::~PhoneShellFixture()
{
    nav->replaceAll(new QWidget, QStringLiteral("end"), Navigator::Transition::None);
    // Requests still on their way end here, against this backend: the controllers outlive the fixture
    // and would otherwise wait for them in the next test.
    waitForReplies();
    QTest::qWait(1);
    Dashborad::setAppCloser({});
    ChatUnreadFeed::install(installedFeed);
    setDesktopLayoutForTest(true);
    if (connectivityHostBefore)
        qputenv("KESTOVAR_CONNECTIVITY_HOST", *connectivityHostBefore);
    else
        qunsetenv("KESTOVAR_CONNECTIVITY_HOST");
}

void PhoneShellFixture::answerProfile(const QString &name, const QString &mobile, const QString &email)
{
    Json profile = { { "id", 7 }, { "name", name.toStdString() }, { "mobile", mobile.toStdString() },
        { "father_name", "Ramesh Verma" } };
    if (!email.isEmpty())
        profile["email"] = email.toStdString();
    backend.onJson("*", "/api/profile-get", envelope(200, profile));
}

void PhoneShellFixture::answerSummary(const Json &data)
{
    backend.onJson("*", "/api/notification-unread-summary", envelope(200, data));
}

Dashborad *PhoneShellFixture::openShell()
{
    auto *shell = new Dashborad;
    nav->replaceAll(shell, QStringLiteral("Dashborad"), Navigator::Transition::None);
    QTest::qWait(20);
    return shell;
}

QStringList PhoneShellFixture::paths() const
{
    QStringList out;
    for (const RecordedRequest &request : backend.requests()) {
        if (!request.path.startsWith(QLatin1String("/api/app-analytics")))
            out << request.path;
    }
    return out;
}

bool PhoneShellFixture::waitForReplies()
{
    // A request is in flight while its reply is unfinished; the ones the backend holds on purpose
    // stay so until released, and their time-outs are what the test moves the clock for.
    const auto inFlight = [] {
        int count = 0;
        for (const QNetworkReply *reply : ApiClient::httpClient().findChildren<QNetworkReply *>())
            count += reply->isFinished() ? 0 : 1;
        return count;
    };
    QCoreApplication::processEvents();
    return QTest::qWaitFor(
        [&] {
            QCoreApplication::processEvents();
            return inFlight() <= backend.heldCount();
        },
        10000);
}

void PhoneShellFixture::advance(qint64 ms)
{
    // From one due timer to the next; at each stop the replies of the requests it started come in
    // before the clock moves on, so no reply is taken after a timer that falls due later.
    const qint64 target = clock.monotonicMs() + std::max<qint64>(ms, 0);
    QVERIFY(waitForReplies());
    for (;;) {
        const qint64 left = target - clock.monotonicMs();
        const std::optional<qint64> next = clock.msToNextTimer();
        clock.advance(next && *next < left ? *next : left);
        QVERIFY2(waitForReplies(), "a request to the backend got no reply");
        if (clock.monotonicMs() >= target)
            return;
    }
}
