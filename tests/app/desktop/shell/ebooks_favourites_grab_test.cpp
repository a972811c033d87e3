/*
 * Builds a shell over a fake backend, fills its ebook and favourites lists with sample data, and
 * saves PNG pictures of those pages at two window sizes. The test first registers the routes, then
 * opens the shell, so the answers are in place before a page asks for them. One helper makes the
 * sample lists and cover images; the other walks the shell through both pages and saves a picture
 * of each state. Without a target folder the test is skipped and writes nothing.
 */
#include "desktop_grab_scope.h"
#include "shell_fixture.h"
#include "themed_shell_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/kit/desktop_choosers.h"
#include "app/desktop/shell/desktop_shell.h"
#include "app/desktop/shell/library/desktop_favorites_page.h"
#include "app/desktop/shell/library/desktop_ebooks_page.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

namespace {

// Registers the cover images on the fake backend as a side effect and returns the three lists in
// one object, which the caller takes apart by key. It has to run before the shell opens, since the
// lists point at those images.
Json libraryData(ShellFixture &f)
{
    // Each pair is the gradient of one cover, and its position is the number in the image's path:
    // the first pair is served as cover0.png. With four pairs, cover() may be given 0 to 3.
    const QList<QPair<QColor, QColor>> colours { { QColor(0x31328F), QColor(0x8E9CFF) }, { QColor(0x12775A), QColor(0x9BE3C8) },
        { QColor(0xB5482A), QColor(0xF6C28B) }, { QColor(0x5B2A86), QColor(0xE0A8F0) } };
    for (int i = 0; i < colours.size(); ++i)
        f.backend.on("GET", QStringLiteral("/img/cover%1.png").arg(i),
            FakeResponse::text(gradientPng(QSize(320, 420), colours[i].first, colours[i].second), 200, "image/png"));
    // Gives the full address on the fake backend, so that the pictures named in the lists are
    // fetched from the routes registered just above.
    auto cover = [&](int i) { return f.backend.url(QStringLiteral("img/cover%1.png").arg(i)).toStdString(); };
    // The entries differ on purpose: 3 and 6 have no image, 3 has desc in place of short_desc, 5
    // has a long subject and no description. Entry 4 has a blank subject, so its title falls back
    // to the trimmed short_desc, "Geography Atlas Workbook".
    Json ebooks = Json::array({
        Json { { "id", 1 }, { "subject", "Indian Polity by Topic" }, { "short_desc", "Constitution, Parliament and courts" },
            { "image", cover(0) } },
        Json { { "id", 2 }, { "subject", "Economy Notes 2026" }, { "short_desc", "Budget, banking and trade explained" },
            { "image", cover(1) } },
        Json { { "id", 3 }, { "subject", "Modern History Capsule" }, { "desc", "From 1757 to independence" } },
        Json { { "id", 4 }, { "subject", "  " }, { "short_desc", "  Geography Atlas Workbook  " }, { "image", cover(2) } },
        Json { { "id", 5 }, { "subject", "Ethics Case Studies with Model Answers for Mains" }, { "image", cover(3) } },
        Json { { "id", 6 }, { "subject", "Science and Technology" }, { "short_desc", "Space, biotech and defence" } },
    });
    // Only id 1 has a purchase record, so the first ebook shows its files while the second is free
    // to serve as the locked one. The third file has no title, which makes the page name it by its
    // position.
    Json purchased = Json::array({ Json { { "id", 1 },
        { "file_list",
            Json::array({ Json { { "title", "Part 1 - The Constitution" }, { "file", "https://cdn.example/p1.pdf" } },
                Json { { "title", "Part 2 - Parliament and State Legislatures in detail" },
                    { "file", "https://cdn.example/p2.pdf" } },
                Json { { "file", "https://cdn.example/p3.pdf" } },
                Json { { "title", "Practice questions" }, { "file", "https://cdn.example/p4.pdf" } },
                Json { { "title", "Previous years' papers" }, { "file", "https://cdn.example/p5.pdf" } } }) } } });
    // Two of the five courses are marked as purchased. Number 33 has neither category nor image,
    // so the tile's fallbacks appear in the picture too.
    Json videos = Json::array({
        Json { { "id", 31 }, { "title", "UPSC Prelims Foundation 2026" }, { "category_name", "UPSC" }, { "image", cover(0) },
            { "total_assign_video", 148 }, { "purchase_or_not", true } },
        Json { { "id", 32 }, { "title", "Quantitative Aptitude Shortcuts and Practice Sets" }, { "category_name", "Banking" },
            { "image", cover(1) }, { "total_assign_video", 64 } },
        Json { { "id", 33 }, { "title", "Current Affairs Monthly" }, { "total_assign_video", 22 } },
        Json { { "id", 34 }, { "title", "Essay Writing Masterclass" }, { "category_name", "Mains" }, { "image", cover(3) },
            { "total_assign_video", 18 }, { "purchase_or_not", true } },
        Json { { "id", 35 }, { "title", "State PSC General Studies" }, { "category_name", "State PSC" },
            { "image", cover(2) }, { "total_assign_video", 96 } },
    });
    return Json { { "ebooks", ebooks }, { "purchased", purchased }, { "videos", videos } };
}

// Expects the shell to be open and the window already resized; size only goes into the file names,
// so it must match the real window.
void grabBoth(ShellFixture &f, DesktopShell *shell, const QString &folder, const QString &size)
{
    shell->_setIndex(6);
    QVERIFY(desktopLoadedForPicture(f.root.get()));
    QVERIFY(f.root->grab().save(folder + QStringLiteral("/ebooks_%1.png").arg(size)));
    // Row 1 is the ebook with id 2, which has no purchase record, so this click brings up the
    // locked panel. With fewer than two rows the picture is left out.
    if (auto *page = shell->findChild<DesktopEbooksPage *>(); page && page->rows().size() > 1) {
        page->rows()[1]->click();
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/ebooks_locked_%1.png").arg(size)));
    }
    shell->_setIndex(7);
    QVERIFY(desktopLoadedForPicture(f.root.get()));
    QVERIFY(f.root->grab().save(folder + QStringLiteral("/favourites_%1.png").arg(size)));
    if (auto *page = shell->findChild<DesktopFavoritesPage *>(); page && page->tabs()) {
        // Tab 2 holds the saved ebooks, for which the backend answers with an empty list, so this
        // picture shows the empty state.
        page->tabs()->tab(2)->click();
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/favourites_empty_%1.png").arg(size)));
    }
}

} // namespace

