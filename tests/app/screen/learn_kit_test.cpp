// The learn kit's lesson, catalogue and review components: their small rules, the controls whose taps
// matter, and pictures of every component in both themes.

#include "fake_backend.h"
#include "learn_kit_grab_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/screen/paid_courses/learn_widgets_lessons.h"
#include "app/screen/paid_courses/learn_widgets_reviews.h"
#include "app/screen/paid_courses/learn_widgets_tap.h"
#include "app/theme/app_color.h"
#include "app/theme/lms_theme.h"
#include "app/widget/curriculum_notice.h"
#include "app/widget/kit/image_loader.h"
#include "app/widget/kit/label.h"
#include "platform/navigation/navigator.h"
#include "platform/display/screen_scale.h"

#include <QHBoxLayout>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QTest>

namespace {

// Fills in only what each row needs and leaves the other inputs at their defaults, so a test
// states just the fields it is about.
LessonRow::Inputs lesson(LessonKind kind, LessonState state)
{
    LessonRow::Inputs in;
    in.title = QStringLiteral("Lesson");
    in.kind = kind;
    in.state = state;
    return in;
}

} // namespace

// Most tests check a component's static rule functions first and then, where it matters, a real
// widget built from the same inputs. The theme, the screen size and the image loader are
// process-wide, so a test that changes one of them affects those that run after it unless it is
// put back.
class LearnKitTest : public QObject
{
    Q_OBJECT
private:
    // Declared before the network manager, so it is destroyed after it and the server outlives the
    // client.
    FakeBackend m_backend;
    // The image loader singleton is pointed at this member in initTestCase(), and
    // cleanupTestCase() takes it away again before the member dies.
    QNetworkAccessManager m_network;

    // Answers the address of the gradient picture that initTestCase() serves, so a thumbnail loads
    // without any outside network.
    QString cover() const { return m_backend.url(QStringLiteral("/cover.png")); }

private slots:
    void initTestCase()
    {
        KitGrab::prepare();
        m_backend.on("GET", "/cover.png",
            FakeResponse::text(
                gradientPng(QSize(320, 200), QColor(0x2B, 0x8C, 0xC4), QColor(0x1E, 0x3A, 0x8A)), 200, "image/png"));
        // Sends the kit's picture requests through this test's manager. The loader is shared by
        // the whole process, which is why the pointer is cleared again at the end.
        KitImageLoader::instance().setNetworkAccessManager(&m_network);
    }
    void cleanupTestCase() { KitImageLoader::instance().setNetworkAccessManager(nullptr); }
    // Qt Test calls this before each test function and each data row, so a theme left behind by an
    // earlier test does not carry over.
    void init() { LmsTheme::setActive(LmsTheme::light()); }

    // ---- Durations ----

    void durationSeconds_data()
    {
        // The rows cover the accepted forms in turn: plain digits, an ISO style period, a clock
        // with colons, and other numbers, which are read as minutes. Text that fits none of them
        // gives 0.
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("absent") << QString() << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("digits with blanks") << " 75 " << qint64(75);
        QTest::newRow("digits are seconds") << "90" << qint64(90);
        // Twenty nines exceed the largest signed 64 bit value, 9223372036854775807. The result
        // must be 0, not a wrapped number.
        QTest::newRow("too long for 64 bits") << "99999999999999999999" << qint64(0);
        // 1 hour, 2 minutes and 3 seconds are 3600 + 120 + 3 = 3723. The letters may be in either
        // case, and each part may be missing.
        QTest::newRow("period") << "PT1H2M3S" << qint64(3723);
        QTest::newRow("period lower case") << "pt45s" << qint64(45);
        QTest::newRow("minutes only") << "PT2M" << qint64(120);
        QTest::newRow("hours lower case") << "pt1h" << qint64(3600);
        QTest::newRow("bare P") << "P" << qint64(0);
        QTest::newRow("bare PT") << "PT" << qint64(0);
        // The day part of a period is not supported, so P1D gives 0 and not 86400.
        QTest::newRow("days do not match") << "P1D" << qint64(0);
        QTest::newRow("clock of three") << "1:02:03" << qint64(3723);
        QTest::newRow("clock of two") << "10:30" << qint64(630);
        // An empty part after the colon counts as 0, so this is 5 * 60 + 0 = 300.
        QTest::newRow("trailing colon") << "5:" << qint64(300);
        // Each part is trimmed, and one that is not a number counts as 0: 2 * 60 + 0 = 120.
        QTest::newRow("clock with blanks and a word") << " 2 : x " << qint64(120);
        QTest::newRow("four parts") << "1:2:3:4" << qint64(0);
        // The decimal point changes the unit. "90" above is 90 seconds, but "90.0" is 90 minutes,
        // which makes 90 * 60 = 5400.
        QTest::newRow("decimal minutes") << "90.0" << qint64(5400);
        QTest::newRow("one and a half") << "1.5" << qint64(90);
        QTest::newRow("two and a half") << "2.5" << qint64(150);
        // An exponent also makes it a number of minutes: 1e1 is 10, so 600 seconds.
        QTest::newRow("exponent") << "1e1" << qint64(600);
        // The minus sign means the text is not digits alone, so it is read as minutes and gives
        // -60. Both words() and clock() turn a negative length into empty text.
        QTest::newRow("minus one") << "-1" << qint64(-60);
        QTest::newRow("word") << "abc" << qint64(0);
        QTest::newRow("not finite") << "inf" << qint64(0);
        // The value is a finite number, but as seconds it would not fit into 64 bits, so it gives
        // 0.
        QTest::newRow("too large a number") << "1e300" << qint64(0);
    }
    void durationSeconds()
    {
        QFETCH(QString, text);
        QFETCH(qint64, seconds);
        QCOMPARE(LessonDuration::seconds(text), seconds);
    }

