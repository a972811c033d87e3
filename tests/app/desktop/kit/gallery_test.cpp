// Lays out every kit component in its states, writes one picture per group into <build>/gallery and
// checks geometry and a few sampled colours.

#include "app/desktop/kit/desktop_bars.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/kit/desktop_choosers.h"
#include "app/desktop/kit/desktop_detail_hero.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_net_image.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/kit/desktop_tiles.h"
#include "app/widget/kit/image_loader.h"
#include "app/widget/kit/label.h"
#include "kit_support.h"
#include "platform/storage/standard_folders.h"
#include "test_registry.h"

#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// The pictures are told apart by colour: cardsAndTiles() takes a red value above 200 as proof that
// the warm one was really drawn, so its replacement must stay strongly red.
const QString warmPicture = QStringLiteral("https://images.test/covers/warm.png");
const QString coolPicture = QStringLiteral("https://images.test/covers/cool.png");

// Packs the items from the left in the given order. The trailing stretch takes the spare width, so
// items keep their own widths instead of being pulled apart. The items become children of the
// returned holder, which has no parent until the caller puts it into a layout.
QWidget *row(std::initializer_list<QWidget *> items, int spacing = 12)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // An aligned item gets its own preferred height instead of the row's. That lets a 36 high and
    // a 48 high button share a row and still be measured separately afterwards.
    for (QWidget *item : items)
        layout->addWidget(item, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return holder;
}

// Gives back a new label without a parent on every call; the layout it is added to takes it over.
KitLabel *caption(const QString &text)
{
    return new KitLabel(text, DesktopText::label().withSize(11.5));
}

// A page-coloured scope with a padded column.
std::unique_ptr<DesktopThemeScope> page(QVBoxLayout *&column)
{
    // The content widget starts without a parent and is handed to the scope at the end. The layout
    // set through the column parameter belongs to this widget, so the caller may use the pointer
    // only while the scope is alive.
    auto content = new QWidget;
    column = new QVBoxLayout(content);
    column->setContentsMargins(28, 24, 28, 28);
    column->setSpacing(14);
    return std::make_unique<DesktopThemeScope>(content);
}

// Puts a widget into its hovered state without moving the real cursor. sendEvent() delivers before
// it returns, which is why the event can live on the stack. No leave event follows, so the tests
// can wait for the hover effect and then take the picture.
void hover(QWidget *widget)
{
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(widget, &enter);
}

// Reads the pixel at a point given in the widget's own coordinates. The scope must be an ancestor
// of the widget, as mapTo() requires, and the image must be a grab of that scope with one pixel
// per layout unit. The position is taken at the time of the call, not of the grab, so nothing may
// move between the two.
QColor pixelAt(const QImage &image, QWidget *scope, QWidget *widget, QPoint point)
{
    return image.pixelColor(widget->mapTo(scope, point));
}

} // namespace

class GalleryTest : public QObject
{
    Q_OBJECT
private:
    // Holds the storage root for the whole run; QTemporaryDir deletes the folder when the test
    // object is destroyed.
    QTemporaryDir m_folders;
    // The image loader is handed a plain pointer to this member, so it must stay alive until
    // cleanupTestCase() has taken the pointer back.
    RecordingImageNetwork m_network;

private slots:
    // QtTest runs this once before the first test. The fonts come first because text sizes feed
    // into the measured heights. The loader is one shared instance, so setting the network here
    // covers every picture that the tests request later.
    void initTestCase()
    {
        loadKitFonts();
        StandardFolders::setRoot(m_folders.path());
        KitImageLoader::instance().setNetworkAccessManager(&m_network);
    }
    // Runs once after the last test. The loader instance is shared and would otherwise keep a
    // pointer to m_network after this object is destroyed.
    void cleanupTestCase()
    {
        KitImageLoader::instance().setNetworkAccessManager(nullptr);
        StandardFolders::setRoot(QString());
    }

