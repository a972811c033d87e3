/*
 * Lists the video packages of one category, reading them from a course controller found in the
 * registry. The constructor shows the fetching state and selects the category only after the first
 * paint. From then on the overridden getters answer from the controller's current fields, and
 * packages and failures are passed on only when the controller recorded them for this screen's
 * category. A refresh reloads the courses first and the favourites after them.
 */
#include "app/screen/paid_courses/category_product_list.h"

#include "app/controller/allcoursesvideocontroller/allcoursescontroller.h"
#include "app/controller/favourite_controller.h"
#include "app/context/app_engine.h"
#include "app/screen/common/phone_pages.h"
#include "platform/state/controller_registry.h"

#include <QPointer>

CategoryProductList::CategoryProductList(qint64 categoryId, const QString &categoryTitle, QWidget *parent)
    : PackageListScreen(categoryId, categoryTitle,
          { QStringLiteral("Courses"), QStringLiteral("Video courses"), QStringLiteral("Loading courses"),
              { QStringLiteral("No courses available"), QStringLiteral("Try another category or refresh this course list."),
                  KitIcon(IconName::school) },
              QStringLiteral("Video course"), false },
          parent)
    , m_controller(ControllerRegistry::instance().find<AllCourseController>())
    , m_wish(ControllerRegistry::instance().find<WishController>())
{
    // The returned task is not awaited, so construction goes on while the favourites load.
    m_wish->favListVideo();
    // Until the category is selected the controller may hold another category's packages.
    setFetching(true);
    watch();
    // The callback runs after the constructor has returned, when the screen may already be gone,
    // so it holds a guarded pointer instead of this.
    QPointer<CategoryProductList> self(this);
    afterNextPaint(this, [self] {
        if (!self)
            return;
        self->m_controller->setSelectedCategory(self->categoryId());
        self->setFetching(false);
    });
}

QCoro::Task<> CategoryProductList::forcedRefresh()
{
    // After the first co_await this screen may have been destroyed. Both controllers are therefore
    // copied to locals now, and the screen itself is reached only through self.
    QPointer<CategoryProductList> self(this);
    AllCourseController *controller = m_controller;
    WishController *wish = m_wish;
    setFetching(true);
    // Before the deferred selection has run the controller may have no category, and then this
    // screen's own id is used.
    auto fetchAllCourseListTask
        = controller->fetchAllCourseList(controller->selectedCategoryId.value_or(categoryId()), true);
    co_await std::move(fetchAllCourseListTask);
    if (self)
        self->setFetching(false);
    auto favListVideoTask = wish->favListVideo();
    co_await std::move(favListVideoTask);
}

Controller *CategoryProductList::controller() const
{
    return m_controller;
}

QList<categorymodel::VideoPackage> CategoryProductList::packages() const
{
    // Packages of another category are answered with an empty list, so they do not show under this
    // screen's title.
    return m_controller->packagesCategoryId == categoryId() ? m_controller->packages : QList<categorymodel::VideoPackage>();
}

bool CategoryProductList::controllerLoading() const
{
    return m_controller->isLoading || m_controller->isFetching;
}

std::optional<QString> CategoryProductList::loadFailure() const
{
    return m_controller->loadFailureCategoryId == categoryId() ? m_controller->loadFailure : std::nullopt;
}

void CategoryProductList::open(const categorymodel::VideoPackage &package)
{
    PhonePages::pushRoute(QStringLiteral("DetailsCourses"), detailsArguments(package));
}
