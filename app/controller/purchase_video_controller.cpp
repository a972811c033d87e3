/*
 * Loads the purchase history into purchaseList page by page, and can swap a single row for a fresh
 * copy. fetchPurchaseEbookList records its outcome in loadFailed and loadFailure, and these in
 * turn decide whether the next fetch forces a refresh. refreshPurchase walks the pages again up to
 * the one the screens reached, and leaves paging and failure state alone. Both test a QPointer
 * after each await before they touch a member.
 */
#include "app/controller/purchase_video_controller.h"

#include "app/controller/controller_support.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

PurchaseVideoController::PurchaseVideoController(QObject *parent)
    : Controller(parent)
{ }

QCoro::Task<bool> PurchaseVideoController::fetchPurchaseEbookList(int pageNumber, bool forceRefresh)
{
    QPointer<PurchaseVideoController> self(this);
    bool arrived = false;
    // After a failed load (a Retry, the page opened again) the academy is asked first: the stored copy
    // may be the very reply that failed.
    forceRefresh = forceRefresh || loadFailed || loadFailure.has_value();
    try {
        auto getPurchaseCourseTask = ApiServices::getPurchaseCourse(pageNumber, forceRefresh);
        EnvelopeReply reply = co_await std::move(getPurchaseCourseTask);
        if (!self)
            co_return false;
        struct Page {
            QList<PurchasesModel> rows;
            std::optional<QString> storedCopyFailure;
        };
        // The reading lambda captures nothing and must stay so, because the controller may be
        // destroyed before the reading ends.
        auto reading = ControllerSupport::readListOffThread(
            std::move(reply),
            [](const Json &envelope) {
                const Json &data = ControllerSupport::member(envelope, "data");
                Page page;
                page.rows = ControllerSupport::readList<PurchasesModel>(ControllerSupport::member(data, "data"), "data.data");
                ControllerSupport::requireIntegerTotal(data);
                page.storedCopyFailure = LoadReplies::storedCopyFailure(envelope);
                return page;
            },
            "PurchaseVideo");
        auto read = co_await std::move(reading);
        if (!self)
            co_return false;
        isLoading = false;
        if (read.records) {
            // Page 1 starts the list again, even when it comes back empty. Later pages are
            // appended with no check for duplicates, so a page asked for twice shows its rows
            // twice.
            if (pageNumber == 1)
                purchaseList.clear();
            if (read.records->rows.isEmpty()) {
                // Only an empty page marks the end; a short page keeps hasMore true, so one more
                // request is needed to find it.
                hasMore = false;
            } else {
                purchaseList.append(read.records->rows);
                hasMore = true;
            }
            loadFailed = false;
            // The stored copy answered for a refresh that failed: the list stands, and the failure is said.
            loadFailure = read.records->storedCopyFailure;
            arrived = true;
        } else {
            // The rows and hasMore stay as they were, so pages already loaded remain on screen.
            ControllerSupport::errorNotice(read.message);
            // No connection, a server error or a reply that cannot be read is a failure the screens
            // say, never "no purchases".
            if (read.failure) {
                loadFailed = true;
                loadFailure = read.failure;
            }
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return false;
        qDebug().noquote() << "[PurchaseVideo] purchase history not read:" << error.what();
        isLoading = false;
        loadFailed = true;
        loadFailure = LoadReplies::unreadableText();
    }
    if (!self)
        co_return false;
    emit changed();
    co_return arrived;
}

QCoro::Task<std::optional<PurchasesModel>> PurchaseVideoController::refreshPurchase(
    qint64 packageId, QString purchaseType)
{
    QPointer<PurchaseVideoController> self(this);
    // The id counts only together with the type. A missing id compares as 0 and a missing type as
    // an empty string.
    const auto same = [packageId, purchaseType](const PurchasesModel &row) {
        return row.test_video_id.value_or(0) == packageId && row.purchase_type.value_or(QString()) == purchaseType;
    };
    // At least page 1 is read, even if page is 0. The bound is taken once, so a screen that
    // advances page during an await does not lengthen the search.
    const int lastPage = std::max(1, page);
    for (int pageNumber = 1; pageNumber <= lastPage; ++pageNumber) {
        QList<PurchasesModel> rows;
        try {
            auto pageTask = ApiServices::getPurchaseCourse(pageNumber, true);
            const EnvelopeReply reply = co_await std::move(pageTask);
            if (!self)
                co_return std::nullopt;
            const Json envelope = ControllerSupport::decodeEnvelope(reply);
            // One refused page ends the whole search with none; later pages are not tried.
            if (!ReplyRules::statusCodeIs200(envelope))
                co_return std::nullopt;
            rows = ControllerSupport::readList<PurchasesModel>(
                ControllerSupport::member(ControllerSupport::member(envelope, "data"), "data"), "data.data");
        } catch (const std::exception &error) {
            // This path touches no member, so self needs no test here.
            qDebug().noquote() << "[PurchaseVideo] purchase not read again:" << error.what();
            co_return std::nullopt;
        }
        const auto fresh = std::find_if(rows.cbegin(), rows.cend(), same);
        // An empty page means the history ends before lastPage, so the search stops; a page of
        // other rows moves it on.
        if (fresh == rows.cend()) {
            if (rows.isEmpty())
                break;
            continue;
        }
        // Every matching row is overwritten in place. If none is listed, the fresh row is still
        // returned.
        for (PurchasesModel &listed : purchaseList) {
            if (same(listed))
                listed = *fresh;
        }
        emit changed();
        co_return *fresh;
    }
    co_return std::nullopt;
}
