#pragma once

#include "app/screen/common/screen_stand_in.h"

// The phone search page.
class SearchPage : public ScreenStandIn
{
    Q_OBJECT
public:
    explicit SearchPage(QWidget *parent = nullptr);
};
