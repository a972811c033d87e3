/*
 * Points the client's process-wide services and its API base variable at a running sample academy,
 * and parses that academy's JSON fixtures. ClientSession installs its own stores first and then
 * logs in through the client's own call, keeping the token where signedIn() and signOut() look for
 * it. The instances and the variable belong to the whole process, so two sessions alive at once
 * would overwrite each other.
 */
#include "sample_client_support.h"

#include "test_helpers.h"

#include "app/restapi/api_services.h"

#include <QDir>
#include <QFile>

// Malformed JSON also comes back discarded, because parse exceptions are turned off; calling at()
// on such a value throws.
Json readSampleFixture(const QString &name)
{
    QFile file(QDir(SampleAcademy::defaultDataDir()).filePath(name + QStringLiteral(".json")));
    if (!file.open(QIODevice::ReadOnly))
        return Json(Json::value_t::discarded);
    const QByteArray bytes = file.readAll();
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
}

namespace {

// Gives a task without a result the value true, so that runToEnd() can tell an end from a timeout,
// which leaves runTask() without a value.
QCoro::Task<bool> ended(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

} // namespace

bool runToEnd(QCoro::Task<> task)
{
    auto wrapped = ended(std::move(task));
    return runTask(std::move(wrapped)).value_or(false);
}

ClientSession::ClientSession(const SampleAcademy &academy)
    : m_preferences(m_dir.filePath(QStringLiteral("preferences.sqlite")))
    , m_previousBase(qgetenv("KESTOVAR_API_BASE"))
{
    Preferences::setInstance(&m_preferences);
    SecureStore::setInstance(&m_secureStore);
    AppAnalyticsService::setInstance(&m_analytics);
    qputenv("KESTOVAR_API_BASE", academy.apiBase().toUtf8());
    const Json credentials = readSampleFixture(QStringLiteral("student")).at("credentials");
    auto signInTask = ApiServices::login(toQString(credentials.at("email").get<std::string>()),
        toQString(credentials.at("password").get<std::string>()));
    const auto signedIn = runTask(std::move(signInTask));
    // A login without a reply is not reported here: the store stays empty and signedIn() answers
    // false, so a test should check that first.
    if (signedIn)
        m_secureStore.entries.insert(
            QStringLiteral("currentToken"), toQString(signedIn->envelope().at("data").value("token", "")));
}

ClientSession::~ClientSession()
{
    qputenv("KESTOVAR_API_BASE", m_previousBase);
    AppAnalyticsService::setInstance(nullptr);
    SecureStore::setInstance(nullptr);
    Preferences::setInstance(nullptr);
}

bool ClientSession::signedIn() const
{
    return m_secureStore.entries.contains(QStringLiteral("currentToken"));
}

void ClientSession::signOut()
{
    m_secureStore.entries.remove(QStringLiteral("currentToken"));
}
