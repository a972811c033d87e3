// The account kit's list rows and cards: match highlighting, dashes, count tabs, validity chips,
// cards and their taps, and pictures of every component in both themes.

#include "fake_backend.h"
#include "learn_kit_grab_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/screen/profile/account_list_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/lms_theme.h"
#include "app/widget/kit/image_loader.h"
#include "app/widget/kit/label.h"

#include <QGraphicsOpacityEffect>
#include <QNetworkAccessManager>
#include <QTest>

// Checks the account kit's list widgets one at a time: first their static rules for spans, dashes,
// badges, colours and sizes, then real widgets that are built, tapped and searched for their texts
// and child widgets. The last three tests build groups of widgets and hand them to KitGrab to be
// pictured in both themes. The tests share a fake backend that serves one cover image and a
// network manager lent to the global image loader, set before the first test and taken back after
// the last. The light theme is made active again before each test.
class AccountListKitTest : public QObject
{
    Q_OBJECT
private:
    // Both members live as long as the test object. The loader is global and outlives them, so its
    // pointer to the manager has to be cleared before they go.
    FakeBackend m_backend;
    QNetworkAccessManager m_network;

    // The full address of the cover on the fake backend, so that images load without any outside
    // network.
    QString cover() const { return m_backend.url(QStringLiteral("/cover.png")); }

private slots:
    void initTestCase()
    {
        KitGrab::prepare();
        // The cover is drawn in code as a gradient, so the tests need no image file. It is wider
        // than tall, 320 by 200.
        m_backend.on("GET", "/cover.png",
            FakeResponse::text(
                gradientPng(QSize(320, 200), QColor(0xF2, 0x9B, 0x4B), QColor(0xB8, 0x3B, 0x5E)), 200, "image/png"));
        KitImageLoader::instance().setNetworkAccessManager(&m_network);
    }
    // Without this the global loader would keep a pointer to a manager that is destroyed with this
    // object, and a later test that loads an image would use it.
    void cleanupTestCase() { KitImageLoader::instance().setNetworkAccessManager(nullptr); }
    // Qt Test calls this before every test function and every data row, so a test that switches to
    // the dark theme does not affect the next one.
    void init() { LmsTheme::setActive(LmsTheme::light()); }

