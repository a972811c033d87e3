// The phone home, search and notification list as pictures (<build>/gallery/phone_home_*.png),
// light and dark, with pictures served by the fake backend.

#include "home_support.h"

#include "app/controller/app_theme_controller.h"
#include "app/screen/home/home_effects.h"
#include "app/screen/common/home_icons.h"
#include "app/screen/home/home_popup.h"
#include "app/screen/home/home_screen.h"
#include "app/screen/home/home_slider.h"
#include "app/screen/notification/notification_page.h"
#include "app/screen/search/search_page.h"
#include "app/theme/lms_theme.h"
#include "platform/state/controller_registry.h"
#include "test_registry.h"

#include <QDir>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Waits for the page to settle, renders root with its child widgets and writes the picture as
// phone_home_<name>.png. A page that does not settle in time only logs a warning: the picture is
// still taken and the test goes on. No picture is compared with a stored one, so failures come
// from the callers' own checks.
QImage save(QWidget *root, const QString &name)
{
    if (!waitUntilShown(root))
        qWarning().noquote() << "the picture" << name << "was taken before the page settled";
    const QImage image = root->grab().toImage();
    // mkpath also creates missing parent folders and succeeds when the folder is already there, so
    // each picture can call it without caring which test ran first.
    QDir().mkpath(QStringLiteral(KESTOVAR_GALLERY_DIR));
    image.save(QDir(QStringLiteral(KESTOVAR_GALLERY_DIR)).filePath(QStringLiteral("phone_home_%1.png").arg(name)));
    return image;
}

// Registers the three image routes that feed(), row() and the notification list point at. The
// paths here start with a slash while the callers pass "img/..." to backend.url(), so a renamed
// picture has to change in both places. Call it before the page that loads the pictures is opened.
void servePictures(FakeBackend &backend)
{
    backend.on("GET", QStringLiteral("/img/banner.png"),
        FakeResponse::text(gradientPng(QSize(1200, 480), QColor(0x2E, 0x3B, 0x8D), QColor(0xFA, 0xCD, 0x12)), 200, "image/png"));
    backend.on("GET", QStringLiteral("/img/cover.png"),
        FakeResponse::text(gradientPng(QSize(300, 200), QColor(0x02, 0x84, 0xC7), QColor(0xED, 0xE9, 0xFE)), 200, "image/png"));
    backend.on("GET", QStringLiteral("/img/popup.png"),
        FakeResponse::text(gradientPng(QSize(400, 500), QColor(0xE1, 0x1D, 0x48), QColor(0xFE, 0xF3, 0xC7)), 200, "image/png"));
}

// Builds one package entry in the shape shared by the video, test and search lists. Prices are
// strings, so a caller can pass a grouped number such as "2,499" unchanged. Counts and rating are
// the same for every row; only id, title, prices and ownership vary.
Json row(FakeBackend &backend, qint64 id, const char *title, const char *price, const char *offer, bool owned)
{
    // The image address comes from this backend, so a row must be built with the backend of the
    // fixture that will show it.
    return Json { { "id", id }, { "title", title }, { "image", backend.url(QStringLiteral("img/cover.png")).toStdString() },
        { "price", price }, { "offer_price", offer }, { "show_price", 1 }, { "total_assign_video", 48 }, { "total_pdf", 12 },
        { "total_assign_test", 20 }, { "avg_rating", "4.6" }, { "total_review", 143 }, { "purchase_or_not", owned } };
}

