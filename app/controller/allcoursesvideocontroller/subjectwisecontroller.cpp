#include "app/controller/allcoursesvideocontroller/subjectwisecontroller.h"

#include "app/controller/controller_support.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"

#include <QPointer>

#include <algorithm>

using namespace ControllerSupport;

SubjectWiseController::SubjectWiseController(QObject *parent)
    : Controller(parent)
{ }

void SubjectWiseController::safeUpdate()
{
    emit changed();
}

QCoro::Task<> SubjectWiseController::fetchSubjectVideoDetailList(
    int page, qint64 packageId, qint64 topicId, qint64 subTopicId)
{
    auto fetchPageTask
        = _fetchPage(page, ApiServices::subjectWiseVideoPackageDetail(page, packageId, topicId, subTopicId));
    co_await std::move(fetchPageTask);
}

QCoro::Task<> SubjectWiseController::fetchTestBatchSubjectVideoDetailList(
    int page, qint64 testBatchId, qint64 topicId, qint64 subTopicId)
{
    auto fetchPageTask
        = _fetchPage(page, ApiServices::testBatchSubjectWiseVideoPackageDetail(page, testBatchId, topicId, subTopicId));
    co_await std::move(fetchPageTask);
}

QCoro::Task<> SubjectWiseController::_fetchPage(int page, QCoro::Task<EnvelopeReply> request)
{
    QPointer<SubjectWiseController> self(this);
    const quint64 generation = ++m_generation;
    try {
        const EnvelopeReply reply = co_await std::move(request);
        if (!self || generation != m_generation)
            co_return;
        const Json envelope = decodeEnvelope(reply);
        // No connection or a server error is a failure, never a sub-topic without lessons (a web page
        // fails on its missing package below).
        loadFailure = LoadReplies::failure(envelope);
        if (ReplyRules::statusCodeIs200(envelope)) {
            // The whole page is read before anything changes, so a bad reply leaves the list as it was.
            const Json &data = member(envelope, "data");
            const Json &detail = member(data, "package_detail");
            if (!detail.is_object())
                throw RecordReadError(std::string("The field \"package_detail\" holds ") + detail.type_name()
                    + " where an object was expected.");
            PackageVideoDetails details = PackageVideoDetails::fromJson(detail);
            const Json &playlistValue = member(data, "playlist");
            const Json playlist = playlistValue.is_null() ? Json::object() : playlistValue;
            QList<videocoursesmodel::Data> items
                = readList<videocoursesmodel::Data>(member(playlist, "data"), "playlist.data");
            Json total = member(playlist, "total");
            if (total.is_null())
                total = member(data, "total");
            const qint64 totalCount = jsonInteger(total).value_or(0);

            packageDetails = std::move(details);
            totalLessons = std::max<qint64>(totalCount, items.size());
            if (page == 1)
                lessons.clear();
            if (items.isEmpty()) {
                hasMore = false;
            } else {
                lessons.append(items);
                hasMore = true;
            }
            isLoading = false;
        } else {
            const QString text = ReplyRules::messageText(envelope);
            errorNotice(text.isEmpty() ? QStringLiteral("Error loading videos") : text);
            // A spinner the screen set before asking must not stay forever.
            isLoading = false;
        }
    } catch (const std::exception &error) {
        if (!self || generation != m_generation)
            co_return;
        failureNotice("SubjectWiseController", error);
        loadFailure = describeFailure("SubjectWiseController", error);
        isLoading = false;
    }
    safeUpdate();
}

QCoro::Task<> SubjectWiseController::fetchTestPackageContents(qint64 subTopicId, qint64 testPackageId)
{
    QPointer<SubjectWiseController> self(this);
    const quint64 generation = ++m_generation;
    isLoading = true;
    safeUpdate();
    try {
        auto testPackageContentsListTask = ApiServices::testPackageContentsList(subTopicId, testPackageId);
        const EnvelopeReply reply = co_await std::move(testPackageContentsListTask);
        if (!self || generation != m_generation)
            co_return;
        const Json envelope = decodeEnvelope(reply);
        loadFailure = LoadReplies::failure(envelope);
        if (loadFailure && ReplyRules::statusCodeIs200(envelope)) {
            // A web page in place of the reply: the screen says it failed.
            isLoading = false;
        } else if (ReplyRules::statusCodeIs200(envelope)) {
            QList<videocoursesmodel::Data> items = readList<videocoursesmodel::Data>(member(envelope, "data"), "data");
            lessons.clear();
            lessons.append(items);
            totalLessons = items.size();
            hasMore = false;
            isLoading = false;
        } else {
            const QString text = ReplyRules::messageText(envelope);
            errorNotice(text.isEmpty() ? QStringLiteral("Error loading test contents") : text);
            isLoading = false;
        }
    } catch (const std::exception &error) {
        if (!self || generation != m_generation)
            co_return;
        failureNotice("SubjectWiseController", error);
        loadFailure = describeFailure("SubjectWiseController", error);
        isLoading = false;
    }
    safeUpdate();
}