// Pictures of the Ebooks and Favourites pages for a look by eye: set KESTOVAR_GRAB_DIR to a folder.
class EbooksFavouritesGrabTest : public QObject
{
    Q_OBJECT
private slots:
    void grabPages()
    {
        const QString folder = grabFolder();
        // QSKIP returns from the test function, so no fixture is built when there is nowhere to
        // write.
        if (folder.isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        ThemedShellFixture f;
        f.routePriming();
        const Json data = libraryData(f);
        f.backend.onJson("*", "/api/ebook-list", envelope(200, Json { { "data", data["ebooks"] }, { "total", 6 } }));
        f.backend.onJson(
            "*", "/api/purchase-ebook-list", envelope(200, Json { { "data", data["purchased"] }, { "total", 1 } }));
        const Json videos = data["videos"];
        // The page posts to one address for its three lists and tells them apart by "type".
        // Courses and tests come as a plain array, anything else as an array nested under "data".
        // The list is captured by value, so the handler keeps its own copy.
        f.backend.onHandler("POST", QStringLiteral("/api/favourite-list"), [videos](const RecordedRequest &request) {
            const std::string type = request.json().value("type", std::string());
            if (type == "video_course")
                return FakeResponse::json(envelope(200, videos));
            if (type == "test")
                return FakeResponse::json(envelope(200, Json::array()));
            return FakeResponse::json(envelope(200, Json { { "data", Json::array() } }));
        });

        DesktopShell *shell = f.openShell();
        // Nothing has resized the window yet, so this pass relies on the fixture starting at
        // 1280x720. The second pass resizes first and writes under other names, so it overwrites
        // nothing.
        grabBoth(f, shell, folder, QStringLiteral("1280x720"));
        f.root->resize(1920, 1080);
        grabBoth(f, shell, folder, QStringLiteral("1920x1080"));
    }
};

KESTOVAR_TEST(EbooksFavouritesGrabTest)

#include "ebooks_favourites_grab_test.moc"
