/*
 * Loads lessons into one list that screens read, either page by page for a package or test batch,
 * or in a single reply for a test package. The two paged fetches differ only in the request they
 * build; _fetchPage awaits it, has the JSON read off the thread, and then updates lessons, totals
 * and the package header together. Every load takes a new number from m_generation, shared by
 * paged and whole-list loads, so a newer request of either kind makes an older reply stop without
 * touching state. Watchers hear of the result through safeUpdate.
 */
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
    // The number is taken before the first wait and kept in the coroutine. After each wait self is
    // tested first, because m_generation is itself a member and cannot be read once the controller
    // is gone. A superseded load leaves without clearing isLoading; the newer load does that.
    const quint64 generation = ++m_generation;
    try {
        EnvelopeReply reply = co_await std::move(request);
        if (!self || generation != m_generation)
            co_return;
        struct Page {
            PackageVideoDetails details;
            QList<videocoursesmodel::Data> items;
            qint64 total = 0;
        };
        // The whole page is read before anything changes, so a bad reply leaves the list as it was.
        auto reading = readListOffThread(
            std::move(reply),
            [](const Json &envelope) {
                // This reader works only on the envelope and returns a Page by value, so it
                // touches no controller state while it runs off the thread.
                const Json &data = member(envelope, "data");
                const Json &detail = member(data, "package_detail");
                if (!detail.is_object())
                    throw RecordReadError(std::string("The field \"package_detail\" holds ") + detail.type_name()
                        + " where an object was expected.");
                Page page;
                page.details = PackageVideoDetails::fromJson(detail);
                // A null playlist is replaced by an empty object, so the lookups of data and total
                // below still have an object to work on.
                const Json &playlistValue = member(data, "playlist");
                const Json playlist = playlistValue.is_null() ? Json::object() : playlistValue;
                page.items = readList<videocoursesmodel::Data>(member(playlist, "data"), "playlist.data");
                // The playlist's own total wins, and the one beside the playlist is used only when
                // that is null. If neither is an integer the total becomes 0, which the caller
                // then raises to the number of items received.
                Json total = member(playlist, "total");
                if (total.is_null())
                    total = member(data, "total");
                page.total = jsonInteger(total).value_or(0);
                return page;
            },
            "SubjectWiseController");
        auto read = co_await std::move(reading);
        if (!self || generation != m_generation)
            co_return;
        // No connection, a server error or a reply that cannot be read is a failure, never a
        // sub-topic without lessons.
        loadFailure = read.failure;
        if (read.records) {
            packageDetails = std::move(read.records->details);
            QList<videocoursesmodel::Data> &items = read.records->items;
            // The total is never below what this page holds: a missing total with 20 items gives
            // 20, while a total of 45 with 20 items stays 45.
            totalLessons = std::max<qint64>(read.records->total, items.size());
            // Page 1 starts the list again, and later pages add to it. Clearing happens only once
            // a readable page is in hand, so a failed reload keeps the old lessons.
            if (page == 1)
                lessons.clear();
            if (items.isEmpty()) {
                // Only an empty page ends the paging. If a third page brings the last 5 lessons,
                // hasMore stays true and a fourth, empty page sets it to false.
                hasMore = false;
            } else {
                lessons.append(items);
                hasMore = true;
            }
        } else {
            errorNotice(read.message.isEmpty() ? QStringLiteral("Error loading videos") : read.message);
        }
        // A spinner the screen set before asking must not stay forever.
        isLoading = false;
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
    // Unlike the paged fetches, this one raises the loading flag itself and announces it before
    // the request goes out.
    isLoading = true;
    safeUpdate();
    try {
        auto testPackageContentsListTask = ApiServices::testPackageContentsList(subTopicId, testPackageId);
        EnvelopeReply reply = co_await std::move(testPackageContentsListTask);
        if (!self || generation != m_generation)
            co_return;
        auto reading = readListOffThread(
            std::move(reply),
            [](const Json &envelope) { return readList<videocoursesmodel::Data>(member(envelope, "data"), "data"); },
            "SubjectWiseController");
        auto read = co_await std::move(reading);
        if (!self || generation != m_generation)
            co_return;
        // A web page or a server error in place of the reply: the screen says it failed.
        loadFailure = read.failure;
        if (read.records) {
            // The reply is the whole list, so it replaces lessons instead of being appended, the
            // count is simply its size, and there is no further page to ask for.
            lessons = std::move(*read.records);
            totalLessons = lessons.size();
            hasMore = false;
        } else if (!read.failure) {
            // The notice is shown only when there is no failure text; otherwise loadFailure alone
            // carries the reason to the screen.
            errorNotice(read.message.isEmpty() ? QStringLiteral("Error loading test contents") : read.message);
        }
        isLoading = false;
    } catch (const std::exception &error) {
        if (!self || generation != m_generation)
            co_return;
        failureNotice("SubjectWiseController", error);
        loadFailure = describeFailure("SubjectWiseController", error);
        isLoading = false;
    }
    safeUpdate();
}
