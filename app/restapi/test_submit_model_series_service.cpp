#include "app/restapi/test_submit_model_series_service.h"

#include "app/restapi/api_url.h"
#include "app/restapi/notice_sink.h"
#include "app/restapi/own_request.h"
#include "app/restapi/token_source.h"
#include "platform/async/timeout.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <QDebug>
#include <QUrl>

#include <chrono>

namespace {

// A stalled link ends in the normal failure path instead of a spinner that never stops; only
// inactivity counts, so a slow but moving upload still completes.
constexpr std::chrono::milliseconds kInactivityLimit { 120000 };

const char *const kStorePath = "/student-attend-test-series-store-data";

struct AcceptedReply {
    QString text;
    Json body;
};

// Sends the attempt; the reply text when the backend answers 200 with JSON, with the JSON it decoded to.
QCoro::Task<AcceptedReply> send(TestSubmissionModel model, std::function<void(const QString &)> showError)
{
    try {
        auto tokenRead = TokenSource::read();
        const std::optional<QString> token = co_await std::move(tokenRead);
        QNetworkRequest request(QUrl(TestSubmitModelSeriesService::baseUrl() + QLatin1String(kStorePath)));
        request.setRawHeader("Authorization", "Bearer " + token.value_or(QString()).toUtf8());
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("Accept", "application/json");
        const std::string body = dumpJson(model.toJson());
        // The answers themselves are never written to the log.
        qDebug().noquote() << "[TestSubmit] sending test=" + model.test_id
                + " answered=" + QString::number(model.all_attend_question.size());

        OwnRequest::Limits limits;
        limits.inactivity = kInactivityLimit;
        auto sending = OwnRequest::post(request, QByteArray(body.data(), static_cast<qsizetype>(body.size())), limits);
        const HttpReply reply = co_await std::move(sending);
        qDebug().noquote() << "[TestSubmit] reply status=" + QString::number(reply.statusCode);

        const std::optional<Json> decoded = parseJson(reply.body);
        if (!decoded)
            throw std::runtime_error("The server's reply could not be read.");
        if (reply.statusCode == 200)
            co_return AcceptedReply { QString::fromUtf8(reply.body), *decoded };

        if (!decoded->is_object())
            throw std::runtime_error("The server's reply could not be read.");
        QString message = QStringLiteral("Failed to submit test series");
        const auto found = decoded->find("message");
        if (found != decoded->end() && !found->is_null()) {
            if (!found->is_string())
                throw std::runtime_error("The server's message could not be read.");
            message = toQString(found->get<std::string>());
        }
        showError(message);
        throw std::runtime_error("Failed to submit test series: " + reply.reasonPhrase.toStdString());
    } catch (const std::exception &error) {
        const QString description = QString::fromUtf8(error.what());
        showError(QStringLiteral("Error submitting test: ") + description);
        throw TestSubmissionError(("Error submitting test series: " + description).toStdString());
    }
}

} // namespace

TestSubmitModelSeriesService::TestSubmitModelSeriesService(std::function<void(const QString &)> showError)
    : m_showError(showError ? std::move(showError) : std::function<void(const QString &)>(&NoticeSink::showError))
{ }

QString TestSubmitModelSeriesService::baseUrl()
{
    QString base = ApiUrl::base();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QCoro::Task<QString> TestSubmitModelSeriesService::submitTestSeries(TestSubmissionModel model) const
{
    // The notice sink is copied: the caller may let the service go while the request runs.
    auto sending = send(std::move(model), m_showError);
    const AcceptedReply accepted = co_await std::move(sending);
    co_return accepted.text;
}

QCoro::Task<TestSubmissionReply> TestSubmitModelSeriesService::submitTestSeriesReply(
    TestSubmissionModel model, std::chrono::milliseconds limit) const
{
    auto waiting = withTimeout(send(std::move(model), m_showError), limit);
    const std::optional<AcceptedReply> accepted = co_await std::move(waiting);
    if (!accepted) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
        throw TestSubmissionTimeout("the server did not answer within " + std::to_string(seconds) + " seconds");
    }
    // Read from the JSON the reply was checked with, not decoded a second time.
    co_return TestSubmissionReply::fromJson(accepted->body);
}