    // Takes two pictures of the same layout: one before focus is requested, used for the resting
    // fills, and one after it, used for the focus edge and for the saved file.
    void buttonsAndInputs()
    {
        QVBoxLayout *column = nullptr;
        auto scope = page(column);
        column->addWidget(caption(QStringLiteral("THEME BUTTONS")));
        auto *elevated = new QPushButton(QStringLiteral("Continue"));
        auto *outlined = new QPushButton(QStringLiteral("View details"));
        // These four are plain QPushButtons. What sets them apart is a dynamic property, the flat
        // flag and the enabled flag, so the theme has to give each its look without a kit class.
        outlined->setProperty("desktopButtonKind", QStringLiteral("outlined"));
        auto *text = new QPushButton(QStringLiteral("Refresh"));
        text->setFlat(true);
        auto *disabled = new QPushButton(QStringLiteral("Unavailable"));
        disabled->setEnabled(false);
        column->addWidget(row({ elevated, outlined, text, disabled }));
        column->addWidget(caption(QStringLiteral("KIT BUTTONS")));
        auto *smallPrimary = DesktopButtons::make(QStringLiteral("Open"), DesktopButtons::small());
        auto *smallPlain = DesktopButtons::make(QStringLiteral("Details"), DesktopButtons::small(false));
        auto *accent = DesktopButtons::make(QStringLiteral("Start test"), DesktopButtons::accent());
        auto *accentLarge = DesktopButtons::make(QStringLiteral("Save & next"), DesktopButtons::accent(true));
        column->addWidget(row({ smallPrimary, smallPlain, accent, accentLarge }));

        auto *dark = new DesktopBrandPanel(nullptr, QMargins(24, 20, 24, 20));
        // The cast is not checked at run time. It relies on the panel creating a QVBoxLayout of
        // its own even when it is given no content widget, as here.
        auto *darkLayout = static_cast<QVBoxLayout *>(dark->layout());
        auto *glass = DesktopButtons::make(QStringLiteral("Reviews"), DesktopButtons::glass());
        auto *glass2 = DesktopButtons::make(QStringLiteral("Ask a doubt"), DesktopButtons::glass());
        auto *onDark = DesktopButtons::make(QStringLiteral("Continue learning"), DesktopButtons::accent());
        darkLayout->addWidget(row({ glass, glass2, onDark }, 10));
        column->addWidget(dark);

        column->addWidget(caption(QStringLiteral("INPUTS")));
        auto *input = new QLineEdit;
        input->setPlaceholderText(QStringLiteral("Search courses"));
        auto *focused = new QLineEdit(QStringLiteral("Group 4 exam"));
        column->addWidget(row({ input, focused }));
        // A fixed width keeps the two fields equal although one shows a placeholder and the other
        // a text.
        input->setFixedWidth(280);
        focused->setFixedWidth(280);

        auto *scroll = new QScrollArea;
        auto *tall = new QWidget;
        // A 600 high widget in a 90 high area forces a vertical scroll bar, whose style is
        // compared below. The width of 520 inside 540 leaves 20 for the bar and the frame.
        tall->setFixedSize(520, 600);
        scroll->setWidget(tall);
        scroll->setFixedSize(540, 90);
        column->addWidget(scroll);
        column->addStretch(1);

        // This image has to be taken before setFocus(), since the checks on it expect the resting
        // look.
        const QImage image = settleAndGrab(scope.get(), QSize(760, 560));
        focused->setFocus();
        const QImage withFocus = scope->grab().toImage();
        saveGallery(withFocus, QStringLiteral("buttons"));

        // Heights from the kit's rules.
        QCOMPARE(scroll->verticalScrollBar()->style(), DesktopTheme::style());
        // The heights differ within one row, 36 beside 42 and 48, which holds because row() aligns
        // its items instead of stretching them.
        QCOMPARE(elevated->height(), 44);
        QCOMPARE(smallPrimary->height(), 36);
        QCOMPARE(smallPlain->height(), 36);
        QCOMPARE(accent->height(), 42);
        QCOMPARE(accentLarge->height(), 48);
        QCOMPARE(glass->height(), 42);
        // Fills: brand, white, yellow, translucent white over the gradient.
        QVERIFY(near(pixelAt(image, scope.get(), elevated, { 6, 22 }), QColor::fromRgba(DesktopColors::brand)));
        // The point is inside the edge that the next check samples at x 0. Its y of 18 is half the
        // 36 height, away from the corners. The other fills are read in the same way, at or near
        // mid-height.
        QVERIFY(near(pixelAt(image, scope.get(), smallPlain, { 6, 18 }), Qt::white));
        // The pixel at x 0 is part of the outline and may be blended with what lies beside it,
        // hence the wider tolerance of 30.
        QVERIFY(near(
            pixelAt(image, scope.get(), smallPlain, { 0, 18 }), QColor::fromRgba(DesktopColors::controlBorder), 30));
        QVERIFY(near(pixelAt(image, scope.get(), accent, { 6, 20 }), QColor::fromRgba(DesktopColors::accentYellow)));
        // The point is the same one that reads as brand on the enabled button, so this shows that
        // disabling really changes the fill.
        QVERIFY(near(pixelAt(image, scope.get(), disabled, { 6, 22 }), QColor::fromRgba(DesktopColors::hairline)));
        QVERIFY(near(pixelAt(image, scope.get(), input, { 6, 20 }), Qt::white));
        // Reads the second grab, as the outline turns to the brand colour only once the field has
        // focus.
        QVERIFY(near(pixelAt(withFocus, scope.get(), focused, { 0, 20 }), QColor::fromRgba(DesktopColors::brand), 40));
    }

