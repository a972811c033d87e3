#pragma once

#include "app/models/favourite/favouritemodels.h"
#include "platform/state/controller.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The student's three favourites lists as the backend reports them. Screens keep their own loading
// flags.
class WishController : public Controller
{
    Q_OBJECT
public:
    explicit WishController(QObject *parent = nullptr);

    QList<TestFavData> favTestList;
    QList<EbookFavModel> favEbookList;
    QList<VideoFavModel> favVideoList;
    // Why the last fetch of each list failed (no connection, a server error, an unreadable reply);
    // none after one that arrived. The list keeps what it had.
    std::optional<QString> favTestFailure;
    std::optional<QString> favEbookFailure;
    std::optional<QString> favVideoFailure;

    QCoro::Task<> favListVideo();
    QCoro::Task<> favListEbook();
    QCoro::Task<> favListTest();
};
