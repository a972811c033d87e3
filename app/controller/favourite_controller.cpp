/*
 * Fetches the student's favourites by kind and keeps one list and one failure text for each. The
 * three public methods only choose the kind, the place of the rows in the reply and the two
 * members to fill; loadFavourites does the rest. It asks the backend, has the rows read off the
 * thread, stores them or shows a notice, then sets the failure and emits changed().
 */
#include "app/controller/favourite_controller.h"

#include "app/controller/controller_support.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"

#include <QDebug>
#include <QPointer>

namespace {

// Loads one favourites list into target. nestedRows: the rows lie in data.data instead of data.
template <class T>
QCoro::Task<> loadFavourites(QPointer<WishController> self, QString kind, bool nestedRows,
    QList<T> WishController::*target, std::optional<QString> WishController::*failure)
{
    // Stays none unless the load fails, so the assignment at the end also clears the failure of an
    // earlier fetch.
    std::optional<QString> failed;
    try {
        auto favouriteListTask = ApiServices::favouriteList(kind);
        EnvelopeReply reply = co_await std::move(favouriteListTask);
        // The controller may be destroyed while the coroutine is suspended, so self is tested
        // after each co_await before a member is touched.
        if (!self)
            co_return;
        auto reading = ControllerSupport::readListOffThread(
            std::move(reply),
            [nestedRows](const Json &envelope) {
                // For "ebook" the rows are read from data.data, for "test" and "video_course" from
                // data itself; the label passed along names the same place.
                const Json &data = ControllerSupport::member(envelope, "data");
                const Json &rows = nestedRows ? ControllerSupport::member(data, "data") : data;
                return ControllerSupport::readList<T>(rows, nestedRows ? "data.data" : "data");
            },
            "Wish");
        auto page = co_await std::move(reading);
        if (!self)
            co_return;
        failed = page.failure;
        if (page.records)
            (self.data()->*target) = std::move(*page.records);
        else
            ControllerSupport::errorNotice(page.message);
    } catch (const std::exception &error) {
        // The list keeps what it had; the page says the failure with Retry.
        qDebug().noquote() << "[Wish] favourites" << kind << "not read:" << error.what();
        failed = LoadReplies::unreadableText();
    }
    // The catch block falls through to here without testing self, and the exception may have come
    // out of a co_await during which the controller went away.
    if (!self)
        co_return;
    self.data()->*failure = failed;
    emit self->changed();
}

} // namespace

WishController::WishController(QObject *parent)
    : Controller(parent)
{ }

QCoro::Task<> WishController::favListVideo()
{
    QPointer<WishController> self(this);
    const QString kind = QStringLiteral("video_course");
    auto videoFavModelTask = loadFavourites<VideoFavModel>(self, kind, false, &WishController::favVideoList, &WishController::favVideoFailure);
    co_await std::move(videoFavModelTask);
}

QCoro::Task<> WishController::favListEbook()
{
    QPointer<WishController> self(this);
    const QString kind = QStringLiteral("ebook");
    auto ebookFavModelTask = loadFavourites<EbookFavModel>(self, kind, true, &WishController::favEbookList, &WishController::favEbookFailure);
    co_await std::move(ebookFavModelTask);
}

QCoro::Task<> WishController::favListTest()
{
    QPointer<WishController> self(this);
    const QString kind = QStringLiteral("test");
    auto testFavDataTask = loadFavourites<TestFavData>(self, kind, false, &WishController::favTestList, &WishController::favTestFailure);
    co_await std::move(testFavDataTask);
}