    // Covers the small status widgets, with the weight on odd input: progress outside 0 to 1 or
    // not a number, zero counts, and a name with stray spaces.
    void indicators()
    {
        QVBoxLayout *column = nullptr;
        auto scope = page(column);
        column->addWidget(caption(QStringLiteral("BADGES")));
        auto *badges = new QWidget;
        auto *badgeRow = new QHBoxLayout(badges);
        badgeRow->setContentsMargins(0, 0, 0, 0);
        badgeRow->setSpacing(8);
        QList<DesktopBadge *> toneBadges;
        // The order has to follow the DesktopTone values, because the loop below turns the index
        // into a tone. A wrong order would put the wrong word on a badge and in the failure
        // message, while the colour check itself would still pass.
        const QStringList names { "Brand", "Success", "Warning", "Danger", "Info", "Review", "Muted", "Highlight" };
        for (int i = 0; i < 8; ++i) {
            // Index 1 alone gets an icon, so the row shows badges with and without one. The list
            // keeps the badges in tone order for the colour loop at the end.
            toneBadges << new DesktopBadge(names[i], DesktopTone(i), i == 1 ? KitIcon(IconName::check) : KitIcon());
            badgeRow->addWidget(toneBadges.last());
        }
        badgeRow->addStretch(1);
        column->addWidget(badges);
        auto *raised = new DesktopBadge(
            QStringLiteral("Bestseller"), DesktopTone::highlight, KitIcon(IconName::star), false, true);
        auto *locked = new DesktopBadge(QStringLiteral("Locked"), DesktopTone::muted, KitIcon(IconName::lock));
        column->addWidget(row({ raised, locked }, 8));

        column->addWidget(caption(QStringLiteral("PILLS, META AND RATINGS")));
        // The three pills cover a count of 12, a count of 0 and no count at all, the first of them
        // selected.
        auto *pillAll = new DesktopPill(QStringLiteral("All"), true, 12);
        auto *pillVideo = new DesktopPill(QStringLiteral("Video courses"), false, 0);
        auto *pillTests = new DesktopPill(QStringLiteral("Test series"));
        column->addWidget(row({ pillAll, pillVideo, pillTests }, 8));
        auto *meta = new DesktopMeta(IconName::playCircle, QStringLiteral("24 lessons"));
        auto *meta2 = new DesktopMeta(IconName::schedule, QStringLiteral("Valid till 31 Mar 2027"));
        // Review counts of 1, 126 and 0 are shown side by side. No check reads these ratings, so a
        // change in their wording shows up in the saved picture alone.
        auto *rating = new DesktopRating(QStringLiteral("4.8"), 1);
        auto *rating2 = new DesktopRating(QStringLiteral("4.5"), 126);
        auto *rating3 = new DesktopRating(QStringLiteral("5.0"), 0);
        column->addWidget(row({ meta, meta2, rating, rating2, rating3 }, 18));

        column->addWidget(caption(QStringLiteral("PROGRESS: -0.5, 0, 0.35, 1, 7, NaN")));
        QList<DesktopProgressBar *> bars;
        // The checks refer to the bars by position, so this order is part of the test. NaN needs
        // its own case because every ordered comparison with it is false, and a plain range clamp
        // can let it through.
        for (qreal value : { -0.5, 0.0, 0.35, 1.0, 7.0, std::nan("") }) {
            bars << new DesktopProgressBar(value, 8);
            // With a width of 100, an x position equals a percentage, which makes the sample
            // points below easy to derive.
            bars.last()->setFixedWidth(100);
        }
        column->addWidget(row({ bars[0], bars[1], bars[2], bars[3], bars[4], bars[5] }, 14));
        auto ringLabel = [](const QString &text) {
            return new KitLabel(
                text, DesktopText::label().withSize(11).withColor(QColor::fromRgba(DesktopColors::ink)));
        };
        // No colours are passed here, yet the check at the end expects brandTint on this ring. It
        // therefore also pins down the default track colour.
        auto *ring0 = new DesktopProgressRing(0, 56, 6);
        // The ring is 56 across with a stroke of 6, so (28, 3) is the middle of the stroke at the
        // top and (3, 28) the middle at the left. A value of 0.35 sweeps 0.35 * 360 = 126 degrees
        // clockwise from the top. That passes the right side at 90 and ends well before the left
        // side at 270, which must still show the track.
        auto *ring35 = new DesktopProgressRing(0.35, 56, 6, QColor::fromRgba(DesktopColors::brand),
            QColor::fromRgba(DesktopColors::brandTint), ringLabel("35%"));
        auto *ring1 = new DesktopProgressRing(
            1, 56, 6, QColor::fromRgba(0xFF12775A), QColor::fromRgba(0xFFE6F4EE), ringLabel("100%"));
        auto *box1 = new DesktopIconBox(IconName::smartDisplay, DesktopTone::brand, 44);
        auto *box2 = new DesktopIconBox(IconName::factCheck, DesktopTone::success, 44);
        auto *box3 = new DesktopIconBox(IconName::menuBook, DesktopTone::review, 44);
        auto *box4 = new DesktopIconBox(IconName::forum, DesktopTone::info, 44);
        auto *box5 = new DesktopIconBox(IconName::download, DesktopTone::warning, 44);
        column->addWidget(row({ ring0, ring35, ring1, box1, box2, box3, box4, box5 }, 16));

        auto *dark = new DesktopBrandPanel(nullptr, QMargins(20, 16, 20, 16));
        auto *onDarkDanger = new DesktopBadge(QStringLiteral("Expired"), DesktopTone::danger, KitIcon(), true);
        auto *onDarkBrand = new DesktopBadge(
            QStringLiteral("Video course"), DesktopTone::brand, KitIcon(IconName::smartDisplay), true);
        auto *tag = new DesktopImageTag(QStringLiteral("12 lessons"));
        // Leading, repeated and trailing spaces must not count as words, and lower case must be
        // raised: this name has to give "PR".
        auto *avatar = new DesktopAvatar(QStringLiteral("  priya   raman "), QString(), 40, true);
        auto *avatarPhoto = new DesktopAvatar(QStringLiteral("Arun"), coolPicture, 40, true);
        static_cast<QVBoxLayout *>(dark->layout())
            ->addWidget(row({ onDarkDanger, onDarkBrand, tag, avatar, avatarPhoto }, 10));
        column->addWidget(dark);
        column->addStretch(1);

        // The returned image is dropped on purpose. This call shows the page and lays it out, but
        // the avatar's photo arrives on its own time, so the picture to be checked is grabbed
        // again once the photo is there.
        settleAndGrab(scope.get(), QSize(860, 560));
        QTRY_VERIFY(avatarPhoto->showsPhoto());
        const QImage image = scope->grab().toImage();
        saveGallery(image, QStringLiteral("indicators"));

        // The tone loop below samples at y 3 of these 24, near the top edge and above the line of
        // text.
        QCOMPARE(toneBadges[0]->height(), 24);
        QCOMPARE(pillAll->height(), 36);
        // Tone colours on the badges' fill.
        for (int i = 0; i < 8; ++i)
            QVERIFY2(near(pixelAt(image, scope.get(), toneBadges[i], { toneBadges[i]->width() / 2, 3 }),
                         desktopToneBackground(DesktopTone(i))),
                qPrintable(names[i]));
        // Bars: -0.5 and 0 show only track, 1 and 7 full, NaN empty, 0.35 about a third.
        const QColor brand = QColor::fromRgba(DesktopColors::brand);
        const QColor tint = QColor::fromRgba(DesktopColors::brandTint);
        // The middle of the bar must still be track, so a negative value counts as empty instead
        // of being drawn by its size. The bar at 0 is read at x 5, where even a small leftover
        // stub of fill would show.
        QVERIFY(near(pixelAt(image, scope.get(), bars[0], { 50, 4 }), tint));
        QVERIFY(near(pixelAt(image, scope.get(), bars[1], { 5, 4 }), tint));
        // At 0.35 the fill ends at 35 of 100. The sample at 30 is therefore inside it and the one
        // at 40 beyond it, which pins the end to that gap without depending on how the edge is
        // smoothed.
        QVERIFY(near(pixelAt(image, scope.get(), bars[2], { 30, 4 }), brand));
        QVERIFY(near(pixelAt(image, scope.get(), bars[2], { 40, 4 }), tint));
        QVERIFY(near(pixelAt(image, scope.get(), bars[3], { 95, 4 }), brand));
        QVERIFY(near(pixelAt(image, scope.get(), bars[4], { 95, 4 }), brand));
        QVERIFY(near(pixelAt(image, scope.get(), bars[5], { 5, 4 }), tint));
        // The ring at 0 has no dot at the top; at 0.35 the arc starts there.
        QVERIFY(near(pixelAt(image, scope.get(), ring0, { 28, 3 }), tint));
        QVERIFY(near(pixelAt(image, scope.get(), ring35, { 30, 3 }), brand));
        QVERIFY(near(pixelAt(image, scope.get(), ring35, { 3, 28 }), tint));
        // On dark, a danger badge is still white on translucent white.
        const QColor darkFill = pixelAt(image, scope.get(), onDarkDanger, { 4, 12 });
        // These are bounds and not an exact colour, because the fill is see-through and the result
        // depends on which part of the gradient lies behind the badge.
        QVERIFY(darkFill.red() < 120 && darkFill.blue() > 100);
        QCOMPARE(avatar->shownInitials(), QStringLiteral("PR"));
    }

