#pragma once

#include "app/models/allfreetestmodel/alltestmodel.h"
#include "app/models/home/home_model.h"
#include "app/models/paidcourses/categorymodel.h"
#include "app/models/paidtestmodel/paidalltestmodel.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <stdexcept>

// The catalogue lists of the Video Courses, Zudevu Tests and Results pages: exam categories and the
// packages of one category, Paid or Free. Every call asks the backend afresh; nothing is kept.
namespace DesktopCatalog {

enum class DesktopCatalogMode { paid, free };

// One exam category as the catalogue pages show it.
class DesktopCatalogCategory
{
public:
    DesktopCatalogCategory(qint64 id, const QString &name)
        : m_id(id)
        , m_name(name)
    {
    }
    qint64 id() const { return m_id; }
    QString name() const { return m_name; }

private:
    qint64 m_id;
    QString m_name;
};

// A catalogue list could not be loaded; what() is the text the student sees.
class DesktopCatalogError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Categories of a kind ("paid_video_course", "free_test_series", ...): ids above 0, by name.
QCoro::Task<QList<DesktopCatalogCategory>> fetchDesktopCategories(QString kind);
// The video packages of a category: ids above 0, by sequence (packages without one last).
QCoro::Task<QList<VideoPackageList>> fetchDesktopVideoPackages(DesktopCatalogMode mode, DesktopCatalogCategory category);
// The test-series packages of a category, filtered and sorted as the video packages.
QCoro::Task<QList<TestPackageList>> fetchDesktopTestPackages(DesktopCatalogMode mode, DesktopCatalogCategory category);

// Row builders: a catalogue row as the card record the home feed uses too. Free packages always
// count as on the student's account.
VideoPackageList desktopVideoPackageFromCatalog(
    const categorymodel::VideoPackage &row, const QString &categoryName, bool free);
TestPackageList desktopPaidTestPackageFromCatalog(const AllPaidTestData &row, const QString &categoryName);
TestPackageList desktopFreeTestPackageFromCatalog(const AllTestData &row, const QString &categoryName);

// The text of a failure as the pages show it (without a leading "Exception: ").
QString failureText(const std::exception &error);

} // namespace DesktopCatalog
