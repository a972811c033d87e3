#include "app/controller/allcoursesvideocontroller/categorycontroller.h"

#include "app/controller/controller_support.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"

#include <QPointer>

using namespace ControllerSupport;

CategoryController::CategoryController(QObject *parent)
    : Controller(parent)
{ }

QCoro::Task<> CategoryController::fetchCategoryData(QString kind, bool forceRefresh)
{
    QPointer<CategoryController> self(this);
    const quint64 generation = ++m_generation;
    m_kind = kind;
    // A list already on screen stays without a spinner while it refreshes.
    isLoading = categories.isEmpty();
    emit changed();

    ApiServices::CacheOptions options;
    options.forceRefresh = forceRefresh;
    options.refreshInBackground = !forceRefresh;
    options.onBackgroundRefresh = [self, generation](const Json &envelope) {
        if (self)
            self->_onBackgroundRefresh(generation, envelope);
    };
    try {
        auto getCategoryListTask = ApiServices::getCategoryList(kind, std::move(options));
        const EnvelopeReply reply = co_await std::move(getCategoryListTask);
        if (!self || generation != m_generation)
            co_return;
        const Json envelope = decodeEnvelope(reply);
        loadFailure = LoadReplies::failure(envelope);
        loadFailureKind = kind;
        if (ReplyRules::statusCodeIs200(envelope) && !loadFailure) {
            _applyPayload(envelope);
            categoriesKind = kind;
            isLoading = false;
        } else {
            isLoading = false;
            errorNotice(ReplyRules::messageText(envelope));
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
    categories = readList<CategoryData>(member(envelope, "data"), "data");
}

void CategoryController::_onBackgroundRefresh(quint64 generation, const Json &envelope)
{
    if (generation != m_generation || !envelope.is_object() || !ReplyRules::statusCodeIs200(envelope))
        return;
    try {
        _applyPayload(envelope);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("[CategoryController] background refresh unreadable: %1")
                                  .arg(QString::fromUtf8(error.what()));
        return;
    }
    categoriesKind = m_kind;
    emit changed();
}
