#pragma once

#include "app/models/paidcourses/subjectdata.h"
#include "app/models/review/reviewmodel.h"
#include "app/restapi/api_envelope.h"
#include "platform/state/controller.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The subjects of a package with its faculty and feature icons, and the package's reviews. The paid
// and the free subject lists load side by side; each drops replies to its own superseded fetches.
class GetVideoCoursesController : public Controller
{
    Q_OBJECT
public:
    explicit GetVideoCoursesController(QObject *parent = nullptr);

    bool isLoading = false;
    QList<CategoryWiseData> paidSubjects;
    QList<CategoryWiseData> freeSubjects;
    QList<Faculty> facultyMembers;
    QList<ReviewModel> packageReviews;
    QList<CourseIcon> featureIcons;
    // Whose lists these are ("video:<id>", "batch:<id>", "testpackage:<id>"; reviews "<type>:<id>"), empty
    // before the first reply: a details screen of another package shows none of them.
    QString paidSubjectsOf;
    QString freeSubjectsOf;
    QString facultyOf;
    QString reviewsOf;
    // Why the paid subjects of paidSubjectsFailureOf failed to load; none when they arrived. The same
    // for the free subjects.
    std::optional<QString> paidSubjectsFailure;
    QString paidSubjectsFailureOf;
    std::optional<QString> freeSubjectsFailure;
    QString freeSubjectsFailureOf;
    // Why the last fetch of reviewsOf's reviews failed; none after a reply the backend answered. A failed
    // fetch keeps the reviews an earlier one read for the same package.
    std::optional<QString> reviewsFailure;

    // contentType exactly "free" fills freeSubjects; anything else (or none) paidSubjects.
    QCoro::Task<> fetchVideoCategoryList(qint64 packageId, std::optional<QString> contentType = std::nullopt);
    QCoro::Task<> fetchTestBatchVideoCategoryList(qint64 testBatchId);
    QCoro::Task<> fetchTestPackageTopics(qint64 testPackageId);
    // Types: "Video Package", "Test Batch", "Test Series".
    QCoro::Task<> fetchReviews(qint64 refId, QString type);

    // The mean rating of packageReviews (a missing rating counts 0); 0 without reviews.
    double avgRating() const;

private:
    enum class Target { Paid, Free };
    QCoro::Task<> _fetchSubjects(QCoro::Task<EnvelopeReply> request, Target target, bool withIcons, QString key);

    quint64 m_paidGeneration = 0;
    quint64 m_freeGeneration = 0;
    quint64 m_reviewsGeneration = 0;
};
