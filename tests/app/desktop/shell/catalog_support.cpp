/*
 * Builds the JSON replies that the catalogue tests feed to the fake backend, and reads back what a
 * page shows or what was sent. The row builders make single entries, the wrappers put them in the
 * shape of a given endpoint, and ok() adds the success envelope around both. routeShowcase()
 * combines these into a full set of routes for the pictures. The readers at the end look at
 * widgets or at recorded requests and change nothing.
 */
#include "catalog_support.h"

#include "fake_backend.h"
#include "test_helpers.h"

#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "platform/json/json_values.h"

#include <QWidget>

namespace CatalogFixtures {

Json ok(const Json &data)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", "Success" }, { "data", data } };
}

Json category(qint64 id, const char *title)
{
    return Json { { "id", id }, { "title", title } };
}

Json categories(const QList<QPair<qint64, QString>> &list)
{
    Json rows = Json::array();
    for (const auto &entry : list)
        rows.push_back(Json { { "id", entry.first }, { "title", entry.second.toStdString() } });
    return ok(rows);
}

Json videoRow(qint64 id, const QString &title, qint64 sequence)
{
    Json row = { { "id", id }, { "title", title.toStdString() }, { "total_assign_video", 12 }, { "total_pdf", 3 } };
    // Sequence 0 is a real value and is written; a negative one leaves the key out, which lets a
    // test send a row with no sequence at all.
    if (sequence >= 0)
        row["sequence"] = sequence;
    return row;
}

Json testRow(qint64 id, const QString &title, qint64 sequence)
{
    Json row = { { "id", id }, { "title", title.toStdString() }, { "total_assign_test", 20 } };
    if (sequence >= 0)
        row["sequence"] = sequence;
    return row;
}

Json paidVideos(const Json &rows)
{
    // The empty "category" list fills out the envelope; the packages travel under "video_package",
    // while freeVideos() uses "video_package_free". A test can send one shape to the other
    // endpoint on purpose.
    return ok(Json { { "category", Json::array() }, { "video_package", rows } });
}

Json freeVideos(const Json &rows)
{
    return ok(Json { { "video_package_free", rows } });
}

namespace {

struct Showcase {
    const char *title;
    const char *rating;
    int reviews;
    int videos;
    int tests;
    int pdfs;
    bool bought;
};

const Showcase showcase[] = {
    { "Banking Awareness Complete Course 2027", "4.6", 212, 48, 30, 12, true },
    { "Quantitative Aptitude: Arithmetic to Data Interpretation", "4.26", 98, 64, 45, 20, false },
    { "Reasoning Ability Crash Course", "0", 0, 32, 25, 0, false },
    { "English Language for Bank PO Mains", "4.1", 37, 40, 18, 8, true },
    { "Computer Knowledge", "3.9", 12, 20, 12, 4, false },
    { "General Studies Foundation with Current Affairs Capsules", "4.8", 540, 120, 60, 36, false },
};

} // namespace

void routeShowcase(FakeBackend &backend)
{
    backend.onHandler("POST", categoriesPath, [](const RecordedRequest &request) {
        const std::string kind = request.json().value("select_course_test_free_paid", std::string());
        // Both test kinds contain "test", so "paid_test_series" gives id 3 the title "SSC CGL",
        // while "paid_video_course" gives it "Bank PO". The same id thus has a different title for
        // tests and for videos.
        const bool tests = kind.find("test") != std::string::npos;
        Json rows = Json::array();
        rows.push_back(category(3, tests ? "SSC CGL" : "Bank PO"));
        rows.push_back(category(4, "Railways NTPC"));
        rows.push_back(category(5, tests ? "Bank PO" : "SSC CGL"));
        rows.push_back(category(6, "State PSC"));
        rows.push_back(category(7, "Teaching (CTET)"));
        return FakeResponse::json(ok(rows));
    });
    // Half the packages have a cover picture, the others show the fallback icon.
    QStringList covers;
    // The loop bound must match the number of colours in hues, which is indexed by i.
    for (int i = 0; i < 3; ++i) {
        const QString path = QStringLiteral("/covers/%1.png").arg(i);
        const QColor hues[] = { QColor(0x2E3B8D), QColor(0x0F7B6C), QColor(0xB4531F) };
        const QByteArray png = gradientPng(QSize(640, 360), hues[i], hues[i].lighter(170));
        backend.on("GET", path, FakeResponse::text(png, 200, "image/png"));
        covers << backend.url(path);
    }
    // The covers are captured by value, and the lambda runs four times below while the routes are
    // set up. The replies are therefore fixed lists: whichever category is asked for, the same six
    // packages come back.
    const auto rows = [covers](bool video, bool free) {
        Json list = Json::array();
        int sequence = 1;
        for (const Showcase &item : showcase) {
            // Sequence starts at 1, so the ids run from 101 to 106 in the order of the table.
            Json row = { { "id", 100 + sequence }, { "sequence", sequence }, { "title", item.title },
                { "avg_rating", item.rating }, { "total_review", item.reviews }, { "total_pdf", item.pdfs },
                { "purchase_or_not", item.bought } };
            row[video ? "total_assign_video" : "total_assign_test"] = video ? item.videos : item.tests;
            // Odd sequences get a picture: 1, 3 and 5 give 1/2, 3/2 and 5/2 in whole numbers, so
            // covers 0, 1 and 2 are used once each.
            if (sequence % 2 == 1)
                row["image"] = covers.value((sequence / 2) % 3).toStdString();
            // The free replies carry no purchase flag, so the bought column of the table matters
            // for the paid lists alone.
            if (free)
                row.erase("purchase_or_not");
            list.push_back(row);
            ++sequence;
        }
        return list;
    };
    backend.onJson("POST", paidVideoPath, paidVideos(rows(true, false)));
    backend.onJson("POST", freeVideoPath, freeVideos(rows(true, true)));
    backend.onJson("POST", paidTestPath, ok(rows(false, false)));
    backend.onJson("POST", freeTestPath, ok(rows(false, true)));
}

QStringList chipTexts(const QWidget *page)
{
    QStringList texts;
    for (const DesktopPill *pill : page->findChildren<DesktopPill *>()) {
        // isVisibleTo() asks whether the pill would show if the page did, so the result does not
        // depend on the window being on screen. Pills that were hidden but not yet deleted are
        // left out.
        if (pill->isVisibleTo(page))
            texts << (pill->selected() ? QStringLiteral("*") : QString()) + pill->text();
    }
    return texts;
}

QStringList cardTitles(const QWidget *page)
{
    QStringList titles;
    for (const ShellPage::PackageCard *card : page->findChildren<ShellPage::PackageCard *>()) {
        if (card->isVisibleTo(page))
            titles << card->accessibleName();
    }
    return titles;
}

QList<qint64> categoryIdsSent(const FakeBackend &backend, const QString &path)
{
    QList<qint64> ids;
    // A request without a readable category_id gives -1 instead of being skipped, so the list
    // keeps one entry per request and a comparison shows which request lacked it.
    for (const RecordedRequest &request : backend.requestsTo(path))
        ids << jsonInteger(request.json().value("category_id", Json())).value_or(-1);
    return ids;
}

} // namespace CatalogFixtures