    // Brings the image widgets into all four of their states at once, next to a card held in its
    // lifted position, so that a single picture shows them together.
    void cardsAndTiles()
    {
        QVBoxLayout *column = nullptr;
        auto scope = page(column);
        column->addWidget(caption(QStringLiteral("STAT TILES")));
        auto *tiles = new QWidget;
        auto *tileRow = new QHBoxLayout(tiles);
        tileRow->setContentsMargins(0, 0, 0, 0);
        tileRow->setSpacing(16);
        auto *courses = new DesktopStatTile(QStringLiteral("Courses and test series"), QStringLiteral("6"),
            KitIcon(IconName::school), DesktopTone::brand);
        auto *done = new DesktopStatTile(QStringLiteral("Lessons and tests done"), QStringLiteral("38"),
            KitIcon(IconName::check), DesktopTone::success, QStringLiteral("/ 120"));
        auto *ring = new DesktopProgressRing(
            0.32, 48, 5, QColor::fromRgba(DesktopColors::brand), QColor::fromRgba(DesktopColors::brandTint));
        // This tile has no icon and carries a ring instead, which is why the icon argument is an
        // explicit nullopt.
        auto *progress = new DesktopStatTile(QStringLiteral("Across all your courses"), QStringLiteral("Progress"),
            std::nullopt, DesktopTone::brand, QString(), ring);
        auto *ebooks = new DesktopStatTile(QStringLiteral("Ebooks"), QStringLiteral("3"));
        for (QWidget *tile : { static_cast<QWidget *>(courses), static_cast<QWidget *>(done),
                 static_cast<QWidget *>(progress), static_cast<QWidget *>(ebooks) })
            tileRow->addWidget(tile, 1);
        column->addWidget(tiles);

        column->addWidget(caption(QStringLiteral("CARD, HOVER LIFT, IMAGES AND AVATARS")));
        auto *cards = new QWidget;
        auto *cardRow = new QHBoxLayout(cards);
        cardRow->setContentsMargins(0, 0, 0, 0);
        cardRow->setSpacing(20);
        auto *body = new QWidget;
        auto *bodyLayout = new QVBoxLayout(body);
        bodyLayout->setContentsMargins(0, 0, 0, 0);
        bodyLayout->setSpacing(6);
        bodyLayout->addWidget(new KitLabel(QStringLiteral("Plain card"), DesktopText::cardTitle()));
        auto *bodyText
            = new KitLabel(QStringLiteral("Content padded 20 on every side, soft shadow."), DesktopText::body());
        // Keeps the text to two lines however narrow the card becomes.
        bodyText->setMaxLines(2);
        bodyLayout->addWidget(bodyText);
        auto *card = new DesktopCard(body);
        auto *liftBody = new QWidget;
        auto *liftLayout = new QVBoxLayout(liftBody);
        liftLayout->setContentsMargins(0, 0, 0, 0);
        liftLayout->addWidget(new KitLabel(QStringLiteral("Hovered card"), DesktopText::cardTitle()));
        liftLayout->addWidget(
            new KitLabel(QStringLiteral("Lifted 2 px with the hover shadow."), DesktopText::body()));
        auto *liftCard = new DesktopCard(liftBody);
        // The shadow is given to the lift wrapper two lines below, so the card's own is turned
        // off; with both on, two shadows would lie on top of each other.
        liftCard->setCastsShadow(false);
        auto *lift = new DesktopHoverLift(liftCard);
        lift->setRestingShadow(DesktopShadows::soft());
        cardRow->addWidget(card, 1);
        cardRow->addWidget(lift, 1);
        column->addWidget(cards);

        auto *images = new QWidget;
        auto *imageRow = new QHBoxLayout(images);
        imageRow->setContentsMargins(0, 0, 0, 0);
        imageRow->setSpacing(16);
        // The text "null" stands for a missing address here: the widget must stay a placeholder
        // instead of trying to load it, which is checked below.
        auto *placeholder = new DesktopNetImage(QStringLiteral("null"), IconName::smartDisplay);
        auto *loaded = new DesktopNetImage(warmPicture, IconName::smartDisplay);
        auto *failed = new DesktopNetImage(QStringLiteral("https://broken.test/x.png"), IconName::menuBook);
        auto *loading = new DesktopNetImage(QStringLiteral("https://images.test/slow.png"), IconName::school);
        for (DesktopNetImage *image : { placeholder, loaded, failed, loading }) {
            image->setFixedSize(160, 90);
            image->setCornerRadius(12);
            imageRow->addWidget(image);
        }
        // An address of blanks counts as no photo, so this avatar must show initials. The third
        // avatar has no name either and has to fall back to "S".
        auto *avatarA = new DesktopAvatar(QStringLiteral("meena k"), QStringLiteral("  "), 48);
        auto *avatarB = new DesktopAvatar(QStringLiteral("Arun"), warmPicture, 48);
        auto *avatarC = new DesktopAvatar(QString(), QString(), 48);
        imageRow->addWidget(avatarA);
        imageRow->addWidget(avatarB);
        imageRow->addWidget(avatarC);
        imageRow->addStretch(1);
        column->addWidget(images);
        column->addStretch(1);

        // Shown by hand instead of through settleAndGrab(), because the page has to be visible
        // before the hover event is sent and the waits that follow depend on particular states.
        scope->resize(920, 470);
        scope->show();
        hover(lift);
        // The lift is polled for its end value of -2, since it need not get there at once.
        QTRY_COMPARE(lift->offset(), -2.0);
        // The "loading" picture is frozen in its loading look for the picture.
        QTRY_COMPARE(loaded->state(), DesktopNetImage::State::loaded);
        QTRY_COMPARE(failed->state(), DesktopNetImage::State::failed);
        // A new address starts the loading look afresh. Nothing between here and the grab runs the
        // event loop, so no reply can arrive and change the state before the picture is taken.
        loading->setImageUrl(QStringLiteral("https://images.test/never.png"));
        QCOMPARE(loading->state(), DesktopNetImage::State::loading);
        const QImage image = scope->grab().toImage();
        saveGallery(image, QStringLiteral("cards"));

        // Checked a second time because the waits for the pictures ran the event loop, and the
        // card must still have been lifted when it was grabbed.
        QCOMPARE(lift->offset(), -2.0);
        QCOMPARE(placeholder->state(), DesktopNetImage::State::placeholder);
        // Placeholder and failure show the brand gradient; loading shows the flat tint.
        const QColor middle = pixelAt(image, scope.get(), placeholder, { 80, 20 });
        // The gradient has a different colour at each place, so the check asks for clearly more
        // blue than red. The flat loading tint below can be compared directly.
        QVERIFY(middle.blue() > middle.red() + 60);
        QVERIFY(near(pixelAt(image, scope.get(), loading, { 20, 45 }), QColor::fromRgba(DesktopColors::brandTint)));
        const QColor photo = pixelAt(image, scope.get(), loaded, { 10, 10 });
        QVERIFY2(photo.red() > 200, qPrintable(photo.name()));
        QVERIFY(!avatarA->showsPhoto());
        // With an empty name there is no letter to take, so the avatar shows its fixed fallback.
        QCOMPARE(avatarC->shownInitials(), QStringLiteral("S"));
        // Card geometry: the stat tile's icon box sits 18 in and is 44 square.
        QCOMPARE(courses->layout()->contentsMargins(), QMargins(18, 16, 18, 16));
    }

