/*
 * Loads the sub-topics of a subject from one of three sources into a single list. Each public
 * fetch first calls _beginFetch, which empties the list and takes a new generation, and then
 * _fetch, which awaits the request and applies the reply only if that generation is still the
 * newest. The order matters, because _fetch copies the number and does not raise it.
 */
#include "app/controller/allcoursesvideocontroller/subtopiccontroller.h"

#include "app/controller/controller_support.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"

#include <QDebug>
#include <QPointer>

using namespace ControllerSupport;

SubtopicController::SubtopicController(QObject *parent)
    : Controller(parent)
{ }

QCoro::Task<> SubtopicController::fetchVideoCategoryList(qint64 topicId, qint64 packageId)
{
    _beginFetch();
    auto fetchTask = _fetch(ApiServices::subTopicDataList(topicId, packageId), true);
    co_await std::move(fetchTask);
}

QCoro::Task<> SubtopicController::fetchTestBatchVideoCategoryList(qint64 topicId, qint64 testBatchId)
{
    _beginFetch();
    // This source passes false, so a failure that already has a text in loadFailure raises no
    // notice; the other two sources show one as well.
    auto fetchTask = _fetch(ApiServices::testBatchSubTopicDataList(topicId, testBatchId), false);
    co_await std::move(fetchTask);
}

QCoro::Task<> SubtopicController::fetchTestPackageSubTopics(qint64 topicId, qint64 testPackageId)
{
    _beginFetch();
    auto fetchTask = _fetch(ApiServices::testPackageSubTopicsList(topicId, testPackageId), true);
    co_await std::move(fetchTask);
}

void SubtopicController::_beginFetch()
{
    // Raising the number here makes any reply still on its way stale before the list is emptied,
    // so it cannot refill the list with another subject's rows.
    ++m_generation;
    subTopics = {};
    loadFailure.reset();
    isLoading = true;
    emit changed();
}

void SubtopicController::_finishFetch(QList<SubTopicModel> list)
{
    // The list and the flag are both set before the signal, so a watcher never sees the new rows
    // while isLoading is still true.
    subTopics = std::move(list);
    isLoading = false;
    emit changed();
}

QCoro::Task<> SubtopicController::_fetch(QCoro::Task<EnvelopeReply> request, bool noticeOnUnreadable)
{
    QPointer<SubtopicController> self(this);
    const quint64 generation = m_generation;
    try {
        EnvelopeReply reply = co_await std::move(request);
        if (!self || generation != m_generation)
            co_return;
        auto reading = readListOffThread(
            std::move(reply),
            [](const Json &envelope) { return readList<SubTopicModel>(member(envelope, "data"), "data"); },
            "SubtopicController");
        auto page = co_await std::move(reading);
        if (!self || generation != m_generation)
            co_return;
        // No connection, a server error or a reply of the wrong shape is a failure, never a subject
        // without topics.
        loadFailure = page.failure;
        if (page.records) {
            _finishFetch(std::move(*page.records));
        } else {
            isLoading = false;
            emit changed();
            // A reply without records and without a failure text is always announced, whatever the
            // flag says, since loadFailure would otherwise leave the screen nothing to show.
            if (noticeOnUnreadable || !page.failure)
                errorNotice(page.message);
        }
    } catch (const std::exception &error) {
        if (!self || generation != m_generation)
            co_return;
        // The state is settled before the signal and the notice, so watchers that react to either
        // find the load finished.
        isLoading = false;
        loadFailure = describeFailure("SubtopicController", error);
        emit changed();
        if (noticeOnUnreadable)
            failureNotice("SubtopicController", error);
        else
            qDebug().noquote() << QStringLiteral("===========") + QString::fromUtf8(error.what());
    }
}
