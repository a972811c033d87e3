/*
 * Supplies sample orders and a shelf of purchased e-books, and puts them in front of what the
 * fixtures already hold. addTo() is the entry that changes the fixtures; history() and shelf()
 * only build the rows it inserts. Order dates are computed from the day passed in, so the mix of
 * running, ending and expired purchases stays the same whenever the server starts. The e-book
 * orders and the shelf are tied together by id.
 */
#include "sample_purchases.h"

namespace {

// One order in compact form; history() expands it into the full row. A null pointer marks a value
// the order does not have.
struct Recent {
    // Also forms the slug, order id and payment id, so it must be unique among the rows.
    int id;
    // Sent as "test_video_id", whatever the kind of purchase.
    int packageId;
    const char *type;
    const char *title;
    const char *image;
    const char *price;
    int boughtDaysAgo;
    // Days from today to the end of validity; with `endText` set, that text is sent instead.
    int endsIn;
    // Free text in place of a date, for an end of validity that cannot be read as one.
    const char *endText;
    // Both objects are copied key by key into the top level of the row, so each kind of purchase
    // can carry its own set of fields.
    Json counts;
    Json progress;
    const char *pdf;
    const char *shortDesc;
};

// ISO form, yyyy-MM-dd.
std::string day(const QDate &date)
{
    return date.toString(Qt::ISODate).toStdString();
}

} // namespace

// Builds the rows in table order, newest purchase first. The same day gives the same result.
Json SamplePurchases::history(const QDate &today)
{
    // A typed null: both branches of the conditionals below have to be Json.
    const Json none = nullptr;
    // The ends of validity cover the edge cases: far ahead (364), tomorrow (1), today (0),
    // yesterday (-1), longer past (-5) and a text. Progress likewise runs from 0 through fractions
    // to 100, and is null for e-books. Keep these cases when changing rows.
    const Recent rows[] = {
        { 9030, 131, "Video Package", "IBPS RRB PO Crash Course", "course-ibps-rrb-po-crash-course.png", "1499", 1, 364,
            nullptr, Json { { "total_assign_video", 36 }, { "total_assign_pdf", 8 } },
            Json { { "progress", 0 }, { "completed_items", 0 }, { "total_items", 44 } }, nullptr, nullptr },
        { 9029, 611, "Ebook", "General Awareness Capsule", "ebook-general-awareness.png", "149", 2, 45, nullptr,
            Json { { "total_assign_pdf", 1 } }, Json { { "progress", nullptr } }, "ebooks/general-awareness-capsule.pdf",
            "Current affairs of the last six months in one PDF." },
        { 9028, 132, "Video Package", "SSC CHSL Foundation", "course-ssc-chsl-foundation.png", "999", 3, 1, nullptr,
            Json { { "total_assign_video", 40 }, { "total_assign_pdf", 6 } },
            Json { { "progress", 45.0 }, { "completed_items", 18 }, { "total_items", 46 } }, nullptr, nullptr },
        { 9027, 421, "Test Package", "IBPS Clerk Prelims Mocks", "tests-ibps-clerk-prelims-mocks.png", "249", 4, 12, nullptr,
            Json { { "total_assign_test", 15 } }, Json { { "progress", 20.0 }, { "completed_items", 3 }, { "total_items", 15 } },
            nullptr, nullptr },
        { 9026, 612, "Ebook", "Reasoning Puzzles Workbook", "ebook-reasoning-puzzles.png", "199", 5, 200, nullptr,
            Json { { "total_assign_pdf", 3 } }, Json { { "progress", nullptr } }, nullptr,
            "Seating, scheduling and box puzzles with solutions." },
        { 9025, 307, "Test Batch", "RRB Group D Test Batch", "batch-rrb-group-d.png", "799", 6, 30, nullptr,
            Json { { "total_assign_video", 12 } }, Json { { "progress", 100 }, { "completed_items", 12 }, { "total_items", 12 } },
            nullptr, nullptr },
        { 9024, 133, "Video Package", "Banking Awareness Weekly", "course-banking-awareness-weekly.png", "599", 20, 0, nullptr,
            Json { { "total_assign_video", 20 } }, Json { { "progress", 60.0 }, { "completed_items", 12 }, { "total_items", 20 } },
            nullptr, nullptr },
        { 9023, 422, "Test Package", "State TET Sectional Tests", "tests-state-tet-sectionals.png", "199", 40, 75,
            "31st March", Json::object(), Json { { "progress", 35.0 } }, nullptr, nullptr },
        { 9022, 613, "Ebook", "Static GK Handbook", "ebook-static-gk.png", "129", 60, -1, nullptr,
            Json { { "total_assign_pdf", 1 } }, Json { { "progress", nullptr } }, "ebooks/static-gk-handbook.pdf",
            "Rivers, dams, parks and firsts of India." },
        { 9021, 134, "Video Package", "English for Banking Exams", "course-english-for-banking.png", "899", 300, -5, nullptr,
            Json { { "total_assign_video", 30 }, { "total_assign_pdf", 4 } },
            Json { { "progress", 100 }, { "completed_items", 34 }, { "total_items", 34 } }, nullptr, nullptr },
    };
    Json list = Json::array();
    for (const Recent &r : rows) {
        const QDate bought = today.addDays(-r.boughtDaysAgo);
        Json row { { "id", r.id }, { "user_id", 1042 }, { "slug", "order-" + std::to_string(r.id) }, { "coupon_code", nullptr },
            { "total_amount", r.price }, { "amount", r.price }, { "order_id", "order_SAMPLE" + std::to_string(r.id) },
            { "paying_id", "pay_SAMPLE" + std::to_string(r.id) }, { "paying_status", "success" }, { "method", "upi" },
            { "test_video_id", r.packageId }, { "purchase_type", r.type } };
        // endsIn counts from today, not from the purchase: 1 gives tomorrow and -5 five days ago.
        // Order 9023 has a text, so its 75 is not used.
        row["expiry_date"] = r.endText ? Json(r.endText) : Json(day(today.addDays(r.endsIn)));
        row["created_at"] = day(bought) + " 10:15:00";
        row["updated_at"] = row["created_at"];
        row["start_date"] = day(bought);
        // The backend's own count of days left, absent where it could not read the date either.
        row["day_diff"] = r.endText ? none : Json(r.endsIn);
        row["title"] = r.title;
        // ${MEDIA} goes into the row literally; nothing here replaces it.
        row["image"] = std::string("${MEDIA}/images/") + r.image;
        row["description"] = std::string("<p>") + r.title + ": bought from the Kestovar store.</p>";
        // An order without a short description gets a sentence made from its title.
        row["short_desc"] = r.shortDesc ? Json(r.shortDesc) : Json(std::string("Part of your ") + r.title + ".");
        row["pdf_file"] = r.pdf ? Json(std::string("${MEDIA}/") + r.pdf) : none;
        // Copied after the fixed fields, so a key of the same name in progress or counts would
        // overwrite one of them; counts come last and would win over progress.
        for (const auto &[key, value] : r.progress.items())
            row[key] = value;
        for (const auto &[key, value] : r.counts.items())
            row[key] = value;
        // The row is moved into the list and must not be used after this.
        list.push_back(std::move(row));
    }
    return list;
}

