/*
 * Fills the process-wide ControllerRegistry with the controllers that pages share, so a page asks
 * the registry for one instead of building its own. Most entries only record a factory, and the
 * object appears when its type is first looked up. One controller is built on the spot, and one
 * lives only as long as a route. The bindings have to be in place before the first page is made,
 * because Splash looks up UserController in its constructor.
 */
#include "get_dependency.h"

#include "app/controller/allcoursesvideocontroller/allcoursescontroller.h"
#include "app/controller/allcoursesvideocontroller/categorycontroller.h"
#include "app/controller/allcoursesvideocontroller/getvideocoursescontroller.h"
#include "app/controller/allcoursesvideocontroller/subjectwisecontroller.h"
#include "app/controller/allcoursesvideocontroller/subtopiccontroller.h"
#include "app/controller/chat_controller.h"
#include "app/controller/cmscontroller.h"
#include "app/controller/ebook_controller.h"
#include "app/controller/favourite_controller.h"
#include "app/controller/freecontroller/freecontroller.h"
#include "app/controller/homecontroller/homecontroller.h"
#include "app/controller/homecontroller/searchcontroller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/paymentgatway_controller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/controller/test_attempt_controller.h"
#include "app/controller/test_batch_courses/all_video_package_test_batch.h"
#include "app/controller/test_batch_courses/category_test_batch.h"
#include "app/controller/test_details_controller.h"
#include "app/desktop/media/downloads/downloaded_courses_controller.h"
#include "platform/state/controller_registry.h"

// MyApp calls this in its constructor, after initState() and before build() pushes the Splash.
// AppThemeController is not bound here: MyApp looks it up before this call, so its binding cannot
// move into this list unless that lookup moves too.
void GetDependency::dependencies()
{
    using Lifetime = ControllerRegistry::Lifetime;
    ControllerRegistry &registry = ControllerRegistry::instance();

    // Lazily built at the first lookup and kept for the process, in this order.
    registry.lazyPut<UserController>([] { return new UserController; }, Lifetime::Kept); //  1
    // The order here is that of registration; each of these objects is built when its own first
    // lookup comes, whatever its place in the list. The factories capture nothing, so they can run
    // long after this function has returned.
    registry.lazyPut<HomeController>([] { return new HomeController; }, Lifetime::Kept); //  2
    registry.lazyPut<CategoryController>([] { return new CategoryController; }, Lifetime::Kept); //  3
    registry.lazyPut<AllCourseController>([] { return new AllCourseController; }, Lifetime::Kept); //  4
    registry.lazyPut<GetVideoCoursesController>([] { return new GetVideoCoursesController; }, Lifetime::Kept); //  5
    registry.lazyPut<AllTestFreePackageController>(
        [] { return new AllTestFreePackageController; }, Lifetime::Kept); //  6
    registry.lazyPut<TestDetailsController>([] { return new TestDetailsController; }, Lifetime::Kept); //  7
    registry.lazyPut<TestQuestionController>([] { return new TestQuestionController; }, Lifetime::Kept); //  8
    registry.lazyPut<TestRankResultController>([] { return new TestRankResultController; }, Lifetime::Kept); //  9
    registry.lazyPut<SolutionController>([] { return new SolutionController; }, Lifetime::Kept); // 10
    registry.lazyPut<CmsController>([] { return new CmsController; }, Lifetime::Kept); // 11
    registry.lazyPut<AllPaidTestPackageController>(
        [] { return new AllPaidTestPackageController; }, Lifetime::Kept); // 12
    registry.lazyPut<EbookController>([] { return new EbookController; }, Lifetime::Kept); // 13
    registry.lazyPut<FilterController>([] { return new FilterController; }, Lifetime::Kept); // 14
    registry.lazyPut<FreeCoursesController>([] { return new FreeCoursesController; }, Lifetime::Kept); // 15
    registry.lazyPut<WishController>([] { return new WishController; }, Lifetime::Kept); // 16
    registry.lazyPut<SubtopicController>([] { return new SubtopicController; }, Lifetime::Kept); // 17
    registry.lazyPut<SubjectWiseController>([] { return new SubjectWiseController; }, Lifetime::Kept); // 18
    registry.lazyPut<PaymentGatWayController>([] { return new PaymentGatWayController; }, Lifetime::Kept); // 19
    registry.lazyPut<PurchaseVideoController>([] { return new PurchaseVideoController; }, Lifetime::Kept); // 20
    registry.lazyPut<CategoryTestBatchController>([] { return new CategoryTestBatchController; }, Lifetime::Kept); // 21
    // The entry after this one is constructed at once, so its constructor can look up entries 1 to
    // 22 but not 24 and 25, which are registered later. Keep whatever it comes to need above it.
    registry.lazyPut<AllVideoPackageTestBatch>([] { return new AllVideoPackageTestBatch; }, Lifetime::Kept); // 22

    // 23: built now and kept for the whole process.
    registry.put(new DownloadedCoursesController, Lifetime::Permanent);

    // 24: released with the route that first looked it up; the next lookup builds a fresh one.
    registry.lazyPut<ChatController>([] { return new ChatController; }, Lifetime::RouteScoped); // 24
    // Back to Kept: unlike the chat controller just above, this one outlives the route that first
    // looked it up, so its state is still there at the next lookup.
    registry.lazyPut<FaqController>([] { return new FaqController; }, Lifetime::Kept); // 25
}
