#include "app/controller/test_batch_courses/category_test_batch.h"

#include "app/controller/controller_support.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/async/off_thread.h"

#include <QPointer>

#include <utility>

using namespace ControllerSupport;

CategoryTestBatchController::CategoryTestBatchController(QObject *parent)
    : Controller(parent)
{ }

QCoro::Task<> CategoryTestBatchController::fetchCategoryData()
{
    QPointer<CategoryTestBatchController> self(this);
    const quint64 generation = ++m_generation;
    isLoading = categories.isEmpty();
    emit changed();
    // After a failed load (a Retry, the page opened again) the academy is asked first: the stored copy
    // may be the very reply that failed.
    ApiServices::CacheOptions options;
    options.forceRefresh = loadFailure.has_value();
    try {
        auto getCategoryListTask = ApiServices::getCategoryList(QStringLiteral("paid_test_batch"), std::move(options));
        EnvelopeReply reply = co_await std::move(getCategoryListTask);
        if (!self || generation != m_generation)
            co_return;
        auto reading = readListOffThread(
            std::move(reply),
            [](const Json &envelope) { return readOptionalList<CategoryData>(envelope, "data"); },
            "CategoryTestBatchController");
        auto page = co_await std::move(reading);
        if (!self || generation != m_generation)
            co_return;
        loadFailure = page.failure;
        isLoading = false;
        // The list it replaces can be thousands long too: a pool thread frees it.
        if (page.records)
            freeOffThread(std::exchange(categories, std::move(*page.records)));
        else
            errorNotice(page.message);
    } catch (const std::exception &error) {
        if (!self || generation != m_generation)
            co_return;
        isLoading = false;
        failureNotice("CategoryTestBatchController", error);
        loadFailure = LoadReplies::unreadableText();
    }
    emit changed();
}
