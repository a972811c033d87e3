/*
 * Loads a package's subjects, faculty and icons through one shared coroutine, and its reviews
 * through another. The three public subject fetches differ in endpoint, target list and key, and
 * all end in _fetchSubjects. Each load takes a number from its generation counter and compares it
 * after every wait, so a superseded reply changes nothing. Results are stored beside a key naming
 * their owner, which lets a screen tell whether they belong to it.
 */
#include "app/controller/allcoursesvideocontroller/getvideocoursescontroller.h"

#include "app/controller/controller_support.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"

#include <QDebug>
#include <QPointer>

using namespace ControllerSupport;

GetVideoCoursesController::GetVideoCoursesController(QObject *parent)
    : Controller(parent)
{ }

QCoro::Task<> GetVideoCoursesController::fetchVideoCategoryList(qint64 packageId, std::optional<QString> contentType)
{
    // An absent content type compares unequal to "free" and so goes to the paid list. For package
    // 12 with "free" the target is Free and the key is "video:12".
    const Target target = contentType == QStringLiteral("free") ? Target::Free : Target::Paid;
    auto fetchSubjectsTask = _fetchSubjects(
        ApiServices::topicSubjectList(packageId, contentType), target, true, QStringLiteral("video:%1").arg(packageId));
    co_await std::move(fetchSubjectsTask);
}

QCoro::Task<> GetVideoCoursesController::fetchTestBatchVideoCategoryList(qint64 testBatchId)
{
    // Batches and test packages have no free variant here: they fill paidSubjects and share the
    // paid counter, so a newer one also supersedes a running paid video fetch.
    auto fetchSubjectsTask = _fetchSubjects(ApiServices::testBatchTopicSubjectList(testBatchId), Target::Paid, false,
        QStringLiteral("batch:%1").arg(testBatchId));
    co_await std::move(fetchSubjectsTask);
}

QCoro::Task<> GetVideoCoursesController::fetchTestPackageTopics(qint64 testPackageId)
{
    auto fetchSubjectsTask = _fetchSubjects(ApiServices::testPackageTopicsList(testPackageId), Target::Paid, false,
        QStringLiteral("testpackage:%1").arg(testPackageId));
    co_await std::move(fetchSubjectsTask);
}

QCoro::Task<> GetVideoCoursesController::_fetchSubjects(
    QCoro::Task<EnvelopeReply> request, Target target, bool withIcons, QString key)
{
    QPointer<GetVideoCoursesController> self(this);
    // These references point into the controller, so after a wait they may be used only once self
    // has been checked.
    quint64 &counter = target == Target::Free ? m_freeGeneration : m_paidGeneration;
    const quint64 generation = ++counter;
    std::optional<QString> &failure = target == Target::Free ? freeSubjectsFailure : paidSubjectsFailure;
    QString &failureOf = target == Target::Free ? freeSubjectsFailureOf : paidSubjectsFailureOf;
    isLoading = true;
    emit changed();
    try {
        EnvelopeReply reply = co_await std::move(request);
        // The order matters: self is tested first because counter lives in the controller and
        // cannot be read once that is gone.
        if (!self || generation != counter)
            co_return;
        // All lists are read into one result before any member changes, so an unreadable reply
        // cannot leave new subjects beside old faculty.
        struct Lists {
            QList<CategoryWiseData> subjects;
            QList<Faculty> faculty;
            QList<CourseIcon> icons;
        };
        // The reader captures only withIcons and touches no member, since it runs away from the
        // controller's thread.
        auto reading = readListOffThread(
            std::move(reply),
            [withIcons](const Json &envelope) {
                Lists lists;
                lists.subjects = readOptionalList<CategoryWiseData>(envelope, "data");
                lists.faculty = readOptionalList<Faculty>(envelope, "faculty");
                if (withIcons)
                    lists.icons = readOptionalList<CourseIcon>(envelope, "course_icon");
                return lists;
            },
            "GetVideoCoursesController");
        auto page = co_await std::move(reading);
        if (!self || generation != counter)
            co_return;
        // No connection, a server error or data of the wrong shape is a failed load, never a course
        // without subjects.
        failure = page.failure;
        // The key is stored with success as well as failure: an empty failure under this key means
        // that this owner's load arrived.
        failureOf = key;
        isLoading = false;
        // Without records the earlier lists and their owner keys stay as they were; only the
        // failure fields describe this load.
        if (!page.records) {
            errorNotice(page.message);
            emit changed();
            co_return;
        }
        (target == Target::Free ? freeSubjects : paidSubjects) = std::move(page.records->subjects);
        (target == Target::Free ? freeSubjectsOf : paidSubjectsOf) = key;
        // Faculty has one slot for both targets, so whichever of the paid and free replies arrives
        // last owns it, and facultyOf records which.
        facultyOf = key;
        facultyMembers = std::move(page.records->faculty);
        if (withIcons)
            featureIcons = std::move(page.records->icons);
    } catch (const std::exception &error) {
        if (!self || generation != counter)
            co_return;
        isLoading = false;
        // Data of the wrong shape is a failed load, never a course without subjects.
        failure = describeFailure("GetVideoCoursesController", error);
        failureOf = key;
        failureNotice("GetVideoCoursesController", error);
    }
    emit changed();
}

QCoro::Task<> GetVideoCoursesController::fetchReviews(qint64 refId, QString type)
{
    QPointer<GetVideoCoursesController> self(this);
    const quint64 generation = ++m_reviewsGeneration;
    // Held locally until the end, so that the code after the try block settles success and failure
    // in one place.
    std::optional<QString> failure;
    try {
        auto getReviewsTask = ApiServices::getReviews(refId, type);
        EnvelopeReply reply = co_await std::move(getReviewsTask);
        if (!self || generation != m_reviewsGeneration)
            co_return;
        auto reading = readListOffThread(
            std::move(reply),
            [](const Json &envelope) { return readList<ReviewModel>(member(envelope, "data"), "data"); },
            "GetVideoCourses");
        auto page = co_await std::move(reading);
        if (!self || generation != m_reviewsGeneration)
            co_return;
        failure = page.failure;
        // The backend's refusal answers no reviews.
        if (!failure)
            packageReviews = page.records.value_or(QList<ReviewModel>());
    } catch (const std::exception &error) {
        if (!self || generation != m_reviewsGeneration)
            co_return;
        qDebug().noquote() << QStringLiteral("Error fetching reviews: ") + QString::fromUtf8(error.what());
        failure = describeFailure("GetVideoCourses", error);
    }
    // A failure is no answer: another package's reviews go, this package's last ones stay.
    const QString key = QStringLiteral("%1:%2").arg(type).arg(refId);
    // If "Test Batch:9" fails while the reviews of "Test Batch:4" are held, the list is emptied
    // before the key changes; if 9's own reviews are held, they remain beside the new failure.
    if (failure && reviewsOf != key)
        packageReviews = {};
    reviewsOf = key;
    reviewsFailure = failure;
    emit changed();
}

double GetVideoCoursesController::avgRating() const
{
    // Guards the division below against a size of zero.
    if (packageReviews.isEmpty())
        return 0.0;
    double sum = 0.0;
    // A review without a rating still counts in the divisor: ratings 5, none and 4 give 9 / 3 =
    // 3.0.
    for (const ReviewModel &review : packageReviews)
        sum += static_cast<double>(review.rating.value_or(0));
    return sum / static_cast<double>(packageReviews.size());
}
