/*
 * Fetches one category's packages through the subclass's request and keeps the latest result. A
 * fetch may be answered from a stored copy, with a fresher envelope arriving later through the
 * background callback. Both paths read the payload on a pool thread, then install it with _take.
 * They share m_generation: a new fetch raises it, and so does a refresh that overtakes a running
 * fetch, which makes the older work stop at its next check.
 */
#include "app/controller/allcoursesvideocontroller/package_list_controller.h"

#include "app/controller/controller_support.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/async/off_thread.h"

#include <QDebug>
#include <QPointer>

#include <utility>

using namespace ControllerSupport;

PackageListController::PackageListController(const char *component, QObject *parent)
    : Controller(parent)
    , m_component(component)
{ }

QCoro::Task<> PackageListController::fetchAllCourseList(qint64 categoryId, bool forceRefresh)
{
    QPointer<PackageListController> self(this);
    const quint64 generation = ++m_generation;
    // After a failed load of this category the academy is asked first: the stored copy may be the very
    // reply that failed.
    forceRefresh = forceRefresh || (loadFailure && loadFailureCategoryId == categoryId);
    m_categoryId = categoryId;
    // A list already held suppresses the loading state even when it belongs to another category;
    // packagesCategoryId still names the old owner until the new reply is taken.
    isLoading = packages.isEmpty();
    isFetching = true;
    emit changed();

    ApiServices::CacheOptions options;
    options.forceRefresh = forceRefresh;
    options.refreshInBackground = !forceRefresh;
    // The callback can outlive the controller, so it holds a guarded pointer and the number of the
    // fetch that registered it.
    options.onBackgroundRefreshShared = [self, generation](std::shared_ptr<const Json> envelope) {
        if (self)
            self->_onBackgroundRefresh(generation, std::move(envelope));
    };
    try {
        auto requestPackagesTask = requestPackages(categoryId, std::move(options));
        EnvelopeReply reply = co_await std::move(requestPackagesTask);
        // Checked after each wait: the controller may have been destroyed, or a newer fetch may
        // own the state. The newer one then also ends isFetching, so this one returns without
        // touching it.
        if (!self || generation != m_generation)
            co_return;
        // A category can hold thousands of packages: a pool thread reads them while the loading state
        // stays on screen.
        auto reading = readListOffThread(
            std::move(reply), [](const Json &envelope) { return _readPayload(envelope); }, "PackageListController");
        auto page = co_await std::move(reading);
        if (!self || generation != m_generation)
            co_return;
        loadFailure = page.failure;
        loadFailureCategoryId = categoryId;
        isLoading = false;
        // Without records the previous packages and their category stay in place, and the user
        // gets a notice.
        if (page.records) {
            _take(std::move(*page.records));
            packagesCategoryId = categoryId;
        } else {
            errorNotice(page.message);
        }
    } catch (const std::exception &error) {
        if (!self || generation != m_generation)
            co_return;
        isLoading = false;
        failureNotice(m_component, error);
        loadFailure = LoadReplies::unreadableText();
        loadFailureCategoryId = categoryId;
    }
    isFetching = false;
    emit changed();
}

void PackageListController::_applyPayload(const Json &envelope)
{
    _take(_readPayload(envelope));
}

categorymodel::Data PackageListController::_readPayload(const Json &envelope)
{
    const Json &data = member(envelope, "data");
    // Checked here so that a list, text or null under "data" gives an error naming the type found;
    // the callers' catch blocks handle it.
    if (!data.is_object())
        throw RecordReadError(
            std::string("The field \"data\" holds ") + data.type_name() + " where an object was expected.");
    return categorymodel::Data::fromJson(data);
}

void PackageListController::_take(categorymodel::Data read)
{
    // The list is copied out before read is moved into packageData. QList shares its storage, so
    // the copy is cheap and packageData keeps its own video_package.
    QList<categorymodel::VideoPackage> list = read.video_package.value_or(QList<categorymodel::VideoPackage>());
    // What it replaces can be thousands of packages too: a pool thread frees it.
    freeOffThread(std::exchange(packages, std::move(list)), std::exchange(packageData, std::move(read)));
}

void PackageListController::setSelectedCategory(qint64 categoryId)
{
    // Selecting the current category again does nothing while packages are held; with an empty
    // list it fetches again, so a repeated selection works as a retry.
    if (selectedCategoryId == categoryId && !packages.isEmpty())
        return;
    selectedCategoryId = categoryId;
    fetchAllCourseList(categoryId);
    emit changed();
}

QCoro::Task<> PackageListController::_onBackgroundRefresh(quint64 generation, std::shared_ptr<const Json> envelope)
{
    // The object is still alive here because the callback has just checked it; after the wait
    // below only self can tell.
    if (generation != m_generation)
        co_return;
    QPointer<PackageListController> self(this);
    // Read on a pool thread, as the first reply is.
    auto read = [envelope = std::move(envelope)]() -> std::optional<categorymodel::Data> {
        // A refused or malformed refresh yields none, so the list on screen stays and no notice
        // appears.
        if (!envelope->is_object() || !ReplyRules::statusCodeIs200(*envelope))
            return std::nullopt;
        return _readPayload(*envelope);
    };
    std::optional<categorymodel::Data> data;
    try {
        auto reading = runOffThread(std::move(read));
        data = co_await std::move(reading);
    } catch (const std::exception &error) {
        if (self)
            qDebug().noquote() << QStringLiteral("[%1] background refresh unreadable: %2")
                                      .arg(QString::fromLatin1(m_component), QString::fromUtf8(error.what()));
        co_return;
    }
    if (!self || generation != m_generation || !data)
        co_return;
    // Fresher than the stored copy its own fetch may still be reading: that one is dropped.
    if (isFetching) {
        // If fetch 4 is still reading when its refresh lands, the number becomes 5 and fetch 4
        // stops at its next check. It then never reaches its own clean-up, so the flags are
        // cleared here.
        ++m_generation;
        isFetching = false;
        isLoading = false;
        loadFailure.reset();
        loadFailureCategoryId = m_categoryId;
    }
    _take(std::move(*data));
    packagesCategoryId = m_categoryId;
    emit changed();
}