    // Checks the page bar with and without an overline, and lays out headers, panes and the brand
    // panel in the way a page stacks them.
    void bars()
    {
        QVBoxLayout *column = nullptr;
        auto scope = page(column);
        // Replaces the margins set by page(), so that the bars touch the top and both sides; the
        // inner widget below brings back the 28 at the sides.
        column->setContentsMargins(0, 0, 0, 24);
        // The title is far too long for a 900 wide page that also holds two buttons. It must be
        // shortened with an ellipsis, which isElided() confirms later.
        auto *bar
            = new DesktopPageBar(QStringLiteral("TNPSC Group 4 complete course 2026 with weekly test series, notes and "
                                                "live doubt-clearing classes"),
                QStringLiteral("My courses"),
                { DesktopButtons::make(QStringLiteral("Share"), DesktopButtons::small(false)),
                    DesktopButtons::make(QStringLiteral("Continue"), DesktopButtons::small()) });
        auto *plainBar = new DesktopPageBar(QStringLiteral("Notifications"));
        column->addWidget(bar);
        column->addWidget(plainBar);

        auto *inner = new QWidget;
        auto *innerLayout = new QVBoxLayout(inner);
        innerLayout->setContentsMargins(28, 8, 28, 0);
        innerLayout->setSpacing(16);
        auto *refresh = new QPushButton(QStringLiteral("View all"));
        refresh->setFlat(true);
        innerLayout->addWidget(new DesktopSectionHeader(QStringLiteral("Continue learning"), refresh));

        auto *panes = new QWidget;
        auto *paneRow = new QHBoxLayout(panes);
        paneRow->setContentsMargins(0, 0, 0, 0);
        paneRow->setSpacing(20);
        auto *list = new QWidget;
        auto *listLayout = new QVBoxLayout(list);
        listLayout->setContentsMargins(18, 12, 18, 12);
        listLayout->setSpacing(10);
        listLayout->addWidget(new DesktopMeta(IconName::playCircle, QStringLiteral("Indian polity: the preamble")));
        listLayout->addWidget(new DesktopMeta(IconName::menuBook, QStringLiteral("Notes: fundamental rights")));
        listLayout->addWidget(new DesktopMeta(IconName::quiz, QStringLiteral("Practice test 3")));
        listLayout->addStretch(1);
        auto *pane
            = new DesktopPane(QStringLiteral("Recent lessons"), QStringLiteral("Pick up where you left off"), list);
        // Both panes get the same fixed height, so the row stays even although one holds a list
        // and the other a single line.
        pane->setFixedHeight(190);
        auto *pane2 = new DesktopPane(QStringLiteral("Announcements"), QString(),
            new KitLabel(QStringLiteral("   No announcements yet."), DesktopText::small()));
        pane2->setFixedHeight(190);
        paneRow->addWidget(pane, 1);
        paneRow->addWidget(pane2, 1);
        innerLayout->addWidget(panes);

        auto *welcome = new QWidget;
        auto *welcomeLayout = new QVBoxLayout(welcome);
        welcomeLayout->setContentsMargins(0, 0, 0, 0);
        welcomeLayout->setSpacing(6);
        welcomeLayout->addWidget(
            new KitLabel(QStringLiteral("Welcome back, Priya"), DesktopText::pageTitle().withColor(Qt::white)));
        welcomeLayout->addWidget(new KitLabel(QStringLiteral("You have 3 lessons and 1 test waiting this week."),
            DesktopText::body().withColor(QColor::fromRgba(DesktopColors::heroText))));
        welcomeLayout->addSpacing(8);
        welcomeLayout->addWidget(row({ DesktopButtons::make(QStringLiteral("Resume lesson"), DesktopButtons::accent()),
                                         DesktopButtons::make(QStringLiteral("My courses"), DesktopButtons::glass()) },
            10));
        auto *brand = new DesktopBrandPanel(welcome, QMargins(28, 26, 28, 26));
        innerLayout->addWidget(brand);
        column->addWidget(inner);
        column->addStretch(1);

        const QImage image = settleAndGrab(scope.get(), QSize(900, 620));
        saveGallery(image, QStringLiteral("bars"));

        // The bar is 64 high, so its last pixel row is 63; that is where the hairline is sampled
        // further down.
        QCOMPARE(bar->height(), 64);
        QCOMPARE(bar->backButton()->size(), QSize(38, 38));
        QCOMPARE(bar->backButton()->toolTip(), QStringLiteral("Back"));
        QCOMPARE(bar->backButton()->x(), 16);
        QVERIFY(bar->titleLabel()->isElided());
        // Without an overline the title is centred in the bar.
        QVERIFY(plainBar->overlineLabel()->isHidden());
        // The geometry is relative to the label's parent, so 32, half of the 64 high bar, fits as
        // long as that parent starts at the bar's top. QRect::center() rounds to whole pixels,
        // hence the tolerance of 1.
        const QRect title = plainBar->titleLabel()->geometry();
        QVERIFY(qAbs(title.center().y() - 32) <= 1);
        // Hairline at the bar's foot, white above it.
        QVERIFY(near(pixelAt(image, scope.get(), bar, { 400, 63 }), QColor::fromRgba(DesktopColors::hairline)));
        QVERIFY(near(pixelAt(image, scope.get(), bar, { 400, 5 }), Qt::white));
        // The brand panel is filled with the gradient: deep at the top left, bright at the bottom right.
        const QColor topLeft = pixelAt(image, scope.get(), brand, { 14, 14 });
        // Both points lie 14 in from their corner, which keeps them on the fill and off the
        // panel's rounded edge.
        const QColor bottomRight = pixelAt(image, scope.get(), brand, { brand->width() - 14, brand->height() - 14 });
        QVERIFY(topLeft.blue() < bottomRight.blue());
    }

