#pragma once

#include <QColor>
#include <QString>

// The look the players share over their dark ground.
namespace PlayerStyle {

// The played part of a seek bar: the app's yellow accent.
inline const QColor seekPlayed = QColor::fromRgba(0xFFFACD12);

// A horizontal seek bar: a thin translucent white groove, the played part in the given colour and a
// round white handle, as the players' white controls.
QString seekBarSheet(const QColor &played = seekPlayed);

} // namespace PlayerStyle
