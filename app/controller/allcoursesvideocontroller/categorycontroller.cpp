#include "app/controller/allcoursesvideocontroller/categorycontroller.h"

#include "app/controller/controller_support.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/async/off_thread.h"

#include <QDebug>
#include <QPointer>

#include <utility>

using namespace ControllerSupport;

CategoryController::CategoryController(QObject *parent)
    : Controller(parent)
{ }

QCoro::Task<> CategoryController::fetchCategoryData(QString kind, bool forceRefresh)
{
    QPointer<CategoryController> self(this);
    const quint64 generation = ++m_generation;
    // After a failed load of this kind (a Retry, a pull to refresh, the page opened again) the academy is
    // asked first: the stored copy may be the very reply that failed.
    forceRefresh = forceRefresh || (loadFailure && loadFailureKind == kind);
    m_kind = kind;
    // A list of this kind already on screen stays without a spinner while it refreshes; another kind's
    // list is nothing this kind's screens can show, so they show the loading state.
    isLoading = categories.isEmpty() || categoriesKind != kind;
    emit changed();

    ApiServices::CacheOptions options;
    options.forceRefresh = forceRefresh;
    options.refreshInBackground = !forceRefresh;
    options.onBackgroundRefreshShared = [self, generation](std::shared_ptr<const Json> envelope) {
        if (self)
            self->_onBackgroundRefresh(generation, std::move(envelope));
    };
    try {
        auto getCategoryListTask = ApiServices::getCategoryList(kind, std::move(options));
        EnvelopeReply reply = co_await std::move(getCategoryListTask);
        if (!self || generation != m_generation)
            co_return;
        // A reply can hold thousands of categories: a pool thread reads them while the loading state
        // stays on screen.
        auto reading = readListOffThread(
            std::move(reply), [](const Json &envelope) { return _readPayload(envelope); }, "CategoryController");
        auto page = co_await std::move(reading);
        if (!self || generation != m_generation)
            co_return;
        loadFailure = page.failure;
        loadFailureKind = kind;
        isLoading = false;
        if (page.records) {
            _take(std::move(*page.records));
            categoriesKind = kind;
        } else {
            errorNotice(page.message);
        }
    } catch (const std::exception &error) {
        if (!self || generation != m_generation)
            co_return;
        isLoading = false;
        failureNotice("CategoryController", error);
        loadFailure = LoadReplies::unreadableText();
        loadFailureKind = kind;
    }
    emit changed();
}

void CategoryController::_applyPayload(const Json &envelope)
{
    categories = _readPayload(envelope);
}

QList<CategoryData> CategoryController::_readPayload(const Json &envelope)
{
    return readList<CategoryData>(member(envelope, "data"), "data");
}

void CategoryController::_take(QList<CategoryData> list)
{
    // The list it replaces can be thousands long too: a pool thread frees it.
    freeOffThread(std::exchange(categories, std::move(list)));
}

QCoro::Task<> CategoryController::_onBackgroundRefresh(quint64 generation, std::shared_ptr<const Json> envelope)
{
    if (generation != m_generation)
        co_return;
    QPointer<CategoryController> self(this);
    // Read on a pool thread, as the first reply is.
    auto read = [envelope = std::move(envelope)]() -> std::optional<QList<CategoryData>> {
        if (!envelope->is_object() || !ReplyRules::statusCodeIs200(*envelope))
            return std::nullopt;
        return _readPayload(*envelope);
    };
    std::optional<QList<CategoryData>> list;
    try {
        auto reading = runOffThread(std::move(read));
        list = co_await std::move(reading);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("[CategoryController] background refresh unreadable: %1")
                                  .arg(QString::fromUtf8(error.what()));
        co_return;
    }
    if (!self || generation != m_generation || !list)
        co_return;
    // Fresher than the stored copy its own fetch may still be reading: that one is dropped.
    ++m_generation;
    isLoading = false;
    loadFailure.reset();
    loadFailureKind = m_kind;
    _take(std::move(*list));
    categoriesKind = m_kind;
    emit changed();
}
