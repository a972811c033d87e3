// The real checkout page (the sample academy's stand-in gateway script, not the suite's fake gateway)
// used the way a screen reader does: on a display with a session bus and the accessibility bus, the
// page's buttons are in the window's accessibility tree by name, and the reader pays with "Pay".

#include "reader_session.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/restapi/api_services.h"
#include "app/services/app_analytics_service.h"
#include "platform/json/json.h"
#include "platform/payment/web_checkout_gateway.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/preferences.h"
#include "platform/storage/secure_store.h"
#include "platform/web/web_module.h"
#include "tools/sample_backend/sample_academy.h"

#include <QAccessible>
#include <QPushButton>
#include <QApplication>
#include <QWindow>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {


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
        if (ReaderSession::inside())
            return;
        if (const QString missing = ReaderSession::missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
    }

    void readerPaysOnTheCheckoutPage()
    {
        if (!ReaderSession::inside()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The program itself turns the page's accessibility on.
            env.remove(QStringLiteral("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"));
            const ReaderSession::Outcome run
                = ReaderSession::runClass(QStringLiteral("WebCheckoutReaderTest"), QStringLiteral("1280x1000"), env);
            QVERIFY2(run.ended, run.output.right(4000).constData());
            QVERIFY2(run.passed, run.output.right(4000).constData());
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
            // A desktop activates a window it shows; this display has no window manager to do it.
            root->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(root.get()));
            // The bridge turns on once it has reached the accessibility bus.
            QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20000);
            Navigator nav(root.get());
            // The store page's buy button holds the keyboard when the checkout opens over it.
            auto *store = new QWidget;
            auto *buy = new QPushButton(QStringLiteral("Buy"), store);
            nav.push(store, QStringLiteral("Store"));
            buy->setFocus();
            QTRY_VERIFY(buy->hasFocus());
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
            } else {
                QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
                actions->doAction(QAccessibleActionInterface::setFocusAction());
                QTRY_VERIFY_WITH_TIMEOUT(pay->state().focused, 10000);
                // The reader's Enter comes from the display to the active window and on through its
                // focus chain to the page. Starting the engine took the display's input focus from the
                // window here (no window manager keeps it, as a desktop does): the desktop's part is
                // done again first.
                root->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(root.get()));
                QWidget *keyboard = QApplication::focusWidget();
                QVERIFY(keyboard && gateway.view()->widget()->isAncestorOf(keyboard));
                QTest::keyClick(root->windowHandle(), Qt::Key_Return);
            }
            QTRY_VERIFY_WITH_TIMEOUT(success.has_value(), 20000);
            QCOMPARE(success->orderId, std::optional<QString>(orderId));
        }
        AppAnalyticsService::setInstance(nullptr);
        SecureStore::setInstance(nullptr);
        Preferences::setInstance(nullptr);
    }
};

KESTOVAR_TEST(WebCheckoutReaderTest)
#include "web_checkout_reader_test.moc"
