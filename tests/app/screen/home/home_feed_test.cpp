// The phone home: its rules as tables, and the screen against the fake backend.

#include "home_support.h"

#include "app/controller/homecontroller/homecontroller.h"
#include "app/restapi/replies/server_text.h"
#include "app/screen/home/drawer_page.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/home/home_components.h"
#include "app/screen/home/home_effects.h"
#include "app/screen/home/home_popup.h"
#include "app/screen/home/home_rules.h"
#include "app/screen/home/home_screen.h"
#include "app/screen/home/home_slider.h"
#include "app/screen/home/home_top_bar.h"
#include "app/screen/paid_test_series_list/test_widgets_cards.h"
#include "app/widget/kit/label.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"
#include "phone_grab_scope.h"
#include "test_registry.h"

#include <QHash>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A null slug or redirect leaves the struct's own default in place, so a table row can tell a
// field that was not set from one holding an empty string.
HomePageCategory category(std::optional<qint64> id, const char *title, const char *slug = nullptr,
    const char *redirect = nullptr)
{
    HomePageCategory c;
    c.id = id;
    c.title = QString::fromUtf8(title);
    if (slug)
        c.slug = QString::fromUtf8(slug);
    if (redirect)
        c.redirectUrl = QString::fromUtf8(redirect);
    return c;
}

// Flattens a destination to one line of text, so the routing tables can hold plain strings. A
// route with arguments reads as "ContentLibraryScreen slug=gk-notes,title=Notes", one without them
// as its bare name, and a link as "link " and its url. The arguments come out in the order the
// container yields them, and the expected rows spell their keys alphabetically.
QString describe(const HomeDestination &d)
{
    switch (d.kind) {
    case HomeDestination::Kind::route: {
        QStringList args;
        for (auto it = d.arguments.cbegin(); it != d.arguments.cend(); ++it)
            args << it.key() + QLatin1Char('=') + it.value().toString();
        return d.name + (args.isEmpty() ? QString() : QLatin1Char(' ') + args.join(QLatin1Char(',')));
    }
    case HomeDestination::Kind::link:
        return QStringLiteral("link ") + d.url;
    case HomeDestination::Kind::none:
        break;
    }
    // Kind none leaves the switch for this line. As the switch has no default, a compiler that
    // checks enum switches can warn when a kind is added and not handled here.
    return QStringLiteral("none");
}

// The rows are default-built, as the rules under test look at the title, the sequence and whether
// the list is empty. Passing 0 rows gives a group that railOrder expects to be dropped.
home_model::VideoPackage videoGroup(const char *title, qint64 sequence, int rows = 1)
{
    home_model::VideoPackage group;
    group.showCase = QString::fromUtf8(title);
    group.sequence = sequence;
    group.videoPackage = QList<VideoPackageList>(rows);
    return group;
}

// The test counterpart of videoGroup, fixed at one default row so that the group counts as
// non-empty.
TestPackage testGroup(const char *title, qint64 sequence)
{
    TestPackage group;
    group.showCase = QString::fromUtf8(title);
    group.sequence = sequence;
    group.testPackage = QList<TestPackageList>(1);
    return group;
}

// The smallest reply that fills the home: one banner, one category, one announcement and one video
// rail. The announcement holds an entity and a tag on purpose, since offlineStripOverFeed looks
// for it as "Batch & notes today". An empty object as popup stands for a feed without a pop-up.
Json feedWith(const Json &popup, bool banners = true)
{
    Json banner = Json::array();
    // Without banners the key stays and its array is empty. emptyState relies on this: the
    // categories and the rail are still there, and yet the empty state is expected.
    if (banners)
        banner.push_back(Json { { "id", 1 }, { "image", "assets/none.png" }, { "link_type", "video_course" }, { "link_id", 7 } });
    return Json { { "banner", banner },
        { "home_page_category", Json::array({ Json { { "id", 1 }, { "title", "Banking" } } }) },
        { "announcement", Json { { "name", "Batch &amp; notes <b>today</b>" } } }, { "home_popup", popup },
        { "video_package",
            Json::array({ Json { { "show_case", "Popular" }, { "sequence", 1 },
                { "video_package", Json::array({ Json { { "id", 7 }, { "title", "SBI PO" }, { "price", "1000" } } }) } } }) },
        { "test_package", Json::array() }, { "student_reviews", Json::array() } };
}

// The feed with that many categories, "Category 1" onwards.
Json feedWithCategories(int count)
{
    // Swaps the categories alone, so the banner and the "Popular" rail of feedWith stay and tests
    // can wait for "SBI PO" as the sign that the sections below the grid have joined.
    Json feed = feedWith(Json::object());
    Json tiles = Json::array();
    for (int i = 0; i < count; ++i)
        tiles.push_back(Json { { "id", i + 1 }, { "title", "Category " + std::to_string(i + 1) } });
    feed["home_page_category"] = tiles;
    return feed;
}

// The home pushed on a reply of that feed.
HomeScreen *openHomeOn(PhoneShellFixture &f, const Json &feed)
{
    // The reply is registered before the screen is shown, so the request the screen makes on
    // opening already finds it.
    f.backend.onJson("*", "/api/home-page", envelope(200, feed));
    auto *home = new HomeScreen;
    f.show(home, QStringLiteral("HomeScreen"));
    return home;
}

// Counts the resizes and moves a widget gets.
class GeometryChanges : public QObject
{
public:
    // Construct it once the widget has settled, as it counts from here on. Qt drops an event
    // filter when the filter object is destroyed, so an instance on the stack needs no removal.
    explicit GeometryChanges(QWidget *watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Counting events, not comparing geometries, also catches a change that is undone: a
        // widget squeezed and put back ends with the same rectangle but a count of at least 2.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            ++count;
        // Returning false passes the event on, so watching does not change how the widget behaves.
        return false;
    }
};

// The share of a label's pixels, as the window shows it, that stand out from the label's own
// background (its most common colour): 0 when the text cannot be read.
double inkOf(const QImage &shot, const QWidget *root, const QWidget *label)
{
    // The label's rectangle is moved into the root's coordinates and cut to the picture, which
    // keeps the pixel reads in range. Those coordinates index the image directly, so the grab must
    // have a device pixel ratio of 1.
    const QRect area = QRect(label->mapTo(root, QPoint()), label->size()).intersected(shot.rect());
    // A label wholly outside the picture counts as unreadable, and the division at the end is kept
    // from a zero area.
    if (area.isEmpty())
        return 0;
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[shot.pixel(x, y)];
    }
    // The most common colour stands for the background, which holds as long as the glyphs cover
    // less of the label than what lies behind them. Starting most at -1 lets the first colour win
    // whatever its count.
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The difference is taken in grey levels from 0 to 255. Text of grey 60 on a ground of
            // 30 differs by 30 and adds no ink, while white on the same ground differs by 225 and
            // does. Faint smoothed edges stay out as well.
            if (std::abs(qGray(shot.pixel(x, y)) - qGray(background)) > 80)
                ++ink;
        }
    }
    return double(ink) / (area.width() * area.height());
}

// The type is external, for which destinationFor takes the url and not the id, so a different url
// is the one thing that changes between two of these pop-ups.
Json popupWith(const char *url)
{
    return Json { { "image", "assets/popup.png" }, { "link_type", "external" }, { "link_id", 0 }, { "link_url", url } };
}

} // namespace

// QTest keeps table cells by their metatype, and categoryRouting_data has a column of this type.
// The macro has to stand outside every namespace, hence its place after the anonymous one.
Q_DECLARE_METATYPE(HomePageCategory)