// The ids 611, 612 and 613 are the package ids of the e-book orders in history(); change them in
// both places. The three books show different file lists: one file, two files plus an entry
// without a file, and no list at all.
Json SamplePurchases::shelf()
{
    // Makes one entry of a file list; name is the file's name below ebooks/.
    const auto file = [](const char *title, const char *name) {
        return Json { { "title", title }, { "file", std::string("${MEDIA}/ebooks/") + name } };
    };
    return Json::array({
        Json { { "id", 611 }, { "title", "General Awareness Capsule" },
            { "image", "${MEDIA}/images/ebook-general-awareness.png" },
            { "short_desc", "General Awareness Capsule" },
            { "desc", "<p>Current affairs of the last six months in one PDF.</p>" },
            { "file_list", Json::array({ file("Capsule", "general-awareness-capsule.pdf") }) } },
        Json { { "id", 612 }, { "title", "Reasoning Puzzles Workbook" },
            { "image", "${MEDIA}/images/ebook-reasoning-puzzles.png" }, { "short_desc", "Reasoning Puzzles Workbook" },
            { "desc", "<p>Seating, scheduling and box puzzles with solutions.</p>" },
            { "file_list",
                Json::array({ file("Seating Arrangement", "reasoning-seating-arrangement.pdf"),
                    file("Scheduling", "reasoning-scheduling.pdf"), Json { { "title", "Box Puzzles (coming soon)" } } }) } },
        Json { { "id", 613 }, { "title", "Static GK Handbook" }, { "image", "${MEDIA}/images/ebook-static-gk.png" },
            { "short_desc", "Static GK Handbook" }, { "desc", "<p>Rivers, dams, parks and firsts of India.</p>" } },
    });
}

// Changes the fixtures in place and keeps their existing rows behind the new ones. Call it once
// per set: a second call would insert the same rows again.
void SamplePurchases::addTo(QHash<QString, Json> &fixtures, const QDate &today)
{
    // operator[] creates a missing entry as null, which the next check turns into an array. The
    // reference must not be used once fixtures[] is called again below, as adding a key can move
    // the entries.
    Json &purchases = fixtures[QStringLiteral("purchases")];
    if (!purchases.is_array())
        purchases = Json::array();
    // Held in a variable because both iterators of the insert have to come from the same object.
    const Json recent = history(today);
    purchases.insert(purchases.begin(), recent.begin(), recent.end());

    Json &ebooks = fixtures[QStringLiteral("ebooks")];
    // Anything but an object is replaced, since value() below throws on other types.
    if (!ebooks.is_object())
        ebooks = Json::object();
    // This is a copy, or an empty array when the key is absent, so the result has to be stored
    // back at the end. An existing "purchased" must be an array for the insert to work.
    Json shelfRows = ebooks.value("purchased", Json::array());
    const Json mine = shelf();
    shelfRows.insert(shelfRows.begin(), mine.begin(), mine.end());
    ebooks["purchased"] = std::move(shelfRows);
}
