#include "cloud_backend.h"

#include <QDebug>

#include <stdexcept>

#ifndef KESTOVAR_CLOUD_API_KEY
#define KESTOVAR_CLOUD_API_KEY ""
#endif
#ifndef KESTOVAR_CLOUD_APP_ID
#define KESTOVAR_CLOUD_APP_ID ""
#endif
#ifndef KESTOVAR_CLOUD_MESSAGING_SENDER_ID
#define KESTOVAR_CLOUD_MESSAGING_SENDER_ID ""
#endif
#ifndef KESTOVAR_CLOUD_PROJECT_ID
#define KESTOVAR_CLOUD_PROJECT_ID ""
#endif
#ifndef KESTOVAR_CLOUD_STORAGE_BUCKET
#define KESTOVAR_CLOUD_STORAGE_BUCKET ""
#endif

namespace {
std::optional<CloudBackendOptions> g_app;
}

CloudBackendOptions CloudBackendOptions::fromBuild()
{
    return { QStringLiteral(KESTOVAR_CLOUD_API_KEY), QStringLiteral(KESTOVAR_CLOUD_APP_ID),
        QStringLiteral(KESTOVAR_CLOUD_MESSAGING_SENDER_ID), QStringLiteral(KESTOVAR_CLOUD_PROJECT_ID),
        QStringLiteral(KESTOVAR_CLOUD_STORAGE_BUCKET) };
}

bool CloudBackend::hasApp()
{
    return g_app.has_value();
}

std::optional<CloudBackendOptions> CloudBackend::app()
{
    return g_app;
}

QCoro::Task<> CloudBackend::initializeApp(CloudBackendOptions options)
{
    if (options.projectId.isEmpty())
        throw std::runtime_error("the cloud project id is not set in this build");
    g_app = std::move(options);
    // The API key stays out of the log.
    qDebug().noquote() << "[CloudBackend] default app ready project=" + g_app->projectId;
    co_return;
}

void CloudBackend::resetForTest()
{
    g_app.reset();
}

QCoro::Task<> MediaEngine::initialize()
{
    qDebug().noquote() << "[MediaEngine] ready";
    co_return;
}
