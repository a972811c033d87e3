// Kit widgets whose behaviour goes beyond drawing their inputs: the information dialog, the star
// picker, the section header's link, the hero header's back button, the tab strip's fill change and
// the account field around a combo box.

#include "phone_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/profile/account_widgets.h"
#include "app/theme/app_color.h"
#include "app/widget/kit/label.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Pixels of the star's amber fill in a picture of the button.
int amberPixels(QWidget *star)
{
    const QImage image = star->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 220 && c.green() > 130 && c.green() < 180 && c.blue() < 60)
                ++count;
        }
    }
    return count;
}

// The contrast ratio of two colours (1 to 21), as accessibility guidelines define it.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How far apart two colours are, channel by channel.
int distance(const QColor &a, const QColor &b)
{
    return std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) });
}

// A colour as it shows over an opaque ground.
QColor over(const QColor &ink, const QColor &ground)
{
    const auto mix = [a = ink.alphaF()](int top, int below) { return qRound(top * a + below * (1 - a)); };
    return QColor(mix(ink.red(), ground.red()), mix(ink.green(), ground.green()), mix(ink.blue(), ground.blue()));
}

// The pixel of an area that stands out most from the fill (the darkest stroke of its text, say).
QColor strongestInk(const QImage &image, const QRect &area, const QColor &fill)
{
    QColor strongest = fill;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (distance(c, fill) > distance(strongest, fill))
                strongest = c;
        }
    }
    return strongest;
}

} // namespace

