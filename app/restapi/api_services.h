#pragma once

#include "app/restapi/api_envelope.h"
#include "app/restapi/http_reply.h"
#include "platform/json/json_fwd.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// A failure an operation reports by throwing (only where its callers expect one). Readable message.
class ApiServicesError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Options of the cached lists. A caller that asks for a background refresh is answered at once from a
// stored copy of any age; onBackgroundRefresh gets the new envelope when the refetch succeeds.
struct ApiRefreshOptions {
    bool forceRefresh = false;
    bool refreshInBackground = false;
    std::function<void(const Json &envelope)> onBackgroundRefresh;
    // The same envelope shared, for a receiver that reads it on a pool thread.
    std::function<void(std::shared_ptr<const Json> envelope)> onBackgroundRefreshShared;
};

// The optional parts of a doubt message.
struct ApiDoubtOptions {
    std::optional<QString> attachmentPath;
    std::optional<QString> contextTitle;
};

// The backend's REST endpoints, one operation each, defined in api_services_<domain>.cpp by domain. Operations keep no
// state. Most answer an envelope reply (status 200, the envelope as JSON text) and never fail; the others say what they
// answer.
class ApiServices
{
public:
    ApiServices() = delete;

    using CacheOptions = ApiRefreshOptions;
    using DoubtOptions = ApiDoubtOptions;

    // Sign-in, registration and passwords.
    static QCoro::Task<EnvelopeReply> login(QString identifier, QString password);
    static QCoro::Task<EnvelopeReply> otpVerify(QString mobile, QString otp);
    static QCoro::Task<EnvelopeReply> mobileOtpSend(QString mobile);
    static QCoro::Task<EnvelopeReply> passwordReset(QString mobile);
    static QCoro::Task<EnvelopeReply> registerApi(QString name, QString email, QString mobile, QString password);
    // Throws ApiServicesError "Authentication token not found" without a stored token.
    static QCoro::Task<EnvelopeReply> passwordSet(QString password);

    // Profile.
    static QCoro::Task<EnvelopeReply> getProfile(bool forceRefresh = false);
    static QCoro::Task<Json> updateProfile(QString name, QString dob, QString gender, QString state, QString city,
        QString pinCode, QString address, QString fatherName);
    static QCoro::Task<Json> updateProfileMain(QString name, QString mobile, QString otp, QString dob, QString gender,
        QString email, QString state, QString city, QString pinCode, QString address, QString fatherName);
    static QCoro::Task<Json> updateProfileImg(QString imagePath);
    static QCoro::Task<Json> sendEmailVerification(QString email);
    static QCoro::Task<Json> lookupPincode(QString pinCode);

    // App settings, splash slides and information pages.
    static QCoro::Task<EnvelopeReply> getAppSetting(bool forceRefresh = false);
    static QCoro::Task<EnvelopeReply> splashScreen();
    static QCoro::Task<EnvelopeReply> getCmsPage(QString slug);

    // Notifications.
    static QCoro::Task<EnvelopeReply> getNotification(int page);
    static QCoro::Task<bool> markNotificationOpen(qint64 notificationId);
    static QCoro::Task<bool> markAllNotificationsRead();
    static QCoro::Task<std::optional<Json>> getNotificationUnreadSummary();

    // Categories and packages.
    static QCoro::Task<EnvelopeReply> getCategoryList(QString kind, CacheOptions options = {});
    static QCoro::Task<EnvelopeReply> getAllVideoPackage(qint64 categoryId, CacheOptions options = {});
    static QCoro::Task<EnvelopeReply> getAllFreeVideoPackage(qint64 categoryId, bool forceRefresh = false);
    static QCoro::Task<EnvelopeReply> getTestBatchVideoPackage(qint64 categoryId, CacheOptions options = {});

    // Subjects, sub-topics and lessons (an absent id is sent as null).
    static QCoro::Task<EnvelopeReply> topicSubjectList(
        std::optional<qint64> packageId, std::optional<QString> contentType = std::nullopt);
    static QCoro::Task<EnvelopeReply> testBatchTopicSubjectList(std::optional<qint64> testBatchId);
    static QCoro::Task<EnvelopeReply> testPackageTopicsList(qint64 testPackageId);
    static QCoro::Task<EnvelopeReply> subTopicDataList(std::optional<qint64> topicId, std::optional<qint64> packageId);
    static QCoro::Task<EnvelopeReply> testBatchSubTopicDataList(
        std::optional<qint64> topicId, std::optional<qint64> testBatchId);
    static QCoro::Task<EnvelopeReply> testPackageSubTopicsList(qint64 topicId, qint64 testPackageId);
    static QCoro::Task<EnvelopeReply> subjectWiseVideoPackageDetail(
        int page, std::optional<qint64> packageId, std::optional<qint64> topicId, std::optional<qint64> subTopicId);
    static QCoro::Task<EnvelopeReply> testBatchSubjectWiseVideoPackageDetail(
        int page, std::optional<qint64> testBatchId, std::optional<qint64> topicId, std::optional<qint64> subTopicId);
    static QCoro::Task<EnvelopeReply> testPackageContentsList(qint64 subTopicId, qint64 testPackageId);

