/*
 * Checks that the desktop theme yields fixed text styles, tone colours and button measures, and
 * that a DesktopThemeScope gives its look to the widgets inside it and leaves those outside alone.
 * Qt Test calls initTestCase first, which loads the fonts, then the test slots; a slot with a
 * _data partner runs once per row of that table. The table tests compare getters with literal
 * values, while the others build small widget trees and read back palettes, fonts, style pointers,
 * size hints or grabbed pixels. All slots share one QApplication, so its palette, a visible
 * tooltip and the pointer position carry over from one slot to the next.
 */
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_dialog.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/theme/lms_theme.h"
#include "app/widget/kit/label.h"
#include "kit_support.h"
#include "test_registry.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>

using StyleGetter = KitTextStyle (*)();
// QTest stores table cells by meta type, so the function pointer type must be declared before it
// can be a column in textStyles_data and be read by QFETCH.
Q_DECLARE_METATYPE(StyleGetter)

class DesktopThemeTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test. The family checks below look for Poppins and Noto Sans
    // Tamil by name, so they depend on this load.
    void initTestCase() { loadKitFonts(); }

    // Each row pairs a style getter with the values it must return. The streamed types must match
    // the column types exactly: sizes are written 24.0, not 24, because an int does not fit a
    // qreal column.
    void textStyles_data()
    {
        QTest::addColumn<StyleGetter>("getter");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<int>("weight");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("height");
        // Colours are 0xAARRGGBB, the layout of QRgb, so textStyles can compare them directly with
        // color.rgba().
        QTest::addColumn<uint>("color");
        QTest::newRow("pageTitle") << &DesktopText::pageTitle << "poppins_bold"
                                   << "noto_bold_tamil" << 700 << 24.0 << 1.25 << 0xFF1B1F2Eu;
        QTest::newRow("metric") << &DesktopText::metric << "poppins_bold"
                                << "noto_bold_tamil" << 700 << 24.0 << 1.1 << 0xFF1B1F2Eu;
        QTest::newRow("sectionTitle") << &DesktopText::sectionTitle << "poppins_semibold"
                                      << "noto_semibold_tamil" << 600 << 17.0 << 1.3 << 0xFF1B1F2Eu;
        QTest::newRow("cardTitle") << &DesktopText::cardTitle << "poppins_semibold"
                                   << "noto_semibold_tamil" << 600 << 15.0 << 1.35 << 0xFF1B1F2Eu;
        QTest::newRow("body") << &DesktopText::body << "poppins_regular"
                              << "noto_regular_tamil" << 400 << 14.0 << 1.5 << 0xFF3A4057u;
        QTest::newRow("bodyStrong") << &DesktopText::bodyStrong << "poppins_medium"
                                    << "noto_medium_tamil" << 500 << 14.0 << 1.45 << 0xFF1B1F2Eu;
        QTest::newRow("small") << &DesktopText::small << "poppins_regular"
                               << "noto_regular_tamil" << 400 << 13.0 << 1.45 << 0xFF5F667Cu;
        // The medium family at weight 600.
        QTest::newRow("label") << &DesktopText::label << "poppins_medium"
                               << "noto_medium_tamil" << 600 << 12.5 << 1.3 << 0xFF5F667Cu;
    }
    // Calls the getter of the row several times: once for the plain values and the font built from
    // them, then again to see that a changed copy leaves later reads alone.
    void textStyles()
    {
        QFETCH(StyleGetter, getter);
        QFETCH(QString, family);
        QFETCH(QString, fallback);
        QFETCH(int, weight);
        QFETCH(qreal, size);
        QFETCH(qreal, height);
        QFETCH(uint, color);
        const KitTextStyle style = getter();
        QCOMPARE(style.family, family);
        QCOMPARE(style.fallbacks, QStringList { fallback });
        QCOMPARE(style.weight, weight);
        QCOMPARE(style.size, size);
        QCOMPARE(style.height, height);
        QCOMPARE(style.color.rgba(), QRgb(color));
        // The font carries the loaded faces with the Tamil one as fallback.
        const QFont font = style.font();
        // The kit's family names differ per weight, such as poppins_bold and poppins_medium, yet
        // every row must give the same two font families. The weight alone then tells the faces
        // apart, hence the check after this one.
        QCOMPARE(font.families(), (QStringList { "Poppins", "Noto Sans Tamil" }));
        QCOMPARE(font.weight(), QFont::Weight(weight));
        // QFont only repeats the families asked for; QFontInfo reports the one actually matched,
        // so this fails if Poppins was not loaded.
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Poppins"));
        // A copy changed is not the next read.
        KitTextStyle copy = getter();
        QCOMPARE(copy, style);
        copy.size = 99;
        QCOMPARE(getter().size, size);
    }

    // The index column pins the order of the enum as well as its colours: a tone inserted in the
    // middle would shift the later rows and fail them.
    void tones_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<uint>("foreground");
        QTest::addColumn<uint>("background");
        QTest::addColumn<QString>("name");
        QTest::newRow("brand") << 0 << 0xFF31328Fu << 0xFFEEF0FBu << "DesktopTone.brand";
        QTest::newRow("success") << 1 << 0xFF12775Au << 0xFFE6F4EEu << "DesktopTone.success";
        QTest::newRow("warning") << 2 << 0xFF995500u << 0xFFFFF3DCu << "DesktopTone.warning";
        QTest::newRow("danger") << 3 << 0xFFBE2530u << 0xFFFDECEDu << "DesktopTone.danger";
        QTest::newRow("info") << 4 << 0xFF0B6BA8u << 0xFFE7F2FAu << "DesktopTone.info";
        QTest::newRow("review") << 5 << 0xFF7A4BC2u << 0xFFF1EAFBu << "DesktopTone.review";
        QTest::newRow("muted") << 6 << 0xFF5F667Cu << 0xFFEEF0F4u << "DesktopTone.muted";
        QTest::newRow("highlight") << 7 << 0xFF1C1D2Eu << 0xFFF8D82Fu << "DesktopTone.highlight";
    }
    void tones()
    {
        QFETCH(int, index);
        QFETCH(uint, foreground);
        QFETCH(uint, background);
        QFETCH(QString, name);
        // The cast turns the row's position into the enum value, so 0 must be brand and 7
        // highlight.
        const auto tone = DesktopTone(index);
        QCOMPARE(desktopToneForeground(tone).rgba(), QRgb(foreground));
        QCOMPARE(desktopToneBackground(tone).rgba(), QRgb(background));
        QCOMPARE(toString(tone), name);
    }

    // Gives the whole application a dark palette, then compares a widget inside a scope with a
    // top-level widget outside it.
    void scopeStaysLightUnderDarkAppTheme()
    {
        // The palette belongs to the application, not to this test, so it is kept here to be put
        // back at the end.
        const QPalette original = QApplication::palette();
        QPalette dark = original;
        dark.setColor(QPalette::Window, QColor(0x0B, 0x10, 0x20));
        dark.setColor(QPalette::Base, QColor(0x1E, 0x29, 0x3B));
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::ToolTipBase, QColor(0x12, 0x34, 0x56));
        QApplication::setPalette(dark);

        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *input = new QLineEdit;
        layout->addWidget(input);
        DesktopThemeScope scope(content);
        // Has no parent, so it takes the application palette and shows what a widget looks like
        // without the scope.
        QWidget outside;
        scope.show();
        outside.show();

        QCOMPARE(scope.palette().color(QPalette::Window), QColor::fromRgba(0xFFF4F5F9));
        QCOMPARE(input->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(input->palette().color(QPalette::Text), QColor::fromRgba(0xFF1B1F2E));
        // Qt does not pass a style set on a parent down to its children, so this shows that the
        // scope reached the input itself. The comparison is by pointer, which relies on
        // DesktopTheme::style() returning the same object at each call.
        QCOMPARE(input->style(), DesktopTheme::style());
        // Nothing leaks out of the scope.
        QCOMPARE(outside.palette().color(QPalette::Window), QColor(0x0B, 0x10, 0x20));
        QVERIFY(outside.style() != DesktopTheme::style());
        // Later tests create widgets under the application palette, so the dark one must not
        // outlive this test.
        QApplication::setPalette(original);
    }

    // Puts a phone input and a scoped desktop input below the same dark style sheet and samples
    // their pixels, since a style sheet can override what palette() reports.
    void inputsStayDesktopUnderTheDarkPhoneSheet()
    {
        // The root view carries the phone theme's palette and style sheet for the standard controls.
        QWidget root;
        const LmsThemeData dark = LmsTheme::dark();
        root.setPalette(dark.palette());
        root.setStyleSheet(dark.styleSheet());
        auto *rootLayout = new QVBoxLayout(&root);
        auto *phoneInput = new QLineEdit;
        rootLayout->addWidget(phoneInput);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *input = new QLineEdit(QStringLiteral("Group 4"));
        layout->addWidget(input);
        rootLayout->addWidget(new DesktopThemeScope(content));
        root.resize(400, 220);
        root.show();
        // Runs the event loop so that the show, polish and layout events are handled before
        // positions are read and pixels are grabbed.
        QTest::qWait(20);
        const QImage image = root.grab().toImage();
        // Six pixels in from the right edge at mid height lies in the fill, clear of the short
        // text at the left. Widget coordinates serve directly as image pixels here, which holds at
        // a device pixel ratio of 1.
        const QPoint inside = input->mapTo(&root, QPoint(input->width() - 6, input->height() / 2));
        QCOMPARE(image.pixelColor(inside), QColor(Qt::white));
        // Row 0 at mid width lies on the top border, away from the corners.
        const QPoint border = input->mapTo(&root, QPoint(input->width() / 2, 0));
        QVERIFY(near(image.pixelColor(border), QColor::fromRgba(DesktopColors::controlBorder), 12));
        // The phone input outside keeps the dark fill.
        const QPoint phone = phoneInput->mapTo(&root, QPoint(phoneInput->width() - 8, phoneInput->height() / 2));
        QCOMPARE(image.pixelColor(phone), dark.inputFill);
    }

    // Below the root view's style sheet Qt passes no font down; plain widgets in a scope still read
    // in the desktop body font, or in the font a container above them sets, whether the scope was
    // built below the sheet or moved there.
    void plainWidgetsKeepTheScopeFontBelowASheet_data()
    {
        QTest::addColumn<bool>("movedLater");
        QTest::newRow("built below") << false;
        QTest::newRow("moved below") << true;
    }

    // Each run checks three cases: an input that takes the scope's font, a label that takes the
    // font of its nearest container, and a text edit whose document keeps a font of its own.
    void plainWidgetsKeepTheScopeFontBelowASheet()
    {
        QFETCH(bool, movedLater);
        QWidget root;
        LmsTheme::applyTo(&root, LmsTheme::light());
        auto *rootLayout = new QVBoxLayout(&root);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *input = new QLineEdit;
        layout->addWidget(input);
        auto *box = new QWidget;
        // The page title is 24 at weight 700 and the body 14 at weight 400, so the label cannot
        // pass by having the body font.
        QFont big = DesktopText::pageTitle().font();
        box->setFont(big);
        auto *boxLayout = new QVBoxLayout(box);
        auto *label = new QLabel(QStringLiteral("Inside"));
        boxLayout->addWidget(label);
        layout->addWidget(box);
        auto *plainText = new QTextEdit;
        layout->addWidget(plainText);
        auto *scope = new DesktopThemeScope(content);
        if (movedLater) {
            // Showing the scope as its own window polishes the widgets without any sheet above
            // them. The addWidget call below then reparents it under the sheet, so the fonts have
            // to survive the move.
            scope->show();
            QTest::qWait(10);
        }
        rootLayout->addWidget(scope);
        root.resize(400, 200);
        root.show();
        QTest::qWait(20);
        const QFont body = DesktopText::body().font();
        QCOMPARE(input->font().families(), body.families());
        QCOMPARE(input->font().pixelSize(), body.pixelSize());
        QCOMPARE(label->font().pixelSize(), big.pixelSize());
        QCOMPARE(label->font().weight(), big.weight());
        // A QTextEdit draws its text with the document's default font, so a right widget font
        // alone would not be enough.
        QCOMPARE(plainText->document()->defaultFont().pixelSize(), body.pixelSize());
    }

    // A dialog is a window of its own, and Qt does not by default hand a parent's palette and font
    // across a window boundary. The scope's look must therefore reach the dialog another way when
    // it opens from a button inside.
    void dialogOpenedInsideTakesTheDesktopLook()
    {
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *button = new QPushButton(QStringLiteral("Sign out"));
        layout->addWidget(button);
        DesktopThemeScope scope(content);
        scope.show();

        auto *dialog = new QDialog(button);
        auto *dialogLayout = new QVBoxLayout(dialog);
        auto *confirm = new QPushButton(QStringLiteral("Confirm"));
        dialogLayout->addWidget(confirm);
        // open() returns at once, where exec() would block the test in its own event loop.
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->style(), DesktopTheme::style());
        QCOMPARE(confirm->style(), DesktopTheme::style());
        // Dialogs are white, unlike the 0xFFF4F5F9 page of the scope, so this also tells the
        // dialog palette from the page palette.
        QCOMPARE(dialog->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(dialog->font().families().value(0), QStringLiteral("Poppins"));
        QCOMPARE(DesktopTheme::dialogRadius, 16.0);
        QCOMPARE(DesktopTheme::dialogTitle().size, 19.0);
        QCOMPARE(DesktopTheme::dialogTitle().weight, 600);
        // Tooltips wake after 400 ms in the scope.
        QCOMPARE(confirm->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 400);
        dialog->close();
        // The dialog is a child of the button; deleting it here takes it out of the button's
        // children, so it is not deleted again when the tree goes down.
        delete dialog;
    }

    // Builds the panel directly on a plain widget, so the look it shows must come from the panel
    // itself and not from a scope around it.
    void dialogPanelDrawsTheDesktopShape()
    {
        // Hosted over the root view, outside any page scope.
        QWidget root;
        root.resize(600, 400);
        auto *text = new KitLabel(QStringLiteral("You will need to sign in again."), DesktopTheme::dialogContent());
        auto *panel = new DesktopDialogPanel(QStringLiteral("Sign out?"), text,
            { new QPushButton(QStringLiteral("Cancel")), new QPushButton(QStringLiteral("Sign out")) }, &root);
        // The panel covers x 150 to 449 and y 100 to 279, which puts the sample point (300, 190)
        // at its centre.
        panel->setGeometry(150, 100, 300, 180);
        root.show();
        QCOMPARE(panel->titleLabel()->textStyle(), DesktopTheme::dialogTitle());
        QCOMPARE(panel->findChildren<QPushButton *>().value(0)->style(), DesktopTheme::style());
        const QImage image = root.grab().toImage();
        // White inside, the corner cut by the radius.
        QCOMPARE(image.pixelColor(300, 190), QColor(Qt::white));
        // With the dialog radius of 16 the corner arc is centred at (166, 116). Pixel (151, 101)
        // is 15 away on both axes, about 21 in a straight line, so it falls outside the rounded
        // shape.
        QVERIFY(image.pixelColor(151, 101) != QColor(Qt::white));
    }

    // Brackets the delay from both sides: no tooltip after 200 ms, then one within a further 450
    // ms. The limit of 650 ms stays below Qt's usual delay of 700 ms, so the stock delay would
    // fail.
    void tooltipsWakeAfter400ms()
    {
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *button = new QPushButton(QStringLiteral("Back"));
        button->setToolTip(QStringLiteral("Back"));
        layout->addWidget(button);
        DesktopThemeScope scope(content);
        scope.resize(300, 120);
        scope.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scope));
        // Qt starts the tooltip timer on a mouse move over the widget, so the window has to be
        // exposed first. The second point differs from the first so that it counts as a move.
        QTest::mouseMove(button, QPoint(10, 10));
        QTest::mouseMove(button, QPoint(12, 12));
        QTest::qWait(200);
        QVERIFY(!QToolTip::isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 450);
        // The tooltip is shared by the whole application, so it is not left showing for the next
        // test.
        QToolTip::hideText();
    }

    // Reads each style through resolved(), which fills what the style leaves open from the theme,
    // then measures one real button.
    void buttonStyles()
    {
        const DesktopButtonStyle plain = DesktopButtons::small(false).resolved();
        QCOMPARE(plain.kind, DesktopButtonKind::outlined);
        QCOMPARE(plain.minHeight, 36);
        QCOMPARE(plain.sideInset, 14);
        QCOMPARE(plain.foreground.rgba(), QRgb(0xFF1B1F2E));
        QCOMPARE(plain.background, QColor(Qt::white));
        QCOMPARE(plain.borderColor.rgba(), QRgb(0xFFCDD2DE));
        QCOMPARE(plain.borderWidth, 1.0);
        QCOMPARE(plain.textStyle->size, 13.0);
        QCOMPARE(plain.textStyle->weight, 600);
        // The argument defaults to the primary look: small() has the brand fill, small(false) the
        // white outlined one.
        const DesktopButtonStyle primary = DesktopButtons::small().resolved();
        QCOMPARE(primary.background.rgba(), QRgb(0xFF31328F));
        QCOMPARE(primary.foreground, QColor(Qt::white));

        const DesktopButtonStyle large = DesktopButtons::accent(true).resolved();
        QCOMPARE(large.minHeight, 48);
        QCOMPARE(large.sideInset, 22);
        QCOMPARE(large.background.rgba(), QRgb(0xFFF8D82F));
        QCOMPARE(large.foreground.rgba(), QRgb(0xFF1C1D2E));
        QCOMPARE(DesktopButtons::accent().resolved().minHeight, 42);
        const DesktopButtonStyle glass = DesktopButtons::glass().resolved();
        // The opacities become whole alpha values: 0.12 * 255 = 30.6 rounds to 31, and 0.24 * 255
        // = 61.2 rounds to 61.
        QCOMPARE(glass.background.rgba(), qRgba(255, 255, 255, qRound(0.12 * 255)));
        QCOMPARE(glass.borderColor.rgba(), qRgba(255, 255, 255, qRound(0.24 * 255)));
        // The theme's own text style is kept where the kit's style leaves it open.
        QCOMPARE(glass.textStyle->family, QStringLiteral("poppins_semibold"));

        // Measured in a scope: inset on both sides of the text.
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *button = DesktopButtons::make(QStringLiteral("Save & next"), DesktopButtons::accent(true));
        layout->addWidget(button);
        DesktopThemeScope scope(content);
        scope.show();
        const qreal text = QFontMetricsF(DesktopTheme::buttonText().font()).horizontalAdvance(button->text());
        QCOMPARE(button->sizeHint().height(), 48);
        // 44 is the side inset of 22 on both sides. The text advance is fractional and the size
        // hint a whole number, so a difference of up to 1 is accepted.
        QVERIFY(qAbs(button->sizeHint().width() - (text + 44)) <= 1);
    }

    void buttonsMeasureInTheirOwnTextStyle()
    {
        // Labels are measured once per text style: the same label in two styles keeps two widths.
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        const QString label = QStringLiteral("Continue learning");
        auto *regular = DesktopButtons::make(label, DesktopButtons::accent());
        auto *small = DesktopButtons::make(label, DesktopButtons::small());
        layout->addWidget(regular);
        layout->addWidget(small);
        DesktopThemeScope scope(content);
        scope.show();
        const qreal regularText = QFontMetricsF(DesktopTheme::buttonText().font()).horizontalAdvance(label);
        const qreal smallText
            = QFontMetricsF(DesktopButtons::small().textStyle->font()).horizontalAdvance(label);
        // The label must really differ in width between the two styles; with equal widths a
        // measurement shared by mistake would go unnoticed.
        QVERIFY(regularText > smallText);
        // 32 is an inset of 16 on each side, and the 28 of the small button below is 14 on each
        // side.
        QVERIFY(qAbs(regular->sizeHint().width() - (regularText + 32)) <= 1);
        QVERIFY(qAbs(small->sizeHint().width() - (smallText + 28)) <= 1);
    }

    void buttonFillsPaintAsIfDrawnInPlace_data()
    {
        QTest::addColumn<DesktopButtonStyle>("style");
        QTest::addColumn<QColor>("fill");
        DesktopButtonStyle translucent = DesktopButtons::glass();
        // The expected picture holds only a fill, so a border would make the images differ.
        translucent.borderWidth = 0;
        QTest::newRow("elevated") << DesktopButtonStyle::themed(DesktopButtonKind::elevated)
                                  << QColor::fromRgba(DesktopColors::brand);
        QTest::newRow("accent") << DesktopButtons::accent() << QColor::fromRgba(DesktopColors::accentYellow);
        QTest::newRow("translucent") << translucent << DesktopColors::withOpacity(DesktopColors::white, 0.12);
    }

    // Draws the same rounded rectangle twice, once with plain QPainter calls and once through the
    // style, onto copies of one background, and requires every pixel to be equal.
    void buttonFillsPaintAsIfDrawnInPlace()
    {
        // Fills are copied from a cache: over a busy background and at an odd offset, the first paint
        // (which fills the cache) and the next (which reuses it) match a fill drawn right there.
        QFETCH(DesktopButtonStyle, style);
        QFETCH(QColor, fill);
        QPushButton button;
        // The button is never shown and sits in no scope, so the style is set by hand.
        button.setStyle(DesktopTheme::style());
        style.applyTo(&button);
        QStyleOptionButton option;
        option.initFrom(&button);
        // These two lines replace what initFrom took from the widget. The state holds no hover,
        // focus or press, and the option's text stays empty, so nothing but the fill is expected.
        option.rect = QRect(0, 0, 97, 43);
        option.state = QStyle::State_Enabled;
        const qreal radius = style.resolved().radius;

        QImage page(140, 80, QImage::Format_ARGB32_Premultiplied);
        QPainter background(&page);
        QLinearGradient gradient(0, 0, 140, 80);
        gradient.setColorAt(0, QColor(0x12, 0x34, 0x56));
        gradient.setColorAt(1, QColor(0xF0, 0xE0, 0x10, 0x80));
        background.fillRect(page.rect(), gradient);
        background.end();

        QImage expected = page;
        QPainter direct(&expected);
        direct.setRenderHint(QPainter::Antialiasing);
        // The same offset is used for the painter in the loop. The shape then spans x 13 to 110
        // and y 7 to 50, inside the 140 x 80 page, so no edge is clipped.
        direct.translate(13, 7);
        QPainterPath path;
        path.addRoundedRect(QRectF(option.rect), radius, radius);
        direct.fillPath(path, fill);
        direct.end();

        for (int pass = 0; pass < 2; ++pass) {
            // Each pass starts from the untouched background; painting a translucent fill over the
            // first pass would darken or lighten it twice.
            QImage actual = page;
            QPainter painter(&actual);
            painter.translate(13, 7);
            DesktopTheme::style()->drawControl(QStyle::CE_PushButton, &option, &painter, &button);
            // The painter must let go of the image before it is compared.
            painter.end();
            QCOMPARE(actual, expected);
        }
    }

    // Covers the order in which the button is polished without a sheet and meets one only later,
    // when Qt restyles it on the change of parent.
    void buttonsKeepTheDesktopLookWhenTheScopeMovesBelowASheet()
    {
        // Built and shown on its own first, then moved below the root view's phone style sheet.
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *button = new QPushButton(QStringLiteral("Open"));
        layout->addWidget(button);
        auto *scope = new DesktopThemeScope(content);
        scope->show();
        QTest::qWait(10);

        QWidget root;
        const LmsThemeData light = LmsTheme::light();
        root.setStyleSheet(light.styleSheet());
        auto *rootLayout = new QVBoxLayout(&root);
        // Adding the scope to the layout makes it a child of root. That is the move under test,
        // and it also means root deletes the scope when the test ends.
        rootLayout->addWidget(scope);
        root.resize(400, 160);
        root.show();
        QTest::qWait(20);
        const QImage image = root.grab().toImage();
        // Six pixels in from the left edge at mid height lies in the fill, beside the centred text
        // and away from the rounded corners.
        const QPoint fill = button->mapTo(&root, QPoint(6, button->height() / 2));
        // Brand fill (a hover layer may tint it if an earlier test left the pointer there), not the
        // light button the phone sheet's base style would draw.
        QVERIFY2(near(image.pixelColor(fill), QColor::fromRgba(DesktopColors::brand), 24),
            qPrintable(image.pixelColor(fill).name()));
        // The size hint is checked too, because a style sheet can change a button's measures as
        // well as its colours.
        QCOMPARE(button->sizeHint().height(), DesktopTheme::buttonMinHeight);
    }
};

// The class uses Q_OBJECT in a source file and not in a header, so the moc output has to be
// included after it.
KESTOVAR_TEST(DesktopThemeTest)
#include "theme_test.moc"
