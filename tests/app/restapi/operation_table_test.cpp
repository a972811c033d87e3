/*
 * Checks what ApiServices calls put on the wire: method, path with query, headers and body bytes.
 * The _data slots fill a table through addColumns and row, storing the calls unstarted; Qt Test
 * then runs the matching slot once per row, and that slot hands over to checkRow. There a fresh
 * fixture is signed in, the path gets a canned reply, the call runs and the recorded request is
 * compared with the row. Rows that come in pairs show what a zero, blank or absent argument does
 * to the request.
 */
#include "test_registry.h"

#include "api_services_support.h"
#include "app/restapi/api_services.h"
#include "test_helpers.h"

#include <QTest>

#include <functional>

// One catalogue call, run to its end.
using Call = std::function<QCoro::Task<int>()>;
// QTest::addColumn and QFETCH keep a cell by its meta type, so std::function has to be made known
// to Qt before it can be a column.
Q_DECLARE_METATYPE(Call)

// The task is made before it is awaited: GCC 12 mishandles temporaries inside co_await expressions.
#define CALL(expr)                                                                                                     \
    Call([]() -> QCoro::Task<int> {                                                                                    \
        auto pending = (expr);                                                                                         \
        co_await std::move(pending);                                                                                   \
        co_return 0;                                                                                                   \
    })

namespace {

// Header sets as the backend receives them (the transport adds Accept and X-Requested-With).
const QString kTokenJson = QStringLiteral("accept: application/json | authorization: Bearer tok-1 | "
                                          "content-type: application/json; charset=utf-8 | "
                                          "x-requested-with: XMLHttpRequest");
// Differs from kTokenJson only in the content type, which has no charset. Rows with an empty body
// expect this form, even for POST; a "{}" body already counts as JSON and expects the charset.
const QString kTokenNoBody = QStringLiteral("accept: application/json | authorization: Bearer tok-1 | "
                                            "content-type: application/json | x-requested-with: XMLHttpRequest");
// Copies kTokenNoBody while the globals are being initialised, so it has to stay below it.
const QString kTokenGet = kTokenNoBody;
// Without an Authorization entry. checkRow signs in before every row, so these rows also show that
// the token is held back although a session exists.
const QString kPublicJson = QStringLiteral("accept: application/json | content-type: application/json; charset=utf-8 | "
                                           "x-requested-with: XMLHttpRequest");
const QString kPublicGet = QStringLiteral("accept: application/json | content-type: application/json | "
                                          "x-requested-with: XMLHttpRequest");

// Has to run before the first row of a _data slot. The column names are the ones checkRow fetches,
// and their order and types must match what row() streams in.
void addColumns()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("headers");
    QTest::addColumn<QByteArray>("body");
}

// Only stores the call; no request goes out until checkRow invokes it. A new column needs a value
// here, in the same position as in addColumns.
void row(const char *name, Call call, const QByteArray &method, const QString &target, const QString &headers,
    const QByteArray &body)
{
    QTest::newRow(name) << call << method << target << headers << body;
}

