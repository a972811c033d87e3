/*
 * Tests the desktop kit's widgets, and the painters and image loader beneath them, through what
 * can be observed: state, text, sizes, signals, pixels and work counters. Each test starts with a
 * fresh recording network plugged into the one image loader, so a widget's request goes through
 * the loader to that network and the answer comes back on a later turn of the event loop. Counters
 * of renders, decodes and blurs outlive a single test, so they are read first and compared as
 * differences.
 */
#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/kit/desktop_choosers.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_net_image.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/kit/desktop_tiles.h"
#include "app/widget/kit/image_loader.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "kit_support.h"
#include "platform/storage/standard_folders.h"
#include "test_registry.h"

#include <QDir>
#include <QEnterEvent>
#include <QNetworkDiskCache>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

// Delivers the event directly and synchronously, so hover does not depend on where the real cursor
// is.
void sendHover(QWidget *widget, bool enter)
{
    if (enter) {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(widget, &event);
    } else {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
    }
}

} // namespace

// Qt Test runs initTestCase first and cleanupTestCase last wherever they are declared, and wraps
// init and cleanup around each test function and each data row.
class DesktopKitTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_folders;
    // Owned here: made in init and deleted in cleanup.
    RecordingImageNetwork *m_network = nullptr;

private slots:
    void everyIconDrawsInBothFormsAndIsCached()
    {
        // Every named icon has both forms in the assets and draws in the colour asked for.
        int count = 0;
        // Icons are numbered from 1 without gaps; the first number with no file name ends the
        // loop.
        for (int i = 1; !KitIcon::fileName(IconName(i)).isEmpty(); ++i, ++count) {
            for (const bool filled : { false, true }) {
                const KitIcon icon(IconName(i), filled);
                const QImage image = icon.pixmap(24, Qt::red).toImage();
                int inked = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x) {
                        const QColor pixel = image.pixelColor(x, y);
                        // Edge pixels are partly transparent, but pixelColor gives their colour
                        // with alpha divided out, so even they must be pure red.
                        if (pixel.alpha() > 0) {
                            ++inked;
                            QCOMPARE(pixel.red(), 255);
                            QCOMPARE(pixel.green(), 0);
                        }
                    }
                // A blank or nearly blank drawing fails, and the message names the file.
                QVERIFY2(inked > 10, qPrintable(KitIcon::filePath(IconName(i), filled)));
            }
        }
        // Without this, a loop that ended at once would pass with nothing checked.
        QVERIFY(count > 50);
        // A second request for the same size and colour reuses the picture.
        const int rendered = KitIcon::renderCount();
        // The loop drew both forms in red at 24, so this is a repeat whichever form is the
        // default. Blue below is new, because colour is part of what tells pictures apart.
        KitIcon(IconName::dashboard).pixmap(24, Qt::red);
        QCOMPARE(KitIcon::renderCount(), rendered);
        KitIcon(IconName::dashboard).pixmap(24, Qt::blue);
        QCOMPARE(KitIcon::renderCount(), rendered + 1);
    }

    void initTestCase()
    {
        loadKitFonts();
        // Set before a test can reach the loader's own manager, whose disk cache
        // sharedManagerCachesOnDisk expects under this folder.
        StandardFolders::setRoot(m_folders.path());
    }
    void init()
    {
        // A new manager starts with an empty request list, so tests can compare its size with
        // plain numbers.
        m_network = new RecordingImageNetwork;
        KitImageLoader::instance().setNetworkAccessManager(m_network);
    }
    void cleanup()
    {
        // The loader outlives the test, so it must let go of the manager before the delete, or it
        // would hold a dangling pointer.
        KitImageLoader::instance().setNetworkAccessManager(nullptr);
        delete m_network;
    }
    void cleanupTestCase() { StandardFolders::setRoot(QString()); }

    void labelLineFeedsStartLinesAndWidthIsCapped()
    {
        KitLabel label(
            QStringLiteral("Not on your account yet.\n\nPurchases are made in the app."), DesktopText::body());
        label.setMaxLines(6);
        // At 2000 nothing wraps, so only the line feeds split the text, and the empty line between
        // them is kept.
        QCOMPARE(label.shownLines(2000),
            QStringList({ QStringLiteral("Not on your account yet."), QString(),
                QStringLiteral("Purchases are made in the app.") }));
        // Measured at the width it may take, not the wider one a layout offers.
        label.setMaximumWidth(120);
        QCOMPARE(label.heightForWidth(2000), label.heightForWidth(120));
        // More than three line heights proves that the sentences wrap at 120, as unwrapped they
        // would take exactly three lines.
        QVERIFY(label.heightForWidth(120) > 3 * int(DesktopText::body().lineHeight()));
    }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words, extra blanks") << "  priya \t  raman  "
                                                 << "PR";
        QTest::newRow("one word") << "arun"
                                  << "A";
        // Only the first two words count: kavin raj kumar gives K and R, not K and K.
        QTest::newRow("three words") << "kavin raj kumar"
                                     << "KR";
        // A name without any word still needs something to show, and falls back to S.
        QTest::newRow("empty") << ""
                               << "S";
        QTest::newRow("blanks") << "   \n "
                                << "S";
        // One code point is taken; the sign that follows it in the word is left behind.
        QTest::newRow("tamil") << "\u0BAA\u0BCD\u0BB0\u0BBF\u0BAF\u0BBE"
                               << "\u0BAA";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(DesktopAvatar::initials(name), initials);
    }

    void pillAndRatingTexts()
    {
        // A pill tells a count of 0 from no count and shows the 0. A rating shows no count text
        // for either.
        QCOMPARE(DesktopPill(QStringLiteral("All"), false, 0).countText(), QStringLiteral("0"));
        QCOMPARE(DesktopPill(QStringLiteral("All")).countText(), QString());
        QCOMPARE(DesktopRating::countText(std::nullopt), QString());
        QCOMPARE(DesktopRating::countText(0), QString());
        QCOMPARE(DesktopRating::countText(1), QStringLiteral("(1 review)"));
        QCOMPARE(DesktopRating::countText(2), QStringLiteral("(2 reviews)"));
        QCOMPARE(DesktopRating(QStringLiteral("4.5"), 0).accessibleName(), QStringLiteral("4.5"));
    }

    void progressClamping_data()
    {
        QTest::addColumn<qreal>("value");
        QTest::addColumn<qreal>("shown");
        QTest::newRow("negative") << -0.5 << 0.0;
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("part") << 0.35 << 0.35;
        QTest::newRow("full") << 1.0 << 1.0;
        QTest::newRow("above") << 7.0 << 1.0;
        // NaN compares false with every number, so a plain bounds check can let it through; it has
        // to end as 0.
        QTest::newRow("nan") << qreal(std::nan("")) << 0.0;
        QTest::newRow("infinity") << qreal(INFINITY) << 1.0;
    }
    void progressClamping()
    {
        QFETCH(qreal, value);
        QFETCH(qreal, shown);
        // QCOMPARE allows qreal values a relative error, which is nothing at 0, so the rows that
        // expect 0 need exactly 0.
        QCOMPARE(DesktopProgressBar(value).fraction(), shown);
        QCOMPARE(DesktopProgressRing(value).fraction(), shown);
    }

    void ringDrawsNoArcAtZeroAndRepaintsOnlyOnChange()
    {
        DesktopProgressRing ring(0, 40, 6, Qt::red, Qt::blue);
        ring.show();
        QImage image = ring.grab().toImage();
        // The top of the ring is track only: no dot from a round cap.
        QVERIFY(near(image.pixelColor(20, 3), Qt::blue, 10));
        const int paints = ring.paintCount();
        ring.setValue(-3); // still 0 shown: nothing to redraw
        ring.repaint();
        QCOMPARE(ring.paintCount(), paints);
        ring.setValue(0.25);
        image = ring.grab().toImage();
        QCOMPARE(ring.paintCount(), paints + 1);
        // A quarter runs clockwise from the top, so just right of the top is arc and the left
        // side, (3, 20), is still track.
        QVERIFY(near(image.pixelColor(22, 3), Qt::red, 10));
        QVERIFY(near(image.pixelColor(3, 20), Qt::blue, 10));
    }

    void hoverLiftSettles()
    {
        // The lift takes the card in as its child, so nothing here deletes it.
        auto *card = new DesktopCard(new QWidget);
        DesktopHoverLift lift(card);
        lift.resize(200, 120);
        lift.show();
        QCOMPARE(lift.offset(), 0.0);
        sendHover(&lift, true);
        QVERIFY(lift.hovered());
        QTRY_COMPARE_WITH_TIMEOUT(lift.progress(), 1.0, 1000);
        // At rest the card sits at y 2, leaving room to rise; a full lift of -2 brings it to y 0.
        QCOMPARE(lift.offset(), -2.0);
        QCOMPARE(card->y(), 0);
        // In and out quickly: back at rest, no shadow, after 160 ms.
        sendHover(&lift, false);
        // Each event turns round an animation that has hardly begun. The last one is a leave, so
        // rest must win.
        sendHover(&lift, true);
        sendHover(&lift, false);
        QTest::qWait(DesktopHoverLift::durationMs + 60);
        QTRY_COMPARE(lift.progress(), 0.0);
        QCOMPARE(lift.offset(), 0.0);
        QCOMPARE(card->y(), 2);
    }

    void badgeOnDarkIgnoresTone()
    {
        DesktopBadge badge(QStringLiteral("Expired"), DesktopTone::danger, KitIcon(), true);
        QCOMPARE(badge.foreground(), QColor(Qt::white));
        // White at 14 percent: 0.14 * 255 is 35.7, rounded to an alpha of 36.
        QCOMPARE(badge.background().rgba(), qRgba(255, 255, 255, qRound(0.14 * 255)));
        QCOMPARE(badge.sizeHint().height(), 24);
        DesktopBadge plain(QStringLiteral("Expired"), DesktopTone::danger);
        // The same text and tone without the dark flag takes the tone's own colour, so the white
        // above comes from the flag alone.
        QCOMPARE(plain.foreground().rgba(), QRgb(0xFFBE2530));
    }

    void blankAddressesMakeNoRequest_data()
    {
        QTest::addColumn<QString>("address");
        // The word null counts as no address; the padded row below shows that blanks are trimmed
        // before that check.
        QTest::newRow("null") << "null";
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("padded null") << "  null ";
        QTest::newRow("absent") << QString();
    }
    void blankAddressesMakeNoRequest()
    {
        QFETCH(QString, address);
        DesktopNetImage image(address, IconName::school);
        image.resize(160, 90);
        DesktopAvatar avatar(QStringLiteral("Meena K"), address, 40);
        image.show();
        avatar.show();
        // Gives a request that should not happen time to be made before the list is checked.
        QTest::qWait(30);
        QCOMPARE(m_network->requested, QStringList());
        QCOMPARE(image.state(), DesktopNetImage::State::placeholder);
        QVERIFY(!avatar.showsPhoto());
        QCOMPARE(avatar.shownInitials(), QStringLiteral("MK"));
        // The placeholder is the brand gradient.
        const QColor centre = image.grab().toImage().pixelColor(20, 20);
        // A clear lead of blue over red tells the gradient from a grey or white fill.
        QVERIFY(centre.blue() > centre.red() + 60);
    }

    void failingAddressFallsBack()
    {
        DesktopNetImage image(QStringLiteral("https://broken.test/a.png"), IconName::school);
        image.resize(160, 90);
        DesktopAvatar avatar(QStringLiteral("Meena"), QStringLiteral("https://broken.test/b.png"), 40);
        image.show();
        avatar.show();
        // The refusal needs a turn of the event loop, so right after show() the state is certainly
        // still loading.
        QCOMPARE(image.state(), DesktopNetImage::State::loading);
        QTRY_COMPARE(image.state(), DesktopNetImage::State::failed);
        // One request each from the image and the avatar; refused ones are recorded too.
        QTRY_COMPARE(m_network->requested.size(), 2);
        QVERIFY(!avatar.showsPhoto());
    }

    void oneRequestPerAddress()
    {
        // Two covers of one address share the download; a later one comes from memory.
        DesktopNetImage first(QStringLiteral("https://images.test/a.png"));
        // The blanks around the address must be trimmed, or this would count as a second address.
        DesktopNetImage second(QStringLiteral(" https://images.test/a.png "));
        first.resize(160, 90);
        second.resize(160, 90);
        first.show();
        second.show();
        QTRY_COMPARE(first.state(), DesktopNetImage::State::loaded);
        QTRY_COMPARE(second.state(), DesktopNetImage::State::loaded);
        QCOMPARE(m_network->requested.size(), 1);
        // Decoded at the box's size, not the picture's 960 × 540.
        QCOMPARE(first.pixmap().size(), QSize(160, 90));
        DesktopNetImage third(QStringLiteral("https://images.test/a.png"));
        third.resize(160, 90);
        third.show();
        QTRY_COMPARE(third.state(), DesktopNetImage::State::loaded);
        QCOMPARE(m_network->requested.size(), 1);
    }

    void waitersOfOneAddressAndSizeShareOneDecode()
    {
        // Many covers of one picture at one size: one download, one decode for all of them, and one
        // more for the other size.
        KitImageLoader &loader = KitImageLoader::instance();
        // The counter runs on from earlier tests, so only the difference is meaningful.
        const int decodes = loader.decodesStarted();
        QWidget host;
        host.resize(400, 400);
        std::vector<DesktopNetImage *> covers;
        for (int i = 0; i < 60; ++i) {
            auto *cover = new DesktopNetImage(QStringLiteral("https://images.test/many.png"), IconName::school, &host);
            // Fifty covers are 160 wide and ten are 80. Covering 80 x 90 also takes a 160 x 90
            // picture, as the height decides, yet two decodes are expected below: sharing goes by
            // the box asked for, not by the decoded size.
            cover->setGeometry(0, 0, i < 50 ? 160 : 80, 90);
            // The vector only borrows the covers; host owns and deletes them.
            covers.push_back(cover);
        }
        host.show();
        QTRY_VERIFY(std::all_of(covers.begin(), covers.end(),
            [](const DesktopNetImage *cover) { return cover->state() == DesktopNetImage::State::loaded; }));
        QCOMPARE(m_network->requested.size(), 1);
        QCOMPARE(loader.decodesStarted() - decodes, 2);
        QCOMPARE(loader.pendingDecodes(), 0);
    }

    void picturesWhoseWaitersLeftAreNotDecoded()
    {
        // Covers gone before their picture arrives (a list scrolled past) leave nothing to decode.
        KitImageLoader &loader = KitImageLoader::instance();
        const int decodes = loader.decodesStarted();
        {
            // The block ends without a turn of the event loop, so host and its covers are gone
            // before any reply can arrive.
            QWidget host;
            for (int i = 0; i < 20; ++i) {
                auto *cover = new DesktopNetImage(QStringLiteral("https://images.test/gone%1.png").arg(i), IconName::school, &host);
                cover->setGeometry(0, 0, 160, 90);
            }
            host.show(); // asks for all twenty at once; they arrive on a later turn of the loop
            QCOMPARE(m_network->requested.size(), 20);
        }
        // One cover that stays proves the loader still works after the others left, and its wait
        // lets the loop run.
        DesktopNetImage kept(QStringLiteral("https://images.test/kept.png"));
        kept.resize(160, 90);
        kept.show();
        QTRY_COMPARE(kept.state(), DesktopNetImage::State::loaded);
        // Wait until no load is pending, or a late reply could start a decode after the count was
        // taken.
        QTRY_COMPARE(loader.pendingLoads(), 0);
        QCOMPARE(loader.decodesStarted() - decodes, 1);
    }

    void sharedManagerCachesOnDisk()
    {
        KitImageLoader &loader = KitImageLoader::instance();
        // With no manager set, the loader falls back to one of its own, and asking twice must give
        // the same one.
        loader.setNetworkAccessManager(nullptr);
        QNetworkAccessManager *shared = loader.networkAccessManager();
        QCOMPARE(loader.networkAccessManager(), shared);
        auto *cache = qobject_cast<QNetworkDiskCache *>(shared->cache());
        QVERIFY(cache);
        QVERIFY(cache->cacheDirectory().startsWith(QDir(StandardFolders::cache()).absolutePath()));
        // Puts the test's manager back, as init left it; cleanup detaches it before deleting it.
        loader.setNetworkAccessManager(m_network);
    }

    void coverDecodeSize_data()
    {
        QTest::addColumn<QSize>("original");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("decoded");
        // The larger of the two ratios decides, so the box is filled: 320/960 is 1/3 and 120/540
        // is about 0.22, so 1/3 gives 320 x 180.
        QTest::newRow("wide picture, card box") << QSize(960, 540) << QSize(320, 120) << QSize(320, 180);
        QTest::newRow("tall picture") << QSize(400, 800) << QSize(200, 100) << QSize(200, 400);
        // The ratio would be 3.2, but it is capped at 1 and the picture keeps its own size.
        QTest::newRow("small picture is not enlarged") << QSize(100, 50) << QSize(320, 180) << QSize(100, 50);
    }
    void coverDecodeSize()
    {
        QFETCH(QSize, original);
        QFETCH(QSize, box);
        QFETCH(QSize, decoded);
        QCOMPARE(KitImageLoader::coverDecodeSize(original, box), decoded);
    }

    void tabsReportClicksOnTheSelectedTab()
    {
        DesktopTabs tabs({ { QStringLiteral("Video courses"), 4 }, { QStringLiteral("Free"), std::nullopt } }, 0);
        tabs.resize(500, 60);
        tabs.show();
        QSignalSpy changed(&tabs, &DesktopTabs::changed);
        QTest::mouseClick(tabs.tab(0), Qt::LeftButton);
        QTest::mouseClick(tabs.tab(1), Qt::LeftButton);
        // Both clicks are reported, including the one on tab 0, which was selected already.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(0).at(0).toInt(), 0);
        QCOMPARE(changed.at(1).at(0).toInt(), 1);
        // Selection lives in the page: the row shows what it is told.
        QVERIFY(tabs.tab(0)->selected());
        // The count is part of the name, so a screen reader hears it with the label.
        QCOMPARE(tabs.tab(0)->accessibleName(), QStringLiteral("Video courses 4"));
    }

    void segmentedReportsAndAnimates()
    {
        DesktopSegmented segmented({ QStringLiteral("Paid"), QStringLiteral("Free") }, 0);
        segmented.show();
        QSignalSpy changed(&segmented, &DesktopSegmented::changed);
        QTest::mouseClick(&segmented, Qt::LeftButton, {}, segmented.segmentRect(0).center());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 0);
        segmented.setSelectedIndex(1);
        // The change is animated, not instant.
        QCOMPARE(segmented.selection(1), 0.0);
        QTest::qWait(DesktopSegmented::durationMs + 30);
        // Timers may run late under load, so the end is polled for and not assumed after the wait.
        QTRY_COMPARE(segmented.selection(1), 1.0);
        QCOMPARE(segmented.selection(0), 0.0);
        QCOMPARE(segmented.accessibleName(), QStringLiteral("Free"));
    }

    void statTileLeading()
    {
        DesktopStatTile plain(QStringLiteral("Ebooks"), QStringLiteral("3"));
        QVERIFY(qobject_cast<DesktopIconBox *>(plain.leading()));
        QCOMPARE(plain.leading()->size(), QSize(44, 44));
        auto *ring = new DesktopProgressRing(0.4, 48, 5);
        DesktopStatTile withRing(QStringLiteral("Across all your courses"), QStringLiteral("Progress"), std::nullopt,
            DesktopTone::brand, QString(), ring);
        // A widget passed in takes the place of the icon box, which must not be created at all,
        // not merely hidden.
        QCOMPARE(withRing.leading(), ring);
        QCOMPARE(withRing.findChildren<DesktopIconBox *>().size(), 0);
    }

    void shadowsBlurOncePerShape()
    {
        // Cards of many sizes reuse one nine-slice pixmap.
        QImage canvas(900, 700, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&canvas);
        // The first paint may have to blur for this radius and shadow, so the count is read only
        // after it.
        KitShadowPainter::paint(painter, QRectF(10, 10, 300, 200), 16, DesktopShadows::hover());
        const int blurs = KitShadowPainter::blurCount();
        // Sizes run from 200 x 150 to 390 x 283; none may blur again, because only the stretched
        // parts of the pixmap differ.
        for (int i = 0; i < 20; ++i)
            KitShadowPainter::paint(
                painter, QRectF(20, 20, 200 + 10 * i, 150 + 7 * i), 16, DesktopShadows::hover());
        QCOMPARE(KitShadowPainter::blurCount(), blurs);
    }

    void shadowLeavesOutOnlyTheMiddleACardCovers()
    {
        // The same shadow painted whole and with its covered middle left out: the rim, what shows
        // around the card, is the same pixel for pixel; under the card only the whole one paints.
        const QRectF box(40, 40, 300, 200);
        const auto paint = [&](bool covered) {
            // The box leaves 40 pixels at the left, top and right and 50 below, room for the
            // shadow outside it.
            QImage canvas(380, 290, QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels, which would break the comparison of the two
            // paintings.
            canvas.fill(Qt::transparent);
            QPainter painter(&canvas);
            KitShadowPainter::paint(painter, box, 16, DesktopShadows::soft(), 1.0, covered);
            return canvas;
        };
        const QImage whole = paint(false);
        const QImage rim = paint(true);
        const QPoint centre = box.center().toPoint();
        QVERIFY(qAlpha(whole.pixel(centre)) > 0);
        QCOMPARE(qAlpha(rim.pixel(centre)), 0);
        QImage outside = whole;
        QImage outsideRim = rim;
        for (QImage *image : { &outside, &outsideRim }) {
            QPainter clear(image);
            // Clear mode wipes the pixels; painting transparent in the normal mode would leave
            // them as they are.
            clear.setCompositionMode(QPainter::CompositionMode_Clear);
            // Wiped in both images, one pixel inside the box, so the comparison covers the rim and
            // the box's own edge.
            clear.fillRect(box.adjusted(1, 1, -1, -1), Qt::transparent);
        }
        QCOMPARE(outsideRim, outside);
    }
};

KESTOVAR_TEST(DesktopKitTest)
#include "kit_test.moc"
