// The phone series screens against the sample academy: a bought series shows a card in every state
// with its statistics, reviews and topics, and the catalogues list the restricted and price-hidden
// packages as such.

#include "test_registry.h"

#include "sample_academy.h"
#include "shell_fixture.h"
#include "test_helpers.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/restapi/api_services.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/screen/paid_test_series_list/test_category.h"
#include "app/screen/paid_test_series_list/test_series_details.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "app/widget/lazy_column.h"
#include "platform/json/json.h"
#include "platform/state/controller_registry.h"
#include "platform/display/screen_scale.h"

#include <QScrollArea>
#include <QTest>

// Drives the real screens over HTTP and judges them by the texts and buttons they show, so changes
// to the sample data or to the wording can both make it fail.
class SampleTestSeriesTest : public QObject
{
    Q_OBJECT
private slots:
    void boughtSeriesShowsEveryCardState()
    {
        // Declared before the fixture and so destroyed after it: the server is still there while
        // the screens are torn down.
        SampleAcademy academy;
        QString error;
        QVERIFY2(academy.start(0, &error), qPrintable(error));
        ShellFixture f;
        qputenv("KESTOVAR_API_BASE", academy.apiBase().toUtf8()); // the fixture's fake puts it back
        // The scale and the window get the same size before any screen is built, so that the
        // layout matches the scale it is drawn with.
        ScreenScale::instance().setScreenSize(QSize(375, 812));
        f.root->resize(375, 812);
        const auto signedIn = runTask(
            ApiServices::login(QStringLiteral("asha.verma@kestovar.test"), QStringLiteral("Kestovar@2026")), 30000);
        QVERIFY(signedIn);
        // A missing token becomes an empty string here.
        f.storeToken(toQString(signedIn->envelope().at("data").value("token", "")));

        auto *details = new TestSeriesDetails(410);
        f.show(details, QStringLiteral("TestSeriesDetails"));
        // The package must have arrived before the tab is chosen.
        QTRY_VERIFY_WITH_TIMEOUT(details->packageDetail(), 8000);
        details->selectTab(2);
        // The tests' list makes only the cards near the view: walk it to its end, gathering what each
        // card shows.
        QTRY_VERIFY_WITH_TIMEOUT(details->findChild<TestCard *>(), 8000);
        // Climbs from the first card to the list that holds it. The loop ends with null if there
        // is no such list, and the check below catches that.
        auto *column = details->findChild<TestCard *>()->parentWidget();
        while (column && !qobject_cast<LazyColumn *>(column))
            column = column->parentWidget();
        auto *cards = qobject_cast<LazyColumn *>(column);
        QVERIFY(cards);
        QScrollArea *area = nullptr;
        for (QWidget *w = cards; w && !area; w = w->parentWidget())
            area = qobject_cast<QScrollArea *>(w);
        QVERIFY(area);
        QStringList shown;
        QStringList actions;
        for (int i = 0; i < cards->count(); ++i) {
            const QPoint at = cards->mapTo(area->widget(), cards->rowRect(i).center());
            // The vertical margin is the row's full height around its centre: for a centre at 500
            // and a height of 100, the stretch from 400 to 600 is brought into view where it fits.
            area->ensureVisible(at.x(), at.y(), 0, cards->rowRect(i).height());
            // The row is null until the list has made it, so this waits for the scrolling to take
            // effect. Texts are gathered at once, as a card left behind need not stay.
            QTRY_VERIFY(cards->row(i));
            shown << visibleTexts(cards->row(i));
            for (TestCard *card : cards->row(i)->findChildren<TestCard *>())
                actions << card->primaryButton()->text();
            // findChildren does not return the widget it is called on, so a row that is itself a
            // card is handled here.
            if (auto *card = qobject_cast<TestCard *>(cards->row(i)))
                actions << card->primaryButton()->text();
        }
        QVERIFY2(shown.join(QLatin1Char('|')).contains(QStringLiteral("No time limit")), qPrintable(shown.join(QLatin1Char('|'))));
        QVERIFY(shown.join(QLatin1Char('|')).contains(QStringLiteral("120 min")));
        // Each label must match a whole button text at least once; order and repeats do not
        // matter.
        for (const char *action : { "Start", "Unlock", "Retake", "Upcoming", "View result" })
            QVERIFY2(actions.contains(QString::fromLatin1(action)), qPrintable(actions.join(QLatin1Char(','))));
        // The package is already bought, so nothing on its page may offer it for sale.
        QVERIFY(!findByText(details, QStringLiteral("Buy now")));
        details->selectTab(3);
        QTRY_VERIFY(!details->findChildren<LearnSubjectCard *>().isEmpty());

        // The catalogue: the restricted package and the one whose price is hidden.
        auto *list = new TestSeriesList(1, QStringLiteral("Banking Exams"));
        f.show(list, QStringLiteral("TestSeriesList"));
        QTRY_VERIFY_WITH_TIMEOUT(findByText(list, QStringLiteral("Enrolment by admin only")), 8000);
        // The second package is looked for only after the filter changes, and the wait leaves time
        // for the list to be refilled.
        list->setFilter(2);
        QTRY_VERIFY(findByText(list, QStringLiteral("Sectional Quant Tests")));
    }
};

KESTOVAR_TEST(SampleTestSeriesTest)
#include "sample_test_series_test.moc"
