#include "app/controller/content_library_controller.h"

#include "app/controller/controller_support.h"
#include "app/models/json_value_readers.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"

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
        const Json envelope = ControllerSupport::decodeEnvelope(reply);
        const Json &data = JsonRecord::field(envelope, "data");
        // A web page or a server error says it failed, not the stand-in's "Success".
        if (const std::optional<QString> failure = LoadReplies::failure(envelope)) {
            libraryMessage = *failure;
        } else if (ReplyRules::statusCodeIs200(envelope) && data.is_object()) {
            pageData = ContentLibraryPageData::fromJson(data);
            // A stored copy standing in for a failed request is shown under the failure's words.
            libraryMessage = LoadReplies::storedCopyFailure(envelope).value_or(QString());
        } else {
            libraryMessage
                = ReplyRules::messageTextIfPresent(envelope).value_or(QStringLiteral("Unable to load this library."));
        }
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
