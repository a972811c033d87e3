#pragma once

#include "app/models/paidcourses/subtopicmodel.h"
#include "app/restapi/api_envelope.h"
#include "platform/state/controller.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The sub-topics of one subject. Every fetch empties the list first, so a screen never shows the
// previous subject's sub-topics; a reply to a superseded fetch is dropped.
class SubtopicController : public Controller
{
    Q_OBJECT
public:
    explicit SubtopicController(QObject *parent = nullptr);

    bool isLoading = true;
    QList<SubTopicModel> subTopics;
    // Why the last fetch failed; none while one runs or after one that arrived.
    std::optional<QString> loadFailure;

    QCoro::Task<> fetchVideoCategoryList(qint64 topicId, qint64 packageId);
    QCoro::Task<> fetchTestBatchVideoCategoryList(qint64 topicId, qint64 testBatchId);
    QCoro::Task<> fetchTestPackageSubTopics(qint64 topicId, qint64 testPackageId);

    void _beginFetch();
    void _finishFetch(QList<SubTopicModel> list);

private:
    QCoro::Task<> _fetch(QCoro::Task<EnvelopeReply> request, bool noticeOnUnreadable);

    quint64 m_generation = 0;
};
