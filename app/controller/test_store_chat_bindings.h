#pragma once

// The initial binding's registrations of the test, e-book, store and support-chat controllers, one
// function per row of the binding table (the number is the row), so the binding can keep its order.
// Each registers a lazy factory; ChatController is released with the route that first looked it
// up and rebuilt at the next lookup, the others are kept once built.
namespace TestStoreChatBindings {

void allTestFreePackageController(); //  6
void testDetailsController(); //  7
void testQuestionController(); //  8
void testRankResultController(); //  9
void solutionController(); // 10
void allPaidTestPackageController(); // 12
void ebookController(); // 13
void wishController(); // 16
void paymentGatWayController(); // 19
void purchaseVideoController(); // 20
void chatController(); // 24
void faqController(); // 25

// All of the above in the table's order.
void registerAll();

} // namespace TestStoreChatBindings
