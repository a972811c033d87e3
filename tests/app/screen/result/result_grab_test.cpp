// Pictures of the phone result screens for a look by eye (KESTOVAR_GRAB_DIR), light and dark at
// 375 x 812: the result in each banner band, the leaderboard, the solutions under each filter with an
// explanation open, the palette sheet, the practice tab, the practice dialog and the report sheet.

#include "phone_grab_scope.h"
#include "result_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/result/result_page.h"
#include "app/screen/result/view_solution.h"
#include "app/theme/lms_theme.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QPainter>
#include <QTest>

namespace {

// The result is false both when the root is not ready for a picture and when the file can't be
// written, so a QVERIFY around the call covers both. The name "page_great" in dark gives
// result_page_great_dark.png.
bool save(QWidget *root, const QString &name, bool dark)
{
    // Checked before the grab, so a root that is not ready leaves no file behind and the test
    // fails instead.
    if (!phoneLoadedForPicture(root))
        return false;
    return root->grab().save(grabFolder() + QLatin1Char('/') + QStringLiteral("result_") + name
        + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")) + QStringLiteral(".png"));
}

} // namespace

class ResultGrabTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function, and a QSKIP here skips that function. A run
    // without the folder therefore makes no pictures and reports no failure.
    void init()
    {
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
    }

    // Takes the result page in four bands for both themes. The leaderboard, the scrolled page and
    // the report sheet are taken from the first band alone, so they come once per theme.
    void resultAndLeaderboard()
    {
        struct Band {
            const char *name;
            int correct;
        };
        for (const bool dark : { false, true }) {
            // Out of the 200 passed below, these counts are 85, 65, 45 and 15 percent, one for
            // each banner. A changed count has to stay inside its band, or the picture no longer
            // fits its name.
            for (const Band band : { Band { "excellent", 170 }, Band { "great", 130 }, Band { "good", 90 },
                     Band { "keep", 30 } }) {
                ResultFixture f;
                LmsTheme::applyTo(f.root.get(), dark ? LmsTheme::dark() : LmsTheme::light()); // as the app dresses its root
                Json rank = ResultFixture::rank(9, QStringLiteral("45.5"), QStringLiteral("2.5"), band.correct, 200);
                // Leaves one row without a rank, so the leaderboard picture also has the case that
                // the sorting puts last.
                rank["leaderboard"][5].erase("rank");
                f.routeRank(rank);
                f.routeSolution(ResultFixture::questions());
                ResultPage *page = f.openResult(5);
                page->toggleSection(1);
                // Brings the ring and the counting figures to their end; a grab before this could
                // catch them half way.
                page->finishAnimations();
                QVERIFY(save(f.root.get(), QStringLiteral("page_") + QLatin1String(band.name), dark));
                // The remaining pictures do not depend on the band, so the other three bands stop
                // here.
                if (QLatin1String(band.name) != QLatin1String("excellent"))
                    continue;
                if (auto *scroll = page->findChild<QScrollArea *>()) {
                    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                    QVERIFY(save(f.root.get(), QStringLiteral("page_scrolled"), dark));
                }
                page->selectView(1);
                QVERIFY(save(f.root.get(), QStringLiteral("leaderboard"), dark));
                // Goes back to the result view first, so that the report sheet is opened from
                // there and not from the leaderboard.
                page->selectView(0);
                page->_promptReportLanguage();
                QVERIFY(save(f.root.get(), QStringLiteral("report_sheet"), dark));
            }
        }
    }

    // Makes nine pictures per theme from one fixture: four filters, the explanation, the palette,
    // and then three from a second screen opened for practice.
    void solutionsAndPractice()
    {
        for (const bool dark : { false, true }) {
            ResultFixture f;
            LmsTheme::applyTo(f.root.get(), dark ? LmsTheme::dark() : LmsTheme::light()); // as the app dresses its root
            // The second question as an author writes one: a coloured word, a marked line and a picture.
            QImage figure(300, 140, QImage::Format_RGB32);
            figure.fill(QColor(0xE0, 0xF2, 0xFE));
            {
                // The block ends the painter before the image is encoded; a QImage should not be
                // read out while a painter is still active on it.
                QPainter painter(&figure);
                painter.setPen(QPen(QColor(0x03, 0x69, 0xA1), 4));
                painter.drawLine(20, 120, 280, 20);
            }
            f.backend.on("GET", QStringLiteral("/figure.png"), FakeResponse::text(pngBytes(figure), 200, "image/png"));
            Json list = ResultFixture::questions();
            // The question needs a full address, since the picture is fetched from the fake
            // backend like one from the web.
            const std::string picture = f.backend.url(QStringLiteral("figure.png")).toStdString();
            // The width of 600 is more than the 375 of the phone, so the picture shows how an
            // oversized figure is fitted.
            list[1]["question_english"] = "<p>Which line rises <span style=\"color:#DC2626\">fastest</span>?</p><p><img src=\""
                + picture + "\" width=\"600\"></p>";
            list[1]["explanation"] = "<p>The slope is <span style=\"background-color:#FEF3C7\">rise over run</span>.</p><p><img src=\""
                + picture + "\"></p><p>So C is right.</p>";
            f.routeSolution(list);
            // Without an accepted reply the submit at the end would not open the practice dialog.
            f.routeSubmit(Json { { "status_code", 200 }, { "message", "Practice saved" } });
            ViewSolution *screen = f.openSolutions(5, false);
            const char *filters[] = { "all", "correct", "incorrect", "skipped" };
            for (int i = 0; i < 4; ++i) {
                screen->selectFilter(i);
                QVERIFY(save(f.root.get(), QStringLiteral("solutions_") + QLatin1String(filters[i]), dark));
            }
            // The loop ends on the skipped filter. Under "all", index 1 is again the second
            // question, the one whose explanation has the marked line and the figure.
            screen->selectFilter(0);
            screen->goToPage(1, false);
            screen->toggleExplanation();
            QVERIFY(save(f.root.get(), QStringLiteral("solutions_explanation"), dark));
            screen->_showQuestionPalette();
            QVERIFY(save(f.root.get(), QStringLiteral("palette_sheet"), dark));
            f.nav->back();
            ViewSolution *practice = f.openSolutions(5, true);
            practice->tapPracticeOption(1, QStringLiteral("B"));
            QVERIFY(save(f.root.get(), QStringLiteral("practice_tab"), dark));
            // The mark belongs to the solutions tab, so the screen switches there for one picture
            // and returns to the practice tab before submitting. The answer tapped above is kept
            // for that submit.
            practice->selectTab(0);
            practice->_toggleUserReattempt(1, true);
            QVERIFY(save(f.root.get(), QStringLiteral("practice_marked"), dark));
            practice->selectTab(1);
            practice->_submitReattempt();
            // The dialog follows the reply, which arrives through the event loop, so it has to be
            // waited for.
            QTRY_VERIFY(f.nav->isDialogOpen());
            QVERIFY(save(f.root.get(), QStringLiteral("practice_dialog"), dark));
        }
    }
};

KESTOVAR_TEST(ResultGrabTest)
#include "result_grab_test.moc"