    // Home, tickers and search.
    static QCoro::Task<EnvelopeReply> homePage(CacheOptions options = {});
    static QCoro::Task<QStringList> getAppMarquees(qint64 packageId, QString screenType);
    static QCoro::Task<EnvelopeReply> getSearch(QString search);

    // Video progress.
    // None without a token or when the request fails: unlike an empty map, not an answer.
    static QCoro::Task<std::optional<QMap<qint64, qint64>>> getPackageVideoPositions(qint64 packageId);
    static QCoro::Task<qint64> getVideoResumePosition(qint64 contentId, qint64 packageId);
    static QCoro::Task<> saveVideoProgress(
        qint64 contentId, qint64 packageId, qint64 watchedSeconds, qint64 durationSeconds);

    // Tests.
    static QCoro::Task<EnvelopeReply> getAllPaidTestSeries(qint64 categoryId, CacheOptions options = {});
    static QCoro::Task<EnvelopeReply> getAllFreeTestSeries(qint64 categoryId, bool forceRefresh = false);
    static QCoro::Task<EnvelopeReply> getFreeTestDetailPackage(qint64 testPackageId);
    static QCoro::Task<EnvelopeReply> getTestBatchDetailPackage(qint64 testBatchId);
    static QCoro::Task<EnvelopeReply> getQuestionListData(qint64 testId, QString name, QString email, QString mobile);
    static QCoro::Task<EnvelopeReply> verifyTestSeriesPassword(qint64 testId, QString password);
    static QCoro::Task<EnvelopeReply> getTestSeriesQuestionSolution(qint64 testId);
    static QCoro::Task<EnvelopeReply> getTestSeriesRank(qint64 testId);
    static QCoro::Task<std::optional<Json>> getTestSeriesLeaderboard(qint64 testPackageId);
    static QCoro::Task<std::optional<Json>> getCourseLeaderboard(qint64 packageId);

    // Purchases, e-books and favourites.
    static QCoro::Task<EnvelopeReply> getPurchaseCourse(int page, bool forceRefresh = false);
    static QCoro::Task<EnvelopeReply> getPurchaseEbookList();
    static QCoro::Task<EnvelopeReply> getEbookList(int page, qint64 categoryId);
    static QCoro::Task<EnvelopeReply> favouriteList(QString kind);
    // The raw reply; errors while sending reach the caller.
    static QCoro::Task<HttpReply> addFav(qint64 itemId, QStringList kinds);

    // Checkout of the phone layout.
    static QCoro::Task<EnvelopeReply> paymentGetWay(
        qint64 itemId, QString purchaseType, QString couponCode, QString totalAmount);
    static QCoro::Task<EnvelopeReply> couponApply(
        QString couponCode, QString totalAmount, qint64 itemId, QString purchaseType);
    static QCoro::Task<EnvelopeReply> verifyPayment(QString orderId, QString paymentId, QString signature);
    static QCoro::Task<EnvelopeReply> reportPaymentFailure(QString amount, QString couponCode, QString errorCode,
        std::optional<QString> errorMessage, QString orderId, qint64 itemId, QString packageTitle, QString purchaseType,
        std::optional<qint64> purchaseTransactionId);

    // Reviews and doubt threads.
    static QCoro::Task<EnvelopeReply> getReviews(qint64 refId, QString kind);
    static QCoro::Task<std::optional<Json>> getMyReviewStatus(qint64 refId, QString kind);
    static QCoro::Task<EnvelopeReply> submitReview(qint64 refId, QString kind, int rating, QString review);
    static QCoro::Task<std::optional<Json>> getDoubtThread(qint64 refId, QString kind);
    // The same for a page that tells a failure from "no thread yet": a load that failed (no connection,
    // a server error, a reply that is not the backend's) throws ApiServicesError with its words.
    static QCoro::Task<std::optional<Json>> loadDoubtThread(qint64 refId, QString kind);
    static QCoro::Task<bool> sendDoubt(qint64 refId, QString kind, QString message, DoubtOptions options = {});

    // Support tickets.
    static QCoro::Task<EnvelopeReply> getAllChatList();
    static QCoro::Task<EnvelopeReply> getSupportTicket(QString refId, QString kind);
    // An envelope reply, or with an attachment the raw reply (errors while sending reach the caller).
    static QCoro::Task<HttpReply> createSupportTicket(
        QString refId, QString kind, QString message, std::optional<QString> attachmentPath, QString contextTitle);

    // Live classes.
    static QCoro::Task<EnvelopeReply> getLiveClasses(qint64 packageId, QString packageKind);
    static QCoro::Task<EnvelopeReply> joinLiveClass(qint64 liveClassId);

    // Access forms and the content library.
    static QCoro::Task<EnvelopeReply> checkAccessForm(qint64 packageId, QString packageKind, QString triggerScope);
    // Files: field key → local path, in order. An unreadable file throws before anything is sent.
    static QCoro::Task<HttpReply> submitAccessForm(
        qint64 formId, Json answers, QList<QPair<QString, QString>> files, qint64 packageId, QString packageKind);
    static QCoro::Task<EnvelopeReply> getContentLibrary(QString slug, std::optional<qint64> folderId);

private:
    static QCoro::Task<bool> _postNotificationState(qint64 notificationId);
    static std::optional<Json> _normalisePostOfficePincodePayload(const Json &payload, const QString &pinCode);
};
