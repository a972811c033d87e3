/*
 * Keeps the installed source in a QPointer, so a source deleted while installed reads as null and
 * instance() falls back to the silent one.
 */
#include "platform/pickers/sms_code_source.h"

#include <QPointer>

namespace {

QPointer<SmsCodeSource> &installed()
{
    static QPointer<SmsCodeSource> source;
    return source;
}

} // namespace

SmsCodeSource *SmsCodeSource::instance()
{
    if (installed())
        return installed();
    static NullSmsCodeSource silent;
    return &silent;
}

void SmsCodeSource::setInstance(SmsCodeSource *source)
{
    installed() = source;
}
