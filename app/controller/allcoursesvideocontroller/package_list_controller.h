#pragma once

#include "app/models/paidcourses/categorymodel.h"
#include "app/restapi/api_services.h"
#include "platform/state/controller.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The packages of one category: the state and rules the paid video courses and the test batches
// share; each names its own endpoint. The latest fetch owns the list; replies to earlier ones drop.
class PackageListController : public Controller
{
    Q_OBJECT
public:
    bool isLoading = false;
    // The latest fetch has not ended yet (isLoading says so only while the list is empty).
    bool isFetching = false;
    std::optional<categorymodel::Data> packageData;
    QList<categorymodel::VideoPackage> packages;
    std::optional<qint64> selectedCategoryId;
    // The category the packages were fetched for (none before the first reply): a screen of another
    // category shows its own loading or empty state instead.
    std::optional<qint64> packagesCategoryId;
    // Why the last fetch failed, for loadFailureCategoryId (no connection, a server error, an
    // unreadable reply); none after one that arrived.
    std::optional<QString> loadFailure;
    std::optional<qint64> loadFailureCategoryId;

    QCoro::Task<> fetchAllCourseList(qint64 categoryId, bool forceRefresh = false);
    // Reads the envelope's data (an object) into packageData and packages; throws on the wrong shape.
    void _applyPayload(const Json &envelope);
    // Selects a category and loads it, unless it is already selected and loaded.
    void setSelectedCategory(qint64 categoryId);

protected:
    PackageListController(const char *component, QObject *parent);
    virtual QCoro::Task<EnvelopeReply> requestPackages(qint64 categoryId, ApiServices::CacheOptions options) = 0;

private:
    // What _applyPayload reads, touching nothing else (it runs on a pool thread).
    static categorymodel::Data _readPayload(const Json &envelope);
    void _take(categorymodel::Data read);
    QCoro::Task<> _onBackgroundRefresh(quint64 generation, std::shared_ptr<const Json> envelope);

    const char *m_component;
    quint64 m_generation = 0;
    qint64 m_categoryId = 0;
};
