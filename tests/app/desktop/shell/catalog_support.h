#pragma once

#include "platform/json/json.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class FakeBackend;
class QWidget;

// Catalogue replies for the fake backend and small readers of what a catalogue page shows.
namespace CatalogFixtures {

inline const QString categoriesPath = QStringLiteral("/api/category-get-ac-package");
inline const QString paidVideoPath = QStringLiteral("/api/all-video-package");
inline const QString freeVideoPath = QStringLiteral("/api/all-free-video-package");
inline const QString paidTestPath = QStringLiteral("/api/all-paid-test-series-package");
inline const QString freeTestPath = QStringLiteral("/api/all-free-test-series-package");

Json ok(const Json &data);
Json category(qint64 id, const char *title);
Json categories(const QList<QPair<qint64, QString>> &list);
// A video row with an id, title and sequence (a sequence below 0 leaves it out).
Json videoRow(qint64 id, const QString &title, qint64 sequence = -1);
Json testRow(qint64 id, const QString &title, qint64 sequence = -1);
// The paid and free video replies wrap their rows in an object.
Json paidVideos(const Json &rows);
Json freeVideos(const Json &rows);

// Believable data for the pictures: categories, and 6 packages of each kind per category.
void routeShowcase(FakeBackend &backend);

// The texts of the chips, the selected one marked with "*".
QStringList chipTexts(const QWidget *page);
// The titles of the cards shown, in order.
QStringList cardTitles(const QWidget *page);
// category_id of every request to a path, in order.
QList<qint64> categoryIdsSent(const FakeBackend &backend, const QString &path);

} // namespace CatalogFixtures