    // Compares a wide hero, a compact one and one with hardly any content. The page is 1000 wide
    // and loses 28 on each side, leaving 944 for the wide hero, while the compact one is fixed at
    // 859. The switch between the two forms must therefore lie above 859 and not above 944.
    void heroes()
    {
        QVBoxLayout *column = nullptr;
        auto scope = page(column);
        column->setSpacing(24);
        // Builds a full set of new child widgets on each call, because a widget can have one
        // parent only and two heroes cannot share a badge or a button.
        auto makeHero = [](const QString &url, bool withProgress) {
            auto *badge = new DesktopBadge(
                QStringLiteral("Video course"), DesktopTone::brand, KitIcon(IconName::smartDisplay), true);
            QList<QWidget *> actions { DesktopButtons::make(QStringLiteral("Reviews"), DesktopButtons::glass()),
                DesktopButtons::make(QStringLiteral("Ask a doubt"), DesktopButtons::glass()) };
            QList<QWidget *> facts { new DesktopHeroFact(IconName::playCircle, QStringLiteral("86 lessons")),
                new DesktopHeroFact(IconName::menuBook, QStringLiteral("24 PDFs")),
                new DesktopHeroFact(IconName::schedule, QStringLiteral("Valid till 31 Mar 2027")) };
            DesktopHeroProgress *progress = nullptr;
            if (withProgress)
                progress = new DesktopHeroProgress(QStringLiteral("Your progress"), 0.42, QStringLiteral("42%"),
                    QStringLiteral("36 of 86 lessons done"));
            return new DesktopDetailHero(url, QStringLiteral("TNPSC Group 4 complete course 2026 (Tamil medium)"),
                badge, actions, facts, progress, 170, IconName::smartDisplay);
        };
        auto *wide = makeHero(warmPicture, true);
        column->addWidget(wide);
        // The holder with its stretch keeps the fixed-width hero at the left of the column.
        auto *compactHolder = new QWidget;
        auto *compactLayout = new QHBoxLayout(compactHolder);
        compactLayout->setContentsMargins(0, 0, 0, 0);
        auto *compact = makeHero(coolPicture, true);
        // The width decides that this hero takes its compact form; a noticeably larger value could
        // turn it into a second wide one and fail the checks below.
        compact->setFixedWidth(859);
        compactLayout->addWidget(compact);
        compactLayout->addStretch(1);
        column->addWidget(compactHolder);
        // Empty lists, no progress and no picture: this one shows that missing parts leave no gaps
        // behind.
        auto *bare = new DesktopDetailHero(QString(), QStringLiteral("Weekly current affairs test 12"),
            new DesktopBadge(QStringLiteral("Test series"), DesktopTone::brand, KitIcon(IconName::factCheck), true), {},
            {}, nullptr, 160, IconName::factCheck);
        bare->setFixedWidth(700);
        column->addWidget(bare);
        column->addStretch(1);

        scope->resize(1000, 760);
        scope->show();
        // The cover and the blurred backdrop become ready separately, so both are waited for. The
        // short wait after that lets outstanding repaints run before the grab.
        QTRY_COMPARE(wide->cover()->state(), DesktopNetImage::State::loaded);
        QTRY_VERIFY(wide->backdropSettled() && compact->backdropSettled());
        QTest::qWait(20);
        const QImage image = scope->grab().toImage();
        saveGallery(image, QStringLiteral("hero"));

        QVERIFY(!wide->isCompact());
        QVERIFY(wide->coverBox()->isVisible());
        QVERIFY(wide->progressBox()->isVisible());
        // A cover width of 170 was asked for; the height of 106 fits a 16:10 shape, 170 * 10 / 16
        // = 106.25.
        QCOMPARE(wide->cover()->size(), QSize(170, 106));
        QVERIFY(compact->isCompact());
        // isVisible() is also false for everything in a window that is not shown. This check means
        // something because the scope is on screen and the wide hero's boxes were just found
        // visible.
        QVERIFY(!compact->coverBox()->isVisible());
        QVERIFY(!compact->progressBox()->isVisible());
        // Badge and title only: no gaps for the missing rows (compact, so the cover sets no height).
        QVERIFY(bare->isCompact());
        // Takes off 48 for the padding above and below. What remains must be the 24 high badge, a
        // gap of 8 and one title line. With a line height of 31.2, for example, that is 24 + 8 +
        // 32 = 64. The title has to fit on one line at a width of 700 for this to hold.
        const int content = bare->height() - 48;
        const int expected = 24 + 8 + int(std::ceil(DesktopText::pageTitle().lineHeight()));
        QVERIFY2(qAbs(content - expected) <= 1, qPrintable(QString::number(content)));
        // The veil keeps the left side dark.
        const QColor left = pixelAt(image, scope.get(), wide, { 6, wide->height() / 2 });
        // The backdrop is a blurred picture under a veil, so the test limits the brightness and
        // does not expect an exact colour.
        QVERIFY(left.red() < 60 && left.green() < 60);
        // Blurred once per picture and size: another paint computes nothing new.
        const int blurs = DesktopDetailHero::blurCount();
        // repaint() paints before it returns, so any new blur would already be counted in the
        // comparison below. update() would merely schedule the painting and the check would prove
        // nothing.
        wide->repaint();
        compact->repaint();
        QCOMPARE(DesktopDetailHero::blurCount(), blurs);
    }

