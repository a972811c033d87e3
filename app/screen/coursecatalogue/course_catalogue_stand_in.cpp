/*
 * Hands the ScreenStandIn base a screen name and a title for two screens, one titled by its batch
 * id.
 */
#include "app/screen/coursecatalogue/course_catalogue_stand_in.h"

DetailsTestBatch::DetailsTestBatch(qint64 batchId, QWidget *parent)
    : ScreenStandIn(QStringLiteral("DetailsTestBatch"), QStringLiteral("Test batch %1").arg(batchId), parent)
    , id(batchId)
{ }

PaidCourses::PaidCourses(QWidget *parent)
    : ScreenStandIn(QStringLiteral("PaidCourses"), QStringLiteral("Choose your exam"), parent)
{ }
