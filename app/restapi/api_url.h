#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// The backend's fixed endpoint paths, relative to ApiUrl::base(); ApiUrl::endpoint() makes the address.
namespace ApiPath {

inline constexpr const char accessFormCheck[] = "access-form/check";
inline constexpr const char accessFormSubmit[] = "access-form/submit";
inline constexpr const char allChatList[] = "all-chat-list";
inline constexpr const char allFreeTestSeriesPackage[] = "all-free-test-series-package";
inline constexpr const char allFreeVideoPackage[] = "all-free-video-package";
inline constexpr const char allPaidTestSeriesPackage[] = "all-paid-test-series-package";
inline constexpr const char allPurchaseHistory[] = "all-purchase-history";
inline constexpr const char allTestBatchVideoPackage[] = "all-test-batch-video-package";
inline constexpr const char allVideoPackage[] = "all-video-package";
inline constexpr const char appAnalyticsHeartbeat[] = "app-analytics/heartbeat";
inline constexpr const char appDrawerMenus[] = "app-drawer-menus";
inline constexpr const char appMarquees[] = "app-marquees";
inline constexpr const char appSigninStats[] = "app-signin-stats";
inline constexpr const char appUpdatePolicy[] = "app-update-policy";
inline constexpr const char categoryGetAcPackage[] = "category-get-ac-package";
inline constexpr const char commanSettingGet[] = "comman-setting-get";
inline constexpr const char communityChannelJoin[] = "community/channel/join";
inline constexpr const char communityChannelLeave[] = "community/channel/leave";
inline constexpr const char communityChannels[] = "community/channels";
inline constexpr const char communityComments[] = "community/comments";
inline constexpr const char communityPosts[] = "community/posts";
inline constexpr const char couponApply[] = "coupon-apply";
inline constexpr const char createSupportTicket[] = "create-support-ticket";
inline constexpr const char doubtsSend[] = "doubts/send";
inline constexpr const char doubtsThread[] = "doubts/thread";
inline constexpr const char ebookList[] = "ebook-list";
inline constexpr const char emailVerificationSend[] = "email-verification-send";
inline constexpr const char favouriteAdd[] = "favourite-add";
inline constexpr const char favouriteList[] = "favourite-list";
inline constexpr const char getSupportTicket[] = "get-support-ticket";
inline constexpr const char homePage[] = "home-page";
inline constexpr const char leaderboardCourse[] = "leaderboard/course";
inline constexpr const char leaderboardTestSeries[] = "leaderboard/test-series";
inline constexpr const char liveClasses[] = "live-classes";
inline constexpr const char login[] = "login";
inline constexpr const char myReviewStatus[] = "my-review-status";
inline constexpr const char notificationGet[] = "notification-get";
inline constexpr const char notificationMarkAllRead[] = "notification-mark-all-read";
inline constexpr const char notificationOpen[] = "notification-open";
inline constexpr const char notificationUnreadSummary[] = "notification-unread-summary";
inline constexpr const char otpResend[] = "otp-resend";
inline constexpr const char otpVerify[] = "otp-verify";
inline constexpr const char passwordSet[] = "password-set";
inline constexpr const char paymentFailureReport[] = "payment-failure-report";
inline constexpr const char paymentVerify[] = "payment-verify";
inline constexpr const char pincodeLookup[] = "pincode-lookup";
inline constexpr const char profileGet[] = "profile-get";
inline constexpr const char profileImageUpdate[] = "profile-image-update";
inline constexpr const char profileUpdate[] = "profile-update";
inline constexpr const char purchaseEbookList[] = "purchase-ebook-list?page=1";
inline constexpr const char questionListGet[] = "question-list-get";
inline constexpr const char registration[] = "register";
inline constexpr const char reviewAdd[] = "review-add";
inline constexpr const char reviewGet[] = "review-get";
inline constexpr const char socialPosts[] = "social-posts?platform=instagram";
inline constexpr const char splashScreenGet[] = "splash-screen-get";
inline constexpr const char studentAttendTestSeriesQuestionSolution[] = "student-attend-test-series-question-solution";
inline constexpr const char studentAttendTestSeriesRankGet[] = "student-attend-test-series-rank-get";
inline constexpr const char subTopicGet[] = "sub-topic-get";
inline constexpr const char testBatchSubTopicGet[] = "test-batch-sub-topic-get";
inline constexpr const char testBatchTopicGet[] = "test-batch-topic-get";
inline constexpr const char testBatchVideoPackageDetailGet[] = "test-batch-video-package-detail-get";
inline constexpr const char testCourseEbookOrderGenerate[] = "test-course-ebook-order-generate";
inline constexpr const char testPackageDetailGet[] = "test-package-detail-get";
inline constexpr const char testSeriesListFilter[] = "test-series-list-filter";
inline constexpr const char testSeriesPasswordVerify[] = "test-series-password-verify";
inline constexpr const char topicGet[] = "topic-get";
inline constexpr const char videoPackageDetailGet[] = "video-package-detail-get";
inline constexpr const char videoProgressPackage[] = "video-progress/package";
inline constexpr const char videoProgressResume[] = "video-progress/resume";
inline constexpr const char videoProgressUpdate[] = "video-progress/update";

} // namespace ApiPath

// Every backend address of the app. The base is "https://" + the build-time host + "/api/"; for
// development and tests the environment variable KESTOVAR_API_BASE replaces it (https, or http to a
// loopback host only; anything else is ignored with a diagnostic line).
class ApiUrl
{
public:
    ApiUrl() = delete;

    static QString base();
    // The base address followed by a fixed path (one of ApiPath).
    static QString endpoint(const char *path);

    static QString testPackageTopics(qint64 packageId);
    // "?package_id=" follows only for a package id of 1 or more.
    static QString testPackageSubTopics(qint64 topicId, qint64 packageId);
    static QString testPackageContents(qint64 subTopicId, qint64 packageId);
    static QString liveClassJoin(qint64 liveClassId);
    // Text from the backend or the student goes in as one percent-encoded path segment; an empty key
    // has no address (the caller answers ApiEnvelopes::badRequest() without a request).
    static std::optional<QString> contentLibrary(const QString &libraryKey);
    static QString contentLibraryFolder(qint64 folderId);
    static QString communityPostDetail(qint64 postId);
    // An information page: the base address followed by its slug as one segment; none when empty.
    static std::optional<QString> informationPage(const QString &slug);

    // The absolute address of a media path the backend sends (chat and doubt attachments), or empty.
    static QString resolveMediaUrl(const std::optional<QString> &value);
};

// Nothing when the reply is a usable PDF; otherwise the sentence to show.
std::optional<QString> pdfResponseError(int status, QByteArrayView body);
