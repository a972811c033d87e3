/*
 * Supplies the paid-course side of a category grid: the texts, the data source and the page a tap
 * opens. The list, loading flag and failure are read from a registered controller at each call,
 * with no copy kept here.
 */
#include "app/screen/paid_courses/paid_courses.h"

#include "app/controller/allcoursesvideocontroller/categorycontroller.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/category_product_list.h"
#include "platform/state/controller_registry.h"

// Starts here and not in the base constructor, where these overrides would not yet be in force and
// m_controller would be unset.
PaidCourses::PaidCourses(QWidget *parent)
    : CategoryGridScreen({ QStringLiteral("Paid courses"), QStringLiteral("Loading course categories"),
                             { QStringLiteral("No categories found"),
                                 QStringLiteral("Course categories will appear here once available."),
                                 KitIcon(IconName::school) } },
          parent)
    , m_controller(ControllerRegistry::instance().find<CategoryController>())
{
    start();
}

QCoro::Task<> PaidCourses::fetch()
{
    return m_controller->fetchCategoryData(QString::fromLatin1(kind));
}

Controller *PaidCourses::controller() const
{
    return m_controller;
}

// The controller holds one list tagged with its kind; a list of another kind counts as empty.
QList<CategoryData> PaidCourses::categories() const
{
    return m_controller->categoriesKind == QString::fromLatin1(kind) ? m_controller->categories : QList<CategoryData>();
}

bool PaidCourses::controllerLoading() const
{
    return m_controller->isLoading;
}

std::optional<QString> PaidCourses::loadFailure() const
{
    return m_controller->loadFailureKind == QLatin1String(kind) ? m_controller->loadFailure : std::nullopt;
}

// A category without an id is ignored.
void PaidCourses::open(const CategoryData &category)
{
    if (!category.id)
        return;
    PhonePages::push(
        new CategoryProductList(*category.id, category.title.value_or(QString())), QStringLiteral("CategoryProductList"));
}
