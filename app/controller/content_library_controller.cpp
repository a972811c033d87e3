#include "app/controller/content_library_controller.h"

#include "app/controller/controller_support.h"
#include "app/models/json_value_readers.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/async/off_thread.h"

#include <QDebug>
#include <QPointer>

ContentLibraryController::ContentLibraryController(QObject *parent)
    : Controller(parent)
{ }

QString ContentLibraryController::tagFor(const QString &slug, std::optional<qint64> folderId)
{
    // Only an absent folder is the root's tag; 0 keeps its digit (its page is still the root's).
    const QString folder = folderId ? QString::number(*folderId) : QStringLiteral("root");
    return QStringLiteral("content-library-") + slug + QLatin1Char('-') + folder;
}

QCoro::Task<> ContentLibraryController::load(QString slug, std::optional<qint64> folderId)
{
    QPointer<ContentLibraryController> self(this);
    isLoading = !pageData.has_value();
    libraryMessage.clear();
    emit changed();
    try {
        auto getContentLibraryTask = ApiServices::getContentLibrary(slug, folderId);
        const EnvelopeReply reply = co_await std::move(getContentLibraryTask);
        if (!self)
            co_return;
        // A library can hold thousands of entries: the reply is read on a pool thread, as the home's is.
        struct Read {
            std::optional<ContentLibraryPageData> page;
            QString message;
        };
        auto read = [reply]() {
            const Json envelope = ControllerSupport::decodeEnvelope(reply);
            const Json &data = JsonRecord::field(envelope, "data");
            Read out;
            // A web page or a server error says it failed, not the stand-in's "Success".
            if (const std::optional<QString> failure = LoadReplies::failure(envelope)) {
                out.message = *failure;
            } else if (ReplyRules::statusCodeIs200(envelope) && data.is_object()) {
                out.page = ContentLibraryPageData::fromJson(data);
                // A stored copy standing in for a failed request is shown under the failure's words.
                out.message = LoadReplies::storedCopyFailure(envelope).value_or(QString());
            } else {
                out.message
                    = ReplyRules::messageTextIfPresent(envelope).value_or(QStringLiteral("Unable to load this library."));
            }
            return out;
        };
        auto reading = runOffThread(std::move(read));
        Read page = co_await std::move(reading);
        if (!self)
            co_return;
        if (page.page)
            pageData = std::move(*page.page);
        libraryMessage = page.message;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        qDebug().noquote() << "[ContentLibrary] page not read:" << error.what();
        libraryMessage = QStringLiteral("Unable to load this library. Check your connection and try again.");
    }
    if (!self)
        co_return;
    isLoading = false;
    emit changed();
}
