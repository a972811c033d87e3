/*
 * Forwards the static notice calls to one process-wide sink, and does nothing while none is
 * installed.
 */
#include "app/restapi/notice_sink.h"

namespace {

NoticeSink *g_sink = nullptr;

} // namespace

void NoticeSink::install(NoticeSink *sink)
{
    g_sink = sink;
}

void NoticeSink::showError(const QString &text)
{
    if (g_sink)
        g_sink->errorNotice(text);
}

void NoticeSink::closeProgress()
{
    if (g_sink)
        g_sink->closeProgressDialog();
}
