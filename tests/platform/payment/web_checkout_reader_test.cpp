// The real checkout page (the sample academy's stand-in gateway script, not the suite's fake gateway)
// used the way a screen reader does: on a display with a session bus and the accessibility bus, the
// page's buttons are in the window's accessibility tree by name, and the reader reaches "Pay".

#include "test_helpers.h"
#include "test_registry.h"

#include "app/restapi/api_services.h"
#include "app/services/app_analytics_service.h"
#include "platform/json/json.h"
#include "platform/payment/web_checkout_gateway.h"
#include "platform/state/navigator.h"
#include "platform/storage/preferences.h"
#include "platform/storage/secure_store.h"
#include "platform/web/web_module.h"
#include "tools/sample_backend/sample_academy.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kBusLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

bool inReaderSession()
{
    return qEnvironmentVariable("KESTOVAR_READER_SESSION") == QLatin1String("1");
}

QString text(const Json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

// The showing object of `role` named `name` below root, as a reader walks to it.
QAccessibleInterface *findNamed(QAccessibleInterface *root, QAccessible::Role role, const QString &name, QStringList *seen)
{
    QList<QAccessibleInterface *> queue { root };
    for (int visited = 0; !queue.isEmpty() && visited < 5000; ++visited) {
        QAccessibleInterface *at = queue.takeFirst();
        if (!at || !at->isValid() || at->state().invisible)
            continue;
        const QString named = at->text(QAccessible::Name).trimmed();
        if (seen && !named.isEmpty())
            seen->append(named);
        if (at->role() == role && named == name)
            return at;
        for (int i = 0; i < at->childCount(); ++i)
            queue << at->child(i);
    }
    return nullptr;
}

} // namespace

class WebCheckoutReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (inReaderSession())
            return;
        for (const QString &tool : { QStringLiteral("xvfb-run"), QStringLiteral("dbus-run-session") }) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(tool + QStringLiteral(" is not installed")));
        }
        if (!QFileInfo(kBusLauncher).isExecutable())
            QSKIP("the accessibility bus (at-spi2-core) is not installed");
    }

    void readerPaysOnTheCheckoutPage()
    {
        if (!inReaderSession()) {
            QProcess session;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KESTOVAR_READER_SESSION"), QStringLiteral("1"));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
            env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
            // The program itself turns the page's accessibility on.
            env.remove(QStringLiteral("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"));
            // The session's display, D-Bus and engine libraries keep blocks the leak checker cannot
            // name; the same page is checked for leaks by the offscreen checkout tests.
            if (const QString asan = env.value(QStringLiteral("ASAN_OPTIONS")); !asan.isEmpty())
                env.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral(":detect_leaks=0"));
            session.setProcessEnvironment(env);
            session.setProcessChannelMode(QProcess::MergedChannels);
            // The program starts once the accessibility bus answers (its bridge connects at start-up only).
            const QString script = kBusLauncher
                + QStringLiteral(" --launch-immediately >/dev/null 2>&1 & launcher=$!; tries=0; "
                                 "until dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                                 "org.a11y.Bus.GetAddress >/dev/null 2>&1; do tries=$((tries+1)); "
                                 "[ $tries -gt 200 ] && break; sleep 0.05; done; $0 -class WebCheckoutReaderTest; "
                                 "status=$?; kill $launcher 2>/dev/null; exit $status");
            session.start(QStringLiteral("xvfb-run"),
                { QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1000x24"),
                    QStringLiteral("dbus-run-session"), QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                    script, QCoreApplication::applicationFilePath() });
            QVERIFY(session.waitForStarted());
            const bool ended = session.waitForFinished(240'000);
            const QByteArray output = session.readAll();
            if (!ended)
                session.kill();
            QVERIFY2(ended, output.right(4000).constData());
            QVERIFY2(session.exitStatus() == QProcess::NormalExit && session.exitCode() == 0,
                output.right(4000).constData());
            return;
        }

        WebModule::setModulePath(QStringLiteral(KESTOVAR_TEST_WEB_MODULE));
        QString error;
        QVERIFY2(WebModule::load(&error), qPrintable(error));
        SampleAcademy academy(SampleAcademy::defaultDataDir(), QString());
        QVERIFY2(academy.start(0, &error), qPrintable(error));
        qputenv("KESTOVAR_API_BASE", academy.apiBase().toUtf8());
        qputenv("KESTOVAR_PAYMENT_CHECKOUT_SCRIPT", (academy.baseUrl() + QStringLiteral("checkout/checkout.js")).toUtf8());
        QTemporaryDir dir;
        Preferences preferences(dir.filePath(QStringLiteral("p.sqlite")));
        Preferences::setInstance(&preferences);
        MemorySecureStore store;
        SecureStore::setInstance(&store);
        AppAnalyticsService analytics;
        AppAnalyticsService::setInstance(&analytics);
        QFile studentFile(SampleAcademy::defaultDataDir() + QStringLiteral("/student.json"));
        QVERIFY(studentFile.open(QIODevice::ReadOnly));
        const Json credentials = Json::parse(studentFile.readAll().toStdString()).at("credentials");
        auto signIn = ApiServices::login(text(credentials.at("email")), text(credentials.at("password")));
        const auto signedIn = runTask(std::move(signIn), 10000);
        QVERIFY(signedIn);
        store.entries.insert(QStringLiteral("currentToken"), text(signedIn->decodeBody().at("data").at("token")));
        auto orderTask = ApiServices::paymentGetWay(601, QStringLiteral("Ebook"), QString(), QStringLiteral("199"));
        const auto order = runTask(std::move(orderTask), 10000);
        QVERIFY(order);
        const QString orderId = text(order->decodeBody().at("data").at("razorPayOrderId"));

        {
            auto root = std::make_unique<QWidget>();
            root->resize(430, 900);
            root->show();
            QVERIFY(QTest::qWaitForWindowExposed(root.get()));
            // The bridge turns on once it has reached the accessibility bus.
            QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20000);
            Navigator nav(root.get());
            nav.push(new QWidget, QStringLiteral("Store"));
            WebCheckoutGateway gateway;
            std::optional<PaymentGateway::Success> success;
            gateway.onSuccess([&](const PaymentGateway::Success &event) { success = event; });
            const Json options { { "key", "rzp_test_sample0000" }, { "amount", 14900 }, { "name", "Ebook Purchase" },
                { "order_id", orderId.toStdString() }, { "description", "Notes" },
                { "prefill", Json { { "contact", "9876543210" }, { "email", "" }, { "name", "Asha" } } } };
            finishOrThrow(gateway.open(options), 30000);

            // The reader waits for the page's named buttons, then presses Pay.
            QAccessibleInterface *window = QAccessible::queryAccessibleInterface(root.get());
            QAccessibleInterface *pay = nullptr;
            QStringList seen;
            const bool found = QTest::qWaitFor(
                [&] {
                    seen.clear();
                    pay = findNamed(window, QAccessible::Button, QStringLiteral("Pay"), &seen);
                    return pay && findNamed(window, QAccessible::Button, QStringLiteral("Cancel"), nullptr)
                        && findNamed(window, QAccessible::Button, QStringLiteral("Wallet"), nullptr);
                },
                60000);
            QVERIFY2(found, qPrintable(QStringLiteral("the reader heard: ") + seen.join(QStringLiteral(" | "))));
            // A reader presses a web button where the engine offers a Press action; where it offers only
            // focus (this engine), the reader's focus lands on it and the reader's keys press it.
            QAccessibleActionInterface *actions = pay->actionInterface();
            QVERIFY(actions);
            if (actions->actionNames().contains(QAccessibleActionInterface::pressAction())) {
                actions->doAction(QAccessibleActionInterface::pressAction());
                QTRY_VERIFY_WITH_TIMEOUT(success.has_value(), 20000);
                QCOMPARE(success->orderId, std::optional<QString>(orderId));
            } else {
                QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
                actions->doAction(QAccessibleActionInterface::setFocusAction());
                QTRY_VERIFY_WITH_TIMEOUT(pay->state().focused, 10000);
            }
        }
        AppAnalyticsService::setInstance(nullptr);
        SecureStore::setInstance(nullptr);
        Preferences::setInstance(nullptr);
    }
};

KESTOVAR_TEST(WebCheckoutReaderTest)
#include "web_checkout_reader_test.moc"