// Builds the home payload with every section filled. With popup false, home_popup is still present
// but is an empty object, so the key itself never goes missing.
Json feed(FakeBackend &backend, bool popup)
{
    const std::string banner = backend.url(QStringLiteral("img/banner.png")).toStdString();
    Json categories = Json::array();
    const char *titles[] = { "Banking Exams", "SSC Exams", "Railway Exams", "Teaching Exams", "E Books", "Community",
        "Buy Books" };
    // The bound must match the number of titles. Ids start at 1: i = 0 gives id 1 "Banking Exams"
    // and i = 6 gives id 7 "Buy Books".
    for (int i = 0; i < 7; ++i)
        categories.push_back(Json { { "id", i + 1 }, { "title", titles[i] } });
    // The entries are uneven on purpose of coverage: only the first of three banners carries a
    // link, the announcement holds an HTML entity, and the second review has an empty name and no
    // text, label or course.
    return Json { { "banner", Json::array({ Json { { "image", banner }, { "link_type", "video_course" }, { "link_id", 1 } },
                                  Json { { "image", banner } }, Json { { "image", banner } } }) },
        { "home_page_category", categories },
        { "announcement", Json { { "name", "The SBI PO 2026 live batch starts on 5 January &amp; doubt sessions run on Saturdays." } } },
        { "home_popup",
            popup ? Json { { "image", backend.url(QStringLiteral("img/popup.png")).toStdString() }, { "link_type", "test_series" } }
                  : Json::object() },
        { "video_package",
            Json::array({ Json { { "show_case", "Popular courses" }, { "sequence", 1 },
                { "video_package",
                    Json::array({ row(backend, 1, "SBI PO Complete Course", "4999", "2999", true),
                        row(backend, 2, "IBPS PO Mains Advanced with Mock Tests", "4499", "2799", false) }) } } }) },
        { "test_package",
            Json::array({ Json { { "show_case", "Mock test series" }, { "sequence", 2 },
                { "test_package", Json::array({ row(backend, 3, "SSC CGL Mocks", "999", "499", false) }) } } }) },
        { "student_reviews",
            Json::array({ Json { { "student_name", "Rohan Mehta" }, { "rating", 5 }, { "review", "The quant shortcuts alone were worth it." },
                              { "verified_label", "Verified learner" }, { "course_title", "SBI PO Complete Course" } },
                Json { { "student_name", "" }, { "rating", 4 } } }) } };
}

// Sets the theme in two places, the root widget and the theme controller, from the same flag so
// that they agree. The fixture must exist first, and each gallery block calls this before it
// creates its page.
void theme(PhoneShellFixture &f, bool dark)
{
    LmsTheme::applyTo(f.root.get(), dark ? LmsTheme::dark() : LmsTheme::light());
    finishOrThrow(ControllerRegistry::instance().find<AppThemeController>()->setDarkMode(dark));
}

} // namespace

