#pragma once

#include "app/models/paidcourses/package_video_details.h"
#include "app/models/paidcourses/videocoursesmodel.h"
#include "app/restapi/api_envelope.h"
#include "platform/state/controller.h"

#include <QCoroTask>
#include <QList>

#include <optional>

// The lessons of one sub-topic, page by page, and the package header that comes with them. The
// phone lesson screens reset isLoading, hasMore, lessons and currentPage themselves before a reload.
// Only the reply to the latest lesson request is applied: a page of a sub-topic or page run that a
// later request replaced is dropped.
class SubjectWiseController : public Controller
{
    Q_OBJECT
public:
    explicit SubjectWiseController(QObject *parent = nullptr);

    bool isLoading = true;
    QList<videocoursesmodel::Data> lessons;
    int currentPage = 1;
    bool hasMore = true;
    qint64 totalLessons = 0;
    std::optional<PackageVideoDetails> packageDetails;
    // Why the last lesson request failed, in words; none when the backend answered.
    std::optional<QString> loadFailure;

    QCoro::Task<> fetchSubjectVideoDetailList(int page, qint64 packageId, qint64 topicId, qint64 subTopicId);
    QCoro::Task<> fetchTestBatchSubjectVideoDetailList(int page, qint64 testBatchId, qint64 topicId, qint64 subTopicId);
    // Every content of a test-package sub-topic at once.
    QCoro::Task<> fetchTestPackageContents(qint64 subTopicId, qint64 testPackageId);

    // Tells the watchers (widgets have no build phase to wait for).
    void safeUpdate();

private:
    QCoro::Task<> _fetchPage(int page, QCoro::Task<EnvelopeReply> request);

    quint64 m_generation = 0;
};
