#include "app/controller/freecontroller/freecontroller.h"

#include "app/controller/controller_support.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"

#include <QPointer>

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
    try {
        auto getAllFreeVideoPackageTask = ApiServices::getAllFreeVideoPackage(categoryId);
        const EnvelopeReply reply = co_await std::move(getAllFreeVideoPackageTask);
        if (!self || generation != m_generation)
            co_return;
        const Json envelope = decodeEnvelope(reply);
        loadFailure = LoadReplies::failure(envelope);
        loadFailureCategoryId = categoryId;
        if (ReplyRules::statusCodeIs200(envelope) && !loadFailure) {
            const Json &data = member(envelope, "data");
            freePackages
                = readList<categorymodel::VideoPackage>(member(data, "video_package_free"), "video_package_free");
            packagesCategoryId = categoryId;
            isLoading = false;
        } else {
            isLoading = false;
            errorNotice(ReplyRules::messageText(envelope));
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
