/*
 * Supplies the PackageListController base with its request for test batches, passing the category
 * and cache options on unchanged.
 */
#include "app/controller/test_batch_courses/all_video_package_test_batch.h"

AllVideoPackageTestBatch::AllVideoPackageTestBatch(QObject *parent)
    : PackageListController("AllVideoPackageTestBatch", parent)
{ }

QCoro::Task<EnvelopeReply> AllVideoPackageTestBatch::requestPackages(
    qint64 categoryId, ApiServices::CacheOptions options)
{
    return ApiServices::getTestBatchVideoPackage(categoryId, std::move(options));
}
