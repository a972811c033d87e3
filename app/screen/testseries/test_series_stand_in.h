#pragma once

#include "app/screen/common/screen_stand_in.h"

#include <optional>

// The phone test-series details screen: with a test id it starts on its tests tab, and with
// openAtOnce it opens that test by itself.
class TestSeriesDetails : public ScreenStandIn
{
    Q_OBJECT
public:
    TestSeriesDetails(qint64 packageId, std::optional<qint64> testId = std::nullopt, bool openAtOnce = false,
        QWidget *parent = nullptr);
    const qint64 packageId;
    const std::optional<qint64> testId;
    const bool openAtOnce;
};

// The phone paid test-series category grid.
class TestCategory : public ScreenStandIn
{
    Q_OBJECT
public:
    explicit TestCategory(QWidget *parent = nullptr);
};
