// Pictures of My Purchase (each tab) and My books for a look by eye (KESTOVAR_GRAB_DIR), light and
// dark at 375 x 812.

#include "phone_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/ebook/my_purchases_ebook.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/purchases_course_list/purchases_course.h"
#include "app/theme/app_fonts.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"

#include <QTest>

namespace {


// The rows go one level deeper than this "data", inside an object that also holds the total.
Json ok(const Json &data)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", "ok" }, { "data", data } };
}

// Returned as std::string because the dates go straight into Json values.
std::string day(int fromToday)
{
    return Clock::instance().now().toLocalTime().date().addDays(fromToday).toString(Qt::ISODate).toStdString();
}

// One list feeds all three tabs: four video packages, a test package and a test batch, and three
// e-books.
Json history(const std::string &image)
{
    const auto purchase = [&](int id, const char *type, const char *title, Json extra) {
        Json row { { "id", id }, { "test_video_id", id }, { "purchase_type", type }, { "title", title }, { "image", image } };
        // The extra fields are written last, so they would replace a basic field of the same name.
        for (const auto &[key, value] : extra.items())
            row[key] = value;
        return row;
    };
    // The rows vary what a card can show: an end date far off, tomorrow, past or not readable as a
    // date, and progress from 0 of 40 through 27 of 64 to 30 of 30. Only one e-book has a
    // pdf_file.
    return Json::array({
        purchase(1, "Video Package", "SBI PO Complete Course",
            { { "expiry_date", day(200) }, { "total_assign_video", 64 }, { "total_assign_pdf", 18 }, { "completed_items", 27 } }),
        purchase(2, "Video Package", "SSC CHSL Foundation",
            { { "expiry_date", day(1) }, { "total_assign_video", 40 }, { "completed_items", 0 } }),
        purchase(3, "Video Package", "English for Banking Exams",
            { { "expiry_date", day(-5) }, { "total_assign_video", 30 }, { "total_assign_pdf", 4 }, { "completed_items", 30 } }),
        purchase(4, "Video Package", "Quant Shortcuts for Banking",
            { { "expiry_date", "31st March" }, { "total_assign_video", 54 }, { "completed_items", 54 } }),
        purchase(5, "Test Package", "IBPS Clerk Prelims Mocks",
            { { "expiry_date", day(12) }, { "total_assign_test", 15 }, { "completed_items", 3 } }),
        purchase(6, "Test Batch", "RRB Group D Test Batch",
            { { "expiry_date", day(30) }, { "total_assign_video", 12 }, { "completed_items", 12 } }),
        purchase(7, "Ebook", "General Awareness Capsule",
            { { "expiry_date", day(45) }, { "pdf_file", "https://x.example/capsule.pdf" }, { "total_assign_pdf", 1 },
                { "short_desc", "Current affairs of the last six months in one PDF." } }),
        purchase(8, "Ebook", "Reasoning Puzzles Workbook",
            { { "expiry_date", day(200) }, { "total_assign_pdf", 3 },
                { "short_desc", "Seating, scheduling and box puzzles with solutions." } }),
        purchase(9, "Ebook", "Static GK Handbook", { { "expiry_date", day(-1) }, { "short_desc", "Rivers, dams and parks." } }),
    });
}

Json shelf(const std::string &image)
{
    // Makes n files titled from "Chapter 1" up, so files(3) ends with "Chapter 3".
    const auto files = [](int n) {
        Json list = Json::array();
        for (int i = 0; i < n; ++i)
            list.push_back(Json { { "title", "Chapter " + std::to_string(i + 1) }, { "file", "https://x.example/c.pdf" } });
        return list;
    };
    // One file, three files, and a last book with neither cover nor files, to see how a bare card
    // looks.
    return Json::array({
        Json { { "id", 7 }, { "image", image }, { "short_desc", "General Awareness Capsule" }, { "file_list", files(1) } },
        Json { { "id", 8 }, { "image", image }, { "short_desc", "Reasoning Puzzles Workbook" }, { "file_list", files(3) } },
        Json { { "id", 9 }, { "short_desc", "Static GK Handbook" } },
    });
}

} // namespace

class PurchasesGrabTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        AppFonts::load();
    }

    // QTest calls this before each test function, and a skip here keeps that function from
    // running. Without a folder for the pictures there is nothing to do.
    void init()
    {
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
    }

    void screens()
    {
        // Each theme gets a new fixture. The phone scope is made after it and so ends before it,
        // while the root it was given still exists.
        for (const bool dark : { false, true }) {
            ShellFixture f;
            const PhoneGrabScope phone(f.root.get(), dark);
            f.storeToken(QStringLiteral("tok-1"));
            // The cover is drawn here and served by the fake backend, so the pictures need no
            // network.
            f.backend.on("GET", QStringLiteral("/cover.png"),
                FakeResponse { 200, gradientPng(QSize(220, 146), QColor(0x3B82F6), QColor(0x17235F)), "image/png" });
            const std::string image = f.backend.url(QStringLiteral("/cover.png")).toStdString();
            const Json rows = history(image);
            f.backend.onHandler("GET", QStringLiteral("/api/all-purchase-history"), [rows](const RecordedRequest &r) {
                // Four courses are fewer than the eight the Courses tab wants, so a second page is
                // asked for; its empty answer ends the loading.
                const bool first = r.query.contains(QStringLiteral("page=1"));
                return FakeResponse::json(ok(Json { { "data", first ? rows : Json::array() }, { "total", 9 } }));
            });
            f.backend.onJson("GET", QStringLiteral("/api/purchase-ebook-list"), ok(Json { { "data", shelf(image) }, { "total", 3 } }));
            // Keeps the dark pictures from overwriting the light ones in the same folder.
            const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
            // The wait lets covers load and the layout settle before the picture is taken. A
            // failed QVERIFY leaves only this lambda, so the test is marked as failed but goes on
            // to the next picture.
            const auto grab = [&](const QString &name) {
                QTest::qWait(500);
                QVERIFY(f.root->grab().save(grabFolder() + QLatin1Char('/') + name + suffix + ".png"));
            };

            auto *screen = new PurchasesCourse(true);
            f.show(screen, QStringLiteral("PurchasesCourse"));
            grab(QStringLiteral("purchases_courses"));
            // No card may widen the list past the screen (a long end date wraps instead).
            QCOMPARE(screen->list()->content()->width(), screen->list()->viewport()->width());
            screen->selectTab(1);
            grab(QStringLiteral("purchases_tests"));
            screen->selectTab(2);
            grab(QStringLiteral("purchases_ebooks"));
            // Back on the tab that has courses, so the empty result comes from the filter and the
            // search; no title contains "zzz".
            screen->selectTab(0);
            screen->setStatusFilter(3);
            screen->setSearch(QStringLiteral("zzz"));
            grab(QStringLiteral("purchases_nothing_matches"));

            f.show(new MyPurchasesEbook, QStringLiteral("MyPurchasesEbook"));
            grab(QStringLiteral("my_books"));
        }
    }
};

// The moc output included below belongs to the Q_OBJECT class above and must come after it.
KESTOVAR_TEST(PurchasesGrabTest)
#include "purchases_grab_test.moc"