// Runs the row's call against the fake and checks the one request it sent.
void checkRow()
{
    QFETCH(Call, call);
    QFETCH(QByteArray, method);
    QFETCH(QString, target);
    QFETCH(QString, headers);
    QFETCH(QByteArray, body);

    // Built anew for each row, so the request count below covers this row alone.
    ServicesFixture fixture;
    fixture.signIn();
    // The reply is registered by path alone: "/api/notification-get?page=2" gives
    // "/api/notification-get", and a target without '?' stays whole.
    const QString path = target.section(QLatin1Char('?'), 0, 0);
    // The method is left open as "*", so that a call using the wrong one is reported by the
    // comparison of methods below.
    fixture.backend.onJson("*", path,
        Json { { "status", true }, { "status_code", 200 }, { "data", Json::object() }, { "message", "ok" } });
    // Only the end of the task is checked, since CALL drops the operation's own result. A failing
    // check returns from checkRow only, so the slots do nothing after calling it.
    QVERIFY(runTask(call()).has_value());

    const QList<RecordedRequest> requests = fixture.apiRequests();
    // Has to come before first(), which needs a non-empty list. It also fails a call that sends a
    // second request.
    QCOMPARE(requests.size(), 1);
    const RecordedRequest &request = requests.first();
    QCOMPARE(request.method, method);
    // Puts path and query back together, adding '?' only when there is a query. A target written
    // without '?' therefore also demands that no query was sent.
    QCOMPARE(request.path + (request.query.isEmpty() ? QString() : QLatin1Char('?') + request.query), target);
    // Compared as one text, so the order of the entries in the constants matters: they are listed
    // alphabetically by header name.
    QCOMPARE(headerText(request), headers);
    // Compares bytes, not parsed JSON: key order, spacing and the difference between 4 and "4" all
    // count.
    QCOMPARE(request.body, body);
}

} // namespace

// Qt Test pairs the slots by name: a slot called x takes its rows from x_data, so the two must be
// renamed together.
class OperationTableTest : public QObject
{
    Q_OBJECT
private slots:
    void accountOperations_data()
    {
        addColumns();
        // The same login function fills "email" here and "mobile" in the next row, depending on
        // what the identifier looks like. The space inside the password is kept.
        row("login by e-mail", CALL(ApiServices::login("a@b.in", "p w")), "POST", "/api/login", kPublicJson,
            R"({"email":"a@b.in","password":"p w"})");
        row("login by mobile", CALL(ApiServices::login("9876543210", "pw")), "POST", "/api/login", kPublicJson,
            R"({"mobile":"9876543210","password":"pw"})");
        // The code travels as text; as a number 0042 would lose its leading zeros.
        row("otpVerify", CALL(ApiServices::otpVerify("98", "0042")), "POST", "/api/otp-verify", kPublicJson,
            R"({"mobile":"98","otp":"0042"})");
        row("mobileOtpSend", CALL(ApiServices::mobileOtpSend("98")), "POST", "/api/otp-resend", kPublicJson,
            R"({"mobile":"98"})");
        // Shares its path with mobileOtpSend; only "type":"forgot" tells the two requests apart.
        row("passwordReset", CALL(ApiServices::passwordReset("98")), "POST", "/api/otp-resend", kPublicJson,
            R"({"mobile":"98","type":"forgot"})");
        row("registerApi", CALL(ApiServices::registerApi("Asha", "a@b.in", "98", "pw")), "POST", "/api/register",
            kPublicJson, R"({"name":"Asha","email":"a@b.in","mobile":"98","password":"pw"})");
        // Unlike the login and registration rows above, this one needs the token.
        row("passwordSet", CALL(ApiServices::passwordSet("new")), "POST", "/api/password-set", kTokenJson,
            R"({"password":"new"})");
        // A POST with no body at all, not "{}", hence the header set without a charset.
        row("getProfile", CALL(ApiServices::getProfile()), "POST", "/api/profile-get", kTokenNoBody, "");
        row("sendEmailVerification", CALL(ApiServices::sendEmailVerification("a@b.in")), "POST",
            "/api/email-verification-send", kTokenJson, R"({"email":"a@b.in"})");
        row("lookupPincode backend", CALL(ApiServices::lookupPincode("600040")), "POST", "/api/pincode-lookup",
            kTokenJson, R"({"pin_code":"600040"})");
        row("getAppSetting", CALL(ApiServices::getAppSetting()), "GET", "/api/comman-setting-get", kTokenGet, "");
        // A GET that goes out without the token, while getAppSetting just above sends it.
        row("splashScreen", CALL(ApiServices::splashScreen()), "GET", "/api/splash-screen-get", kPublicGet, "");
        // The page name becomes the last path segment as it stands.
        row("getCmsPage", CALL(ApiServices::getCmsPage("privacy-policy")), "GET", "/api/privacy-policy", kTokenGet, "");
        row("getNotification", CALL(ApiServices::getNotification(2)), "GET", "/api/notification-get?page=2", kTokenGet,
            "");
        row("markNotificationOpen", CALL(ApiServices::markNotificationOpen(5)), "POST", "/api/notification-open",
            kTokenJson, R"({"notification_id":5})");
        // Has nothing to say but still sends an empty JSON object, so the content type carries the
        // charset, unlike getProfile.
        row("markAllNotificationsRead", CALL(ApiServices::markAllNotificationsRead()), "POST",
            "/api/notification-mark-all-read", kTokenJson, "{}");
        row("getNotificationUnreadSummary", CALL(ApiServices::getNotificationUnreadSummary()), "GET",
            "/api/notification-unread-summary", kTokenGet, "");
    }
    void accountOperations() { checkRow(); }

