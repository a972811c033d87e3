/*
 * Puts a redacting step in front of the current Qt message handler. install() sets
 * redactingHandler and remembers the handler it displaced; a message then goes through redact()
 * and on to that handler, or to stderr when there is none. redact() keeps no state between lines
 * and can also be called alone.
 */
#include "app/app/log_redaction.h"

#include <QRegularExpression>

#include <cstdio>

namespace {

QtMessageHandler g_next = nullptr;
bool g_installed = false;

void redactingHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const QString line = LogRedaction::redact(text);
    if (g_next) {
        g_next(type, context, line);
        return;
    }
    fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, line)));
    fflush(stderr);
}

} // namespace

QString LogRedaction::redact(const QString &line)
{
    // An address's query and fragment: everything after ? or # up to a blank or a quote.
    static const QRegularExpression address(
        QStringLiteral("\\b([a-zA-Z][a-zA-Z0-9+.-]*://[^\\s'\"<>?#]*)[?#][^\\s'\"<>]*"));
    static const QRegularExpression pair(QStringLiteral(
        "\\b(pwd|password|passwd|passcode|token|access_token|refresh_token|id_token|api_key|apikey|secret|client_secret|"
        "signature|sig|x-amz-signature|x-amz-credential|x-amz-security-token|x-goog-signature|"
        "key-pair-id)=([^&\\s'\"]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression authorization(
        QStringLiteral("\\b(authorization\\s*[:=]\\s*)(\"?)(bearer\\s+|basic\\s+)?[^\\s\"',;]+"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(
        QStringLiteral("\\b(bearer\\s+)[A-Za-z0-9._~+/=-]+"), QRegularExpression::CaseInsensitiveOption);
    // A quick way out for ordinary lines: each of the four patterns needs one of these marks to
    // match, so a new pattern needs its own mark here.
    if (!line.contains(QLatin1Char('?')) && !line.contains(QLatin1Char('#')) && !line.contains(QLatin1Char('='))
        && !line.contains(QLatin1String("earer"), Qt::CaseInsensitive)
        && !line.contains(QLatin1String("uthorization"), Qt::CaseInsensitive))
        return line;
    QString out = line;
    out.replace(address, QStringLiteral("\\1?[redacted]"));
    // Only the value goes: "token=abc&x=1" becomes "token=[redacted]&x=1".
    out.replace(pair, QStringLiteral("\\1=[redacted]"));
    out.replace(authorization, QStringLiteral("\\1\\2[redacted]"));
    out.replace(bearer, QStringLiteral("\\1[redacted]"));
    return out;
}

void LogRedaction::install()
{
    // A second install would get redactingHandler itself back as g_next, and the handler would
    // then call itself without end.
    if (g_installed)
        return;
    g_installed = true;
    g_next = qInstallMessageHandler(redactingHandler);
}
