// The phone kits' own rules: text styles and image sources, and the learn kit's rating, bar and badge.

#include "fake_backend.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/widget/kit/image_loader.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QTest>

// Checks the small rules behind the phone widgets, mostly by calling static or free functions with
// edge-case input and comparing the plain values they return. Each slot with a _data partner runs
// once per row of that table, so the column names and types there must match its QFETCH calls. The
// picture test is the exception: it loads through a fake HTTP backend and the shared image loader,
// so it needs a running event loop and has to put the loader back afterwards.
class PhoneKitsTest : public QObject
{
    Q_OBJECT
private slots:
    void homeFontPicksTheFamilyByWeight_data()
    {
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("fallback");
        QTest::newRow("100") << 100 << "poppins_regular"
                             << "noto_regular_tamil";
        QTest::newRow("400") << 400 << "poppins_regular"
                             << "noto_regular_tamil";
        // At 500 only the main family changes. The Tamil fallback stays regular until 600, so the
        // two columns do not step together.
        QTest::newRow("500") << 500 << "poppins_medium"
                             << "noto_regular_tamil";
        QTest::newRow("600") << 600 << "poppins_semibold"
                             << "noto_semibold_tamil";
        QTest::newRow("700") << 700 << "poppins_bold"
                             << "noto_bold_tamil";
        QTest::newRow("900") << 900 << "poppins_bold"
                             << "noto_bold_tamil";
        // A weight under 100 still gets the regular pair, and the slot also expects style.weight
        // to stay 0 instead of being raised into the range.
        QTest::newRow("below the range") << 0 << "poppins_regular"
                                         << "noto_regular_tamil";
    }
    void homeFontPicksTheFamilyByWeight()
    {
        QFETCH(int, weight);
        QFETCH(QString, family);
        QFETCH(QString, fallback);
        const KitTextStyle style = homeFont(weight, Qt::red, 13);
        QCOMPARE(style.family, family);
        QCOMPARE(style.fallbacks, QStringList { fallback });
        QCOMPARE(style.weight, weight);
        QCOMPARE(style.size, 13.0);
        // This is the line height when the fourth argument is left out; the last check passes 1.6
        // to show that it can be overridden.
        QCOMPARE(style.height, 1.3);
        QCOMPARE(style.color, QColor(Qt::red));
        QCOMPARE(homeFont(weight, Qt::red, 13, 1.6).height, 1.6);
    }

