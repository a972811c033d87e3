/*
 * Checks that a retry runs after the click that asked for it, whichever failure widget carries the
 * button. Global data rows supply a factory for each kind of widget, and both tests run once per
 * row. A RebuildingPage hands the factory a retry made by afterClick; when that retry runs, it
 * counts a reload and replaces the failure widget. The tests press the button, then turn the event
 * loop and compare the count, with the page still alive in one test and destroyed in the other.
 */
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/widget/deferred_retry.h"
#include "app/widget/load_failed_state.h"
#include "test_registry.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using MakeFailure = std::function<QWidget *(DeferredRetry retry, QWidget *parent)>;
// Test data columns store their values through QMetaType, so the function type has to be declared
// to it.
Q_DECLARE_METATYPE(MakeFailure)

namespace {

const QString reason = QStringLiteral("No reply came from the server.");

// A page whose reload rebuilds it: the failure shown, with the button that was pressed, is deleted at
// once and a fresh one takes its place.
class RebuildingPage : public QWidget
{
public:
    // The count is held by reference and belongs to the test, which can therefore still read it
    // after the page is destroyed.
    RebuildingPage(MakeFailure make, int &reloads)
        : m_make(std::move(make))
        , m_reloads(reloads)
    {
        // The layout has to exist before the first _rebuild, which adds the failure widget to it.
        new QVBoxLayout(this);
        _rebuild();
    }

    QAbstractButton *retryButton() const
    {
        const auto buttons = findChildren<QAbstractButton *>();
        for (QAbstractButton *button : buttons) {
            // A button may carry its label as text or only as an accessible name, so either one
            // identifies it. Null comes back if no button matches.
            if (button->text() == QLatin1String("Retry") || button->accessibleName() == QLatin1String("Retry"))
                return button;
        }
        return nullptr;
    }

private:
    void _rebuild()
    {
        // The pointer is null on the first call, which delete accepts. Deleting at once, and not
        // through deleteLater, is what makes a reload during the click destroy the button still
        // handling it.
        delete m_shown.data();
        // The page is passed along with the lambda because the lambda uses the page's members: a
        // retry still queued when the page dies must not run.
        m_shown = m_make(afterClick(this, [this] {
            ++m_reloads;
            _rebuild();
        }), this);
        layout()->addWidget(m_shown);
    }

    MakeFailure m_make;
    int &m_reloads;
    QPointer<QWidget> m_shown;
};

// Runs the event loop until what was queued before this call has run.
void runQueuedCalls()
{
    bool reached = false;
    QTimer::singleShot(0, [&reached] { reached = true; });
    // This polls until the flag is set or the wait times out. A failure here returns from this
    // helper only, not from the test that called it.
    QTRY_VERIFY(reached);
}

} // namespace

class RetryAfterClickTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data()
    {
        QTest::addColumn<MakeFailure>("make");
        QTest::newRow("desktop panel") << MakeFailure([](DeferredRetry retry, QWidget *parent) -> QWidget * {
            return new ShellPage::LoadFailedPanel(QStringLiteral("Could not load the reviews"), reason,
                std::move(retry), parent);
        });
        QTest::newRow("desktop strip") << MakeFailure([](DeferredRetry retry, QWidget *parent) -> QWidget * {
            return new ShellPage::LoadFailedStrip(reason, std::move(retry), parent);
        });
        QTest::newRow("phone state") << MakeFailure([](DeferredRetry retry, QWidget *parent) -> QWidget * {
            return new LoadFailedState(QStringLiteral("Could not load the reviews"), reason, std::move(retry), parent);
        });
        QTest::newRow("phone page body") << MakeFailure([](DeferredRetry retry, QWidget *parent) -> QWidget * {
            // The body is built without a parent, so it is given one here, as the other rows do
            // through their constructors.
            QWidget *body = LoadFailedState::asBody(QStringLiteral("Could not load the lessons"), reason, std::move(retry));
            body->setParent(parent);
            return body;
        });
        QTest::newRow("phone strip") << MakeFailure([](DeferredRetry retry, QWidget *parent) -> QWidget * {
            return new PhoneLoadFailedStrip(reason, std::move(retry), parent);
        });
        // The players' and other plain "Retry" buttons connect their clicked to the retry.
        QTest::newRow("plain button") << MakeFailure([](DeferredRetry retry, QWidget *parent) -> QWidget * {
            auto *button = new QPushButton(QStringLiteral("Retry"), parent);
            // The button is also the context object, so the connection ends when the button is
            // deleted.
            QObject::connect(button, &QPushButton::clicked, button, std::move(retry));
            return button;
        });
    }

    // The reload deletes the pressed button: it runs once the click is over, and once.
    void reloadThatRebuildsRunsAfterTheClick()
    {
        QFETCH_GLOBAL(MakeFailure, make);
        int reloads = 0;
        RebuildingPage page(make, reloads);
        QPointer<QAbstractButton> pressed = page.retryButton();
        QVERIFY(pressed);
        pressed->click();
        // click() emits its signal before it returns, so a count of 0 here proves the reload was
        // put off.
        QCOMPARE(reloads, 0);
        QTRY_COMPARE(reloads, 1);
        // The guarded pointer has become null, which shows the pressed button was deleted; the
        // next check finds its replacement.
        QVERIFY(!pressed);
        QVERIFY(page.retryButton());
        // A second reload queued by the same click would run here and raise the count to 2.
        runQueuedCalls();
        QCOMPARE(reloads, 1);
    }

    // A screen closed before its retry runs reloads nothing.
    void retryOfAClosedScreenDoesNothing()
    {
        QFETCH_GLOBAL(MakeFailure, make);
        int reloads = 0;
        auto page = std::make_unique<RebuildingPage>(make, reloads);
        page->retryButton()->click();
        // The page is destroyed while its retry is still pending, and only then does the event
        // loop get to run.
        page.reset();
        runQueuedCalls();
        QCOMPARE(reloads, 0);
    }
};

KESTOVAR_TEST(RetryAfterClickTest)
#include "retry_after_click_test.moc"
