/*
 * Carries one text twice: as UTF-8 for what(), as QString for message().
 */
#include "platform/cloud/cloud_error.h"

CloudError::CloudError(Kind kind, const QString &message, int httpStatus, const QString &status)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
    , m_httpStatus(httpStatus)
    , m_status(status)
    , m_message(message)
{ }
