#include "app/controller/allcoursesvideocontroller/package_list_controller.h"

#include "app/controller/controller_support.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"

#include <QDebug>
#include <QPointer>

using namespace ControllerSupport;

PackageListController::PackageListController(const char *component, QObject *parent)
    : Controller(parent)
    , m_component(component)
{ }

QCoro::Task<> PackageListController::fetchAllCourseList(qint64 categoryId, bool forceRefresh)
{
    QPointer<PackageListController> self(this);
    const quint64 generation = ++m_generation;
    m_categoryId = categoryId;
    isLoading = packages.isEmpty();
    isFetching = true;
    emit changed();

    ApiServices::CacheOptions options;
    options.forceRefresh = forceRefresh;
    options.refreshInBackground = !forceRefresh;
    options.onBackgroundRefresh = [self, generation](const Json &envelope) {
        if (self)
            self->_onBackgroundRefresh(generation, envelope);
    };
    try {
        auto requestPackagesTask = requestPackages(categoryId, std::move(options));
        const EnvelopeReply reply = co_await std::move(requestPackagesTask);
        if (!self || generation != m_generation)
            co_return;
        const Json envelope = decodeEnvelope(reply);
        loadFailure = LoadReplies::failure(envelope);
        loadFailureCategoryId = categoryId;
        if (ReplyRules::statusCodeIs200(envelope) && !loadFailure) {
            _applyPayload(envelope);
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
        failureNotice(m_component, error);
        loadFailure = LoadReplies::unreadableText();
        loadFailureCategoryId = categoryId;
    }
    isFetching = false;
    emit changed();
}

void PackageListController::_applyPayload(const Json &envelope)
{
    const Json &data = member(envelope, "data");
    if (!data.is_object())
        throw RecordReadError(
            std::string("The field \"data\" holds ") + data.type_name() + " where an object was expected.");
    categorymodel::Data read = categorymodel::Data::fromJson(data);
    packages = read.video_package.value_or(QList<categorymodel::VideoPackage>());
    packageData = std::move(read);
}

void PackageListController::setSelectedCategory(qint64 categoryId)
{
    if (selectedCategoryId == categoryId && !packages.isEmpty())
        return;
    selectedCategoryId = categoryId;
    fetchAllCourseList(categoryId);
    emit changed();
}

void PackageListController::_onBackgroundRefresh(quint64 generation, const Json &envelope)
{
    if (generation != m_generation || !envelope.is_object() || !ReplyRules::statusCodeIs200(envelope))
        return;
    try {
        _applyPayload(envelope);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("[%1] background refresh unreadable: %2")
                                  .arg(QString::fromLatin1(m_component), QString::fromUtf8(error.what()));
        return;
    }
    packagesCategoryId = m_categoryId;
    emit changed();
}
