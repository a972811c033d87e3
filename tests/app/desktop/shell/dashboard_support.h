#pragma once

#include "app/desktop/shell/dashboard/desktop_dashboard_page.h"
#include "app/models/home/home_model.h"
#include "app/models/purchase/purchasesmodel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class FakeBackend;

// Builders of dashboard data and a recorder of the page's callbacks.
namespace DashboardData {

PurchasesModel purchase(const QString &type, const QString &title, std::optional<qint64> done = std::nullopt,
    std::optional<qint64> total = std::nullopt, std::optional<double> progress = std::nullopt);
VideoPackageList videoPackage(qint64 id, const QString &title, bool bought = false);
TestPackageList testPackage(qint64 id, const QString &title, bool bought = false);
home_model::VideoPackage videoGroup(const QString &showCase, qint64 sequence, int packages, const QString &prefix);
TestPackage testGroup(const QString &showCase, qint64 sequence, int packages, const QString &prefix);
StudentReview review(const QString &name, const QString &text, qint64 rating, const QString &verified = QString());

// A small PNG of a solid colour with a darker band, for banners and covers.
QByteArray png(int width, int height, QRgb color);

// Serves the banner and cover pictures that fillBelievable names (drawn once per run).
void servePictures(FakeBackend &backend);
// Fills the registered controllers with a believable home feed and purchase list; banner and cover
// pictures are served by the backend.
void fillBelievable(FakeBackend &backend, const QString &studentName = QStringLiteral("Asha Raman"));

} // namespace DashboardData

// Records which callback ran, with what.
struct DashboardCalls {
    QStringList calls;
    DesktopDashboardPage::Callbacks callbacks();
};
