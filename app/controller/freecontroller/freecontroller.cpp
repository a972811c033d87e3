#include "app/controller/freecontroller/freecontroller.h"

#include "app/controller/controller_support.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/async/off_thread.h"

#include <QPointer>

#include <utility>

using namespace ControllerSupport;

FreeCoursesController::FreeCoursesController(QObject *parent)
    : Controller(parent)
{ }

QCoro::Task<> FreeCoursesController::fetchFreeCourseList(qint64 categoryId)
{
    QPointer<FreeCoursesController> self(this);
    const quint64 generation = ++m_generation;
    isLoading = freePackages.isEmpty();
    emit changed();
    // After a failed load of this category (a Retry, the page opened again) the academy is asked first:
    // the stored copy may be the very reply that failed.
    const bool forceRefresh = loadFailure && loadFailureCategoryId == categoryId;
    try {
        auto getAllFreeVideoPackageTask = ApiServices::getAllFreeVideoPackage(categoryId, forceRefresh);
        EnvelopeReply reply = co_await std::move(getAllFreeVideoPackageTask);
        if (!self || generation != m_generation)
            co_return;
        // A category can hold thousands of packages: a pool thread reads them while the loading state
        // stays on screen.
        auto reading = readListOffThread(std::move(reply), [](const Json &envelope) {
            // No data, or no list in it, is no package; either of another shape is a failed load.
            const Json &data = member(envelope, "data");
            if (data.is_null())
                return QList<categorymodel::VideoPackage>();
            JsonRecord::requireObject(data, "data");
            return readOptionalList<categorymodel::VideoPackage>(data, "video_package_free");
        });
        auto page = co_await std::move(reading);
        if (!self || generation != m_generation)
            co_return;
        loadFailure = page.failure;
        loadFailureCategoryId = categoryId;
        isLoading = false;
        if (page.records) {
            // The list it replaces can be thousands long too: a pool thread frees it.
            freeOffThread(std::exchange(freePackages, std::move(*page.records)));
            packagesCategoryId = categoryId;
        } else {
            errorNotice(page.message);
        }
    } catch (const std::exception &error) {
        if (!self || generation != m_generation)
            co_return;
        isLoading = false;
        failureNotice("FreeCoursesController", error);
        loadFailure = LoadReplies::unreadableText();
        loadFailureCategoryId = categoryId;
    }
    emit changed();
}
