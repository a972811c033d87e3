/*
 * Adapts PackageListController to test batches by overriding its request alone, and adds no state
 * of its own.
 */
#pragma once

#include "app/controller/allcoursesvideocontroller/package_list_controller.h"

// The test batches of one category.
class AllVideoPackageTestBatch : public PackageListController
{
    Q_OBJECT
public:
    explicit AllVideoPackageTestBatch(QObject *parent = nullptr);

protected:
    QCoro::Task<EnvelopeReply> requestPackages(qint64 categoryId, ApiServices::CacheOptions options) override;
};