    // Spans as "text" plain and "[text]" highlighted.
    void highlight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("spans");
        // The matches start at 0 and 18. The spans keep the capital T of the text although the
        // query is in lower case, so lower-casing serves the search only.
        QTest::newRow("two matches, case ignored")
            << "Tamil Nadu Police Tamil"
            << "tam" << QStringList { "[Tam]", "il Nadu Police ", "[Tam]", "il" };
        // The query is trimmed before use and nothing is left of it, so the whole text comes back
        // as a single plain span.
        QTest::newRow("query of blanks") << "Tamil"
                                         << "   " << QStringList { "Tamil" };
        // Without a query the text is returned as one span even when it is empty. With a query, an
        // empty text gives no spans at all, as the "empty text" row shows.
        QTest::newRow("empty query, empty text") << ""
                                                 << "" << QStringList { "" };
        QTest::newRow("no match") << "Banking"
                                  << "police" << QStringList { "Banking" };
        QTest::newRow("empty text") << ""
                                    << "tam" << QStringList {};
        // The search goes on after the end of a match: the first takes positions 0 and 1, and the
        // single letter left at 2 is too short for another.
        QTest::newRow("no overlap") << "aaa"
                                    << "aa" << QStringList { "[aa]", "a" };
        // The query becomes "p 4". Its inner blank has to match as well, so the first Group is
        // split after "Grou" and the "p 2" of the second one is left alone.
        QTest::newRow("ends trimmed, inner blank kept") << "Group 4 and Group 2"
                                                        << " p 4 " << QStringList { "Grou", "[p 4]", " and Group 2" };
        QTest::newRow("whole text") << "SSC"
                                    << "ssc" << QStringList { "[SSC]" };
        // Lower-casing turns each İ into two characters, so x moves from position 2 to 4, beyond
        // the three characters of the original. Positions found in the lower-cased text do not fit
        // the original here, and the expected result is the whole text without a highlight.
        QTest::newRow("lower-casing grows the text") << "İİx"
                                                     << "x" << QStringList { "İİx" };
    }
    void highlight()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(QStringList, spans);
        const QList<HighlightSpan> result = highlightSpans(nullptr, text, query, 14);
        QStringList shown;
        for (const HighlightSpan &span : result) {
            // A valid background is the only mark of a match. Weight, size and line height are the
            // same for plain and highlighted spans, which the checks below hold for every span.
            shown << (span.background.isValid() ? QStringLiteral("[%1]").arg(span.text) : span.text);
            QCOMPARE(span.style.weight, 700);
            QCOMPARE(span.style.size, 14.0);
            QCOMPARE(span.style.height, 1.3);
        }
        QCOMPARE(shown, spans);
        // Whatever the letters, the spans stay within the text and cover it in order.
        QString joined;
        for (const HighlightSpan &span : result)
            joined += span.text;
        QVERIFY(text.startsWith(joined));
    }

    // Query "a" on "ab" makes the first span the match, so its background is the highlight colour.
    // The second check switches the active theme and expects a different colour from the same
    // call, so the colour has to be read at call time.
    void highlightColours()
    {
        QCOMPARE(highlightSpans(nullptr, "ab", "a", 14).first().background.rgba(), QRgb(0xFFFEF3C7));
        LmsTheme::setActive(LmsTheme::dark());
        QCOMPARE(highlightSpans(nullptr, "ab", "a", 14).first().background.rgba(), QRgb(0xFF713F12));
    }

    // A dash is 4 wide and the next one starts 7 after the last, which leaves gaps of 3. The last
    // dash is cut at the width: for 10 the second would run from 7 to 11 and ends at 10, and for
    // 15 the third starts at 14 and is only 1 long. A width of 0 gives no dashes.
    void dashes()
    {
        using Dashes = QList<std::pair<qreal, qreal>>;
        QCOMPARE(DashedDivider::dashes(10), (Dashes { { 0, 4 }, { 7, 10 } }));
        QCOMPARE(DashedDivider::dashes(4), (Dashes { { 0, 4 } }));
        QCOMPARE(DashedDivider::dashes(15), (Dashes { { 0, 4 }, { 7, 11 }, { 14, 15 } }));
        QCOMPARE(DashedDivider::dashes(0), Dashes {});
    }

    // Badges only for counts above 0 within the list; a tap reports its tab, the selected one too.
    void countTabs()
    {
        const QList<int> counts { 3, 0, 12 };
        QCOMPARE(CountTabs::badgeShown(counts, 0), true);
        QCOMPARE(CountTabs::badgeShown(counts, 1), false);
        QCOMPARE(CountTabs::badgeShown(counts, 2), true);
        // The list may be shorter than the row of tabs: index 2 has no count in a list of one, so
        // it gets no badge. A negative index is answered the same way.
        QCOMPARE(CountTabs::badgeShown({ 4 }, 2), false);
        QCOMPARE(CountTabs::badgeShown(counts, -1), false);
        QList<int> reported;
        CountTabs tabs({ "Courses", "Tests", "E-books" }, counts, 1, [&reported](int i) { reported << i; });
        // The tab rectangles depend on the width, so the bar gets a phone-like width and is shown
        // before its tabs are clicked.
        tabs.resize(375, tabs.height());
        tabs.show();
        // Tab 1 is selected from the start and is clicked twice, so both of those clicks test that
        // the selected tab reports as well.
        for (int i : { 1, 1, 2, 0 })
            QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(i).center().toPoint());
        QCOMPARE(reported, QList<int>({ 1, 1, 2, 0 }));
        // The bar holds the selection the screen gives it.
        QCOMPARE(tabs.selectedIndex(), 1);
        tabs.setSelectedIndex(7);
        QCOMPARE(tabs.selectedIndex(), 7);
    }

    void daysChip()
    {
        // On the dark theme the expired chip has white ink on a see-through red. Colour and
        // opacity are checked apart, with the opacity rounded to whole percent because QColor does
        // not store 0.2 exactly. The light theme's warn chip has an opaque fill instead.
        const DaysChip::Look expiredDark = DaysChip::look(DaysKind::expired, true);
        QCOMPARE(expiredDark.icon.name(), IconName::eventBusy);
        QCOMPARE(expiredDark.ink, QColor(Qt::white));
        QCOMPARE(expiredDark.fill.rgb(), QColor::fromRgba(0xFFDC2626).rgb());
        QCOMPARE(qRound(expiredDark.fill.alphaF() * 100), 20);
        const DaysChip::Look warn = DaysChip::look(DaysKind::warn, false);
        QCOMPARE(warn.icon.name(), IconName::event);
        QCOMPARE(warn.fill.rgba(), QRgb(0xFFFEF3C7));
        QCOMPARE(warn.ink.rgba(), QRgb(0xFF92400E));
        QCOMPARE(DaysChip::look(DaysKind::ok, false).ink.rgba(), QRgb(0xFF16A34A));
    }

    void purchaseCard()
    {
        PurchaseCard::Inputs in;
        in.title = QStringLiteral("Group 4 course");
        in.progressLabel = QStringLiteral("0%");
        // No ctaColor was set, so this is the colour the button falls back to.
        QCOMPARE(PurchaseCard::ctaColorOf(in).rgba(), QRgb(0xFF2E3B8D));
        in.progress = 0;
        // At 0 the label is muted, at 0.4 it takes the primary text colour, and a progressColor
        // given by the caller wins over both. Progress is optional, so 0 is a value of its own and
        // differs from leaving it unset.
        QCOMPARE(PurchaseCard::progressLabelColor(in), AppColor::textMutedColor());
        in.progress = 0.4;
        QCOMPARE(PurchaseCard::progressLabelColor(in), AppColor::textPrimaryColor());
        in.progressColor = QColor::fromRgba(0xFF16A34A);
        QCOMPARE(PurchaseCard::progressLabelColor(in).rgba(), QRgb(0xFF16A34A));
        // A book gets an upright cover, 84 by 112. Anything else gets one 110 wide in a 3:2 shape,
        // whose height of 73.33 has no exact value and is therefore compared in tenths, as 733.
        QCOMPARE(PurchaseCard::coverSize(true), QSizeF(84, 112));
        QCOMPARE(PurchaseCard::coverSize(false).width(), 110.0);
        QCOMPARE(qRound(PurchaseCard::coverSize(false).height() * 10), 733);

        // More than full on purpose: the bar has to limit 1.7 to 1.0.
        in.progress = 1.7;
        in.dimmed = true;
        in.kindTag = learnTag(QStringLiteral("Course"), QColor::fromRgba(0xFFEEF2FF), QColor::fromRgba(0xFF2E3B8D));
        PurchaseCard card(in);
        QCOMPARE(card.property("title").toString(), in.title);
        auto *bar = card.findChild<LearnBar *>();
        QVERIFY(bar);
        QCOMPARE(bar->value(), 1.0);
        // Dimming is an opacity effect on the card itself, so it covers everything on it. A card
        // that is not dimmed must have no effect at all, which the plain card checks further down.
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(card.graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->opacity(), 0.75);
        // An unset progress leaves the bar out altogether; it is not drawn as an empty one.
        in.progress.reset();
        in.dimmed = false;
        // The tag is a widget and was handed to the first card. A widget can sit in only one
        // parent, so it must not be given to the second card too.
        in.kindTag = nullptr;
        PurchaseCard plain(in);
        QVERIFY(!plain.findChild<LearnBar *>());
        QVERIFY(!plain.graphicsEffect());
    }

    void notificationTile()
    {
        NotificationTile::Inputs in;
        in.icon = IconName::campaign;
        in.tone = QColor::fromRgba(0xFF2E3B8D);
        in.tint = QColor::fromRgba(0xFFEEF2FF);
        in.title = QStringLiteral("New batch");
        // A URL made only of blanks counts as no image, so no banner space is kept for it.
        in.imageUrl = QStringLiteral("   ");
        in.unread = true;
        NotificationTile blank(in);
        QVERIFY(!blank.hasBanner());
        QVERIFY(visibleTexts(&blank).contains(QStringLiteral("unread")));
        QCOMPARE(blank.property("title").toString(), in.title);
        in.imageUrl = cover();
        in.unread = false;
        in.linkLabel = QStringLiteral("Open");
        NotificationTile banner(in);
        // Checked straight after construction, before the image can have loaded: the URL alone
        // decides whether there is a banner.
        QVERIFY(banner.hasBanner());
        QVERIFY(!visibleTexts(&banner).contains(QStringLiteral("unread")));
        QVERIFY(visibleTexts(&banner).contains(QStringLiteral("Open")));
    }

    // The heart reports taps and leaves the favourite to the screen.
    void heartAndFileRow()
    {
        int taps = 0;
        // The heart starts as favourite and still is one after the tap, since only the callback
        // runs. Its tooltip names what a tap would do in the current state, so a filled heart
        // offers removal.
        HeartButton heart(true, [&taps] { ++taps; });
        heart.show();
        QTest::mouseClick(&heart, Qt::LeftButton);
        QCOMPARE(taps, 1);
        QVERIFY(heart.favourite());
        QCOMPARE(heart.toolTip(), QStringLiteral("Remove from favourites"));

        // With an empty detail text and no trailing widget, the name has to be the only text
        // shown, so no empty label may count as visible.
        FileRow bare(new FileKind(IconName::description, QColor::fromRgba(0xFFB91C1C), QColor::fromRgba(0xFFFEE2E2)),
            QStringLiteral("Syllabus.pdf"), QString(), nullptr, [&taps] { ++taps; });
        QCOMPARE(visibleTexts(&bare), QStringList({ "Syllabus.pdf" }));
        bare.resize(351, 70);
        bare.show();
        QTest::mouseClick(&bare, Qt::LeftButton, {}, QPoint(150, 30));
        // The counter is shared with the heart above, so 2 means one tap from each. The click
        // lands on the row's own area, away from its edges.
        QCOMPARE(taps, 2);
    }

    // ---- Pictures ----

    void grabTabsAndPurchases()
    {
        // The lambda builds new widgets on every call. Colours that are read while building, such
        // as those from AppColor, are therefore those of the theme active at that moment. It
        // captures this only for cover().
        KitGrab::grabBothThemes(QStringLiteral("account_purchases"), [this] {
            QList<QWidget *> parts;
            parts << new CountTabs({ "Courses", "Tests", "E-books" }, { 3, 0, 12 }, 0, [](int) {});
            // One count for three tabs, with the last tab selected: by the badge rule only the
            // first tab shows a number.
            parts << new CountTabs({ "Courses", "Tests", "E-books" }, { 3 }, 2, [](int) {});
            parts << LearnParts::row({ new DaysChip(QStringLiteral("12 days left"), DaysKind::warn),
                                         new DaysChip(QStringLiteral("Valid till 31 Dec 2026"), DaysKind::ok),
                                         new DaysChip(QStringLiteral("Expired"), DaysKind::expired) },
                6);
            parts << new ResumeStrip(
                cover(), QStringLiteral("Group 4 complete course"), 0.35, [] {},
                QStringLiteral("Continue where you left off"));
            PurchaseCard::Inputs in;
            in.imageUrl = cover();
            in.kindTag = learnTag(QStringLiteral("Course"), QColor::fromRgba(0xFFEEF2FF), QColor::fromRgba(0xFF2E3B8D));
            in.validity = new DaysChip(QStringLiteral("45 days left"), DaysKind::ok);
            in.title = QStringLiteral("TNPSC Group 4 complete recorded course");
            in.progress = 0.42;
            in.progressLabel = QStringLiteral("42%");
            in.note = QStringLiteral("Last watched: Fundamental rights");
            in.ctaLabel = QStringLiteral("Continue learning");
            in.onTap = [] {};
            parts << new PurchaseCard(in);
            // The opposite of the card above in most respects: no cover address, the upright book
            // shape, dimmed, progress of exactly 0 and a button colour of its own.
            PurchaseCard::Inputs book;
            book.kindTag
                = learnTag(QStringLiteral("E-book"), QColor::fromRgba(0xFFFEF3C7), QColor::fromRgba(0xFFB45309));
            book.validity = new DaysChip(QStringLiteral("Expired"), DaysKind::expired);
            book.title = QStringLiteral("Tamil grammar handbook");
            book.book = true;
            book.dimmed = true;
            book.progress = 0;
            book.progressLabel = QStringLiteral("Not started");
            book.ctaLabel = QStringLiteral("Renew");
            book.ctaColor = QColor::fromRgba(0xFFDC2626);
            book.onTap = [] {};
            parts << new PurchaseCard(book);
            return parts;
        });
    }

    void grabNotificationsAndSearch()
    {
        KitGrab::grabBothThemes(QStringLiteral("account_notifications"), [this] {
            QList<QWidget *> parts;
            NotificationTile::Inputs in;
            in.icon = IconName::campaign;
            in.tone = QColor::fromRgba(0xFF2E3B8D);
            in.tint = QColor::fromRgba(0xFFEEF2FF);
            in.title = QStringLiteral("New batch for Group 2 starts on Monday");
            // The body is a finished label made by the caller, so these Inputs serve one tile
            // only. The plain ones below hold no widget and can be used again.
            in.body = new KitLabel(QStringLiteral("Enrol before Sunday to get the early price."),
                homeFont(500, AppColor::textSecondaryColor(), 12.5));
            in.linkLabel = QStringLiteral("View batch");
            in.time = QStringLiteral("2 hours ago");
            in.unread = true;
            in.imageUrl = cover();
            in.onTap = [] {};
            parts << new NotificationTile(in);
            NotificationTile::Inputs plain;
            plain.icon = IconName::checkCircle;
            plain.tone = QColor::fromRgba(0xFF16A34A);
            plain.tint = QColor::fromRgba(0xFFDCFCE7);
            plain.title = QStringLiteral("Your test result is ready");
            plain.time = QStringLiteral("Yesterday");
            plain.unread = true;
            parts << new NotificationTile(plain);
            // The same Inputs again, now read and with another title, to put an unread and a read
            // tile directly under each other.
            plain.unread = false;
            plain.title = QStringLiteral("Payment received");
            parts << new NotificationTile(plain);
            // The query occurs twice in this title, at the start and in the second "Tamil", so the
            // picture shows more than one match in a long text. The row after it has no cover, no
            // query and no detail label.
            parts << new SearchResultRow(cover(), QStringLiteral("Tamil Nadu Police Tamil eligibility test course"),
                QStringLiteral("tam"),
                new KitLabel(
                    QStringLiteral("Video course · ₹1,499"), homeFont(500, AppColor::textMutedColor(), 12)),
                [] {});
            parts << new SearchResultRow(QString(), QStringLiteral("Banking aptitude"), QString(), nullptr, [] {});
            return parts;
        });
    }

    void grabBooksAndFiles()
    {
        KitGrab::grabBothThemes(QStringLiteral("account_books"), [this] {
            QList<QWidget *> parts;
            BookCard::Inputs in;
            in.imageUrl = cover();
            in.tag = learnTag(QStringLiteral("E-book"), QColor::fromRgba(0xFFFEF3C7), QColor::fromRgba(0xFFB45309));
            in.title = QStringLiteral("Indian polity at a glance, 2026 edition");
            in.ratingText = QStringLiteral("4.5");
            in.reviewCount = 12;
            in.chips = { learnChip(IconName::description, QStringLiteral("240 pages"), QColor::fromRgba(0xFFFEE2E2),
                QColor::fromRgba(0xFFB91C1C)) };
            in.footer = new LearnPriceLine(QStringLiteral("499"), QStringLiteral("299"), true, false);
            in.coverOverlay = new HeartButton(true, [] {});
            in.onTap = [] {};
            parts << new BookCard(in);
            // Only tag, title, heart and price are set. The picture shows how the card closes up
            // without cover, rating and chips, and with the heart in its other state.
            BookCard::Inputs bare;
            bare.tag = learnTag(QStringLiteral("E-book"), QColor::fromRgba(0xFFFEF3C7), QColor::fromRgba(0xFFB45309));
            bare.title = QStringLiteral("Aptitude shortcuts");
            bare.coverOverlay = new HeartButton(false, [] {});
            // A price of 0 with no second price, against the pair of prices on the card above.
            bare.footer = new LearnPriceLine(QStringLiteral("0"), QString(), true, false);
            parts << new BookCard(bare);
            parts << new FileRow(
                new FileKind(IconName::description, QColor::fromRgba(0xFFB91C1C), QColor::fromRgba(0xFFFEE2E2)),
                QStringLiteral("Unit 1 notes.pdf"), QStringLiteral("2.4 MB · PDF"),
                new LearnMiniButton(IconName::download, QString(), Qt::transparent, AppColor::textSecondaryColor(),
                    AppColor::borderColor(), 32, [] {}),
                [] {});
            // This row has neither detail text nor trailing button, so both heights of the row
            // appear in the same picture.
            parts << new FileRow(
                new FileKind(IconName::image, QColor::fromRgba(0xFF0369A1), QColor::fromRgba(0xFFE0F2FE)),
                QStringLiteral("diagram.png"), QString(), nullptr, [] {});
            parts << new DashedDivider;
            return parts;
        });
    }
};

// As the class with its private slots is declared in this .cpp, the .moc include has to stay below
// it; without that, Qt Test's slot table for the class would be missing at link time.
KESTOVAR_TEST(AccountListKitTest)
#include "account_list_kit_test.moc"
