/*
 * Turns sample purchases into JSON rows and answers the purchase-history endpoint with them,
 * picking the rows by the page number in the query. A test fills the pages and the failing and
 * held sets, attaches them to the fake backend, and can then read back which pages were requested.
 */
#include "courses_support.h"

#include "shell_fixture.h"

#include <QUrlQuery>

namespace CoursesFixtures {

namespace {

template <typename T> Json orNull(const std::optional<T> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

Json Purchase::toJson() const
{
    Json row = Json::object();
    // Kept apart from test_video_id: id 1 gives 9001 here and 1 there, so code that reads the
    // wrong key gets a different number.
    row["id"] = 9000 + id;
    row["test_video_id"] = id;
    row["purchase_type"] = type.toStdString();
    row["title"] = title.toStdString();
    row["image"] = image.isEmpty() ? Json(nullptr) : Json(image.toStdString());
    row["expiry_date"] = expiry ? Json(expiry->toStdString()) : Json(nullptr);
    row["progress"] = orNull(progress);
    row["completed_items"] = orNull(completed);
    row["total_items"] = orNull(total);
    row["total_assign_video"] = orNull(videos);
    row["total_assign_pdf"] = orNull(pdfs);
    row["total_assign_test"] = orNull(tests);
    return row;
}

// The handler captures this object and reads its sets at each request: it must outlive the
// handler, and later changes still count.
void PurchaseHistory::attach(FakeBackend &backend)
{
    backend.onHandler("*", QStringLiteral("/api/all-purchase-history"), [this](const RecordedRequest &request) {
        const int page = QUrlQuery(request.query).queryItemValue(QStringLiteral("page")).toInt();
        FakeResponse response;
        if (failing.contains(page)) {
            response = FakeResponse::json(envelope(500, nullptr, QStringLiteral("Server busy, try again")));
        } else {
            Json rows = Json::array();
            for (const Purchase &purchase : pages.value(page))
                rows.push_back(purchase.toJson());
            // The total stays 40 however few rows a page has; an unfilled page answers with an
            // empty list.
            response = FakeResponse::json(envelope(200, Json { { "data", rows }, { "total", 40 } }));
        }
        response.hold = held.contains(page);
        return response;
    });
}

QList<int> PurchaseHistory::requestedPages(const FakeBackend &backend)
{
    QList<int> pages;
    for (const RecordedRequest &request : backend.requestsTo(QStringLiteral("/api/all-purchase-history")))
        pages << QUrlQuery(request.query).queryItemValue(QStringLiteral("page")).toInt();
    return pages;
}

} // namespace CoursesFixtures
