#pragma once

#include "app/models/home/home_model.h"
#include "platform/json/json_fwd.h"
#include "platform/state/controller.h"

#include <QCoroTask>
#include <QList>

#include <memory>
#include <optional>

// The records of one home reply: banners, category tiles, announcement, pop-up, showcases and
// student reviews.
struct HomeFeed {
    QList<Banner> banner;
    QList<HomePageCategory> homePageCategory;
    QList<home_model::VideoPackage> videoPackage;
    QList<TestPackage> testPackage;
    QList<home_model::VideoPackage> testBatchPackage;
    QList<StudentReview> studentReviews;
    std::optional<Announcement> announcement;
    std::optional<HomePopup> homePopup;
};

// The home feed held for the screens. A reply is read whole before any member changes, so an
// unreadable one leaves the previous feed.
class HomeController : public Controller, public HomeFeed
{
    Q_OBJECT
public:
    using Feed = HomeFeed;

    explicit HomeController(QObject *parent = nullptr);

    bool isLoading = false;
    // Why the last fetch failed (no connection, a server error, an unreadable reply); none after one
    // that arrived.
    std::optional<QString> loadFailure;

    QCoro::Task<> fetchHome(bool forceRefresh = false);
    // Applies one decoded home reply; throws (changing nothing) when it cannot be read.
    void _applyHomePayload(const Json &reply);
    // Reads one decoded home reply; throws when it cannot be read. Touches nothing else: it runs on a
    // pool thread.
    static Feed _readHomePayload(const Json &reply);
    // The test-batch groups of the value of "test_batch_package"; empty when any group is unreadable.
    static QList<home_model::VideoPackage> _testBatchGroups(const Json &value);

private:
    QCoro::Task<> _onBackgroundRefresh(quint64 generation, std::shared_ptr<const Json> envelope);
    void _takeFeed(Feed feed);

    quint64 m_generation = 0;
};