    // Sets cards with uneven content side by side to show that tags, cover shape and footer
    // position follow fixed rules, and that a click on a card is reported once.
    void coverCards()
    {
        QVBoxLayout *column = nullptr;
        auto scope = page(column);
        auto *grid = new QWidget;
        auto *gridLayout = new QGridLayout(grid);
        gridLayout->setContentsMargins(0, 0, 0, 0);
        gridLayout->setSpacing(20);
        // Creates a new footer for each card; the argument becomes the text of its button.
        auto footer = [](const QString &price) {
            auto *holder = new QWidget;
            auto *layout = new QHBoxLayout(holder);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new DesktopRating(QStringLiteral("4.7"), 38));
            layout->addStretch(1);
            layout->addWidget(DesktopButtons::make(price, DesktopButtons::small()));
            return holder;
        };
        // The tag text here is too long on purpose. It has to be cut with an ellipsis at a width
        // of at most 170, as checked below.
        auto *first = new DesktopCoverCard(warmPicture,
            QStringLiteral("TNPSC Group 4 complete course 2026 with weekly tests and notes"),
            new DesktopBadge(QStringLiteral("Video course"), DesktopTone::brand, IconName::smartDisplay, false, true),
            QStringLiteral("Tamil medium and English medium batch"), QStringLiteral("86 lessons"),
            { new DesktopMeta(IconName::schedule, QStringLiteral("Valid till 31 Mar 2027")),
                new DesktopMeta(IconName::person, QStringLiteral("By Academy faculty")) },
            footer(QStringLiteral("Open")), IconName::smartDisplay);
        // A tag of blanks and a missing tag must both create no tag widget at all, not an empty
        // one; topTag() and bottomTag() are expected to be null.
        auto *second = new DesktopCoverCard(QStringLiteral("null"), QStringLiteral("Police constable test series"),
            new DesktopBadge(QStringLiteral("Test series"), DesktopTone::success, IconName::factCheck, false, true),
            QStringLiteral("   "), QString(), { new DesktopMeta(IconName::quiz, QStringLiteral("40 tests")) },
            footer(QStringLiteral("Start")), IconName::factCheck);
        auto *third = new DesktopCoverCard(coolPicture, QStringLiteral("Current affairs e-book, monthly"),
            new DesktopBadge(QStringLiteral("Locked"), DesktopTone::muted, IconName::lock, false, true),
            QStringLiteral("New"), QStringLiteral("PDF"),
            { new DesktopMeta(IconName::menuBook, QStringLiteral("120 pages")) }, footer(QStringLiteral("Read")),
            IconName::menuBook);
        gridLayout->addWidget(first, 0, 0);
        gridLayout->addWidget(second, 0, 1);
        gridLayout->addWidget(third, 0, 2);
        // Equal stretch gives equal columns: 1000 less 56 for margins and 40 for two gaps leaves
        // 904, about 301 per card. The 16:9 cover is then about 169 high.
        for (int c = 0; c < 3; ++c)
            gridLayout->setColumnStretch(c, 1);
        // One common height is what makes the footers comparable from card to card.
        for (DesktopCoverCard *card : { first, second, third })
            card->setFixedHeight(360);
        column->addWidget(grid);
        column->addStretch(1);

        int taps = 0;
        // The lambda refers to the local counter, so it must not outlive this method. The card is
        // destroyed together with the scope, which also ends the connection.
        connect(second, &DesktopCoverCard::tapped, this, [&taps] { ++taps; });

        scope->resize(1000, 420);
        scope->show();
        hover(first);
        QTRY_COMPARE(first->cover()->state(), DesktopNetImage::State::loaded);
        // Footers sit at the card's foot whatever the title's length; the hovered card has lifted by 2.
        const auto footOf = [&scope](DesktopCoverCard *card) {
            return card->footer()->mapTo(scope.get(), QPoint(0, card->footer()->height())).y();
        };
        // Lifting by 2 makes the hovered card's y smaller by 2. Adding it back must give the same
        // line as the card at rest, once the movement has ended.
        QTRY_COMPARE(footOf(first) + 2, footOf(second));
        const QImage image = scope->grab().toImage();
        saveGallery(image, QStringLiteral("cover_cards"));

