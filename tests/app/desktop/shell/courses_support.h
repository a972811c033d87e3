#pragma once

#include "fake_backend.h"

#include "platform/json/json.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

// Purchase rows and a purchase-history endpoint that answers page by page, for the My Courses tests.
namespace CoursesFixtures {

struct Purchase {
    qint64 id = 1;
    QString type = QStringLiteral("Video Package");
    QString title = QStringLiteral("Course");
    QString image;
    std::optional<QString> expiry;
    std::optional<double> progress;
    std::optional<qint64> completed;
    std::optional<qint64> total;
    std::optional<qint64> videos;
    std::optional<qint64> pdfs;
    std::optional<qint64> tests;

    Json toJson() const;
};

// Serves /api/all-purchase-history from per-page rows; a page can be held or answer a failure.
struct PurchaseHistory {
    QHash<int, QList<Purchase>> pages;
    QSet<int> held;
    QSet<int> failing;

    void attach(FakeBackend &backend);
    // The page numbers asked for, in order.
    static QList<int> requestedPages(const FakeBackend &backend);
};

} // namespace CoursesFixtures
