/*
 * Checks the look of the app from stored choice to painted pixel: the dark mode setting, the
 * width-dependent scale, the colour helpers, the theme records and the scroll bars. The colour
 * helpers read one active theme shared by the whole process, so a test sets it before asking and
 * puts light back at the end. The scroll bar test needs real, exposed widgets because it samples
 * what was drawn.
 */
#include "app_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/app_theme_controller.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/theme/app_color.h"
#include "app/theme/app_fonts.h"
#include "app/theme/home_scale.h"
#include "app/theme/lms_theme.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

class ThemeTest : public QObject
{
    Q_OBJECT
private slots:
    void darkModeChoicePersists()
    {
        AppFixture f;
        const QString key = AppThemeController::preferenceKey;
        {
            // The first controller lives in its own block and is gone before the next one is
            // built, so only the fixture's preferences can carry the choice across.
            AppThemeController first;
            first.onInit();
            QVERIFY(!first.isDarkMode()); // first start: light
            // The same value writes nothing.
            QVERIFY(runTask([](AppThemeController &c) -> QCoro::Task<bool> {
                auto setDarkModeTask = c.setDarkMode(false);
                co_await std::move(setDarkModeTask);
                co_return true;
            }(first)));
            // The key stays absent, so a start without any choice remains distinct from a stored
            // choice of light.
            QVERIFY(!f.prefs->contains(key));
            int notices = 0;
            first.isDarkMode.watch(&first, [&] { ++notices; });
            // The controller comes in as a parameter and not as a capture: parameters are kept in
            // the coroutine's own frame, while captures would die with the temporary lambda.
            QVERIFY(runTask([](AppThemeController &c) -> QCoro::Task<bool> {
                auto setDarkModeTask = c.setDarkMode(true);
                co_await std::move(setDarkModeTask);
                co_return true;
            }(first)));
            QCOMPARE(notices, 1);
            QCOMPARE(first.themeMode(), ThemeMode::Dark);
            QCOMPARE(f.prefs->getBool(key), std::optional<bool>(true));
        }
        // The next start reads the stored choice.
        AppThemeController next(false);
        // The controller was built with false, so a dark result can only come from the preference
        // read that begins here.
        next.onInit();
        f.clock.advance(0);
        QVERIFY(next.isDarkMode());
        QCOMPARE(AppThemeController::appThemeMode(), ThemeMode::Dark);
    }

