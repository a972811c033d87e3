/*
 * Exercises the controller registry that the app's shared controllers live in:
 * GetDependency::dependencies() registers them, the first find() builds one, and a disposed route
 * releases the chat controller while the others stay. Content library controllers are registered
 * by hand under a tag, so that several pages of one type can exist together. The tests share the
 * single registry instance, which is why it is emptied before and after each of them. The reload
 * test leaves the registry aside and drives a controller directly against a fake backend.
 */
#include "app/app/get_dependency.h"
#include "app/controller/allcoursesvideocontroller/allcoursescontroller.h"
#include "app/controller/allcoursesvideocontroller/categorycontroller.h"
#include "app/controller/allcoursesvideocontroller/getvideocoursescontroller.h"
#include "app/controller/allcoursesvideocontroller/subjectwisecontroller.h"
#include "app/controller/allcoursesvideocontroller/subtopiccontroller.h"
#include "app/controller/chat_controller.h"
#include "app/controller/cmscontroller.h"
#include "app/controller/content_library_controller.h"
#include "app/controller/ebook_controller.h"
#include "app/controller/freecontroller/freecontroller.h"
#include "app/controller/homecontroller/homecontroller.h"
#include "app/controller/homecontroller/searchcontroller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/test_batch_courses/all_video_package_test_batch.h"
#include "app/controller/test_batch_courses/category_test_batch.h"
#include "app/controller/test_details_controller.h"
#include "controller_fixture.h"
#include "platform/state/controller_registry.h"
#include "test_registry.h"

#include <QTest>

class BindingsTest : public QObject
{
    Q_OBJECT

private slots:
    // Without this, a controller built by an earlier test would still be in the shared instance
    // and the isBuilt checks would fail.
    void init() { ControllerRegistry::instance().reset(); }
    void cleanup() { ControllerRegistry::instance().reset(); }

    void chatIsReleasedWithItsRouteOthersAreKept()
    {
        ControllerRegistry &registry = ControllerRegistry::instance();
        GetDependency::dependencies();
        // Registering must not construct anything; both controllers come into being at the find()
        // calls below.
        QVERIFY(!registry.isBuilt<ChatController>());
        QVERIFY(!registry.isBuilt<EbookController>());

        // The route is set before the chat controller is built, so that the later routeDisposed(5)
        // reaches it.
        registry.setCurrentRoute(5);
        ChatController *chat = find<ChatController>();
        // Both fields are moved off their starting values. A kept instance would then show one
        // list entry and isLoading false, while a rebuilt one shows an empty list and isLoading
        // true.
        chat->chatList.append(ChatListModel {});
        chat->isLoading = false;
        EbookController *ebooks = find<EbookController>();
        QVERIFY(find<AllPaidTestPackageController>()->isLoading);
        QCOMPARE(find<SolutionController>()->selectedLanguage, QString("English"));

        registry.routeDisposed(5);
        QVERIFY(!registry.isBuilt<ChatController>());
        QVERIFY(registry.isBuilt<EbookController>());
        registry.setCurrentRoute(6);
        // The registration outlives the released instance, so find() builds a second controller
        // here instead of failing.
        ChatController *fresh = find<ChatController>();
        QVERIFY(fresh->chatList.isEmpty());
        QVERIFY(fresh->isLoading);
        // Compares pointers: the ebook controller is the same object as before the route went, not
        // an equal new one.
        QCOMPARE(find<EbookController>(), ebooks);
    }

    void contentLibraryPagesRegisterUnderTheirTag()
    {
        ControllerRegistry &registry = ControllerRegistry::instance();
        // No folder id means the top of the library and gives a tag ending in "root"; folder 12
        // gives one ending in "12". The two pages of "notes" therefore never share a tag.
        const QString root = ContentLibraryController::tagFor("notes", std::nullopt);
        const QString folder = ContentLibraryController::tagFor("notes", 12);
        QCOMPARE(root, QString("content-library-notes-root"));
        QCOMPARE(folder, QString("content-library-notes-12"));
        // Both entries have the same type, so the tag alone tells them apart in put(), find() and
        // remove().
        auto *top = registry.put(new ContentLibraryController, ControllerRegistry::Lifetime::Kept, root);
        auto *inner = registry.put(new ContentLibraryController, ControllerRegistry::Lifetime::Kept, folder);
        QCOMPARE(find<ContentLibraryController>(root), top);
        QCOMPARE(find<ContentLibraryController>(folder), inner);
        registry.remove<ContentLibraryController>(folder);
        QVERIFY(!registry.isRegistered<ContentLibraryController>(folder));
        QCOMPARE(find<ContentLibraryController>(root), top);
    }

