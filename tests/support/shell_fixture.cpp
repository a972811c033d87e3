/*
 * Sets up a whole app environment for one test: temporary folders, stores, a fake backend, and a
 * root window with navigator and messenger. The process-wide instances point at members of the
 * fixture, so they are set before the app's dependencies are created and cleared only after the
 * widgets are gone. Tests route answers on the backend, open pages through show() or openShell(),
 * and check notices from the recorded list.
 */
#include "shell_fixture.h"

#include "test_helpers.h"

#include "app/app/get_dependency.h"
#include "app/desktop/shell/desktop_shell.h"
#include "app/widget/notices.h"
#include "platform/state/controller_registry.h"
#include "platform/storage/standard_folders.h"

#include <QAbstractButton>
#include <QTest>

ShellFixture::ShellFixture()
{
    StandardFolders::setRoot(dir.path());
    prefs = std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.sqlite")));
    Preferences::setInstance(prefs.get());
    SecureStore::setInstance(&store);
    backend.useAsApiBase();
    AppAnalyticsService::setInstance(&analytics);
    Notices::resetErrorMemory();
    ControllerRegistry::instance().reset();
    GetDependency::dependencies();
    root = std::make_unique<QWidget>();
    root->resize(1280, 720);
    root->show();
    nav = std::make_unique<Navigator>(root.get());
    messenger = std::make_unique<ScaffoldMessenger>(root.get());
    scaffoldMessengerKey.attach(messenger.get());
    QObject::connect(messenger.get(), &ScaffoldMessenger::snackBarShown, [this](const QString &text) { shownNotices << text; });
    // Analytics events are accepted and ignored.
    backend.onJson("POST", "/api/app-analytics/heartbeat", Json { { "status", true } });
}

ShellFixture::~ShellFixture()
{
    // Pages go first, while the messenger and the stores they may use still exist. The key is
    // detached before the messenger is destroyed, so it does not keep a dangling pointer.
    nav.reset();
    ControllerRegistry::instance().reset();
    scaffoldMessengerKey.attach(nullptr);
    messenger.reset();
    root.reset();
    // Runs the event loop once more so that deferred deletions happen while the instances below
    // are still set.
    QTest::qWait(1);
    AppAnalyticsService::setInstance(nullptr);
    SecureStore::setInstance(nullptr);
    Preferences::setInstance(nullptr);
    StandardFolders::setRoot({});
}

QString ShellFixture::notice() const
{
    return messenger->isShowing() ? messenger->currentText() : QString();
}

QString ShellFixture::noticeTitle() const
{
    return messenger->isShowing() ? messenger->currentTitle() : QString();
}

bool ShellFixture::waitForNotice(const QString &text, int timeoutMs) const
{
    // Polling what is on screen misses a notice that the next one replaced between two polls (an
    // error after a success, for example): the notices shown count, each found once.
    const auto found = [&] {
        // The search starts after the last notice found. With "Saved" and "Failed" shown, finding
        // "Failed" moves the start to 2, so the earlier "Saved" no longer matches from the list.
        const qsizetype at = shownNotices.indexOf(text, m_noticesFound);
        if (at >= 0) {
            m_noticesFound = at + 1;
            return true;
        }
        // A notice still on screen also counts, even if an earlier wait already found it; the
        // position is then left alone.
        return notice() == text;
    };
    if (QTest::qWaitFor(found, timeoutMs))
        return true;
    qWarning().noquote() << "notices seen" << shownNotices.mid(m_noticesFound) << "expected" << text;
    return false;
}

std::optional<QString> ShellFixture::token()
{
    auto read = store.read(QStringLiteral("currentToken"));
    // runTask() wraps the stored value in an optional of its own; value_or() flattens the two, so
    // a read without a result and an absent token both come out as nullopt.
    return runTask(std::move(read)).value_or(std::nullopt);
}

void ShellFixture::storeToken(const QString &token)
{
    // The store and value are parameters, not captures, because a coroutine copies its parameters
    // into its frame while captures stay in the lambda object.
    auto write = [](SecureStore *store, QString value) -> QCoro::Task<bool> {
        QString key = QStringLiteral("currentToken");
        auto writing = store->write(key, value);
        co_await std::move(writing);
        co_return true;
    };
    runTask(write(&store, token));
}

// Only 200 gives a true status: 404 gives status false with status_code 404. Without a message the
// key is left out rather than set to null.
Json envelope(int statusCode, const Json &data, const std::optional<QString> &message)
{
    Json out = Json::object();
    out["status"] = statusCode == 200;
    out["status_code"] = statusCode;
    out["data"] = data;
    if (message)
        out["message"] = message->toStdString();
    return out;
}

void ShellFixture::routePriming(const QString &name, const QString &mobile, const QString &email)
{
    Json profile = { { "id", 7 }, { "name", name.toStdString() }, { "mobile", mobile.toStdString() } };
    // An empty email leaves the key out, so the profile reads as one that has none.
    if (!email.isEmpty())
        profile["email"] = email.toStdString();
    backend.onJson("*", "/api/profile-get", envelope(200, profile));
    backend.onJson("*", "/api/home-page", envelope(200, Json::object()));
    backend.onJson("*", "/api/all-purchase-history",
        envelope(200, Json { { "data", Json::array() }, { "total", 0 } }));
    backend.onJson("*", "/api/ebook-list", envelope(200, Json { { "data", Json::array() }, { "total", 0 } }));
    backend.onJson("*", "/api/purchase-ebook-list", envelope(200, Json { { "data", Json::array() }, { "total", 0 } }));
    backend.onJson("*", "/api/comman-setting-get", envelope(200, Json { { "support_mobile", "9000000000" } }));
}

DesktopShell *ShellFixture::openShell()
{
    auto *shell = new DesktopShell;
    show(shell, QStringLiteral("/DesktopShell"));
    QElapsedTimer timer;
    timer.start();
    // Waits at most about 5 seconds and answers the shell even if it is still loading, so a test
    // that depends on loaded content should check isLoading() itself.
    while (shell->isLoading() && timer.elapsed() < 5000)
        QTest::qWait(10);
    QTest::qWait(10);
    return shell;
}

void ShellFixture::show(QWidget *page, const QString &name)
{
    nav->push(page, name);
    QTest::qWait(20);
}

void clickWidget(QWidget *widget)
{
    // QVERIFY returns from this function alone: on a null widget the failure is recorded, but the
    // calling test runs on.
    QVERIFY(widget);
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        // click() works wherever the button lies, even scrolled out of view, and does nothing on a
        // disabled one.
        button->click();
        return;
    }
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}
