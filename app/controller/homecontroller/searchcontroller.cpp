#include "app/controller/homecontroller/searchcontroller.h"

#include "app/controller/controller_support.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"

#include <QPointer>

using namespace ControllerSupport;

FilterController::FilterController(QObject *parent)
    : Controller(parent)
{ }

QCoro::Task<> FilterController::fetchSearchFilter(QString search)
{
    QPointer<FilterController> self(this);
    const quint64 generation = ++m_generation;
    isLoading = true;
    searchedTerm = search;
    emit changed();
    try {
        auto getSearchTask = ApiServices::getSearch(search);
        const EnvelopeReply reply = co_await std::move(getSearchTask);
        if (!self || generation != m_generation)
            co_return;
        const Json envelope = decodeEnvelope(reply);
        // No connection, a server error or a web page is a failed search, never "No results found".
        searchFailure = LoadReplies::failure(envelope);
        if (ReplyRules::statusCodeIs200(envelope) && !searchFailure) {
            // Both lists are read before either is replaced; a reply without video courses has none.
            QList<SearchModel> tests = readList<SearchModel>(member(envelope, "data"), "data");
            QList<VideoCourse> videos = readOptionalList<VideoCourse>(envelope, "video_course");
            testPackageResults = std::move(tests);
            videoPackageResults = std::move(videos);
            isLoading = false;
        } else {
            isLoading = false;
            if (!ReplyRules::statusCodeIs200(envelope))
                errorNotice(ReplyRules::messageText(envelope));
        }
    } catch (const std::exception &error) {
        if (!self || generation != m_generation)
            co_return;
        isLoading = false;
        searchFailure = describeFailure("FilterController", error);
        failureNotice("FilterController", error);
    }
    emit changed();
}
