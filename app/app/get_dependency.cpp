#include "get_dependency.h"

#include "app/controller/allcoursesvideocontroller/allcoursescontroller.h"
#include "app/controller/allcoursesvideocontroller/categorycontroller.h"
#include "app/controller/allcoursesvideocontroller/getvideocoursescontroller.h"
#include "app/controller/allcoursesvideocontroller/subjectwisecontroller.h"
#include "app/controller/allcoursesvideocontroller/subtopiccontroller.h"
#include "app/controller/cmscontroller.h"
#include "app/controller/ebook_controller.h"
#include "app/controller/freecontroller/freecontroller.h"
#include "app/controller/homecontroller/homecontroller.h"
#include "app/controller/homecontroller/searchcontroller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/controller/test_batch_courses/all_video_package_test_batch.h"
#include "app/controller/test_batch_courses/category_test_batch.h"
#include "app/desktop/stand_ins/neighbour_stand_ins.h"
#include "platform/state/controller_registry.h"

void GetDependency::dependencies()
{
    using Lifetime = ControllerRegistry::Lifetime;
    ControllerRegistry &registry = ControllerRegistry::instance();

    // Lazily built at the first lookup and kept for the process, in this order. Rows marked
    // PENDING register when their controller lands.
    registry.lazyPut<UserController>([] { return new UserController; }, Lifetime::Kept); //  1
    registry.lazyPut<HomeController>([] { return new HomeController; }, Lifetime::Kept); //  2
    registry.lazyPut<CategoryController>([] { return new CategoryController; }, Lifetime::Kept); //  3
    registry.lazyPut<AllCourseController>([] { return new AllCourseController; }, Lifetime::Kept); //  4
    registry.lazyPut<GetVideoCoursesController>([] { return new GetVideoCoursesController; }, Lifetime::Kept); //  5
    // PENDING  6 AllTestFreePackageController
    // PENDING  7 TestDetailsController (not loading; no test details)
    // PENDING  8 TestQuestionController
    // PENDING  9 TestRankResultController (not loading; no rank result)
    // PENDING 10 SolutionController (not loading; no solution; language "English")
    registry.lazyPut<CmsController>([] { return new CmsController; }, Lifetime::Kept); // 11
    // PENDING 12 AllPaidTestPackageController (loading; empty list)
    registry.lazyPut<EbookController>([] { return new EbookController; }, Lifetime::Kept); // 13
    registry.lazyPut<FilterController>([] { return new FilterController; }, Lifetime::Kept); // 14
    registry.lazyPut<FreeCoursesController>([] { return new FreeCoursesController; }, Lifetime::Kept); // 15
    // PENDING 16 WishController
    registry.lazyPut<SubtopicController>([] { return new SubtopicController; }, Lifetime::Kept); // 17
    registry.lazyPut<SubjectWiseController>([] { return new SubjectWiseController; }, Lifetime::Kept); // 18
    // PENDING 19 PaymentGatWayController
    registry.lazyPut<PurchaseVideoController>([] { return new PurchaseVideoController; }, Lifetime::Kept); // 20
    registry.lazyPut<CategoryTestBatchController>([] { return new CategoryTestBatchController; }, Lifetime::Kept); // 21
    registry.lazyPut<AllVideoPackageTestBatch>([] { return new AllVideoPackageTestBatch; }, Lifetime::Kept); // 22

    // 23: built now and kept for the whole process.
    registry.put(new DownloadedCoursesController, Lifetime::Permanent);

    // PENDING 24 ChatController: Lifetime::RouteScoped (released with the route that looked it up)
    // PENDING 25 FaqController (no FAQ entries)
}
