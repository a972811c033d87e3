/*
 * Runs the catalogue search and holds its test and video hits. Each call takes a new generation
 * number, and a coroutine that resumes with an older one returns without changing a member or
 * emitting changed(). The newest search alone ends the loading state, on success and on failure
 * alike.
 */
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
    // If a second search starts while the first waits, m_generation goes from 1 to 2; the first
    // resumes holding 1, sees the mismatch and stops.
    const quint64 generation = ++m_generation;
    isLoading = true;
    searchedTerm = search;
    emit changed();
    try {
        auto getSearchTask = ApiServices::getSearch(search);
        EnvelopeReply reply = co_await std::move(getSearchTask);
        if (!self || generation != m_generation)
            co_return;
        struct Results {
            QList<SearchModel> tests;
            QList<VideoCourse> videos;
        };
        // Both lists are read before either is replaced; a reply without video courses has none.
        auto reading = readListOffThread(
            std::move(reply),
            [](const Json &envelope) {
                return Results { readList<SearchModel>(member(envelope, "data"), "data"),
                    readOptionalList<VideoCourse>(envelope, "video_course") };
            },
            "FilterController");
        auto page = co_await std::move(reading);
        if (!self || generation != m_generation)
            co_return;
        // No connection, a server error, a web page or a reply of the wrong shape is a failed search,
        // never "No results found".
        searchFailure = page.failure;
        isLoading = false;
        // A failed search leaves the earlier hits in both lists, so searchFailure has to be looked
        // at before they are taken as the answer to searchedTerm.
        if (page.records) {
            testPackageResults = std::move(page.records->tests);
            videoPackageResults = std::move(page.records->videos);
        } else {
            errorNotice(page.message);
        }
    } catch (const std::exception &error) {
        // A late failure of a replaced search must not end the loading state of the newer one or
        // show a notice for it.
        if (!self || generation != m_generation)
            co_return;
        isLoading = false;
        searchFailure = describeFailure("FilterController", error);
        failureNotice("FilterController", error);
    }
    emit changed();
}