    // Both forms start from the same seconds. The words cut off what they do not show, while the
    // clock keeps every second.
    void durationWordsAndClock_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("clock");
        // Zero and negative lengths give empty text in both forms, so a caller can leave the
        // duration out instead of showing 0:00.
        QTest::newRow("zero") << qint64(0) << ""
                              << "";
        QTest::newRow("negative") << qint64(-5) << ""
                                  << "";
        QTest::newRow("5") << qint64(5) << "5 sec"
                           << "0:05";
        QTest::newRow("45") << qint64(45) << "45 sec"
                            << "0:45";
        QTest::newRow("59") << qint64(59) << "59 sec"
                            << "0:59";
        QTest::newRow("60") << qint64(60) << "1 min"
                            << "1:00";
        // 125 is 2 * 60 + 5: the words drop the 5 seconds, and the clock pads them to two digits.
        QTest::newRow("125") << qint64(125) << "2 min"
                             << "2:05";
        // One second short of an hour stays at 59 min; the words never round up.
        QTest::newRow("3599") << qint64(3599) << "59 min"
                              << "59:59";
        // A minutes part of 0 is left out of the words, but the clock still writes it as 00.
        QTest::newRow("3600") << qint64(3600) << "1 hr"
                              << "1:00:00";
        QTest::newRow("3660") << qint64(3660) << "1 hr 1 min"
                              << "1:01:00";
        QTest::newRow("3725") << qint64(3725) << "1 hr 2 min"
                              << "1:02:05";
        QTest::newRow("36000") << qint64(36000) << "10 hr"
                               << "10:00:00";
    }
    void durationWordsAndClock()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, words);
        QFETCH(QString, clock);
        QCOMPARE(LessonDuration::words(seconds), words);
        QCOMPARE(LessonDuration::clock(seconds), clock);
    }

    // ---- Quality ----

    void qualityRules()
    {
        // 480p is chosen wherever it stands in the list, and 720p comes next even when 1080p is
        // offered. With neither there, the first pair answers 144p and the second passes over
        // "auto". An empty list gives an empty label.
        const QList<std::pair<QStringList, QString>> recommended {
            { { "144p", "720p", "480p" }, "480p" },
            { { "144p", "240p", "720p", "1080p" }, "720p" },
            { { "144p", "240p" }, "144p" },
            { { "auto", "360p" }, "360p" },
            { {}, "" },
        };
        for (const auto &[labels, expected] : recommended)
            QCOMPARE(LearnQualityOption::recommendedOf(labels), expected);
        // Both limits are inclusive: 720 starts HD and 1080 starts FHD. Nothing ranks above FHD,
        // and a label without a number falls back to SD.
        const QList<std::pair<QString, QString>> marks {
            { "719p", "SD" },
            { "720p", "HD" },
            { "1079p", "HD" },
            { "1080p", "FHD" },
            { "2160p", "FHD" },
            { "best", "SD" },
            { "", "SD" },
        };
        for (const auto &[label, mark] : marks)
            QCOMPARE(LearnQualityOption::markFor(label), mark);
        // The number is taken from the label, and a label with no digits gives 0.
        QCOMPARE(LearnQualityOption::pixels(QStringLiteral("1080p")), 1080);
        QCOMPARE(LearnQualityOption::pixels(QStringLiteral("p")), 0);
        QCOMPARE(LearnQualityOption::hintFor(QStringLiteral("480p")), QStringLiteral("Good quality · medium file"));
        QCOMPARE(LearnQualityOption::hintFor(QStringLiteral("1080p")), QStringLiteral("Full HD · largest file"));
        // Hints are looked up by the exact label, so a capital P finds none and the result is an
        // empty string.
        QCOMPARE(LearnQualityOption::hintFor(QStringLiteral("480P")), QString());
        // In the dark theme a mark's ground is its ink at 18 %.
        const auto [ink, fill] = LearnQualityOption::markColors(QStringLiteral("FHD"), true);
        QCOMPARE(ink.rgba(), QRgb(0xFFB45309));
        // rgb() ignores alpha, so this compares the hue alone and the next line checks the alpha
        // separately.
        QCOMPARE(fill.rgb(), ink.rgb());
        // The alpha is stored as an integer, so alphaF() is only close to 0.18; rounding to whole
        // percent absorbs the difference.
        QCOMPARE(qRound(fill.alphaF() * 100), 18);
    }

    // ---- Lesson rows ----

    void lessonStatusLine_data()
    {
        // The enums travel as int, which Qt Test can store without a metatype declaration. The
        // test casts them back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<int>("progress");
        QTest::addColumn<bool>("notes");
        QTest::addColumn<bool>("watermarked");
        QTest::addColumn<int>("save");
        QTest::addColumn<QString>("status");
        using K = LessonKind;
        using S = LessonState;
        using V = SaveState;
        // Keeps each case on one line. The texts go through fromUtf8() because the separator dot
        // is not ASCII.
        auto row = [](const char *name, K k, S s, const char *duration, int progress, bool notes, bool mark, V save,
                       const char *status) {
            QTest::newRow(name) << int(k) << int(s) << QString::fromUtf8(duration) << progress << notes << mark
                                << int(save) << QString::fromUtf8(status);
        };
        // An absent duration is skipped as a whole, leaving no empty item and no separator in
        // front of "New".
        row("video without duration", K::video, S::fresh, "", 0, false, false, V::none, "New");
        // At 0 the percentage is left out of "Resume"; the next row shows it at 40.
        row("video resume at 0", K::video, S::resume, "12 min", 0, false, false, V::idle, "12 min · Resume");
        row("video resume at 40", K::video, S::resume, "12 min", 40, false, false, V::idle, "12 min · Resume 40%");
        // The order is fixed: duration, state, notes, watermark, save state. The save states none
        // and idle add nothing.
        row("video done", K::video, S::done, "1 hr", 100, true, false, V::saved,
            "1 hr · Completed · Notes PDF · Saved");
        // A locked lesson does not mention its notes although it has them, but it still says that
        // it is watermarked.
        row("video locked hides notes", K::video, S::locked, "5 min", 0, true, true, V::none,
            "5 min · Enroll to watch · Watermarked");
        row("pdf done", K::pdf, S::done, "", 0, false, false, V::none, "PDF · Done");
        // A PDF has its own words for the states and ignores the progress: 30 gives "Opened" with
        // no percentage.
        row("pdf resume", K::pdf, S::resume, "", 30, false, false, V::none, "PDF · Opened");
        row("pdf locked", K::pdf, S::locked, "", 0, false, false, V::none, "PDF · Enroll to view");
        row("link fresh", K::link, S::fresh, "", 0, false, false, V::none, "Opens a link");
        row("link resume at 0", K::link, S::resume, "", 0, false, false, V::none, "Opens a link · Resume");
        // For a coming soon lesson the state is ignored, so "done" does not show. The notes,
        // watermark and save items still follow.
        row("coming soon", K::comingSoon, S::done, "", 0, true, true, V::failed,
            "Coming soon · Notes PDF · Watermarked · Download failed · tap to retry");
        // Unlike "Resume", "Saving" does show its percentage at 0.
        row("saving at 0", K::video, S::fresh, "3 min", 0, false, false, V::saving, "3 min · New · Saving · 0%");
    }
    void lessonStatusLine()
    {
        QFETCH(int, kind);
        QFETCH(int, state);
        QFETCH(QString, duration);
        QFETCH(int, progress);
        QFETCH(bool, notes);
        QFETCH(bool, watermarked);
        QFETCH(int, save);
        QFETCH(QString, status);
        LessonRow::Inputs in = lesson(LessonKind(kind), LessonState(state));
        in.duration = duration;
        in.progress = progress;
        in.hasNotesPdf = notes;
        in.watermarked = watermarked;
        in.saveState = SaveState(save);
        // First the static text is checked, then the labels of a real row built from the same
        // inputs, so that the two cannot drift apart.
        QCOMPARE(LessonRow::statusText(in), status);
        // The row shows the same items, with the separators between them.
        LessonRow row(in);
        // 351 is what a 375 wide page leaves after the 12 pixel margins on both sides that KitGrab
        // uses.
        row.resize(351, 100);
        row.show();
        QStringList shown;
        for (const QString &text : visibleTexts(&row)) {
            // Drops the title, the separator labels and the "Loading" text. What remains are the
            // status items, which joined again must equal the expected line.
            if (text != in.title && text.trimmed() != QStringLiteral("·") && text != QStringLiteral("Loading"))
                shown.append(text);
        }
        QCOMPARE(shown.join(QStringLiteral(" · ")), status);
    }

    // A row has one slot at its end. A link's label takes it before the save icon, and a locked
    // row leaves it empty whatever else is set.
    void lessonTrailingAndStrip()
    {
        LessonRow::Inputs link = lesson(LessonKind::link, LessonState::fresh);
        link.linkLabel = QStringLiteral("Start quiz");
        link.saveState = SaveState::idle;
        QCOMPARE(LessonRow::trailingOf(link), LessonRow::Trailing::linkPill);
        link.linkLabel.clear();
        QCOMPARE(LessonRow::trailingOf(link), LessonRow::Trailing::saveIcon);
        // The save state is still idle and the label is set again, so only the lock can empty the
        // slot here.
        link.state = LessonState::locked;
        link.linkLabel = QStringLiteral("Start quiz");
        QCOMPARE(LessonRow::trailingOf(link), LessonRow::Trailing::nothing);
        LessonRow::Inputs video = lesson(LessonKind::video, LessonState::locked);
        video.saveState = SaveState::saved;
        QCOMPARE(LessonRow::trailingOf(video), LessonRow::Trailing::nothing);
        video.state = LessonState::fresh;
        // An unlocked video whose save state is none has nothing to offer, so the slot stays
        // empty. Idle, in contrast, shows the icon.
        video.saveState = SaveState::none;
        QCOMPARE(LessonRow::trailingOf(video), LessonRow::Trailing::nothing);

        // The third value is the filled part of the strip, and -1 means no strip at all. Progress
        // of 150 is capped at 1.0, done is full whatever the progress says, and locked has no
        // strip even at 80.
        const QList<std::tuple<LessonState, int, double>> strips {
            { LessonState::resume, 150, 1.0 },
            { LessonState::resume, 40, 0.4 },
            { LessonState::resume, 0, -1.0 },
            { LessonState::done, 0, 1.0 },
            { LessonState::locked, 80, -1.0 },
            { LessonState::fresh, 10, 0.1 },
        };
        for (const auto &[state, progress, fraction] : strips) {
            LessonRow::Inputs in = lesson(LessonKind::video, state);
            in.progress = progress;
            // QCOMPARE allows a tiny relative difference between doubles, so 40 out of 100 may be
            // compared with 0.4 directly.
            QCOMPARE(LessonRow::stripFraction(in), fraction);
        }
    }

    // The save control runs on save, or on cancel while saving; notes run on notes alone; a coming
    // soon row ignores taps.
    void lessonTaps()
    {
        QStringList ran;
        LessonRow::Inputs in = lesson(LessonKind::video, LessonState::resume);
        in.hasNotesPdf = true;
        in.saveState = SaveState::failed;
        // The callbacks hold a reference to ran, and each row below lives in its own block, so
        // none of them outlives the list.
        in.onOpen = [&ran] { ran << "open"; };
        in.onSave = [&ran] { ran << "save"; };
        in.onCancel = [&ran] { ran << "cancel"; };
        in.onNotes = [&ran] { ran << "notes"; };
        {
            LessonRow row(in);
            row.resize(351, 100);
            row.show();
            // Waits until the row is really on screen and laid out, because the clicks go to the
            // positions of its children.
            QVERIFY(QTest::qWaitForWindowExposed(&row));
            QTest::mouseClick(row.saveIcon(), Qt::LeftButton);
            QTest::mouseClick(row.notesItem(), Qt::LeftButton);
            // This point lies on the row's body, away from the save and notes controls.
            QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(200, 10));
        }
        // Exactly three entries prove that a tap on the save or notes control does not also open
        // the lesson.
        QCOMPARE(ran, QStringList({ "save", "notes", "open" }));
        ran.clear();
        in.saveState = SaveState::saving;
        // Progress 0 while saving stands for a length that is not yet known, so the icon turns
        // instead of showing a part.
        in.saveProgress = 0;
        {
            LessonRow row(in);
            row.show();
            QVERIFY(row.saveIcon()->spins());
            QCOMPARE(row.saveIcon()->toolTip(), QStringLiteral("Cancel download"));
            QTest::mouseClick(row.saveIcon(), Qt::LeftButton);
        }
        QCOMPARE(ran, QStringList({ "cancel" }));
        ran.clear();
        // All callbacks are still set, so the kind alone has to stop the tap.
        in.kind = LessonKind::comingSoon;
        {
            LessonRow row(in);
            row.resize(351, 100);
            row.show();
            QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(200, 10));
        }
        QVERIFY(ran.isEmpty());
    }

    // The state picks the tooltip, while turning depends on state and progress together: saving at
    // 0 turns, saving at 1 already shows real progress. None and idle read the same.
    void saveIconTooltips_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("progress");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<bool>("spins");
        QTest::newRow("none") << int(SaveState::none) << 0 << "Save for offline" << false;
        QTest::newRow("idle") << int(SaveState::idle) << 0 << "Save for offline" << false;
        QTest::newRow("saving, unknown") << int(SaveState::saving) << 0 << "Cancel download" << true;
        QTest::newRow("saving at 1 %") << int(SaveState::saving) << 1 << "Cancel download" << false;
        QTest::newRow("saved") << int(SaveState::saved) << 0 << "Saved for offline" << false;
        QTest::newRow("failed") << int(SaveState::failed) << 0 << "Retry download" << false;
    }
    void saveIconTooltips()
    {
        QFETCH(int, state);
        QFETCH(int, progress);
        QFETCH(QString, tooltip);
        QFETCH(bool, spins);
        // The empty action is there because an icon without one is disabled, and this icon is
        // expected to be enabled.
        SaveIcon icon(SaveState(state), progress, [] {});
        QCOMPARE(icon.toolTip(), tooltip);
        // The tooltip doubles as the accessible name, so both must change together.
        QCOMPARE(icon.accessibleName(), tooltip);
        QCOMPARE(icon.spins(), spins);
        QVERIFY(icon.isEnabled());
        // Without an action the control is inert.
        QVERIFY(!SaveIcon(SaveState(state), progress, {}).isEnabled());
    }

    // "Save video" closes the sheet and then saves; Cancel and a tap outside save nothing.
    void saveVideoSheet()
    {
        QWidget host;
        host.resize(375, 812);
        Navigator navigator(&host);
        navigator.push(new QWidget, QStringLiteral("/lessons"));
        host.show();
        // All three ways run on the same navigator, so each round must leave no dialog behind for
        // the next.
        for (const QString &how :
            { QStringLiteral("Save video"), QStringLiteral("Cancel"), QStringLiteral("outside") }) {
            int saved = 0;
            bool closed = false;
            // The coroutine takes parameters and captures nothing: parameters are moved or copied
            // into its frame, while captures would stay in the lambda object. It suspends until
            // the sheet is gone and then sets the flag.
            auto run = [](std::function<void()> onSave, bool *closed) -> QCoro::Task<> {
                auto sheet = showSaveVideoSheet(std::move(onSave), QStringLiteral("480p"), QStringLiteral("Lesson 4"));
                co_await std::move(sheet);
                *closed = true;
            };
            // A failing QVERIFY returns from this callback only. The count then stays at 0, and
            // the comparison after the sheet has closed fails as well.
            auto running = run(
                [&saved, &navigator] {
                    // The sheet is already gone when the save starts.
                    QVERIFY(!navigator.isDialogOpen());
                    ++saved;
                },
                &closed);
            QTRY_VERIFY(navigator.isDialogOpen());
            auto *sheet = host.findChild<LearnSheet *>();
            QVERIFY(sheet);
            // Waits until the panel has a real height. Before that, a button may not be where it
            // will be clicked.
            QTRY_VERIFY(sheet->panel()->height() > 100);
            const QStringList texts = visibleTexts(sheet);
            QVERIFY(texts.contains(QStringLiteral("Save for offline?")));
            // The line joins the quality label with the hint that LearnQualityOption gives for it.
            QVERIFY(texts.contains(QStringLiteral("480p · Good quality · medium file")));
            if (how == QLatin1String("outside")) {
                // The point is near the top of the sheet widget, above the panel, so the tap falls
                // on the area around it.
                QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(180, 40));
            } else {
                QWidget *button = findByText(sheet, how);
                QVERIFY(button);
                QTest::mouseClick(button, Qt::LeftButton);
            }
            QTRY_VERIFY(closed);
            // The exact count also catches a save that runs twice.
            QCOMPARE(saved, how == QLatin1String("Save video") ? 1 : 0);
            QVERIFY(!navigator.isDialogOpen());
        }
    }

    // ---- Catalogue ----

    void rupees_data()
    {
        // Digits are grouped the Indian way: the last three stay together and those before them go
        // in pairs, so 12345678 becomes 1,23,45,678.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("shown");
        QTest::newRow("999") << "999"
                             << "₹999";
        QTest::newRow("1000") << "1000"
                              << "₹1,000";
        QTest::newRow("123456") << "123456"
                                << "₹1,23,456";
        QTest::newRow("12345678") << "12345678"
                                  << "₹1,23,45,678";
        QTest::newRow("100000") << "100000"
                                << "₹1,00,000";
        // Commas already in the amount are dropped before it is read: 1499.50 rounds to 1500 and
        // is then grouped afresh.
        QTest::newRow("grouped with decimals") << "1,499.50"
                                               << "₹1,500";
        QTest::newRow("half rounds up") << "1234.5"
                                        << "₹1,235";
        QTest::newRow("blanks") << " 250 "
                                << "₹250";
        QTest::newRow("zero") << "0"
                              << "₹0";
        // Text that is no number comes back unchanged and without the rupee sign, and so does
        // "inf" below.
        QTest::newRow("letters") << "free"
                                 << "free";
        QTest::newRow("empty") << ""
                               << "";
        // The minus sign goes in front of the rupee sign and takes no part in the grouping.
        QTest::newRow("negative") << "-1234"
                                  << "-₹1,234";
        QTest::newRow("not finite") << "inf"
                                    << "inf";
    }
    void rupees()
    {
        QFETCH(QString, amount);
        QFETCH(QString, shown);
        QCOMPARE(LearnPriceLine::rupees(amount), shown);
    }

    // Each row checks two things: the bare discount, and the choice of amount, struck price and
    // pill that the line shows.
    void priceLine_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("offer");
        QTest::addColumn<bool>("showPrice");
        QTest::addColumn<int>("discount");
        QTest::addColumn<QString>("shown"); // amount | struck | pill, or Free
        // With the price hidden the line says Free, though the discount of 25 is still computed
        // from the two amounts.
        QTest::newRow("price hidden") << "1000"
                                      << "750" << false << 25 << "Free";
        QTest::newRow("both zero") << "0"
                                   << "0" << true << 0 << "Free";
        // Unreadable amounts count as 0, so this case ends as the one before it.
        QTest::newRow("both unreadable") << "abc"
                                         << "" << true << 0 << "Free";
        // (1000 - 750) / 1000 is 25%. The comma in the price does not disturb the sum.
        QTest::newRow("offer 750") << "1,000"
                                   << "750" << true << 25 << "₹750|₹1,000|25% off";
        // 25 off 200 is 12.5%, which rounds up to 13%.
        QTest::newRow("offer 175 of 200") << "200"
                                          << "175" << true << 13 << "₹175|₹200|13% off";
        // 1 off 1000 is 0.1% and rounds to 0. The old price is still struck out, but a pill saying
        // 0% is not shown.
        QTest::newRow("offer 999 no pill") << "1000"
                                           << "999" << true << 0 << "₹999|₹1,000|";
        QTest::newRow("offer equal") << "500"
                                     << "500" << true << 0 << "₹500||";
        // An offer counts only when it lies below the price; one that is equal or higher is
        // ignored.
        QTest::newRow("offer above") << "500"
                                     << "600" << true << 0 << "₹500||";
        // An offer of 0 means that there is no offer, not that the course is free.
        QTest::newRow("offer zero") << "500"
                                    << "0" << true << 0 << "₹500||";
    }
    void priceLine()
    {
        QFETCH(QString, price);
        QFETCH(QString, offer);
        QFETCH(bool, showPrice);
        QFETCH(int, discount);
        QFETCH(QString, shown);
        QCOMPARE(LearnPriceLine::discount(price, offer), discount);
        const LearnPriceLine::Choice choice = LearnPriceLine::choose(price, offer, showPrice);
        // Empty parts keep their place in the joined text, so "₹500||" says that neither a struck
        // price nor a pill is there.
        const QString text = choice.free ? QStringLiteral("Free")
                                         : QStringList({ choice.amount, choice.struck, choice.pill }).join('|');
        QCOMPARE(text, shown);
    }

    // Covers the wording of the counts, which of them get a chip, and how a course row picks one
    // footer out of enrolled, restricted and price.
    void countChipsAndTags()
    {
        // Only 1 takes the singular, so 0 reads "0 videos". The PDF item has no number in its
        // label and ignores the count.
        QCOMPARE(learnCountLabel(LearnCount::videos, 1), QStringLiteral("1 video"));
        QCOMPARE(learnCountLabel(LearnCount::videos, 0), QStringLiteral("0 videos"));
        QCOMPARE(learnCountLabel(LearnCount::tests, 3), QStringLiteral("3 tests"));
        QCOMPARE(learnCountLabel(LearnCount::pdfs, 2), QStringLiteral("2 PDFs"));
        QCOMPARE(learnCountLabel(LearnCount::pdfItem, 0), QStringLiteral("PDF"));
        // The middle count is 0 and must give no chip, which leaves two of the three.
        const QList<QWidget *> chips = learnCountChips(1, 0, 2);
        QStringList labels;
        // The cast is unchecked and relies on learnCountChips() returning KitPill objects behind
        // the QWidget pointers.
        for (QWidget *chip : chips)
            labels << static_cast<KitPill *>(chip)->text();
        // The chips have no parent, so they are deleted here, after their texts have been copied.
        qDeleteAll(chips);
        QCOMPARE(labels, QStringList({ "1 video", "2 PDFs" }));
        std::unique_ptr<KitPill> chip(learnCountChip(LearnCount::tests, 4));
        QCOMPARE(chip->fill().rgba(), QRgb(0xFFEDE9FE));
        QCOMPARE(chip->ink().rgba(), QRgb(0xFF6D28D9));

        // An enrolled row shows the tag and the CTA even when restricted; restricted alone, no price.
        QCOMPARE(LearnCourseRow::footerOf(true, true), LearnCourseRow::Footer::cta);
        QCOMPARE(LearnCourseRow::footerOf(false, true), LearnCourseRow::Footer::restricted);
        QCOMPARE(LearnCourseRow::footerOf(false, false), LearnCourseRow::Footer::price);
        LearnCourseRow::Inputs in;
        in.title = QStringLiteral("Group 4");
        in.kindLabel = QStringLiteral("Video course");
        in.enrolled = true;
        in.restricted = true;
        in.ctaText = QStringLiteral("Continue learning");
        in.price = QStringLiteral("1000");
        // Both rows are built from the same inputs with the price set, and only the enrolled flag
        // changes between them. That way a missing text is due to the flags, not to missing data.
        LearnCourseRow enrolled(in);
        QVERIFY(visibleTexts(&enrolled).contains(QStringLiteral("Enrolled")));
        QVERIFY(visibleTexts(&enrolled).contains(QStringLiteral("Continue learning")));
        // The enrolled tag takes the place of the kind label, so the two never stand side by side
        // here.
        QVERIFY(!visibleTexts(&enrolled).contains(QStringLiteral("Video course")));
        in.enrolled = false;
        LearnCourseRow restricted(in);
        QVERIFY(visibleTexts(&restricted).contains(QStringLiteral("Enrolment by admin only")));
        QVERIFY(!visibleTexts(&restricted).contains(QStringLiteral("₹1,000")));
    }

    // Progress needs a total above 0. The card counts as done once the completed lessons reach or
    // pass that total.
    void subjectCard_data()
    {
        QTest::addColumn<int>("completed"); // -1: none
        QTest::addColumn<int>("total"); // -1: none
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("figureColour"); // muted, navy, green, or empty
        QTest::newRow("none of five") << 0 << 5 << true << false << "muted";
        QTest::newRow("three of ten") << 3 << 10 << true << false << "navy";
        QTest::newRow("five of five") << 5 << 5 << true << true << "green";
        // The surplus is not cut off: the card counts as done and its figure reads 7/5.
        QTest::newRow("more than all") << 7 << 5 << true << true << "green";
        QTest::newRow("no total") << 2 << -1 << false << false << "";
        // 0 of 0 must not count as done, although completed equals total.
        QTest::newRow("total zero") << 0 << 0 << false << false << "";
    }
    void subjectCard()
    {
        QFETCH(int, completed);
        QFETCH(int, total);
        QFETCH(bool, shown);
        QFETCH(bool, done);
        QFETCH(QString, figureColour);
        LearnSubjectCard::Inputs in;
        in.title = QStringLiteral("Polity");
        // A value of -1 leaves the field unset, which is different from a real 0 in the first row.
        if (completed >= 0)
            in.completed = completed;
        if (total >= 0)
            in.total = total;
        QCOMPARE(LearnSubjectCard::progressShown(in), shown);
        QCOMPARE(LearnSubjectCard::isDone(in), done);
        // With an empty colour name none of the branches below applies, since a card without
        // progress shows no figure to colour.
        const QColor colour = LearnSubjectCard::figureColor(in);
        if (figureColour == QLatin1String("muted"))
            QCOMPARE(colour, AppColor::textMutedColor());
        else if (figureColour == QLatin1String("navy"))
            QCOMPARE(colour.rgba(), QRgb(0xFF2E3B8D));
        else if (figureColour == QLatin1String("green"))
            QCOMPARE(colour.rgba(), QRgb(0xFF16A34A));
        LearnSubjectCard card(in);
        // Without a total this makes "2/-1", which the card must not show; the same comparison
        // thus covers the shown and the hidden case.
        const QString figure = QStringLiteral("%1/%2").arg(completed).arg(total);
        QCOMPARE(visibleTexts(&card).contains(figure), shown);
    }

    // A PDF item without a PDF count: document badge, the plain PDF chip, no chevron, View at the end.
    void subjectCardPdfItem()
    {
        int viewed = 0;
        LearnSubjectCard::Inputs in;
        in.title = QStringLiteral("Notes");
        in.pdfItem = true;
        in.onView = [&viewed] { ++viewed; };
        LearnSubjectCard card(in);
        card.resize(351, 140);
        card.show();
        const QStringList texts = visibleTexts(&card);
        QVERIFY(texts.contains(QStringLiteral("PDF")));
        // The title must appear once only, so the item does not add a second label with the same
        // word.
        QCOMPARE(texts.count(QStringLiteral("Notes")), 1);
        QWidget *view = findByText(&card, QStringLiteral("View"));
        QVERIFY(view);
        QTest::mouseClick(view, Qt::LeftButton);
        QCOMPARE(viewed, 1);
    }

    // The fraction is held between 0 and 1 and then rounded: 0.125 is 12.5% and gives 13%.
    void progressCardPercent()
    {
        QCOMPARE(LearnProgressCard::percentText(1.2), QStringLiteral("100%"));
        QCOMPARE(LearnProgressCard::percentText(0.125), QStringLiteral("13%"));
        QCOMPARE(LearnProgressCard::percentText(-1), QStringLiteral("0%"));
    }

    // Five facts: rows of three and two on a narrow screen, four and one on a wide one; every cell as
    // wide as the others.
    void factGrid()
    {
        QList<LearnFact> facts;
        for (int i = 0; i < 5; ++i)
            facts.append({ IconName::schedule, QStringLiteral("Label %1").arg(i), QStringLiteral("Value %1").arg(i) });
        // The header is 351 wide in both rounds, so the column count has to come from the screen
        // size and not from the widget's width.
        for (const auto &[screen, columns] : { std::pair { QSize(375, 812), 3 }, std::pair { QSize(1280, 800), 4 } }) {
            ScreenScale::instance().setScreenSize(screen);
            LearnCourseHeader::Inputs in;
            in.title = QStringLiteral("Group 4");
            in.kindLabel = QStringLiteral("Recorded video course");
            in.facts = facts;
            LearnCourseHeader header(in);
            header.resize(351, 900);
            header.show();
            // Gives the event loop time to finish the layout; the positions below mean nothing
            // before that.
            QTest::qWait(20);
            const QList<QWidget *> cells = header.factCells();
            QCOMPARE(cells.size(), 5);
            for (int i = 0; i < 5; ++i) {
                // One pixel of difference is allowed, because a width does not always divide
                // evenly among the columns.
                QVERIFY(qAbs(cells[i]->width() - cells[0]->width()) <= 1);
                // Only the cells before the column count share the first row's top edge: 0 to 2 on
                // the narrow screen and 0 to 3 on the wide one.
                QCOMPARE(cells[i]->y() == cells[0]->y(), i < columns);
            }
            // The first cell of the second row begins at the left edge, so a short row is neither
            // centred nor stretched.
            QCOMPARE(cells[columns]->x(), cells[0]->x());
            // The row's cells share the tallest height.
            QCOMPARE(cells[1]->height(), cells[0]->height());
        }
        // The scale is process-wide, and the tests after this one expect the size that
        // KitGrab::prepare() set.
        ScreenScale::instance().setScreenSize(QSize(375, 812));
        QCOMPARE(LearnCourseHeader::factColors(5, false).first.rgba(), QRgb(0xFFEDE9FE));
        QCOMPARE(LearnCourseHeader::factColors(4, true).second.rgba(), QRgb(0xFFE0ECFF));
    }

    // ---- Reviews ----

    void facultyGrid()
    {
        // The step from three to five columns comes at a width of 600, which already counts as
        // wide.
        QCOMPARE(LearnFacultyGrid::columns(599), 3);
        QCOMPARE(LearnFacultyGrid::columns(600), 5);
        QList<LearnFaculty> teachers;
        for (int i = 0; i < 7; ++i)
            teachers.append(
                { QString(), QStringLiteral("Teacher %1").arg(i), i == 0 ? QStringLiteral("   ") : "Maths" });
        // At 351 wide there are three columns, so seven cards fall into rows of 0 to 2, 3 to 5 and
        // a lone card 6.
        LearnFacultyGrid grid(teachers);
        grid.resize(351, 700);
        grid.show();
        QTest::qWait(20);
        const QList<QWidget *> cards = grid.cards();
        QCOMPARE(cards.size(), 7);
        // The lone last card keeps its column's width instead of filling the row.
        QVERIFY(qAbs(cards[6]->width() - cards[0]->width()) <= 1);
        QCOMPARE(cards[6]->x(), cards[0]->x());
        QCOMPARE(cards[3]->y(), cards[5]->y());
        QVERIFY(cards[6]->y() > cards[3]->y());
        // A subject of blanks shows no tag.
        QVERIFY(!visibleTexts(cards[0]).contains(QStringLiteral("Maths")));
        QVERIFY(visibleTexts(cards[1]).contains(QStringLiteral("Maths")));
        // A grid without teachers must take up no height, so it leaves no gap on the page.
        QCOMPARE(LearnFacultyGrid({}).sizeHint().height() <= 0, true);
    }

    void reviewRules()
    {
        // The text and the stars round separately. 3.49 reads as 3.5 but fills three stars, while
        // 3.5 itself fills four. 5.6 is capped at five stars, yet its text stays 5.6.
        const QList<std::tuple<double, QString, int>> averages {
            { 3.5, "3.5", 4 },
            { 3.49, "3.5", 3 },
            { 4, "4.0", 4 },
            { 0, "0.0", 0 },
            { 5.6, "5.6", 5 },
        };
        for (const auto &[average, text, stars] : averages) {
            QCOMPARE(LearnReviewSummary::averageText(average), text);
            QCOMPARE(LearnReviewSummary::filledStars(average), stars);
        }
        // The pairs are stars and number of reviews, so the total is 10 + 2 + 0 = 12.
        QCOMPARE(LearnReviewSummary::total({ { 5, 10 }, { 4, 2 }, { 1, 0 } }), 12);
        QCOMPARE(LearnReviewSummary::totalText(0), QStringLiteral("0 reviews"));
        QCOMPARE(LearnReviewSummary::totalText(1), QStringLiteral("1 review"));
        QCOMPARE(LearnReviewSummary::totalText(12), QStringLiteral("12 reviews"));

        // A blank name is shown as "Student" but has the initial U. Otherwise the name is trimmed
        // at its ends only, and the initials come from the first two words, so the double blank
        // inside adds no empty initial.
        const QList<std::tuple<QString, QString, QString, QRgb>> names {
            { "", "Student", "U", 0xFFE0ECFF },
            { "   ", "Student", "U", 0xFFE0ECFF },
            { "asha", "asha", "A", 0 },
            { " Asha  devi raman ", "Asha  devi raman", "AD", 0 },
        };
        for (const auto &[name, shown, initials, background] : names) {
            QCOMPARE(LearnReviewTile::shownName(name), shown);
            QCOMPARE(LearnReviewTile::initials(name), initials);
            // 0 means that no colour is given for this name. It cannot clash with an expected one,
            // since those are opaque and start with FF.
            if (background)
                QCOMPARE(LearnReviewTile::avatarColors(name).first.rgba(), background);
        }
        // The colour follows the code units of the trimmed name: "b" is 98, 98 mod 5 = 3 (amber).
        QCOMPARE(LearnReviewTile::avatarColors(QStringLiteral(" b ")).second.rgba(), QRgb(0xFFD97706));
        // A tile fills between 0 and 5 stars, whatever rating it is given.
        QCOMPARE(LearnReviewTile::filledStars(7), 5);
        QCOMPARE(LearnReviewTile::filledStars(-1), 0);
        LearnReviewTile noText(QStringLiteral("Asha"), 4, QStringLiteral("   "), QString());
        QCOMPARE(visibleTexts(&noText).contains(QStringLiteral("   ")), false);
    }

    // Enrolled students get the default texts or the caller's own title and subtitle, and the
    // button says "Ask" either way. Without enrolment the caller's texts are ignored.
    void doubtCard()
    {
        using Texts = LearnDoubtCard::Texts;
        QCOMPARE(LearnDoubtCard::textsFor(true, std::nullopt, std::nullopt),
            (Texts { "Ask a course doubt", "Get help related to this course", "Ask" }));
        QCOMPARE(LearnDoubtCard::textsFor(true, QStringLiteral("Ask a test doubt"),
                     QStringLiteral("Discuss questions from this test series")),
            (Texts { "Ask a test doubt", "Discuss questions from this test series", "Ask" }));
        QCOMPARE(LearnDoubtCard::textsFor(false, QStringLiteral("Ask a test doubt"), QStringLiteral("x")),
            (Texts { "Have a doubt?", "Doubt support is for enrolled students", "Enroll" }));
        int taps = 0;
        LearnDoubtCard card(false, [&taps] { ++taps; });
        card.resize(351, 80);
        card.show();
        // The point is on the card's body, not aimed at the button text, so the card itself has to
        // react, and only once.
        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(100, 20));
        QCOMPARE(taps, 1);
    }

    // ---- Pictures ----

    void grabLessons()
    {
        // The builder runs once for each theme, so all widgets, including the notice, are created
        // inside it.
        const auto images = KitGrab::grabBothThemes(QStringLiteral("learn_lessons"), [this] {
            QList<QWidget *> parts;
            auto video = [this](LessonState state, int progress, SaveState save, const QString &title) {
                LessonRow::Inputs in = lesson(LessonKind::video, state);
                in.title = title;
                in.thumbnail = cover();
                // 754 seconds are 12 * 60 + 34, which gives "12:34" as clock and "12 min" as
                // words.
                in.clock = LessonDuration::clock(754);
                in.duration = LessonDuration::words(754);
                in.progress = progress;
                in.saveState = save;
                in.saveProgress = 42;
                // The callbacks do nothing but must be set, because a save icon without an action
                // would be drawn as disabled.
                in.onOpen = [] {};
                in.onSave = [] {};
                in.onCancel = [] {};
                return in;
            };
            parts << new LessonRow(
                video(LessonState::fresh, 0, SaveState::idle, QStringLiteral("Indian polity: the Preamble")));
            LessonRow::Inputs resume
                = video(LessonState::resume, 40, SaveState::saving, QStringLiteral("Fundamental rights, part two"));
            resume.hasNotesPdf = true;
            parts << new LessonRow(resume);
            LessonRow::Inputs done
                = video(LessonState::done, 100, SaveState::saved, QStringLiteral("Directive principles"));
            // Without a thumbnail the picture shows what the row draws in its place.
            done.thumbnail.clear();
            parts << new LessonRow(done);
            LessonRow::Inputs locked = video(LessonState::locked, 0, SaveState::idle,
                QStringLiteral("Parliament and its sessions, a long title that wraps"));
            locked.watermarked = true;
            parts << new LessonRow(locked);
            LessonRow::Inputs pdf = lesson(LessonKind::pdf, LessonState::done);
            pdf.title = QStringLiteral("Polity notes (PDF)");
            pdf.watermarked = true;
            pdf.saveState = SaveState::failed;
            pdf.onSave = [] {};
            parts << new LessonRow(pdf);
            LessonRow::Inputs pdfLocked = lesson(LessonKind::pdf, LessonState::locked);
            pdfLocked.title = QStringLiteral("Model answers");
            parts << new LessonRow(pdfLocked);
            LessonRow::Inputs link = lesson(LessonKind::link, LessonState::resume);
            link.title = QStringLiteral("Weekly quiz");
            link.linkLabel = QStringLiteral("Open");
            parts << new LessonRow(link);
            LessonRow::Inputs soon = lesson(LessonKind::comingSoon, LessonState::fresh);
            soon.title = QStringLiteral("Elections and the commission");
            // The notice is a widget of its own and can sit in one row only, so it is made anew
            // for this one.
            soon.notice = new CurriculumNotice(QStringLiteral("Recording is on its way"), QStringLiteral("amber"));
            parts << new LessonRow(soon);
            return parts;
        });
        // The yellow resume strip and the green done strip.
        QCOMPARE(images.size(), 2);
    }

    void grabQualityAndSheet()
    {
        KitGrab::grabBothThemes(QStringLiteral("learn_quality"), [] {
            QList<QWidget *> parts;
            const QStringList labels { "240p", "480p", "720p", "1080p" };
            // For this list the recommended label is 480p, so the second option is the one drawn
            // as chosen.
            const QString chosen = LearnQualityOption::recommendedOf(labels);
            for (const QString &label : labels)
                parts << new LearnQualityOption(label, label == chosen, [] {});
            parts << new LearnSheetOption(IconName::download, QColor::fromRgba(0xFF2E3B8D),
                QStringLiteral("Save for offline"), QStringLiteral("Watch without the internet"), [] {});
            parts << new LearnSheetOption(IconName::deleteOutline, QColor::fromRgba(0xFFDC2626),
                QStringLiteral("Remove download"), QStringLiteral("Frees 120 MB"), [] {});
            // The sheet is placed in the page as an ordinary widget here, without a navigator. Its
            // fixed height keeps it from taking the space of the options above it.
            auto *sheet = new LearnSheet(QStringLiteral("Save for offline?"),
                QStringLiteral("Fundamental rights, part two"), saveVideoSheetChildren([] {}, QStringLiteral("480p")));
            sheet->setFixedHeight(300);
            parts << sheet;
            return parts;
        });
    }

    // A picture's cover (its overlay and cut corners) is drawn once and copied at every repaint: a
    // theme switch and a new overlay still show at once.
    void pictureCoverFollowsThemeAndOverlay()
    {
        QWidget page;
        LmsTheme::applyTo(&page, LmsTheme::light());
        auto *column = new QVBoxLayout(&page);
        // The address is empty, so no picture is loaded and the plain widget stands in for it.
        // What the test sees is the overlay alone.
        auto *picture = new LearnPicture(QString(), new QWidget, HomeImageFit::contain, QSize(40, 40), 8, Qt::white,
            AppColor::surfaceColor());
        picture->setOverlay([](QPainter &painter, const QRectF &box) {
            // The colour is looked up when the overlay is painted. A cover kept from the light
            // theme would therefore still be red after the switch.
            painter.fillRect(box, AppColor::isDark() ? Qt::green : Qt::red);
        });
        column->addWidget(picture);
        page.resize(100, 100);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // grab() paints the widget at once, so no waiting is needed between a change and the
        // check. The middle of the 40 x 40 picture is clear of the cut corners.
        const auto centre = [picture] { return picture->grab().toImage().pixelColor(20, 20); };
        QCOMPARE(centre(), QColor(Qt::red));
        LmsTheme::applyTo(&page, LmsTheme::dark());
        QCOMPARE(centre(), QColor(Qt::green));
        picture->setOverlay([](QPainter &painter, const QRectF &box) { painter.fillRect(box, Qt::blue); });
        QCOMPARE(centre(), QColor(Qt::blue));
        LmsTheme::applyTo(&page, LmsTheme::light());
    }

    void grabCatalogue()
    {
        KitGrab::grabBothThemes(QStringLiteral("learn_catalogue"), [this] {
            QList<QWidget *> parts;
            auto *tiles = new QWidget;
            auto *tileRow = new QHBoxLayout(tiles);
            tileRow->setContentsMargins(0, 0, 0, 0);
            for (const auto &[title, image] : { std::pair { QStringLiteral("TNPSC Group 4"), cover() },
                     std::pair { QStringLiteral("Police constable exams"), QString() },
                     std::pair { QStringLiteral("Banking"), QString() } }) {
                auto *tile = new ExamTile(title, image, [] {});
                // The horizontal size hint is ignored and each tile has the same stretch, so the
                // three get equal widths however long their titles are.
                tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                tileRow->addWidget(tile, 1);
            }
            parts << tiles;
            LearnCourseRow::Inputs row;
            row.title = QStringLiteral("Group 4 complete course with notes");
            row.image = cover();
            row.onTap = [] {};
            row.kindLabel = QStringLiteral("Video course");
            row.rating = QStringLiteral("4.56");
            row.reviewCount = 12;
            row.videoCount = 1;
            row.pdfCount = 2;
            row.price = QStringLiteral("1,000");
            row.offerPrice = QStringLiteral("750");
            row.ctaText = QStringLiteral("Continue learning");
            parts << new LearnCourseRow(row);
            // The same inputs are changed step by step and carry over. This row still has its
            // prices, but being enrolled it shows the call to action in their place.
            row.enrolled = true;
            row.image.clear();
            parts << new LearnCourseRow(row);
            row.enrolled = false;
            // Restricted without being enrolled, the row names the admin enrolment and hides the
            // price that is still set.
            row.restricted = true;
            row.kindLabel = QStringLiteral("Test batch");
            row.testCount = 25;
            parts << new LearnCourseRow(row);
            return parts;
        });
        KitGrab::grabBothThemes(QStringLiteral("learn_prices"), [] {
            QList<QWidget *> parts;
            LearnCourseRow::Inputs row;
            row.title = QStringLiteral("Current affairs monthly");
            row.onTap = [] {};
            row.kindLabel = QStringLiteral("Free course");
            row.videoCount = 4;
            // With the price hidden the row ends in "Free".
            row.showPrice = false;
            parts << new LearnCourseRow(row);
            // 23457 off 123456 is 19%, and both amounts are long enough to show the grouping:
            // ₹99,999 beside ₹1,23,456.
            parts << new LearnPriceLine(QStringLiteral("123456"), QStringLiteral("99999"), true, true);
            // The offer that is too small for a pill: the old price is struck out with nothing
            // after it.
            parts << new LearnPriceLine(QStringLiteral("1000"), QStringLiteral("999"), true, false);
            parts << new LearnPriceLine(QStringLiteral("499"), QString(), true, false);
            parts << new LearnPriceLine(QStringLiteral("499"), QStringLiteral("299"), false, true);
            return parts;
        });
    }

    void grabHeader()
    {
        KitGrab::grabBothThemes(QStringLiteral("learn_header"), [this] {
            QList<QWidget *> parts;
            LearnCourseHeader::Inputs in;
            in.image = cover();
            in.title = QStringLiteral("TNPSC Group 4 complete recorded course 2026");
            in.kindLabel = QStringLiteral("Recorded video course");
            in.rating = QStringLiteral("4.2");
            in.reviewCount = 38;
            in.enrolled = true;
            // The chips are widgets that go into the header, so they are built afresh for each
            // theme.
            in.chips = learnCountChips(120, 8, 45);
            // Five facts make rows of three and two at this screen size, and the texts differ in
            // length to show how the cells keep a common height.
            in.facts = {
                { IconName::schedule, QStringLiteral("Validity"), QStringLiteral("12 months") },
                { IconName::subject, QStringLiteral("Language"), QStringLiteral("Tamil and English") },
                { IconName::videoLibrary, QStringLiteral("Lessons"), QStringLiteral("120") },
                { IconName::smartphone, QStringLiteral("Access"), QStringLiteral("Phone and desktop") },
                { IconName::description, QStringLiteral("Notes"), QStringLiteral("PDF for every unit") },
            };
            in.notice = QStringLiteral("New lessons are added every Monday and Thursday evening");
            parts << new LearnCourseHeader(in);
            return parts;
        });
        KitGrab::grabBothThemes(QStringLiteral("learn_subjects"), [] {
            QList<QWidget *> parts;
            parts << new LearnProgressCard(
                QStringLiteral("Your progress"), QStringLiteral("3 of 10 lessons done"), 0.3);
            LearnSubjectCard::Inputs in;
            in.title = QStringLiteral("Indian polity");
            in.onTap = [] {};
            in.videoCount = 12;
            in.pdfCount = 3;
            in.completed = 3;
            in.total = 10;
            in.free = true;
            parts << new LearnSubjectCard(in);
            in.index = 1;
            in.title = QStringLiteral("History of modern India");
            in.free = false;
            // The total of 10 is still set from the card before, so this one counts as done and
            // its figure turns green.
            in.completed = 10;
            in.onView = [] {};
            in.onDownload = [] {};
            parts << new LearnSubjectCard(in);
            // Starts from fresh inputs, so the counts and the progress of the cards above do not
            // appear on the PDF item.
            LearnSubjectCard::Inputs pdf;
            pdf.index = 2;
            pdf.title = QStringLiteral("Previous year papers");
            pdf.pdfItem = true;
            pdf.onView = [] {};
            pdf.notice = new CurriculumNotice(QStringLiteral("Updated for 2026"), QStringLiteral("green"));
            parts << new LearnSubjectCard(pdf);
            LearnSubjectCard::Inputs none;
            none.index = 9;
            none.title = QStringLiteral("Aptitude");
            // 0 of 5 still shows its progress, with the figure in the muted colour.
            none.completed = 0;
            none.total = 5;
            none.videoCount = 1;
            parts << new LearnSubjectCard(none);
            // A fraction above 1 reads 100%.
            parts << new LearnProgressCard(QStringLiteral("Course complete"), QStringLiteral("All lessons done"), 1.2);
            return parts;
        });
    }

    void grabReviews()
    {
        KitGrab::grabBothThemes(QStringLiteral("learn_faculty"), [this] {
            QList<QWidget *> parts;
            // Four teachers fill one row of three and begin a second. The images are a served
            // picture, empty addresses and the text "null", and the third subject is blank and
            // gets no tag.
            parts << new LearnFacultyGrid({
                { cover(), QStringLiteral("Asha Raman"), QStringLiteral("Polity") },
                { QString(), QStringLiteral("Karthik Subramanian"),
                    QStringLiteral("History and culture of Tamil Nadu") },
                { QStringLiteral("null"), QStringLiteral("Meena"), QStringLiteral("  ") },
                { QString(), QStringLiteral("Vijay"), QStringLiteral("Aptitude") },
            });
            parts << new LearnDoubtCard(true, [] {});
            parts << new LearnDoubtCard(false, [] {});
            parts << new LearnRateCard(QStringLiteral("Rate this course"), [] {});
            return parts;
        });
        KitGrab::grabBothThemes(QStringLiteral("learn_reviews"), [] {
            QList<QWidget *> parts;
            // The two star count is missing from the list; the total is 20 + 9 + 4 + 1 = 34.
            parts << new LearnReviewSummary(4.3, { { 5, 20 }, { 4, 9 }, { 3, 4 }, { 1, 1 } });
            // Without reviews the summary shows 0.0, no filled stars and "0 reviews".
            parts << new LearnReviewSummary(0, {});
            parts << new LearnReviewTile(QStringLiteral("Asha devi"), 5,
                QStringLiteral("Clear explanations and the notes are very useful before the exam. Thank you!"),
                QStringLiteral("12 Mar 2026"));
            // A tile without a name, text or date shows the name as "Student".
            parts << new LearnReviewTile(QString(), 3, QString(), QString());
            // A rating of 7 fills five stars, the most a tile can show.
            parts << new LearnReviewTile(
                QStringLiteral("Karthik"), 7, QStringLiteral("Good."), QStringLiteral("Yesterday"));
            return parts;
        });
    }
};

KESTOVAR_TEST(LearnKitTest)
#include "learn_kit_test.moc"
