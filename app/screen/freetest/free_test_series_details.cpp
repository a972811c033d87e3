#include "app/screen/freetest/free_test_series_details.h"

FreeTestSeriesDetails::FreeTestSeriesDetails(qint64 packageId, QWidget *parent)
    : TestSeriesPage(TestSeriesRules::Screen::free, packageId, std::nullopt, false, parent)
{ }
