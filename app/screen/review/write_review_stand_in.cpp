/*
 * Builds the review screen by handing its base a "type id" text, such as "book 12".
 */
#include "app/screen/review/write_review_stand_in.h"

WriteReviewScreen::WriteReviewScreen(qint64 refId, const QString &type, QWidget *parent)
    : ScreenStandIn(QStringLiteral("WriteReviewScreen"), QStringLiteral("%1 %2").arg(type).arg(refId), parent)
    , m_refId(refId)
    , m_type(type)
{ }
