#pragma once

#include "app/screen/common/screen_stand_in.h"

// The phone details screen of a test batch, opened with the batch id alone.
class DetailsTestBatch : public ScreenStandIn
{
    Q_OBJECT
public:
    explicit DetailsTestBatch(qint64 id, QWidget *parent = nullptr);
    const qint64 id;
};

// The phone paid-course category grid ("Choose your exam").
class PaidCourses : public ScreenStandIn
{
    Q_OBJECT
public:
    explicit PaidCourses(QWidget *parent = nullptr);
};