    void homeImageSourceOfAnAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("source");
        QTest::newRow("empty") << "" << int(HomeImage::Source::fallback);
        // Blanks are trimmed first, and the word null then counts as no address at all.
        QTest::newRow("null with blanks") << "  null  " << int(HomeImage::Source::fallback);
        QTest::newRow("svg asset in capitals") << "assets/icons/Star.SVG" << int(HomeImage::Source::svg);
        // The .svg ending wins over the http scheme: this address is svg, while the .png one below
        // is network.
        QTest::newRow("network svg") << "https://cdn.example/a.svg" << int(HomeImage::Source::svg);
        QTest::newRow("network") << "http://cdn.example/a.png" << int(HomeImage::Source::network);
        QTest::newRow("asset") << "assets/images/logo.png" << int(HomeImage::Source::asset);
    }
    void homeImageSourceOfAnAddress()
    {
        QFETCH(QString, address);
        QFETCH(int, source);
        QCOMPARE(int(HomeImage::sourceOf(address)), source);
    }

    // The fallback shows for a blank address, a missing asset and a failed network picture.
    void homeImageFallsBack()
    {
        FakeBackend backend;
        // Only /ok.png is given a reply, so the /gone.png case has no picture to show and must end
        // in the fallback.
        backend.on(
            "GET", "/ok.png", FakeResponse::text(gradientPng(QSize(40, 30), Qt::red, Qt::blue), 200, "image/png"));
        QNetworkAccessManager manager;
        KitImageLoader::instance().setNetworkAccessManager(&manager);
        const QList<QPair<QString, HomeImage::State>> cases {
            { QStringLiteral(" null "), HomeImage::State::fallback },
            { QStringLiteral("assets/images/missing.png"), HomeImage::State::fallback },
            { backend.url(QStringLiteral("/gone.png")), HomeImage::State::fallback },
            { backend.url(QStringLiteral("/ok.png")), HomeImage::State::shown },
        };
        for (const auto &[address, expected] : cases) {
            auto *fallback = new QLabel(QStringLiteral("fallback"));
            std::unique_ptr<HomeImage> image(homeImage(address, fallback));
            image->resize(80, 60);
            image->show();
            // The network cases finish only when the event loop runs, so the state is polled for
            // up to 5 s instead of being read once.
            QTRY_COMPARE_WITH_TIMEOUT(int(image->state()), int(expected), 5000);
            QCOMPARE(fallback->isVisible(), expected == HomeImage::State::fallback);
        }
        // The loader is a shared instance, while the manager is local to this function, so the
        // loader must let go of it before it is destroyed.
        KitImageLoader::instance().setNetworkAccessManager(nullptr);
    }

    void ratingLine_data()
    {
        QTest::addColumn<QString>("rating");
        QTest::addColumn<QString>("shown"); // empty: hidden
        QTest::newRow("two decimals") << "4.56"
                                      << "4.6";
        QTest::newRow("whole") << "4"
                               << "4.0";
        // 3.25 is exact in binary, so this is a true tie at one decimal: it must go up to 3.3, not
        // to the even 3.2.
        QTest::newRow("blanks around") << " 3.25 "
                                       << "3.3";
        QTest::newRow("zero") << "0"
                              << "";
        QTest::newRow("negative") << "-2"
                                  << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("word") << "good"
                              << "";
        // Qt's number parsing accepts "inf", so a successful parse is not enough; the value must
        // be finite as well as above zero.
        QTest::newRow("not finite") << "inf"
                                    << "";
    }
    void ratingLine()
    {
        QFETCH(QString, rating);
        QFETCH(QString, shown);
        // A missing text becomes a null QString, which compares equal to the empty string the
        // table uses for hidden.
        QCOMPARE(LearnRating::ratingText(rating).value_or(QString()), shown);
        LearnRating line(rating, 0);
        const QStringList texts = visibleTexts(&line);
        if (shown.isEmpty()) {
            // A hidden line is capped at 0 by 0, so it takes up no room in a layout.
            QCOMPARE(line.maximumSize(), QSize(0, 0));
        } else {
            line.show();
            QVERIFY(visibleTexts(&line).contains(shown));
            // A count of zero is still written out next to the rating.
            QVERIFY(visibleTexts(&line).contains(QStringLiteral("(0)")));
        }
    }

    void progressBar_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("colourGiven");
        QTest::addColumn<double>("clamped");
        QTest::addColumn<QRgb>("fill");
        QTest::newRow("over full") << 1.5 << false << 1.0 << QRgb(0xFF16A34A);
        QTest::newRow("full") << 1.0 << false << 1.0 << QRgb(0xFF16A34A);
        // Full means 1.0 or more with no rounding: 0.999 keeps the colour of a part-filled bar.
        QTest::newRow("almost") << 0.999 << false << 0.999 << QRgb(0xFF2E3B8D);
        QTest::newRow("below empty") << -0.2 << false << 0.0 << QRgb(0xFF2E3B8D);
        // A colour passed in also beats the full bar's own green.
        QTest::newRow("colour given, full") << 1.0 << true << 1.0 << QRgb(0xFFB45309);
        QTest::newRow("colour given, part") << 0.3 << true << 0.3 << QRgb(0xFFB45309);
    }
    void progressBar()
    {
        QFETCH(double, value);
        QFETCH(bool, colourGiven);
        QFETCH(double, clamped);
        QFETCH(QRgb, fill);
        std::optional<QColor> colour;
        if (colourGiven)
            colour = QColor::fromRgba(0xFFB45309);
        QCOMPARE(LearnBar::clampValue(value), clamped);
        // The raw value goes in, not the clamped one, so 1.5 has to count as full here too.
        QCOMPARE(LearnBar::fillColor(value, colour).rgba(), fill);
    }

    void numberBadge_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRgb>("tint");
        QTest::addColumn<QRgb>("ink");
        QTest::newRow("first") << 0 << false << "01" << QRgb(0xFFE0ECFF) << QRgb(0xFF2563EB);
        QTest::newRow("ninth") << 8 << false << "09" << QRgb(0xFFDCFCE7) << QRgb(0xFF16A34A);
        QTest::newRow("tenth") << 9 << false << "10" << QRgb(0xFFFEF3C7) << QRgb(0xFFD97706);
        // Two digits are a minimum, not a limit: index 99 gives 100, uncut.
        QTest::newRow("hundredth") << 99 << false << "100" << QRgb(0xFFFEF3C7) << QRgb(0xFFD97706);
        // The colours fit a cycle of six: index 6 returns to the pair of index 0, while 9 and 99
        // both leave remainder 3 and share amber.
        QTest::newRow("seventh wraps") << 6 << false << "07" << QRgb(0xFFE0ECFF) << QRgb(0xFF2563EB);
        // In C++ -1 % 6 is -1, which would index before the first pair, so a negative index must
        // wrap to the last place, 5. The text is still index + 1, here 00.
        QTest::newRow("negative wraps") << -1 << false << "00" << QRgb(0xFFE0F2FE) << QRgb(0xFF0284C7);
        // Done replaces the colour of the index with green, but the number stays.
        QTest::newRow("done") << 4 << true << "05" << QRgb(0xFFDCFCE7) << QRgb(0xFF16A34A);
    }
    void numberBadge()
    {
        QFETCH(int, index);
        QFETCH(bool, done);
        QFETCH(QString, text);
        QFETCH(QRgb, tint);
        QFETCH(QRgb, ink);
        QCOMPARE(LearnNumberBadge::text(index), text);
        QCOMPARE(LearnNumberBadge::palette(index, done).tint.rgba(), tint);
        QCOMPARE(LearnNumberBadge::palette(index, done).ink.rgba(), ink);
    }

    void tintedPiecesSwapInTheDarkTheme()
    {
        const QColor tint = QColor::fromRgba(0xFFDCFCE7);
        const QColor ink = QColor::fromRgba(0xFF16A34A);
        QCOMPARE(learnTintedColors(tint, ink, false), std::make_pair(tint, ink));
        const auto [fill, content] = learnTintedColors(tint, ink, true);
        QCOMPARE(content, tint);
        // In the dark theme the tint becomes the content and the ink the fill. rgb() leaves out
        // alpha, so the fill's opacity is checked separately below.
        QCOMPARE(fill.rgb(), ink.rgb());
        // QColor stores alpha in integer steps, so 0.18 may not come back exactly; it is compared
        // as a whole percentage.
        QCOMPARE(qRound(fill.alphaF() * 100), 18);
    }
};

KESTOVAR_TEST(PhoneKitsTest)
#include "phone_kits_test.moc"
