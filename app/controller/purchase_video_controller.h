#pragma once

#include "app/models/purchase/purchasesmodel.h"
#include "platform/state/controller.h"

#include <QCoroTask>

#include <optional>
#include <QList>
#include <QString>

// The student's purchase history (every kind of purchase), page by page.
class PurchaseVideoController : public Controller
{
    Q_OBJECT
public:
    explicit PurchaseVideoController(QObject *parent = nullptr);

    bool isLoading = true;
    // The page the screens last asked for; screens set and advance it, this controller never does.
    int page = 1;
    bool hasMore = true;
    QList<PurchasesModel> purchaseList;
    // The last fetch got a reply that could not be read (the screen offers Retry, not "No courses yet").
    bool loadFailed = false;
    // Why the last fetch failed, in words (no connection, a server error, an unreadable reply); none
    // after one that arrived.
    std::optional<QString> loadFailure;

    // Loads one page; answers whether it arrived, so a screen advances its page only after a success.
    // It does not raise isLoading: a screen keeps its own flag for a page in flight.
    QCoro::Task<bool> fetchPurchaseEbookList(int pageNumber, bool forceRefresh = false);
    // Reads one listed purchase afresh (a screen back from a lesson wants its new counts): the pages
    // up to the one reached are read again until the row shows, and its fresh copy takes its place.
    // The list keeps its rows, order and paging. Answers the fresh row, or none.
    QCoro::Task<std::optional<PurchasesModel>> refreshPurchase(qint64 packageId, QString purchaseType);
};