    void courseOperations_data()
    {
        addColumns();
        // The argument goes in as the value of this one long key; the key itself does not change
        // with it.
        row("getCategoryList", CALL(ApiServices::getCategoryList("paid_video_course")), "POST",
            "/api/category-get-ac-package", kTokenJson, R"({"select_course_test_free_paid":"paid_video_course"})");
        row("getAllVideoPackage", CALL(ApiServices::getAllVideoPackage(4)), "POST", "/api/all-video-package",
            kTokenJson, R"({"category_id":4})");
        row("getAllFreeVideoPackage", CALL(ApiServices::getAllFreeVideoPackage(4)), "POST",
            "/api/all-free-video-package", kTokenJson, R"({"category_id":4})");
        row("getTestBatchVideoPackage", CALL(ApiServices::getTestBatchVideoPackage(4)), "POST",
            "/api/all-test-batch-video-package", kTokenJson, R"({"category_id":4})");
        // With the second argument left at its default, content_type is missing from the body; the
        // next row passes "free" and the key appears.
        row("topicSubjectList", CALL(ApiServices::topicSubjectList(9)), "POST", "/api/topic-get", kTokenJson,
            R"({"package_id":9})");
        row("topicSubjectList free", CALL(ApiServices::topicSubjectList(9, QStringLiteral("free"))), "POST",
            "/api/topic-get", kTokenJson, R"({"package_id":9,"content_type":"free"})");
        row("testBatchTopicSubjectList", CALL(ApiServices::testBatchTopicSubjectList(9)), "POST",
            "/api/test-batch-topic-get", kTokenJson, R"({"package_id":9})");
        // The package id is part of the path here, not of a body as in the topic rows above.
        row("testPackageTopicsList", CALL(ApiServices::testPackageTopicsList(9)), "GET", "/api/package/9/topics",
            kTokenGet, "");
        row("subTopicDataList", CALL(ApiServices::subTopicDataList(3, 9)), "POST", "/api/sub-topic-get", kTokenJson,
            R"({"topic_id":3,"package_id":9})");
        // An absent topic keeps its key and sends null. That differs from the optional
        // content_type above, whose key is left out.
        row("subTopicDataList absent topic", CALL(ApiServices::subTopicDataList(std::nullopt, 9)), "POST",
            "/api/sub-topic-get", kTokenJson, R"({"topic_id":null,"package_id":9})");
        row("testBatchSubTopicDataList", CALL(ApiServices::testBatchSubTopicDataList(3, 9)), "POST",
            "/api/test-batch-sub-topic-get", kTokenJson, R"({"topic_id":3,"package_id":9})");
        // The topic comes first in the arguments and lands in the path, the package in the query:
        // (3, 9) gives topic/3 and package_id=9.
        row("testPackageSubTopicsList", CALL(ApiServices::testPackageSubTopicsList(3, 9)), "GET",
            "/api/topic/3/sub-topics?package_id=9", kTokenGet, "");
        // Package 0 means no package: the whole query goes, with no '?' left behind.
        row("testPackageSubTopicsList no package", CALL(ApiServices::testPackageSubTopicsList(3, 0)), "GET",
            "/api/topic/3/sub-topics", kTokenGet, "");
        // The arguments are page, package, topic and sub-topic: (2, 9, 3, 7) puts 2 in the query
        // and 9, 3, 7 in the body, where the package is called "id". Four different numbers make a
        // swap visible.
        row("subjectWiseVideoPackageDetail", CALL(ApiServices::subjectWiseVideoPackageDetail(2, 9, 3, 7)), "POST",
            "/api/video-package-detail-get?page=2", kTokenJson, R"({"id":9,"topic_id":3,"sub_topic_id":7})");
        // Page 1 is written out in the query too, not treated as a default to omit.
        row("testBatchSubjectWiseVideoPackageDetail",
            CALL(ApiServices::testBatchSubjectWiseVideoPackageDetail(1, 9, 3, 7)), "POST",
            "/api/test-batch-video-package-detail-get?page=1", kTokenJson, R"({"id":9,"topic_id":3,"sub_topic_id":7})");
        // As with the sub-topics, the first argument goes to the path and the package to the
        // query: 7 is the sub-topic, 9 the package.
        row("testPackageContentsList", CALL(ApiServices::testPackageContentsList(7, 9)), "GET",
            "/api/sub-topic/7/contents?package_id=9", kTokenGet, "");
        row("homePage", CALL(ApiServices::homePage()), "GET", "/api/home-page", kTokenGet, "");
        // Package 0 drops package_id. In the next row 12 is sent, after screen_type, although it
        // is the first argument.
        row("getAppMarquees no package", CALL(ApiServices::getAppMarquees(0, "home")), "POST", "/api/app-marquees",
            kTokenJson, R"({"screen_type":"home"})");
        row("getAppMarquees", CALL(ApiServices::getAppMarquees(12, "course")), "POST", "/api/app-marquees", kTokenJson,
            R"({"screen_type":"course","package_id":12})");
        // The search text is sent untrimmed, with both outer spaces.
        row("getSearch", CALL(ApiServices::getSearch(" ssc ")), "POST", "/api/test-series-list-filter", kTokenJson,
            R"({"search":" ssc "})");
        row("getPackageVideoPositions", CALL(ApiServices::getPackageVideoPositions(9)), "POST",
            "/api/video-progress/package", kTokenJson, R"({"package_id":9})");
        row("getVideoResumePosition", CALL(ApiServices::getVideoResumePosition(5, 9)), "POST",
            "/api/video-progress/resume", kTokenJson, R"({"content_id":5,"package_id":9})");
        // Duration 0 counts as unknown and its key is left out, while the 30 watched seconds are
        // still saved. The next row sends duration_seconds because 600 is given.
        row("saveVideoProgress no duration", CALL(ApiServices::saveVideoProgress(5, 9, 30, 0)), "POST",
            "/api/video-progress/update", kTokenJson, R"({"content_id":5,"package_id":9,"watched_seconds":30})");
        row("saveVideoProgress", CALL(ApiServices::saveVideoProgress(5, 9, 30, 600)), "POST",
            "/api/video-progress/update", kTokenJson,
            R"({"content_id":5,"package_id":9,"watched_seconds":30,"duration_seconds":600})");
    }
    void courseOperations() { checkRow(); }

