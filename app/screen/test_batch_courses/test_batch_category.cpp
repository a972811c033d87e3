/*
 * Two screens of the test batch catalogue: a grid of categories, and the list of batches in the
 * category that was opened. Both are thin adapters that hand the base screens the data and state
 * of a controller found in the registry. The batch controller keeps the results of one category at
 * a time, so the list screen compares category ids before it shows packages or a failure.
 */
#include "app/screen/test_batch_courses/test_batch_category.h"

#include "app/context/app_engine.h"
#include "app/controller/favourite_controller.h"
#include "app/controller/test_batch_courses/all_video_package_test_batch.h"
#include "app/controller/test_batch_courses/category_test_batch.h"
#include "app/screen/common/phone_pages.h"
#include "platform/state/controller_registry.h"

#include <QPointer>

// ---- Grid ----

TestBatchCategory::TestBatchCategory(QWidget *parent)
    : CategoryGridScreen({ QStringLiteral("Test batches"), QStringLiteral("Loading batch categories"),
                             { QStringLiteral("No categories found"),
                                 QStringLiteral("Batch categories will appear here once available."),
                                 KitIcon(IconName::inventory) } },
          parent)
    , m_controller(ControllerRegistry::instance().find<CategoryTestBatchController>())
{
    // Comes after m_controller is set, since the overrides below all read through it.
    start();
}

QCoro::Task<> TestBatchCategory::fetch()
{
    // Not a coroutine itself: the controller's task is handed on for the caller to await.
    return m_controller->fetchCategoryData();
}

Controller *TestBatchCategory::controller() const
{
    return m_controller;
}

QList<CategoryData> TestBatchCategory::categories() const
{
    return m_controller->categories;
}

bool TestBatchCategory::controllerLoading() const
{
    return m_controller->isLoading;
}

std::optional<QString> TestBatchCategory::loadFailure() const
{
    return m_controller->loadFailure;
}

void TestBatchCategory::open(const CategoryData &category)
{
    // Without an id there is nothing to list, so the tap does nothing. A missing title still opens
    // the list, with an empty one.
    if (!category.id)
        return;
    PhonePages::push(new CategoryProductTestBatch(*category.id, category.title.value_or(QString())),
        QStringLiteral("CategoryProductTestBatch"));
}

// ---- Package list ----

CategoryProductTestBatch::CategoryProductTestBatch(qint64 categoryId, const QString &categoryTitle, QWidget *parent)
    : PackageListScreen(categoryId, categoryTitle,
          { QStringLiteral("Test batches"), QStringLiteral("Test batches"), QStringLiteral("Loading test batches"),
              { QStringLiteral("No batches available"), QStringLiteral("Try another category or refresh this batch list."),
                  KitIcon(IconName::inventory) },
              QStringLiteral("Test batch"), false },
          parent)
    , m_controller(ControllerRegistry::instance().find<AllVideoPackageTestBatch>())
{
    ControllerRegistry::instance().find<WishController>()->favListVideo();
    // Until the category is selected the controller may hold another category's batches.
    setFetching(true);
    watch();
    QPointer<CategoryProductTestBatch> self(this);
    // Selecting the category is put off until after the first paint, so the page can appear first.
    // The screen may be gone by then, hence the QPointer.
    afterNextPaint(this, [self] {
        if (!self)
            return;
        // The selection comes before the fetching flag is cleared; the other way round, the list
        // could briefly count as loaded while the controller still held another category.
        self->m_controller->setSelectedCategory(self->categoryId());
        self->setFetching(false);
    });
}

QCoro::Task<> CategoryProductTestBatch::forcedRefresh()
{
    QPointer<CategoryProductTestBatch> self(this);
    AllVideoPackageTestBatch *controller = m_controller;
    setFetching(true);
    // Reloads the category selected in the controller, or this screen's own when none is selected.
    auto fetchAllCourseListTask
        = controller->fetchAllCourseList(controller->selectedCategoryId.value_or(categoryId()), true);
    co_await std::move(fetchAllCourseListTask);
    // The screen can be destroyed during the wait, so its members are touched only after this
    // test.
    if (self)
        self->setFetching(false);
}

Controller *CategoryProductTestBatch::controller() const
{
    return m_controller;
}

QList<categorymodel::VideoPackage> CategoryProductTestBatch::packages() const
{
    // If the controller holds category 7 and this screen shows category 5, the result is an empty
    // list rather than the wrong batches.
    return m_controller->packagesCategoryId == categoryId() ? m_controller->packages : QList<categorymodel::VideoPackage>();
}

bool CategoryProductTestBatch::controllerLoading() const
{
    return m_controller->isLoading || m_controller->isFetching;
}

std::optional<QString> CategoryProductTestBatch::loadFailure() const
{
    // A failure counts only for the category it happened in; another category's failure reads as
    // none.
    return m_controller->loadFailureCategoryId == categoryId() ? m_controller->loadFailure : std::nullopt;
}

void CategoryProductTestBatch::open(const categorymodel::VideoPackage &package)
{
    PhonePages::pushRoute(QStringLiteral("DetailsTestBatch"), detailsArguments(package));
}
