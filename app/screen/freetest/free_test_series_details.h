#pragma once

#include "app/screen/paid_test_series_list/test_series_details.h"

// The details of one free test-series package: nothing to buy or unlock, a test that has not started
// refused with a short notice, and only the active subjects listed.
class FreeTestSeriesDetails : public TestSeriesPage
{
    Q_OBJECT
public:
    explicit FreeTestSeriesDetails(qint64 packageId, QWidget *parent = nullptr);
};
