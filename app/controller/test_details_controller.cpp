/*
 * Loads the free, paid and batch test packages, solutions and ranks that the test screens show,
 * and decides whether a test's start time has passed. A fetch sets isLoading, emits changed(),
 * awaits an ApiServices call, then stores the decoded model together with the id it belongs to, or
 * a failure text. The coroutines hold a QPointer to their controller and stop after an await if it
 * has been destroyed meanwhile. Long lists are read on a pool thread and swapped in whole. The
 * free list also feeds a small queue of review requests, which starts afresh when a new list is
 * stored.
 */
#include "app/controller/test_details_controller.h"

#include "app/controller/controller_support.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/async/clock.h"
#include "platform/async/off_thread.h"

#include <QDebug>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <stdexcept>
#include <utility>

namespace {

// Reads a whole decimal number or throws. toInt returns 0 for text it cannot read, so the ok flag
// is what tells the minutes "00" from a failed read.
int decimal(const QString &text, const char *what)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw std::runtime_error(std::string("the ") + what + " does not read as a number");
    return value;
}

} // namespace

TestDetailsController::TestDetailsController(QObject *parent)
    : Controller(parent)
{ }

// Keeps the package already held while loading and after a failure, unlike
// fetchTestBatchDetailList, which empties it first. Screens therefore compare testDetailsPackageId
// with their own package before showing the record.
QCoro::Task<> TestDetailsController::fetchFreeTestDetailList(qint64 packageId)
{
    QPointer<TestDetailsController> self(this);
    isLoading = true;
    emit changed();
    try {
        auto getFreeTestDetailPackageTask = ApiServices::getFreeTestDetailPackage(packageId);
        const EnvelopeReply reply = co_await std::move(getFreeTestDetailPackageTask);
        if (!self)
            co_return;
        const Json envelope = ControllerSupport::decodeEnvelope(reply);
        detailLoadFailure = LoadReplies::failure(envelope);
        // Set on success too, when detailLoadFailure is empty: the id says which package the last
        // outcome belongs to, and the text says whether it failed.
        detailFailurePackageId = packageId;
        if (!detailLoadFailure && ReplyRules::statusCodeIs200(envelope)) {
            // The model is parsed before either member changes. If fromJson throws, the old record
            // and its id stay a matching pair and the catch block below records the failure.
            testDetails = FreeTestDetailsModel::fromJson(envelope);
            testDetailsPackageId = packageId;
        } else if (!detailLoadFailure) {
            // The reply was not a failure to LoadReplies but its status is not 200, so the
            // backend's own message is kept, with the general text as a stand-by.
            detailLoadFailure = ReplyRules::trimmedMessageOr(envelope, LoadReplies::unreadableText());
        }
    } catch (const std::exception &error) {
        // The screen keeps the package it already has, and says the load failed.
        qDebug().noquote() << "[TestDetails] package detail failed:" << error.what();
        if (self) {
            detailLoadFailure = LoadReplies::unreadableText();
            detailFailurePackageId = packageId;
        }
    }
    if (!self)
        co_return;
    isLoading = false;
    emit changed();
}

