#include "app/controller/purchase_video_controller.h"

#include "app/controller/envelope_decoding.h"
#include "app/restapi/api_services.h"

#include <QDebug>
#include <QPointer>

PurchaseVideoController::PurchaseVideoController(QObject *parent)
    : Controller(parent)
{ }

QCoro::Task<bool> PurchaseVideoController::fetchPurchaseEbookList(int pageNumber, bool forceRefresh)
{
    QPointer<PurchaseVideoController> self(this);
    bool arrived = false;
    try {
        const EnvelopeReply reply = co_await ApiServices::getPurchaseCourse(pageNumber, forceRefresh);
        if (!self)
            co_return false;
        const Json envelope = EnvelopeDecoding::decode(reply);
        if (EnvelopeDecoding::isSuccess(envelope)) {
            const Json &data = EnvelopeDecoding::member(envelope, "data");
            const QList<PurchasesModel> rows
                = EnvelopeDecoding::readList<PurchasesModel>(EnvelopeDecoding::member(data, "data"), "data.data");
            EnvelopeDecoding::requireIntegerTotal(data);
            if (pageNumber == 1)
                purchaseList.clear();
            if (rows.isEmpty()) {
                hasMore = false;
            } else {
                purchaseList.append(rows);
                hasMore = true;
            }
            isLoading = false;
            arrived = true;
        } else {
            const QString text = EnvelopeDecoding::message(envelope);
            isLoading = false;
            EnvelopeDecoding::errorToast(text);
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return false;
        qDebug().noquote() << "[PurchaseVideo] purchase history not read:" << error.what();
        isLoading = false;
    }
    if (!self)
        co_return false;
    emit changed();
    co_return arrived;
}
