/*
 * Asks the backend for a package's live classes and reduces the answer to a yes or no, with
 * request and decoding errors logged and counted as no.
 */
#include "app/services/live_class_availability_service.h"

#include "app/restapi/api_services.h"
#include "platform/json/json.h"

#include <QDebug>

QCoro::Task<bool> LiveClassAvailabilityService::hasVisibleClasses(qint64 packageId, QString packageType)
{
    // An id of zero or below is answered without a request.
    if (packageId <= 0)
        co_return false;
    try {
        auto getLiveClassesTask = ApiServices::getLiveClasses(packageId, packageType);
        const EnvelopeReply reply = co_await std::move(getLiveClassesTask);
        const Json body = reply.decodeBody();
        if (!body.is_object())
            co_return false;
        const auto it = body.find("data");
        // A missing, null or non-array data member gives false, as does an empty array.
        co_return it != body.end() && it->is_array() && !it->empty();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("[LiveClassAvailability] ") + QString::fromUtf8(error.what());
    }
    co_return false;
}
