/*
 * Hands the screen's name and its father's-name notice to the ScreenStandIn base.
 */
#include "app/screen/profile/profile_stand_in.h"

namespace phone {

Profile::Profile(QWidget *parent)
    : ScreenStandIn(QStringLiteral("Profile"), QStringLiteral("Please enter Father's Name to continue"), parent)
{ }

} // namespace phone
