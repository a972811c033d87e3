#include "app/controller/homecontroller/homecontroller.h"

#include "app/controller/controller_support.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/async/off_thread.h"
#include "platform/json/json_values.h"

#include <QDebug>
#include <QPointer>

#include <utility>

using namespace ControllerSupport;

HomeController::HomeController(QObject *parent)
    : Controller(parent)
{ }

QCoro::Task<> HomeController::fetchHome(bool forceRefresh)
{
    QPointer<HomeController> self(this);
    const quint64 generation = ++m_generation;
    // A refresh over a feed on screen keeps it there without a loading state.
    isLoading = banner.isEmpty() && homePageCategory.isEmpty() && videoPackage.isEmpty() && testPackage.isEmpty();
    emit changed();

    ApiServices::CacheOptions options;
    // After a failed load (a Retry, a pull to refresh) the academy is asked first: the stored copy may be
    // the very reply that failed.
    options.forceRefresh = forceRefresh || loadFailure.has_value();
    options.refreshInBackground = true;
    options.onBackgroundRefreshShared = [self, generation](std::shared_ptr<const Json> envelope) {
        if (self)
            self->_onBackgroundRefresh(generation, std::move(envelope));
    };
    try {
        auto homePageTask = ApiServices::homePage(std::move(options));
        EnvelopeReply reply = co_await std::move(homePageTask);
        if (!self || generation != m_generation)
            co_return;
        // A feed can hold thousands of categories: a pool thread reads the records and frees the
        // reply (it holds the only reference), while the window goes on drawing.
        auto reading = readListOffThread(
            std::move(reply),
            [](const Json &envelope) {
                return std::make_pair(_readHomePayload(envelope), LoadReplies::storedCopyFailure(envelope));
            },
            "HomeController");
        auto page = co_await std::move(reading);
        if (!self || generation != m_generation)
            co_return;
        isLoading = false;
        loadFailure = page.failure;
        if (page.records) {
            // The stored copy answered for a refresh that failed: the feed stands, and the failure is said.
            loadFailure = std::move(page.records->second);
            _takeFeed(std::move(page.records->first));
        } else {
            errorNotice(page.message);
        }
    } catch (const std::exception &error) {
        if (!self || generation != m_generation)
            co_return;
        qDebug().noquote()
            << QStringLiteral("[HomeController] home feed unreadable: %1").arg(QString::fromUtf8(error.what()));
        isLoading = false;
        loadFailure = LoadReplies::unreadableText();
    }
    emit changed();
}

QCoro::Task<> HomeController::_onBackgroundRefresh(quint64 generation, std::shared_ptr<const Json> envelope)
{
    QPointer<HomeController> self(this);
    // Read on a pool thread, as the first reply is.
    auto read = [envelope = std::move(envelope)]() -> std::optional<Feed> {
        if (!envelope->is_object() || !ReplyRules::statusCodeIs200(*envelope))
            return std::nullopt;
        return _readHomePayload(*envelope);
    };
    std::optional<Feed> feed;
    try {
        auto reading = runOffThread(std::move(read));
        feed = co_await std::move(reading);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("[HomeController] background refresh unreadable: %1")
                                  .arg(QString::fromUtf8(error.what()));
        co_return;
    }
    if (!self || !feed)
        co_return;
    // Fresher than the stored copy its own load may still be reading: that one is dropped.
    if (generation == m_generation) {
        ++m_generation;
        isLoading = false;
    }
    _takeFeed(std::move(*feed));
    emit changed();
}

void HomeController::_applyHomePayload(const Json &reply)
{
    _takeFeed(_readHomePayload(reply));
}

HomeController::Feed HomeController::_readHomePayload(const Json &reply)
{
    const Json &data = member(reply, "data");
    JsonRecord::requireObject(data, "home feed");

    Feed feed;
    feed.banner = readOptionalList<Banner>(data, "banner");
    feed.homePageCategory = readOptionalList<HomePageCategory>(data, "home_page_category");
    if (const Json &value = JsonRecord::field(data, "announcement"); !value.is_null())
        feed.announcement = Announcement::fromJson(value);
    if (const Json &value = JsonRecord::field(data, "home_popup"); value.is_object() && !value.empty()) {
        HomePopup read = HomePopup::fromJson(value);
        if (read.hasImage())
            feed.homePopup = std::move(read);
    }
    feed.videoPackage = readOptionalList<home_model::VideoPackage>(data, "video_package");
    feed.testPackage = readOptionalList<TestPackage>(data, "test_package");
    feed.testBatchPackage = _testBatchGroups(JsonRecord::field(data, "test_batch_package"));
    feed.studentReviews = readOptionalList<StudentReview>(data, "student_reviews");
    return feed;
}

void HomeController::_takeFeed(Feed feed)
{
    // The feed it replaces can be thousands of records too: a pool thread frees it.
    freeOffThread(std::exchange(static_cast<Feed &>(*this), std::move(feed)));
}

QList<home_model::VideoPackage> HomeController::_testBatchGroups(const Json &value)
{
    if (!value.is_array())
        return {};
    QList<home_model::VideoPackage> groups;
    try {
        for (const Json &item : value) {
            JsonRecord::requireObject(item, "test batch group");
            JsonRecord::getInt(item, "id");
            JsonRecord::getInt(item, "show_case_id");
            home_model::VideoPackage group;
            group.showCase = JsonRecord::getString(item, "show_case");
            group.videoPackage = readOptionalList<VideoPackageList>(item, "test_batch_package");
            const Json &sequence = JsonRecord::field(item, "sequence");
            const QString text = sequence.is_null() ? QStringLiteral("0") : jsonTextForm(sequence);
            bool ok = false;
            const qint64 parsed = text.toLongLong(&ok, 10);
            group.sequence = ok ? parsed : 0;
            groups.append(std::move(group));
        }
    } catch (const std::exception &error) {
        qDebug().noquote()
            << QStringLiteral("[HomeController] test batch groups unreadable: %1").arg(QString::fromUtf8(error.what()));
        return {};
    }
    return groups;
}
