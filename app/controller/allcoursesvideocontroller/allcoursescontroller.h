/*
 * Fills in the one step PackageListController leaves open, the request; list state, superseding
 * and failures stay in the base.
 */
#pragma once

#include "app/controller/allcoursesvideocontroller/package_list_controller.h"

// The paid video packages of one category.
class AllCourseController : public PackageListController
{
    Q_OBJECT
public:
    explicit AllCourseController(QObject *parent = nullptr);

protected:
    QCoro::Task<EnvelopeReply> requestPackages(qint64 categoryId, ApiServices::CacheOptions options) override;
};
