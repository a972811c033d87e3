/*
 * Supplies the shared package list with its endpoint; the base class's fetch calls requestPackages
 * and handles the reply.
 */
#include "app/controller/allcoursesvideocontroller/allcoursescontroller.h"

AllCourseController::AllCourseController(QObject *parent)
    : PackageListController("AllCourseController", parent)
{ }

QCoro::Task<EnvelopeReply> AllCourseController::requestPackages(qint64 categoryId, ApiServices::CacheOptions options)
{
    return ApiServices::getAllVideoPackage(categoryId, std::move(options));
}