    void testOperations_data()
    {
        addColumns();
        row("getAllPaidTestSeries", CALL(ApiServices::getAllPaidTestSeries(4)), "POST",
            "/api/all-paid-test-series-package", kTokenJson, R"({"category_id":4})");
        row("getAllFreeTestSeries", CALL(ApiServices::getAllFreeTestSeries(4)), "POST",
            "/api/all-free-test-series-package", kTokenJson, R"({"category_id":4})");
        row("getFreeTestDetailPackage", CALL(ApiServices::getFreeTestDetailPackage(8)), "POST",
            "/api/test-package-detail-get", kTokenJson, R"({"id":8})");
        // Posts to the same path as testBatchSubjectWiseVideoPackageDetail, but with "id" alone
        // and no page in the query.
        row("getTestBatchDetailPackage", CALL(ApiServices::getTestBatchDetailPackage(8)), "POST",
            "/api/test-batch-video-package-detail-get", kTokenJson, R"({"id":8})");
        // The empty email stays in the body as "". Here an empty text does not remove its key, as
        // it does for the coupon in paymentGetWay.
        row("getQuestionListData", CALL(ApiServices::getQuestionListData(11, "Asha", "", "98")), "POST",
            "/api/question-list-get", kTokenJson, R"({"test_series_id":11,"name":"Asha","email":"","mobile":"98"})");
        // The spaces around the password are kept, because trimming would change what is being
        // verified.
        row("verifyTestSeriesPassword", CALL(ApiServices::verifyTestSeriesPassword(11, " pw ")), "POST",
            "/api/test-series-password-verify", kTokenJson, R"({"test_series_id":11,"password":" pw "})");
        // The value 11 goes under "test_id" here and in getTestSeriesRank, but under
        // "test_series_id" in the two rows above.
        row("getTestSeriesQuestionSolution", CALL(ApiServices::getTestSeriesQuestionSolution(11)), "POST",
            "/api/student-attend-test-series-question-solution", kTokenJson, R"({"test_id":11})");
        // The row passes only the test id; the limit of 50 is added by the call.
        row("getTestSeriesRank", CALL(ApiServices::getTestSeriesRank(11)), "POST",
            "/api/student-attend-test-series-rank-get", kTokenJson, R"({"test_id":11,"leaderboard_limit":50})");
        row("getTestSeriesLeaderboard", CALL(ApiServices::getTestSeriesLeaderboard(8)), "POST",
            "/api/leaderboard/test-series", kTokenJson, R"({"package_id":8})");
        row("getCourseLeaderboard", CALL(ApiServices::getCourseLeaderboard(8)), "POST", "/api/leaderboard/course",
            kTokenJson, R"({"package_id":8})");
    }
    void testOperations() { checkRow(); }