// Drops the held package before asking, so a failure leaves no record at all. Failures of this
// load go to errorMessage, not to detailLoadFailure.
QCoro::Task<> TestDetailsController::fetchTestBatchDetailList(qint64 packageId)
{
    QPointer<TestDetailsController> self(this);
    errorMessage.reset();
    isLoading = true;
    testDetails.reset();
    testDetailsPackageId.reset();
    emit changed();
    const QString fallback = QStringLiteral("Unable to load test batch.");
    try {
        auto getTestBatchDetailPackageTask = ApiServices::getTestBatchDetailPackage(packageId);
        const EnvelopeReply reply = co_await std::move(getTestBatchDetailPackageTask);
        if (!self)
            co_return;
        const Json decoded = reply.decodeBody();
        // is_object comes first because the body is decoded here without the envelope helper and
        // can be any JSON value. The nested checks make a 200 reply without a package_detail
        // object count as a failure instead of being parsed.
        const bool usable = decoded.is_object() && ReplyRules::statusCodeIs200(decoded)
            && JsonRecord::field(decoded, "data").is_object()
            && JsonRecord::field(JsonRecord::field(decoded, "data"), "package_detail").is_object();
        if (usable) {
            testDetails = FreeTestDetailsModel::fromJson(decoded);
            testDetailsPackageId = packageId;
        } else {
            const Json &message = decoded.is_object() ? JsonRecord::field(decoded, "message") : decoded;
            // The backend's message is used when the body is an object that has one. A null
            // message or a body that is no object gives the fallback text.
            errorMessage = decoded.is_object() && !message.is_null() ? jsonTextForm(message) : fallback;
            qDebug().noquote()
                << QStringLiteral("Test batch detail failed for %1: %2").arg(packageId).arg(*errorMessage);
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        errorMessage = fallback;
        qDebug().noquote() << QStringLiteral("Test batch detail failed for %1: %2")
                                  .arg(packageId)
                                  .arg(QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    isLoading = false;
    emit changed();
}

std::optional<int> TestDetailsController::_getMonthNumber(const QString &monthName)
{
    static const QStringList months
        = { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec" };
    // The list is in calendar order, so the month is the index plus one: "Mar" becomes "mar",
    // index 2, month 3. A full name such as "March" is not in the list and gives none.
    const qsizetype index = months.indexOf(monthName.toLower());
    if (index < 0)
        return std::nullopt;
    return static_cast<int>(index) + 1;
}

// The helpers and checks inside the try block throw on the first part that does not read, and the
// catch block turns that into none after logging it. "12:05 am, 5 Jan 2025" yields 00:05 on 5
// January 2025.
std::optional<QDateTime> TestDetailsController::parseStartTime(const QString &startText)
{
    if (startText.isEmpty())
        return std::nullopt;
    try {
        // Text after a second comma is ignored, since just the first two parts are read.
        const QStringList parts = startText.split(QLatin1Char(','));
        if (parts.size() < 2)
            throw std::runtime_error("no comma between the time and the date");
        const QString timePart = parts[0].trimmed().toLower();
        const QString datePart = parts[1].trimmed();

        // The time is already in lower case here, so "AM" and "am" read alike. Pieces after the
        // minutes are not looked at.
        const QStringList timePieces = timePart.split(QLatin1Char(':'));
        if (timePieces.size() < 2)
            throw std::runtime_error("no minutes in the time");
        int hour = decimal(timePieces[0], "hour");
        QString minuteText = timePieces[1];
        // The marker is cut off together with the space before it, so "30 am" leaves "30". Written
        // without the space, "30am" stays as it is and fails in decimal below.
        minuteText.replace(QLatin1String(" pm"), QString()).replace(QLatin1String(" am"), QString());
        const int minute = decimal(minuteText, "minutes");
        // Turns the 12-hour clock into 24 hours: 1 pm becomes 13, 12 pm stays 12 and 12 am becomes
        // 0. Without a marker the hour is taken as a 24-hour one.
        if (timePart.contains(QLatin1String("pm")) && hour < 12)
            hour += 12;
        else if (timePart.contains(QLatin1String("am")) && hour == 12)
            hour = 0;

        // Empty pieces are kept, so two spaces in a row shift the rest: "5  Jan 2025" gives an
        // empty month name and no start time.
        const QStringList datePieces = datePart.split(QLatin1Char(' '));
        if (datePieces.size() < 3)
            throw std::runtime_error("the date lacks a day, month or year");
        const int day = decimal(datePieces[0], "day");
        // An unknown month name is not read as January: the test would open months early.
        const std::optional<int> month = _getMonthNumber(datePieces[1]);
        if (!month)
            throw std::runtime_error("unknown month name");
        const int year = decimal(datePieces[2], "year");

        // The moment is in local time. A day the month lacks, such as 31 Feb, makes an invalid
        // QDate, which the check below turns into none.
        const QDateTime moment(QDate(year, *month, day), QTime(hour, minute));
        if (!moment.isValid())
            throw std::runtime_error("no such date or time");
        return moment;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Date parsing error: " + QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

bool TestDetailsController::isTestStarted(const QString &startText)
{
    const std::optional<QDateTime> start = parseStartTime(startText);
    if (!start)
        return false;
    const QDateTime now = Clock::instance().now();
    qDebug().noquote() << "Parsed Test Start Time: " + start->toString(Qt::ISODate);
    qDebug().noquote() << "Current Time: " + now.toString(Qt::ISODateWithMs);
    // Strictly later: at the very instant of the start the test still counts as not started.
    return now > *start;
}

AllTestFreePackageController::AllTestFreePackageController(QObject *parent)
    : Controller(parent)
{ }

// Loads the free list of a category and replaces the held one only when the new one has been read
// in full. After a failure the old list and allTestListCategoryId stay as they were, with the
// reason in listFailure.
QCoro::Task<> AllTestFreePackageController::fetchAllTestSeriesList(qint64 categoryId)
{
    QPointer<AllTestFreePackageController> self(this);
    // A reload keeps showing the old list without a loading state.
    isLoading = allTestList.isEmpty();
    emit changed();
    // After a failed load of this category (a Retry, the page opened again) the academy is asked first:
    // the stored copy may be the very reply that failed.
    const bool forceRefresh = listFailure && listFailureOf == categoryId;
    try {
        auto getAllFreeTestSeriesTask = ApiServices::getAllFreeTestSeries(categoryId, forceRefresh);
        EnvelopeReply reply = co_await std::move(getAllFreeTestSeriesTask);
        if (!self)
            co_return;
        // A category can hold thousands of series: a pool thread reads them while the loading state
        // stays on screen.
        auto reading = ControllerSupport::readListOffThread(
            std::move(reply),
            [](const Json &envelope) {
                return ControllerSupport::readOptionalList<AllTestData>(envelope, "data");
            },
            "AllTestFreePackage");
        auto page = co_await std::move(reading);
        if (!self)
            co_return;
        isLoading = false;
        // No connection, a server error, a web page or data of the wrong shape is a failure, never
        // "No free tests yet".
        listFailure = page.failure;
        // Set with listFailure on success and on failure alike, because forceRefresh above looks
        // at the two together on the next call.
        listFailureOf = categoryId;
        if (page.records) {
            // The reviews are asked again for the rows shown from the new list.
            m_reviewsAsked.clear();
            // m_reviewsRunning is left alone here: requests already on their way still end in
            // _runReviews, which counts them down. Setting it to zero would let more than
            // kReviewRequests run and later take the count below zero.
            m_reviewsWaiting.clear();
            // The exchange puts the new list in place before the old one is handed over to be
            // freed, so allTestList is never left half emptied.
            freeOffThread(std::exchange(allTestList, std::move(*page.records)));
            allTestListCategoryId = categoryId;
            emit changed();
        } else {
            ControllerSupport::errorNotice(page.message);
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        isLoading = false;
        listFailure = ControllerSupport::describeFailure("AllTestFreePackage", error);
        listFailureOf = categoryId;
        ControllerSupport::errorNotice(*listFailure);
    }
    if (!self)
        co_return;
    emit changed();
}

// Queues one series for its reviews. Calling it again for the same id does nothing until a new
// list is stored or the id is pushed out of the queue.
void AllTestFreePackageController::fetchReviewsOf(qint64 packageId)
{
    if (m_reviewsAsked.contains(packageId))
        return;
    m_reviewsAsked.insert(packageId);
    m_reviewsWaiting.append(packageId);
    // The seventeenth waiting id pushes out the oldest. Removing that one from m_reviewsAsked as
    // well is what lets its row ask again.
    if (m_reviewsWaiting.size() > kReviewsWaiting)
        m_reviewsAsked.remove(m_reviewsWaiting.takeFirst());
    // Started from the next turn: a row being made must not see the list change under it.
    if (!m_reviewsStartPending) {
        // The flag folds the calls of one turn into a single queued start, so ten rows made
        // together cause one _startReviews.
        m_reviewsStartPending = true;
        QMetaObject::invokeMethod(this, &AllTestFreePackageController::_startReviews, Qt::QueuedConnection);
    }
}

// Fills the free request slots from the end of the queue. With one request running and five
// waiting, it starts three and leaves two. The loop ends because _runReviews raises
// m_reviewsRunning at once, before its first await.
void AllTestFreePackageController::_startReviews()
{
    m_reviewsStartPending = false;
    // The rows asked for last are the ones in view.
    while (m_reviewsRunning < kReviewRequests && !m_reviewsWaiting.isEmpty())
        _runReviews(m_reviewsWaiting.takeLast());
}

// Runs one request in a slot and then hands the slot on. The caller drops the returned task; a
// QCoro task carries on without it.
QCoro::Task<> AllTestFreePackageController::_runReviews(qint64 packageId)
{
    QPointer<AllTestFreePackageController> self(this);
    ++m_reviewsRunning;
    auto fetching = _fetchReviewForTest(packageId);
    co_await std::move(fetching);
    if (!self)
        co_return;
    // _fetchReviewForTest catches std::exception itself, so a failed request also gets here and
    // frees its slot. Were an exception to escape it, the count would stay one too high and the
    // queue would slow down for good.
    --m_reviewsRunning;
    _startReviews();
}

QCoro::Task<> AllTestFreePackageController::_fetchReviewForTest(qint64 packageId)
{
    QPointer<AllTestFreePackageController> self(this);
    try {
        const QString kind = QStringLiteral("Test Series");
        auto getReviewsTask = ApiServices::getReviews(packageId, kind);
        const EnvelopeReply reply = co_await std::move(getReviewsTask);
        if (!self)
            co_return;
        const Json envelope = ControllerSupport::decodeEnvelope(reply);
        // A refused or unreadable answer shows no notice and keeps earlier figures. The id stays
        // in m_reviewsAsked, so it is not asked again under the same list.
        if (!ReplyRules::statusCodeIs200(envelope))
            co_return;
        Json reviews = JsonRecord::field(envelope, "data");
        // A 200 reply without data means no reviews: it is stored as count 0 and average 0.0. Data
        // of another kind is dropped below without touching the maps.
        if (reviews.is_null())
            reviews = Json::array();
        if (!reviews.is_array())
            co_return;
        reviewCounts.insert(packageId, static_cast<qint64>(reviews.size()));
        double average = 0.0;
        if (!reviews.empty()) {
            double sum = 0.0;
            for (const Json &review : reviews) {
                const Json &rating = ControllerSupport::member(review, "rating");
                if (rating.is_null())
                    continue;
                const std::optional<double> value = jsonNumber(rating);
                // One rating that is present but not numeric gives up the whole average instead of
                // skewing it.
                if (!value)
                    throw RecordReadError("\"rating\" is not a number");
                sum += *value;
            }
            // Ratings of 4 and 5 give 9 / 2 = 4.5. The check for an empty array above keeps this
            // from dividing by zero.
            average = sum / static_cast<double>(reviews.size());
        }
        averageRatings.insert(packageId, average);
        emit changed();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("[AllTestFreePackage] reviews of %1 not read: %2")
                                  .arg(packageId)
                                  .arg(QString::fromUtf8(error.what()));
    }
}

AllPaidTestPackageController::AllPaidTestPackageController(QObject *parent)
    : Controller(parent)
{ }

// Reads and stores on the calling thread. It neither sets paidTestListCategoryId nor emits
// changed(), so both are left to the caller. If the read throws, the held list is untouched.
void AllPaidTestPackageController::_applyPayload(const Json &envelope)
{
    _take(_readPayload(envelope));
}

// Static, so the work on a pool thread needs no controller, which may be destroyed while the read
// is running.
QList<AllPaidTestData> AllPaidTestPackageController::_readPayload(const Json &envelope)
{
    return ControllerSupport::readList<AllPaidTestData>(ControllerSupport::member(envelope, "data"), "data");
}

void AllPaidTestPackageController::_take(QList<AllPaidTestData> list)
{
    // The list it replaces can be thousands long too: a pool thread frees it.
    freeOffThread(std::exchange(paidTestList, std::move(list)));
}

// Takes the newer copy that arrives after a stored one was shown. It leaves isLoading and the
// failure fields alone, and a copy that does not read is just logged, so the list on screen stays.
QCoro::Task<> AllPaidTestPackageController::_onBackgroundRefresh(qint64 categoryId, std::shared_ptr<const Json> fresh)
{
    // A late copy of a category no longer held is dropped.
    if (paidTestListCategoryId != categoryId || !fresh->is_object() || !ReplyRules::statusCodeIs200(*fresh))
        co_return;
    QPointer<AllPaidTestPackageController> self(this);
    // Read on a pool thread, as the first reply is.
    auto read = [fresh = std::move(fresh)] { return _readPayload(*fresh); };
    try {
        // The lambda owns a share of the JSON, which keeps the data alive on the pool thread after
        // the caller has let go of it.
        auto reading = runOffThread(std::move(read));
        QList<AllPaidTestData> list = co_await std::move(reading);
        // Checked a second time because another category may have been loaded while the pool
        // thread was reading.
        if (!self || paidTestListCategoryId != categoryId)
            co_return;
        _take(std::move(list));
        emit changed();
    } catch (const std::exception &error) {
        qDebug().noquote() << "[AllPaidTestPackage] background copy not read:" << error.what();
    }
}

// Shows a stored answer at once where there is one and lets a background refresh replace it. With
// forceRefresh, or after a failed load of the same category, no background refresh is asked for.
QCoro::Task<> AllPaidTestPackageController::fetchAllPaidTestSeriesList(qint64 categoryId, bool forceRefresh)
{
    QPointer<AllPaidTestPackageController> self(this);
    isLoading = paidTestList.isEmpty();
    emit changed();
    // After a failed load of this category the academy is asked first: the stored copy may be the very
    // reply that failed.
    forceRefresh = forceRefresh || (paidTestListFailure && paidTestListFailureCategoryId == categoryId);
    ApiRefreshOptions options;
    options.forceRefresh = forceRefresh;
    if (!forceRefresh) {
        options.refreshInBackground = true;
        // The callback may come long after this coroutine has ended, so it captures the QPointer
        // and not the bare controller.
        options.onBackgroundRefreshShared = [self, categoryId](std::shared_ptr<const Json> fresh) {
            if (self)
                self->_onBackgroundRefresh(categoryId, std::move(fresh));
        };
    }
    try {
        auto getAllPaidTestSeriesTask = ApiServices::getAllPaidTestSeries(categoryId, std::move(options));
        EnvelopeReply reply = co_await std::move(getAllPaidTestSeriesTask);
        if (!self)
            co_return;
        // A category can hold thousands of series: a pool thread reads them while the loading state
        // stays on screen.
        auto reading = ControllerSupport::readListOffThread(
            std::move(reply), [](const Json &envelope) { return _readPayload(envelope); }, "AllPaidTestPackage");
        auto page = co_await std::move(reading);
        if (!self)
            co_return;
        // Category and failure are written together, on success too, because the next call
        // compares both to decide whether to force a refresh.
        paidTestListFailureCategoryId = categoryId;
        paidTestListFailure = page.failure;
        isLoading = false;
        if (page.records) {
            // When there are no records, neither the list nor its category changes, so an earlier
            // list stays usable under its own id.
            _take(std::move(*page.records));
            paidTestListCategoryId = categoryId;
        } else {
            ControllerSupport::errorNotice(page.message);
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        isLoading = false;
        paidTestListFailureCategoryId = categoryId;
        paidTestListFailure = ControllerSupport::describeFailure("AllPaidTestPackage", error);
        ControllerSupport::errorNotice(*paidTestListFailure);
    }
    if (!self)
        co_return;
    emit changed();
}

SolutionController::SolutionController(QObject *parent)
    : Controller(parent)
{ }

// Fetches the solved attempt of one test. A failure is told through a notice, and what then
// happens to the held solution depends on which test it belongs to.
QCoro::Task<> SolutionController::fetchTestSolutionResult(qint64 testId)
{
    QPointer<SolutionController> self(this);
    isLoading = true;
    // A screen may start this while it is being built: tell the watchers on the next turn.
    QTimer::singleShot(0, this, [this] { emit changed(); });
    // Decides at the end whether the held solution may stay. With test 7 held, a failed reload of
    // 7 keeps it, while a failed load of 9 clears it.
    bool stored = false;
    try {
        auto getTestSeriesQuestionSolutionTask = ApiServices::getTestSeriesQuestionSolution(testId);
        const EnvelopeReply reply = co_await std::move(getTestSeriesQuestionSolutionTask);
        if (!self)
            co_return;
        const Json envelope = ControllerSupport::decodeEnvelope(reply);
        if (ReplyRules::statusCodeIs200(envelope)) {
            // Parsed first and tagged after: if fromJson throws, m_testId still names the test of
            // the older model.
            solutionModel = SolutionModel::fromJson(envelope);
            m_testId = testId;
            stored = true;
        } else {
            // If the reply has no usable message this throws, and the catch block below shows a
            // described failure instead.
            ControllerSupport::errorNotice(ReplyRules::messageTextOrThrow(envelope));
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        ControllerSupport::errorNotice(ControllerSupport::describeFailure("Solution", error));
    }
    if (!self)
        co_return;
    // Another test's solution must not stand in for this one.
    if (!stored && m_testId != testId) {
        solutionModel.reset();
        m_testId.reset();
    }
    isLoading = false;
    emit changed();
}

// Changes the display language alone; the held solution is not fetched again.
void SolutionController::changeLanguage(const QString &language)
{
    selectedLanguage = language;
    emit changed();
}

TestRankResultController::TestRankResultController(QObject *parent)
    : Controller(parent)
{ }

// Works like fetchTestSolutionResult, but also keeps the outcome in loadFailed and loadFailure so
// that the screen can offer a retry.
QCoro::Task<> TestRankResultController::fetchTestRankResult(qint64 testId)
{
    QPointer<TestRankResultController> self(this);
    isLoading = true;
    loadFailed = false;
    loadFailure.reset();
    emit changed();
    bool stored = false;
    try {
        auto getTestSeriesRankTask = ApiServices::getTestSeriesRank(testId);
        const EnvelopeReply reply = co_await std::move(getTestSeriesRankTask);
        if (!self)
            co_return;
        const Json envelope = ControllerSupport::decodeEnvelope(reply);
        if (ReplyRules::statusCodeIs200(envelope)) {
            // A body that was no JSON arrives as a success without data: a zero result would be a lie.
            if (!ControllerSupport::member(envelope, "data").is_object())
                throw RecordReadError("The result reply holds no result.");
            rankModel = TestRankModel::fromJson(envelope);
            m_testId = testId;
            stored = true;
        } else {
            // When failure() gives none for a reply that is not a 200, loadFailed stays false and
            // the notice alone tells the user.
            loadFailure = LoadReplies::failure(envelope);
            loadFailed = loadFailure.has_value();
            ControllerSupport::errorNotice(LoadReplies::messageFor(envelope));
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // Reached by network errors and by the missing-result check above alike; stored stays
        // false, so the clean-up below applies to both.
        loadFailed = true;
        loadFailure = ControllerSupport::describeFailure("TestRankResult", error);
        ControllerSupport::errorNotice(*loadFailure);
    }
    if (!self)
        co_return;
    // Another test's rank must not stand in for this one.
    if (!stored && m_testId != testId) {
        rankModel.reset();
        m_testId.reset();
    }
    isLoading = false;
    emit changed();
}
