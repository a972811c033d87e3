// Pictures of the e-book shop for a look by eye (KESTOVAR_GRAB_DIR), light and dark at 375 x 812: the
// category grid, the book list, book details owned and not, and the file list.

#include "phone_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/ebook_controller.h"
#include "app/screen/all_pdf_screen/ebook_file_list.h"
#include "app/screen/ebook/book_details.h"
#include "app/screen/ebook/ebook_category.h"
#include "app/theme/app_fonts.h"
#include "platform/state/controller_registry.h"

#include <QTest>

namespace {


// Feeds canned shop data to a fake backend and saves five screens as PNG files, once in light and
// once in dark, ten pictures in all. Each screen is shown in the fixture, waited on until it is
// ready for a picture, and grabbed from the root widget. Without a grab folder the test is
// skipped. The ids tie the replies together: 601 is the purchased book and 602 the favourite.
Json ok(const Json &data)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", "ok" }, { "data", data } };
}

// The total equals the rows given, so the reply promises nothing beyond this page.
Json page(const Json &rows)
{
    return ok(Json { { "data", rows }, { "total", int(rows.size()) } });
}

// Bold text, a list and a link in one description, so the details picture shows each kind of
// markup.
const char *kDescription = "<p>Every chapter of <strong>quantitative aptitude</strong> for banking exams.</p>"
                           "<ul><li>Number system</li><li>Data interpretation sets</li></ul>"
                           "<p>Read the <a href=\"https://kestovar.example/plan\">study plan</a> first.</p>";

} // namespace

class EbookGrabTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { AppFonts::load(); }

    // Runs before each test function; a skip here keeps the body of screens() from running.
    void init()
    {
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
    }

    void screens()
    {
        for (const bool dark : { false, true }) {
            ShellFixture f;
            // Declared after the fixture, so it is destroyed first, while the root widget it was
            // given still exists.
            const PhoneGrabScope phone(f.root.get(), dark);
            f.storeToken(QStringLiteral("tok-1"));
            const std::string cover = f.backend.url(QStringLiteral("/storage/cover.png")).toStdString();
            f.backend.on("GET", QStringLiteral("/storage/cover.png"),
                FakeResponse::text(gradientPng(QSize(240, 320), QColor(0xFF2E3B8D), QColor(0xFF7C3AED)), 200, "image/png"));
            f.backend.onJson("POST", "/api/category-get-ac-package",
                ok(Json::array({ Json { { "id", 1 }, { "title", "Banking Exams" } }, Json { { "id", 2 }, { "title", "SSC Exams" } },
                    Json { { "id", 3 }, { "title", "Railway Exams" } }, Json { { "id", 4 }, { "title", "Teaching Exams" } } })));
            f.backend.onJson("GET", "/api/purchase-ebook-list",
                page(Json::array({ Json { { "id", 601 }, { "short_desc", "Quantitative Aptitude Notes" } } })));
            Json books = Json::array();
            const char *titles[] = { "Quantitative Aptitude Notes", "Reasoning Ability Handbook", "Banking Awareness Capsule",
                "English Language Guide" };
            // The blank subject belongs to book 602 and makes its card fall back to the general
            // "E-book" tag.
            const char *subjects[] = { "Maths", "  ", "Banking", "English" };
            for (int i = 0; i < 4; ++i) {
                // The ids run from 601 to 604. The last book has an offer price equal to its
                // price, 399, so the list also pictures a book without a discount.
                books.push_back(Json { { "id", 601 + i }, { "short_desc", titles[i] }, { "desc", kDescription }, { "image", cover },
                    { "price", "399" }, { "offer_price", i == 3 ? "399" : "199" }, { "subject", subjects[i] } });
            }
            f.backend.onJson("POST", "/api/ebook-list", page(books));
            f.backend.onJson("POST", "/api/favourite-list", page(Json::array({ Json { { "id", 602 } } })));
            const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
            // A failed QVERIFY returns from this lambda only: the failure is recorded, but the
            // loop goes on to the next screen. A name such as ebook_list becomes
            // ebook_list_dark.png in the dark round.
            const auto grab = [&](const QString &name) {
                QVERIFY(phoneLoadedForPicture(f.root.get()));
                QVERIFY(f.root->grab().save(grabFolder() + QLatin1Char('/') + name + suffix + ".png"));
            };

            f.show(new EbookCategory, QStringLiteral("EbookCategory"));
            grab(QStringLiteral("ebook_categories"));
            f.show(new EBookList(1, QStringLiteral("Banking Exams")), QStringLiteral("EBookList"));
            grab(QStringLiteral("ebook_list"));

            BookDetails::Book book;
            book.id = 602;
            book.title = QStringLiteral("Reasoning Ability Handbook");
            book.description = QString::fromUtf8(kDescription);
            book.image = QString::fromStdString(cover);
            book.price = QStringLiteral("349");
            book.offerPrice = QStringLiteral("149");
            f.show(new BookDetails(book), QStringLiteral("BookDetails"));
            grab(QStringLiteral("ebook_details"));
            // The same struct is reused with three changes: it is owned, it has the purchased id
            // 601, and its blank description brings up the placeholder text.
            book.owned = true;
            book.id = 601;
            book.description = QStringLiteral("  ");
            f.show(new BookDetails(book), QStringLiteral("BookDetails"));
            grab(QStringLiteral("ebook_details_owned"));

            // One file of each kind: title and address, address only, and title only. The second
            // is named by its position, index 1 giving "Chapter 2"; the third cannot be opened.
            QList<FileList> files(3);
            files[0].title = QStringLiteral("Part 1: Arithmetic");
            files[0].file = QStringLiteral("https://x.example/1.pdf");
            files[1].file = QStringLiteral("https://x.example/2.pdf");
            files[2].title = QStringLiteral("Answer key (coming soon)");
            f.show(new EbookFileList(files, QStringLiteral("Quantitative Aptitude Notes"),
                       ControllerRegistry::instance().find<EbookController>()),
                QStringLiteral("EbookFileList"));
            grab(QStringLiteral("ebook_files"));
        }
    }
};

KESTOVAR_TEST(EbookGrabTest)
#include "ebook_grab_test.moc"