// Drives the real pages against the fake backend and saves a picture at each stage. The checks
// cover whether a page reaches the expected state, such as an open dialog or a visible text; how
// the pictures look is left to the person viewing them.
class HomeGalleryTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots, so the fonts are registered before any text
    // is drawn.
    void initTestCase()
    {
        const QDir dir(QStringLiteral(KESTOVAR_TEST_FONT_DIR));
        for (const QString &file : dir.entryList({ QStringLiteral("*.ttf") }, QDir::Files))
            QFontDatabase::addApplicationFont(dir.filePath(file));
    }

    // The painted glyphs, large, beside the kit icons they sit with.
    void glyphs()
    {
        // One row of five 104 pixel cells, 520 by 104 in all. A sixth icon needs a wider sheet, a
        // longer array and a higher loop bound.
        QImage sheet(5 * 104, 104, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it is filled before anything is painted on it.
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        const KitIcon icons[] = { homeGlyph(HomeGlyph::history), homeGlyph(HomeGlyph::searchOff),
            homeGlyph(HomeGlyph::localOffer), homeGlyph(HomeGlyph::notificationsActive), KitIcon(IconName::notifications) };
        // Each icon is drawn at size 96 in its 104 pixel cell. The last one, i = 4, starts at x =
        // 416 and its cell ends at 520, the edge of the sheet.
        for (int i = 0; i < 5; ++i)
            icons[i].paint(painter, QRectF(i * 104, 0, 104, 104), 96, QColor(0x2E, 0x3B, 0x8D));
        // Ends painting before the sheet is saved, so that the image is no longer in use by the
        // painter.
        painter.end();
        QDir().mkpath(QStringLiteral(KESTOVAR_GALLERY_DIR));
        QVERIFY(sheet.save(QDir(QStringLiteral(KESTOVAR_GALLERY_DIR)).filePath(QStringLiteral("phone_home_glyphs.png"))));
    }

    // Qt Test pairs this with gallery() by name and runs gallery() once per row, first light and
    // then dark.
    void gallery_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Each block has its own fixture, destroyed at the closing brace, so routes, preferences and
    // pages do not carry over to the next. A failed check returns from the function, which skips
    // the remaining pictures of that theme, but the other theme's row still runs.
    void gallery()
    {
        QFETCH(bool, dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        {
            PhoneShellFixture f;
            theme(f, dark);
            servePictures(f.backend);
            f.answerProfile(QStringLiteral("Asha Verma"), QStringLiteral("9876543210"), QString());
            // The route must be in place before openShell(), as the home asks for its feed once it
            // is open.
            f.backend.onJson("*", "/api/home-page", envelope(200, feed(f.backend, true)));
            Dashborad *shell = f.openShell();
            QTRY_VERIFY(f.nav->isDialogOpen());
            save(f.root.get(), QStringLiteral("popup") + suffix);
            {
                // Part way in: faded and a little small.
                auto *popup = f.root->findChild<HomePopupDialog *>();
                QVERIFY(popup);
                // Holds the pop-up at a fixed point, half opaque and at 96 percent size, so the
                // picture does not depend on animation timing. setGraphicsEffect takes ownership
                // of the effect and deletes one set earlier.
                auto *effect = new HomeScaleFadeEffect;
                effect->setOpacity(0.5);
                effect->setScale(0.96);
                popup->setGraphicsEffect(effect);
                save(f.root.get(), QStringLiteral("popup_entering") + suffix);
            }
            f.nav->back();
            QTRY_VERIFY(shownChild(shell, QStringLiteral("homeCategoryGrid")));
            // The sections below the fold join in the following turns.
            QTRY_VERIFY(shownChild(shell, QStringLiteral("homeReviews")));
            save(f.root.get(), QStringLiteral("feed") + suffix);
            clickWidget(shownChild(shell, QStringLiteral("homeNoticeStrip")));
            QTRY_VERIFY(f.nav->isDialogOpen());
            save(f.root.get(), QStringLiteral("notice") + suffix);

            f.nav->back();
            QTRY_VERIFY(!f.nav->isDialogOpen());
            auto *list = shownChild(shell, QStringLiteral("homeFeed"));
            QVERIFY(list);
            // The cast is unchecked: the widget named homeFeed has to remain a scroll area.
            static_cast<QAbstractScrollArea *>(list)->verticalScrollBar()->setValue(600);
            save(f.root.get(), QStringLiteral("feed_lower") + suffix);
            // A scroll bar limits its value to its maximum, so a number beyond the end of the feed
            // lands on the last position.
            static_cast<QAbstractScrollArea *>(list)->verticalScrollBar()->setValue(5000);
            save(f.root.get(), QStringLiteral("feed_end") + suffix);
            if (auto *reviews = shell->findChild<HomeReviewCarousel *>()) {
                // Position 0.5 lies halfway between the first review and the second, which shows
                // both cards in passing.
                reviews->pager()->setPosition(0.5);
                save(f.root.get(), QStringLiteral("reviews_between") + suffix);
            }
            // The window is widened and the event loop given time to handle it before the new home
            // is created, so that home is built at the wide size.
            f.root->resize(1280, 800);
            QTest::qWait(100);
            // From here on shell refers to the replaced home, so the lookups below start from the
            // root instead.
            f.nav->replaceAll(new Dashborad, QStringLiteral("Dashborad"), Navigator::Transition::None);
            // A new home shows the pop-up again.
            QTRY_VERIFY(f.nav->isDialogOpen());
            f.nav->back();
            QTRY_VERIFY(shownChild(f.root.get(), QStringLiteral("homeWideRow")));
            QTRY_VERIFY(shownChild(f.root.get(), QStringLiteral("homeReviews")));
            save(f.root.get(), QStringLiteral("wide") + suffix);
        }
        {
            PhoneShellFixture f;
            theme(f, dark);
            // A successful reply with no sections at all, which has to lead to the "No data found"
            // text rather than a blank page.
            f.backend.onJson("*", "/api/home-page", envelope(200, Json::object()));
            auto *home = new HomeScreen;
            f.show(home, QStringLiteral("HomeScreen"));
            QTRY_VERIFY(findByText(home, QStringLiteral("No data found")));
            save(f.root.get(), QStringLiteral("empty") + suffix);
        }
        {
            PhoneShellFixture f;
            theme(f, dark);
            servePictures(f.backend);
            // The history is stored before the page is created, so the first picture can show
            // recent searches while the field is still empty.
            f.prefs->setStringList(QStringLiteral("search_history"),
                { QStringLiteral("SBI PO"), QStringLiteral("ssc cgl"), QStringLiteral("CTET") });
            // Answers by the search text: exactly "zzz" gives two empty lists, and any other text,
            // or none, gives hits. The partial words sent while typing, such as "S" or "SS",
            // therefore get the same answer as "SSC". The lambda holds f by reference and belongs
            // to a route of f's own backend.
            f.backend.onHandler("POST", QStringLiteral("/api/test-series-list-filter"), [&f](const RecordedRequest &r) {
                const bool none = r.json().value("search", std::string()) == "zzz";
                Json reply = envelope(200, none ? Json::array() : Json::array({ row(f.backend, 3, "SSC CGL Mocks", "999", "499", false) }));
                // The courses sit beside the envelope's payload at the top level of the reply,
                // while the test series are the payload itself.
                reply["video_course"] = none ? Json::array()
                                             : Json::array({ row(f.backend, 1, "SSC CGL Tier 1 Masterclass", "3999", "2,499", false),
                                                   row(f.backend, 2, "SSC GD Complete", "0", "0", true) });
                return FakeResponse::json(reply);
            });
            auto *page = new SearchPage;
            f.show(page, QStringLiteral("SearchPage"));
            save(f.root.get(), QStringLiteral("search_recent") + suffix);
            page->field()->setFocus();
            QTest::keyClicks(page->field(), QStringLiteral("SSC"));
            QTRY_VERIFY(findByText(page, QStringLiteral("Video courses")));
            save(f.root.get(), QStringLiteral("search_results") + suffix);
            // Without clearing, the typed text would become "SSCzzz", which the handler answers
            // with hits, and the empty state would not appear.
            page->field()->clear();
            QTest::keyClicks(page->field(), QStringLiteral("zzz"));
            QTRY_VERIFY(findByText(page, QStringLiteral("No results found")));
            save(f.root.get(), QStringLiteral("search_none") + suffix);
        }
        {
            PhoneShellFixture f;
            theme(f, dark);
            servePictures(f.backend);
            const std::string banner = f.backend.url(QStringLiteral("img/banner.png")).toStdString();
            // Four entries with different gaps: markup in the descriptions, no title on id 3, and
            // a date on id 4 that cannot be parsed. Only id 2 carries is_read. The null
            // next_page_url marks this as the only page.
            f.backend.onJson("GET", QStringLiteral("/api/notification-get"),
                envelope(200,
                    Json { { "data",
                               Json::array({ Json { { "id", 1 }, { "title", "SBI PO Mock Test 12 is live" },
                                                 { "short_desc", "Attempt it before <b>Sunday</b> to get your rank." },
                                                 { "date_time", "2026-01-05 08:10:00" }, { "action_type", "test_series" },
                                                 { "image", banner } },
                                   Json { { "id", 2 }, { "title", "The academy replied" },
                                       { "short_desc", "<p style=\"color:red\">Your cut-off question has an answer.</p>" },
                                       { "date_time", "2026-01-04 18:00:00" }, { "action_type", "chat" }, { "is_read", true } },
                                   Json { { "id", 3 }, { "short_desc", "Update for faster lessons." },
                                       { "date_time", "2026-01-02 10:00:00" }, { "action_type", "app_update" } },
                                   Json { { "id", 4 }, { "title", "Holiday notice" }, { "short_desc", "Closed on 25 December." },
                                       { "date_time", "soon" }, { "action_type", "announcement" } } }) },
                        { "next_page_url", nullptr } }));
            auto *page = new NotificationPage;
            f.show(page, QStringLiteral("NotificationPage"));
            // Four entries less the one marked read gives 3, so an entry without is_read counts as
            // unread. Changing the list above changes this text.
            QTRY_VERIFY(findByText(page, QStringLiteral("3 unread")));
            save(f.root.get(), QStringLiteral("notifications") + suffix);
        }
    }
};

// The moc include has to stay below, because a Q_OBJECT class defined in a source file needs its
// generated code compiled in that same file.
KESTOVAR_TEST(HomeGalleryTest)
#include "home_gallery_test.moc"