class PhoneKitStatesTest : public QObject
{
    Q_OBJECT
private slots:
    // The panel keeps 32 from each side up to 360 wide, and its button closes it.
    void infoDialogFitsAndClosesWithItsButton_data()
    {
        QTest::addColumn<int>("rootWidth");
        QTest::addColumn<int>("panelWidth");
        QTest::newRow("phone") << 375 << 311;
        QTest::newRow("desktop") << 1280 << 360;
    }
    void infoDialogFitsAndClosesWithItsButton()
    {
        QFETCH(int, rootWidth);
        QFETCH(int, panelWidth);
        ShellFixture f;
        f.root->resize(rootWidth, 720);
        f.show(new QLabel(QStringLiteral("Lessons")), QStringLiteral("/lessons"));
        showLearnInfoDialog(QStringLiteral("Locked"), QStringLiteral("Finish the previous lesson first."),
            KitIcon(IconName::lock), QColor::fromRgba(0xFFDC2626), QStringLiteral("OK"));
        QTRY_VERIFY(f.nav->isDialogOpen());
        auto *dialog = f.root->findChild<LearnInfoDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->width(), panelWidth);
        const QStringList texts = visibleTexts(dialog);
        QVERIFY(texts.contains(QStringLiteral("Locked")));
        QVERIFY(texts.contains(QStringLiteral("Finish the previous lesson first.")));
        dialog->button()->click();
        QTRY_VERIFY(!f.nav->isDialogOpen());
        QCOMPARE(f.nav->depth(), 1);
    }

    // Star n is filled up to the rating; every tap reports its star, the rating's own included.
    void starPickerFillsAndReports_data()
    {
        QTest::addColumn<int>("rating");
        QTest::addColumn<int>("filled");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("three") << 3 << 3;
        QTest::newRow("above five") << 9 << 5;
        QTest::newRow("negative") << -1 << 0;
    }
    void starPickerFillsAndReports()
    {
        QFETCH(int, rating);
        QFETCH(int, filled);
        QList<int> reported;
        StarPicker picker(rating, [&reported](int n) { reported << n; });
        picker.resize(320, 60);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QCOMPARE(picker.stars().size(), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(amberPixels(picker.stars()[i]) > 20, i < filled);
        QCOMPARE(picker.stars()[0]->accessibleName(), QStringLiteral("1 star"));
        QCOMPARE(picker.stars()[4]->accessibleName(), QStringLiteral("5 stars"));
        for (const int n : { 3, 3, 5, 1 })
            QTest::mouseClick(picker.stars()[n - 1], Qt::LeftButton);
        QCOMPARE(reported, QList<int>({ 3, 3, 5, 1 }));
    }

    // Only the trailing text is the link, and only when there is an action.
    // The outlined button's content and a header's link read on the card surface in both themes.
    void outlinedButtonAndLinkReadInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void outlinedButtonAndLinkReadInBothThemes()
    {
        QFETCH(bool, dark);
        LmsTheme::setActive(dark ? LmsTheme::dark() : LmsTheme::light());
        const auto restore = qScopeGuard([] { LmsTheme::setActive(LmsTheme::light()); });
        const QColor surface = AppColor::surfaceColor();
        const auto [fill, content] = NavyCta::colors(true, true, nullptr);
        QCOMPARE(fill, surface);
        QVERIFY2(contrast(content, surface) >= 4.5, qPrintable(QString::number(contrast(content, surface))));
        SectionHeader linked(QStringLiteral("Results"), QStringLiteral("Clear all"), [] { });
        const QColor link = linked.trailingLabel()->textStyle().color;
        QVERIFY2(contrast(link, surface) >= 4.5, qPrintable(QString::number(contrast(link, surface))));
    }

    // A combo box in an account field draws as one field: no box of its own inside the field's, the
    // hint in the hint colour until a choice, and a press on the field's arrow opens the list, whose
    // chosen row stands out.
    void comboFieldDrawsOneBox_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void comboFieldDrawsOneBox()
    {
        QFETCH(bool, dark);
        QWidget root;
        PhoneGrabScope scope(&root, dark);
        auto *combo = new QComboBox;
        combo->addItems({ QStringLiteral("Pune"), QStringLiteral("Chennai") });
        combo->setCurrentIndex(-1);
        const AccountInputDecoration decoration = accountInput(&root, QStringLiteral("Select city"));
        auto *field = new AccountInputField(combo, decoration, &root);
        field->setGeometry(16, 16, 343, field->sizeHint().height());
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));

        const QRect inside = combo->geometry();
        QImage image = field->grab().toImage();
        // The edges of the combo box's own area show the field's fill, untouched.
        for (int x = inside.left(); x <= inside.right(); ++x) {
            for (const int y : { inside.top(), inside.top() + 2, inside.bottom() - 2, inside.bottom() }) {
                QVERIFY2(distance(image.pixelColor(x, y), decoration.fill) <= 2,
                    qPrintable(QStringLiteral("%1,%2 %3").arg(x).arg(y).arg(image.pixelColor(x, y).name())));
            }
        }
        const QColor chosenInk = over(accountInputText(&root).color, decoration.fill);
        const QColor hintInk = over(decoration.hintColor, decoration.fill);
        QColor ink = strongestInk(image, inside, decoration.fill);
        QVERIFY2(distance(ink, hintInk) < distance(ink, chosenInk), qPrintable(ink.name()));
        combo->setCurrentIndex(1);
        image = field->grab().toImage();
        ink = strongestInk(image, inside, decoration.fill);
        QVERIFY2(distance(ink, chosenInk) < distance(ink, hintInk), qPrintable(ink.name()));

        QWidget *arrow = field->findChild<QWidget *>(QStringLiteral("accountInputArrow"));
        QVERIFY(arrow && arrow->isVisible());
        QTest::mouseClick(field, Qt::LeftButton, {}, arrow->geometry().center());
        QTRY_VERIFY(combo->view()->isVisible());
        // The chosen row of the list stands out in the app's navy.
        const QImage list = combo->view()->window()->grab().toImage();
        int navyPixels = 0;
        for (int y = 0; y < list.height(); ++y) {
            for (int x = 0; x < list.width(); ++x)
                navyPixels += distance(list.pixelColor(x, y), LearnColors::navyAction) <= 4;
        }
        QVERIFY2(navyPixels > list.width() * 10, qPrintable(QString::number(navyPixels)));
        combo->hidePopup();
    }

    void sectionHeaderLinksItsTrailingText()
    {
        int taps = 0;
        SectionHeader linked(QStringLiteral("Results"), QStringLiteral("Clear all"), [&taps] { ++taps; });
        SectionHeader plain(QStringLiteral("Branches"), QStringLiteral("12"));
        for (SectionHeader *header : { &linked, &plain }) {
            header->resize(340, 30);
            header->show();
            QVERIFY(QTest::qWaitForWindowExposed(header));
        }
        QTest::mouseClick(&linked, Qt::LeftButton, {}, linked.trailingLabel()->geometry().center());
        QCOMPARE(taps, 1);
        QTest::mouseClick(&linked, Qt::LeftButton, {}, QPoint(10, 15));
        QCOMPARE(taps, 1);
        QCOMPARE(linked.trailingLabel()->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(plain.trailingLabel()->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseClick(&plain, Qt::LeftButton, {}, plain.trailingLabel()->geometry().center());
    }

    // Back pops the route the header is on, but never the first one.
    void heroHeaderBackStopsAtTheFirstRoute()
    {
        ShellFixture f;
        auto *first = new HeroHeader(QStringLiteral("My profile"), new QLabel(QStringLiteral("Body")), true);
        f.show(first, QStringLiteral("/profile"));
        QVERIFY(first->backButton());
        first->backButton()->click();
        QTest::qWait(50);
        QCOMPARE(f.nav->currentPage(), first);
        auto *second = new HeroHeader(QStringLiteral("Edit"), nullptr, true);
        f.show(second, QStringLiteral("/edit"));
        second->backButton()->click();
        QTRY_COMPARE(f.nav->currentPage(), first);
        QVERIFY(!HeroHeader(QStringLiteral("No back"), nullptr, false).backButton());
    }

    // A new selection fills in over 180 ms while the previous tab empties; the same index changes nothing.
    void tabsFillTheNewSelectionGradually()
    {
        QList<int> taps;
        LearnTabs tabs({ "All", "Quant", "Reasoning", "English" }, 1, [&taps](int i) { taps << i; });
        tabs.resize(375, tabs.height());
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        const QColor navy = LearnColors::navy;
        QCOMPARE(tabs.tabs()[1]->fill(), navy);
        QCOMPARE(tabs.tabs()[1]->ink(), QColor(Qt::white));
        QCOMPARE(tabs.tabs()[2]->fill().alpha(), 0);

        tabs.setSelectedIndex(2);
        QCOMPARE(tabs.fillAnimation()->duration(), 180);
        QCOMPARE(tabs.fillAnimation()->state(), QAbstractAnimation::Running);
        QVERIFY(tabs.tabs()[2]->fill().alpha() < 128);
        QVERIFY(tabs.tabs()[1]->fill().alpha() > 128);
        QTest::qWait(90);
        QVERIFY(tabs.tabs()[2]->fill().alpha() > 0);
        QTRY_COMPARE(tabs.fillAnimation()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(tabs.tabs()[2]->fill(), navy);
        QCOMPARE(tabs.tabs()[2]->ink(), QColor(Qt::white));
        QCOMPARE(tabs.tabs()[1]->fill().alpha(), 0);
        QCOMPARE(tabs.tabs()[1]->ink(), AppColor::textSecondaryColor());

        tabs.setSelectedIndex(2);
        QCOMPARE(tabs.fillAnimation()->state(), QAbstractAnimation::Stopped);
        QTest::mouseClick(tabs.tabs()[2], Qt::LeftButton);
        QTest::mouseClick(tabs.tabs()[0], Qt::LeftButton);
        QCOMPARE(taps, QList<int>({ 2, 0 }));

        // An index that names no tab fills none.
        tabs.setSelectedIndex(9);
        QTRY_COMPARE(tabs.fillAnimation()->state(), QAbstractAnimation::Stopped);
        for (KitPill *tab : tabs.tabs())
            QCOMPARE(tab->fill().alpha(), 0);
    }
};

KESTOVAR_TEST(PhoneKitStatesTest)
#include "phone_kit_states_test.moc"
