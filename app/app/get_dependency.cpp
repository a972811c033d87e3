#include "get_dependency.h"

#include "app/controller/cmscontroller.h"
#include "app/controller/ebook_controller.h"
#include "app/controller/homecontroller/homecontroller.h"
#include "app/controller/purchase_video_controller.h"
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
    // PENDING  3 CategoryController
    // PENDING  4 AllCourseController
    // PENDING  5 GetVideoCoursesController
    // PENDING  6 AllTestFreePackageController
    // PENDING  7 TestDetailsController (not loading; no test details)
    // PENDING  8 TestQuestionController
    // PENDING  9 TestRankResultController (not loading; no rank result)
    // PENDING 10 SolutionController (not loading; no solution; language "English")
    registry.lazyPut<CmsController>([] { return new CmsController; }, Lifetime::Kept); // 11
    // PENDING 12 AllPaidTestPackageController (loading; empty list)
    registry.lazyPut<EbookController>([] { return new EbookController; }, Lifetime::Kept); // 13
    // PENDING 14 FilterController
    // PENDING 15 FreeCoursesController (not loading; empty list)
    // PENDING 16 WishController
    // PENDING 17 SubtopicController (loading; empty list)
    // PENDING 18 SubjectWiseController
    // PENDING 19 PaymentGatWayController
    registry.lazyPut<PurchaseVideoController>([] { return new PurchaseVideoController; }, Lifetime::Kept); // 20
    // PENDING 21 CategoryTestBatchController (built as CategoryController)
    // PENDING 22 AllVideoPackageTestBatch (built as AllCourseController)

    // 23: built now and kept for the whole process.
    registry.put(new DownloadedCoursesController, Lifetime::Permanent);

    // PENDING 24 ChatController: Lifetime::RouteScoped (released with the route that looked it up)
    // PENDING 25 FaqController (no FAQ entries)
}
