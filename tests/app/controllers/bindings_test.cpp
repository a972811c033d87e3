/*
 * Checks the table of shared controllers that GetDependency::dependencies() sets up: they are
 * registered at once, built on first use, and start with the flags their screens rely on. The
 * registry is one object for the whole process, so the test empties it before filling it and again
 * at the end.
 */
#include "app/app/get_dependency.h"
#include "app/controller/allcoursesvideocontroller/allcoursescontroller.h"
#include "app/controller/allcoursesvideocontroller/categorycontroller.h"
#include "app/controller/allcoursesvideocontroller/getvideocoursescontroller.h"
#include "app/controller/allcoursesvideocontroller/subjectwisecontroller.h"
#include "app/controller/allcoursesvideocontroller/subtopiccontroller.h"
#include "app/controller/cmscontroller.h"
#include "app/controller/freecontroller/freecontroller.h"
#include "app/controller/homecontroller/homecontroller.h"
#include "app/controller/homecontroller/searchcontroller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/test_batch_courses/all_video_package_test_batch.h"
#include "app/controller/test_batch_courses/category_test_batch.h"
#include "platform/state/controller_registry.h"
#include "test_registry.h"

#include <QTest>

class BindingsTest : public QObject
{
    Q_OBJECT
private slots:
    void sharedControllersAreLazyAndStartAsTheTableSays()
    {
        ControllerRegistry &registry = ControllerRegistry::instance();
        registry.reset();
        GetDependency::dependencies();
        QVERIFY(registry.isRegistered<HomeController>());
        // This has to be checked before the first find(), because find() builds the controller.
        QVERIFY(!registry.isBuilt<HomeController>());
        QVERIFY(!registry.isBuilt<CmsController>());

        HomeController *home = registry.find<HomeController>();
        // The second lookup must return the same object, or two screens would each work on their
        // own state.
        QCOMPARE(registry.find<HomeController>(), home);
        QVERIFY(!home->isLoading);

        QVERIFY(!registry.find<CategoryController>()->isLoading);
        QVERIFY(!registry.find<CategoryTestBatchController>()->isLoading);
        QVERIFY(!registry.find<AllCourseController>()->selectedCategoryId.has_value());
        QVERIFY(!registry.find<AllVideoPackageTestBatch>()->isLoading);
        QVERIFY(!registry.find<FreeCoursesController>()->isLoading);
        QVERIFY(!registry.find<FilterController>()->isLoading);
        QVERIFY(!registry.find<GetVideoCoursesController>()->isLoading);
        // Unlike the controllers above, this one starts as loading, so its empty list can be told
        // apart from a finished load without results.
        QVERIFY(registry.find<SubtopicController>()->isLoading);
        QVERIFY(registry.find<SubtopicController>()->subTopics.isEmpty());
        SubjectWiseController *lessons = registry.find<SubjectWiseController>();
        // Paging starts at page 1 with more expected; with hasMore false the list would look
        // complete before its first load.
        QVERIFY(lessons->isLoading && lessons->hasMore);
        QCOMPARE(lessons->currentPage, 1);
        QVERIFY(registry.find<UserController>()->isLoading);
        CmsController *cms = registry.find<CmsController>();
        // Screen recording starts as not allowed and stays so until something sets it otherwise.
        QVERIFY(cms->isLoading && cms->hasMoreNotifications && !cms->screenRecordingAllowed);
        QCOMPARE(cms->page, 1);

        // Kept once built: the release of a route leaves them alone.
        registry.routeDisposed(registry.currentRoute());
        QCOMPARE(registry.find<HomeController>(), home);
        // Drops the controllers built here, so that tests running later in the same process do not
        // find their state.
        registry.reset();
    }
};

KESTOVAR_TEST(BindingsTest)
#include "bindings_test.moc"
