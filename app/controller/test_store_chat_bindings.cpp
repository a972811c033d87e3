/*
 * Registers the controllers of the test, store and chat screens with the ControllerRegistry,
 * without building them. Each function hands over a factory and a lifetime, mostly through keep,
 * and registerAll calls them in sequence.
 */
#include "app/controller/test_store_chat_bindings.h"

#include "app/controller/chat_controller.h"
#include "app/controller/ebook_controller.h"
#include "app/controller/favourite_controller.h"
#include "app/controller/paymentgatway_controller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/controller/test_attempt_controller.h"
#include "app/controller/test_details_controller.h"
#include "platform/state/controller_registry.h"

namespace TestStoreChatBindings {

namespace {

// T needs a constructor that can be called without arguments. The object is made without a QObject
// parent, so its lifetime follows the registry's Kept setting and not a widget or route.
template <class T> void keep()
{
    ControllerRegistry::instance().lazyPut<T>([] { return new T; }, ControllerRegistry::Lifetime::Kept);
}

} // namespace

void allTestFreePackageController()
{
    keep<AllTestFreePackageController>();
}
void testDetailsController()
{
    keep<TestDetailsController>();
}
void testQuestionController()
{
    keep<TestQuestionController>();
}
void testRankResultController()
{
    keep<TestRankResultController>();
}
void solutionController()
{
    keep<SolutionController>();
}
void allPaidTestPackageController()
{
    keep<AllPaidTestPackageController>();
}
void ebookController()
{
    keep<EbookController>();
}
void wishController()
{
    keep<WishController>();
}
void paymentGatWayController()
{
    keep<PaymentGatWayController>();
}
void purchaseVideoController()
{
    keep<PurchaseVideoController>();
}

// Spelled out instead of using keep because the lifetime differs: a later visit to the chat starts
// with a new controller and no leftover state.
void chatController()
{
    ControllerRegistry::instance().lazyPut<ChatController>(
        [] { return new ChatController; }, ControllerRegistry::Lifetime::RouteScoped);
}

void faqController()
{
    keep<FaqController>();
}

// The calls follow the row numbers noted in the header, so a new row belongs at its place there
// and here.
void registerAll()
{
    allTestFreePackageController();
    testDetailsController();
    testQuestionController();
    testRankResultController();
    solutionController();
    allPaidTestPackageController();
    ebookController();
    wishController();
    paymentGatWayController();
    purchaseVideoController();
    chatController();
    faqController();
}

} // namespace TestStoreChatBindings