    // A plain ratio to 375 would give 0.85 for 320 and 1.2 for 450, but 0.9 and 1.1 are expected,
    // so the scale is held within those bounds. From 600 on it is a fixed 1.12, and 599 and 600
    // pin the exact step.
    void homeScale_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::newRow("320") << 320 << 0.9;
        QTest::newRow("375") << 375 << 1.0;
        QTest::newRow("450") << 450 << 1.1;
        QTest::newRow("599") << 599 << 1.1;
        QTest::newRow("600") << 600 << 1.12;
        QTest::newRow("1400") << 1400 << 1.12;
    }
    void homeScale()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        // QCOMPARE compares doubles with a small relative tolerance, so rounding in the division
        // does no harm.
        QCOMPARE(HomeScale::of(QSize(width, 800)), scale);
    }

    void wideAndColours()
    {
        // The shorter side is 840 in both sizes, so the width decides, and 840 itself does not
        // count as wide yet.
        QVERIFY(!HomeScale::wide(QSize(840, 900)));
        QVERIFY(HomeScale::wide(QSize(841, 840)));
        LmsTheme::setActive(LmsTheme::light());
        // The default tint strength depends on the active theme: 0.12 gives alpha 31 in light,
        // 0.18 gives 46 in dark. An explicit strength, as in the 0.3 case below, is taken as it
        // is.
        QCOMPARE(AppColor::softTint(nullptr, Qt::red).alpha(), qRound(0.12 * 255));
        // rgb() drops the alpha, so this checks the hue only and says nothing about the opacity of
        // secondary text.
        QCOMPARE(AppColor::textSecondaryColor().rgb(), QColor::fromRgba(0xFF0F172A).rgb());
        QCOMPARE(AppColor::surfaceMutedColor(), QColor::fromRgba(0xFFF1F5F9));
        LmsTheme::setActive(LmsTheme::dark());
        QCOMPARE(AppColor::softTint(nullptr, Qt::red).alpha(), qRound(0.18 * 255));
        QCOMPARE(AppColor::softTint(nullptr, Qt::red, 0.3).alpha(), qRound(0.3 * 255));
        // In dark mode the requested shadow strength is tripled: 0.08 becomes 0.24, which is alpha
        // 61.
        QCOMPARE(AppColor::shadowColor(nullptr, 0.08).alpha(), qRound(0.24 * 255));
        QCOMPARE(AppColor::screenBackground(), QColor::fromRgba(0xFF0B1020));
        LmsTheme::setActive(LmsTheme::light());
    }

    void recordsAndFonts()
    {
        const LmsThemeData light = LmsTheme::light();
        const LmsThemeData dark = LmsTheme::dark();
        QCOMPARE(light.primary, QColor::fromRgba(0xFF2E3B8D));
        QCOMPARE(dark.primary, QColor::fromRgba(0xFFFACD12));
        QCOMPARE(light.bodyMedium.color, QColor::fromRgba(0xFF475569));
        QCOMPARE(dark.labelSmall.color, QColor::fromRgba(0xFF94A3B8));
        QCOMPARE(light.displayLarge.weight, 800);
        QCOMPARE(dark.inputFocusedBorder.width, 1.4);
        const QFont font = light.labelMedium.font();
        // The order matters: Qt tries the second family for characters the first one lacks, which
        // is how Tamil text finds its glyphs.
        QCOMPARE(font.families(), (QStringList { "Poppins", "Noto Sans Tamil" }));
        QCOMPARE(font.weight(), QFont::DemiBold);
        QCOMPARE(AppFonts::weightOf("noto_medium_tamil"), 500);
    }

    void scrollBarsFollowTheRoot_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void scrollBarsFollowTheRoot()
    {
        QFETCH(bool, dark);
        const LmsThemeData theme = dark ? LmsTheme::dark() : LmsTheme::light();
        QWidget root;
        root.resize(400, 300);
        LmsTheme::applyTo(&root, theme);
        // Built before it joins the window, as the screens are: its palette and its own sheet come
        // from the bare application, not from the root.
        const auto scrolling = [] {
            auto *scroll = new QScrollArea;
            scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
            scroll->setPalette(scroll->palette());
            auto *tall = new QWidget;
            // Content of 2000 pixels in a window of 300 guarantees that a vertical bar is needed.
            tall->setMinimumHeight(2000);
            scroll->setWidget(tall);
            return scroll;
        };
        auto *layout = new QVBoxLayout(&root);
        QScrollArea *phone = scrolling();
        layout->addWidget(phone);
        QScrollArea *desktop = scrolling();
        // The second area differs only in its desktop scope, so a difference in thumb colour must
        // come from that scope.
        layout->addWidget(new DesktopThemeScope(desktop));
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        const auto thumbColour = [](QScrollArea *scroll) {
            QScrollBar *bar = scroll->verticalScrollBar();
            const QImage image = bar->grab().toImage();
            // The area has not been scrolled, so the thumb begins at the top of the bar; the
            // middle column at a height of 20 avoids its rounded edges.
            return QColor(image.pixel(bar->width() / 2, 20));
        };
        QCOMPARE(phone->verticalScrollBar()->width(), theme.scrollbarThickness);
        QCOMPARE(thumbColour(phone), theme.scrollbarThumb);
        // The desktop scopes keep painting their own bars.
        QVERIFY(thumbColour(desktop) != theme.scrollbarThumb);
    }
};

KESTOVAR_TEST(ThemeTest)

#include "theme_test.moc"
