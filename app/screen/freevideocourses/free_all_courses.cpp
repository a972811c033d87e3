#include "app/screen/freevideocourses/free_all_courses.h"

#include "app/controller/allcoursesvideocontroller/categorycontroller.h"
#include "app/controller/freecontroller/freecontroller.h"
#include "app/screen/common/phone_pages.h"
#include "platform/state/controller_registry.h"

#include <QPointer>

// ---- Grid ----

FreeAllCourses::FreeAllCourses(QWidget *parent)
    : CategoryGridScreen({ QStringLiteral("Free courses"), QString(), { QStringLiteral("No Categories Found"), {}, {} } },
          parent)
    , m_controller(ControllerRegistry::instance().find<CategoryController>())
{
    start();
}

QCoro::Task<> FreeAllCourses::fetch()
{
    return m_controller->fetchCategoryData(QString::fromLatin1(kind));
}

Controller *FreeAllCourses::controller() const
{
    return m_controller;
}

QList<CategoryData> FreeAllCourses::categories() const
{
    return m_controller->categoriesKind == QString::fromLatin1(kind) ? m_controller->categories : QList<CategoryData>();
}

bool FreeAllCourses::controllerLoading() const
{
    return m_controller->isLoading;
}

std::optional<QString> FreeAllCourses::loadFailure() const
{
    return m_controller->loadFailureKind == QLatin1String(kind) ? m_controller->loadFailure : std::nullopt;
}

void FreeAllCourses::open(const CategoryData &category)
{
    PhonePages::push(new FreeCoursesDetails(category.id.value_or(0), category.title.value_or(QString())),
        QStringLiteral("FreeCoursesDetails"));
}

// ---- Package list ----

FreeCoursesDetails::FreeCoursesDetails(qint64 categoryId, const QString &categoryTitle, QWidget *parent)
    : PackageListScreen(categoryId, categoryTitle,
          { QStringLiteral("Free courses"), QStringLiteral("Free courses"), QString(),
              { QStringLiteral("No Courses Available"), {}, {} }, QStringLiteral("Free course"), true },
          parent)
    , m_controller(ControllerRegistry::instance().find<FreeCoursesController>())
{
    watch();
    forcedRefresh();
}

QCoro::Task<> FreeCoursesDetails::forcedRefresh()
{
    QPointer<FreeCoursesDetails> self(this);
    FreeCoursesController *controller = m_controller;
    setFetching(true);
    auto fetchFreeCourseListTask = controller->fetchFreeCourseList(categoryId());
    co_await std::move(fetchFreeCourseListTask);
    if (self)
        self->setFetching(false);
}

Controller *FreeCoursesDetails::controller() const
{
    return m_controller;
}

QList<categorymodel::VideoPackage> FreeCoursesDetails::packages() const
{
    return m_controller->packagesCategoryId == categoryId() ? m_controller->freePackages
                                                             : QList<categorymodel::VideoPackage>();
}

bool FreeCoursesDetails::controllerLoading() const
{
    return m_controller->isLoading;
}

std::optional<QString> FreeCoursesDetails::loadFailure() const
{
    return m_controller->loadFailureCategoryId == categoryId() ? m_controller->loadFailure : std::nullopt;
}

void FreeCoursesDetails::open(const categorymodel::VideoPackage &package)
{
    PhonePages::pushRoute(QStringLiteral("FreeDetailsCourses"), detailsArguments(package));
}
