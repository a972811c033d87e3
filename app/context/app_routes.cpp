/*
 * Keeps one process-wide page builder that setBuilder replaces and build calls; a missing builder
 * and an unknown name both log and return null.
 */
#include "app/context/app_routes.h"

#include <QDebug>

namespace {
AppRoutes::Builder g_builder;
}

void AppRoutes::setBuilder(Builder builder)
{
    g_builder = std::move(builder);
}

QWidget *AppRoutes::build(const QString &name, const QVariantMap &arguments)
{
    QWidget *page = g_builder ? g_builder(name, arguments) : nullptr;
    if (!page)
        qDebug().noquote() << QStringLiteral("[AppRoutes] no page for %1").arg(name);
    return page;
}
