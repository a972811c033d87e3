#include "app/controller/homecontroller/homecontroller.h"

#include "app/controller/controller_support.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/json/json_values.h"

#include <QDebug>
#include <QPointer>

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
    options.forceRefresh = forceRefresh;
    options.refreshInBackground = true;
    options.onBackgroundRefresh = [self](const Json &envelope) {
        if (self)
            self->_onBackgroundRefresh(envelope);
    };
    try {
        auto homePageTask = ApiServices::homePage(std::move(options));
        const EnvelopeReply reply = co_await std::move(homePageTask);
        if (!self || generation != m_generation)
            co_return;
        const Json decoded = decodeEnvelope(reply);
        if (ReplyRules::statusCodeIs200(decoded)) {
            _applyHomePayload(decoded);
            isLoading = false;
        } else {
            isLoading = false;
            errorNotice(ReplyRules::messageText(decoded));
        }
    } catch (const std::exception &error) {
        if (!self || generation != m_generation)
            co_return;
        qDebug().noquote()
            << QStringLiteral("[HomeController] home feed unreadable: %1").arg(QString::fromUtf8(error.what()));
        isLoading = false;
    }
    emit changed();
}

void HomeController::_onBackgroundRefresh(const Json &envelope)
{
    if (!envelope.is_object() || !ReplyRules::statusCodeIs200(envelope))
        return;
    try {
        _applyHomePayload(envelope);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("[HomeController] background refresh unreadable: %1")
                                  .arg(QString::fromUtf8(error.what()));
        return;
    }
    emit changed();
}

void HomeController::_applyHomePayload(const Json &reply)
{
    const Json &data = member(reply, "data");
    JsonRecord::requireObject(data, "home feed");

    QList<Banner> banners = readOptionalList<Banner>(data, "banner");
    QList<HomePageCategory> categories = readOptionalList<HomePageCategory>(data, "home_page_category");
    std::optional<Announcement> newAnnouncement;
    if (const Json &value = JsonRecord::field(data, "announcement"); !value.is_null())
        newAnnouncement = Announcement::fromJson(value);
    std::optional<HomePopup> popup;
    if (const Json &value = JsonRecord::field(data, "home_popup"); value.is_object() && !value.empty()) {
        HomePopup read = HomePopup::fromJson(value);
        if (read.hasImage())
            popup = std::move(read);
    }
    QList<home_model::VideoPackage> videos = readOptionalList<home_model::VideoPackage>(data, "video_package");
    QList<TestPackage> tests = readOptionalList<TestPackage>(data, "test_package");
    QList<home_model::VideoPackage> batches = _testBatchGroups(JsonRecord::field(data, "test_batch_package"));
    QList<StudentReview> reviews = readOptionalList<StudentReview>(data, "student_reviews");

    banner = std::move(banners);
    homePageCategory = std::move(categories);
    announcement = std::move(newAnnouncement);
    homePopup = std::move(popup);
    videoPackage = std::move(videos);
    testPackage = std::move(tests);
    testBatchPackage = std::move(batches);
    studentReviews = std::move(reviews);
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