    void commerceOperations_data()
    {
        addColumns();
        row("getPurchaseCourse", CALL(ApiServices::getPurchaseCourse(2)), "GET", "/api/all-purchase-history?page=2",
            kTokenGet, "");
        // Takes no page argument here and still asks for page=1.
        row("getPurchaseEbookList", CALL(ApiServices::getPurchaseEbookList()), "GET", "/api/purchase-ebook-list?page=1",
            kTokenGet, "");
        // Category 0 removes the only key, which leaves "{}" and not an empty body, so the JSON
        // header set applies.
        row("getEbookList no category", CALL(ApiServices::getEbookList(3, 0)), "POST", "/api/ebook-list?page=3",
            kTokenJson, "{}");
        row("getEbookList", CALL(ApiServices::getEbookList(1, 6)), "POST", "/api/ebook-list?page=1", kTokenJson,
            R"({"category_id":6})");
        row("favouriteList", CALL(ApiServices::favouriteList("ebook")), "POST", "/api/favourite-list", kTokenJson,
            R"({"type":"ebook"})");
        // Empty coupon and amount are left out. When given, as in the next row, the amount stays
        // the text "499" and is not turned into a number.
        row("paymentGetWay bare", CALL(ApiServices::paymentGetWay(12, "Ebook", "", "")), "POST",
            "/api/test-course-ebook-order-generate", kTokenJson, R"({"test_video_id":12,"purchase_type":"Ebook"})");
        row("paymentGetWay", CALL(ApiServices::paymentGetWay(12, "Test Package", "SAVE10", "499")), "POST",
            "/api/test-course-ebook-order-generate", kTokenJson,
            R"({"test_video_id":12,"purchase_type":"Test Package","coupon_code":"SAVE10","total_amount":"499"})");
        // Item 0 and an empty type remove package_id, test_video_id and purchase_type together.
        row("couponApply no item", CALL(ApiServices::couponApply("SAVE10", "499", 0, "")), "POST", "/api/coupon-apply",
            kTokenJson, R"({"coupon_code":"SAVE10","total_amount":"499"})");
        // The one item id is sent twice: 12 fills both package_id and test_video_id.
        row("couponApply", CALL(ApiServices::couponApply("SAVE10", "499", 12, "Video Package")), "POST",
            "/api/coupon-apply", kTokenJson,
            R"({"coupon_code":"SAVE10","total_amount":"499","package_id":12,"test_video_id":12,"purchase_type":"Video Package"})");
        row("verifyPayment", CALL(ApiServices::verifyPayment("order_1", "pay_1", "sig")), "POST", "/api/payment-verify",
            kTokenJson, R"({"razorpay_order_id":"order_1","razorpay_payment_id":"pay_1","razorpay_signature":"sig"})");
        // No key is dropped for a missing value: texts become "" and
        // purchase_transaction_detail_id becomes null. The expected headers are kTokenJson cut
        // before x-requested-with, with x-app-version and x-build-number put in at their
        // alphabetical place. Version 1.5.10 and build 47 appear in both the headers and the body,
        // so a change of either has to be made twice.
        row("reportPaymentFailure",
            CALL(ApiServices::reportPaymentFailure(
                "499", "", "BAD_REQUEST_ERROR", std::nullopt, "order_1", 12, "Maths", "Video Package", std::nullopt)),
            "POST", "/api/payment-failure-report",
            kTokenJson.left(kTokenJson.indexOf(QLatin1String(" | x-requested-with")))
                + QStringLiteral(" | x-app-version: 1.5.10 | x-build-number: 47 | x-requested-with: XMLHttpRequest"),
            R"({"razorpay_order_id":"order_1","razorpay_payment_id":"","purchase_transaction_detail_id":null,)"
            R"("payment_error_code":"BAD_REQUEST_ERROR","payment_error_message":"","package_id":12,)"
            R"("package_type":"Video Package","package_title":"Maths","amount":"499","coupon_code":"",)"
            R"("app_version":"1.5.10","build_number":"47","platform":"windows","device_type":"windows"})");
        row("getReviews", CALL(ApiServices::getReviews(4, "Video Package")), "POST", "/api/review-get", kTokenJson,
            R"({"ref_id":4,"type":"Video Package"})");
        row("getMyReviewStatus", CALL(ApiServices::getMyReviewStatus(4, "Test Series")), "POST",
            "/api/my-review-status", kTokenJson, R"({"ref_id":4,"type":"Test Series"})");
        row("submitReview", CALL(ApiServices::submitReview(4, "Test Batch", 5, "Great")), "POST", "/api/review-add",
            kTokenJson, R"({"ref_id":4,"type":"Test Batch","rating":5,"review":"Great"})");
        row("getDoubtThread", CALL(ApiServices::getDoubtThread(4, "Course Doubt")), "POST", "/api/doubts/thread",
            kTokenJson, R"({"ref_id":4,"type":"Course Doubt"})");
        // The title is trimmed, "  Algebra " to "Algebra", and the absent attachment adds no key.
        // The commas between the braces do not split the CALL argument because they stand inside
        // sendDoubt's parentheses.
        row("sendDoubt with title",
            CALL(ApiServices::sendDoubt(4, "Course Doubt", "Hi",
                { .attachmentPath = std::nullopt, .contextTitle = QStringLiteral("  Algebra ") })),
            "POST", "/api/doubts/send", kTokenJson,
            R"({"ref_id":4,"type":"Course Doubt","message":"Hi","context_title":"Algebra"})");
        // An attachment path or title of spaces only counts as absent: the request stays plain
        // JSON with neither key.
        row("sendDoubt blank attachment and title",
            CALL(ApiServices::sendDoubt(4, "Course Doubt", "Hi",
                { .attachmentPath = QStringLiteral("   "), .contextTitle = QStringLiteral(" ") })),
            "POST", "/api/doubts/send", kTokenJson, R"({"ref_id":4,"type":"Course Doubt","message":"Hi"})");
        row("getAllChatList", CALL(ApiServices::getAllChatList()), "POST", "/api/all-chat-list", kTokenNoBody, "");
        // Here ref_id is text, so the body has "4" in quotes, where getDoubtThread sends the
        // number 4.
        row("getSupportTicket", CALL(ApiServices::getSupportTicket("4", "Course Doubt")), "POST",
            "/api/get-support-ticket", kTokenJson, R"({"ref_id":"4","type":"Course Doubt"})");
        // The title loses its outer spaces here as well, "  Fees " becoming "Fees".
        row("createSupportTicket",
            CALL(ApiServices::createSupportTicket("4", "Admin", "Help", std::nullopt, "  Fees ")), "POST",
            "/api/create-support-ticket", kTokenJson,
            R"({"ref_id":"4","type":"Admin","message":"Help","context_title":"Fees"})");
        // An empty fourth argument acts like std::nullopt in the row above, and a title of spaces
        // only is left out.
        row("createSupportTicket blank title", CALL(ApiServices::createSupportTicket("4", "Admin", "Help", "", "  ")),
            "POST", "/api/create-support-ticket", kTokenJson, R"({"ref_id":"4","type":"Admin","message":"Help"})");
        // The package id is the first argument but the second key, and the byte comparison holds
        // the body to that order.
        row("getLiveClasses", CALL(ApiServices::getLiveClasses(9, "video_course")), "POST", "/api/live-classes",
            kTokenJson, R"({"package_type":"video_course","package_id":9})");
        // The class id travels in the path, yet the POST still carries "{}".
        row("joinLiveClass", CALL(ApiServices::joinLiveClass(3)), "POST", "/api/live-classes/3/join", kTokenJson, "{}");
        row("checkAccessForm", CALL(ApiServices::checkAccessForm(9, "test_series", "package")), "POST",
            "/api/access-form/check", kTokenJson,
            R"({"package_type":"test_series","package_id":9,"trigger_scope":"package"})");
        // This call sends no content-type at all, so none of the shared header constants fits and
        // the text is written out. With no folder, the slug makes the path.
        row("getContentLibrary", CALL(ApiServices::getContentLibrary("maths-notes", std::nullopt)), "GET",
            "/api/content-libraries/maths-notes",
            QStringLiteral("accept: application/json | authorization: Bearer tok-1 | x-requested-with: XMLHttpRequest"),
            "");
        // Folder 0 is treated like no folder, giving the same request as std::nullopt.
        row("getContentLibrary folder 0", CALL(ApiServices::getContentLibrary("maths-notes", 0)), "GET",
            "/api/content-libraries/maths-notes",
            QStringLiteral("accept: application/json | authorization: Bearer tok-1 | x-requested-with: XMLHttpRequest"),
            "");
        // A real folder id switches to another endpoint, and the slug no longer appears in the
        // request.
        row("getContentLibrary folder", CALL(ApiServices::getContentLibrary("maths-notes", 5)), "GET",
            "/api/content-library-folders/5",
            QStringLiteral("accept: application/json | authorization: Bearer tok-1 | x-requested-with: XMLHttpRequest"),
            "");
    }
    void commerceOperations() { checkRow(); }
};

// The Q_OBJECT class is defined in a .cpp file, so moc's code for it has to be included below;
// without that include the meta-object is missing at link time.
KESTOVAR_TEST(OperationTableTest)
#include "operation_table_test.moc"
