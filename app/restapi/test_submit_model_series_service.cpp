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
    // Copied: the caller may let the service go while the request runs.
    const auto showError = m_showError;
    try {
        auto tokenRead = TokenSource::read();
        const std::optional<QString> token = co_await std::move(tokenRead);
        QNetworkRequest request(QUrl(baseUrl() + QLatin1String(kStorePath)));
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
            co_return QString::fromUtf8(reply.body);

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

QCoro::Task<TestSubmissionReply> TestSubmitModelSeriesService::submitTestSeriesReply(
    TestSubmissionModel model, std::chrono::milliseconds limit) const
{
    auto waiting = withTimeout(submitTestSeries(std::move(model)), limit);
    const std::optional<QString> text = co_await std::move(waiting);
    if (!text) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
        throw TestSubmissionTimeout("the server did not answer within " + std::to_string(seconds) + " seconds");
    }
    // submitTestSeries hands back only text that decoded as JSON.
    const std::optional<TestSubmissionReply> reply = TestSubmissionReply::fromText(*text);
    if (!reply)
        throw TestSubmissionError("Error submitting test series: The server's reply could not be read.");
    co_return *reply;
}
