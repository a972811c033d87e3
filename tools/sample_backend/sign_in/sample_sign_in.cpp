// kestovar_sample_sign_in: signs the sample student in at the sample backend named by
// KESTOVAR_API_BASE (a loopback address) and keeps the token where the program reads it, so the
// program starts signed in. With --sign-out it removes a kept token instead, so the program starts on
// its sign-in screen whatever an earlier run left. Tooling for scripts/run; the token is never printed.

#include "sample_academy.h"

#include "platform/storage/secure_store.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

using Json = nlohmann::json;

// Returns the exit code 1, so a caller can report and leave in one statement.
int fail(const char *why)
{
    std::fprintf(stderr, "kestovar_sample_sign_in: %s\n", why);
    return 1;
}

QCoro::Task<int> signIn()
{
    const QUrl base(QString::fromLocal8Bit(qgetenv("KESTOVAR_API_BASE")));
    if (!base.isValid() || !QHostAddress(base.host()).isLoopback())
        co_return fail("KESTOVAR_API_BASE must be the sample backend on a loopback address");

    QFile file(SampleAcademy::defaultDataDir() + QStringLiteral("/student.json"));
    if (!file.open(QIODevice::ReadOnly))
        co_return fail("the sample student's fixture cannot be read");
    // With exceptions turned off, malformed JSON gives a discarded value that is not an object, so
    // the request then goes out with an empty email and password.
    const Json student = Json::parse(file.readAll().toStdString(), nullptr, false);
    const Json credentials = student.is_object() ? student.value("credentials", Json::object()) : Json::object();
    const Json body
        = { { "email", credentials.value("email", "") }, { "password", credentials.value("password", "") } };

    QNetworkAccessManager network;
    // The relative "login" replaces whatever follows the last slash of the base: /api/ leads to
    // /api/login, but /api would lead to /login.
    QNetworkRequest request(base.resolved(QUrl(QStringLiteral("login"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(10000);
    QNetworkReply *reply = network.post(request, QByteArray::fromStdString(body.dump()));
    auto waitForFinishedTask = qCoro(reply).waitForFinished();
    co_await std::move(waitForFinishedTask);
    // The reply's error and status are not looked at. A timeout after ten seconds, a refusal or a
    // body that is not JSON leaves the token empty and ends in the one message below.
    const Json answer = Json::parse(reply->readAll().toStdString(), nullptr, false);
    reply->deleteLater();
    const Json data = answer.is_object() ? answer.value("data", Json::object()) : Json::object();
    const std::string token = data.is_object() ? data.value("token", std::string()) : std::string();
    if (token.empty())
        co_return fail("the sample backend refused the sample student");

    // A failed write surfaces as an exception from the co_await and becomes exit code 1. The key
    // must match the one signOut() removes.
    try {
        auto writing = SecureStore::instance().write(QStringLiteral("currentToken"), QString::fromStdString(token));
        co_await std::move(writing);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "kestovar_sample_sign_in: the token could not be kept: %s\n", error.what());
        co_return 1;
    }
    std::printf("[run] the sample student is signed in\n");
    co_return 0;
}

QCoro::Task<int> signOut()
{
    try {
        auto removing = SecureStore::instance().remove(QStringLiteral("currentToken"));
        co_await std::move(removing);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "kestovar_sample_sign_in: the kept token could not be removed: %s\n", error.what());
        co_return 1;
    }
    std::printf("[run] signed out: the program opens on its sign-in screen\n");
    co_return 0;
}

// Awaits the chosen task and hands its result to the event loop as the process's exit code.
QCoro::Task<> run(bool out)
{
    auto step = out ? signOut() : signIn();
    const int code = co_await std::move(step);
    QCoreApplication::exit(code);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    // Past this check a single argument can only be --sign-out, so the count alone decides the
    // mode.
    if (arguments.size() > 1 || (arguments.size() == 1 && arguments.first() != QLatin1String("--sign-out")))
        return fail("usage: kestovar_sample_sign_in [--sign-out]");
    const bool out = arguments.size() == 1;
    // QCoreApplication::exit() does nothing before the loop runs, and a coroutine may finish
    // without suspending, so the work is started from a zero timer inside exec().
    QTimer::singleShot(0, [out] { run(out); });
    return app.exec();
}
