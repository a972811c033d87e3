#pragma once

#include "app/models/favourite/favouritemodels.h"
#include "platform/state/controller.h"

#include <QCoroTask>
#include <QList>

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

    QCoro::Task<> favListVideo();
    QCoro::Task<> favListEbook();
    QCoro::Task<> favListTest();
};