class HomeFeedTest : public QObject
{
    Q_OBJECT
private slots:
    // QTest pairs a slot with the slot of the same name ending in _data and runs it once for each
    // row. These rows fix the Indian grouping: the last three digits form one group and the digits
    // before them go in pairs, so 1234567 reads 12,34,567.
    void amounts_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("three digits") << 999.0 << "999";
        QTest::newRow("thousand") << 1234.0 << "1,234";
        QTest::newRow("lakh") << 100000.0 << "1,00,000";
        QTest::newRow("ten lakh") << 1234567.0 << "12,34,567";
        QTest::newRow("five digits") << 99999.0 << "99,999";
        // The amount is rounded before it is grouped. Cutting off the fraction would give 1,499
        // here.
        QTest::newRow("half rounds up") << 1499.5 << "1,500";
    }
    void amounts()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(HomeRules::formatAmount(amount), text);
    }

    // An offer below the price is shown with the price struck out beside it. The discount is a
    // whole percentage: (1000 - 799) / 1000 is 20.1 percent, expected as 20.
    void priceRow_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("offer");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("struck");
        QTest::addColumn<int>("discount");
        QTest::newRow("offer below price") << "1000" << "799" << "₹799" << "₹1,000" << 20;
        // An offer above the price is still the amount shown, but nothing is struck and the
        // discount is 0, so the card cannot advertise a negative saving.
        QTest::newRow("offer above price") << "799" << "999" << "₹999" << "" << 0;
        QTest::newRow("both zero") << "0" << "0" << "₹0" << "" << 0;
        // Text that is not a number counts as zero, so the row matches the one with two zeros.
        QTest::newRow("not numbers") << "abc" << " " << "₹0" << "" << 0;
        // Blanks around the number are ignored, and with no offer the price stands alone.
        QTest::newRow("price only") << " 2500 " << "" << "₹2,500" << "" << 0;
    }
    void priceRow()
    {
        QFETCH(QString, price);
        QFETCH(QString, offer);
        QFETCH(QString, shown);
        QFETCH(QString, struck);
        QFETCH(int, discount);
        // The whole triple is compared at once. The extra parentheses are needed because the
        // preprocessor does not treat braces as grouping and would split the macro's arguments at
        // the commas.
        QCOMPARE(HomeRules::priceParts(price, offer), (HomePriceParts { shown, struck, discount }));
    }

    // Small text rules without a table. A rating is cut to one decimal, so 4.56 becomes 4.6.
    void ratingAndBadge()
    {
        QCOMPARE(HomeRules::cardRating(QStringLiteral(" 4.56 ")).value_or(QString()), QStringLiteral("4.6"));
        // Zero and unreadable ratings both give an empty optional, which lets the card leave the
        // rating out instead of showing 0.
        QVERIFY(!HomeRules::cardRating(QStringLiteral("0")));
        QVERIFY(!HomeRules::cardRating(QStringLiteral("n/a")));
        // Being purchased wins over the kind: a test that is owned reads "Enrolled", while a batch
        // that is not owned names its kind.
        QCOMPARE(HomeRules::badgeText(HomeCourseKind::test, true), QStringLiteral("Enrolled"));
        QCOMPARE(HomeRules::badgeText(HomeCourseKind::batch, false), QStringLiteral("Test batch"));
        QCOMPARE(HomeTopBar::countText(9), QStringLiteral("9"));
        // 9 is the highest count written out. From 10 the text is "9+", and 0 gives no text at
        // all.
        QCOMPARE(HomeTopBar::countText(10), QStringLiteral("9+"));
        QCOMPARE(HomeTopBar::countText(0), QString());
    }

    // The rows fix the precedence: owned beats restricted, restricted beats the price, and the
    // price needs both the flag and a text. Kind and footer travel as int and are cast in
    // cardFooter, so the numbers depend on the order of HomeCourseKind and reordering that enum
    // would shift what the rows test.
    void cardFooter_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("purchased");
        QTest::addColumn<bool>("restricted");
        QTest::addColumn<bool>("showPrice");
        QTest::addColumn<QString>("price");
        QTest::addColumn<int>("footer");
        using F = HomeCourseCard::Footer;
        // This row sets every flag, so it proves that ownership is looked at first. An owned video
        // continues its lesson, while the owned batch below opens its tests.
        QTest::newRow("owned video") << 0 << true << true << true << "10" << int(F::continueLesson);
        QTest::newRow("owned batch") << 2 << true << false << false << "" << int(F::openTests);
        QTest::newRow("restricted") << 1 << false << true << true << "10" << int(F::restricted);
        QTest::newRow("price") << 1 << false << false << true << "10" << int(F::price);
        // Asking for a price without any price text gives no footer. That differs from the next
        // row, where the price is not to be shown and the footer says free although a text is
        // present.
        QTest::newRow("price texts empty") << 1 << false << false << true << "" << int(F::none);
        QTest::newRow("no price shown") << 0 << false << false << false << "10" << int(F::free);
    }
    void cardFooter()
    {
        QFETCH(int, kind);
        QFETCH(bool, purchased);
        QFETCH(bool, restricted);
        QFETCH(bool, showPrice);
        QFETCH(QString, price);
        QFETCH(int, footer);
        HomeCardData data;
        data.kind = HomeCourseKind(kind);
        data.purchased = purchased;
        data.restricted = restricted;
        data.showPrice = showPrice;
        data.price = price;
        QCOMPARE(int(HomeCourseCard::footerOf(data)), footer);
    }

    void showPriceDefaults()
    {
        // Absent show_price: test rows show their price, video and batch rows do not.
        QVERIFY(HomeRules::testCard(TestPackageList {}).showPrice);
        QVERIFY(!HomeRules::videoCard(VideoPackageList {}).showPrice);
        QVERIFY(!HomeRules::batchCard(VideoPackageList {}).showPrice);
        // One row goes through both builders: a show_price of 1 turns the price on for a video,
        // and batchCard takes the same row type but marks the card as a batch and carries the PDF
        // count over.
        VideoPackageList row;
        row.showPrice = 1;
        row.totalPdf = 3;
        QVERIFY(HomeRules::videoCard(row).showPrice);
        QCOMPARE(HomeRules::batchCard(row).kind, HomeCourseKind::batch);
        QCOMPARE(HomeRules::batchCard(row).pdfCount, 3);
    }

    // 198.75 is 0.53 of 375. At that share a screen of 320 would get 169.6 and one of 500 would
    // get 265, where the limits 186 and 220 apply instead. The tablet row at 600 goes past the
    // phone's upper limit to 230.
    void cardWidth_data()
    {
        QTest::addColumn<double>("screen");
        QTest::addColumn<double>("width");
        QTest::newRow("phone") << 375.0 << 198.75;
        QTest::newRow("narrow clamps up") << 320.0 << 186.0;
        QTest::newRow("clamps down") << 500.0 << 220.0;
        QTest::newRow("tablet") << 600.0 << 230.0;
    }
    void cardWidth()
    {
        QFETCH(double, screen);
        QFETCH(double, width);
        // QCOMPARE compares doubles with a relative tolerance, so a product such as 375 * 0.53
        // need not match to the last bit.
        QCOMPARE(HomeRules::cardWidth(screen), width);
    }

    // The height is worked out from the titles alone, before any card exists. The longest title
    // decides for the whole rail: adding one long title to "SSC" raises the height for both cards.
    void railHeight()
    {
        const double oneLine = HomeCourseRail::heightFor(375, 1.0, { QStringLiteral("SSC") });
        const double twoLines = HomeCourseRail::heightFor(
            375, 1.0, { QStringLiteral("SSC"), QStringLiteral("SBI PO Complete Course with Mock Tests and Notes") });
        // 198.75 is the card width for a screen of 375, so the expected height is 132.5 + 153 =
        // 285.5.
        QCOMPARE(twoLines, 198.75 * 2 / 3 + 153);
        // The second title line accounts for the whole difference, so the rail with the short
        // title is 285.5 - 17.16 = 268.34 high.
        QVERIFY(qFuzzyCompare(twoLines - oneLine, 17.16));
    }

    // Width over height is held between 1.8 and 3.2: 1600 by 400 is 4 and becomes 3.2, 800 by 800
    // is 1 and becomes 1.8, and 1000 by 400 stays at 2.5. A size of zero gives no ratio.
    void bannerRatio_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<double>("ratio");
        QTest::newRow("wide clamps") << 1600 << 400 << 3.2;
        QTest::newRow("square clamps") << 800 << 800 << 1.8;
        QTest::newRow("inside") << 1000 << 400 << 2.5;
        QTest::newRow("unknown size") << 0 << 400 << -1.0;
    }
    void bannerRatio()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(double, ratio);
        // -1 lies outside the allowed range, so it can stand for the empty optional in the table.
        QCOMPARE(HomeRules::bannerRatio(w, h).value_or(-1.0), ratio);
        // A remote picture is measured even with a blank before its address. An SVG is not,
        // whatever the case of its ending, and neither is a bundled asset path. These three checks
        // do not depend on the row.
        QVERIFY(HomeRules::measuresBanner(QStringLiteral(" https://x.test/a.png")));
        QVERIFY(!HomeRules::measuresBanner(QStringLiteral("https://x.test/a.SVG")));
        QVERIFY(!HomeRules::measuresBanner(QStringLiteral("assets/a.png")));
    }

    void railOrder()
    {
        // Equal sequences keep video, test, batch order; empty titles and empty lists make no rail.
        const QList<home_model::VideoPackage> videos { videoGroup("B", 2), videoGroup("", 1), videoGroup("A", 1),
            videoGroup("none", 0, 0) };
        const QList<TestPackage> tests { testGroup("T", 1) };
        const QList<home_model::VideoPackage> batches { videoGroup("Batch", 1), videoGroup("First", -1) };
        const QList<HomeRailRef> order = HomeRules::railOrder(videos, tests, batches);
        // The index in each pair points into the list that was passed in, not into a filtered one.
        // "First" at -1 leads, then "A", "T" and "Batch" share sequence 1, and "B" at 2 ends.
        // "none" at 0 would have come second but has no rows.
        const QList<HomeRailRef> expected { { HomeCourseKind::batch, 1 }, { HomeCourseKind::video, 2 },
            { HomeCourseKind::test, 0 }, { HomeCourseKind::batch, 0 }, { HomeCourseKind::video, 0 } };
        QCOMPARE(order, expected);
    }

    // Five fields at 20 percent each make up the figure, and a percent of -1 marks a profile that
    // needs no reminder. The line names the missing fields in a fixed order, with commas and a
    // final "and".
    void reminder_data()
    {
        QTest::addColumn<QStringList>("fields"); // name, email, mobile, photo, address; "-" absent
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("line");
        QTest::newRow("complete") << QStringList { "Asha", "a@b.in", "98", "p.png", "Chennai" } << -1 << "";
        QTest::newRow("name missing") << QStringList { " ", "a@b.in", "98", "p.png", "Chennai" } << 80 << "Add your name";
        // A blank field, the word null in either case and an absent field all count as missing.
        // Here the email, photo and address are gone, so two fields of five remain, which is 40
        // percent.
        QTest::newRow("three missing") << QStringList { "Asha", "NULL", "98", "-", "" } << 40
                                       << "Add your email, photo and address";
        QTest::newRow("two missing") << QStringList { "Asha", "a@b.in", "null", "p.png", "-" } << 60
                                     << "Add your mobile number and address";
        QTest::newRow("none") << QStringList { "-", "-", "-", "-", "-" } << 0
                              << "Add your name, email, mobile number, photo and address";
    }
    void reminder()
    {
        QFETCH(QStringList, fields);
        QFETCH(int, percent);
        QFETCH(QString, line);
        // Turns the "-" of the table into an absent value. An empty string stays a present one, so
        // the rows can test both kinds of missing field.
        const auto field = [&](int i) {
            return fields.at(i) == QLatin1String("-") ? std::optional<QString>() : std::optional<QString>(fields.at(i));
        };
        Profile profile;
        profile.name = field(0);
        profile.email = field(1);
        profile.mobile = field(2);
        profile.profile = field(3);
        profile.address = field(4);
        const std::optional<HomeReminder> reminder = HomeRules::profileReminder(profile);
        // The complete profile has no reminder to read, so the test returns before the optional is
        // dereferenced.
        if (percent < 0) {
            QVERIFY(!reminder);
            return;
        }
        QVERIFY(reminder);
        QCOMPARE(reminder->percent, percent);
        QCOMPARE(reminder->line, line);
    }

    void htmlTags_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        // The entities have to be decoded before the tags are stripped. In the other order the
        // encoded b tags would not be seen as tags and would end up in the text.
        QTest::newRow("encoded tags") << "&lt;b&gt;Hi&lt;/b&gt; there" << "Hi there";
        QTest::newRow("ampersand") << "A &amp; B" << "A & B";
        // The non-breaking space comes out as a plain one and the outer blanks are trimmed, so the
        // result can be compared and searched as ordinary text.
        QTest::newRow("tags and blanks") << " <p>Notes&nbsp;out</p> " << "Notes out";
        QTest::newRow("quotes") << "&quot;x&quot; &#39;y&#39;" << "\"x\" 'y'";
    }
    void htmlTags()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(ServerText::removeHtmlTags(html), text);
    }

    // Titles and redirects match without regard to outer blanks or case. The last row shows that a
    // slug merely containing "community" does not make a community category.
    void categoryWords_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<bool>("community");
        QTest::addColumn<bool>("social");
        QTest::newRow("community title") << " Community " << "" << "" << true << false;
        QTest::newRow("community redirect") << "Talk" << "" << " APP://Community " << true << false;
        QTest::newRow("social slug") << "Watch" << "kestovar-social" << "" << false << true;
        QTest::newRow("social title") << "Kestovar Updates" << "" << "" << false << true;
        QTest::newRow("neither") << "Banking" << "community-posts" << "" << false << false;
    }
    void categoryWords()
    {
        QFETCH(QString, title);
        QFETCH(QString, slug);
        QFETCH(QString, redirect);
        QFETCH(bool, community);
        QFETCH(bool, social);
        HomePageCategory c;
        c.title = title;
        c.slug = slug;
        c.redirectUrl = redirect;
        // Both questions are asked of every row, so a row also proves that a community category is
        // not taken for a social one, and the reverse.
        QCOMPARE(HomeRules::isCommunityCategory(c), community);
        QCOMPARE(HomeRules::isSocialCategory(c), social);
    }

    // The community category is filtered out of the grid, which leaves two of the three. As
    // neither of those is social, the grid gets a social tile of its own.
    void gridTiles()
    {
        const QList<HomePageCategory> all { category(1, "Banking"), category(12, "Community"), category(2, "SSC") };
        const QList<HomePageCategory> visible = HomeRules::visibleCategories(all);
        QCOMPARE(visible.size(), 2);
        QVERIFY(HomeRules::addsSocialTile(visible));
        // A category with "Social" in its title already serves that purpose, so no second tile is
        // added.
        QVERIFY(!HomeRules::addsSocialTile({ category(3, "Social channels") }));
        // Without a fixed number the columns follow the width. A given number wins, so 1200 pixels
        // still make 4 columns, and the tile's shape then follows the column count.
        QCOMPARE(HomeRules::gridColumns(375, std::nullopt), 4);
        QCOMPARE(HomeRules::gridColumns(700, std::nullopt), 7);
        QCOMPARE(HomeRules::gridColumns(1200, 4), 4);
        QCOMPARE(HomeRules::tileRatio(4), 0.9);
        QCOMPARE(HomeRules::tileRatio(7), 0.74);
    }

    // The rows fix the order of the checks: social, then a library redirect, then other redirects,
    // then known titles, and the id last. Several rows carry an id that would lead elsewhere, so
    // moving a check would show up here.
    void categoryRouting_data()
    {
        QTest::addColumn<HomePageCategory>("category");
        QTest::addColumn<QString>("destination");
        QTest::newRow("social first") << category(1, "Kestovar Social") << "SocialHubScreen";
        QTest::newRow("library beats id") << category(1, "Notes", nullptr, "app://library/gk-notes")
                                          << "ContentLibraryScreen slug=gk-notes,title=Notes";
        // Id 5 alone would open the study materials. The redirect wins, and on the backend's own
        // site only the segment after "library" becomes the slug, so the trailing x is ignored.
        QTest::newRow("site library") << category(5, "Notes", nullptr, "https://www.api.kestovar.test/library/maths/x")
                                      << "ContentLibraryScreen slug=maths,title=Notes";
        // The address is on the right site but names no library, so it stays an ordinary link and
        // does not open the library screen with an empty slug.
        QTest::newRow("site without slug is a link")
            << category(5, "Notes", nullptr, "https://api.kestovar.test/library")
            << "link https://api.kestovar.test/library";
        QTest::newRow("redirect") << category(2, "Jobs", nullptr, " https://jobs.test/ ") << "link https://jobs.test/";
        QTest::newRow("buy books") << category(1, "BUY BOOKS") << "link " + HomeRules::bookShopUrl();
        QTest::newRow("test batch title") << category(99, "Test Batch") << "TestBatchCategory";
        QTest::newRow("e books") << category(1, "E Books") << "EbookCategory";
        // The hyphen keeps this title from matching "E Books", so the id decides and 3 leads to
        // the tests.
        QTest::newRow("hyphenated by id") << category(3, "E-Books") << "TestCategory";
        QTest::newRow("id 2") << category(2, "Free") << "FreeAllCourses";
        QTest::newRow("id 4") << category(4, "Free tests") << "FreeTestCategory";
        QTest::newRow("id 5") << category(5, "Materials") << "link " + HomeRules::webSitePage("/study-materials/");
        QTest::newRow("id 6") << category(6, "Batches") << "TestBatchCategory";
        QTest::newRow("id 7") << category(7, "Jobs") << "link " + HomeRules::webSitePage("/jobs");
        QTest::newRow("id 8") << category(8, "Reviews") << "link " + HomeRules::webSitePage("/student-reviews");
        QTest::newRow("id 9") << category(9, "Shelf") << "EbookCategory";
        // An unlisted id and an absent one both lead nowhere, which the tables write as "none".
        QTest::newRow("id 10") << category(10, "Other") << "none";
        QTest::newRow("no id") << category(std::nullopt, "Other") << "none";
    }
    void categoryRouting()
    {
        QFETCH(HomePageCategory, category);
        QFETCH(QString, destination);
        // The host is passed in, so the rules can tell the backend's own library pages from links
        // to other sites without asking the running app.
        QCOMPARE(describe(HomeRules::categoryDestination(category, QStringLiteral("api.kestovar.test"))), destination);
    }

    void librarySlug_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("slug");
        QTest::newRow("app link") << "app://library/gk" << "gk";
        QTest::newRow("app link without path") << "app://library" << "";
        QTest::newRow("backend site") << "https://api.kestovar.test/library/notes" << "notes";
        QTest::newRow("www") << "https://www.api.kestovar.test/library/notes/2" << "notes";
        QTest::newRow("other first segment") << "https://api.kestovar.test/books/notes" << "";
        QTest::newRow("other host") << "https://evil.test/library/notes" << "";
        QTest::newRow("not a url") << "http://[bad" << "";
    }
    void librarySlug()
    {
        QFETCH(QString, url);
        QFETCH(QString, slug);
        QCOMPARE(HomeRules::contentLibrarySlug(url, QStringLiteral("api.kestovar.test")).value_or(QString()), slug);
    }

    // A positive id opens the item itself. Zero and negative ids open the list of that type, so a
    // banner without a target still leads somewhere useful.
    void destinations_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("destination");
        QTest::newRow("course") << "video_course" << qint64(5) << "" << "DetailsCourses id=5";
        QTest::newRow("course list") << " video_course " << qint64(0) << "" << "PaidCourses";
        // The type is trimmed, as the row before shows, but its case must match. An unknown type
        // goes nowhere.
        QTest::newRow("case matters") << "Video_course" << qint64(5) << "" << "none";
        QTest::newRow("series") << "test_series" << qint64(3) << "" << "TestSeriesDetails id=3,openAtOnce=false";
        QTest::newRow("series list") << "test_series" << qint64(0) << "" << "TestCategory";
        QTest::newRow("batch") << "test_batch" << qint64(2) << "" << "DetailsTestBatch id=2";
        QTest::newRow("batch list") << "test_batch" << qint64(-1) << "" << "TestBatchCategory";
        QTest::newRow("external") << "external" << qint64(0) << " https://x.test/a " << "link https://x.test/a";
        // An external link lives by its url alone: the id of 4 does not help when the url is
        // blank.
        QTest::newRow("external empty") << "external" << qint64(4) << "  " << "none";
        QTest::newRow("unknown") << "url" << qint64(1) << "https://x.test" << "none";
    }
    void destinations()
    {
        QFETCH(QString, type);
        QFETCH(qint64, id);
        QFETCH(QString, url);
        QFETCH(QString, destination);
        QCOMPARE(describe(HomeRules::destinationFor(id, type, url)), destination);
        // The rows with id 0 run a second time without an id, because both must lead to the same
        // place.
        if (id == 0)
            QCOMPARE(describe(HomeRules::destinationFor(std::nullopt, type, url)), destination);
    }

    // The fallbacks fit together: a blank name gives the initial "S", the first letter of the
    // default name "Student". Stars are held between 0 and 5, so a bad rating cannot draw too many
    // or a negative number.
    void reviewCard()
    {
        QCOMPARE(HomeReviewCard::initialOf(QStringLiteral("  asha")), QStringLiteral("A"));
        QCOMPARE(HomeReviewCard::initialOf(QStringLiteral("  ")), QStringLiteral("S"));
        QCOMPARE(HomeReviewCard::nameOrDefault(QString()), QStringLiteral("Student"));
        QCOMPARE(HomeReviewCard::reviewOrDefault(QString()),
            QStringLiteral("Shared a positive learning experience with Kestovar."));
        QCOMPARE(HomeReviewCard::starsOf(7), 5);
        QCOMPARE(HomeReviewCard::starsOf(-1), 0);
    }

    // Banner and review dots move to the new page and settle there.
    void pagerDotsSettle()
    {
        PhoneShellFixture f;
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *banners = new HomeBannerSlider(false,
            { QStringLiteral("assets/a.png"), QStringLiteral("assets/b.png"), QStringLiteral("assets/c.png") }, nullptr, 0,
            {}, {});
        // A slider with a single picture has nothing to page through and makes no dots, so dots()
        // is null and callers must check it.
        auto *lone = new HomeBannerSlider(false, { QStringLiteral("assets/a.png") }, nullptr, 0, {}, {});
        column->addWidget(banners);
        column->addWidget(lone);
        f.show(page, QStringLiteral("Banners"));
        QVERIFY(!lone->dots());
        HomePagerDots *dots = banners->dots();
        QVERIFY(dots);
        // A level runs from 0 for a resting dot to 1 for the one fully lit.
        QCOMPARE(dots->level(0), 1.0);
        banners->pager()->setPosition(2);
        QCOMPARE(dots->current(), 2);
        // The current dot changes at once and the levels follow by animation. No event loop runs
        // between the move and this check, so the animation cannot have ended yet.
        QVERIFY(dots->animating());
        // A second change while the first runs starts from what is shown and still ends on the new dot.
        banners->pager()->setPosition(1);
        QTRY_VERIFY(!dots->animating());
        QCOMPARE(dots->level(1), 1.0);
        // Dot 2 was the target of the interrupted change, so it too has to fade back to nothing
        // and not stop halfway.
        QCOMPARE(dots->level(0), 0.0);
        QCOMPARE(dots->level(2), 0.0);
    }

    // A rail, the banners and the reviews of a feed of 100,000 each make what is in view and a little
    // around it; a rail scrolled along makes the cards ahead of where it is, no more.
    void longFeedListsMakeWhatIsSeen()
    {
        constexpr int count = 100000;
        PhoneShellFixture f;
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        // The rail gets a count and a function that builds a card's data from its index, not a
        // list of cards. That is what lets it leave most of the 100,000 unmade.
        auto *rail = new HomeCourseRail(QStringLiteral("Courses"), count, [](int index) {
            HomeCardData data;
            data.title = QStringLiteral("Course %1").arg(index + 1);
            return HomeCourseRail::Card { data, {} };
        }, {});
        QStringList images;
        for (int i = 0; i < count; ++i)
            images << QString();
        auto *banners = new HomeBannerSlider(false, images, nullptr, 0, {}, {});
        // The interval is an hour in milliseconds, so the automatic step cannot move the carousel
        // while the test counts cards.
        auto *reviews = new HomeReviewCarousel(count, [](int index) {
            return new HomeReviewCard(QStringLiteral("Student %1").arg(index), {}, {}, 5, {}, {}, true);
        }, 150, 60 * 60 * 1000);
        column->addWidget(rail);
        column->addWidget(banners);
        column->addWidget(reviews);
        f.show(page, QStringLiteral("Feed"));
        QTRY_VERIFY(rail->complete());
        // What the rail made at rest is the measure for the later check. The limit of 12 keeps a
        // rail that makes far too many from setting its own standard.
        const int screenful = rail->madeCount();
        QVERIFY2(screenful > 0 && screenful <= 12, qPrintable(QString::number(screenful)));
        QVERIFY(banners->pager()->madeIndexes().size() <= 3);
        QVERIFY(reviews->pager()->madeIndexes().size() <= 6);
        // The pager's own list is checked against the widgets that really exist, so a card it has
        // forgotten but not deleted would be noticed.
        QCOMPARE(page->findChildren<HomeReviewCard *>().size(), reviews->pager()->madeIndexes().size());

        auto *strip = rail->findChild<QScrollArea *>(QStringLiteral("homeRailList"));
        QVERIFY(strip);
        // Jumps over nearly the whole list in one go. Up to three screenfuls may exist afterwards,
        // which leaves no room for the cards passed on the way.
        strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
        QTRY_VERIFY(rail->complete() && rail->madeCount() > screenful);
        QVERIFY2(rail->madeCount() <= 3 * screenful, qPrintable(QString::number(rail->madeCount())));
        reviews->pager()->setPosition(5000);
        const QList<int> made = reviews->pager()->madeIndexes();
        // Reading the first and last entries as bounds needs the indexes in ascending order. The
        // window may reach three cards to either side of 5000.
        QVERIFY(made.contains(5000) && made.constFirst() >= 4997 && made.constLast() <= 5003);
        QVERIFY2(made.size() <= 6, qPrintable(QString::number(made.size())));
        // The count is polled because cards that fell out of the window may leave the widget tree
        // a turn later than the pager's list.
        QTRY_COMPARE(page->findChildren<HomeReviewCard *>().size(), reviews->pager()->madeIndexes().size());
    }

    // Review cards fade and shrink with their distance from the current position; the dots follow.
    void carouselByDistance()
    {
        PhoneShellFixture f;
        QList<HomeReviewCard *> cards;
        for (const char *name : { "Asha", "Ravi", "Meena" })
            cards << new HomeReviewCard(QString::fromUtf8(name), QString(), QString(), 5, QString(), QString(), true);
        // The pointers in cards are kept to read each card's effect later, and the hour-long
        // interval leaves every move to the test.
        auto *carousel = new HomeReviewCarousel(cards, 150, 60 * 60 * 1000);
        f.show(carousel, QStringLiteral("Reviews"));
        QVERIFY(carousel->timerActive());
        // The default review takes two lines, and the card gives it both.
        auto *quote = cards.at(1)->findChild<KitLabel *>(QStringLiteral("homeReviewText"));
        QVERIFY(quote);
        // The label has no width until the layout has run, and its height for a width means
        // nothing before that.
        QTRY_VERIFY(quote->width() > 0);
        // More than one and a half line heights can only be a second line, so this proves that the
        // text wraps before the real height is compared.
        QVERIFY(quote->heightForWidth(quote->width()) > 1.5 * quote->textStyle().lineHeight());
        QTRY_COMPARE(quote->height(), quote->heightForWidth(quote->width()));
        // Reads a card's opacity and scale as one pair. A card without the effect gives -1 for
        // both, which fails the comparison and does not crash the test.
        const auto look = [&cards](int i) {
            auto *effect = qobject_cast<HomeScaleFadeEffect *>(cards.at(i)->graphicsEffect());
            return effect ? std::pair { effect->opacity(), effect->scale() } : std::pair { -1.0, -1.0 };
        };
        QCOMPARE(look(0), (std::pair { 1.0, 1.0 }));
        QCOMPARE(look(1), (std::pair { 0.55, 0.92 }));
        QCOMPARE(look(2), (std::pair { 0.55, 0.92 }));
        // Halfway between cards 0 and 1 both are half a card away: 1 - 0.5 * 0.45 = 0.775 opacity
        // and 1 - 0.5 * 0.08 = 0.96 scale. Card 2 is 1.5 away and keeps the values of a distance
        // of 1, so the fading stops there.
        carousel->pager()->setPosition(0.5);
        QVERIFY(qFuzzyCompare(look(0).first, 0.775) && qFuzzyCompare(look(0).second, 0.96));
        QVERIFY(qFuzzyCompare(look(1).first, 0.775) && qFuzzyCompare(look(1).second, 0.96));
        QCOMPARE(look(2), (std::pair { 0.55, 0.92 }));
        carousel->pager()->setPosition(2);
        QCOMPARE(look(2), (std::pair { 1.0, 1.0 }));
        // The current dot is right at once, while its level has to wait for the animation.
        QCOMPARE(carousel->dots()->current(), 2);
        QTRY_VERIFY(!carousel->dots()->animating());
        QCOMPARE(carousel->dots()->level(2), 1.0);
    }

    // A faded card is shrunk once per look: a change of the card, or of its scale, shows at the next paint.
    void fadedCardRepaintsItsChanges()
    {
        // A bare page with a plain coloured card, so single pixels can be read. The card sits at
        // 10 to 110 in both directions and its centre is at (60, 60).
        QWidget page;
        page.setFixedSize(120, 120);
        auto *card = new QWidget(&page);
        card->setGeometry(10, 10, 100, 100);
        card->setAutoFillBackground(true);
        const auto fill = [card](const QColor &colour) {
            QPalette palette = card->palette();
            palette.setColor(QPalette::Window, colour);
            card->setPalette(palette);
        };
        fill(Qt::red);
        auto *effect = new HomeScaleFadeEffect(card);
        // Just under full opacity, so the strict colour thresholds below still hold.
        effect->setOpacity(0.999);
        // At half size the card spans about 35 to 85: the centre pixel is on it and (15, 15) lies
        // on the bare page.
        effect->setScale(0.5);
        card->setGraphicsEffect(effect);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Takes a new grab on every call, so each check sees a fresh paint and not an earlier
        // picture.
        const auto at = [&page](int x, int y) { return page.grab().toImage().pixelColor(x, y); };
        const auto reddish = [](const QColor &c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
        QVERIFY(reddish(at(60, 60)));
        QVERIFY(!reddish(at(15, 15))); // shrunk about its centre
        // The palette changes while opacity and scale stay the same, so a shrunk copy that is
        // reused without noticing the card's own update would still show red.
        fill(Qt::blue);
        QTRY_VERIFY(at(60, 60).blue() > 200);
        // Almost full size, so the card reaches (15, 15) again. This time only the scale has
        // changed.
        effect->setScale(1.0 - 1e-3);
        QTRY_VERIFY(at(15, 15).blue() > 200);
        // A frame of an animation (a new scale, shrunk straight onto the page) looks as the same scale
        // does at rest (drawn from the shrunk copy).
        effect->setOpacity(0.6);
        effect->setScale(0.7);
        // The order matters: the first grab follows the new scale directly, and the second repeats
        // it with nothing changed, which is the resting case.
        const QImage moving = page.grab().toImage();
        const QImage resting = page.grab().toImage();
        QCOMPARE(moving.size(), resting.size());
        int worst = 0;
        for (int y = 0; y < moving.height(); ++y) {
            for (int x = 0; x < moving.width(); ++x) {
                const QColor a = moving.pixelColor(x, y);
                const QColor b = resting.pixelColor(x, y);
                // Keeps the largest difference found in one colour channel of one pixel. The limit
                // of 3 allows for rounding between the two ways of drawing but not for a shifted
                // edge.
                worst = std::max({ worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                    std::abs(a.blue() - b.blue()) });
            }
        }
        QVERIFY2(worst <= 3, qPrintable(QString::number(worst)));
        const QColor inside = moving.pixelColor(60, 60);
        const QColor outside = moving.pixelColor(20, 20); // the card at 0.7 spans 25..95
        // Blue at an opacity of 0.6 over a grey page puts the blue channel about 0.6 * 255 = 153
        // above the red one, so 100 proves that the card is there. Outside it the page's own
        // colour is close to neutral.
        QVERIFY2(inside.blue() - inside.red() > 100, qPrintable(inside.name()));
        QVERIFY2(std::abs(outside.blue() - outside.red()) < 20, qPrintable(outside.name()));
    }

    // The automatic step goes to the next card and from the last back to the first; one card never moves.
    void carouselSteps()
    {
        PhoneShellFixture f;
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        // Unlike the other carousel tests, the interval is short here, so the timer does the
        // moving.
        auto *carousel = new HomeReviewCarousel({ new HomeReviewCard(QStringLiteral("Asha"), {}, {}, 5, {}, {}, true),
                                                    new HomeReviewCard(QStringLiteral("Ravi"), {}, {}, 4, {}, {}, true) },
            150, 600);
        auto *lone = new HomeReviewCarousel({ new HomeReviewCard(QStringLiteral("Meena"), {}, {}, 5, {}, {}, true) }, 150, 600);
        column->addWidget(carousel);
        column->addWidget(lone);
        f.show(page, QStringLiteral("Reviews"));
        QVERIFY(!lone->timerActive());
        QVERIFY(!lone->dots());
        QList<double> settled;
        // The position is noted at the end of each scroll, so values passed on the way do not
        // count.
        connect(carousel->pager(), &HomePager::scrollEnded, this, [&settled, carousel] {
            settled << carousel->pager()->position();
        });
        QTRY_VERIFY_WITH_TIMEOUT(settled.size() >= 2, 15000);
        // The first step goes from 0 to 1 and the second wraps round to 0. Only the first two
        // entries are compared because a third step may have ended by now.
        QCOMPARE(settled.mid(0, 2), (QList<double> { 1.0, 0.0 }));
        QCOMPARE(lone->pager()->position(), 0.0);
        // The lambda writes to a local list, which is destroyed before the fixture that was
        // declared first. Cutting the connection keeps a scroll that ends during the teardown from
        // touching a dead list.
        disconnect(carousel->pager(), nullptr, this, nullptr);
    }

    // The whole notice opens in a sheet at the foot of the screen, at most 560 wide and centred.
    void noticeSheet_data()
    {
        // On a phone the sheet is as wide as the screen. At 1280 it stops at 560, which puts its
        // left edge at (1280 - 560) / 2 = 360.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("sheetWidth");
        QTest::newRow("phone") << 375 << 375;
        QTest::newRow("wide") << 1280 << 560;
    }
    void noticeSheet()
    {
        QFETCH(int, width);
        QFETCH(int, sheetWidth);
        PhoneShellFixture f(QSize(width, 800));
        const QString text = QStringLiteral("The SBI PO 2026 live batch starts on 5 January. Doubt sessions run on "
                                            "Saturdays and the notes of each class reach the library the same evening.");
        auto *strip = new HomeNoticeStrip(text, true);
        f.show(strip, QStringLiteral("Notice"));
        clickWidget(strip);
        QTRY_VERIFY(f.nav->isDialogOpen());
        QWidget *body = shownChild(f.root.get(), QStringLiteral("homeNoticeSheet"));
        QVERIFY(body);
        QVERIFY(findByText(body, QStringLiteral("Notice")));
        QWidget *full = findByText(body, text);
        QVERIFY(full);
        // The name found above belongs to the sheet's content, so the test climbs from there to
        // the panel that carries the position and width to be measured.
        QWidget *panel = body;
        while (panel && !qobject_cast<TestSheetPanel *>(panel))
            panel = panel->parentWidget();
        QVERIFY(panel);
        // Maps the panel anew on each call, as it may still be moving while the test polls.
        const auto onScreen = [&f, panel] { return QRect(panel->mapTo(f.root.get(), QPoint(0, 0)), panel->size()); };
        // QRect::bottom() is the last row inside the rectangle, so a panel at the foot of a screen
        // 800 high ends at 799.
        QTRY_COMPARE(onScreen().bottom(), f.root->height() - 1);
        QCOMPARE(onScreen().width(), sheetWidth);
        QCOMPARE(onScreen().left(), (width - sheetWidth) / 2);
        // The whole text has room: every line is shown.
        QVERIFY(full->heightForWidth(full->width()) > 30);
        QCOMPARE(full->height(), full->heightForWidth(full->width()));
        f.nav->back();
        QTRY_VERIFY(!f.nav->isDialogOpen());
    }

    // The screen against the fake backend.

    void emptyState_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("title");
        QTest::newRow("online") << "localhost" << "No data found";
        QTest::newRow("offline") << "offline.invalid" << "You are offline";
    }
    void emptyState()
    {
        QFETCH(QString, host);
        QFETCH(QString, title);
        PhoneShellFixture f;
        // The variable names the host used to tell online from offline, and it is set before the
        // screen exists. Names under .invalid are reserved and do not resolve, which makes the
        // offline case the same on every machine. The setting holds for the whole process, so a
        // test that depends on it sets its own.
        qputenv("KESTOVAR_CONNECTIVITY_HOST", host.toUtf8());
        // Categories and rails but no banners: the empty state, nothing of the feed.
        f.backend.onJson("*", "/api/home-page", envelope(200, feedWith(Json::object(), false)));
        auto *home = new HomeScreen;
        f.show(home, QStringLiteral("HomeScreen"));
        QTRY_VERIFY(findByText(home, title));
        QVERIFY(!shownChild(home, QStringLiteral("homeCategoryGrid")));
        QVERIFY(findByText(home, QStringLiteral("Retry")));
        QCOMPARE(home->offline(), host.endsWith(QLatin1String(".invalid")));
    }

    void offlineStripOverFeed()
    {
        PhoneShellFixture f;
        qputenv("KESTOVAR_CONNECTIVITY_HOST", "offline.invalid");
        f.backend.onJson("*", "/api/home-page", envelope(200, feedWith(Json::object())));
        auto *home = new HomeScreen;
        f.show(home, QStringLiteral("HomeScreen"));
        QTRY_VERIFY(shownChild(home, QStringLiteral("homeOfflineStrip")));
        // Being offline by the host check does not hide a feed that did arrive: the strip stands
        // above it and the empty state stays away.
        QVERIFY(shownChild(home, QStringLiteral("homeCategoryGrid")));
        QVERIFY(findByText(home, QStringLiteral("Batch & notes today")));
        // Retry while still offline changes nothing and asks the backend nothing.
        const int before = int(f.backend.requestsTo(QStringLiteral("/api/home-page")).size());
        clickWidget(findByText(shownChild(home, QStringLiteral("homeOfflineStrip")), QStringLiteral("Retry")));
        // There is no event to wait for when nothing should happen, so a short fixed wait gives a
        // wrong request the time to show up.
        QTest::qWait(50);
        QVERIFY(shownChild(home, QStringLiteral("homeOfflineStrip")));
        QCOMPARE(int(f.backend.requestsTo(QStringLiteral("/api/home-page")).size()), before);
    }

    // A refresh that fails keeps the feed under a lasting strip in the failure's words; its Retry asks
    // the academy again and the strip goes once the feed arrives.
    void failedRefreshKeepsTheFeedUnderAStrip()
    {
        PhoneShellFixture f;
        qputenv("KESTOVAR_CONNECTIVITY_HOST", "localhost");
        auto *home = openHomeOn(f, feedWith(Json::object()));
        QTRY_VERIFY(shownChild(home, QStringLiteral("homeCategoryGrid")));
        // Overrides the registered replies with a gateway's HTML page, which is not JSON. The
        // strip has to show the app's own wording for it and none of the page's text.
        f.backend.answerEveryRequest(FakeResponse::text("<html><body>502 Bad Gateway</body></html>", 502, "text/html"));
        auto refreshing = ControllerRegistry::instance().find<HomeController>()->fetchHome(true);
        QTRY_VERIFY(shownChild(home, QStringLiteral("homeLoadFailed")));
        QVERIFY(shownChild(home, QStringLiteral("homeCategoryGrid")));
        QVERIFY(findByText(home, QStringLiteral("Server is busy right now. Please try again shortly.")));
        // The picture is saved only when a folder for grabs has been set; the checks do not depend
        // on it.
        if (!grabFolder().isEmpty())
            QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/home_feed_refresh_failed.png")));

        // Lifts the blanket failure, so the home reply registered at the start answers again.
        f.backend.answerEveryRequest(std::nullopt);
        // Counted after the failed refresh, so the next check needs a request made by this tap.
        const qsizetype asked = f.backend.requestsTo(QStringLiteral("/api/home-page")).size();
        clickWidget(findByText(shownChild(home, QStringLiteral("homeLoadFailed")), QStringLiteral("Retry")));
        QTRY_VERIFY(f.backend.requestsTo(QStringLiteral("/api/home-page")).size() > asked);
        QTRY_VERIFY(!shownChild(home, QStringLiteral("homeLoadFailed")));
        QVERIFY(shownChild(home, QStringLiteral("homeCategoryGrid")));
    }

    void popupOncePerState()
    {
        PhoneShellFixture f;
        QList<QUrl> opened;
        // Replaces the real opener, so no browser starts and the test can see which address was
        // asked for. Returning true reports the link as opened.
        ExternalOpener::setLauncher([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        f.backend.onJson("*", "/api/home-page", envelope(200, feedWith(popupWith("https://x.test/offer"))));
        auto *home = new HomeScreen;
        f.show(home, QStringLiteral("HomeScreen"));
        QTRY_VERIFY(f.nav->isDialogOpen());
        QVERIFY(home->popupShowing());
        // A tap on the card closes it and then opens its link.
        auto *popup = f.root->findChild<HomePopupDialog *>();
        QVERIFY(popup);
        // It grows in and then stands without its entrance effects.
        QTRY_VERIFY(!popup->entering());
        // Both the dialog and its parent are checked, since an effect left on either would still
        // be applied to the pop-up at every paint.
        QCOMPARE(popup->graphicsEffect(), nullptr);
        QCOMPARE(popup->parentWidget()->graphicsEffect(), nullptr);
        clickWidget(popup->card());
        QTRY_VERIFY(!f.nav->isDialogOpen());
        QTRY_COMPARE(opened, QList<QUrl> { QUrl(QStringLiteral("https://x.test/offer")) });
        QVERIFY(!home->popupShowing());

        // The same pop-up after a reload is not shown again.
        auto *controller = ControllerRegistry::instance().find<HomeController>();
        // The fetch is waited for, so the pop-up in the reply has been received again before the
        // test looks. The short wait after it gives a wrongly repeated dialog time to open.
        finishOrThrow(controller->fetchHome(true));
        QTest::qWait(50);
        QVERIFY(!f.nav->isDialogOpen());

        // A changed link makes it a new pop-up.
        f.backend.onJson("*", "/api/home-page", envelope(200, feedWith(popupWith("https://x.test/other"))));
        finishOrThrow(controller->fetchHome(true));
        QTRY_VERIFY(f.nav->isDialogOpen());
        // Leaving by the back action must clear the home's own flag just as a tap on the card
        // does.
        f.nav->back();
        QTRY_VERIFY(!home->popupShowing());
        // The launcher refers to the local list of opened addresses and would outlive this test,
        // so it is dropped before the list goes.
        ExternalOpener::setLauncher({});
    }

    // A home rebuilt under another page keeps its pop-up until the student is back on the home.
    void popupWaitsForTheHomeOnTop()
    {
        PhoneShellFixture f;
        f.backend.onJson("*", "/api/home-page", envelope(200, feedWith(popupWith("https://x.test/offer"))));
        // The shell and a page over it in one turn, as a purchase or a profile save opens them.
        auto *home = new HomeScreen;
        // No event loop runs between the two pushes, so the home is already covered when its feed
        // arrives.
        f.nav->push(home, QStringLiteral("HomeScreen"));
        f.nav->push(new QWidget, QStringLiteral("MyPurchasesEbook"));
        // The grid is looked up as a plain child because the home is hidden under the other page,
        // and a search for visible widgets would not be the right test.
        QTRY_VERIFY(home->findChild<QWidget *>(QStringLiteral("homeCategoryGrid")));
        QTest::qWait(50);
        QVERIFY(!f.nav->isDialogOpen());
        QVERIFY(!home->popupShowing());
        // The dialog must not even have been built, which rules out one that waits hidden or opens
        // over the wrong page.
        QVERIFY(!f.root->findChild<HomePopupDialog *>());
        f.nav->back();
        QTRY_VERIFY(f.nav->isDialogOpen());
        QVERIFY(home->popupShowing());
        QVERIFY(f.root->findChild<HomePopupDialog *>());
        f.nav->back();
        QTRY_VERIFY(!home->popupShowing());
    }

    // Right after a switch to the dark theme the page in view reads in the new colours, without being
    // built again: the drawer's section titles over the drawer, the category labels over the home.
    void labelsReadRightAfterAThemeSwitch()
    {
        PhoneShellFixture f;
        PhoneGrabScope scope(f.root.get(), false);
        f.backend.onJson("*", "/api/home-page", envelope(200, feedWith(Json::object())));
        Dashborad *shell = f.openShell();
        QTRY_VERIFY(shownChild(shell, QStringLiteral("homeCategoryGrid")));
        // The greeting reads the profile, which may answer after the feed; the rails join in later turns.
        QTRY_VERIFY(visibleTexts(shell).contains(QStringLiteral("Asha Verma")));
        QTRY_VERIFY(shownChild(shell, QStringLiteral("homeSectionAction")));
        shell->openDrawer();
        QTRY_VERIFY(shell->drawer() && shownChild(shell->drawer(), QStringLiteral("drawerSection")));

        // What the program does when the flag changes.
        LmsTheme::applyTo(f.root.get(), LmsTheme::dark());
        // Grabbed straight after the switch with no waiting, so a label that takes its new colour
        // only in a later turn is caught with the old one.
        QImage shot = f.root->grab().toImage();
        if (!grabFolder().isEmpty())
            QVERIFY(shot.save(grabFolder() + QStringLiteral("/theme_switched_drawer.png")));
        // Counts the labels really tested, as a search that finds nothing would otherwise let the
        // loop pass without checking a thing.
        int checked = 0;
        for (QWidget *section : shell->drawer()->findChildren<QWidget *>(QStringLiteral("drawerSection"))) {
            for (KitLabel *title : section->findChildren<KitLabel *>()) {
                // A hidden title is not in the picture, so what lies at its place says nothing
                // about its colours.
                if (!title->isVisible())
                    continue;
                ++checked;
                QVERIFY2(inkOf(shot, f.root.get(), title) > 0, qPrintable(title->text()));
            }
        }
        QVERIFY(checked > 0);

        shell->closeDrawer();
        QVERIFY(!shell->drawer());
        // A second picture is needed because the drawer covered the home in the first. The theme
        // is not applied again in between.
        shot = f.root->grab().toImage();
        if (!grabFolder().isEmpty())
            QVERIFY(shot.save(grabFolder() + QStringLiteral("/theme_switched_home.png")));
        checked = 0;
        for (auto *tile : shownChild(shell, QStringLiteral("homeCategoryGrid"))->findChildren<HomeCategoryTile *>()) {
            for (KitLabel *label : tile->findChildren<KitLabel *>()) {
                ++checked;
                QVERIFY2(inkOf(shot, f.root.get(), label) > 0, qPrintable(label->text()));
            }
        }
        QVERIFY(checked > 0);
        // A rail's "See all" carries its colours in a style sheet of its own: it takes the dark one too.
        QWidget *seeAll = shownChild(shell, QStringLiteral("homeSectionAction"));
        QVERIFY(seeAll);
        QVERIFY2(inkOf(shot, f.root.get(), seeAll) > 0, "See all");
    }

    // A feed of thousands of categories makes only the tiles near the view, and the sections below
    // join in later turns. A section is made again only when its data changed: a new profile touches
    // only its reminder, the same reply again touches nothing, a new rail only the rails.
    void feedMakesOnlyWhatIsSeenAndChanged()
    {
        PhoneShellFixture f;
        Json feed = feedWithCategories(3000);
        f.backend.onJson("*", "/api/home-page", envelope(200, feed));
        auto *home = new HomeScreen;
        f.show(home, QStringLiteral("HomeScreen"));
        QTRY_VERIFY(shownChild(home, QStringLiteral("homeCategoryGrid")));
        auto *grid = qobject_cast<CatalogueGrid *>(shownChild(home, QStringLiteral("homeCategoryGrid")));
        QVERIFY(grid);
        // 3000 categories and the social tile.
        QCOMPARE(grid->count(), 3001); // and the added social tile
        QTRY_VERIFY(findByText(home, QStringLiteral("SBI PO")));
        // Only a small part of the 3001 tiles may exist as widgets, so "Category 1" is found here
        // because the grid's start is in view.
        QVERIFY2(grid->tiles().size() < 120, qPrintable(QString::number(grid->tiles().size())));
        QVERIFY(findByText(grid, QStringLiteral("Category 1")));

        // Scrolled to the end, the last tiles are made and the first ones dropped.
        auto *feedList = qobject_cast<RefreshList *>(shownChild(home, QStringLiteral("homeFeed")));
        QVERIFY(feedList);
        // Scrolls to near the grid's end and not to the feed's end, as the sections below the grid
        // would otherwise fill the view.
        feedList->verticalScrollBar()->setValue(grid->height() - 300);
        QTRY_VERIFY(findByText(grid, QStringLiteral("Kestovar Social")));
        QVERIFY(!findByText(grid, QStringLiteral("Category 1")));
        QVERIFY(grid->tiles().size() < 120);
        feedList->verticalScrollBar()->setValue(0);
        QTRY_VERIFY(findByText(grid, QStringLiteral("Category 1")));

        // A QPointer turns null when its widget is destroyed, so these two tell a section that was
        // kept from one that was built again with the same look.
        QPointer<QWidget> shownGrid = grid;
        QPointer<QWidget> rail = home->findChild<HomeCourseRail *>();
        QVERIFY(rail);
        auto *user = ControllerRegistry::instance().find<UserController>();
        // The profile is changed through the controller's own value, as a profile save would, and
        // is created first if none has arrived yet.
        user->userProfile.update([](std::optional<Profile> &profile) {
            if (!profile)
                profile = Profile {};
            profile->name = QStringLiteral("Asha V");
        });
        auto *controller = ControllerRegistry::instance().find<HomeController>();
        // The backend sends the same feed again, so every section has to compare equal to what it
        // shows. The wait that follows gives an unwanted rebuild time to happen.
        finishOrThrow(controller->fetchHome(true));
        QTest::qWait(100);
        QVERIFY(shownGrid && shownGrid->isVisible());
        QVERIFY(rail && rail->isVisible());
        // Compares the object itself, so a second rail put beside or in place of the first would
        // fail.
        QCOMPARE(home->findChild<HomeCourseRail *>(), rail.data());

        // A changed rail is made again; the categories stay.
        feed["video_package"][0]["video_package"][0]["title"] = "SBI Clerk";
        f.backend.onJson("*", "/api/home-page", envelope(200, feed));
        finishOrThrow(controller->fetchHome(true));
        QTRY_VERIFY(findByText(home, QStringLiteral("SBI Clerk")));
        // The old rail may go a little after the new one appears, so its end is polled.
        QTRY_VERIFY(!rail);
        QVERIFY(shownGrid && shownGrid->isVisible());
    }

    // A rail joining below the fold grows the column under the sections above without touching
    // them: laid out in the column's old height, the top (in view) was squeezed and restored, and
    // the whole screen in view painted again for a rail nobody could see yet.
    void railJoinsBelowWithoutTouchingTheTop()
    {
        PhoneShellFixture f;
        Json feed = feedWithCategories(200);
        HomeScreen *home = openHomeOn(f, feed);
        QTRY_VERIFY(findByText(home, QStringLiteral("SBI PO")));
        QWidget *top = shownChild(home, QStringLiteral("homeTop"));
        QVERIFY(top);
        auto *feedList = qobject_cast<RefreshList *>(shownChild(home, QStringLiteral("homeFeed")));
        // The content must be taller than the view, or the new rail would not join below the fold
        // and the test would prove nothing.
        QVERIFY(feedList && feedList->widget()->height() > feedList->viewport()->height());
        const QRect before = top->geometry();
        // Watching starts after the first feed has settled, so its layout passes are not counted.
        GeometryChanges changes(top);

        // Sequence 2 places the new rail after "Popular" at 1, so it joins at the end and nothing
        // above it has a reason to move.
        feed["video_package"].push_back(Json { { "show_case", "New batches" }, { "sequence", 2 },
            { "video_package", Json::array({ Json { { "id", 8 }, { "title", "RRB NTPC" }, { "price", "800" } } }) } });
        f.backend.onJson("*", "/api/home-page", envelope(200, feed));
        finishOrThrow(ControllerRegistry::instance().find<HomeController>()->fetchHome(true));
        QTRY_VERIFY(findByText(home, QStringLiteral("RRB NTPC")));
        QCOMPARE(shownChild(home, QStringLiteral("homeTop")), top);
        QCOMPARE(top->geometry(), before);
        // The geometry check before this one would accept a squeeze that was undone. The count of
        // 0 does not.
        QCOMPARE(changes.count, 0);
    }

    void categoryTapRoutes()
    {
        PhoneShellFixture f;
        f.backend.onJson("*", "/api/home-page", envelope(200, feedWith(Json::object())));
        auto *home = new HomeScreen;
        f.show(home, QStringLiteral("HomeScreen"));
        QTRY_VERIFY(shownChild(home, QStringLiteral("homeCategoryGrid")));
        // The added social tile ends the grid and opens the social hub.
        auto *grid = shownChild(home, QStringLiteral("homeCategoryGrid"));
        // findChildren lists direct children in the order they were added, so the tile added after
        // the server's categories is the last of the two.
        const auto tiles = grid->findChildren<HomeCategoryTile *>();
        QCOMPARE(tiles.size(), 2);
        QCOMPARE(tiles.last()->title(), QStringLiteral("Kestovar Social"));
        clickWidget(tiles.last());
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("SocialHubScreen"));
    }
};

// The moc output follows at the very end because the Q_OBJECT class is declared in this source
// file, and the generated code needs its full definition first.
KESTOVAR_TEST(HomeFeedTest)
#include "home_feed_test.moc"
