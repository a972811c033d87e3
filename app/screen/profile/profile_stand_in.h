#pragma once

#include "app/screen/common/screen_stand_in.h"

namespace phone {

// The phone profile screen (not the Profile record).
class Profile : public ScreenStandIn
{
    Q_OBJECT
public:
    explicit Profile(QWidget *parent = nullptr);
};

} // namespace phone