        QVERIFY(first->topTag());
        // Together with the ellipsis check below, this proves that the text was shortened to fit,
        // not just clipped by the widget's edge.
        QVERIFY(first->topTag()->width() <= 170);
        QVERIFY(first->topTag()->shownText().endsWith(QChar(0x2026)));
        QVERIFY(!second->topTag());
        QVERIFY(!second->bottomTag());
        // The cover is 16:9 of the card's width.
        const int coverWidth = first->cover()->width();
        // The multiplication comes first, since 9 / 16 alone would be 0 in whole numbers. The
        // tolerance allows for a different rounding in the card.
        QVERIFY(qAbs(first->cover()->height() - coverWidth * 9 / 16) <= 1);
        // QTest sends the press and release straight to the given widget, not to whatever lies
        // under the point. The card's inner widget must therefore turn them into tapped() itself.
        // At y 250 the point is below the cover.
        QTest::mouseClick(second->child(), Qt::LeftButton, {}, QPoint(100, 250));
        QCOMPARE(taps, 1);
    }

    // Unlike the other tests, this one builds its own frame, because the bar must stay in place
    // while the body scrolls beneath it.
    void composedPage()
    {
        // The kit together as a page would use it: bar, then a scrolling body with a welcome panel,
        // statistics, tabs and a grid of cover cards.
        auto *content = new QWidget;
        auto *outer = new QVBoxLayout(content);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        outer->addWidget(new DesktopPageBar(QStringLiteral("My courses"), QStringLiteral("Dashboard")));
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        // Lets the body follow the width of the viewport while it may still grow taller than it,
        // so that only the vertical direction needs scrolling.
        scroll->setWidgetResizable(true);
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(28, 24, 28, 28);
        column->setSpacing(20);
        auto *welcome = new QWidget;
        auto *welcomeLayout = new QVBoxLayout(welcome);
        welcomeLayout->setContentsMargins(0, 0, 0, 0);
        welcomeLayout->setSpacing(6);
        welcomeLayout->addWidget(
            new KitLabel(QStringLiteral("Good morning, Priya"), DesktopText::pageTitle().withColor(Qt::white)));
        welcomeLayout->addWidget(new KitLabel(QStringLiteral("Pick up your Group 4 course where you left off."),
            DesktopText::body().withColor(QColor::fromRgba(DesktopColors::heroText))));
        welcomeLayout->addSpacing(10);
        welcomeLayout->addWidget(
            row({ DesktopButtons::make(QStringLiteral("Resume lesson"), DesktopButtons::accent()),
                    DesktopButtons::make(QStringLiteral("Browse catalogue"), DesktopButtons::glass()) },
                10));
        column->addWidget(new DesktopBrandPanel(welcome, QMargins(28, 26, 28, 26)));
        auto *stats = new QWidget;
        auto *statRow = new QHBoxLayout(stats);
        statRow->setContentsMargins(0, 0, 0, 0);
        statRow->setSpacing(16);
        statRow->addWidget(
            new DesktopStatTile(QStringLiteral("Courses"), QStringLiteral("6"), KitIcon(IconName::school)), 1);
        statRow->addWidget(new DesktopStatTile(QStringLiteral("Lessons done"), QStringLiteral("38"),
                               KitIcon(IconName::check), DesktopTone::success, QStringLiteral("/ 120")),
            1);
        statRow->addWidget(new DesktopStatTile(QStringLiteral("Ebooks"), QStringLiteral("3"),
                               KitIcon(IconName::menuBook), DesktopTone::review),
            1);
        column->addWidget(stats);
        auto *refresh = new QPushButton(QStringLiteral("Refresh"));
        refresh->setFlat(true);
        column->addWidget(new DesktopTabs(
            { { QStringLiteral("Video courses"), 2 }, { QStringLiteral("Test series"), 1 } }, 0, refresh));
        auto *grid = new QWidget;
        auto *gridLayout = new QHBoxLayout(grid);
        gridLayout->setContentsMargins(0, 0, 0, 0);
        gridLayout->setSpacing(20);
        QList<DesktopCoverCard *> cards;
        // Two real pictures and one missing one, so the grid shows loaded covers beside a
        // placeholder.
        for (const QString &url : { warmPicture, coolPicture, QStringLiteral("null") }) {
            auto *footer = new QWidget;
            auto *footerLayout = new QHBoxLayout(footer);
            footerLayout->setContentsMargins(0, 0, 0, 0);
            auto *bar = new DesktopProgressBar(0.4, 6);
            footerLayout->addWidget(bar, 1);
            footerLayout->addSpacing(12);
            footerLayout->addWidget(DesktopButtons::make(QStringLiteral("Continue"), DesktopButtons::small()));
            cards << new DesktopCoverCard(url, QStringLiteral("Indian polity and constitution, full course"),
                new DesktopBadge(
                    QStringLiteral("Video course"), DesktopTone::brand, IconName::smartDisplay, false, true),
                QString(), QStringLiteral("42 lessons"),
                { new DesktopMeta(IconName::schedule, QStringLiteral("Valid till 31 Mar 2027")) }, footer,
                IconName::smartDisplay);
            cards.last()->setFixedHeight(330);
            gridLayout->addWidget(cards.last(), 1);
        }
        column->addWidget(grid);
        column->addStretch(1);
        scroll->setWidget(body);
        // The stretch gives the scroll area all the height that the bar leaves over.
        outer->addWidget(scroll, 1);
        DesktopThemeScope scope(content);
        // The height has to be smaller than the bar and the body together. If everything fitted,
        // the scroll bar's maximum would be 0 and the scrolled picture would equal the first one.
        scope.resize(1040, 760);
        scope.show();
        hover(cards[1]);
        QTRY_COMPARE(cards[0]->cover()->state(), DesktopNetImage::State::loaded);
        // The wait above covers the first cover only. This fixed pause gives the hovered card and
        // the second picture time to finish before the grab.
        QTest::qWait(250);
        const QImage top = scope.grab().toImage();
        saveGallery(top, QStringLiteral("page"));
        // Scrolled, the card shadows travel with their cards and stay inside the scroll viewport.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // Lets the event loop deal with the move and its repaints before the second grab.
        QTest::qWait(50);
        const QImage scrolled = scope.grab().toImage();
        saveGallery(scrolled, QStringLiteral("page_scrolled"));
        // The point lies on the bar, right above the scrolled content. A card or shadow painted
        // outside the viewport would stain the white here.
        QVERIFY(near(pixelAt(scrolled, &scope, scope.findChild<DesktopPageBar *>(), { 500, 40 }), Qt::white));
        const QWidget *underlay = nullptr;
        // findChildren() searches the whole tree, so the parent is compared to accept only an
        // underlay placed directly on the body. One that sits there scrolls along with the cards,
        // while one on an outer widget would stay behind. The class is matched by name, so its
        // header is not needed here.
        for (const QWidget *child : body->findChildren<QWidget *>()) {
            if (child->inherits("KitShadowUnderlay") && child->parentWidget() == body)
                underlay = child;
        }
        QVERIFY(underlay);
    }

    // Checks which tab and which segment look selected, and that a count of zero is kept apart
    // from having no count.
    void choosers()
    {
        QVBoxLayout *column = nullptr;
        auto scope = page(column);
        auto *refresh = new QPushButton(QStringLiteral("Refresh"));
        refresh->setFlat(true);
        // The counts include both 0 and nullopt: the first must still be present as a value, the
        // second must not.
        auto *tabs = new DesktopTabs({ { QStringLiteral("Video courses"), 4 }, { QStringLiteral("Test series"), 0 },
                                         { QStringLiteral("E-books"), 2 }, { QStringLiteral("Free"), std::nullopt } },
            0, refresh);
        column->addWidget(tabs);
        // The last argument is the selected index. The two controls start at 0 and 1, so the
        // picture shows a selection on either side.
        auto *paid = new DesktopSegmented({ QStringLiteral("Paid"), QStringLiteral("Free") }, 0);
        auto *language
            = new DesktopSegmented({ QStringLiteral("English"), QStringLiteral("\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD") }, 1);
        column->addWidget(row({ paid, language }, 20));
        column->addStretch(1);

        const QImage image = settleAndGrab(scope.get(), QSize(760, 180));
        saveGallery(image, QStringLiteral("choosers"));

        // Selected tab: brand line under it; the count bubble of 0 is there.
        DesktopTab *selected = tabs->tab(0);
        // Samples 2 above the tab's foot and halfway across, where the selection line has to be.
        QVERIFY(near(pixelAt(image, scope.get(), selected, { selected->width() / 2, selected->height() - 2 }),
            QColor::fromRgba(DesktopColors::brand)));
        QVERIFY(tabs->tab(1)->count().has_value());
        QVERIFY(!tabs->tab(3)->count().has_value());
        // Selected segment is white on the grey track.
        const QRect segment = paid->segmentRect(0);
        // segmentRect() is in the control's own coordinates, as pixelAt() expects. The offset of
        // (6, 4) moves the point off the segment's corner while keeping it near the top, above the
        // text.
        QVERIFY(near(pixelAt(image, scope.get(), paid, segment.topLeft() + QPoint(6, 4)), Qt::white));
        // At x 2 the point is on the rim of track that shows between the control's edge and its
        // first segment.
        QVERIFY(near(pixelAt(image, scope.get(), paid, { 2, paid->height() / 2 }),
            QColor::fromRgba(DesktopColors::segmentTrack)));
    }
};

// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header; without it the class's meta-object code would be missing when linking.
KESTOVAR_TEST(GalleryTest)
#include "gallery_test.moc"