    void contentLibraryReloadKeepsTheShownPage()
    {
        ControllerFixture fixture;
        // The smallest page that loads: a title with empty folder and item lists.
        Json page = Json { { "library", Json { { "title", "Notes" } } }, { "folders", Json::array() },
            { "items", Json::array() } };
        fixture.backend.onJson("GET", "/api/content-libraries/notes", ControllerFixture::envelope(200, page));
        ContentLibraryController controller;
        QVERIFY(runToEnd(controller.load("notes", std::nullopt)));
        QVERIFY(controller.pageData.has_value());
        QCOMPARE(controller.pageData->library.title, QString("Notes"));

        // Here "items" is an object where the good page has an array. The answer still comes with
        // status 200, so the load fails on reading the page, not on the request.
        Json broken = Json { { "items", Json::object() } };
        fixture.backend.onJson("GET", "/api/content-libraries/notes", ControllerFixture::envelope(200, broken));
        // The failed load still runs to its end; the error comes out in libraryMessage and not as
        // an exception.
        QVERIFY(runToEnd(controller.load("notes", std::nullopt)));
        QCOMPARE(
            controller.libraryMessage, QString("Unable to load this library. Check your connection and try again."));
        // The title is from the first load: a failed reload must not clear pageData, or the user
        // would lose the page on screen.
        QCOMPARE(controller.pageData->library.title, QString("Notes"));
        QVERIFY(!controller.isLoading);
    }

    void sharedControllersAreLazyAndStartAsTheTableSays()
    {
        ControllerRegistry &registry = ControllerRegistry::instance();
        registry.reset();
        GetDependency::dependencies();
        QVERIFY(registry.isRegistered<HomeController>());
        QVERIFY(!registry.isBuilt<HomeController>());
        QVERIFY(!registry.isBuilt<CmsController>());

        HomeController *home = registry.find<HomeController>();
        // A second find() gives back the object the first one built.
        QCOMPARE(registry.find<HomeController>(), home);
        QVERIFY(!home->isLoading);

        QVERIFY(!registry.find<CategoryController>()->isLoading);
        QVERIFY(!registry.find<CategoryTestBatchController>()->isLoading);
        QVERIFY(!registry.find<AllCourseController>()->selectedCategoryId.has_value());
        QVERIFY(!registry.find<AllVideoPackageTestBatch>()->isLoading);
        QVERIFY(!registry.find<FreeCoursesController>()->isLoading);
        QVERIFY(!registry.find<FilterController>()->isLoading);
        QVERIFY(!registry.find<GetVideoCoursesController>()->isLoading);
        // From here on come controllers that start with isLoading set, unlike the ones above, so a
        // change to one default shows up here.
        QVERIFY(registry.find<SubtopicController>()->isLoading);
        QVERIFY(registry.find<SubtopicController>()->subTopics.isEmpty());
        SubjectWiseController *lessons = registry.find<SubjectWiseController>();
        QVERIFY(lessons->isLoading && lessons->hasMore);
        QCOMPARE(lessons->currentPage, 1);
        QVERIFY(registry.find<UserController>()->isLoading);
        CmsController *cms = registry.find<CmsController>();
        QVERIFY(cms->isLoading && cms->hasMoreNotifications && !cms->screenRecordingAllowed);
        QCOMPARE(cms->page, 1);

        // Kept once built: the release of a route leaves them alone.
        registry.routeDisposed(registry.currentRoute());
        QCOMPARE(registry.find<HomeController>(), home);
        registry.reset();
    }
};

KESTOVAR_TEST(BindingsTest)
#include "bindings_test.moc"
